/*
 * Drives the stock page twice over: first its controller alone, with scripted ports in place of
 * dialogs, printers and files, then the whole widget page shown offscreen. inputsOf turns the
 * fixture's store into the page's inputs, and Script both answers what the page asks and logs what
 * it was asked, so a test acts on the page and then compares the model, the widgets or the logs.
 * The ports point back at the Script, which therefore has to be declared before the page and
 * outlive it. Printing and exporting are coroutines: controller tests run them to the end, while
 * widget tests spin the event loop before they read the logs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "history/views/date_range_views.h"
#include "stock/views/stock_page_view.h"
#include "stock_fixture.h"
#include "support/colour_contrast.h"
#include "support/event_loop.h"
#include "support/model_signals.h"
#include "support/task_runner.h"
#include "ui/widgets/state_row_colours.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using testing::StockFixture;

// Copies each record into a shared pointer of its own. Two lists made from the same store thus
// hold equal records at different addresses, which the redraw test below relies on.
template <typename T>
RecordList<T> listOf(const std::vector<T>& items) {
    std::vector<std::shared_ptr<const T>> shared;
    for (const T& item : items) {
        shared.push_back(std::make_shared<const T>(item));
    }
    return RecordList<T>(shared.begin(), shared.end());
}

// The page gets copies, so changing the store afterwards does nothing until a new result of this
// function is handed to the page.
StockPageInputs inputsOf(const StockFixture& store) {
    StockPageInputs in;
    in.snapshot.products = listOf(store.products);
    in.snapshot.bills = listOf(store.bills);
    in.snapshot.purchases = listOf(store.purchases);
    in.snapshot.purchaseReturns = listOf(store.purchaseReturns);
    in.snapshot.gtcTransfers = listOf(store.transfers);
    in.snapshot.productLogs = listOf(store.productLogs);
    in.drafts = store.drafts;
    in.activeDate = StockFixture::at(5, 0);
    return in;
}

// Scripted answers and a log of what the page asked and said.
struct Script {
    // The answers are read when a port is called, not when ports() is, so a test can change them
    // between two actions on the same page. The defaults let each action succeed.
    bool guideMode = false;
    bool allow = true;
    bool printed = true;
    std::optional<StockExportFormat> format = StockExportFormat::csv;
    // Given without an extension, so that the export test can see the page add ".csv" to it.
    std::optional<std::string> path = "/exports/counter";
    bool writeFails = false;

    std::vector<std::string> guides;
    std::vector<std::string> permissions;
    std::vector<std::string> snacks;
    std::vector<std::vector<BillingStockPrintRow>> stockPrints;
    std::vector<std::string> printTitles;
    std::vector<StockLedgerPrintRequest> ledgers;
    std::vector<std::string> saveDialogs;
    std::vector<std::pair<std::string, std::string>> written;

    // Each closure keeps the address of this Script, so the Script must not be moved or destroyed
    // while a page holds the result.
    StockPagePorts ports() {
        StockPagePorts p;
        // The returned bool tells the page whether the tap was used up by the guide: true stops
        // the action itself. Outside guide mode nothing is logged here.
        p.guide = [this](const GuideInfo& info) {
            if (guideMode) {
                guides.push_back(info.title);
            }
            return guideMode;
        };
        p.showGuide = [this](const GuideInfo& info) { guides.push_back(info.title); };
        p.requireStaffPermission = [this](std::string key, std::string reason) {
            // Logged before the answer is given, so a refused request is counted as well.
            permissions.push_back(key + ": " + reason);
            return answer(allow);
        };
        p.showSnackBar = [this](const std::string& text) { snacks.push_back(text); };
        p.printStockReport = [this](std::optional<BillingPrintProfile>, std::string period,
                                    std::vector<BillingStockPrintRow> rows, std::string title) {
            // The job is logged whatever `printed` says: a failed print still leaves its rows
            // here, and only the page's message tells the two apart.
            stockPrints.push_back(std::move(rows));
            printTitles.push_back(title + " | " + period);
            return answer(printed);
        };
        p.printLedger = [this](StockLedgerPrintRequest request) {
            ledgers.push_back(std::move(request));
            return answer(printed);
        };
        // A coroutine lambda reads its captures from the closure object and not from its own
        // frame, so the closure must live until the body is done. Nothing in these bodies waits,
        // which keeps that span short.
        p.chooseExportFormat =
            [this](std::string title) -> QCoro::Task<std::optional<StockExportFormat>> {
            saveDialogs.push_back(title);
            co_return format;
        };
        p.chooseSavePath = [this](
                               std::string title, std::string name,
                               std::string extension) -> QCoro::Task<std::optional<std::string>> {
            // Title, suggested file name and extension are joined into one entry, in the same log
            // as the format dialog, so the log also shows the order of the two dialogs.
            saveDialogs.push_back(title + " | " + name + " | " + extension);
            co_return path;
        };
        p.writeFile = [this](std::string target, std::string bytes) -> QCoro::Task<void> {
            if (writeFails) {
                // Thrown inside a coroutine, this reaches the page when it awaits the task, as an
                // error from a real write would. Nothing is added to `written` then.
                throw std::runtime_error("disk full");
            }
            written.emplace_back(std::move(target), std::move(bytes));
            co_return;
        };
        return p;
    }
    // Takes the value by copy, so the task does not depend on the Script once it has been made.
    static QCoro::Task<bool> answer(bool value) { co_return value; }
};

// The last constructor argument picks the page's mode: false is the stock report, true the
// purchase history. The chips show 05 Mar alone: the transfer of 8 was the day before, so GTC In
// is 0 and only the sale of 3 counts.
TEST(StockPageControllerTest, OpensOnTheCounterForTheActiveDateWithClearOffered) {
    const StockFixture store;
    Script script;
    StockPageController page(inputsOf(store), script.ports(), false);
    const StockPageModel& m = page.model();
    EXPECT_EQ(m.location, "counter");
    EXPECT_EQ(m.category, "All");
    EXPECT_TRUE(m.hideZero);
    EXPECT_EQ(m.dateCard.title, "05 Mar 2026 active date");
    EXPECT_TRUE(m.dateCard.offerClear);
    EXPECT_EQ(m.dateCard.chips, (std::vector<std::string>{"Received 0", "GTC In 0", "Sale 3"}));
    EXPECT_EQ(m.reportTitle, "Counter Stock Report");
    EXPECT_EQ(m.healthTitle, "Counter Stock health");
    EXPECT_EQ(m.health.at(1), (StockHealthMetric{"Total Qty", "5", "▥", "#2F6FED"}));

    page._selectLocation("godown");
    EXPECT_EQ(page.model().reportTitle, "Godown Stock Report");
    EXPECT_EQ(page.model().rows.at(0).closing, 10);
    // Two filters are changed so that Clear has both to undo. The search empties the rows while
    // noProducts stays false: the store has products, the filter just hides them, and the page
    // words the two cases differently.
    page._setHideZero(false);
    page._setSearch("zzz");
    EXPECT_TRUE(page.model().rows.empty());
    EXPECT_FALSE(page.model().noProducts);
    page._clearFilter();
    EXPECT_TRUE(page.model().hideZero);
    EXPECT_EQ(page.search(), "");
    EXPECT_EQ(page.model().rows.size(), 1u);
    EXPECT_EQ(page.model().location, "godown");  // Clear leaves the location
}

// Five actions give five guide titles in the order of the calls. Location and filter stay as they
// were, and the permission log stays empty, so the guide has to be asked before the permission is.
TEST(StockPageControllerTest, GuideModeShowsEntriesAndChangesNothing) {
    const StockFixture store;
    Script script;
    script.guideMode = true;
    StockPageController page(inputsOf(store), script.ports(), false);
    page._selectLocation("godown");
    page._setHideZero(false);
    page._clearFilter();
    ::lumbrisk::testing::run(page._printStockReport());
    ::lumbrisk::testing::run(page._printProductLedger(0));
    EXPECT_EQ(page.model().location, "counter");
    EXPECT_TRUE(page.model().hideZero);
    EXPECT_EQ(script.guides, (std::vector<std::string>{"Counter / Godown Stock", "Hide Zero Stock",
                                                       "Stock Date Filter", "Print Stock Report",
                                                       "Product Stock Ledger"}));
    EXPECT_TRUE(script.permissions.empty());
    EXPECT_TRUE(script.stockPrints.empty());
}

// Follows one permission through refusal, a successful print and a failed one. The order matters,
// as the logs pile up in one Script and the final lists are compared whole.
TEST(StockPageControllerTest, PrintsTheReportAndTheLedgerBehindThePermission) {
    const StockFixture store;
    Script script;
    StockPageController page(inputsOf(store), script.ports(), false);

    // A refusal prints nothing and the page adds no message of its own.
    script.allow = false;
    ::lumbrisk::testing::run(page._printStockReport());
    EXPECT_TRUE(script.stockPrints.empty());
    EXPECT_TRUE(script.snacks.empty());

    script.allow = true;
    ::lumbrisk::testing::run(page._printStockReport());
    ASSERT_EQ(script.stockPrints.size(), 1u);
    // The cells after the unit are opening, received, sale and closing: 8 - 3 = 5.
    EXPECT_EQ(script.stockPrints[0],
              (std::vector<BillingStockPrintRow>{{"Rice", "pcs", "8", "0", "3", "5"}}));
    EXPECT_EQ(script.printTitles[0], "Counter Stock Report | 05 Mar 2026 active date");
    // From here on the printer reports failure. The ledger request is still logged, and the page
    // answers with the "print failed" message.
    script.printed = false;
    ::lumbrisk::testing::run(page._printProductLedger(0));
    ASSERT_EQ(script.ledgers.size(), 1u);
    const StockLedgerPrintRequest& ledger = script.ledgers[0];
    EXPECT_EQ(ledger.subtitle, "Rice (Counter Stock)");
    EXPECT_EQ(ledger.title, "Product Stock Ledger");
    EXPECT_EQ(ledger.debitLabel, "Out");
    EXPECT_EQ(ledger.creditLabel, "In");
    EXPECT_EQ(ledger.closingText, "5");
    EXPECT_EQ(ledger.rows.size(), 1u);
    // Three requests for two printed jobs: the first was refused. The report and the ledger share
    // one permission key and differ only in the reason.
    EXPECT_EQ(script.permissions,
              (std::vector<std::string>{"printStockReport: print stock report",
                                        "printStockReport: print stock report",
                                        "printStockReport: print product stock ledger"}));
    EXPECT_EQ(script.snacks, (std::vector<std::string>{"Counter Stock report sent to printer.",
                                                       "Rice ledger print failed."}));

    // Two days back nothing moved: no rows, nothing to print.
    script.snacks.clear();
    // The rows are emptied by a search that matches no product; the period is still 05 Mar.
    page._setSearch("nothing like it");
    ::lumbrisk::testing::run(page._printStockReport());
    EXPECT_EQ(script.snacks, (std::vector<std::string>{"No stock rows to print."}));
}

// Goes through the export in its order: format dialog, save dialog, write, message. The file's
// bytes are compared exactly: lines are joined by a newline with none after the last, and
// quantities carry two decimals, unlike the printed rows.
TEST(StockPageControllerTest, ExportsAndSaysWhenTheWriteFails) {
    const StockFixture store;
    Script script;
    StockPageController page(inputsOf(store), script.ports(), false);
    ::lumbrisk::testing::run(page._exportStockReport());
    EXPECT_EQ(script.saveDialogs,
              (std::vector<std::string>{
                  "Export Counter Stock Report",
                  "Save Counter Stock Stock Report | counter_stock_stock_report.csv | csv"}));
    ASSERT_EQ(script.written.size(), 1u);
    EXPECT_EQ(script.written[0].first, "/exports/counter.csv");
    EXPECT_EQ(script.written[0].second,
              "Product,Category,Unit,Opening,Received,Sale/Out,Closing\n"
              "Rice,Grains,pcs,8.00,0.00,3.00,5.00");
    EXPECT_EQ(script.snacks.back(), "Counter Stock report saved to /exports/counter.csv");

    // The dialogs still succeed, so it is the exception from writeFile alone that has to turn into
    // the failure message and not escape from the task.
    script.writeFails = true;
    ::lumbrisk::testing::run(page._exportStockReport());
    EXPECT_EQ(script.snacks.back(), "Failed to export stock report.");

    // A cancelled format or save dialog does nothing.
    script.snacks.clear();
    // First only the save dialog is cancelled, then the format dialog too, so each of the two
    // early ways out is taken once.
    script.path.reset();
    ::lumbrisk::testing::run(page._exportStockReport());
    script.format.reset();
    ::lumbrisk::testing::run(page._exportStockReport());
    EXPECT_TRUE(script.snacks.empty());
}

TEST(StockPageControllerTest, PurchaseHistoryModeListsTheLocationsPurchases) {
    const StockFixture store;
    Script script;
    StockPageInputs in = inputsOf(store);
    // The page opens on the active date, and the fixture's only purchase is on 04 Mar; with 05 Mar
    // even the godown's list would be empty.
    in.activeDate = StockFixture::at(4, 0);
    StockPageController page(std::move(in), script.ports(), true);
    EXPECT_EQ(page.model().searchLabel, "Search purchase by supplier or item");
    EXPECT_TRUE(page.model().purchases.tiles.empty());  // the counter had none
    // Unlike the stock report, which offers Clear as soon as it opens.
    EXPECT_FALSE(page.model().dateCard.offerClear);
    page._selectLocation("godown");
    ASSERT_EQ(page.model().purchases.tiles.size(), 1u);
    EXPECT_EQ(page.model().healthTitle, "Godown Stock purchase control");
    // The amount is the purchase's 20 at a rate of 40, so 800.
    EXPECT_EQ(page.model().dateCard.chips,
              (std::vector<std::string>{"1 purchases", "Qty 20", "Rs 800"}));
}

// ---- The page offscreen

QWidget* visible(QWidget& root, const char* name) {
    // Several widgets may carry the same name, for instance on parts of the page that are not
    // showing, so the first one on screen is taken. isVisible is false until the page has been
    // shown, so call this after show(). The result is null when none is visible, which tests also
    // use to check that something is gone.
    for (QWidget* widget : root.findChildren<QWidget*>(QString::fromUtf8(name))) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

TEST(StockPageViewTest, MainPathSwitchesLocationHidesZeroAndShowsAlerts) {
    StockFixture store;
    // Oil has 1 against a counter minimum of 3, so it is low at the counter. No godown minimum is
    // set, which is why the banner goes away after the switch to the godown.
    BillingProduct oil = StockFixture::product("p2", "Oil", 1, 0);
    oil.counterMinimumStock = 3;
    store.products.push_back(oil);
    store.products.push_back(StockFixture::product("p3", "Atta", 0, 0));
    Script script;
    StockPageView page(inputsOf(store), script.ports(), false);
    page.resize(1100, 900);
    page.show();

    auto* list = qobject_cast<QListView*>(visible(page, "stockReportList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 2);  // Atta has nothing and is hidden
    // Rows span the list's width; it never scrolls sideways.
    EXPECT_GE(list->visualRect(list->model()->index(0, 0)).width(), list->viewport()->width() - 1);
    auto* alert = qobject_cast<QLabel*>(visible(page, "stockAlertBanner"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "⚠ Counter Stock alert: 1 item below minimum. Oil (1/3)");
    EXPECT_EQ(qobject_cast<QLabel*>(visible(page, "stockReportTitle"))->text(),
              "Counter Stock Report");

    auto* hideZero = qobject_cast<QCheckBox*>(visible(page, "hideZeroSwitch"));
    ASSERT_NE(hideZero, nullptr);
    // With the filter off Atta joins Rice and Oil, so three rows.
    hideZero->click();
    EXPECT_EQ(list->model()->rowCount(), 3);

    auto* godown = visible(page, "godownStockCard");
    ASSERT_NE(godown, nullptr);
    // Sends the card's signal directly, so this covers what the page does with a choice and not
    // how the card takes the mouse or keys. The key test below covers the latter.
    emit static_cast<StockLocationCard*>(godown)->clicked();
    EXPECT_EQ(qobject_cast<QLabel*>(visible(page, "stockReportTitle"))->text(),
              "Godown Stock Report");
    EXPECT_EQ(visible(page, "stockAlertBanner"), nullptr);
    auto* card = static_cast<DateRangeFilterCard*>(visible(page, "stockDateCard"));
    ASSERT_NE(card, nullptr);
    // Only the supplier return of 2 falls on 05 Mar in the godown; the purchase and the transfer
    // belong to the day before.
    EXPECT_EQ(card->content().chips,
              (std::vector<std::string>{"Received 0", "GTC Out 0", "Return 2", "Sale 0"}));

    // A search that finds nothing shows the filtered empty state.
    page.controller()._setSearch("zzz");
    auto* empty = qobject_cast<QLabel*>(visible(page, "emptyTitle"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "No stock rows found");
    // With no rows there is nothing to print, so the button is off as well as the list being
    // empty.
    EXPECT_FALSE(qobject_cast<QPushButton*>(visible(page, "printStockReport"))->isEnabled());
}

// Shows `page` at a desktop size as the active window, for keys.
bool shownActive(QWidget& page) {
    page.resize(1100, 900);
    page.show();
    // Qt gives keyboard focus only within the active window, so without this focusWidget() would
    // not follow the Tab keys. The wait can time out and return false, hence the ASSERT in the
    // callers.
    QApplication::setActiveWindow(&page);
    return QTest::qWaitForWindowActive(&page);
}

// By keys alone: Tab reaches both location cards, Enter or Space choose
// one as a tap does, and Tab goes on to the godown report's Print and
// Export.
TEST(StockPageViewTest, TheLocationCardsAndTheGodownReportAreReachedByKeys) {
    StockFixture store;
    Script script;
    StockPageView page(inputsOf(store), script.ports(), false);
    ASSERT_TRUE(shownActive(page));
    qobject_cast<QCheckBox*>(visible(page, "hideZeroSwitch"))->click();
    QWidget* counter = visible(page, "counterStockCard");
    QWidget* godown = visible(page, "godownStockCard");
    // Looks the label up anew each time, so it reads the title that is on screen after the latest
    // key.
    const auto title = [&page] {
        return qobject_cast<QLabel*>(visible(page, "stockReportTitle"))->text();
    };
    counter->setFocus(Qt::TabFocusReason);
    QTest::keyClick(counter, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), godown);
    QTest::keyClick(godown, Qt::Key_Return);
    EXPECT_EQ(title(), "Godown Stock Report");
    QTest::keyClick(godown, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(counter, Qt::Key_Space);
    EXPECT_EQ(title(), "Counter Stock Report");
    // The keypad's Enter has a key code of its own, apart from Key_Return, so it is tried
    // separately. The counter is already chosen here, and choosing it again must leave it so.
    QTest::keyClick(counter, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(title(), "Counter Stock Report");
    QTest::keyClick(counter, Qt::Key_Tab);
    QTest::keyClick(godown, Qt::Key_Space);
    ASSERT_EQ(title(), "Godown Stock Report");

    // Tab on from the card to the report's Print, then Export.
    std::vector<std::string> reached;
    // Each Tab goes to whatever has the focus at that moment, so the number of stops in between
    // may change freely. The limit of 40 makes a broken tab order fail the test instead of looping
    // for ever.
    for (int tabs = 0; tabs < 40 && reached.size() < 2; ++tabs) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused->objectName() == "printStockReport" ||
            focused->objectName() == "exportStockReport") {
            reached.push_back(focused->objectName().toStdString());
            // Pressed as soon as it is reached, so the print and export logs below prove that the
            // keys work the buttons and do not merely land on them.
            QTest::keyClick(focused, Qt::Key_Space);
        }
    }
    EXPECT_EQ(reached, (std::vector<std::string>{"printStockReport", "exportStockReport"}));
    // Lets the work started by the key presses finish before the logs are read.
    testing::spinEventLoop();
    ASSERT_EQ(script.printTitles.size(), 1u);
    // The first 19 characters are the title alone, without the " | " and period that Script adds.
    EXPECT_EQ(script.printTitles[0].substr(0, 19), "Godown Stock Report");
    ASSERT_FALSE(script.saveDialogs.empty());
    EXPECT_EQ(script.saveDialogs[0], "Export Godown Stock Report");
}

// The rows take the keys: Tab from Export enters the list, the row the keys
// rest on shows the focus ring, and Enter or Space print its ledger as the
// row's print button does.
TEST(StockPageViewTest, TheRowsTakeTheKeysAndPrintTheirLedger) {
    StockFixture store;
    store.products.push_back(StockFixture::product("p2", "Oil", 4, 0));
    Script script;
    StockPageView page(inputsOf(store), script.ports(), false);
    ASSERT_TRUE(shownActive(page));
    auto* list = qobject_cast<QListView*>(visible(page, "stockReportList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    QWidget* exportButton = visible(page, "exportStockReport");
    exportButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(exportButton, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // Entering the list by Tab must also give it a current row, or Enter would have nothing to act
    // on.
    ASSERT_EQ(list->currentIndex().row(), 0);

    // The ring is drawn along the keyed row's left edge, not the other's.
    const QImage image = list->viewport()->grab().toImage();
    const QColor ring = currentTheme().focusRing;
    const auto ringAt = [&](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // Samples five pixels from the left edge at the row's mid height. The image is taken from
        // the viewport because visualRect gives viewport coordinates.
        for (int x = rect.left(); x <= rect.left() + 4; ++x) {
            const QColor pixel = image.pixelColor(x, rect.center().y());
            // Adds up the differences of the three channels, so a slightly blended ring still
            // counts: 10 off in each gives 30 and passes, 14 off in each gives 42 and does not.
            if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green()) +
                    std::abs(pixel.blue() - ring.blue()) <
                40) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(ringAt(0));
    EXPECT_FALSE(ringAt(1));

    // Names are read from the model, so the test holds whatever the sort order is. Enter prints
    // the first row, Down moves on, and Space prints the second.
    const std::string first = list->model()->index(0, 0).data().toString().toStdString();
    const std::string second = list->model()->index(1, 0).data().toString().toStdString();
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    testing::spinEventLoop();
    ASSERT_EQ(script.ledgers.size(), 2u);
    EXPECT_EQ(script.ledgers[0].subtitle, first + " (Counter Stock)");
    EXPECT_EQ(script.ledgers[1].subtitle, second + " (Counter Stock)");
}

// The strongest contrast any pixel of `area` reaches on `fill`: where a
// text is drawn, that of its ink.
double strongestInk(const QImage& image, const QRect& area, const QColor& fill) {
    // Text edges are blended with the fill, so single pixels may be weak; the maximum finds the
    // core of the strokes. An area left blank stays at the starting value and fails the checks
    // below.
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            best = std::max(best, contrast(image.pixelColor(x, y), fill));
        }
    }
    return best;
}

// In the light theme a negative or low row is marked with a light tint, not
// the dark band of the dark theme, and its name and closing read on it.
TEST(StockReportRowDelegateTest, MarkedRowsTakeTheLightThemesTint) {
    const ThemeColors& theme = currentTheme();
    // The expected tints are those of the light theme, so under a dark theme the test stops here
    // rather than fail on colours.
    ASSERT_GT(luminance(theme.surface), 0.5) << "these tests run in the light theme";
    const StateRowColours states = stateRowColours(true);
    struct Case {
        const char* what;
        bool negative;
        QColor fill;
    };
    const std::vector<Case> cases = {{"negative", true, states.dangerRow},
                                     {"low", false, states.warningRow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStandardItemModel model;
        auto* item = new QStandardItem(QStringLiteral("Basmati Rice"));
        // Exactly one of the two marks is set in each case. The closing text is the same in both,
        // so the fill has to come from the roles and not from the text.
        item->setData(c.negative, StockReportListModel::negativeRole);
        item->setData(!c.negative, StockReportListModel::lowRole);
        item->setData(QStringLiteral("-3 kg"), StockReportListModel::closingRole);
        item->setData(QStringLiteral("Grocery | kg"), StockReportListModel::subtitleRole);
        item->setData(QStringLiteral("O 2 R 0 S 5"), StockReportListModel::metricsRole);
        model.appendRow(item);
        QImage image(480, 80, QImage::Format_ARGB32);
        // The background starts as the plain surface colour, so a row left without its tint shows
        // up as a wrong pixel.
        image.fill(theme.surface);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 480, 80);
        option.font = QApplication::font();
        QPainter painter(&image);
        StockReportRowDelegate().paint(&painter, option, model.index(0, 0));
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        // A point near the left edge, clear of the two text areas checked below, so it shows the
        // bare fill.
        EXPECT_EQ(image.pixelColor(2, 40), c.fill);
        EXPECT_GT(luminance(c.fill), 0.7);
        EXPECT_GE(strongestInk(image, QRect(8, 4, 200, 24), c.fill), 4.5) << "name";
        EXPECT_GE(strongestInk(image, QRect(240, 4, 190, 72), c.fill), 4.5) << "closing";
    }
}

TEST(StockPageViewTest, ADashboardChangeRedrawsOnlyTheRowsItChanged) {
    StockFixture store;
    store.products.push_back(StockFixture::product("p2", "Oil", 4, 0));
    store.products.push_back(StockFixture::product("p3", "Atta", 6, 0));
    Script script;
    StockPageInputs in = inputsOf(store);
    StockPageView page(in, script.ports(), false);
    page.resize(1100, 900);
    page.show();
    auto* list = qobject_cast<QListView*>(visible(page, "stockReportList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 3);
    // Attached after the page has filled its list, so only signals from the later setInputs calls
    // are counted.
    const testing::ModelSignals seen(list->model());

    // The dashboard hands the same lists over again (another page's change).
    in.guideMode = true;
    page.setInputs(in);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_TRUE(seen.changedRows.empty());

    // A bill sells one Oil: the Oil row alone is redrawn.
    BillingBill bill = store.bills.front();
    bill.id = "b2";
    bill.billNumber = 2;
    bill.createdAt = StockFixture::at(5, 10);
    bill.items.front().productId = "p2";
    bill.items.front().productName = "Oil";
    bill.items.front().quantity = 1;
    // Bill and stock change together: Oil goes from 4 to 3 with a sale of 1, so its opening stays
    // 4 while its sale and closing change.
    store.bills.insert(store.bills.begin(), bill);
    store.products[1].counterStock = 3;
    // inputsOf makes new copies of all records, so each pointer differs from before. One changed
    // row therefore means that rows are compared by their content.
    page.setInputs(inputsOf(store));
    EXPECT_EQ(seen.resets, 0);
    ASSERT_EQ(seen.changedRows.size(), 1u);
    const QModelIndex changed = list->model()->index(seen.changedRows.front(), 0);
    EXPECT_EQ(list->model()->data(changed).toString(), QStringLiteral("Oil"));
    // The changed row is looked up through the model instead of being fixed, and its position also
    // indexes the controller's rows, as both keep the same order.
    EXPECT_EQ(page.controller().model().rows.at(static_cast<std::size_t>(changed.row())).sale, 1);
}

// Checks that tiles are kept and not rebuilt: the same widget pointer must stay at row 0, with its
// details still open, while the other purchase leaves the list and comes back.
TEST(StockPageViewTest, APurchaseHistorySearchKeepsThePanelsStillListed) {
    StockFixture store;
    BillingPurchase second = store.purchases.front();
    second.id = "pu2";
    second.supplierId = "s2";
    second.supplierName = "Mohan Foods";
    second.date = StockFixture::at(4, 15);
    store.purchases.push_back(second);
    Script script;
    StockPageInputs in = inputsOf(store);
    in.activeDate = StockFixture::at(4, 0);
    StockPageView page(std::move(in), script.ports(), true);
    page.resize(1100, 900);
    page.show();
    page.controller()._selectLocation("godown");
    PurchaseTileRows* tiles = page.purchaseTiles();
    ASSERT_EQ(tiles->count(), 2);
    QWidget* ravi = tiles->rowAt(0);
    ravi->findChild<QPushButton*>(QStringLiteral("purchaseTileHeader"))->click();
    // isVisibleTo asks only about the widgets between the details and the tile, so the answer does
    // not depend on what is hidden further out.
    EXPECT_TRUE(ravi->findChild<QWidget*>(QStringLiteral("purchaseDetails"))->isVisibleTo(ravi));

    page.controller()._setSearch("Ravi");
    ASSERT_EQ(tiles->count(), 1);
    EXPECT_EQ(tiles->rowAt(0), ravi);
    EXPECT_TRUE(ravi->findChild<QWidget*>(QStringLiteral("purchaseDetails"))->isVisibleTo(ravi));
    page.controller()._setSearch("");
    ASSERT_EQ(tiles->count(), 2);
    EXPECT_EQ(tiles->rowAt(0), ravi);
}

}  // namespace
}  // namespace lumbrisk
