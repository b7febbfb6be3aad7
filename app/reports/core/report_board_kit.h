#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// What the analysis boards share: colour roles, icons, the metric tile, the
// tile grids and the money texts. Everything a board shows is decided here
// and in the board builders beside it; the widgets only draw it.

// A colour by its role on the boards. The view turns the role name into the
// theme's colour (and the tints drawn from it); nothing here holds a colour.
enum class BoardAccent {
    darkGreen,
    green,
    orange,
    red,
    blue,
    purple,
    amber,
    greyBlue,
    gold,    // the rank-1 badge: white on gold
    brown,   // the other rank badges: brown on light cream
    accent,  // the dashboard's own accent colour
    muted,
};

// "darkGreen", "greyBlue", ...: the value of the widgets' "accent" property.
std::string_view boardAccentName(BoardAccent accent);

enum class BoardIcon {
    insights,
    dashboard,
    bank,
    badge,
    risingTrend,
    rupee,
    priceTag,
    pendingActions,
    savings,
    helpingHand,
    notes,
    qrCode,
    checklist,
    wallet,
    verified,
    error,
    information,
    highPriority,
    percent,
    minusCircle,
    ticket,
    flame,
    shoppingBag,
    moveDown,
    receipt,
    payable,
    cart,
    print,
    download,
    inventory,
    undo,
};

// "risingTrend", "minusCircle", ...: the name the view maps to a glyph.
std::string_view boardIconName(BoardIcon icon);

// One metric tile: the profit, accounting, key figure and pulse tiles all
// hold these five fields, in this order.
struct BoardMetricTile {
    std::string label;
    std::string value;  // already formatted
    std::string caption;
    BoardIcon icon = BoardIcon::insights;
    BoardAccent accent = BoardAccent::accent;

    bool operator==(const BoardMetricTile&) const = default;
};

// A label over a value, in the accent colour (payment, credit, discount and
// sold items boards).
struct BoardSmallMetric {
    std::string label;
    std::string value;
    BoardAccent accent = BoardAccent::accent;

    bool operator==(const BoardSmallMetric&) const = default;
};

// Tiles laid out left to right in rows of equal width tiles: `wideColumns`
// to a row when the available width is above `breakpoint`, else
// `narrowColumns`, with `spacing` pixels between tiles and between rows.
struct BoardGrid {
    int breakpoint = 0;
    int wideColumns = 4;
    int narrowColumns = 2;
    int spacing = 10;

    int columnsFor(double width) const;
    // (width - spacing * (columns - 1)) / columns; never below 0.
    double tileWidth(double width) const;
    // How many tiles stand in each row: 6 tiles in 4 columns give {4, 2}.
    std::vector<int> rowCounts(std::size_t tileCount, double width) const;

    // The grid of the profit, tax and day close tiles: four above 560 pixels.
    static BoardGrid metricTiles() { return {560, 4, 2, 10}; }
    // The accounting board's account tiles: three above 560 pixels.
    static BoardGrid accountTiles() { return {560, 3, 2, 10}; }
    // The key figure panel: four above 640 pixels, 8 pixels apart.
    static BoardGrid keyFigures() { return {640, 4, 2, 8}; }
    // The business pulse: three above 520 pixels.
    static BoardGrid pulseTiles() { return {520, 3, 2, 10}; }

    bool operator==(const BoardGrid&) const = default;
};

// Amount texts of the boards. None groups thousands; each rounds the decimal
// nearest the double's exact value with ties away from zero (the core's
// `fixed`), and none shows a negative zero.
class ReportBoardFormats {
public:
    // "Rs " and the magnitude (0 for a negative zero), or "-Rs " and it for
    // an amount below zero; two decimals unless the magnitude is whole:
    // 1234.5 -> Rs 1234.50, 1200 -> Rs 1200, -12.25 -> -Rs 12.25,
    // 0.004 -> Rs 0.00.
    static std::string _moneyLabel(double amount);
    // The amount with no decimals, its minus sign kept: 2.5 -> 3, -120 -> -120,
    // -0.4 -> 0.
    static std::string _wholeAmount(double amount);
    // "Rs " and `_wholeAmount`: Rs 64, Rs -120.
    static std::string _rupeeText(double amount);
    // One decimal: 12.345 -> 12.3 (the percentages of the boards).
    static std::string _oneDecimal(double value);
};

}  // namespace lumbrisk
