#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printing/core/print_line.h"

namespace lumbrisk {

// The design document of a list of print lines for the page path: one
// positioned element per printed row in design units (one unit per printer
// dot), read by the page host's design renderer.
class CompactReceiptDesign {
public:
    // `lineWidthChars` is the receipt's characters per line, `pageWidthDots`
    // the paper's dots per line; an empty logo path prints no logo.
    static std::string build(const std::vector<PrintLine>& lines, int lineWidthChars,
                             const std::string& logoPath, std::int64_t logoWidth,
                             int pageWidthDots);
};

}  // namespace lumbrisk
