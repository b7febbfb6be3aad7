/*
 * Prints a billing transfer slip through the print service and keeps the screen's progress layer
 * tied to the life of the print coroutine. `printGtcSlip` turns the text on through a scope
 * object, checks the printer, awaits the print and reduces every outcome, exceptions included, to
 * a bool.
 */
#include "dashboard/controller/dashboard_record_ports.h"

#include <exception>
#include <utility>

#include "core/log.h"
#include "printing/service/printer_service.h"

namespace lumbrisk {

namespace {

// Ends the screen's print progress on every way out.
class ProgressScope {
public:
    ProgressScope(const PrinterServiceGtcPrinter::Progress& progress, std::string text)
        : _progress(progress) {
        if (_progress) {
            _progress(std::move(text));
        }
    }
    ~ProgressScope() {
        if (_progress) {
            _progress(std::nullopt);
        }
    }
    // A copy would run the destructor twice and end the progress while the print still goes on.
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    // Held by value, so the destructor can still call it if the printer object went while the
    // print was suspended.
    PrinterServiceGtcPrinter::Progress _progress;
};

}  // namespace

// A selected device without a name counts as no printer.
std::optional<std::string> PrinterServiceGtcPrinter::selectedPrinterName() const {
    const std::optional<PrinterDevice>& device = _printer.selectedPrinter();
    if (!device || device->name.empty()) {
        return std::nullopt;
    }
    return device->name;
}

QCoro::Task<bool> PrinterServiceGtcPrinter::printGtcSlip(std::string progressText,
                                                         std::optional<BillingPrintProfile> profile,
                                                         std::vector<BillingGtcStockPrintRow> rows,
                                                         std::string title,
                                                         BillingGtcTransfer transfer,
                                                         std::optional<std::string> footer) {
    // Stands outside the try, so the layer stays up while a failure is logged. It is destroyed
    // before the awaiting caller resumes, so the caller finds the progress already ended.
    ProgressScope scope(_progress, std::move(progressText));
    bool printed = false;
    try {
        // A refused printer check or a hidden screen skips the print and answers false without a
        // log line.
        if (_printer.ensurePrinterAccess(_context) && _context.isShown()) {
            auto printing =
                _printer.printBillingGtc(_context, std::move(profile), std::move(rows),
                                         std::move(title), std::move(transfer), std::move(footer));
            printed = co_await printing;
        }
    } catch (...) {
        // Any print error counts as a failed print.
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& e) {
            logLine(std::string("Billing dashboard: GTC slip not printed: ") + e.what());
        } catch (...) {
            logLine("Billing dashboard: GTC slip not printed");
        }
        printed = false;
    }
    co_return printed;
}

}  // namespace lumbrisk
