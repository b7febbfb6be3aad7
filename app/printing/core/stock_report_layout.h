#pragma once

#include <array>

#include "core/json.h"

namespace lumbrisk {

// Column widths of the stock report (ITEM NAME, OP, REC, SALE, CLO) for a
// line of a given number of characters.
class StockReportLayout {
public:
    // Up to 32 characters: 8, 5, 5, 5, 5; above: n - 28, 6, 6, 6, 6. With one
    // separator after each of the first four columns they fill the line
    // (32 characters at least).
    static std::array<int, 5> widths(int lineChars);

    // The five table columns of the stock report design template: widths are
    // fractions of the line that sum to 1, each separator counted with the
    // column before it.
    static Json designerColumns(int lineChars);
};

}  // namespace lumbrisk
