/*
 * Drives the bills page through real clicks and key presses on an offscreen-sized window and
 * checks what the labels, list model and dialogs show afterwards. The fixture builds the page
 * around scripted ports, so an action that would save a bill, open billing or share text lands in
 * the fixture's vectors and counters, which the tests then read. Widgets and dialogs are looked up
 * by object name and must be visible, so events have to be processed after a change before
 * looking. The later tests leave the page out and exercise the overview cards, the PDF file helper
 * and the painting of a single history tile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <set>

#include "history/core/bills_history.h"
#include "history/views/bills_overview_view.h"
#include "history/views/bills_page_view.h"
#include "history/views/history_tile_views.h"
#include "history_fixture.h"
#include "support/colour_contrast.h"
#include "support/event_loop.h"
#include "support/model_signals.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"
#include "ui/widgets/state_row_colours.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using namespace history_fixture;

// Searches all descendants but returns only a visible match, so a null result means absent or
// hidden. Tests use that to check that a button such as the clear-search one is not on offer, and
// they need the window shown and its events processed first.
template <typename T = QWidget>
T* named(QWidget* parent, const QString& name) {
    for (T* found : parent->findChildren<T*>(name)) {
        if (found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// A missing label yields a text that names it, so a failed comparison tells which label was not
// found instead of crashing on a null pointer.
QString labelText(QWidget* parent, const QString& name) {
    auto* label = named<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// Requires the dialog to be visible as well as named, so one that was closed but not yet deleted
// does not count as open.
QDialog* openDialog(const QString& name) {
    for (QWidget* widget : lumbrisk::testing::shownLayers()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->objectName() == name && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Rejects whatever dialogs are still showing and then lets the event loop handle the closing, so
// that a test neither leaves a dialog behind nor has one in the way of its next key presses.
void closeDialogs() {
    for (QWidget* widget : lumbrisk::testing::shownLayers()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
    QApplication::processEvents();
}

// Stands in for the dialogs of a payment swap and answers at once. With the default choice the
// flow gets "upi" and a yes to the confirmation; the split and borrower questions are answered
// with nothing, as if dismissed.
struct FakeSwap : BillPaymentSwapUi {
    std::optional<std::string> choice = "upi";
    QCoro::Task<std::optional<std::string>> chooseSwapPayment(std::string, std::string) override {
        auto answer = choice;
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BillingParty>> pickBorrower(std::vector<BillingParty>) override {
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirmSwap(std::string, std::string) override { co_return true; }
};

// Holds the record of what the page asked for. The port callbacks capture the fixture and the swap
// script is passed by address, so the page must go first; the tests keep it in a local variable,
// which is destroyed before the fixture's members.
class BillsPageViewTest : public ::testing::Test {
protected:
    // The flag withHistory decides whether the stored lists are loaded; without them the page
    // shows its empty state. Only with swapScripted does the page get the fake swap dialogs, so a
    // test that swaps a payment must ask for them.
    std::unique_ptr<BillsPageView> makePage(bool withHistory, bool swapScripted = false) {
        BillsPageInputs inputs;
        inputs.activeDate = at(5, 15);
        inputs.ports.showSnackBar = [this](const std::string& text) { snacks.push_back(text); };
        // Reports success for each bill, so the swap continues to its snack bar message; the bill
        // is recorded first, which lets a test wait on the vector.
        inputs.ports.updateBill = [this](BillingBill bill) -> QCoro::Task<bool> {
            updated.push_back(bill);
            co_return true;
        };
        inputs.ports.openBilling = [this] { ++billingOpened; };
        inputs.ports.openSalesReturn = [this](BillingBill bill) -> QCoro::Task<void> {
            opened.emplace_back("return", bill.billNumber);
            co_return;
        };
        inputs.ports.openSalesExchange = [this](BillingBill bill) -> QCoro::Task<void> {
            opened.emplace_back("exchange", bill.billNumber);
            co_return;
        };
        // The range answer is fixed at day 1 to day 5 whatever span and start are passed in, which
        // is why the button later reads "01 Mar 2026 - 05 Mar 2026".
        inputs.ports.dates.pickRange =
            [](HistoryDatePickerSpan, Timestamp,
               Timestamp) -> QCoro::Task<std::optional<std::pair<Timestamp, Timestamp>>> {
            co_return std::pair(at(1), at(5));
        };
        if (swapScripted) {
            inputs.ports.swapUi = &swap;
        }
        inputs.share = [this](const std::string& text, const std::string& subject) {
            shared.emplace_back(text, subject);
        };
        auto page = std::make_unique<BillsPageView>(std::move(inputs));
        // The lists go in before the page is shown, so the first layout already has the records
        // and tests see one settled state.
        if (withHistory) {
            page->controller().setLists(store.lists());
        }
        // The size is fixed before showing because tile rectangles and visibility depend on the
        // layout; the processed events then finish that layout before a test looks up widgets.
        page->resize(1100, 900);
        page->show();
        QApplication::processEvents();
        return page;
    }

    Store store;
    FakeSwap swap;
    std::vector<std::string> snacks;
    std::vector<BillingBill> updated;
    std::vector<std::pair<std::string, std::string>> shared;
    int billingOpened = 0;
    std::vector<std::pair<std::string, std::int64_t>> opened;  // action, bill number
};

// Follows the record count through the combined filters: 5 on the active day, 1 with the search, 2
// with search and range, 6 with the range alone, and 5 again once both are gone.
TEST_F(BillsPageViewTest, ShowsTheActiveDayFiltersBySearchAndRange) {
    auto page = makePage(true);
    EXPECT_EQ(labelText(page.get(), "billsFiguresHeader"),
              "Transaction totals | 05 Mar 2026 active date");
    EXPECT_EQ(labelText(page.get(), "billsHistoryHeading"), "Transaction history • 5 records");
    EXPECT_EQ(page->historyList()->model()->rowCount(), 5);
    auto* savedCard = named(page.get(), "metric-Saved bill total");
    ASSERT_NE(savedCard, nullptr);
    // The value label has the same name in each card, so the lookup starts from the card and not
    // from the page.
    EXPECT_EQ(labelText(savedCard, "metricValue"), "Rs 320.00");
    EXPECT_EQ(labelText(named(page.get(), "metric-Unpaid credit"), "metricValue"), "Rs 150.00");
    EXPECT_NE(named<QPushButton>(page.get(), "paymentDetailsButton"), nullptr);

    auto* search = named<QLineEdit>(page.get(), "billsSearchField");
    EXPECT_EQ(search->placeholderText(), "Search saved bills by slot, bill number or product name");
    EXPECT_EQ(named<QToolButton>(page.get(), "billsClearSearch"), nullptr);
    // Typed as key events, so the filter runs from the field's own signals as it does for a user.
    QTest::keyClicks(search, "12");
    EXPECT_EQ(page->historyList()->model()->rowCount(), 1);
    EXPECT_EQ(labelText(page.get(), "billsFiguresHeader"),
              "Matching bills only | 05 Mar 2026 active date");
    auto* clear = named<QToolButton>(page.get(), "billsClearSearch");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->toolTip(), "Clear search");

    auto* range = named<QPushButton>(page.get(), "billsDateRangeButton");
    EXPECT_EQ(range->text(), "Date range");
    EXPECT_EQ(named<QToolButton>(page.get(), "billsResetDates"), nullptr);
    // The scripted picker answers without waiting, so one round of events is enough for the new
    // range to reach the button and the list.
    range->click();
    QApplication::processEvents();
    EXPECT_EQ(range->text(), "01 Mar 2026 - 05 Mar 2026");
    // The search is applied within the new range: bill 112 joins.
    EXPECT_EQ(page->historyList()->model()->rowCount(), 2);

    // Clearing the search must leave the range in place: the count goes to the 6 records of 1 to 5
    // March, not back to the 5 of the active day.
    clear->click();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(page->historyList()->model()->rowCount(), 6);
    auto* reset = named<QToolButton>(page.get(), "billsResetDates");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->toolTip(), "Reset dates");
    reset->click();
    EXPECT_EQ(range->text(), "Date range");
    EXPECT_EQ(page->historyList()->model()->rowCount(), 5);

    // The strip always shows the whole active day, whatever the filters.
    BillingDayCloseSummary day;
    day.businessDate = at(5);
    // Cash of 70 and UPI of 80 must show separately and add up to the collection amount of Rs
    // 150.00.
    day.cashSales = 70;
    day.upiCollections = 80;
    page->controller().setActiveDay(day);
    QApplication::processEvents();
    EXPECT_EQ(labelText(page.get(), "customer-collection-amount"), "Rs 150.00");
    EXPECT_EQ(labelText(page.get(), "customer-collection-cash"), "Cash: Rs 70.00");
    EXPECT_EQ(labelText(page.get(), "customer-collection-upi"), "UPI: Rs 80.00");
}

// Checks that one tile serves two kinds of click: a press on its body opens the details, and a
// press on a button area runs that action without opening them.
TEST_F(BillsPageViewTest, ATileOpensItsDetailsAndItsButtonsRunTheBillActions) {
    auto page = makePage(true, true);
    QListView* list = page->historyList();
    auto* model = page->historyModel();
    int billRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The list mixes bills with other records, so the kind is checked before the bill pointer
        // is followed.
        if (model->entryAt(row)->kind == BillingHistoryEntry::Kind::bill &&
            model->entryAt(row)->bill->billNumber == 2) {
            billRow = row;
        }
    }
    ASSERT_GE(billRow, 0);
    // The buttons are areas within the tile and not widgets, so the clicks below are aimed from
    // the tile's rectangle in viewport coordinates. A valid rectangle shows that the row has been
    // laid out.
    const QRect rect = list->visualRect(model->index(billRow));
    ASSERT_TRUE(rect.isValid());

    // The point 70 across and 20 down from the tile's corner lies on its body, clear of the action
    // areas, so the click counts as opening the bill.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(70, 20));
    QApplication::processEvents();
    QDialog* details = openDialog("billDetailsDialog");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), "Bill #2 - Patio");
    auto* share = details->findChild<QPushButton*>("shareButton");
    ASSERT_NE(share, nullptr);
    share->click();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].second, "Bill #2");
    EXPECT_TRUE(details->isVisible());  // Share leaves it open
    // The details must be closed before the swap click, or the later check that no details dialog
    // is open would find this one.
    details->findChild<QPushButton*>("closeButton")->click();
    QApplication::processEvents();

    // Takes the area from the delegate's own geometry, so the click keeps hitting the button if
    // the layout of the tile changes.
    const QRect swapButton =
        HistoryTileDelegate::actionRect(rect, static_cast<int>(BillTileAction::swapPayment));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, swapButton.center());
    // The swap runs as a coroutine and may need several turns of the event loop, so the test waits
    // for the update port to be called, for at most 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updated.empty(); }, 30000));
    // With "upi" chosen, bill 2 is saved as paid with 300 on UPI and a single log entry of the
    // swap.
    EXPECT_EQ(updated[0].status, "paid");
    EXPECT_EQ(updated[0].upiPaid, 300);
    EXPECT_EQ(updated[0].paymentSwapLogs.size(), 1u);
    EXPECT_EQ(snacks, std::vector<std::string>{"Bill #2 payment swapped."});
    EXPECT_EQ(openDialog("billDetailsDialog"), nullptr);
    closeDialogs();
}

// Guards the narrow update path: new lists in which one record differs must be reported as one
// changed row and not as a reset of the whole model.
TEST_F(BillsPageViewTest, ASwappedBillRedrawsItsTileAloneAndOtherFiguresKeepTheList) {
    auto page = makePage(true);
    auto* model = page->historyModel();
    // Attached after the page has loaded, so the counts cover only the changes made below.
    const testing::ModelSignals seen(model);
    int billRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const BillingHistoryEntry* entry = model->entryAt(row);
        if (entry->kind == BillingHistoryEntry::Kind::bill && entry->bill->billNumber == 2) {
            billRow = row;
        }
    }
    ASSERT_GE(billRow, 0);
    EXPECT_EQ(model->tileAt(billRow).background, HistoryTileTexts::Background::credit);

    // The active day's strip and the open drafts change: the list stays.
    BillingDayCloseSummary day;
    day.cashSales = 70;
    page->controller().setActiveDay(day);
    page->controller().setActiveDrafts({{1, 2, 40}});
    EXPECT_EQ(seen.resets, 0);
    EXPECT_TRUE(seen.changedRows.empty());

    // The dashboard stores bill #2 swapped to UPI: the other records keep
    // their identity, so only its tile is drawn again.
    BillsHistoryLists lists = page->controller().history().lists();
    // Copies the shared pointers and not the bills, so untouched records stay the same objects.
    // Rebuilding them all with equal contents would lose the identity that this test relies on.
    std::vector<std::shared_ptr<const BillingBill>> bills(lists.bills.begin(), lists.bills.end());
    for (auto& bill : bills) {
        if (bill->billNumber == 2) {
            // The stored records are const and shared, so the change is made on a copy that then
            // replaces the pointer in its slot.
            BillingBill swapped = *bill;
            swapped.status = "paid";
            swapped.upiPaid = 300;
            bill = std::make_shared<const BillingBill>(std::move(swapped));
        }
    }
    lists.bills = RecordList<BillingBill>(bills.begin(), bills.end());
    page->controller().setLists(std::move(lists));
    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(seen.changedRows, std::vector<int>{billRow});
    // The background is read again from the model: the change from credit to paid must alter how
    // the row is drawn, not just be signalled.
    EXPECT_EQ(model->tileAt(billRow).background, HistoryTileTexts::Background::surface);
}

// A cashier without a mouse: Right and Left walk the current bill's
// buttons, Enter or Space presses the one that has the keyboard; with none
// Enter opens the details. Other entries have no buttons.
TEST_F(BillsPageViewTest, TheBillButtonsTakeTheKeysOfTheCurrentRow) {
    auto page = makePage(true);
    // Keyboard focus works only in an active window, so the window is activated before the list
    // takes the focus.
    page->activateWindow();
    QListView* list = page->historyList();
    auto* model = page->historyModel();
    int billRow = -1;
    int otherRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const BillingHistoryEntry* entry = model->entryAt(row);
        if (entry->kind == BillingHistoryEntry::Kind::bill && entry->bill->billNumber == 2) {
            // Any record that is not a bill will do for the row without buttons; the loop keeps
            // the last one it meets.
            billRow = row;
        } else if (entry->kind != BillingHistoryEntry::Kind::bill) {
            otherRow = row;
        }
    }
    ASSERT_GE(billRow, 0);
    ASSERT_GE(otherRow, 0);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(model->index(billRow));
    auto* delegate = qobject_cast<HistoryTileDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);

    // Reports the chosen button only while the delegate ties it to the bill's row; -1 stands both
    // for no button and for a button on some other row.
    const auto keyed = [&] {
        return delegate->keyActionRow() == billRow ? delegate->keyAction() : -1;
    };
    // The first Right moves from the tile to its first button, so three presses reach the third
    // one, which returns items.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(list, Qt::Key_Right);
    }
    EXPECT_EQ(keyed(), static_cast<int>(BillTileAction::returnItems));
    // Return presses the button and leaves the position alone, so one Right goes on to the
    // exchange button, which Space then presses.
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(opened,
              (std::vector<std::pair<std::string, std::int64_t>>{{"return", 2}, {"exchange", 2}}));
    // The row ends at its last button; back past the first is the tile.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(list, Qt::Key_Right);
    }
    EXPECT_EQ(keyed(), static_cast<int>(BillTileAction::swapPayment));
    // Six presses are more than enough to pass the first button, which also checks that Left stops
    // at the tile and does not wrap round to the last button.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(list, Qt::Key_Left);
    }
    EXPECT_EQ(keyed(), -1);
    // The keypad key has its own key code, so it is tried apart from the Return used above; with
    // no button chosen it opens the details.
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::processEvents();
    ASSERT_NE(openDialog("billDetailsDialog"), nullptr);
    closeDialogs();

    // Another row takes the keys without a button chosen.
    QTest::keyClick(list, Qt::Key_Right);
    list->setCurrentIndex(model->index(otherRow));
    EXPECT_EQ(keyed(), -1);
    QTest::keyClick(list, Qt::Key_Right);
    // Asks the delegate directly, because keyed() gives -1 for any row but the bill's and would
    // hide a button chosen on this one.
    EXPECT_EQ(delegate->keyAction(), -1);
    // Still the two earlier entries, so moving between rows and pressing Right ran no action.
    EXPECT_EQ(opened.size(), 2u);
}

// After a return the list is drawn anew with the new record: the row that
// had the keys keeps them, with its ring, rather than none until an arrow.
TEST_F(BillsPageViewTest, AfterAReturnTheRowThatHadTheKeysKeepsThem) {
    auto page = makePage(true);
    page->activateWindow();
    QListView* list = page->historyList();
    auto* model = page->historyModel();
    int billRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const BillingHistoryEntry* entry = model->entryAt(row);
        if (entry->kind == BillingHistoryEntry::Kind::bill && entry->bill->billNumber == 1) {
            billRow = row;
        }
    }
    ASSERT_GE(billRow, 0);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(model->index(billRow));

    BillsHistoryLists lists = page->controller().history().lists();
    BillingSalesReturn back;
    back.id = "r-new";
    // Dated on the active day, so the new return passes the unfiltered page's day check and really
    // adds a row to the list.
    back.date = history_fixture::at(5, 23);
    back.originalBillId = "b1";
    back.originalBillNumber = 1;
    back.items = {BillingSalesReturnItem{}};
    back.total = 10;
    std::vector<std::shared_ptr<const BillingSalesReturn>> returns(lists.salesReturns.begin(),
                                                                   lists.salesReturns.end());
    returns.insert(returns.begin(), std::make_shared<const BillingSalesReturn>(back));
    lists.salesReturns = RecordList<BillingSalesReturn>(returns.begin(), returns.end());
    page->controller().setLists(std::move(lists));
    QApplication::processEvents();

    // Read afresh, since the added record can shift the rows and the old billRow may now be
    // another entry. The test therefore identifies the current row by its bill number.
    const QModelIndex current = list->currentIndex();
    ASSERT_TRUE(current.isValid());
    const BillingHistoryEntry* entry = model->entryAt(current.row());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->kind, BillingHistoryEntry::Kind::bill);
    EXPECT_EQ(entry->bill->billNumber, 1);
}

// Covers both forms of the empty page: first the prompt to open billing, then the summary of open
// drafts. Both buttons lead to the same port, so the counter goes from 1 to 2.
TEST_F(BillsPageViewTest, WithNoHistoryTheDraftsOrTheNextStepShow) {
    auto page = makePage(false);
    EXPECT_EQ(labelText(page.get(), "billsFiguresHeader"), "No saved transactions");
    EXPECT_EQ(named(page.get(), "metric-Saved bill total"), nullptr);
    EXPECT_EQ(named<QPushButton>(page.get(), "paymentDetailsButton"), nullptr);
    EXPECT_NE(named(page.get(), "counter-strip"), nullptr);
    EXPECT_EQ(labelText(page.get(), "inlineEmptyStateTitle"), "No saved bills yet");
    // A null name matches any object name, so this takes the first visible push button inside the
    // panel.
    auto* open = named<QPushButton>(named(page.get(), "billingInfoPanel"), {});
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open Billing");
    open->click();
    EXPECT_EQ(billingOpened, 1);

    // The amounts 12 and 40.5 add up to 52.5, which the summary shows rounded as Rs 53. Slot 0 is
    // labelled "Stock Transfer", while slot 3 is "Bill 3".
    page->controller().setActiveDrafts({{0, 1, 12}, {3, 2, 40.5}});
    QApplication::processEvents();
    EXPECT_EQ(labelText(page.get(), "activeDraftsHeading"), "Active drafts are saved");
    EXPECT_EQ(labelText(page.get(), "activeDraftsSummary"), "2 open slots | Rs 53");
    const auto draftSlots = page->findChildren<QLabel*>("activeDraftSlot");
    ASSERT_EQ(draftSlots.size(), 2);
    EXPECT_EQ(draftSlots[0]->text(), "Stock Transfer");
    EXPECT_EQ(draftSlots[1]->text(), "Bill 3");
    named<QPushButton>(page.get(), "finishBillButton")->click();
    EXPECT_EQ(billingOpened, 2);
}

TEST(BillsOverviewViewTest, CardsPerRowFollowTheWidth) {
    BillsOverviewView overview;
    std::vector<BillsOverviewMetric> cards;
    for (const char* title : {"A", "B", "C", "D", "E", "F"}) {
        cards.push_back({title, "Rs 1.00", "x", "", std::nullopt});
    }
    overview.setContent({}, "Transaction totals | x", cards, {});
    // Counts rows by geometry: cards in one row share the same top, so the number of distinct y
    // values is the number of rows. Six cards give one row at 1000 wide, two at 600 and one card
    // per row at 300.
    const auto rows = [&](int width) {
        overview.resize(width, 600);
        overview.show();
        QApplication::processEvents();
        std::set<int> tops;
        for (const char* title : {"A", "B", "C", "D", "E", "F"}) {
            tops.insert(overview.findChild<QWidget*>(QStringLiteral("metric-") + title)->y());
        }
        return tops.size();
    };
    EXPECT_EQ(rows(1000), 1u);
    EXPECT_EQ(rows(600), 2u);
    EXPECT_EQ(rows(300), 6u);
}

TEST(DesktopBillPdfFilesTest, WritesTheWholeFile) {
    QTemporaryDir folder;
    QWidget host;
    DesktopBillPdfFiles files(&host);
    const std::string path = folder.filePath("bill_2.pdf").toStdString();
    EXPECT_FALSE(files.exists(path));
    testing::run(files.write(path, "%PDF-1.4 bytes"));
    EXPECT_TRUE(files.exists(path));
    // Opened in binary mode so that the bytes are compared exactly, with no line ending
    // translation.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 bytes");
    // The subfolder is never created, so the write cannot succeed; the error has to come out of
    // the task as an exception instead of being swallowed.
    EXPECT_THROW(testing::run(files.write(folder.filePath("missing/x.pdf").toStdString(), "x")),
                 std::exception);
}

// The chooser asks about the file the PDF really goes to (the name with its
// extension), once: the page's own replace check takes that answer.
TEST(DesktopBillPdfFilesTest, AsksOnceAboutTheFileWithItsExtension) {
    using namespace std::chrono_literals;
    QTemporaryDir folder;
    const QString existing = folder.filePath("bill_2.pdf");
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the chooser looks for it.
    std::ofstream(existing.toStdString()) << "old";
    QWidget host;
    host.show();
    DesktopBillPdfFiles files(&host);
    // The call runs up to its first wait, so the chooser is already open when it returns. The task
    // is kept and finished further down, after both dialogs have been answered.
    auto choosing = files.choosePath("Save Bill #2", "bill_2.pdf");
    QDialog* chooser = openDialog("billPdfSaveDialog");
    ASSERT_NE(chooser, nullptr);
    // Selected without the extension, although only bill_2.pdf exists; the question must still
    // name the file with it.
    qobject_cast<QFileDialog*>(chooser)->selectFile(folder.filePath("bill_2"));
    chooser->accept();
    QDialog* question = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] { return (question = openDialog("confirmDialog")); }, 5s));
    EXPECT_EQ(question->findChild<QLabel*>("dialogText")->text(),
              existing + " already exists. Do you want to replace it?");
    question->findChild<QPushButton*>("confirmButton")->click();
    const std::optional<std::string> chosen = testing::run(std::move(choosing));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder.filePath("bill_2").toStdString());

    auto replacing = files.confirmReplace(billPdfSavePath(*chosen));
    // Gives a second question the chance to appear, so that finding none means something.
    testing::spinEventLoop();
    QDialog* again = openDialog("confirmDialog");
    EXPECT_EQ(again, nullptr) << "asked twice";
    // A stray question is dismissed, so the task can finish and the test fails instead of hanging.
    if (again) {
        again->reject();
    }
    EXPECT_TRUE(testing::run(std::move(replacing)));
}

// In the light theme a return or an exchange tile is a light tint with dark
// text, not the dark band of the dark theme; its title and amount read.
TEST(HistoryTileDelegateTest, ReturnAndExchangeTilesTakeTheLightThemesTint) {
    const ThemeColors& theme = currentTheme();
    // A precondition for the rest: in a dark theme the expected tints and the brightness limit
    // below would not apply.
    ASSERT_GT(luminance(theme.surface), 0.5) << "these tests run in the light theme";
    const StateRowColours states = stateRowColours(true);
    for (const bool exchange : {false, true}) {
        SCOPED_TRACE(exchange ? "exchange" : "return");
        BillingSalesReturn record;
        record.id = "r1";
        record.date = at(5, 12);
        record.originalBillNumber = 42;
        record.total = 120;
        // Exchange items and their total are all that sets the two records apart, so they alone
        // must switch the tile to the exchange colour.
        if (exchange) {
            record.exchangeItems = {line("Soap", 1, 150)};
            record.exchangeTotal = 150;
        }
        const std::vector<BillingHistoryEntry> entries = {
            BillingHistoryEntry::ofSalesReturn(record)};
        const ListChanges changes;
        BillsHistoryModel model(
            entries, changes, [](std::int64_t) { return std::string("Counter"); },
            [](const BillingBill&) { return 0.0; });
        QImage image(560, HistoryTileDelegate::kTileHeight, QImage::Format_ARGB32);
        // A new image holds undefined pixels, so it is filled before the tile is painted over it.
        image.fill(theme.background);
        QStyleOptionViewItem option;
        // The tile covers the whole image, so the pixel positions used below are also positions
        // within the tile.
        option.rect = image.rect();
        option.font = QApplication::font();
        QPainter painter(&image);
        HistoryTileDelegate().paint(&painter, option, model.index(0));
        // Painting is ended before the pixels are read back.
        painter.end();
        const QColor fill = exchange ? states.exchangeRow : states.dangerRow;
        // A spot near the lower left corner that carries no text, so it must have the exact row
        // colour.
        EXPECT_EQ(image.pixelColor(20, HistoryTileDelegate::kTileHeight - 12), fill);
        EXPECT_GT(luminance(fill), 0.7);
        // Smoothed glyph edges blend into the fill, so the highest contrast in the area is taken
        // as that of the text itself. It starts from 1, the ratio of two equal colours, which is
        // what an area without text would give.
        const auto strongest = [&](const QRect& area) {
            double best = 1;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    best = std::max(best, contrast(image.pixelColor(x, y), fill));
                }
            }
            return best;
        };
        EXPECT_GE(strongest(QRect(64, 10, 140, 20)), 4.5) << "title";
        EXPECT_GE(strongest(QRect(430, 10, 120, 24)), 4.5) << "amount";
    }
}

}  // namespace
}  // namespace lumbrisk
