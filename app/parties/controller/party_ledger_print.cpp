/*
 * Binds a print service, a caller context and an optional profile into one callable that prints a
 * ledger and answers the service's own true or false.
 */
#include "parties/controller/party_ledger_print.h"

#include <utility>

#include "printing/service/printer_service.h"

namespace lumbrisk {
namespace {

// The texts, rows and profile come by value, so they live in this coroutine's frame while the
// print is suspended. The printer and context are references and are not kept alive by it.
QCoro::Task<bool> printLedger(PrinterService& printer, PrintCallerContext& context,
                              std::optional<BillingPrintProfile> profile, std::string subtitle,
                              std::string closingText, std::vector<BillingLedgerPrintRow> rows,
                              std::string title) {
    auto task = printer.printBillingLedger(context, std::move(subtitle), std::move(closingText),
                                           "All saved entries", std::move(profile), std::move(rows),
                                           std::move(title));
    co_return co_await std::move(task);
}

}  // namespace

PartyLedgerPrint partyLedgerPrint(PrinterService& printer, PrintCallerContext& context,
                                  std::optional<BillingPrintProfile> profile) {
    // Not a coroutine itself: the print's frame holds everything it needs.
    return [&printer, &context, profile = std::move(profile)](
               std::string subtitle, std::string closingText,
               std::vector<BillingLedgerPrintRow> rows, std::string title) {
        // The profile is copied, not moved, so the callable still holds it for the next print.
        return printLedger(printer, context, profile, std::move(subtitle), std::move(closingText),
                           std::move(rows), std::move(title));
    };
}

}  // namespace lumbrisk
