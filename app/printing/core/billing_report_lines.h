#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_print_rows.h"
#include "printing/core/print_line.h"
#include "printing/core/receipt_layout.h"
#include "printing/core/thermal_report_layout.h"

namespace lumbrisk {

// The line forms of the list documents printed on receipt paper: ledgers,
// the stock report, party lists and report tables. Rows come formatted by
// the caller; `printedAt` dates the print.
class BillingReportLines {
public:
    static std::vector<PrintLine> _ledgerLines(
        const BillingPrintProfile& profile, std::string_view storeLabel, std::string_view title,
        std::string_view subtitle, std::string_view periodText,
        const std::vector<BillingLedgerPrintRow>& rows, std::string_view closingText,
        std::string_view debitLabel, std::string_view creditLabel, const Timestamp& printedAt);

    // ITEM NAME (flexible, left), then OP, REC, SALE and CLO (right).
    static std::vector<ReceiptLayout::ReceiptColumn> _stockTableColumns(
        const BillingPrintProfile& profile);
    static std::set<int> _stockTableRightAligned(const BillingPrintProfile& profile);
    // `rawThermal` when the lines go out as raw thermal text.
    static std::vector<PrintLine> _stockReportLines(const BillingPrintProfile& profile,
                                                    std::string_view rangeLabel,
                                                    const std::vector<BillingStockPrintRow>& rows,
                                                    std::string_view title, bool rawThermal,
                                                    const Timestamp& printedAt);

    static std::vector<PrintLine> _partyListLines(const BillingPrintProfile& profile,
                                                  std::string_view storeLabel,
                                                  const std::vector<BillingPartyPrintRow>& rows,
                                                  std::string_view filterText,
                                                  std::string_view title,
                                                  const Timestamp& printedAt);

    // Throws what ThermalReportLayout::build throws.
    static std::vector<PrintLine> _simpleReportLines(const BillingPrintProfile& profile,
                                                     std::string_view storeLabel,
                                                     const std::vector<std::string>& headers,
                                                     std::string_view subtitle,
                                                     const std::vector<ThermalReportRow>& rows,
                                                     std::string_view title,
                                                     const Timestamp& printedAt);
};

}  // namespace lumbrisk
