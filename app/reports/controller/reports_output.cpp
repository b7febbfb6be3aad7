#include "reports/controller/reports_output.h"

#include <filesystem>
#include <utility>

#include "async/thread_call.h"
#include "platform/atomic_file.h"

namespace lumbrisk {

QCoro::Task<bool> PrinterServiceReportsOutput::printTable(
    ReportArtifact table, std::optional<BillingPrintProfile> profile) {
    // Nothing of this object is touched after the first wait: it goes with
    // the page, the print may not.
    PrinterService& printer = _printer;
    const std::shared_ptr<PrintCallerContext> context = _context;
    // A report cell and a printed report cell are the same kinds of value.
    std::vector<ThermalReportRow> rows(table.rows.begin(), table.rows.end());
    co_return co_await printer.printBillingSimpleReport(
        *context, std::move(table.headers), std::move(profile), std::move(table.subtitle),
        std::move(rows), std::move(table.title));
}

QCoro::Task<void> writeExportFile(std::string path, std::string bytes) {
    auto write = [path = std::move(path), bytes = std::move(bytes)] {
        writeFileAtomically(std::filesystem::path(path), bytes, false);
    };
    co_await onWorker(std::move(write));
}

QCoro::Task<void> PrinterServiceReportsOutput::writeFile(std::string path, std::string bytes) {
    return writeExportFile(std::move(path), std::move(bytes));
}

}  // namespace lumbrisk
