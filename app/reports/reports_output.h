#pragma once

#include "printing/printer_service.h"
#include "reports/reports_page_controller.h"

namespace lumbrisk {

// The Reports page's printer and files over the program's print service and
// the platform's atomic file write (on a worker thread). A saved export gets
// the usual file permissions: the user chose where it goes.
class PrinterServiceReportsOutput final : public ReportsOutputPort {
public:
    // `context` is the page: the print service tells it about a missing
    // printer. Both outlive this object.
    PrinterServiceReportsOutput(PrinterService& printer, PrintCallerContext& context)
        : _printer(printer), _context(context) {}

    QCoro::Task<bool> printTable(ReportArtifact table,
                                 std::optional<BillingPrintProfile> profile) override;
    QCoro::Task<void> writeFile(std::string path, std::string bytes) override;

private:
    PrinterService& _printer;
    PrintCallerContext& _context;
};

}  // namespace lumbrisk
