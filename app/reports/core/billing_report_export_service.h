#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "reports/core/report_artifact.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

// A file made in memory: the name to offer in a save dialog and its bytes.
struct BillingReportExportFile {
    std::string fileName;
    std::string bytes;

    bool operator==(const BillingReportExportFile&) const = default;
};

// Report tables as CSV or table PDF, and a saved bill as PDF. Nothing here
// touches the disk; the caller saves the bytes where the user chooses.
class BillingReportExportService {
public:
    // Headers then rows, cells by `_csvCell`, joined by "," and line feeds
    // with no line feed after the last row; UTF-8 without byte-order mark.
    // A row keeps as many cells as it holds.
    static BillingReportExportFile buildTableCsv(const std::vector<std::string>& headers,
                                                 std::string_view fileStem,
                                                 const std::vector<ReportRow>& rows);
    // The table on A4 pages; the "Generated:" time comes from `clock`.
    // Throws std::invalid_argument "Report requires columns" without
    // headers, and when the title, subtitle and header row leave no room
    // for a row on a page.
    static BillingReportExportFile buildTablePdf(const std::vector<std::string>& headers,
                                                 std::string_view fileStem,
                                                 const std::string& subtitle,
                                                 const std::vector<ReportRow>& rows,
                                                 const std::string& title, const Clock& clock);
    // One saved bill as plain PDF lines, named "bill_" and its number.
    static BillingReportExportFile buildBillPdf(const BillingBill& bill,
                                                const std::string& slotLabel);

    // The stem trimmed, every run of characters outside [A-Za-z0-9._-] made
    // one "_", and "." plus the extension added unless it ends so already
    // (in any letter case).
    static std::string _withExtension(std::string_view stem, std::string_view extension);
    // A cell as report files show it: a double rounded half away from zero
    // with exactly two decimals, an integer without decimals, a text as it
    // is, an empty cell as nothing.
    static std::string _plainValue(const ReportCell& value);
    // `_plainValue`, quoted (inner quotes doubled) when it holds a double
    // quote, comma, line feed or carriage return.
    static std::string _csvCell(const ReportCell& value);
    static std::string _toCsv(const std::vector<ReportRow>& rows);
    static BillingReportExportFile _csvFile(std::string fileName, std::string csv);
    // "Rs " and the amount with two decimals.
    static std::string _moneyText(double amount);
    // The lines of the bill PDF.
    static std::vector<std::string> _billPdfLines(const BillingBill& bill,
                                                  const std::string& slotLabel);
};

}  // namespace lumbrisk
