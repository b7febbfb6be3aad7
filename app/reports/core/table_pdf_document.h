#pragma once

#include <string>
#include <vector>

#include "core/clock.h"
#include "reports/core/report_artifact.h"

namespace lumbrisk {

// Lays a report table out on A4 pages in Courier: a header band on every
// page (brand, title, subtitle, generation time, the header row), the rows
// as filled and outlined cells (every second one shaded, numbers right
// aligned), rows that do not fit moved whole to the next page, rows taller
// than a page split, and "Page i of n" at the foot.
class TablePdfDocument {
public:
    TablePdfDocument(std::string title, std::string subtitle, std::vector<std::string> headers,
                     std::vector<ReportRow> rows)
        : _title(std::move(title)),
          _subtitle(std::move(subtitle)),
          _headers(std::move(headers)),
          _rows(std::move(rows)) {}

    // The PDF file. The generation time is the clock's local time. Throws
    // std::invalid_argument without headers, and when the header band leaves
    // no room for one row line on a fresh page (the pages would never end).
    std::string build(const Clock& clock) const;

    // Column widths in points and characters per line.
    static std::vector<double> _columnWidths(std::size_t columns);
    static int _charactersPerLine(double width);

private:
    std::string _title;
    std::string _subtitle;
    std::vector<std::string> _headers;
    std::vector<ReportRow> _rows;
};

}  // namespace lumbrisk
