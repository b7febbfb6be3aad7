/*
 * Draws a titled table into PDF page streams and lets SimplePdfDocument write the file around
 * them. build() makes one Layout, whose y position sinks as bands of cells are drawn, and opens a
 * new page when the next band would pass the bottom limit. Column widths and character limits are
 * worked out once from the headers, and cell text is wrapped to them before it is drawn. PDF y
 * coordinates grow upwards, so moving down the page means subtracting. Page numbers are added
 * last, when the count is known.
 */
#include "reports/core/table_pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "core/number_text.h"
#include "core/timestamp.h"
#include "reports/core/billing_report_export_service.h"
#include "reports/core/simple_pdf_document.h"

namespace lumbrisk {
namespace {

// All in points. The table spans 36 to 559, which leaves the same 36 on the right of a page 595
// wide, and the bottom limit of 50 keeps rows clear of the footer at 27.
constexpr double kLeft = 36;
constexpr double kTableWidth = 523;
constexpr double kBottom = 50;
constexpr double kLineStep = 12;
constexpr double kInset = 6;
constexpr double kFirstBaseline = 15;
constexpr double kCellFontSize = 9;

// The width of a Courier character at 9 points, as the layout computes it
// (one unit in the last place below 5.4).
const double kCharWidth = kCellFontSize * 0.6;

std::string generationStamp(const Clock& clock) {
    const DateTimeFields f = Timestamp(clock.nowMicros(), false).fields();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", f.year, f.month, f.day, f.hour,
                  f.minute);
    return text;
}

// One layout pass: the page buffers, the current page and the position.
class Layout {
public:
    // The title and subtitle are kept as references and must outlive the layout, while the headers
    // are read only here. No page exists yet, so newPage() has to run before text() or cells(),
    // which write to the last page.
    Layout(const std::string& title, const std::string& subtitle,
           const std::vector<std::string>& headers, std::string stamp)
        : _title(title), _subtitle(subtitle), _stamp(std::move(stamp)) {
        _widths = TablePdfDocument::_columnWidths(headers.size());
        for (const double width : _widths) {
            _limits.push_back(TablePdfDocument::_charactersPerLine(width));
        }
        std::size_t tallest = 0;
        for (std::size_t j = 0; j < headers.size(); ++j) {
            _headerLines.push_back(SimplePdfDocument::_wrap(headers[j], _limits[j]));
            tallest = std::max(tallest, _headerLines.back().size());
        }
        // A band is one step per line plus one step of padding, so a header of two lines is 36
        // high. Rows in build() use the same rule.
        _headerHeight = static_cast<double>(tallest) * kLineStep + kLineStep;
    }

    std::size_t columns() const { return _widths.size(); }
    int limit(std::size_t column) const { return _limits[column]; }
    double y() const { return _y; }
    std::vector<std::string>& pages() { return _pages; }

    void text(std::string_view value, double x, double y, double fontSize = kCellFontSize) {
        textOn(_pages.back(), value, x, y, fontSize);
    }

    static void textOn(std::string& page, std::string_view value, double x, double y,
                       double fontSize = kCellFontSize) {
        page += "BT /F1 ";
        page += numberText(fontSize);
        // The text colour is set for each run because cells() changes the fill colour for its
        // background, and that colour would otherwise carry over. The Tm matrix is absolute, so a
        // run does not depend on the one before.
        page += " Tf 0.08 0.16 0.19 rg 1 0 0 1 ";
        page += numberText(x);
        page += ' ';
        page += numberText(y);
        page += " Tm (";
        page += SimplePdfDocument::_escapePdfText(value);
        page += ") Tj ET\n";
    }

    enum class Fill { header, shaded, plain };

    // The background goes first, then text and outlines, since later drawing covers earlier
    // drawing. Lines needs an entry for each column; numeric may be shorter, and columns past its
    // end are left aligned.
    void cells(const std::vector<std::vector<std::string>>& lines, double height, Fill fill,
               const std::vector<bool>& numeric) {
        std::string& page = _pages.back();
        page += fill == Fill::header   ? "0.88 0.94 0.94"
                : fill == Fill::shaded ? "0.96 0.97 0.98"
                                       : "1 1 1";
        // A PDF rectangle starts at its lower left corner, hence _y - height.
        page += " rg " + numberText(kLeft) + ' ' + numberText(_y - height) + ' ' +
                numberText(kTableWidth) + ' ' + numberText(height) + " re f\n";
        double x0 = kLeft;
        for (std::size_t j = 0; j < _widths.size(); ++j) {
            const double w = _widths[j];
            const bool rightAligned = j < numeric.size() && numeric[j];
            const std::vector<std::string>& column = lines[j];
            for (std::size_t k = 0; k < column.size(); ++k) {
                const double baseline = _y - kFirstBaseline - static_cast<double>(k) * kLineStep;
                // Right alignment works from the character count because Courier has one width and
                // wrapped text is ASCII. In a column at 36 that is 100 wide, "12.50" takes 27
                // points and starts at 136 - 6 - 27 = 103.
                const double x =
                    rightAligned ? (w + x0) - kInset -
                                       (static_cast<double>(column[k].size()) * kCellFontSize) * 0.6
                                 : x0 + kInset;
                text(column[k], x, baseline);
            }
            _pages.back() += "0.78 0.84 0.85 RG 0.3 w " + numberText(x0) + ' ' +
                             numberText(_y - height) + ' ' + numberText(w) + ' ' +
                             numberText(height) + " re S\n";
            x0 += w;
        }
        // The position moves only after the last column, as the cells of a band share one top
        // edge.
        _y -= height;
    }

    void newPage() {
        _pages.emplace_back();
        text("LUMBRISK Billing", kLeft, 802, 13);
        double lineY = 781;
        // Title lines are limited to 65 characters because at 12 points one is 7.2 wide, giving
        // 468 of the 523 available. With one line each of title and subtitle, the stamp is at 754,
        // the header band starts at 736 and a header of one line ends at 712.
        for (const std::string& line : SimplePdfDocument::_wrap(_title, 65)) {
            text(line, kLeft, lineY, 12);
            lineY -= 15;
        }
        for (const std::string& line : SimplePdfDocument::_wrap(_subtitle, 94)) {
            text(line, kLeft, lineY);
            lineY -= kLineStep;
        }
        text("Generated: " + _stamp, kLeft, lineY);
        _y = lineY - 18;
        cells(_headerLines, _headerHeight, Fill::header, {});
    }

private:
    const std::string& _title;
    const std::string& _subtitle;
    std::string _stamp;
    std::vector<double> _widths;
    std::vector<int> _limits;
    std::vector<std::vector<std::string>> _headerLines;
    double _headerHeight = 0;
    std::vector<std::string> _pages;
    double _y = 0;
};

}  // namespace

// Widths share out the table width by weight. Three columns weigh 1.4, 1.6 and 1.0, giving 183.05,
// 209.2 and 130.75 points; two columns split it 2 to 1. No columns give an empty list without
// dividing by zero.
std::vector<double> TablePdfDocument::_columnWidths(std::size_t columns) {
    std::vector<double> weights;
    if (columns == 2) {
        weights = {2, 1};
    } else {
        for (std::size_t j = 0; j < columns; ++j) {
            weights.push_back(j == 0 ? 1.4 : j == 1 ? 1.6 : 1.0);
        }
    }
    double total = 0;
    for (const double weight : weights) {
        total += weight;
    }
    std::vector<double> widths;
    for (const double weight : weights) {
        widths.push_back(weight * kTableWidth / total);
    }
    return widths;
}

int TablePdfDocument::_charactersPerLine(double width) {
    // The inset is taken off both sides: a width of 130.75 leaves 118.75, which holds 21
    // characters. The lower clamp of 1 keeps _wrap from throwing on a very narrow column.
    const double characters = std::floor((width - 2 * kInset) / kCharWidth);
    return static_cast<int>(std::clamp(characters, 1.0, 200.0));
}

std::string TablePdfDocument::build(const Clock& clock) const {
    if (_headers.empty()) {
        throw std::invalid_argument("Report requires columns");
    }
    Layout layout(_title, _subtitle, _headers, generationStamp(clock));
    layout.newPage();
    if (_rows.empty()) {
        // The x of 42 is the left edge plus the cell inset, in line with cell text.
        layout.text("No report data", 42, layout.y() - 20);
    }
    const std::size_t columns = layout.columns();
    // Lines of a row that fit above the bottom limit from the current y.
    const auto linesThatFit = [&layout] {
        // One step is held back for the band's padding. At y = 712 this gives (712 - 50 - 12) /
        // 12, rounded down to 54 lines.
        return std::floor((layout.y() - kBottom - kLineStep) / kLineStep);
    };
    std::vector<std::vector<std::string>> cellLines(columns);
    std::vector<std::vector<std::string>> chunk(columns);
    std::vector<bool> numeric(columns);
    for (std::size_t r = 0; r < _rows.size(); ++r) {
        const ReportRow& row = _rows[r];
        std::size_t tallest = 0;
        for (std::size_t j = 0; j < columns; ++j) {
            // A row shorter than the headers gets empty cells, and values past the last header are
            // not drawn. Even an empty value wraps to one line, so tallest is at least 1.
            const bool present = j < row.size();
            cellLines[j] = SimplePdfDocument::_wrap(
                present ? BillingReportExportService::_plainValue(row[j]) : std::string(),
                layout.limit(j));
            numeric[j] = present && (std::holds_alternative<std::int64_t>(row[j]) ||
                                     std::holds_alternative<double>(row[j]));
            tallest = std::max(tallest, cellLines[j].size());
        }
        const double fullHeight = static_cast<double>(tallest) * kLineStep + kLineStep;
        // A row that does not fit goes whole to the next page; a page that is
        // still nearly empty is not skipped.
        if (layout.y() - fullHeight < kBottom && layout.y() < 700) {
            layout.newPage();
        }
        // The shade depends on the row's index, not on the band, so a split row keeps its colour
        // across pages.
        const auto fill = r % 2 == 1 ? Layout::Fill::shaded : Layout::Fill::plain;
        std::size_t drawn = 0;
        while (true) {
            double fit = linesThatFit();
            // A fresh page is tried once. If that has no room either, another would be the same,
            // so the loop gives up; past this point fit is at least 1, and each pass draws
            // something.
            if (fit <= 0) {
                layout.newPage();
                fit = linesThatFit();
                if (fit <= 0) {
                    throw std::invalid_argument("Report heading leaves no room for rows");
                }
            }
            const std::size_t take = std::min(tallest - drawn, static_cast<std::size_t>(fit));
            for (std::size_t j = 0; j < columns; ++j) {
                const std::vector<std::string>& lines = cellLines[j];
                // Both ends are clamped because columns run out at different times. Once 54 lines
                // are drawn, a cell of 2 lines gives the empty range 2 to 2 and is still filled
                // and outlined.
                const std::size_t from = std::min(drawn, lines.size());
                const std::size_t to = std::min(drawn + take, lines.size());
                chunk[j].assign(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                lines.begin() + static_cast<std::ptrdiff_t>(to));
            }
            layout.cells(chunk, static_cast<double>(take) * kLineStep + kLineStep, fill, numeric);
            drawn += take;
            if (drawn >= tallest) {
                break;
            }
            layout.newPage();
        }
    }
    std::vector<std::string>& pages = layout.pages();
    const std::string count = std::to_string(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // This has to wait until the rows are done, as the total is not known earlier. textOn()
        // takes the page as an argument because text() reaches only the last one.
        Layout::textOn(pages[i], "Page " + std::to_string(i + 1) + " of " + count, kLeft, 27);
    }
    SimplePdfDocument document;
    // The font must stay Courier, since kCharWidth and with it the wrapping and right alignment
    // assume its fixed width.
    document.fontName = "Courier";
    document.pages = std::move(pages);
    return document.build();
}

}  // namespace lumbrisk
