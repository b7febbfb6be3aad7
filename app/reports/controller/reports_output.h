#pragma once

#include <memory>

#include "printing/service/printer_service.h"
#include "reports/controller/reports_page_controller.h"

namespace lumbrisk {

// Writes an export the user chose a path for: a temporary file beside it,
// flushed and renamed over it on a worker thread, so a failed write leaves an
// existing file as it was. Throws std::runtime_error on failure.
QCoro::Task<void> writeExportFile(std::string path, std::string bytes);

// The Reports page's printer and files over the program's print service and
// the platform's atomic file write (on a worker thread). A saved export gets
// the usual file permissions: the user chose where it goes.
class PrinterServiceReportsOutput final : public ReportsOutputPort {
public:
    // `context` stands for the page: the print service tells it about a
    // missing printer. It is shared so that a print still running when the
    // page goes keeps a context that answers "not shown". The print service
    // outlives this object.
    PrinterServiceReportsOutput(PrinterService& printer,
                                std::shared_ptr<PrintCallerContext> context)
        : _printer(printer), _context(std::move(context)) {}

    QCoro::Task<bool> printTable(ReportArtifact table,
                                 std::optional<BillingPrintProfile> profile) override;
    QCoro::Task<void> writeFile(std::string path, std::string bytes) override;

private:
    PrinterService& _printer;
    std::shared_ptr<PrintCallerContext> _context;
};

}  // namespace lumbrisk
