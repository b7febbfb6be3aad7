#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/core/billing_report_tables.h"
#include "reports/core/report_board_kit.h"

namespace lumbrisk {

// The Reports page's own panels as plain lists of what they show: the key
// figures, the focus tabs, the board header, the sold items card and the
// transfer board.

// The four focus tabs of the Reports page, in this order.
enum class ReportFocus { overview, accounting, staff, activity };

struct ReportKpiInputs {
    std::string rangeLabel;
    double netSales = 0;
    double totalReceived = 0;
    double outstandingCredit = 0;
    std::int64_t billCount = 0;
    std::int64_t creditBillCount = 0;
    double averageBill = 0;
};

struct ReportKpiPanelData {
    std::string rangeLabel;              // the heading, beside an insights icon
    std::vector<BoardMetricTile> tiles;  // four, in BoardGrid::keyFigures()

    bool operator==(const ReportKpiPanelData&) const = default;
};

struct ReportFocusButtonData {
    ReportFocus focus = ReportFocus::overview;
    std::string label;
    BoardIcon icon = BoardIcon::dashboard;
    bool selected = false;

    bool operator==(const ReportFocusButtonData&) const = default;
};

// Texts of a board's header; its buttons read "Print" and "Export".
struct ReportSectionHeaderData {
    std::string title;
    std::string subtitle;

    bool operator==(const ReportSectionHeaderData&) const = default;
};

struct SoldItemTileData {
    std::string rank;  // #1
    // Rank 1 white on gold; every other rank brown on light cream.
    BoardAccent rankAccent = BoardAccent::brown;
    std::string name;
    std::string detail;   // Snacks | Qty 12 | 5 bills
    std::string amount;   // Rs 1440
    std::string average;  // Avg Rs 120

    bool operator==(const SoldItemTileData&) const = default;
};

struct SoldItemsCardData {
    // With no rows only the empty state shows.
    bool empty = true;
    std::string emptyTitle;      // "No sold items"
    std::string emptyMessage;    // "Saved paid or credit bills will create sold item reports."
    std::string headline;        // Most demanded: Tea
    std::string headlineDetail;  // Qty 12 | Rs 120 | 05 Mar 2026 active date
    std::array<BoardSmallMetric, 2> metrics;  // Sold Qty, Sold Amount
    std::vector<SoldItemTileData> tiles;      // the first ten rows
    std::optional<std::string> moreLine;      // +3 more items included in print report.

    bool operator==(const SoldItemsCardData&) const = default;
};

struct ReportGtcBoardData {
    std::string title;   // 3 GTC transfers
    std::string detail;  // Qty 16 moved in 05 Mar 2026 active date

    bool operator==(const ReportGtcBoardData&) const = default;
};

class ReportPagePanels {
public:
    static constexpr std::size_t kSoldItemTiles = 10;

    static ReportKpiPanelData keyFigures(const ReportKpiInputs& in);

    // The four tabs in order, the current one selected.
    static std::array<ReportFocusButtonData, 4> focusButtons(ReportFocus current);
    // What a tap on `tapped` hands the page's action: nothing when it is
    // already the current focus.
    static std::optional<ReportFocus> focusToApply(ReportFocus current, ReportFocus tapped);

    // `rows` in rank order.
    static SoldItemsCardData soldItems(const std::vector<BillingSoldItemReportRow>& rows,
                                       double soldQuantity, double soldAmount,
                                       const std::string& rangeLabel);
    static SoldItemTileData soldItem(const BillingSoldItemReportRow& row);

    static ReportGtcBoardData transfers(std::int64_t transferCount, double movedQuantity,
                                        const std::string& rangeLabel);
};

}  // namespace lumbrisk
