#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace lumbrisk {

struct CanvasRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool contains(double x, double y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

// The sizes of a table preview drawn at scale s, in points.
struct TablePreviewMetrics {
    double bodyFont = 0;    // B
    double headerFont = 0;  // H
    double rowHeight = 0;   // R
    double cellPaddingX = 0;
    double cellPaddingY = 0;
    double outerPadding = 0;
    std::size_t bodyRows = 0;  // sample rows that fit under the header
};

// Where the symbol of a QR code of n modules (plus a quiet zone of 4) sits
// in its box.
struct QrPreviewLayout {
    double moduleSize = 0;
    double left = 0;  // of the quiet zone
    double top = 0;
};

// The canvas arithmetic of the receipt designer: the page at 300 points for
// 384 dots, element boxes, grid, tables and QR codes. Plain numbers, so the
// widget only paints.
class DesignerCanvasGeometry {
public:
    static double paperWidth(std::string_view paperSize);
    // 300 points for 58 mm paper, 450 for 80 mm.
    static double displayWidth(std::string_view paperSize);
    // Points per dot: the display width over the wider of the paper and the
    // previewed page.
    static double scale(std::string_view paperSize, double previewPageWidth);

    // An element's box in points: never smaller than 4 x 4, so it can be hit.
    static CanvasRect placement(const Json& element, double scale);

    // Grid lines every 24 dots, none at 0.
    static std::vector<double> gridLines(double extent, double scale);

    static TablePreviewMetrics tableMetrics(double fontSize, double rowHeight, double scale,
                                            double boxHeight, std::size_t sampleRows);
    // The share weights of a table's columns: max(1, round(width x 1000)).
    static std::vector<std::int64_t> columnWeights(const Json& columns);

    static QrPreviewLayout qrLayout(double boxWidth, double boxHeight, int modules);
    // The text a QR preview encodes: the trimmed filled text, or the sample
    // address while it is empty or still holds a placeholder.
    static std::string qrPreviewData(std::string_view text);

    // 0xRRGGBB of six hexadecimal digits, "#" anywhere removed and blanks
    // trimmed; 0x111820 for anything else.
    static std::uint32_t _parseColor(std::string_view text);
};

}  // namespace lumbrisk
