/*
 * Turns the boards' colour and icon values into names, splits a width into tile columns and
 * formats amounts as text. In the grid, both the tile width and the row counts go through
 * `columnsFor`, so they agree on the number of columns for the same width. The amount texts all
 * end in `fixed`, which does the rounding; the helpers choose the decimals and place the prefix
 * and the sign. No state is kept, so calls may come in any order.
 */
#include "reports/core/report_board_kit.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

namespace lumbrisk {

std::string_view boardAccentName(BoardAccent accent) {
    switch (accent) {
        case BoardAccent::darkGreen:
            return "darkGreen";
        case BoardAccent::green:
            return "green";
        case BoardAccent::orange:
            return "orange";
        case BoardAccent::red:
            return "red";
        case BoardAccent::blue:
            return "blue";
        case BoardAccent::purple:
            return "purple";
        case BoardAccent::amber:
            return "amber";
        case BoardAccent::greyBlue:
            return "greyBlue";
        case BoardAccent::gold:
            return "gold";
        case BoardAccent::brown:
            return "brown";
        case BoardAccent::accent:
            return "accent";
        case BoardAccent::muted:
            return "muted";
    }
    // Reached only by a value outside the enum, such as a cast integer. The switch has no default,
    // so a compiler can warn when a new colour has no case.
    return "accent";
}

std::string_view boardIconName(BoardIcon icon) {
    switch (icon) {
        case BoardIcon::insights:
            return "insights";
        case BoardIcon::dashboard:
            return "dashboard";
        case BoardIcon::bank:
            return "bank";
        case BoardIcon::badge:
            return "badge";
        case BoardIcon::risingTrend:
            return "risingTrend";
        case BoardIcon::rupee:
            return "rupee";
        case BoardIcon::priceTag:
            return "priceTag";
        case BoardIcon::pendingActions:
            return "pendingActions";
        case BoardIcon::savings:
            return "savings";
        case BoardIcon::helpingHand:
            return "helpingHand";
        case BoardIcon::notes:
            return "notes";
        case BoardIcon::qrCode:
            return "qrCode";
        case BoardIcon::checklist:
            return "checklist";
        case BoardIcon::wallet:
            return "wallet";
        case BoardIcon::verified:
            return "verified";
        case BoardIcon::error:
            return "error";
        case BoardIcon::information:
            return "information";
        case BoardIcon::highPriority:
            return "highPriority";
        case BoardIcon::percent:
            return "percent";
        case BoardIcon::minusCircle:
            return "minusCircle";
        case BoardIcon::ticket:
            return "ticket";
        case BoardIcon::flame:
            return "flame";
        case BoardIcon::shoppingBag:
            return "shoppingBag";
        case BoardIcon::moveDown:
            return "moveDown";
        case BoardIcon::receipt:
            return "receipt";
        case BoardIcon::payable:
            return "payable";
        case BoardIcon::cart:
            return "cart";
        case BoardIcon::print:
            return "print";
        case BoardIcon::download:
            return "download";
        case BoardIcon::inventory:
            return "inventory";
        case BoardIcon::undo:
            return "undo";
    }
    return "insights";
}

int BoardGrid::columnsFor(double width) const {
    // The comparison is strict: with a breakpoint of 560, a width of exactly 560 still gets the
    // narrow count.
    return width > breakpoint ? wideColumns : narrowColumns;
}

double BoardGrid::tileWidth(double width) const {
    const int columns = columnsFor(width);
    // There is one gap fewer than columns: 600 pixels in 4 columns, 10 apart, give (600 - 30) / 4
    // = 142.5.
    return std::max(0.0, (width - spacing * (columns - 1)) / columns);
}

std::vector<int> BoardGrid::rowCounts(std::size_t tileCount, double width) const {
    // At least one column, since a pass that took no tiles would never end the loop below.
    const auto columns = static_cast<std::size_t>(std::max(1, columnsFor(width)));
    std::vector<int> rows;
    // Taking off no more than is left keeps the unsigned count from wrapping: 6 tiles in 4 columns
    // go 6, 2, 0. No tiles give no rows.
    for (std::size_t left = tileCount; left > 0; left -= std::min(left, columns)) {
        rows.push_back(static_cast<int>(std::min(left, columns)));
    }
    return rows;
}

std::string ReportBoardFormats::_moneyLabel(double amount) {
    const double magnitude = std::fabs(amount);  // a negative zero reads as 0
    // Infinity equals its own floor, so it is ruled out first. Wholeness is tested before
    // rounding: 1200 gives Rs 1200, but 1199.999 gives Rs 1200.00.
    const bool whole = std::isfinite(magnitude) && magnitude == std::floor(magnitude);
    const std::string text = fixed(magnitude, whole ? 0 : 2);
    return (amount < 0 ? "-Rs " : "Rs ") + text;
}

std::string ReportBoardFormats::_wholeAmount(double amount) {
    return fixed(amount, 0);
}

std::string ReportBoardFormats::_rupeeText(double amount) {
    // The sign follows the prefix here, unlike in `_moneyLabel`: -120 reads Rs -120, not -Rs 120.
    return "Rs " + _wholeAmount(amount);
}

std::string ReportBoardFormats::_oneDecimal(double value) {
    return fixed(value, 1);
}

}  // namespace lumbrisk
