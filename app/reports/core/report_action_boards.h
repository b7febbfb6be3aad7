#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/core/dashboard_formats.h"
#include "reports/core/report_board_kit.h"
#include "rules/billing_day_close_service.h"
#include "rules/billing_staff_shift_report_service.h"
#include "store/records/billing_party.h"

namespace lumbrisk {

// The boards of the Reports page that carry actions (day close, expenses,
// staff shifts) as plain lists of what they show. The widgets draw them and
// hand the page's actions their buttons.

// ---- Day close ------------------------------------------------------------------

struct DayCloseBoardData {
    bool closed = false;
    std::string status;                  // "Day not closed" / Closed 05 Mar 2026 21:10
    std::string buttonLabel;             // "Close" / "Update"
    bool buttonEnabled = true;           // drawn greyed otherwise; still runs the action
    std::vector<BoardMetricTile> tiles;  // four, in BoardGrid::metricTiles()
    std::vector<std::string> chips;      // the detail strip
    std::optional<std::string> note;
    // Muted while open, amber for a closed day with a difference, green when
    // it matched.
    BoardAccent frame = BoardAccent::muted;

    bool operator==(const DayCloseBoardData&) const = default;
};

// ---- Expenses -------------------------------------------------------------------

struct ExpenseTileData {
    std::size_t index = 0;  // into the board's expenses, for its actions
    ExpenseCategoryIcon icon = ExpenseCategoryIcon::threeDots;
    std::string title;
    std::string detail;  // 05 Mar 2026 | Rent | Cash
    std::string amount;  // Rs 1000

    bool operator==(const ExpenseTileData&) const = default;
};

struct ExpenseBoardData {
    std::string subtitle;
    std::vector<BoardMetricTile> tiles;  // Total, Cash, UPI in BoardGrid::accountTiles()
    std::vector<std::string> chips;      // five largest categories
    std::vector<ExpenseTileData> rows;   // newest first, eight at most
    std::optional<std::string> moreLine;
    std::string emptyText = "No expenses recorded for this range.";

    bool operator==(const ExpenseBoardData&) const = default;
};

// ---- Staff shifts ---------------------------------------------------------------

struct StaffShiftControlBoardData {
    std::string title;        // staff name or "No active staff shift"
    std::string buttonLabel;  // "Start" or "Close"
    bool canClose = false;
    std::string detail;                  // Opened 05 Mar 2026 09:30, or the start hint
    std::vector<BoardMetricTile> tiles;  // three, in BoardGrid::accountTiles()

    bool operator==(const StaffShiftControlBoardData&) const = default;
};

struct StaffReportTileData {
    std::string name;
    std::string detail;
    std::string value;      // right column
    std::string valueNote;  // under the value (sales tiles)
    bool good = true;       // the drawer status: green, else red
    std::vector<std::string> chips;

    bool operator==(const StaffReportTileData&) const = default;
};

struct StaffReportPanelData {
    BoardIcon icon = BoardIcon::badge;
    std::string title;
    std::string subtitle;
    std::string emptyText;
    std::vector<StaffReportTileData> tiles;

    bool operator==(const StaffReportPanelData&) const = default;
};

class ReportActionBoards {
public:
    // `caption` names the business date under the opening cash.
    static DayCloseBoardData dayClose(const BillingDayCloseSummary& summary,
                                      const std::optional<BillingDayClose>& saved,
                                      const std::string& caption, bool singleDay);

    static ExpenseBoardData expenses(const std::vector<BillingExpense>& expenses, double total,
                                     const std::string& subtitle);

    static StaffShiftControlBoardData staffControl(
        const std::optional<BillingStaffShift>& active,
        const std::optional<BillingShiftCashDrawerRow>& row);
    static StaffReportPanelData staffSales(const std::vector<BillingStaffSalesRow>& rows,
                                           const std::string& subtitle);
    static StaffReportPanelData shiftDrawers(const std::vector<BillingShiftCashDrawerRow>& rows,
                                             const std::string& subtitle);
};

}  // namespace lumbrisk
