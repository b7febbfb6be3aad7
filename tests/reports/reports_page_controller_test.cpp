// The Reports page's controller: its date range, focus and category state and
// its actions, against a scripted dashboard, UI and output.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

#include "reports/controller/reports_output.h"
#include "reports/controller/reports_page_controller.h"
#include "reports/core/billing_report_export_service.h"
#include "reports/report_fixture.h"
#include "support/task_runner.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

namespace lumbrisk {
namespace {

using report_test::at;
using report_test::shared;
using testing::run;

// The dashboard: answers the gates from a script and applies committed
// records to its own snapshot, which it hands back like a rebuild does.
class FakeDashboard final : public ReportsCommitPort {
public:
    // A private copy that tests may edit. The controller sees an edit to it, to activeDate or to
    // guideMode only after hand() is called.
    BillingStoreSnapshot snapshot = report_test::dayStore();
    // Not owned. The fixture sets it once the page exists, and a test that destroys the page
    // clears it first.
    ReportsPageController* page = nullptr;
    Timestamp activeDate = at(5, 0);

    std::vector<std::string> log;
    std::vector<ReportsGuideInfo> guides;
    bool permit = true;
    // Used for one commit and then cleared, so the following commit succeeds again unless a new
    // result is set.
    std::optional<ReportsCommitResult> nextResult;  // else committed
    // Unlike nextResult this stays on until a test switches it off.
    bool throwOnCommit = false;

    // Needs a live page, since the pointer is used unchecked.
    void hand() { page->setInputs(snapshot, activeDate, std::nullopt, guideMode); }
    bool guideMode = false;

    void showGuide(const ReportsGuideInfo& guide) override { guides.push_back(guide); }
    // The request is logged before the answer, so refused checks show up in the log as well. Tests
    // use this to prove both that a gate was asked and that nothing followed it.
    QCoro::Task<bool> requireStaffPermission(std::string key, std::string reason) override {
        log.push_back("permission " + key + ": " + reason);
        co_return permit;
    }
    QCoro::Task<ReportsCommitResult> saveDayClose(BillingDayClose dayClose) override {
        log.push_back("saveDayClose " + dayClose.id);
        auto result = outcome();
        if (result.outcome == ReportsCommitResult::Outcome::committed) {
            // Keeps one close per business date: the new record goes first, and stored ones follow
            // only if their date differs. Closing 6 March twice therefore leaves two records, one
            // for the 5th and one for the 6th.
            RecordList<BillingDayClose> kept{shared(dayClose)};
            for (const auto& stored : snapshot.dayCloses) {
                if (stored->businessDate != dayClose.businessDate) {
                    kept.push_back(stored);
                }
            }
            snapshot.dayCloses = kept;
            // The new snapshot reaches the page before the save returns, so the resumed action and
            // the test already see the day as closed.
            hand();
        }
        co_return result;
    }
    // This commit and the three below only log and answer. The snapshot stays as it was, so a
    // started shift does not turn up in the model and a closed one remains open there.
    QCoro::Task<ReportsCommitResult> saveExpense(BillingExpense expense) override {
        log.push_back("saveExpense " + expense.id);
        co_return outcome();
    }
    QCoro::Task<ReportsCommitResult> deleteExpense(BillingExpense expense) override {
        log.push_back("deleteExpense " + expense.id);
        co_return outcome();
    }
    QCoro::Task<ReportsCommitResult> startStaffShift(BillingStaffShift shift) override {
        log.push_back("startStaffShift " + shift.staffName);
        co_return outcome();
    }
    QCoro::Task<ReportsCommitResult> closeStaffShift(BillingStaffShift shift) override {
        log.push_back("closeStaffShift " + shift.id);
        co_return outcome();
    }

private:
    ReportsCommitResult outcome() {
        // Checked before nextResult is read, so a scripted result is neither used nor cleared
        // while throwing is on. The callers log first, which leaves a trace of the attempt even
        // when it throws.
        if (throwOnCommit) {
            throw std::runtime_error("disk I/O error");
        }
        auto result = nextResult.value_or(ReportsCommitResult::committed());
        nextResult.reset();
        return result;
    }
};

// Stands in for the page's dialogs and messages. A test sets the answers in advance, and each
// dialog records what it was given before it replies, so the arguments can be checked even if the
// action is cut short.
class FakeUi final : public ReportsUiPort {
public:
    std::vector<std::string> snacks;
    std::vector<std::string> log;
    // One entry is taken per date pick, in order, with nullopt meaning cancelled. There must be an
    // entry for every pick, because the queue is read without a check for being empty.
    std::deque<std::optional<Timestamp>> dates;
    std::vector<ReportsDatePickRequest> dateRequests;
    // A function rather than a fixed record, since the answer is built from the summary and the
    // saved close the controller passes in. Left unset, the dialog counts as cancelled.
    std::function<std::optional<BillingDayClose>(const BillingDayCloseSummary&,
                                                 const std::optional<BillingDayClose>&)>
        dayCloseAnswer;
    std::optional<BillingExpense> expenseAnswer;
    std::optional<BillingStaffShift> shiftAnswer;
    bool deleteAnswer = true;
    std::optional<ReportExportFormat> format = ReportExportFormat::csv;
    std::optional<std::string> path = "/exports/report";
    bool pathThrows = false;
    // Run by the date, day close, expense and export format dialogs, which await wait(). The shift
    // dialogs, the delete question and the path dialog answer at once.
    std::function<void()> whileWaiting;  // runs inside the next dialog

    // Written by both shift dialogs: the opening time from the start dialog, the closing time from
    // the close dialog.
    Timestamp shiftTime;
    // Starts at a value no drawer in these tests expects, so a dialog that was never opened can't
    // pass for one given 0.
    double expectedCash = -1;
    std::optional<BillingDayClose> savedGiven;
    BillingDayCloseSummary summaryGiven;
    std::optional<ReportsSaveRequest> saveRequest;

    void showSnackBar(const std::string& text) override { snacks.push_back(text); }
    QCoro::Task<std::optional<Timestamp>> pickDate(ReportsDatePickRequest request) override {
        dateRequests.push_back(request);
        co_await wait();
        auto answer = dates.front();
        dates.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<BillingDayClose>> openDayCloseDialog(
        BillingDayCloseSummary summary, std::optional<BillingDayClose> saved) override {
        log.push_back("dayCloseDialog");
        summaryGiven = summary;
        savedGiven = saved;
        co_await wait();
        co_return dayCloseAnswer ? dayCloseAnswer(summary, saved) : std::nullopt;
    }
    // The answer stays set after use, which lets a test open the dialog several times with a
    // single expense.
    QCoro::Task<std::optional<BillingExpense>> openExpenseDialog(
        Timestamp, std::optional<BillingExpense> edited) override {
        log.push_back(edited ? "expenseDialog " + edited->id : "expenseDialog new");
        co_await wait();
        auto copy = expenseAnswer;  // co_return would move from the member
        co_return copy;
    }
    QCoro::Task<std::optional<BillingStaffShift>> openStartShiftDialog(
        Timestamp openingTime) override {
        log.push_back("startShiftDialog");
        shiftTime = openingTime;
        auto copy = shiftAnswer;  // co_return would move from the member
        co_return copy;
    }
    QCoro::Task<std::optional<BillingStaffShift>> openCloseShiftDialog(BillingStaffShift shift,
                                                                       Timestamp closingTime,
                                                                       double expected) override {
        log.push_back("closeShiftDialog " + shift.id);
        shiftTime = closingTime;
        expectedCash = expected;
        auto copy = shiftAnswer;  // co_return would move from the member
        co_return copy;
    }
    QCoro::Task<bool> confirmDelete(std::string title, std::string message) override {
        log.push_back(title + " " + message);
        co_return deleteAnswer;
    }
    QCoro::Task<std::optional<ReportExportFormat>> chooseExportFormat(std::string title) override {
        log.push_back(title);
        co_await wait();
        auto copy = format;  // co_return would move from the member
        co_return copy;
    }
    // Stores the request before it may throw. Nothing goes into the log, so a test reads
    // saveRequest to learn what was asked.
    QCoro::Task<std::optional<std::string>> chooseSavePath(ReportsSaveRequest request) override {
        saveRequest = request;
        if (pathThrows) {
            throw std::runtime_error("no dialog");
        }
        auto copy = path;  // co_return would move from the member
        co_return copy;
    }

private:
    // A dialog with something to do while it is open suspends like a real
    // one and does it then.
    QCoro::Task<void> wait() {
        // With no callback set this finishes without suspending, and the dialog answers
        // immediately.
        if (whileWaiting) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // The callback is moved into a local and the member cleared before the call, so it
            // fires for one dialog only and may set up another one itself.
            auto run = std::move(whileWaiting);
            whileWaiting = nullptr;
            run();
        }
    }
};

// Keeps printed titles and written files in memory. Printing reports failure through its return
// value, writing through an exception, so the controller has to handle both ways.
class FakeOutput final : public ReportsOutputPort {
public:
    bool printed = true;
    bool writeFails = false;
    std::vector<std::string> printedTitles;
    std::vector<std::pair<std::string, std::string>> files;

    QCoro::Task<bool> printTable(ReportArtifact table,
                                 std::optional<BillingPrintProfile>) override {
        // Recorded whatever the outcome, so the number of titles is the number of print attempts,
        // including failed ones.
        printedTitles.push_back(table.title);
        co_return printed;
    }
    QCoro::Task<void> writeFile(std::string path, std::string bytes) override {
        // Throws before anything is stored, so a failed write leaves files empty.
        if (writeFails) {
            throw std::runtime_error("read-only");
        }
        files.emplace_back(path, bytes);
        // With no other co_ keyword in the body, this statement is what makes the function a
        // coroutine; without it the task would never be returned.
        co_return;
    }
};

class ReportsPageControllerTest : public ::testing::Test {
protected:
    // The page already exists as a member at this point. It has no inputs until hand() runs, so
    // the model reads in the tests depend on this step.
    void SetUp() override {
        dashboard.page = page.get();
        dashboard.hand();
    }

    // Member order matters: the fakes, the clock and the id counter are declared before the page
    // that refers to them, so they are built first and destroyed last.
    FakeDashboard dashboard;
    FakeUi ui;
    FakeOutput output;
    // Today is 5 March, 21:30, the same day as the dashboard's active date.
    ManualClock clock{at(5, 21, 30).micros()};
    int ids = 0;
    std::unique_ptr<ReportsPageController> page =
        std::make_unique<ReportsPageController>(ReportsPagePorts{
            dashboard, ui, output, clock, [this] { return "id" + std::to_string(++ids); }});

    // Reads through the page, so it must not be called after a test has reset it.
    const ReportsPageModel& model() const { return page->model(); }
};

// ---- Date range, chips, category ------------------------------------------------------

TEST_F(ReportsPageControllerTest, WithoutDatesTheWindowIsTheActiveDate) {
    const ReportsDateRangeCardData card = model().rangeCard();
    EXPECT_EQ(card.heading, "05 Mar 2026 active date");
    EXPECT_EQ(card.fromText, "From");
    EXPECT_EQ(card.toText, "To");
    EXPECT_FALSE(card.showClear);
    // The counts match the report figures: one paid and one credit bill make 2, and the merely
    // saved bill is left out. "Closed" appears because the fixture holds a close for this day.
    EXPECT_EQ(card.chips,
              (std::vector<std::string>{"2 bills", "Paid 1", "Credit 1", "Collections 1",
                                        "Expenses 1", "Returns 1", "Closed"}));
    EXPECT_TRUE(model().singleDay());
}

TEST_F(ReportsPageControllerTest, PickedDatesMoveTheOtherEndAlong) {
    // Used up in order by the three picks that follow: To on the 3rd, From on the 2nd, From on the
    // 4th.
    ui.dates = {at(3, 0), at(2, 0), at(4, 0)};
    run(page->pickToDate());
    // Only To: from the active date to the To date, nothing in it.
    EXPECT_EQ(ui.dateRequests[0].helpText, "Select report filter to date");
    EXPECT_EQ(ui.dateRequests[0].initial, at(5, 0));
    EXPECT_EQ(model().rangeCard().heading, "05 Mar 2026 - 03 Mar 2026");
    EXPECT_EQ(model().data().figures.billCount, 0);

    run(page->pickFromDate());  // from 2nd, to stays 3rd
    // No From was chosen yet, so the picker opens on the active date and not on the To date that
    // is already set.
    EXPECT_EQ(ui.dateRequests[1].initial, at(5, 0));
    run(page->pickFromDate());  // from 4th after the To: the To moves to it
    EXPECT_EQ(model().from(), at(4, 0));
    EXPECT_EQ(model().to(), at(4, 0));
    EXPECT_EQ(model().rangeCard().heading, "04 Mar 2026 - 04 Mar 2026");

    ui.dates = {at(1, 0)};
    run(page->pickToDate());  // To before the From: the From moves to it
    EXPECT_EQ(model().from(), at(1, 0));
    EXPECT_EQ(model().to(), at(1, 0));

    ui.dates = {std::nullopt};
    run(page->pickFromDate());  // cancelled
    EXPECT_EQ(model().from(), at(1, 0));
}

// Today is 5 March 2026, so the span runs from 1 January 2024 to midnight of that day. An active
// date outside it is pulled to the nearer end: the 9th becomes the 5th, and June 2020 becomes 1
// January 2024.
TEST_F(ReportsPageControllerTest, PickerSpanRunsFromTheYearBeforeLastToToday) {
    const auto request = ReportsPageModel::pickRequest(at(9, 0), at(5, 21), "help");
    EXPECT_EQ(request.first, Timestamp::local(2024, 1, 1));
    EXPECT_EQ(request.last, at(5, 0));
    EXPECT_EQ(request.initial, at(5, 0));  // an active date ahead of today
    EXPECT_EQ(ReportsPageModel::pickRequest(Timestamp::local(2020, 6, 1), at(5, 21), "h").initial,
              Timestamp::local(2024, 1, 1));
}

TEST_F(ReportsPageControllerTest, CategoryFallsBackToAllAndClearResetsIt) {
    EXPECT_EQ(model().data().categoryOptions,
              (std::vector<std::string>{"All", "Bakery", "Beverages"}));
    page->chooseCategory("Bakery");
    EXPECT_EQ(model().category(), "Bakery");
    // A category alone counts as a filter, although no date is set.
    EXPECT_TRUE(model().rangeCard().showClear);
    EXPECT_EQ(model().table(ReportTableId::soldItems).rows.size(), 1u);

    page->clearFilter();
    EXPECT_EQ(model().category(), "All");
    EXPECT_FALSE(model().rangeCard().showClear);

    page->chooseCategory("Bakery");
    ui.dates = {at(4, 0)};
    // The options come from the goods sold in the window. With Bakery no longer among them, the
    // choice is dropped instead of leaving an empty table.
    run(page->pickFromDate());  // the 4th sold only Tea
    EXPECT_EQ(model().category(), "All");
}

// ---- Day close -----------------------------------------------------------------------

BillingDayClose closeAsIs(const BillingDayCloseSummary& summary,
                          const std::optional<BillingDayClose>& saved) {
    // Reuses the id of a saved close and takes "fresh" for a first one, so the tests can tell an
    // update from a new record.
    return summary.toRecord(at(5, 21, 30), saved ? saved->id : "fresh", "", 0);
}

// The range is refused before the permission check and before any dialog, as the two empty logs
// show.
TEST_F(ReportsPageControllerTest, DayCloseOfARangeIsRefused) {
    ui.dates = {at(4, 0)};
    run(page->pickFromDate());
    ui.dates = {at(5, 0)};
    run(page->pickToDate());
    run(page->openDayCloseDialog());
    EXPECT_EQ(ui.snacks, std::vector<std::string>{"Select a single date to close day."});
    EXPECT_TRUE(dashboard.log.empty());
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(ReportsPageControllerTest, ASecondCloseUpdatesTheFirst) {
    // The fixture has a close for the 5th only, so moving to the 6th gives a day that is still
    // open.
    dashboard.activeDate = at(6, 0);
    dashboard.hand();
    ui.dayCloseAnswer = closeAsIs;
    run(page->openDayCloseDialog());
    EXPECT_EQ(dashboard.log,
              (std::vector<std::string>{"permission closeDay: close day", "saveDayClose fresh"}));
    EXPECT_FALSE(ui.savedGiven);
    EXPECT_EQ(ui.snacks.back(), "Day closed for 06 Mar 2026.");
    EXPECT_EQ(model().rangeCard().chips.back(), "Closed");

    run(page->openDayCloseDialog());
    // Index 2 is the first entry of the second run, after the permission and save of the first.
    // The reason changes because a close now exists.
    EXPECT_EQ(dashboard.log[2], "permission closeDay: update day close");
    ASSERT_TRUE(ui.savedGiven);
    EXPECT_EQ(ui.savedGiven->id, "fresh");
    EXPECT_EQ(ui.snacks.back(), "Day close updated for 06 Mar 2026.");
    // The second save replaced the record for the 6th; a count of 3 would mean it had been added
    // beside it.
    EXPECT_EQ(dashboard.snapshot.dayCloses.size(), 2u);  // the 5th's and the 6th's
}

TEST_F(ReportsPageControllerTest, DayCloseHandsTheDialogTheDaysFigures) {
    ui.dayCloseAnswer = closeAsIs;
    run(page->openDayCloseDialog());
    // Opening 500 (saved) + cash sales 75 + collections 10 - expenses 100.
    EXPECT_EQ(ui.summaryGiven.openingCash, 500);
    EXPECT_EQ(ui.summaryGiven.expectedClosingCash(), 485);
    EXPECT_EQ(ui.summaryGiven.cashSales, 75);
    // An existing close is passed to the dialog along with freshly computed figures.
    ASSERT_TRUE(ui.savedGiven);
    EXPECT_EQ(ui.savedGiven->id, "d1");
}

TEST_F(ReportsPageControllerTest, RefusedPermissionOrCancelledDialogEndsQuietly) {
    // A refusal stops the action before the dialog opens and adds no message of the controller's
    // own.
    dashboard.permit = false;
    run(page->openDayCloseDialog());
    EXPECT_TRUE(ui.log.empty());
    dashboard.permit = true;
    run(page->openDayCloseDialog());  // the dialog answers nothing
    EXPECT_EQ(ui.log, std::vector<std::string>{"dayCloseDialog"});
    EXPECT_TRUE(ui.snacks.empty());
    EXPECT_EQ(dashboard.log.size(), 2u);  // two permission checks, no save
}

// ---- Commits that fail ------------------------------------------------------------------

TEST_F(ReportsPageControllerTest, AFailedSaveIsShownAndNeverLeavesTheAction) {
    BillingExpense expense;
    expense.id = "e9";
    expense.title = "Tape";
    expense.amount = 20;
    ui.expenseAnswer = expense;

    // A failure that carries a text is shown word for word.
    dashboard.nextResult = ReportsCommitResult::failed("Store is busy. Expense not saved.");
    run(page->openExpenseDialog(std::nullopt));
    EXPECT_EQ(ui.snacks.back(), "Store is busy. Expense not saved.");

    // An exception from the commit is turned into a general message; its own text, "disk I/O
    // error", is not shown.
    dashboard.throwOnCommit = true;
    EXPECT_NO_THROW(run(page->openExpenseDialog(std::nullopt)));
    EXPECT_EQ(ui.snacks.back(), "Could not save the change. Please try again.");

    // Must be switched off first, or the commit would throw again before the scripted refusal is
    // read.
    dashboard.throwOnCommit = false;
    dashboard.nextResult = ReportsCommitResult::refused();  // the gate said no
    run(page->openExpenseDialog(std::nullopt));
    // Still 2: a refusal shows nothing, because the gate that refused has its own message.
    EXPECT_EQ(ui.snacks.size(), 2u);
}

// ---- Expenses and shifts -----------------------------------------------------------------

TEST_F(ReportsPageControllerTest, ExpenseMessages) {
    BillingExpense edited = *dashboard.snapshot.expenses.front();
    ui.expenseAnswer = edited;
    // The same record is returned both times, so the differing messages depend on whether an
    // expense was passed in, not on the answer's id.
    run(page->openExpenseDialog(std::nullopt));
    run(page->openExpenseDialog(edited));
    EXPECT_EQ(ui.log, (std::vector<std::string>{"expenseDialog new", "expenseDialog e1"}));
    EXPECT_EQ(ui.snacks, (std::vector<std::string>{"Expense saved.", "Expense updated."}));

    run(page->deleteExpense(edited));
    EXPECT_EQ(ui.log.back(), "Delete expense? Delete Shop rent, March worth Rs 100.00?");
    EXPECT_EQ(dashboard.log.back(), "deleteExpense e1");
    EXPECT_EQ(ui.snacks.back(), "Expense deleted.");

    ui.deleteAnswer = false;
    run(page->deleteExpense(edited));
    // Two saves and one delete. Declining the question adds no commit, and the count also shows
    // that these actions never call requireStaffPermission.
    EXPECT_EQ(dashboard.log.size(), 3u);
}

TEST_F(ReportsPageControllerTest, ShiftStartAndCloseWithTheDrawerFigures) {
    BillingStaffShift shift;
    shift.id = "s2";
    shift.staffName = "Bala";
    ui.shiftAnswer = shift;
    run(page->openStartShiftDialog());
    EXPECT_EQ(ui.shiftTime, at(5, 21, 30));  // the active date at the current time
    EXPECT_EQ(ui.snacks.back(), "Bala shift started.");

    // The dashboard refuses a second open shift with its own message.
    dashboard.nextResult = ReportsCommitResult::refused();
    run(page->openStartShiftDialog());
    EXPECT_EQ(ui.snacks.size(), 1u);

    // No shift is open in the fixture: Close does nothing.
    run(page->openCloseShiftDialog());
    // Both entries are start dialogs, the accepted one and the refused one.
    EXPECT_EQ(ui.log.size(), 2u);

    // An open shift in the window: the dialog expects its drawer's cash.
    BillingStaffShift open = *dashboard.snapshot.staffShifts.front();
    // The fixture's shift is already closed; clearing its closing time and cash turns it back into
    // an open one.
    open.closedAt.reset();
    open.closingCash.reset();
    dashboard.snapshot.staffShifts = {shared(open)};
    dashboard.hand();
    ASSERT_TRUE(model().activeShift());
    const auto chips = model().rangeCard().chips;
    EXPECT_EQ(chips[chips.size() - 2], "Shift Asha");  // then "Closed"
    // Read from the same staff rows that feed the drawer table, so dialog and report must agree on
    // the expected cash.
    const double expected = model().data().staff.shiftRows.front().expectedClosingCash();
    run(page->openCloseShiftDialog());
    EXPECT_EQ(ui.log.back(), "closeShiftDialog shift-1");
    EXPECT_EQ(ui.expectedCash, expected);
    EXPECT_EQ(ui.snacks.back(), "Bala shift closed.");  // the returned shift's name

    // Opened before the window: the opening cash is expected.
    ui.dates = {at(6, 0)};
    // The window is now the 6th while the shift was opened on the 5th. It is still the active
    // shift but has no row to take a figure from, so its opening cash of 100 is used. The earlier
    // close left it open because the fake dashboard does not store it.
    run(page->pickFromDate());
    EXPECT_TRUE(model().data().staff.shiftRows.empty());
    run(page->openCloseShiftDialog());
    EXPECT_EQ(ui.expectedCash, 100);
}

// ---- Print and export ---------------------------------------------------------------------

TEST_F(ReportsPageControllerTest, EmptyTablesAskNoPermission) {
    ui.dates = {at(1, 0)};
    run(page->pickFromDate());
    // The check for rows comes before the permission check, so nobody is asked to approve printing
    // or exporting nothing.
    run(page->printReport(model().table(ReportTableId::soldItems)));
    run(page->exportReport(model().table(ReportTableId::expenses)));
    EXPECT_EQ(ui.snacks, (std::vector<std::string>{"No sold items data to print.",
                                                   "No expenses data to export."}));
    EXPECT_TRUE(dashboard.log.empty());
}

TEST_F(ReportsPageControllerTest, PrintOutcomes) {
    run(page->printReport(model().table(ReportTableId::dayClose)));
    EXPECT_EQ(dashboard.log.back(), "permission printReports: print day close");
    EXPECT_EQ(ui.snacks.back(), "Day Close sent to printer.");
    output.printed = false;
    run(page->printReport(model().table(ReportTableId::dayClose)));
    EXPECT_EQ(ui.snacks.back(), "Day Close print failed.");
    dashboard.permit = false;
    run(page->printReport(model().table(ReportTableId::dayClose)));
    EXPECT_EQ(ui.snacks.size(), 2u);
    // Two attempts, one printed and one failed. The refused third run never reached the printer
    // and showed no message.
    EXPECT_EQ(output.printedTitles.size(), 2u);
}

TEST_F(ReportsPageControllerTest, ExportPathsAndOutcomes) {
    const ReportArtifact table = model().table(ReportTableId::dayClose);
    const struct {
        std::optional<ReportExportFormat> format;
        std::string chosen;
        std::string written;
    } cases[] = {
        {ReportExportFormat::csv, "/x/report.CSV", "/x/report.CSV"},
        {ReportExportFormat::csv, "/x/report.txt", "/x/report.txt.csv"},
        {ReportExportFormat::csv, "/x/day", "/x/day.csv"},
        {ReportExportFormat::pdf, "/x/day.csv", "/x/day.csv.pdf"},
        {ReportExportFormat::pdf, "/x/day.Pdf", "/x/day.Pdf"},
    };
    // A path that already ends in the chosen format's extension, in any letter case, is kept.
    // Otherwise the extension is appended, never swapped: "/x/day.csv" saved as PDF becomes
    // "/x/day.csv.pdf".
    for (const auto& c : cases) {
        ui.format = c.format;
        ui.path = c.chosen;
        run(page->exportReport(table));
        ASSERT_FALSE(output.files.empty());
        EXPECT_EQ(output.files.back().first, c.written);
        EXPECT_EQ(ui.snacks.back(), "Day Close saved to " + c.written);
    }
    EXPECT_EQ(ui.log.front(), "Export Day Close");
    EXPECT_EQ(ui.saveRequest->title, "Save Day Close");
    // The request left over from the last case, a PDF; the name is the table key plus the format's
    // extension.
    EXPECT_EQ(ui.saveRequest->suggestedName, "day_close.pdf");
    // The first case was a CSV, so its bytes must equal what the export service builds from the
    // same table.
    EXPECT_EQ(
        output.files.front().second,
        BillingReportExportService::buildTableCsv(table.headers, table.key, table.rows).bytes);
    EXPECT_EQ(dashboard.log.front(), "permission printReports: export day close");
}

TEST_F(ReportsPageControllerTest, ExportCancelledOrFailed) {
    const ReportArtifact table = model().table(ReportTableId::paymentMix);
    // Cancelling either dialog, first the format and then the path, ends the export without a
    // message.
    ui.format = std::nullopt;
    run(page->exportReport(table));
    ui.format = ReportExportFormat::csv;
    ui.path = std::nullopt;
    run(page->exportReport(table));
    EXPECT_TRUE(ui.snacks.empty());

    ui.path = "/x/mix";
    output.writeFails = true;
    run(page->exportReport(table));
    EXPECT_EQ(ui.snacks.back(), "Failed to export payment mix.");
    // Writing works again, so the next failure can only come from the path dialog. Both failures
    // give the same message.
    output.writeFails = false;
    ui.pathThrows = true;
    run(page->exportReport(table));
    EXPECT_EQ(ui.snacks.back(), "Failed to export payment mix.");
    EXPECT_TRUE(output.files.empty());
}

// ---- Guide mode and a page that goes away ---------------------------------------------------

TEST_F(ReportsPageControllerTest, GuideModeBlocksTheControlsButNotTabsPrintOrExport) {
    dashboard.guideMode = true;
    // Guide mode reaches the controller with the inputs, so setting the flag alone would change
    // nothing.
    dashboard.hand();
    // Available but never taken: the empty dateRequests below shows that the picker was not
    // opened.
    ui.dates = {at(1, 0)};
    run(page->pickFromDate());
    run(page->pickToDate());
    page->clearFilter();
    page->chooseCategory("Bakery");
    run(page->openStartShiftDialog());
    run(page->openCloseShiftDialog());
    run(page->openExpenseDialog(std::nullopt));
    run(page->deleteExpense(*dashboard.snapshot.expenses.front()));
    run(page->openDayCloseDialog());
    std::vector<std::string> titles;
    for (const auto& guide : dashboard.guides) {
        titles.push_back(guide.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Reports Date Filter", "Reports Date Filter",
                                                "Reports Date Filter", "Sold Items Category",
                                                "Start Staff Shift", "Close Staff Shift",
                                                "Expense Entry", "Delete Expense", "Day Close"}));
    EXPECT_TRUE(ui.dateRequests.empty());
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(model().category(), "All");
    EXPECT_FALSE(model().from());

    page->setFocus(ReportFocus::staff);
    EXPECT_EQ(model().focus(), ReportFocus::staff);
    ui.path = "/x/mix";
    run(page->printReport(model().table(ReportTableId::paymentMix)));
    run(page->exportReport(model().table(ReportTableId::paymentMix)));
    EXPECT_EQ(ui.snacks, (std::vector<std::string>{"Payment Mix sent to printer.",
                                                   "Payment Mix saved to /x/mix.csv"}));
    // Still the nine from the blocked controls, so changing focus, printing and exporting added no
    // guide.
    EXPECT_EQ(dashboard.guides.size(), 9u);
}

TEST_F(ReportsPageControllerTest, NothingMoreHappensOnceThePageIsGone) {
    // The dialog returns a complete record, so the missing save can't be put down to a cancelled
    // dialog.
    ui.dayCloseAnswer = closeAsIs;
    // Destroys the page while its action is suspended in the dialog. The dashboard's pointer is
    // cleared first so that it never refers to a destroyed page.
    ui.whileWaiting = [this] {
        dashboard.page = nullptr;
        page.reset();
    };
    auto task = page->openDayCloseDialog();
    run(std::move(task));
    EXPECT_EQ(ui.log, std::vector<std::string>{"dayCloseDialog"});
    // The permission was asked before the dialog opened. Once resumed, the action has to notice
    // that the page is gone and stop.
    EXPECT_EQ(dashboard.log.size(), 1u);  // the permission, no save
    EXPECT_TRUE(ui.snacks.empty());
}

}  // namespace
}  // namespace lumbrisk

namespace lumbrisk {
namespace {

std::string fileText(const std::string& path) {
    // Binary mode keeps line ends as written, so the comparison is byte for byte. A file that
    // can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ReportExportFile, ReplacesTheFileWholeOrFails) {
    // Removes the folder and its contents when the test ends.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("day_close.csv")).toStdString();
    run(writeExportFile(path, "old"));
    // Written over the existing "old", so leftover or appended text would show up in the
    // comparison.
    run(writeExportFile(path, "Metric,Value\nOpening cash,500.00"));
    EXPECT_EQ(fileText(path), "Metric,Value\nOpening cash,500.00");
    // A folder that is a file: nothing can be written there.
    const std::string blocked = path + "/report.csv";
    EXPECT_THROW(run(writeExportFile(blocked, "new")), std::runtime_error);
    // The failed write left the earlier file, which stood in the folder's place, unchanged.
    EXPECT_EQ(fileText(path), "Metric,Value\nOpening cash,500.00");
}

}  // namespace
}  // namespace lumbrisk
