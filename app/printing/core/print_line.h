#pragma once

#include <string>

namespace lumbrisk {

// One printed line of a line-based document. The defaults are those of a
// plain text line.
struct PrintLine {
    std::string type = "text";  // "text", "qrcode", "barcode" or "image"
    // The text; the payload of a QR code; the value of a barcode; the image
    // file bytes in Base64.
    std::string content;
    int size = 0;      // QR module size on the raw path
    int align = 0;     // 0 left, 1 centre, 2 right; anything else is left
    int weight = 0;    // 1 or more prints bold
    int width = 0;     // 1 or more: width scale at least 2
    int height = 0;    // 1 or more: height scale at least 2 (raw path only)
    int fontZoom = 1;  // scale in both directions
    int underline = 0;
    int reverse = 0;   // 1: white on black across the full line width
    int linefeed = 1;  // line feeds that end the line

    bool operator==(const PrintLine&) const = default;
};

}  // namespace lumbrisk
