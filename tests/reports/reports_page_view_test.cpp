// The Reports & Expenses page and its dialogs as widgets, offscreen: what
// they show and what a click hands on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <vector>

#include "reports/report_fixture.h"
#include "reports/views/report_board_views.h"
#include "reports/views/report_board_widgets.h"
#include "reports/views/report_dialogs.h"
#include "reports/views/reports_page_view.h"
#include "support/event_loop.h"
#include "support/form_escape.h"
#include "support/refused_field.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/product_category_filter_button.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using report_test::at;

// Stands in for the dashboard that the page commits through. Each coroutine answers without
// suspending, so a commit finishes during the call and needs no outside event. Guide titles and
// saved expenses are kept for the tests to inspect; the other commits just report success.
class RecordingDashboard final : public ReportsCommitPort {
public:
    // Titles in the order the page asked for them. Comparing the whole list also proves that no
    // further guide was shown.
    std::vector<std::string> guides;
    std::vector<BillingExpense> savedExpenses;
    void showGuide(const ReportsGuideInfo& guide) override { guides.push_back(guide.title); }
    // Staff permission is granted at once, so no test has to answer a permission prompt before its
    // dialog or commit can go on.
    QCoro::Task<bool> requireStaffPermission(std::string, std::string) override { co_return true; }
    QCoro::Task<ReportsCommitResult> saveDayClose(BillingDayClose) override {
        co_return ReportsCommitResult::committed();
    }
    // The expense is recorded before the result is returned, so by the time the page reports
    // success the list already holds it.
    QCoro::Task<ReportsCommitResult> saveExpense(BillingExpense expense) override {
        savedExpenses.push_back(expense);
        co_return ReportsCommitResult::committed();
    }
    QCoro::Task<ReportsCommitResult> deleteExpense(BillingExpense) override {
        co_return ReportsCommitResult::committed();
    }
    QCoro::Task<ReportsCommitResult> startStaffShift(BillingStaffShift) override {
        co_return ReportsCommitResult::committed();
    }
    QCoro::Task<ReportsCommitResult> closeStaffShift(BillingStaffShift) override {
        co_return ReportsCommitResult::committed();
    }
};

// Output port that prints and writes nothing. Printing answers true, the success case, so a test
// run leaves no paper or files behind.
class NoOutput final : public ReportsOutputPort {
public:
    QCoro::Task<bool> printTable(ReportArtifact, std::optional<BillingPrintProfile>) override {
        co_return true;
    }
    QCoro::Task<void> writeFile(std::string, std::string) override { co_return; }
};

// All texts a user reads under `root`: labels (board texts keep their whole
// text) and buttons.
QStringList shownTexts(const QWidget* root) {
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Visibility is asked relative to the window, not the screen: a widget counts when it
        // would show once the window does. Children of a hidden board are left out, which is what
        // lets a test say that another tab's text is absent.
        if (label->isVisibleTo(root->window())) {
            out << label->text();
        }
    }
    for (const QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(root->window())) {
            out << button->text();
        }
    }
    return out;
}

// The page is handed references to the dashboard, the clock and the output below. Tests keep the
// page in a local variable, so it is destroyed before these fixture members and does not outlive
// what it refers to.
class ReportsPageViewTest : public ::testing::Test {
protected:
    void SetUp() override { applyTheme(*qApp, true); }

    // Builds a page that is ready to click: inputs and size first, then a forced rebuild, then
    // show and one turn of the event loop for whatever was queued. The page has no parent, so the
    // returned pointer is its sole owner.
    std::unique_ptr<ReportsPage> makePage(bool guideMode = false) {
        auto page = std::unique_ptr<ReportsPage>(createReportsPage(
            {dashboard, nullptr, clock, [] { return std::string("id"); }, &output}));
        // The active date is midnight on 5 March 2026, while the fixture clock stands at 21:30 the
        // same day. The gap lets a test tell which of the two a value came from.
        page->setInputs(report_test::dayStore(), at(5, 0), std::nullopt, guideMode);
        page->resize(1100, 1800);
        page->rebuildNow();
        page->show();
        testing::spinEventLoop();
        return page;
    }

    // Clicks the focus tab reading `label` and lets the page rebuild.
    static void chooseTab(ReportsPage& page, const QString& label) {
        for (QPushButton* tab : page.findChildren<ReportFocusButton*>()) {
            // The tab's text carries something before its label, parted by two spaces. Matching
            // the spaces along with the label ignores that prefix and keeps a longer label ending
            // in the same word from matching. If no tab fits, nothing is clicked and the caller's
            // own expectations fail.
            if (tab->text().endsWith(QStringLiteral("  ") + label)) {
                QTest::mouseClick(tab, Qt::LeftButton);
                // Leave at once after the click: the loop walks a list of plain pointers taken
                // beforehand, and a rebuild may delete the buttons they point to.
                break;
            }
        }
        testing::spinEventLoop();
    }

    // A picture of the page, for looking at by eye, when asked for.
    static void keepPicture(QWidget& page, const QString& name) {
        // With the variable unset or empty this does nothing, so ordinary runs write no files. The
        // outcome of saving is not checked, so a picture that can't be written does not fail a
        // test.
        const QString dir = qEnvironmentVariable("LUMBRISK_PAGE_PICTURES");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            page.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
    }

    RecordingDashboard dashboard;
    NoOutput output;
    // Time stands still at 21:30 on 5 March unless a test moves it, so dates stamped from the
    // clock can be compared exactly.
    ManualClock clock{at(5, 21, 30).micros()};
};

TEST_F(ReportsPageViewTest, OverviewShowsTheRangeKeyFiguresAndTheClosedDay) {
    auto page = makePage();
    const QStringList shown = shownTexts(page.get());
    for (const char* text :
         {"05 Mar 2026 active date", "From", "To", "2 bills", "Paid 1", "Closed", "Day Close",
          "Payment Mix", "Credit Control", "Discount Report", "Update", "Print", "Export"}) {
        // The list is searched for whole strings, not parts: "Closed" needs a label or button
        // reading exactly that, and "Paid 1" would not be met by "Paid 12".
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_FALSE(shown.contains(QStringLiteral("Clear")));
    // This heading belongs to the Accounts tab, so its absence shows that the boards of unselected
    // tabs stay hidden.
    EXPECT_FALSE(shown.contains(QStringLiteral("Operating expenses")));
    keepPicture(*page, QStringLiteral("reports_overview"));
}

// A page handed its figures before it shows (as a section opens) is drawn
// with them: its first frame never shows an empty board.
TEST_F(ReportsPageViewTest, APageGivenItsFiguresBeforeItShowsIsDrawnWithThem) {
    // Built by hand instead of through makePage, which forces a rebuild and spins the event loop.
    // Either step would hide the very thing under test.
    auto page = std::unique_ptr<ReportsPage>(
        createReportsPage({dashboard, nullptr, clock, [] { return std::string("id"); }, &output}));
    page->setInputs(report_test::dayStore(), at(5, 0), std::nullopt, false);
    page->resize(1100, 1800);
    page->show();
    // Read straight after show() with no event loop turn between, so figures that arrived through
    // a queued rebuild would be too late to be seen here.
    const QStringList shown = shownTexts(page.get());
    EXPECT_TRUE(shown.contains(QStringLiteral("05 Mar 2026 active date")))
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("2 bills")));
}

TEST_F(ReportsPageViewTest, TabsShowTheirBoards) {
    auto page = makePage();
    chooseTab(*page, QStringLiteral("Accounts"));
    QStringList shown = shownTexts(page.get());
    EXPECT_TRUE(shown.contains(QStringLiteral("Operating expenses")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Shop rent, March")));
    keepPicture(*page, QStringLiteral("reports_accounts"));

    chooseTab(*page, QStringLiteral("Staff"));
    shown = shownTexts(page.get());
    EXPECT_TRUE(shown.contains(QStringLiteral("No active staff shift")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Start")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Cash Drawer By Shift")));
    keepPicture(*page, QStringLiteral("reports_staff"));

    chooseTab(*page, QStringLiteral("Activity"));
    shown = shownTexts(page.get());
    EXPECT_TRUE(shown.contains(QStringLiteral("GTC Movement")));
    // The category filter is looked up by its type, so the test does not depend on an object name.
    // Its text includes the arrow, and the comparison covers the whole of it.
    const auto* category = page->findChild<ProductCategoryFilterButton*>();
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->text(), QStringLiteral("All Categories  ▾"));
    keepPicture(*page, QStringLiteral("reports_activity"));
}

TEST_F(ReportsPageViewTest, GuideModeGuidesTheDateButtons) {
    auto page = makePage(true);
    // The banner is the dashboard's, above the page.
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("guideBanner")), nullptr);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("fromDate")), Qt::LeftButton);
    testing::spinEventLoop();
    // One click gives exactly one guide. A guide raised while the page was being built would make
    // the list longer and fail here too.
    EXPECT_EQ(dashboard.guides, (std::vector<std::string>{"Reports Date Filter"}));
    EXPECT_EQ(page->findChild<QDialog*>(), nullptr);  // no picker opened
}

// Follows one expense the whole way: the tab, the button, a dialog that is a child of the page,
// the commit port and at last the snack bar. The event loop is turned after each click on the page
// or on save, because the next step may be queued rather than done inside the click.
TEST_F(ReportsPageViewTest, AddingAnExpenseRunsThroughTheDialogToTheDashboard) {
    auto page = makePage();
    chooseTab(*page, QStringLiteral("Accounts"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("addExpense")), Qt::LeftButton);
    testing::spinEventLoop();
    auto* dialog = page->findChild<ExpenseDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // Just the amount is typed; the other fields keep what the dialog starts with, which has to be
    // enough to save.
    dialog->findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("250"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveExpense")),
                      Qt::LeftButton);
    testing::spinEventLoop();
    ASSERT_EQ(dashboard.savedExpenses.size(), 1u);
    EXPECT_EQ(dashboard.savedExpenses[0].amount, 250);
    // The stored date carries the clock's 21:30, not the midnight of the active date the page was
    // given.
    EXPECT_EQ(dashboard.savedExpenses[0].date, at(5, 21, 30));
    auto* snack = page->findChild<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("Expense saved."));
}

TEST_F(ReportsPageViewTest, APageClosedWhileADialogIsOpenEndsQuietly) {
    auto page = makePage();
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("dayCloseButton")),
                      Qt::LeftButton);
    testing::spinEventLoop();
    ASSERT_NE(page->findChild<DayCloseDialog*>(), nullptr);
    // Destroying the page takes its child dialog with it while the page's flow is still waiting
    // for an answer. The turn of the event loop that follows gives any queued continuation the
    // chance to run, and one that touched the dead page would show up there.
    page.reset();
    testing::spinEventLoop();
    // There is no value to compare: arriving here without a crash is the result.
    SUCCEED();
}

// ---- Dialogs ----------------------------------------------------------------------------

TEST_F(ReportsPageViewTest, DayCloseDialogFollowsTheTypingAndConfirms) {
    BillingDayCloseSummary summary;
    summary.businessDate = at(5, 0);
    summary.cashSales = 2000;
    summary.cashExpenses = 300;
    DayCloseDialog dialog(summary, std::nullopt, clock, [] { return std::string("new"); });
    // The label is looked up once and read after each edit, so the dialog must update this same
    // label in place and not replace it.
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("cashStatus"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Close 05 Mar 2026"));
    EXPECT_EQ(status->text(), QStringLiteral("Cash matched"));
    dialog.findChild<QLineEdit*>(QStringLiteral("openingCash"))->setText(QStringLiteral("500"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("expectedCash"))->text(),
              QStringLiteral("Rs 2200.00"));
    EXPECT_EQ(status->text(), QStringLiteral("Short Rs 500.00"));  // counted stays 1700
    dialog.findChild<QLineEdit*>(QStringLiteral("countedCash"))->setText(QStringLiteral("2150"));
    EXPECT_EQ(status->text(), QStringLiteral("Short Rs 50.00"));
    dialog.resize(460, dialog.sizeHint().height());
    keepPicture(dialog, QStringLiteral("day_close_dialog"));
    auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("confirmButton"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Close Day"));
    // Enter in a cash field closes nothing: a scanned code kept there as an
    // amount brings a scanner's Enter with it.
    dialog.show();
    auto* opening = dialog.findChild<QLineEdit*>(QStringLiteral("openingCash"));
    opening->setFocus();
    QTest::keyClick(opening, Qt::Key_Return);
    // The dialog's result stays empty until it is confirmed, so an empty result together with a
    // visible window means Enter neither confirmed nor cancelled.
    EXPECT_FALSE(dialog.result());
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(dialog.result());
    // No earlier close was passed in, so the record takes its id from the maker given to the
    // constructor.
    EXPECT_EQ(dialog.result()->id, "new");
    // The difference is counted less expected, 2150 - 2200 = -50, so a shortage is stored as a
    // negative number while the band shows it without a sign.
    EXPECT_EQ(dialog.result()->difference, -50);
}

TEST_F(ReportsPageViewTest, ExpenseDialogRefusesAMissingAmountAndKeepsOpen) {
    ExpenseDialog dialog(at(5, 0), std::nullopt, clock, [] { return std::string("e-new"); });
    dialog.show();
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("saveExpense"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(dialog.result());
    // The refusal line is looked up through the field it belongs to and comes back as a plain
    // widget, which is why its text is read through a cast. Null means the field has no refusal
    // showing.
    auto* message = fieldRefusalLine(dialog.findChild<QLineEdit*>(QStringLiteral("amount")));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(message)->text(), QStringLiteral("Enter expense amount."));

    dialog.findChild<QComboBox*>(QStringLiteral("category"))
        ->setCurrentText(QStringLiteral("Salary"));
    dialog.findChild<QComboBox*>(QStringLiteral("paymentMode"))->setCurrentIndex(1);
    // A third decimal is accepted when typed and rounded on saving: 12000.456 becomes 12000.46.
    dialog.findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("12000.456"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(dialog.result());
    // No name was typed, so the expense takes its category as the title.
    EXPECT_EQ(dialog.result()->title, "Salary");
    EXPECT_EQ(dialog.result()->amount, 12000.46);
    EXPECT_EQ(dialog.result()->paymentMode, "upi");
}

// Escape asks before it drops a typed expense, a new one or an edited one;
// an untouched form closes as before and Cancel closes without asking.
TEST_F(ReportsPageViewTest, EscapeInTheExpenseFormAsksOnlyWhenAFieldChanged) {
    // The stored category has spaces around it and a small first letter, and the amount has a
    // half. A form may show such values differently from how they are stored, and that alone must
    // not count as a change when Escape is pressed.
    const BillingExpense rent{.id = "e-1",
                              .date = at(4, 10),
                              .category = " rent ",
                              .title = "Shop rent",
                              .amount = 12000.5,
                              .paymentMode = "upi"};
    for (const std::optional<BillingExpense>& edited :
         {std::optional<BillingExpense>(), std::optional(rent)}) {
        SCOPED_TRACE(edited ? "edit" : "add");
        // The shared check gets three things: how to open a fresh form, how to change one field,
        // and the name of the button that closes without asking. It runs once for a new expense
        // and once for an edited one.
        testing::expectEscapeKeepsTypedWork(
            {[&]() -> QDialog* {
                 auto* dialog = new ExpenseDialog(at(5, 0), edited, clock,
                                                  [] { return std::string("e-new"); });
                 dialog->show();
                 // Keyboard focus takes effect only in an active window, so the dialog is made
                 // active before the name field asks for focus.
                 QApplication::setActiveWindow(dialog);
                 dialog->findChild<QLineEdit*>(QStringLiteral("expenseName"))->setFocus();
                 return dialog;
             },
             [](QDialog* dialog) {
                 QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("amount")), "5");
             },
             QStringLiteral("cancelButton")});
    }
}

TEST_F(ReportsPageViewTest, ShiftDialogs) {
    StartShiftDialog start(at(5, 9, 30), [] { return std::string("s1"); });
    start.show();
    EXPECT_EQ(start.findChild<QLabel*>(QStringLiteral("openingLine"))->text(),
              QStringLiteral("Opening: 05 Mar 2026 09:30"));
    auto* startButton = start.findChild<QPushButton*>(QStringLiteral("startShift"));
    QTest::mouseClick(startButton, Qt::LeftButton);
    auto* refusal = fieldRefusalLine(start.findChild<QLineEdit*>(QStringLiteral("staffName")));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(refusal)->text(), QStringLiteral("Enter staff name."));
    // The spaces around the name are there to be trimmed; the result must read "Asha". The same
    // dialog is used after the refusal, so a refused attempt must leave it usable.
    start.findChild<QLineEdit*>(QStringLiteral("staffName"))->setText(QStringLiteral(" Asha "));
    QTest::mouseClick(startButton, Qt::LeftButton);
    ASSERT_TRUE(start.result());
    EXPECT_EQ(start.result()->staffName, "Asha");

    // The shift just started is handed on to the closing dialog, with 3200 as the expected cash.
    // Counting 3180 makes it 3200 - 3180 = 20 short.
    CloseShiftDialog close(*start.result(), at(5, 21), 3200);
    EXPECT_EQ(close.findChild<QLabel*>(QStringLiteral("expectedLine"))->text(),
              QStringLiteral("Expected Rs 3200.00"));
    close.findChild<QLineEdit*>(QStringLiteral("countedCash"))->setText(QStringLiteral("3180"));
    EXPECT_EQ(close.findChild<QLabel*>(QStringLiteral("cashStatus"))->text(),
              QStringLiteral("Short Rs 20.00"));
    QTest::mouseClick(close.findChild<QPushButton*>(QStringLiteral("closeShift")), Qt::LeftButton);
    ASSERT_TRUE(close.result());
    // The shift keeps the counted amount itself, not the shortage shown in the band.
    EXPECT_EQ(close.result()->closingCash, 3180);
}

// Text that is no amount in a cash or expense field: the status band says
// so instead of counting it as 0, and the key that submits it leaves the
// focus in the field with the text selected and the message under it, over
// neither the band nor the buttons.
TEST_F(ReportsPageViewTest, ARefusedAmountKeepsTheKeysAndTheBandSaysItIsNoAmount) {
    BillingDayCloseSummary summary;
    summary.businessDate = at(5, 0);
    summary.cashSales = 2000;
    BillingStaffShift shift;
    shift.id = "s1";
    shift.staffName = "Asha";
    shift.openedAt = at(5, 9);
    // One row of the table: how to make the dialog, which field gets which text, which button
    // submits it and the message expected. The dialog from `make` belongs to the caller.
    struct Case {
        const char* what;
        std::function<QDialog*()> make;
        const char* field;
        const char* typed;
        const char* button;
        QString refusal;
        bool band;  // the dialog has a status band
    };
    // The typed texts have letters where zeros belong, so they look like amounts but can't be read
    // as numbers. Where a dialog takes an id maker it gets an empty one, which is enough because
    // these submissions are refused before a record is made.
    const std::vector<Case> cases = {
        {"counted cash of a day close",
         [&] { return new DayCloseDialog(summary, std::nullopt, clock, {}); }, "countedCash", "2oo",
         "confirmButton", "Enter a valid counted cash amount.", true},
        {"opening cash of a day close",
         [&] { return new DayCloseDialog(summary, std::nullopt, clock, {}); }, "openingCash", "5OO",
         "confirmButton", "Enter a valid opening cash amount.", true},
        {"counted cash of a shift", [&] { return new CloseShiftDialog(shift, at(5, 21), 3200); },
         "countedCash", "31OO", "closeShift", "Enter a valid counted cash amount.", true},
        {"amount of an expense",
         [&] { return new ExpenseDialog(at(5, 0), std::nullopt, clock, {}); }, "amount", "2oo",
         "saveExpense", "Enter expense amount.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QDialog> dialog(c.make());
        // The window has to be active, or the focus check further down would have no focused
        // widget to look at.
        ASSERT_TRUE(testing::showActive(dialog.get()));
        auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        field->setText(QString::fromLatin1(c.typed));
        // The expense dialog has no such label, so this is null for it; each use below is guarded
        // by `c.band`.
        auto* band = dialog->findChild<QLabel*>(QStringLiteral("cashStatus"));
        if (c.band) {
            EXPECT_EQ(band->text(), QStringLiteral("Enter a valid amount"));
        }
        auto* submit = dialog->findChild<QPushButton*>(QString::fromLatin1(c.button));
        testing::pressWithSpace(submit);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field);
        // Having the whole text selected matters for the next keystrokes: they replace the refused
        // text instead of adding to it.
        EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.typed));
        auto* line = static_cast<QLabel*>(fieldRefusalLine(field));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), c.refusal);
        // Widgets may sit in different parents, where their own positions can't be compared.
        // Mapping each corner into the dialog puts all the rectangles in one coordinate system.
        const auto inDialog = [&](const QWidget* w) {
            return QRect(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
        };
        for (auto* button : dialog->findChildren<QPushButton*>()) {
            EXPECT_FALSE(inDialog(line).intersects(inDialog(button)))
                << button->objectName().toStdString();
        }
        if (c.band) {
            EXPECT_FALSE(inDialog(line).intersects(inDialog(band)));
        }
        // Mended: the message goes and the band counts again.
        QTest::keyClicks(field, QStringLiteral("100"));
        EXPECT_EQ(fieldRefusalLine(field), nullptr);
        if (c.band) {
            EXPECT_NE(band->text(), QStringLiteral("Enter a valid amount"));
        }
    }
}

TEST_F(ReportsPageViewTest, ExportFormatDialogAnswers) {
    ExportFormatDialog dialog("Day Close");
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Export Day Close"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
              QStringLiteral("Choose a file format. CSV opens in Excel."));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("pdfButton")), Qt::LeftButton);
    // The result is optional, and an empty one is not equal to any format, so this checks both
    // that an answer was given and which one.
    EXPECT_EQ(dialog.result(), ReportExportFormat::pdf);
    // A second dialog is needed because the first already holds an answer; cancelling must leave
    // the result empty.
    ExportFormatDialog cancelled("Day Close");
    QTest::mouseClick(cancelled.findChild<QPushButton*>(QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    EXPECT_FALSE(cancelled.result());
}

}  // namespace
}  // namespace lumbrisk
