// The dialogs' forms and the action boards of the Reports page, without
// widgets: day close, expenses and staff shifts.

#include <gtest/gtest.h>

#include <variant>

#include "reports/core/report_action_boards.h"
#include "reports/core/report_action_forms.h"
#include "reports/report_fixture.h"

namespace lumbrisk {
namespace {

using report_test::at;

// Surrounding spaces are dropped, while text that is not a plain decimal number reads as 0. A
// returned 0 can therefore mean a typed zero, a negative amount or unreadable text. The forms tell
// these apart through refusal(), which accepts "-5" but not "2oo".
TEST(ReportCashAmount, ReadsTrimmedNumbersHeldWithinTheDrawerRange) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"500", 500},
        {" 12.5 ", 12.5},
        {"-20", 0},
        {"abc", 0},
        {"", 0},
        {"nan", 0},
        {"999999999.99", 999999999.99},
        {"1000000000000", 0},  // beyond the money bound: refused, never clamped
        {"0x10", 0},
        {"2,000", 0},  // no grouping
        {"1e3", 0},    // no exponent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readCashAmount(c.text), c.value) << c.text;
    }
}

// The difference is counted cash minus expected cash, so a positive one is an excess and a
// negative one a shortage. The text carries the sign as a word and prints the size alone. A
// difference of 0.004 would print as 0.00 and counts as matched; the flag is true for a match and
// false for both kinds of mismatch.
TEST(ReportCashAmount, StatusOfTheDifference) {
    EXPECT_EQ(CashCountStatus::of(0), (CashCountStatus{"Cash matched", true}));
    EXPECT_EQ(CashCountStatus::of(0.004), (CashCountStatus{"Cash matched", true}));
    EXPECT_EQ(CashCountStatus::of(12.5), (CashCountStatus{"Excess Rs 12.50", false}));
    EXPECT_EQ(CashCountStatus::of(-50), (CashCountStatus{"Short Rs 50.00", false}));
}

// Builds the summary the day close tests start from, with the business date fixed on day 5.
// Expected cash is opening plus sales minus expenses, so the common call (0, 2000, 300) gives
// 1700. The bill count of 3 is there to be found again in the finished record.
BillingDayCloseSummary daySummary(double opening, double cashSales, double cashOut) {
    BillingDayCloseSummary summary;
    summary.businessDate = at(5, 0);
    summary.openingCash = opening;
    summary.cashSales = cashSales;
    summary.cashExpenses = cashOut;
    summary.paidBillCount = 3;
    return summary;
}

// Without a saved close the form fills the count with the expected cash, 0 + 2000 - 300 = 1700, so
// confirming it untouched gives a difference of 0. The id and the closing time come from the
// arguments of result().
TEST(DayCloseForm, ANewCloseLeftAtItsDefaultsMatches) {
    DayCloseForm form(daySummary(0, 2000, 300), std::nullopt);
    EXPECT_EQ(form.title(), "Close 05 Mar 2026");
    EXPECT_EQ(form.confirmLabel(), "Close Day");
    EXPECT_EQ(form.openingCashText, "0");
    EXPECT_EQ(form.countedCashText, "1700");
    EXPECT_EQ(form.status().text, "Cash matched");
    const BillingDayClose record = form.result(at(5, 21), "new-id");
    EXPECT_EQ(record.id, "new-id");
    EXPECT_EQ(record.difference, 0);
    EXPECT_EQ(record.closedAt, at(5, 21));
    EXPECT_EQ(record.paidBillCount, 3);
}

// The opening cash is read from the text field again when the summary is asked for: typing 500
// raises the expected cash to 500 + 2000 - 300 = 2200. A count of 2150 is then 50 short, and the
// record has to carry the same figures as the status.
TEST(DayCloseForm, ExpectedCashFollowsTheTypedOpeningCash) {
    DayCloseForm form(daySummary(0, 2000, 300), std::nullopt);
    form.openingCashText = "500";
    EXPECT_EQ(form.summary().expectedClosingCash(), 2200);
    form.countedCashText = "2150";
    EXPECT_EQ(form.status().text, "Short Rs 50.00");
    const BillingDayClose record = form.result(at(5, 21), "id");
    EXPECT_EQ(record.openingCash, 500);
    EXPECT_EQ(record.expectedClosingCash, 2200);
    EXPECT_EQ(record.countedCash, 2150);
    EXPECT_EQ(record.difference, -50);

    // A negative amount is readable, so it is taken as 0 and not refused; the shortage is then the
    // full 2200.
    form.countedCashText = "-5";  // counts as 0
    EXPECT_EQ(form.status().text, "Short Rs 2200.00");
    EXPECT_EQ(form.refusal(), std::nullopt);
}

// The first and fourth cases hold the letter o in place of zeros, an easy slip that must not turn
// into a large shortage. An empty field is different from a wrong one: it counts as 0 and passes.
TEST(DayCloseForm, TextThatIsNoAmountIsRefusedNotCountedAsZero) {
    const struct {
        const char* opening;
        const char* counted;
        std::optional<std::string> refusal;
    } cases[] = {
        {"500", "2oo", "Enter a valid counted cash amount."},
        {"500", "1e3", "Enter a valid counted cash amount."},
        {"500", "1,700", "Enter a valid counted cash amount."},
        {"5OO", "1700", "Enter a valid opening cash amount."},
        {" 500 ", " 1700.5 ", std::nullopt},
        {"", "", std::nullopt},  // empty fields count as 0
    };
    for (const auto& c : cases) {
        DayCloseForm form(daySummary(0, 2000, 300), std::nullopt);
        form.openingCashText = c.opening;
        form.countedCashText = c.counted;
        EXPECT_EQ(form.refusal(), c.refusal) << c.opening << " / " << c.counted;
        // While it is refused, the band names no shortage worked out from 0.
        EXPECT_EQ(form.status().text == "Enter a valid amount", c.refusal.has_value())
            << form.status().text;
        // Expected cash depends on the opening amount but not on the count, so a bad count alone
        // leaves it showing, while a bad opening amount hides it as well as the status.
        EXPECT_EQ(form.expectedClosingCashText() == "Enter a valid amount",
                  c.refusal == "Enter a valid opening cash amount.")
            << form.expectedClosingCashText();
    }
}

TEST(DayCloseForm, ANegativeExpectedCashIsNotOfferedAsTheCount) {
    // A drawer cannot hold -50: the field starts empty, which counts as 0,
    // and the status says so rather than showing "-50" and storing 0.
    DayCloseForm form(daySummary(0, 0, 50), std::nullopt);
    EXPECT_EQ(form.countedCashText, "");
    EXPECT_EQ(form.refusal(), std::nullopt);
    // The expected cash is 0 + 0 - 50 = -50, so a count of 0 lies 50 above it and reads as an
    // excess.
    EXPECT_EQ(form.status().text, "Excess Rs 50.00");
    const BillingDayClose record = form.result(at(5, 21), "id");
    EXPECT_EQ(record.countedCash, 0);
    EXPECT_EQ(record.difference, 50);
}

// A saved close takes precedence over the summary for the opening cash: 100 replaces 0, and the
// expected cash becomes 100 + 2000 - 300 = 1800. The saved count of 1750 is then 50 short. The id
// handed to result() is used for new closes only, while the closing time is replaced on an update
// too.
TEST(DayCloseForm, AnUpdateKeepsTheIdAndTakesTheNewClosingTime) {
    BillingDayClose saved;
    saved.id = "d1";
    saved.businessDate = at(5, 0);
    saved.closedAt = at(5, 20);
    saved.openingCash = 100;
    saved.countedCash = 1750;
    saved.note = "first count";
    DayCloseForm form(daySummary(0, 2000, 300), saved);
    EXPECT_EQ(form.confirmLabel(), "Update");
    EXPECT_EQ(form.openingCashText, "100");
    EXPECT_EQ(form.countedCashText, "1750");
    EXPECT_EQ(form.noteText, "first count");
    form.noteText = "  recounted \n";
    const BillingDayClose record = form.result(at(5, 22), "ignored");
    EXPECT_EQ(record.id, "d1");
    EXPECT_EQ(record.closedAt, at(5, 22));
    EXPECT_EQ(record.expectedClosingCash, 1800);
    EXPECT_EQ(record.difference, -50);
    EXPECT_EQ(record.note, "recounted");
}

// An expense as it might lie in the store. The category is in lower case with spaces around it so
// that the tests can see it normalised, and the time 16:45 shows whether an edit keeps or replaces
// the time of day.
BillingExpense storedExpense() {
    BillingExpense expense;
    expense.id = "e1";
    expense.date = at(5, 16, 45);
    expense.category = " rent ";
    expense.title = "Shop rent";
    expense.amount = 1500;
    expense.paymentMode = "upi";
    expense.note = "March";
    return expense;
}

// An empty title falls back to the category, and 12000.456 is stored as 12000.46. The form holds
// the day and save() supplies the clock time, so day 5 saved at 18:20 gives that moment on day 5.
TEST(ExpenseForm, AddingWithoutANameTakesTheCategoryAndRoundsTheAmount) {
    ExpenseForm form(at(5, 0), std::nullopt);
    EXPECT_EQ(form.dialogTitle(), "Add Expense");
    EXPECT_EQ(form.category, "Other");
    EXPECT_EQ(form.paymentMode, "cash");
    form.category = "Salary";
    form.amountText = "12000.456";
    const auto saved = form.save(at(5, 18, 20), "new-id");
    ASSERT_TRUE(std::holds_alternative<BillingExpense>(saved));
    const BillingExpense& expense = std::get<BillingExpense>(saved);
    EXPECT_EQ(expense.id, "new-id");
    EXPECT_EQ(expense.title, "Salary");
    EXPECT_EQ(expense.category, "Salary");
    EXPECT_EQ(expense.amount, 12000.46);
    EXPECT_EQ(expense.paymentMode, "cash");
    EXPECT_EQ(expense.date, at(5, 18, 20));  // the day at the current time
}

// Unlike a cash count, an expense has no meaning at zero, so empty text and "0" are refused along
// with unreadable text. One message covers all these cases, including "1e400", which is larger
// than a double can hold.
TEST(ExpenseForm, RefusesAmountsThatAreNotAboveZero) {
    for (const char* text : {"", "0", "-5", "  ", "abc", "nan", "1e400", "2oo", "1e3", "1,000"}) {
        ExpenseForm form(at(5, 0), std::nullopt);
        form.amountText = text;
        const auto saved = form.save(at(5, 18), "id");
        // save() returns either the expense or the refusal text. The assertion stops the test here
        // if it holds the expense, because std::get would throw on the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<std::string>(saved)) << text;
        EXPECT_EQ(std::get<std::string>(saved), "Enter expense amount.");
    }
}

// The form is opened on day 6, but the stored expense sets expenseDate to its own day, 5, at
// midnight. Saving without moving the day must bring back 16:45 and not the midnight shown by the
// field or the current 10:00.
TEST(ExpenseForm, EditingKeepsTheStoredTimeUnlessTheDayMoves) {
    ExpenseForm form(at(6, 0), storedExpense());
    EXPECT_EQ(form.dialogTitle(), "Edit Expense");
    EXPECT_EQ(form.category, "Rent");  // normalised
    EXPECT_EQ(form.paymentMode, "upi");
    EXPECT_EQ(form.amountText, "1500");
    EXPECT_EQ(form.expenseDate, at(5, 0));
    auto same = std::get<BillingExpense>(form.save(at(6, 10), "unused"));
    EXPECT_EQ(same.id, "e1");
    EXPECT_EQ(same.date, at(5, 16, 45));
    EXPECT_EQ(same.category, "Rent");

    // Once the day differs from the stored one, the time comes from the clock given to save(): day
    // 3 at 10:05, not at 16:45.
    form.expenseDate = at(3, 0);
    auto moved = std::get<BillingExpense>(form.save(at(6, 10, 5), "unused"));
    EXPECT_EQ(moved.date, at(3, 10, 5));
}

// The category is normalised twice: when a stored expense is loaded, where the unlisted "Fuel"
// becomes "Other", and again on save, where a value set on the form afterwards is trimmed and
// matched without regard to case.
TEST(ExpenseForm, CategoriesOutsideTheListBecomeOther) {
    BillingExpense fuel = storedExpense();
    fuel.category = "Fuel";
    ExpenseForm form(at(5, 0), fuel);
    EXPECT_EQ(form.category, "Other");
    EXPECT_EQ(std::get<BillingExpense>(form.save(at(5, 9), "x")).category, "Other");
    form.category = "  MARKETING ";
    EXPECT_EQ(std::get<BillingExpense>(form.save(at(5, 9), "x")).category, "Marketing");
}

// Every amount field of these dialogs stops at the one money bound, with
// its own field's text; the bound itself is taken.
TEST(ReportActionForms, AmountsBeyondTheMoneyBoundAreRefusedByTheirField) {
    // The first amount is one paisa above the largest accepted value. The last, a 1 with 308
    // zeros, still fits in a double, so it has to be caught by the bound itself and not by a check
    // for infinity.
    const std::string hugeAmounts[] = {"1000000000", "100000000000000000000",
                                       "1" + std::string(308, '0')};
    for (const std::string& huge : hugeAmounts) {
        // The trace is cut to 24 characters because the longest amount has 309 digits.
        SCOPED_TRACE(huge.substr(0, 24));
        DayCloseForm dayClose(daySummary(0, 2000, 300), std::nullopt);
        dayClose.countedCashText = huge;
        EXPECT_EQ(dayClose.refusal(), "Enter a valid counted cash amount.");
        // The count is made valid again so that the next refusal can only come from the opening
        // cash.
        dayClose.countedCashText = "1700";
        dayClose.openingCashText = huge;
        EXPECT_EQ(dayClose.refusal(), "Enter a valid opening cash amount.");

        ExpenseForm expense(at(5, 0), std::nullopt);
        expense.amountText = huge;
        EXPECT_EQ(std::get<std::string>(expense.save(at(5, 18), "id")), "Enter expense amount.");

        StartShiftForm start(at(5, 9, 30));
        // A blank name is refused as well, so it is filled in to leave the amount as the only
        // fault.
        start.staffNameText = "Asha";
        start.openingCashText = huge;
        EXPECT_EQ(std::get<std::string>(start.start("s1")), "Enter a valid opening cash amount.");

        BillingStaffShift shift;
        shift.staffName = "Asha";
        CloseShiftForm close(shift, at(5, 21), 3200);
        close.countedCashText = huge;
        EXPECT_EQ(close.refusal(), "Enter a valid counted cash amount.");
    }
    // The largest accepted amount must also come through the rounding to two decimals unchanged.
    ExpenseForm expense(at(5, 0), std::nullopt);
    expense.amountText = "999999999.99";
    EXPECT_EQ(std::get<BillingExpense>(expense.save(at(5, 18), "id")).amount, 999999999.99);
}

// One form is corrected step by step, so each refusal must give way to the next once its field is
// right. The name is stored without its outer spaces and 1000.555 is stored as 1000.56. The
// closing time and closing cash stay empty for a shift that has just started.
TEST(StaffShiftForms, StartTrimsTheNameAndRefusesABlankOne) {
    StartShiftForm form(at(5, 9, 30));
    EXPECT_EQ(form.openingLine(), "Opening: 05 Mar 2026 09:30");
    form.staffNameText = "   ";
    EXPECT_EQ(std::get<std::string>(form.start("s1")), "Enter staff name.");
    form.staffNameText = "  Asha ";
    form.openingCashText = "1,000";
    EXPECT_EQ(std::get<std::string>(form.start("s1")), "Enter a valid opening cash amount.");
    form.openingCashText = "1000.555";
    const BillingStaffShift shift = std::get<BillingStaffShift>(form.start("s1"));
    EXPECT_EQ(shift.id, "s1");
    EXPECT_EQ(shift.staffName, "Asha");
    EXPECT_EQ(shift.openedAt, at(5, 9, 30));
    EXPECT_EQ(shift.openingCash, 1000.56);
    EXPECT_FALSE(shift.closedAt);
    EXPECT_FALSE(shift.closingCash);
}

// The expected cash of 3200 is handed in by the caller; the form does not work it out from the
// opening 1000. It fills the count, so an untouched form matches, and 3180 is then 20 short.
// result() returns the whole shift with the closing time, the count and the trimmed note added,
// leaving the id, name and opening values as they were.
TEST(StaffShiftForms, CloseCountsAgainstTheExpectedCashAndKeepsTheShift) {
    BillingStaffShift shift;
    shift.id = "s1";
    shift.staffName = "Asha";
    shift.openedAt = at(5, 9);
    shift.openingCash = 1000;
    CloseShiftForm form(shift, at(5, 21), 3200);
    EXPECT_EQ(form.title(), "Close Asha Shift");
    EXPECT_EQ(form.expectedLine(), "Expected Rs 3200.00");
    EXPECT_EQ(form.countedCashText, "3200");
    EXPECT_EQ(form.status().text, "Cash matched");
    form.countedCashText = "3180";
    EXPECT_EQ(form.status().text, "Short Rs 20.00");
    form.noteText = " drawer short ";
    const BillingStaffShift closed = form.result();
    EXPECT_EQ(closed.id, "s1");
    EXPECT_EQ(closed.staffName, "Asha");
    EXPECT_EQ(closed.openedAt, at(5, 9));
    EXPECT_EQ(closed.openingCash, 1000);
    EXPECT_EQ(closed.closedAt, at(5, 21));
    EXPECT_EQ(closed.closingCash, 3180);
    EXPECT_EQ(closed.note, "drawer short");
    EXPECT_EQ(form.refusal(), std::nullopt);
    // The last two characters are letters, so the count is refused and the status stops naming a
    // difference.
    form.countedCashText = "31OO";
    EXPECT_EQ(form.refusal(), "Enter a valid counted cash amount.");
    EXPECT_EQ(form.status().text, "Enter a valid amount");

    // A shift whose drawer should hold less than nothing starts uncounted.
    EXPECT_EQ(CloseShiftForm(shift, at(5, 21), -120).countedCashText, "");
}

// ---- Boards ------------------------------------------------------------------------

TEST(DayCloseBoard, OpenAndClosedDays) {
    // The same summary is shown twice, first without a saved close and then with one, to see which
    // parts of the board depend on the saved record.
    BillingDayCloseSummary summary = daySummary(0, 2000, 300);
    summary.upiSales = 1234.56;
    const DayCloseBoardData open =
        ReportActionBoards::dayClose(summary, std::nullopt, "Business date: 05 Mar 2026", true);
    EXPECT_EQ(open.status, "Day not closed");
    EXPECT_EQ(open.buttonLabel, "Close");
    ASSERT_EQ(open.tiles.size(), 4u);
    EXPECT_EQ(open.tiles[1].caption, "Sales Rs 2000 / Collections Rs 0");
    EXPECT_EQ(open.tiles[3].label, "Expected Cash");
    EXPECT_EQ(open.tiles[3].value, "Rs 1700");
    EXPECT_EQ(open.tiles[3].caption, "not closed yet");
    // Chips round to whole rupees, so 1234.56 becomes 1235, while the tile values further down
    // keep their paise, as in "Rs 25.50".
    EXPECT_EQ(open.chips.back(), "UPI net Rs 1235");  // no credit chip
    EXPECT_EQ(open.frame, BoardAccent::muted);

    // The board shows the difference stored in the record and does not work it out again from the
    // summary, whose expected cash is 1700. An excess is a mismatch like a shortage, hence the red
    // tile and the amber frame.
    BillingDayClose saved;
    saved.closedAt = at(5, 21, 10);
    saved.difference = 25.5;
    saved.note = "extra coins";
    // A credit of zero had no chip and left UPI as the last one; with 40 the credit chip follows
    // it.
    summary.creditSales = 40;
    // The last argument enables the button. Passing false must leave its label at "Update" and
    // only switch it off.
    const DayCloseBoardData closed = ReportActionBoards::dayClose(summary, saved, "c", false);
    EXPECT_EQ(closed.status, "Closed 05 Mar 2026 21:10");
    EXPECT_EQ(closed.buttonLabel, "Update");
    EXPECT_FALSE(closed.buttonEnabled);
    EXPECT_EQ(closed.tiles[3], (BoardMetricTile{"Difference", "Rs 25.50", "excess cash",
                                                BoardIcon::error, BoardAccent::red}));
    EXPECT_EQ(closed.chips.back(), "Credit Rs 40");
    EXPECT_EQ(closed.note, "extra coins");
    EXPECT_EQ(closed.frame, BoardAccent::amber);
}

TEST(ExpenseBoard, ChipsRowsAndTheMoreLine) {
    std::vector<BillingExpense> expenses;
    // Nine expenses on days 1 to 9, oldest first: five "Rent", two of them with outer spaces, one
    // lower-case "rent" and three "Salary". The last one, at 999.5, brings the total to 8 * 100 +
    // 999.5 = 1799.5.
    for (int i = 0; i < 9; ++i) {
        BillingExpense expense;
        expense.id = "e" + std::to_string(i);
        expense.date = at(1 + i, 10);
        expense.category = i < 3 ? "Rent" : i < 5 ? " Rent " : i < 6 ? "rent" : "Salary";
        expense.title = "";
        expense.amount = i == 8 ? 999.5 : 100;
        expense.paymentMode = i % 2 ? "upi" : "cash";
        expenses.push_back(expense);
    }
    const ExpenseBoardData board = ReportActionBoards::expenses(expenses, 1799.5, "range");
    EXPECT_EQ(board.tiles[0].value, "Rs 1799.50");
    EXPECT_EQ(board.tiles[0].caption, "9 entries");
    // Categories are grouped after trimming but with their case kept, so "Rent" collects 5 * 100
    // and "rent" stands alone. Salary is 100 + 100 + 999.5 = 1199.5, rounded to 1200 on its chip.
    EXPECT_EQ(board.chips,
              (std::vector<std::string>{"Salary Rs 1200", "Rent Rs 500", "rent Rs 100"}));
    // The board lists eight rows at most here, so the ninth expense is left to the "more" line.
    ASSERT_EQ(board.rows.size(), 8u);
    // The index is the position in the vector passed in, not the place on the board, so the newest
    // row points back at element 8.
    EXPECT_EQ(board.rows[0].index, 8u);  // newest first
    EXPECT_EQ(board.rows[0].amount, "Rs 1000");
    EXPECT_EQ(board.rows[0].title, "Salary");
    EXPECT_EQ(board.rows[0].detail, "09 Mar 2026 | Salary | Cash");
    EXPECT_EQ(board.moreLine, "1 more expenses in this range");

    const ExpenseBoardData empty = ReportActionBoards::expenses({}, 0, "range");
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_TRUE(empty.chips.empty());
    EXPECT_FALSE(empty.moreLine);
}

// The board is built from two optional values, the active shift and its cash drawer row. The three
// cases are no shift, a shift without a drawer row, and a shift with one.
TEST(StaffBoards, ControlBoardWithAndWithoutAShift) {
    const StaffShiftControlBoardData none =
        ReportActionBoards::staffControl(std::nullopt, std::nullopt);
    EXPECT_EQ(none.title, "No active staff shift");
    EXPECT_EQ(none.buttonLabel, "Start");
    EXPECT_EQ(none.detail, "Start a shift before billing to tag sales with staff.");
    EXPECT_EQ(none.tiles[0].value, "Rs 0");
    EXPECT_EQ(none.tiles[0].caption, "not started");

    BillingStaffShift shift;
    shift.staffName = "Asha";
    shift.openedAt = at(4, 9);
    shift.openingCash = 1000;
    // Without a drawer row the expected cash falls back to the opening cash, and cash in and out
    // both show as 0.
    const StaffShiftControlBoardData before = ReportActionBoards::staffControl(shift, std::nullopt);
    EXPECT_EQ(before.buttonLabel, "Close");
    EXPECT_EQ(before.detail, "Opened 04 Mar 2026 09:00");
    EXPECT_EQ(before.tiles[1].value, "Rs 1000");
    EXPECT_EQ(before.tiles[2].value, "Rs 0 / Rs 0");

    BillingShiftCashDrawerRow row;
    row.shift = shift;
    row.cashSales = 2500;
    row.cashRefunds = 100;
    row.cashExpenses = 200;
    // Expected cash is 1000 + 2500 - 100 - 200 = 3200. Refunds and expenses are shown together as
    // cash out, 100 + 200 = 300.
    const StaffShiftControlBoardData with = ReportActionBoards::staffControl(shift, row);
    EXPECT_EQ(with.tiles[1].value, "Rs 3200");
    EXPECT_EQ(with.tiles[2].value, "Rs 2500 / Rs 300");

    // The row holds its own copy of the shift, so closing it here leaves the shift above open. The
    // closing cash of 3180 against 3200 gives the shortage of 20.
    row.shift.closedAt = at(5, 21);
    row.shift.closingCash = 3180;
    const StaffReportPanelData drawers = ReportActionBoards::shiftDrawers({row}, "range");
    ASSERT_EQ(drawers.tiles.size(), 1u);
    EXPECT_EQ(drawers.tiles[0].value, "Short Rs 20");
    EXPECT_FALSE(drawers.tiles[0].good);
    EXPECT_EQ(drawers.tiles[0].detail, "04 Mar 2026 09:00 - 05 Mar 2026 21:00");
    EXPECT_EQ(drawers.tiles[0].chips,
              (std::vector<std::string>{"Opening Rs 1000", "Expected Rs 3200", "Closing Rs 3180",
                                        "Cash in Rs 2500", "Cash out Rs 300", "UPI net Rs 0"}));
    EXPECT_EQ(ReportActionBoards::shiftDrawers({}, "r").emptyText,
              "No staff shifts started in this range.");
}

}  // namespace
}  // namespace lumbrisk
