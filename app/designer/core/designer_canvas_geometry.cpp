/*
 * Converts the receipt's dots into screen points and turns free text into values that can be
 * drawn. The paper width fixes the display width, and both, with the previewed page's width, give
 * one scale that the caller passes on to the box, grid and table calculations. The QR layout works
 * directly in points of its box. There is no shared state: each result depends on the arguments
 * alone, and lengths have lower limits so that small scales still give something visible.
 */
#include "designer/core/designer_canvas_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "designer/core/designer_preview_document.h"
#include "printing/core/billing_print_design_template.h"

namespace lumbrisk {
namespace {

constexpr std::uint32_t kDefaultColor = 0x111820;

// A value that is not a number reads as 0, so get<double>() is not called on a type it would throw
// for.
double geometryNumber(const Json& element, const char* key) {
    const Json& value = jsonField(element, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

}  // namespace

double DesignerCanvasGeometry::paperWidth(std::string_view paperSize) {
    return BillingPrintDesignTemplate::pageWidthForPaperSize(paperSize);
}

double DesignerCanvasGeometry::displayWidth(std::string_view paperSize) {
    return paperWidth(paperSize) / 384.0 * 300.0;
}

// Dividing by the wider of the two keeps an oversized page inside the display width: a 768-dot
// page on 384-dot paper gives 300 / 768 = 0.39 instead of 0.78. A preview width of 0 leaves the
// paper width as divisor.
double DesignerCanvasGeometry::scale(std::string_view paperSize, double previewPageWidth) {
    return displayWidth(paperSize) / std::max(paperWidth(paperSize), previewPageWidth);
}

CanvasRect DesignerCanvasGeometry::placement(const Json& element, double s) {
    return {geometryNumber(element, "x") * s, geometryNumber(element, "y") * s,
            std::max(4.0, geometryNumber(element, "w") * s),
            std::max(4.0, geometryNumber(element, "h") * s)};
}

std::vector<double> DesignerCanvasGeometry::gridLines(double extent, double s) {
    std::vector<double> lines;
    const double step = 24 * s;
    // With a step of 0 the loop below would not end for a positive extent. At scale 0.78125 the
    // step is 18.75, and an extent of 300 gets 15 lines, the last at 281.25, because a line on the
    // edge itself is left out.
    if (step <= 0) {
        return lines;
    }
    for (int i = 1; i * step < extent; ++i) {
        lines.push_back(i * step);
    }
    return lines;
}

TablePreviewMetrics DesignerCanvasGeometry::tableMetrics(double fontSize, double rowHeight,
                                                         double s, double boxHeight,
                                                         std::size_t sampleRows) {
    TablePreviewMetrics m;
    m.bodyFont = std::max(6.0, fontSize * s);
    m.headerFont = std::max(6.5, m.bodyFont + 0.5 * s);
    // The requested row height only counts when it exceeds the text plus 4 scaled dots. Font 10
    // and row height 22 at scale 0.78125 give a header font of 8.2, a minimum of 11.3 and a row of
    // 17.19.
    m.rowHeight = std::max(std::max(m.headerFont, m.bodyFont) + 4 * s, rowHeight * s);
    m.cellPaddingX = std::max(3.0, 6 * s);
    m.cellPaddingY = std::max(1.0, 3 * s);
    m.outerPadding = std::max(3.0, 4 * s);
    const double available = std::max(0.0, boxHeight - 2 * (m.outerPadding + 1));
    // The header takes one row off the top. A box of 100 with the row of 17.19 has 91.75
    // available, and 74.56 / 17.19 rounds down to 4 body rows.
    const double fitting = std::floor((available - m.rowHeight) / m.rowHeight);
    // The sign is tested before the cast, since converting a negative double to an unsigned type
    // is undefined.
    m.bodyRows = fitting <= 0 ? 0 : std::min(sampleRows, static_cast<std::size_t>(fitting));
    return m;
}

std::vector<std::int64_t> DesignerCanvasGeometry::columnWeights(const Json& columns) {
    std::vector<std::int64_t> weights;
    for (const auto& column : columns) {
        const double width = geometryNumber(column, "width");
        // A share of 0.58 becomes 580; a missing or zero width becomes 1, so the column keeps a
        // sliver of the table.
        weights.push_back(std::max<std::int64_t>(1, std::llround(width * 1000)));
    }
    return weights;
}

QrPreviewLayout DesignerCanvasGeometry::qrLayout(double boxWidth, double boxHeight, int modules) {
    QrPreviewLayout layout;
    const double side = modules + 8;
    // Modules get whole points so they come out equally wide. For 21 modules in a 100 x 80 box the
    // side is 29, the module 2, and the margins 21 and 11. In a box that is too small the module
    // stays at 1 and the margins turn negative, so the symbol overhangs evenly.
    layout.moduleSize = std::max(1.0, std::floor(std::min(boxWidth, boxHeight) / side));
    layout.left = (boxWidth - side * layout.moduleSize) / 2;
    layout.top = (boxHeight - side * layout.moduleSize) / 2;
    return layout;
}

std::string DesignerCanvasGeometry::qrPreviewData(std::string_view text) {
    std::string data = trim(text);
    if (data.empty() || data.find('{') != std::string::npos) {
        return DesignerPreview::kSampleQrAddress;
    }
    return data;
}

std::uint32_t DesignerCanvasGeometry::_parseColor(std::string_view text) {
    std::string stripped;
    for (const char c : text) {
        if (c != '#') {
            stripped.push_back(c);
        }
    }
    // Trimming comes after the "#" is removed, so blanks between it and the digits go too. A blank
    // among the digits still fails below and gives the default colour.
    const std::string digits = trim(stripped);
    if (digits.size() != 6) {
        return kDefaultColor;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return kDefaultColor;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

}  // namespace lumbrisk
