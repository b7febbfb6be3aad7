#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_print_rows.h"

namespace lumbrisk {

class PrintCallerContext;
class PrinterService;

using PartyLedgerPrint =
    std::function<QCoro::Task<bool>(std::string subtitle, std::string closingText,
                                    std::vector<BillingLedgerPrintRow> rows, std::string title)>;

// The party details' ledger print over the print service, for "All saved
// entries" with the default debit and credit labels. The service and the
// context outlive every print started through it.
PartyLedgerPrint partyLedgerPrint(PrinterService& printer, PrintCallerContext& context,
                                  std::optional<BillingPrintProfile> profile);

}  // namespace lumbrisk
