/*
 * Turns computed report summaries and rows into display data for the day close, expense, staff
 * shift control and staff panels. Each builder fills a fresh struct with texts, icons and accents
 * and returns it by value, so no state is shared and the builders can run in any order. Most
 * amounts come ready from the caller; the expense board does its own grouping and sorting, and the
 * day close board adds up its cash tiles.
 */
#include "reports/core/report_action_boards.h"

#include <algorithm>
#include <numeric>

#include "core/money.h"
#include "core/text.h"

namespace lumbrisk {
namespace {

std::string actionMoney(double amount) {
    return ReportBoardFormats::_moneyLabel(amount);
}

std::string whole(double amount) {
    return ReportBoardFormats::_wholeAmount(amount);
}

// Caps on what the expense board shows: at most eight expense tiles and five category chips. The
// tiles beyond the cap are summed up in moreLine, while further categories are dropped without a
// notice.
constexpr std::size_t kExpenseRows = 8;
constexpr std::size_t kExpenseChips = 5;

}  // namespace

// A saved day close decides the status, the button text, the opening cash, the fourth tile and the
// frame. The cash in and cash out tiles and the chips come from the summary in both cases.
DayCloseBoardData ReportActionBoards::dayClose(const BillingDayCloseSummary& summary,
                                               const std::optional<BillingDayClose>& saved,
                                               const std::string& caption, bool singleDay) {
    DayCloseBoardData board;
    board.closed = saved.has_value();
    board.status = saved ? "Closed " + DashboardFormats::_formatDateTime(saved->closedAt)
                         : std::string("Day not closed");
    board.buttonLabel = saved ? "Update" : "Close";
    // Depends on the window alone: a range of several days disables the button whether or not a
    // saved close was passed.
    board.buttonEnabled = singleDay;

    // The opening cash stored with a saved close wins over the summary's. With 500 saved and 450
    // in the summary, the tile shows 500.
    const double opening = saved ? saved->openingCash : summary.openingCash;
    board.tiles.push_back(
        {"Opening Cash", actionMoney(opening), caption, BoardIcon::wallet, BoardAccent::greyBlue});
    // Adding doubles can leave a binary tail, as 0.1 + 0.2 does, so the total passes through r2
    // before it is formatted. The caption's parts are formatted from their own values.
    board.tiles.push_back({"Cash In", actionMoney(r2(summary.cashSales + summary.cashCollections)),
                           "Sales " + actionMoney(summary.cashSales) + " / Collections " +
                               actionMoney(summary.cashCollections),
                           BoardIcon::risingTrend, BoardAccent::green});
    board.tiles.push_back({"Cash Out",
                           actionMoney(r2(summary.cashPurchasePayments +
                                          summary.cashSupplierPayments + summary.cashExpenses)),
                           "Purchases " + actionMoney(summary.cashPurchasePayments) +
                               " / Suppliers " + actionMoney(summary.cashSupplierPayments) +
                               " / Expenses " + actionMoney(summary.cashExpenses),
                           BoardIcon::minusCircle, BoardAccent::orange});
    // Without a saved close there is no counted difference to show, so the fourth tile falls back
    // to the summary's expected cash and the frame stays muted.
    if (!saved) {
        board.tiles.push_back({"Expected Cash", actionMoney(summary.expectedClosingCash()),
                               "not closed yet", BoardIcon::checklist, BoardAccent::blue});
        board.frame = BoardAccent::muted;
    } else {
        // The stored difference is used as it stands and is not recomputed from the summary. The
        // tests against zero are exact: -50 gives "short cash" with a red tile and an amber frame,
        // while exactly 0 gives "cash matched" with a blue tile and a green frame.
        const double difference = saved->difference;
        const char* tileCaption = difference > 0   ? "excess cash"
                                  : difference < 0 ? "short cash"
                                                   : "cash matched";
        board.tiles.push_back({"Difference", actionMoney(difference), tileCaption,
                               difference != 0 ? BoardIcon::error : BoardIcon::verified,
                               difference != 0 ? BoardAccent::red : BoardAccent::blue});
        board.frame = difference != 0 ? BoardAccent::amber : BoardAccent::green;
    }

    board.chips = {std::to_string(summary.paidBillCount) + " paid bills",
                   std::to_string(summary.creditBillCount) + " credit bills",
                   std::to_string(summary.purchaseCount) + " purchases",
                   std::to_string(summary.collectionCount) + " collections",
                   std::to_string(summary.expenseCount) + " expenses",
                   std::to_string(summary.supplierPaymentCount) + " supplier pays",
                   "UPI net Rs " + whole(summary.netUpiMovement())};
    if (summary.creditSales > 0) {
        board.chips.push_back("Credit Rs " + whole(summary.creditSales));
    }
    // Trimming only decides whether the note is blank; a note with text is copied with its outer
    // spaces intact.
    if (saved && !trim(saved->note).empty()) {
        board.note = saved->note;
    }
    return board;
}

// total is shown as passed and is not checked against the list, so the caller must supply the sum
// of these same expenses.
ExpenseBoardData ReportActionBoards::expenses(const std::vector<BillingExpense>& expenses,
                                              double total, const std::string& subtitle) {
    ExpenseBoardData board;
    board.subtitle = subtitle;
    double cash = 0;
    double upi = 0;
    // Modes are matched exactly. An expense with another mode still counts among the entries and
    // in its category's sum, but in neither the cash nor the UPI tile.
    for (const BillingExpense& expense : expenses) {
        if (expense.paymentMode == "cash") {
            cash += expense.amount;
        } else if (expense.paymentMode == "upi") {
            upi += expense.amount;
        }
    }
    board.tiles = {
        {"Total", actionMoney(total), std::to_string(expenses.size()) + " entries",
         BoardIcon::receipt, BoardAccent::red},
        {"Cash", actionMoney(cash), "cash outflow", BoardIcon::notes, BoardAccent::green},
        {"UPI", actionMoney(upi), "bank outflow", BoardIcon::qrCode, BoardAccent::blue},
    };

    // Categories as stored, trimmed (blank as "Other"), letter case kept; the
    // largest sums first, ties in order of first appearance.
    std::vector<std::pair<std::string, double>> sums;
    for (const BillingExpense& expense : expenses) {
        std::string category = trim(expense.category);
        if (category.empty()) {
            category = "Other";
        }
        // A linear search over a vector keeps the categories in order of first appearance, which
        // the stable sort below relies on for ties. The category is moved from only after the
        // search has finished reading it.
        auto found = std::find_if(sums.begin(), sums.end(),
                                  [&](const auto& entry) { return entry.first == category; });
        if (found == sums.end()) {
            sums.emplace_back(std::move(category), expense.amount);
        } else {
            found->second += expense.amount;
        }
    }
    // Sums are compared before r2 is applied. Tea 200, Rent 500, Fuel 200 becomes Rent, Tea, Fuel,
    // since Tea was met before Fuel.
    std::stable_sort(sums.begin(), sums.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = 0; i < sums.size() && i < kExpenseChips; ++i) {
        board.chips.push_back(sums[i].first + " Rs " + whole(r2(sums[i].second)));
    }

    // Positions are sorted instead of the expenses, which leaves the input untouched and keeps
    // each one's original index. Expenses dated 3, 5 and 5 March give the order 1, 2, 0: newest
    // first, equal dates in list order.
    std::vector<std::size_t> order(expenses.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return expenses[a].date > expenses[b].date;
    });
    for (std::size_t i = 0; i < order.size() && i < kExpenseRows; ++i) {
        const BillingExpense& expense = expenses[order[i]];
        ExpenseTileData tile;
        // The position in the passed vector, not in the sorted view, so it is valid only against
        // that same unchanged list.
        tile.index = order[i];
        tile.icon = DashboardFormats::_expenseCategoryIcon(expense.category);
        // The tile uses the normalized category, whereas the chips above group by the trimmed
        // stored text, so the two labels can differ for one expense.
        const std::string category = DashboardFormats::_normalizedExpenseCategory(expense.category);
        tile.title = trim(expense.title).empty() ? category : expense.title;
        tile.detail = DashboardFormats::_formatDateOnly(expense.date) + " | " + category + " | " +
                      DashboardFormats::_collectionModeLabel(expense.paymentMode);
        tile.amount = "Rs " + whole(expense.amount);
        board.rows.push_back(std::move(tile));
    }
    // With 11 expenses, eight get tiles and the line reads "3 more expenses in this range". With
    // eight or fewer, moreLine is not set here.
    if (expenses.size() > kExpenseRows) {
        board.moreLine =
            std::to_string(expenses.size() - kExpenseRows) + " more expenses in this range";
    }
    return board;
}

// active and row are read independently, so the caller must pass the drawer row that belongs to
// the active shift.
StaffShiftControlBoardData ReportActionBoards::staffControl(
    const std::optional<BillingStaffShift>& active,
    const std::optional<BillingShiftCashDrawerRow>& row) {
    StaffShiftControlBoardData board;
    board.canClose = active.has_value();
    board.title = active ? active->staffName : std::string("No active staff shift");
    board.buttonLabel = active ? "Close" : "Start";
    board.detail = active ? "Opened " + DashboardFormats::_formatDateTime(active->openedAt)
                          : std::string("Start a shift before billing to tag sales with staff.");
    const double opening = active ? active->openingCash : 0.0;
    // Without a drawer row the expected cash equals the opening cash, as no movement is known: a
    // shift opened with 300 shows 300. With neither a shift nor a row it is 0.
    const double expected = row ? row->expectedClosingCash() : opening;
    board.tiles = {
        {"Opening Cash", actionMoney(opening), active ? "drawer start" : "not started",
         BoardIcon::wallet, BoardAccent::greyBlue},
        {"Expected Cash", actionMoney(expected), "opening + cash in - out", BoardIcon::checklist,
         BoardAccent::blue},
        {"Cash In / Out",
         actionMoney(row ? row->cashIn() : 0.0) + " / " + actionMoney(row ? row->cashOut() : 0.0),
         "current shift", BoardIcon::notes, BoardAccent::green},
    };
    return board;
}

// Tiles follow the order of the rows. When there are none, the panel still carries its title and
// the text for the empty case.
StaffReportPanelData ReportActionBoards::staffSales(const std::vector<BillingStaffSalesRow>& rows,
                                                    const std::string& subtitle) {
    StaffReportPanelData panel{
        BoardIcon::badge, "Staff-wise Sales", subtitle, "No staff sales in this range.", {}};
    for (const BillingStaffSalesRow& row : rows) {
        StaffReportTileData tile;
        tile.name = row.staffName;
        tile.detail = std::to_string(row.paidBillCount) + " paid | " +
                      std::to_string(row.creditBillCount) + " credit | Returns Rs " +
                      whole(row.returnAmount);
        tile.value = "Rs " + whole(row.netSales);
        tile.valueNote = "Cash " + whole(row.cashAmount) + " / UPI " + whole(row.upiAmount);
        panel.tiles.push_back(std::move(tile));
    }
    return panel;
}

StaffReportPanelData ReportActionBoards::shiftDrawers(
    const std::vector<BillingShiftCashDrawerRow>& rows, const std::string& subtitle) {
    StaffReportPanelData panel{BoardIcon::wallet,
                               "Cash Drawer By Shift",
                               subtitle,
                               "No staff shifts started in this range.",
                               {}};
    for (const BillingShiftCashDrawerRow& row : rows) {
        const BillingStaffShift& shift = row.shift;
        StaffReportTileData tile;
        tile.name = shift.staffName;
        // A shift reads as "Open" unless it has both a closing cash and a difference. The optional
        // is tested first, so the later branches can dereference it.
        const std::optional<double> difference = row.difference();
        if (!shift.closingCash || !difference) {
            tile.value = "Open";
        } else if (*difference > 0) {
            tile.value = "Excess Rs " + whole(*difference);
            // good is cleared for excess as well as short cash; open and matched shifts keep the
            // tile's default.
            tile.good = false;
        } else if (*difference < 0) {
            // The sign is flipped because the word "Short" already carries it: a difference of -50
            // is formatted as 50.
            tile.value = "Short Rs " + whole(-*difference);
            tile.good = false;
        } else {
            tile.value = "Matched";
        }
        // The time range depends on closedAt, while the value above depends on closingCash and the
        // difference, so the two are decided separately.
        tile.detail = DashboardFormats::_formatDateTime(shift.openedAt) +
                      (shift.closedAt ? " - " + DashboardFormats::_formatDateTime(*shift.closedAt)
                                      : std::string(" | Open"));
        tile.chips.push_back("Opening Rs " + whole(shift.openingCash));
        tile.chips.push_back("Expected Rs " + whole(row.expectedClosingCash()));
        // The closing chip sits between expected and cash in, giving six chips with a counted
        // closing and five without.
        if (shift.closingCash) {
            tile.chips.push_back("Closing Rs " + whole(*shift.closingCash));
        }
        tile.chips.push_back("Cash in Rs " + whole(row.cashIn()));
        tile.chips.push_back("Cash out Rs " + whole(row.cashOut()));
        tile.chips.push_back("UPI net Rs " + whole(row.netUpiMovement()));
        panel.tiles.push_back(std::move(tile));
    }
    return panel;
}

}  // namespace lumbrisk
