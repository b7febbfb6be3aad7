/*
 * Checks that there is a printer and something to print, then awaits the print and turns an
 * exception into a message. The checks run before the first co_await, so a refusal shows at once;
 * the screen may have closed by the time a print fails, so that message asks isShown first.
 */
#include "tokens/controllers/daily_summary_print.h"

#include <exception>

#include "printing/service/printer_service.h"
#include "ui/base/qt_text.h"

namespace lumbrisk {

QCoro::Task<void> printDailySummary(PrinterService& printer, std::shared_ptr<TokenUiPort> ui,
                                    TokenFigures::Summary summary,
                                    std::optional<BillingPrintProfile> profile,
                                    std::string scopeLabel) {
    if (!printer.selectedPrinter()) {
        ui->showSnackBar(QStringLiteral("Printer not connected"));
        co_return;
    }
    if (summary.quantities.empty()) {
        ui->showSnackBar(QStringLiteral("No tokens in this summary to print"));
        co_return;
    }
    QString failure;
    try {
        // `summary` belongs to this coroutine's frame, so its quantities last until the print has
        // ended.
        auto printing =
            printer.printSummary(ui->printContext(), summary.quantities, std::move(profile),
                                 std::move(scopeLabel), summary.tokenCount, summary.total);
        co_await std::move(printing);
        co_return;
    } catch (const std::exception& error) {
        failure = qtext(error.what());
    }
    if (ui->isShown()) {
        ui->showSnackBar(QStringLiteral("Summary print failed: ") + failure);
    }
}

}  // namespace lumbrisk
