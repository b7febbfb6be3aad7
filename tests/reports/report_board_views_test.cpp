/*
 * Turns one fixture day into board data, builds the Reports page widgets from it and reads them
 * back through object names, properties, sizes and mouse clicks. The figures pass from the store
 * through the report tables to the board builders, whose results the views take. Object names such
 * as "tileValue" are therefore part of what is tested, and renaming one in a view breaks the
 * lookups here. Tests that measure a layout show the widget and process events first. The fixture
 * uses qApp, so a QApplication must exist before its tests run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <algorithm>
#include <set>
#include <vector>

#include "reports/core/billing_report_tables.h"
#include "reports/core/report_analysis_boards.h"
#include "reports/core/report_page_panels.h"
#include "reports/report_fixture.h"
#include "reports/views/report_board_views.h"
#include "reports/views/report_board_widgets.h"
#include "support/colour_contrast.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using namespace report_test;

// The store and the report are built on the first call and shared by the later ones; both are
// const, so no test can change them for another. The store is declared first and so outlives the
// report built from it.
const BillingReportData& fixtureDay() {
    static const BillingStoreSnapshot store = dayStore();
    static const BillingReportData data = BillingReportTables::build(inputsOf(store, at(5, 0)));
    return data;
}

// The figures are passed by position, so their order has to follow the fields of the type that
// keyFigures takes.
ReportKpiPanelData fixtureKpi() {
    const BillingReportData& d = fixtureDay();
    const BillingReportFigures& f = d.figures;
    return ReportPagePanels::keyFigures({d.window.rangeLabel(), f.netSales, f.totalReceived,
                                         f.outstandingCredit, f.billCount, f.pendingBills,
                                         f.averageBill});
}

// Eight figures go in by position and five tiles come out, with the tips tile last, which the
// accent test relies on.
std::vector<BoardMetricTile> fixturePulse() {
    const BillingReportFigures& f = fixtureDay().figures;
    return ReportAnalysisBoards::pulse({f.netSales, f.billCount, f.outstandingCredit,
                                        f.pendingBills, f.collected, f.tips, f.discounts,
                                        f.discountedBills});
}

// The texts of the named labels under `root`, in layout order.
QStringList texts(const QWidget* root, const char* name) {
    QStringList out;
    // findChildren searches the whole subtree, and the result follows the order of the widget
    // tree, not positions measured on screen. Passing a single tile as root limits the search to
    // that tile.
    for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) {
        out << label->text();
    }
    return out;
}

// Lays the board out so that its tile grid is `gridWidth` wide and gives
// the number of tiles in each row.
std::vector<int> tileRows(QWidget* board, int gridWidth) {
    // The space around the grid is not known in advance, so the board is first laid out with 200
    // pixels to spare and measured. If a board of 840 leaves the grid 800, the surroundings take
    // 40, and a grid of 640 needs a board of 680. The layout has to run before each measurement,
    // hence show() and processEvents().
    board->resize(gridWidth + 200, 1200);
    board->show();
    QApplication::processEvents();
    const QWidget* grid = board->findChild<QWidget*>("boardTileGrid");
    const int around = board->width() - grid->width();  // card margins and border
    board->resize(gridWidth + around, 1200);
    QApplication::processEvents();
    // Guards the assumption that the space around the grid is the same at both widths; without it
    // a row count could belong to another width.
    EXPECT_EQ(grid->width(), gridWidth);
    std::vector<std::pair<int, int>> positions;
    for (const QWidget* tile : board->findChildren<BoardMetricTileView*>()) {
        // Positions are mapped to the board so that tiles can be compared whatever their direct
        // parent is.
        const QPoint at = tile->mapTo(board, QPoint(0, 0));
        positions.emplace_back(at.y(), at.x());
    }
    // Sorting by y and then x brings the tiles of a row together. Tops at 10, 10 and 60 then give
    // the rows {2, 1}; tiles count as one row only if their tops are exactly equal.
    std::sort(positions.begin(), positions.end());
    std::vector<int> rows;
    // No tile lies at -1, so the first one opens a row and rows.back() has something to count in.
    int lastY = -1;
    for (const auto& [y, x] : positions) {
        if (y != lastY) {
            rows.push_back(0);
            lastY = y;
        }
        ++rows.back();
    }
    board->hide();
    return rows;
}

class ReportBoardViewsTest : public ::testing::Test {
protected:
    // The theme belongs to the whole application, so it is set to light before each test of this
    // fixture, whatever an earlier test left behind.
    void SetUp() override { applyTheme(*qApp, true); }
};

// The average of Rs 45 is the net sales of Rs 90 over the 2 saved bills. The labels and values are
// compared as whole lists, so a missing, added or reordered tile fails too.
TEST_F(ReportBoardViewsTest, KeyFigurePanelShowsItsFourTiles) {
    ReportKpiPanelView panel(fixtureKpi());
    EXPECT_EQ(texts(&panel, "rangeLabel"), QStringList{"05 Mar 2026 active date"});
    EXPECT_EQ(texts(&panel, "tileLabel"),
              (QStringList{"Net Sales", "Received", "Receivable", "Avg Bill"}));
    EXPECT_EQ(texts(&panel, "tileValue"), (QStringList{"Rs 90", "Rs 75", "Rs 20", "Rs 45"}));
    EXPECT_EQ(texts(&panel, "tileCaption").front(), "2 saved bills");
}

// The break depends on the width of the grid, not of the board, and differs between boards. The
// key figures change from two columns to four between 640 and 641, which pins the limit to the
// pixel. The other boards are checked at a width on each side of their break, including the
// shorter last row when the tiles do not fill it.
TEST_F(ReportBoardViewsTest, TileRowsFollowTheWidth) {
    ReportKpiPanelView kpi(fixtureKpi());
    EXPECT_EQ(tileRows(&kpi, 640), (std::vector<int>{2, 2}));
    EXPECT_EQ(tileRows(&kpi, 641), (std::vector<int>{4}));

    ReportLifetimeBoardView pulse(fixturePulse());
    EXPECT_EQ(tileRows(&pulse, 500), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(tileRows(&pulse, 600), (std::vector<int>{3, 2}));

    const BillingReportData& d = fixtureDay();
    ProfitMarginBoardView profit(
        ReportAnalysisBoards::profitMargin(d.profitability, d.stockValuation, "L"));
    EXPECT_EQ(tileRows(&profit, 600), (std::vector<int>{4, 2}));
    EXPECT_EQ(tileRows(&profit, 560), (std::vector<int>{2, 2, 2}));
}

TEST_F(ReportBoardViewsTest, TilesTakeTheirAccentFromTheTheme) {
    ReportLifetimeBoardView pulse(fixturePulse());
    pulse.resize(600, 400);
    pulse.show();
    QApplication::processEvents();
    // The colour stays invalid if the theme has no accent named purple, and the comparison below
    // then fails instead of passing by chance.
    QColor purple;
    for (const auto& [name, color] : boardAccents(true)) {
        if (name == QLatin1String("purple")) {
            purple = color;
        }
    }
    const auto tiles = pulse.findChildren<BoardMetricTileView*>();
    ASSERT_EQ(tiles.size(), 5);
    const QWidget* tips = tiles.back();
    EXPECT_EQ(tips->property("accent").toString(), "purple");
    const QLabel* icon = tips->findChild<QLabel*>("boardIcon");
    ASSERT_NE(icon, nullptr);
    // The colour is read from the palette through the label's foreground role, so this checks what
    // is drawn and not just the accent name stored as a property.
    EXPECT_EQ(icon->palette().color(icon->foregroundRole()), purple);
    pulse.hide();
}

// With no lines both sides of the trial balance are zero and so agree, which is why the board is
// green. The six tiles stay in place even without records.
TEST_F(ReportBoardViewsTest, AccountingBoardWithNoRecords) {
    AccountingSnapshotBoardView board(
        ReportAnalysisBoards::accountingSnapshot(BillingAccountingSummary::fromLines({})));
    EXPECT_EQ(texts(&board, "balanceStatus"), QStringList{"Trial balance matched"});
    EXPECT_EQ(texts(&board, "lineCount"), QStringList{"0 lines"});
    EXPECT_EQ(texts(&board, "tileLabel"), (QStringList{"Cash Book", "UPI / Bank", "Receivable",
                                                       "Payable", "Sales", "Purchases"}));
    EXPECT_EQ(board.property("accent").toString(), "green");
}

TEST_F(ReportBoardViewsTest, ProfitTaxAndMoneyBoardsShowTheirParts) {
    const BillingReportData& d = fixtureDay();
    const BillingReportFigures& f = d.figures;
    // The boards from here on get the figures of the same day, so their amounts can be compared
    // across boards: the Rs 20 of credit and the Rs 75 received also stand on the key figure
    // panel.
    ProfitMarginBoardView profit(
        ReportAnalysisBoards::profitMargin(d.profitability, d.stockValuation, "L"));
    EXPECT_EQ(texts(&profit, "topItemsHeading"), QStringList{"Top Profit Items"});
    const auto items = profit.findChildren<QFrame*>("profitItemTile");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(texts(items[0], "tileValue") + texts(items[0], "tileMargin"),
              (QStringList{"Rs 50", "62.5%"}));
    // The right-hand figures keep their room beside a long name.
    profit.resize(600, 900);
    profit.show();
    QApplication::processEvents();
    const QLabel* value = items[0]->findChild<QLabel*>("tileValue");
    EXPECT_GE(value->width(), value->sizeHint().width());
    profit.hide();
    EXPECT_TRUE(texts(&profit, "purchaseRateNotice").isEmpty());

    TaxSummaryBoardView tax(ReportAnalysisBoards::taxSummary(d.tax, "L"));
    EXPECT_EQ(texts(&tax, "taxListHeading"),
              (QStringList{"Sales Output Rates", "Sales HSN Summary"}));
    EXPECT_EQ(texts(&tax, "tileLabel").size(), 4);

    // The bar counts in tenths of a percent, so a share of 100% is the value 1000.
    ReportMixCardView cash(ReportAnalysisBoards::mixCard("Cash", f.cashMix, f.cashShare,
                                                         BoardIcon::notes, BoardAccent::green));
    EXPECT_EQ(texts(&cash, "mixShare"), QStringList{"100%"});
    EXPECT_EQ(cash.findChild<QProgressBar*>("mixBar")->value(), 1000);

    // The labels list the cash column first and then the UPI column. The second one has no
    // "Refunds" line, so five labels come back and not six. The whole Rs 75 was received in cash.
    ReportReceiptBoardView receipts(ReportAnalysisBoards::receipts(
        {f.billCash, f.billUpi, f.cashRefunds, f.upiRefunds, f.cashCollections, f.upiCollections,
         f.totalCashReceived, f.totalUpiReceived, f.totalReceived}));
    EXPECT_EQ(texts(&receipts, "lineLabel"),
              (QStringList{"Bills", "Refunds", "Collections", "Bills", "Collections"}));
    EXPECT_EQ(texts(&receipts, "columnTotal"), (QStringList{"Rs 75", "Rs 0"}));

    ReportCreditBoardView credit(ReportAnalysisBoards::credit(
        {f.outstandingCredit, f.pendingBills, f.collected, f.collected, f.collectionCount, "L"}));
    EXPECT_EQ(texts(&credit, "creditBills"), QStringList{"1 bills"});
    EXPECT_EQ(texts(&credit, "metricValue"), (QStringList{"Rs 20", "Rs 10"}));

    ReportDiscountBoardView discount(ReportAnalysisBoards::discounts(
        {f.grossSales, f.discounts, f.netSales, f.discountedBills, f.averageDiscount}));
    EXPECT_EQ(texts(&discount, "metricLabel"), (QStringList{"Gross", "Discount", "Net"}));
}

// Twelve rows are two more than the card has tiles for, so ten are drawn and the last line counts
// the other two. An empty list must show its title and no tile at all.
TEST_F(ReportBoardViewsTest, SoldItemsCardShowsTenTilesAndTheRest) {
    std::vector<BillingSoldItemReportRow> rows;
    for (int rank = 1; rank <= 12; ++rank) {
        rows.push_back(
            {rank, "Item " + std::to_string(rank), "Snacks", "pcs", 20.0 - rank, 100, 2});
    }
    SoldItemsCardView card(ReportPagePanels::soldItems(rows, 200, 1200, "L"));
    EXPECT_EQ(card.findChildren<QFrame*>("soldItemTile").size(), 10);
    EXPECT_EQ(texts(&card, "rankBadge").front(), "#1");
    EXPECT_EQ(card.findChildren<QLabel*>("rankBadge").front()->property("accent").toString(),
              "gold");
    EXPECT_EQ(texts(&card, "moreItems"), QStringList{"+2 more items included in print report."});

    SoldItemsCardView empty(ReportPagePanels::soldItems({}, 0, 0, "L"));
    EXPECT_EQ(texts(&empty, "emptyTitle"), QStringList{"No sold items"});
    EXPECT_TRUE(empty.findChildren<QFrame*>("soldItemTile").isEmpty());
}

TEST_F(ReportBoardViewsTest, FocusTabsCallTheActionOnlyForAnotherFocus) {
    std::vector<ReportFocus> calls;
    // The action writes to calls by reference, so the vector is declared before the selector and
    // outlives it.
    ReportFocusSelectorView selector(ReportFocus::overview,
                                     [&calls](ReportFocus focus) { calls.push_back(focus); });
    const auto buttons = selector.findChildren<ReportFocusButton*>();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("▦  Overview"));
    EXPECT_TRUE(buttons[0]->isSelected());
    // A click on the tab that is already selected must not report anything, which spares the page
    // a needless change.
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_TRUE(calls.empty());
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<ReportFocus>{ReportFocus::activity});

    // The current focus is also set from outside. That has to move the selection without calling
    // the action, which the final count of one call confirms.
    selector.setCurrent(ReportFocus::activity);
    EXPECT_FALSE(buttons[0]->isSelected());
    EXPECT_TRUE(buttons[3]->isSelected());
    // The property is checked beside isSelected() because the two must not drift apart.
    EXPECT_EQ(buttons[3]->property("selected").toBool(), true);
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(calls.size(), 1u);
}

// The buttons are clicked a different number of times, once and twice, so callbacks wired the
// wrong way round would show in the counts.
TEST_F(ReportBoardViewsTest, SectionHeaderRunsPrintAndExport) {
    int printed = 0;
    int exported = 0;
    ReportSectionHeaderView header(
        {"Sold Items", "Paid and credit bill items"}, [&printed] { ++printed; },
        [&exported] { ++exported; });
    EXPECT_EQ(texts(&header, "headerTitle"), QStringList{"Sold Items"});
    QTest::mouseClick(header.findChild<QPushButton*>("printButton"), Qt::LeftButton);
    QTest::mouseClick(header.findChild<QPushButton*>("exportButton"), Qt::LeftButton);
    QTest::mouseClick(header.findChild<QPushButton*>("exportButton"), Qt::LeftButton);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(exported, 2);
}

TEST_F(ReportBoardViewsTest, LongValuesShrinkOrElideButKeepTheirText) {
    BoardText value("Rs 123456789012345", "boardValue", BoardText::Fit::shrink);
    BoardText caption("a caption far too long for the narrow tile it stands in", "boardCaption");
    value.resize(60, 30);
    caption.resize(60, 20);
    // A minimum width of 0 lets a layout make the tile narrower than its text; with a larger hint
    // a long amount would widen the whole grid.
    EXPECT_EQ(value.minimumSizeHint().width(), 0);
    EXPECT_EQ(caption.text(), "a caption far too long for the narrow tile it stands in");
    // Both paint without wrapping into a second line.
    EXPECT_FALSE(value.wordWrap());
    // grab() renders the widget, so the shrinking and the eliding are run at a width of 60 that
    // neither text fits.
    EXPECT_FALSE(value.grab().isNull());
    EXPECT_FALSE(caption.grab().isNull());
}

// Accent texts stand on the surface, on their 8 % tile fill and on their
// 10 % badge; the rank badges and the credit pill have their own pairs.
TEST(ReportBoardThemeTest, AccentTextsReadOnTheirTiles) {
    // The colours are asked for by theme, so both themes are checked without applying either to
    // the application.
    for (const bool light : {true, false}) {
        const ThemeColors c = themeColors(light);
        for (const auto& [name, accent] : boardAccents(light)) {
            if (name == QLatin1String("gold")) {
                continue;  // only the header bar, never text
            }
            const std::string what = name.toStdString() + (light ? " light" : " dark");
            EXPECT_GE(contrast(accent, c.surface), 4.5) << what;
            // The second argument of over() is an alpha out of 255: 20 is about 8 % and 26 about
            // 10 %. The 0x55 used for the pills is 85, a third, laid over white in both themes
            // because their text is black.
            EXPECT_GE(contrast(accent, over(accent, 20, c.surface)), 4.5) << what;
            EXPECT_GE(contrast(accent, over(accent, 26, c.surface)), 4.5) << what;
            EXPECT_GE(contrast(Qt::black, over(accent, 0x55, Qt::white)), 4.5) << what;  // pills
        }
    }
    const BoardRankColors rank = boardRankColors();
    EXPECT_GE(contrast(rank.onGold, rank.goldFill), 4.5);
    EXPECT_GE(contrast(rank.onCream, rank.creamFill), 4.5);
}

// With LUMBRISK_BOARD_SCREENSHOT set to a file path, the boards of the
// fixture day are drawn into that PNG for a look by eye.
TEST_F(ReportBoardViewsTest, ScreenshotOnRequest) {
    const QString path = qEnvironmentVariable("LUMBRISK_BOARD_SCREENSHOT");
    // Skipping reports the test as not run, where a plain return would count it as passed.
    if (path.isEmpty()) {
        GTEST_SKIP() << "LUMBRISK_BOARD_SCREENSHOT not set";
    }
    // Only the exact value "dark" selects the dark theme; an unset variable or another text gives
    // the light one.
    applyTheme(*qApp, qEnvironmentVariable("LUMBRISK_BOARD_THEME") != QLatin1String("dark"));
    const BillingReportData& d = fixtureDay();
    const BillingReportFigures& f = d.figures;
    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    // The layout hands the widgets added to it over to the page, so they are deleted with it at
    // the end of the test and need no delete of their own.
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(new ReportKpiPanelView(fixtureKpi()));
    // Nothing is clicked while the picture is made, so the selector and the header below get no
    // actions.
    layout->addWidget(new ReportFocusSelectorView(ReportFocus::overview, nullptr));
    layout->addWidget(new ReportSectionHeaderView({"Profit & Stock Value",
                                                   "Estimated margin using saved product "
                                                   "purchase rates"},
                                                  nullptr, nullptr));
    layout->addWidget(new ProfitMarginBoardView(ReportAnalysisBoards::profitMargin(
        d.profitability, d.stockValuation, d.window.rangeLabel())));
    layout->addWidget(
        new AccountingSnapshotBoardView(ReportAnalysisBoards::accountingSnapshot(d.accounting)));
    auto* mix = new QWidget;
    auto* mixRow = new QHBoxLayout(mix);
    mixRow->setContentsMargins(0, 0, 0, 0);
    mixRow->addWidget(new ReportMixCardView(ReportAnalysisBoards::mixCard(
        "Cash", f.cashMix, f.cashShare, BoardIcon::notes, BoardAccent::green)));
    mixRow->addWidget(new ReportMixCardView(ReportAnalysisBoards::mixCard(
        "UPI", f.upiMix, f.upiShare, BoardIcon::qrCode, BoardAccent::blue)));
    layout->addWidget(mix);
    layout->addWidget(new ReportReceiptBoardView(ReportAnalysisBoards::receipts(
        {f.billCash, f.billUpi, f.cashRefunds, f.upiRefunds, f.cashCollections, f.upiCollections,
         f.totalCashReceived, f.totalUpiReceived, f.totalReceived})));
    layout->addWidget(new ReportCreditBoardView(
        ReportAnalysisBoards::credit({f.outstandingCredit, f.pendingBills, f.collected, f.collected,
                                      f.collectionCount, d.window.rangeLabel()})));
    layout->addWidget(new ReportLifetimeBoardView(fixturePulse()));
    layout->addWidget(new SoldItemsCardView(ReportPagePanels::soldItems(
        d.soldItems, f.soldQuantity, f.soldAmount, d.window.rangeLabel())));
    layout->addWidget(new ReportGtcBoardView(
        ReportPagePanels::transfers(f.transferCount, f.movedQuantity, d.window.rangeLabel())));
    // The page is laid out once at its final width with height to spare, and only then asked for
    // the height it wants. The second resize trims the picture to its content, and the events in
    // between let the layout settle before it is drawn.
    page.resize(720, 2400);
    page.show();
    QApplication::processEvents();
    page.resize(720, page.sizeHint().height());
    QApplication::processEvents();
    // This is an EXPECT and not an ASSERT, so a failed save still goes on to the line that
    // restores the light theme.
    EXPECT_TRUE(page.grab().save(path));
    applyTheme(*qApp, true);
}

}  // namespace
}  // namespace lumbrisk
