/*
 * Divides a report line between a name column and four figure columns, first as character counts
 * and then, in designerColumns, as fractions for a template.
 */
#include "printing/core/stock_report_layout.h"

namespace lumbrisk {

std::array<int, 5> StockReportLayout::widths(int lineChars) {
    if (lineChars > 32) {
        return {lineChars - 28, 6, 6, 6, 6};
    }
    return {8, 5, 5, 5, 5};
}

Json StockReportLayout::designerColumns(int lineChars) {
    static constexpr const char* kKeys[] = {"productName", "opening", "received", "sale",
                                            "closing"};
    static constexpr const char* kLabels[] = {"ITEM NAME", "OP", "REC", "SALE", "CLO"};
    const auto w = widths(lineChars);
    // Below 32 characters the columns still take 32, so the fractions are
    // taken of the space they really fill.
    const double line = lineChars > 32 ? lineChars : 32;
    Json columns = Json::array();
    for (std::size_t i = 0; i < w.size(); ++i) {
        const bool last = i + 1 == w.size();
        Json column = Json::object();
        column["key"] = kKeys[i];
        column["label"] = kLabels[i];
        // The last column has no separator after it. At 42 characters the widths are 14, 6, 6, 6,
        // 6, so the shares are 15, 7, 7, 7 and 6 of 42.
        column["width"] = (w[i] + (last ? 0 : 1)) / line;
        column["align"] = i == 0 ? "left" : "right";
        columns.push_back(std::move(column));
    }
    return columns;
}

}  // namespace lumbrisk
