/*
 * Lays out print lines as a JSON page design by moving a cursor down the page. An optional logo
 * comes first, then each line adds a QR or text element at the cursor and moves it on by its line
 * feeds. Font and row sizes derive from the paper width and the characters per line, and the final
 * cursor position sets the page height. PrinterService uses it for line receipts that contain
 * reversed text.
 */
#include "printing/service/compact_receipt_design.h"

#include <algorithm>

#include "core/json.h"
#include "core/text.h"
#include "printing/core/escpos_encoder.h"

namespace lumbrisk {

std::string CompactReceiptDesign::build(const std::vector<PrintLine>& lines, int lineWidthChars,
                                        const std::string& logoPath, std::int64_t logoWidth,
                                        int pageWidthDots) {
    const double pageWidth = pageWidthDots;
    // Leaves 12 units free on each side: a page 384 wide has 360 for content.
    const double contentWidth = pageWidth - 24.0;
    double cursor = 12.0;
    Json elements = Json::array();

    if (!logoPath.empty()) {
        const double size = std::min(static_cast<double>(logoWidth), contentWidth);
        Json logo = Json::object();
        logo["id"] = "logo";
        logo["type"] = "image";
        logo["imagePath"] = logoPath;
        logo["x"] = (pageWidth - size) / 2.0;
        logo["y"] = 12.0;
        logo["w"] = size;
        logo["h"] = size;
        elements.push_back(std::move(logo));
        // The logo box is square, so its width is also its height: a size of 160 puts the first
        // line at 180.
        cursor = 12.0 + size + 8.0;
    }

    // Counts 0.61 of the font size per character plus two font sizes of slack. With 360 units and
    // 32 characters this is 360 / 21.52, about 16.7, and a row of about 25.1.
    const double baseFont = contentWidth / (lineWidthChars * 0.61 + 2.0);
    const double baseRow = baseFont * 1.5;
    const double qrSize = std::min(180.0, contentWidth);

    for (const PrintLine& line : lines) {
        // Capped as on the raw path, so a wild count cannot make a wild page.
        const int feeds = std::clamp(line.linefeed, 1, EscPosEncoder::kMaxLineFeeds);
        if (line.type == "qrcode") {
            Json qr = Json::object();
            qr["id"] = "qr_" + std::to_string(elements.size());
            qr["type"] = "qrcode";
            qr["text"] = line.content;
            qr["x"] = (pageWidth - qrSize) / 2.0;
            qr["y"] = cursor;
            qr["w"] = qrSize;
            qr["h"] = qrSize;
            elements.push_back(std::move(qr));
            cursor += qrSize + feeds * baseRow;
            continue;
        }
        const bool reverse = line.reverse == 1;
        const double zoom = std::max(line.fontZoom, line.width >= 1 ? 2 : 1);
        const double length =
            std::max<double>(1.0, static_cast<double>(codePointLength(line.content)));
        // A zoomed line shrinks until its text fits the width. In the same example, 32 characters
        // at zoom 2 ask for 33.5 but get 16.7, while a short word keeps the full zoom. Leading and
        // trailing spaces count towards the length.
        const double fontSize = std::min(zoom * baseFont, contentWidth / (length * 0.61 + 2.0));
        const double rowHeight = std::max(baseRow, fontSize * 1.5);
        // A blank line adds no element but still moves the cursor below, so its spacing is kept.
        if (!trim(line.content).empty()) {
            Json text = Json::object();
            text["id"] = "line_" + std::to_string(elements.size());
            text["type"] = "text";
            // Reversed text is centred, and padding spaces left in it would shift the words off
            // centre.
            text["text"] = reverse ? trim(line.content) : line.content;
            text["x"] = 12.0;
            text["y"] = cursor;
            text["w"] = contentWidth;
            text["h"] = rowHeight;
            text["fontFamily"] = "Courier New";
            text["fontSize"] = fontSize;
            text["bold"] = line.weight > 0;
            text["align"] = (reverse || line.align == 1) ? "center"
                            : line.align == 2            ? "right"
                                                         : "left";
            text["color"] = reverse ? "#FFFFFF" : "#000000";
            if (reverse) {
                text["backgroundColor"] = "#000000";
            }
            elements.push_back(std::move(text));
        }
        cursor += feeds * rowHeight;
    }

    Json design = Json::object();
    design["pageWidth"] = static_cast<std::int64_t>(pageWidthDots);
    design["pageHeight"] = cursor + 32.0;
    design["elements"] = std::move(elements);
    return writeJson(design);
}

}  // namespace lumbrisk
