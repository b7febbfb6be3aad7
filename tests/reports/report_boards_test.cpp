/*
 * Checks what the report boards show, comparing labels, amounts, captions and accent colours with
 * literal text. Most tests take the fixture day's snapshot through BillingReportTables, hand the
 * resulting figures to ReportPagePanels or ReportAnalysisBoards, and flatten the returned tiles
 * with the describe overloads. Edge cases such as zero revenue, NaN shares or an unbalanced ledger
 * skip the tables and pass hand-written figures straight to the builders. The only state the tests
 * share is one constant snapshot inside fixtureDay, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "reports/core/billing_report_tables.h"
#include "reports/core/report_analysis_boards.h"
#include "reports/core/report_board_kit.h"
#include "reports/core/report_page_panels.h"
#include "reports/report_fixture.h"

namespace lumbrisk {
namespace {

using namespace report_test;
using F = ReportBoardFormats;

// A tile as one readable line: label | value | caption | accent.
std::string describe(const BoardMetricTile& tile) {
    return tile.label + " | " + tile.value + " | " + tile.caption + " | " +
           std::string(boardAccentName(tile.accent));
}

// Keeps the tiles' order and number, so one comparison with a list of strings catches a missing,
// extra, moved or changed tile.
std::vector<std::string> describe(const std::vector<BoardMetricTile>& tiles) {
    std::vector<std::string> out;
    for (const auto& tile : tiles) {
        out.push_back(describe(tile));
    }
    return out;
}

// Small metrics have no caption, so the three parts are joined by plain spaces, as in "Pending Rs
// 20 orange".
std::string describe(const BoardSmallMetric& metric) {
    return metric.label + " " + metric.value + " " + std::string(boardAccentName(metric.accent));
}

// The icon is part of the line because tax tiles differ in it: percent for a GST rate, minusCircle
// for no tax, ticket for an HSN group.
std::string describe(const TaxSummaryTileData& tile) {
    return tile.title + " | " + tile.subtitle + " | " + tile.value + " | " +
           std::string(boardIconName(tile.icon)) + " " + std::string(boardAccentName(tile.accent));
}

// Builds a new report on each call, but from a snapshot made once on the first call. That snapshot
// is const and lives until the program ends; a test that needs other products must take its own
// copy from dayStore().
BillingReportData fixtureDay() {
    static const BillingStoreSnapshot store = dayStore();
    return BillingReportTables::build(inputsOf(store, at(5, 0)));
}

// Whole amounts lose their decimals and all others show exactly two, with the minus sign in front
// of "Rs". The choice depends on the amount before rounding: 0.004 is not whole, so it gives "Rs
// 0.00" and not "Rs 0".
TEST(ReportBoardFormatsTest, MoneyLabel) {
    // Compares equal to 0 but carries a sign bit, which plain number formatting would print as
    // "-0".
    const double negativeZero = -0.0;
    const struct {
        double amount;
        const char* label;
    } cases[] = {
        {1234.5, "Rs 1234.50"},
        {1200, "Rs 1200"},
        {-12.25, "-Rs 12.25"},
        {0.004, "Rs 0.00"},
        {15, "Rs 15"},
        {0, "Rs 0"},
        {negativeZero, "Rs 0"},
        {-1500, "-Rs 1500"},
        {0.125, "Rs 0.13"},  // an exact tie goes away from zero
        {-0.125, "-Rs 0.13"},
        {2.675, "Rs 2.67"},             // just below the tie in binary
        {1e7 + 0.5, "Rs 10000000.50"},  // no grouping
    };
    for (const auto& c : cases) {
        // EXPECT_EQ carries on after a failure, and the streamed amount names the row that failed,
        // so one wrong case doesn't hide the others.
        EXPECT_EQ(F::_moneyLabel(c.amount), c.label) << c.amount;
    }
}

// Differs from the money label in two ways: it rounds to whole rupees, and the minus sign comes
// after "Rs". Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The sign goes when the
// result is zero, as with -0.4.
TEST(ReportBoardFormatsTest, RupeeTextHasNoDecimalsAndKeepsItsSign) {
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {120, "Rs 120"}, {-120, "Rs -120"}, {2.5, "Rs 3"},       {-2.5, "Rs -3"},   {0.49, "Rs 0"},
        {-0.4, "Rs 0"},  {-0.0, "Rs 0"},    {1440.5, "Rs 1441"}, {35.499, "Rs 35"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::_rupeeText(c.amount), c.text) << c.amount;
    }
    EXPECT_EQ(F::_oneDecimal(23.65), "23.6");  // 23.65 lies below the tie in binary
    // Rounds to zero, so the minus sign must go here too, or the text would be "-0.0".
    EXPECT_EQ(F::_oneDecimal(-0.04), "0.0");
}

// Tile width is the total width less the gaps, divided by the number of columns. At 640 the key
// figures have two columns and one gap of 8: (640 - 8) / 2 = 316. Breakpoints are strict, so 640
// itself still gets two columns and 641 gets four.
TEST(BoardGridTest, WidthBreakpoints) {
    const struct {
        BoardGrid grid;
        double width;
        std::size_t tiles;
        // Tiles in each row from the top down; the last row takes what is left, so 5 tiles in two
        // columns give 2, 2, 1.
        std::vector<int> rows;
        double tileWidth;
    } cases[] = {
        // Key figures: four above 640, else two; 8 apart.
        {BoardGrid::keyFigures(), 640, 4, {2, 2}, 316},
        {BoardGrid::keyFigures(), 641, 4, {4}, (641 - 24) / 4.0},
        // Profit, tax and day close tiles: four above 560.
        {BoardGrid::metricTiles(), 600, 6, {4, 2}, 142.5},
        {BoardGrid::metricTiles(), 560, 6, {2, 2, 2}, 275},
        {BoardGrid::metricTiles(), 561, 4, {4}, (561 - 30) / 4.0},
        // Account tiles: three above 560.
        {BoardGrid::accountTiles(), 561, 8, {3, 3, 2}, (561 - 20) / 3.0},
        {BoardGrid::accountTiles(), 560, 6, {2, 2, 2}, 275},
        // Business pulse: three above 520.
        {BoardGrid::pulseTiles(), 500, 5, {2, 2, 1}, 245},
        {BoardGrid::pulseTiles(), 520, 5, {2, 2, 1}, 255},
        {BoardGrid::pulseTiles(), 600, 5, {3, 2}, 580 / 3.0},
        // No tiles, no rows; no room, no negative width.
        {BoardGrid::pulseTiles(), 600, 0, {}, 580 / 3.0},
        {BoardGrid::metricTiles(), 0, 1, {1}, 0},
    };
    for (const auto& c : cases) {
        // The row counts need the number of tiles, but the tile width depends on the total width
        // alone. A short last row therefore keeps the column width, and a grid without tiles still
        // has one. At width 0 the two-column sum would be (0 - 10) / 2 = -5, which is held at 0.
        EXPECT_EQ(c.grid.rowCounts(c.tiles, c.width), c.rows) << c.width;
        EXPECT_DOUBLE_EQ(c.grid.tileWidth(c.width), c.tileWidth) << c.width;
    }
}

// The fixture day: bills #1 (paid, cash 55 with a tip of 5) and #2 (credit,
// 60 less a discount of 10, 20 paid), a cash refund of 10, a cash
// collection of 10.
TEST(ReportPagePanelsTest, KeyFiguresOfTheFixtureDay) {
    const BillingReportData data = fixtureDay();
    const BillingReportFigures& f = data.figures;
    // The braced list fills the input by position. Several neighbours are amounts, so two swapped
    // figures would still compile and only show up as wrong text below.
    const ReportKpiPanelData panel = ReportPagePanels::keyFigures(
        {data.window.rangeLabel(), f.netSales, f.totalReceived, f.outstandingCredit, f.billCount,
         f.pendingBills, f.averageBill});
    EXPECT_EQ(panel.rangeLabel, "05 Mar 2026 active date");
    // Net sales are 50 + 50 less the refund of 10, which makes 90, and 90 over 2 bills gives the
    // average of 45. Received is 55 + 20 + 10 - 10 = 75. Receivable is the 30 left on bill #2 less
    // the collection of 10. Captions have no singular form, hence "1 credit bills".
    EXPECT_EQ(describe(panel.tiles), (std::vector<std::string>{
                                         "Net Sales | Rs 90 | 2 saved bills | darkGreen",
                                         "Received | Rs 75 | sales + collections | green",
                                         "Receivable | Rs 20 | 1 credit bills | orange",
                                         "Avg Bill | Rs 45 | net sales / bills | blue",
                                     }));

    // Nothing outstanding: the Receivable tile turns green.
    const ReportKpiPanelData settled = ReportPagePanels::keyFigures({"L", 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(describe(settled.tiles[2]), "Receivable | Rs 0 | 0 credit bills | green");
}

// The mix and the receipts count cash differently. The mix amount of 65 equals the bill cash of 75
// less the refund of 10, while the receipt total also takes in the collection of 10 and comes to
// 75.
TEST(ReportAnalysisBoardsTest, PaymentMixAndReceiptsOfTheFixtureDay) {
    const BillingReportFigures f = fixtureDay().figures;
    const ReportMixCardData cash = ReportAnalysisBoards::mixCard(
        "Cash", f.cashMix, f.cashShare, BoardIcon::notes, BoardAccent::green);
    const ReportMixCardData upi = ReportAnalysisBoards::mixCard(
        "UPI", f.upiMix, f.upiShare, BoardIcon::qrCode, BoardAccent::blue);
    EXPECT_EQ(cash.share + " " + cash.amount, "100% Rs 65");
    EXPECT_DOUBLE_EQ(cash.fill, 1.0);
    EXPECT_EQ(upi.share + " " + upi.amount, "0% Rs 0");
    EXPECT_DOUBLE_EQ(upi.fill, 0.0);

    const ReportReceiptBoardData board = ReportAnalysisBoards::receipts(
        {f.billCash, f.billUpi, f.cashRefunds, f.upiRefunds, f.cashCollections, f.upiCollections,
         f.totalCashReceived, f.totalUpiReceived, f.totalReceived});
    EXPECT_EQ(board.title, "Receipt Reconciliation");
    EXPECT_EQ(board.subtitle, "Total received Rs 75");
    // The cash refund shows negated in the cash column only.
    EXPECT_EQ(
        board.columns[0],
        (ReceiptColumnData{"Cash",
                           {{"Bills", "Rs 75"}, {"Refunds", "Rs -10"}, {"Collections", "Rs 10"}},
                           "Rs 75",
                           BoardAccent::green}));
    // A column without refunds has no "Refunds" line at all, but "Collections" stays even at zero.
    EXPECT_EQ(board.columns[1],
              (ReceiptColumnData{
                  "UPI", {{"Bills", "Rs 0"}, {"Collections", "Rs 0"}}, "Rs 0", BoardAccent::blue}));
}

// The share is held between 0 and 1 for both the percent text and the fill, while the amount is
// shown as given: a share of 1.2 reads "100%" beside the full Rs 900. Only the text is rounded, so
// 0.125 reads "13%" but still fills 0.125. NaN counts as 0; it fails every ordering comparison, so
// a plain clamp would let it through.
TEST(ReportAnalysisBoardsTest, MixCardHoldsItsShareButNotItsAmount) {
    const struct {
        double amount;
        double share;
        const char* text;
        double fill;
    } cases[] = {
        {0, 0, "0% Rs 0", 0},
        {640, 0.64, "64% Rs 640", 0.64},
        {1, 0.125, "13% Rs 1", 0.125},  // 12.5 goes away from zero
        {900, 1.2, "100% Rs 900", 1},
        {-300, -0.2, "0% Rs -300", 0},
        {5, std::numeric_limits<double>::quiet_NaN(), "0% Rs 5", 0},
    };
    for (const auto& c : cases) {
        const ReportMixCardData card = ReportAnalysisBoards::mixCard(
            "Cash", c.amount, c.share, BoardIcon::notes, BoardAccent::green);
        EXPECT_EQ(card.share + " " + card.amount, c.text) << c.share;
        EXPECT_DOUBLE_EQ(card.fill, c.fill) << c.share;
    }
}

TEST(ReportAnalysisBoardsTest, UpiRefundOnlyShowsInTheUpiColumn) {
    // The inputs run in cash and UPI pairs: bills, refunds, collections, then the totals and the
    // overall total. UPI here is 200 - 250 + 50 = 0, matching the total passed for it.
    const ReportReceiptBoardData board =
        ReportAnalysisBoards::receipts({100, 200, 0, 250, 0, 50, 100, 0, 100});
    // Just "Bills" and "Collections", as the cash refund is 0.
    EXPECT_EQ(board.columns[0].lines.size(), 2u);
    EXPECT_EQ(board.columns[1].lines,
              (std::vector<ReceiptLineData>{
                  {"Bills", "Rs 200"}, {"Refunds", "Rs -250"}, {"Collections", "Rs 50"}}));
}

TEST(ReportAnalysisBoardsTest, CreditBoard) {
    const BillingReportData data = fixtureDay();
    const BillingReportFigures& f = data.figures;
    // The collected amount fills two slots and appears twice on the board: as "Rs 10" in the
    // metric and, always with two decimals, as "Rs 10.00" in the note.
    const ReportCreditBoardData board =
        ReportAnalysisBoards::credit({f.outstandingCredit, f.pendingBills, f.collected, f.collected,
                                      f.collectionCount, data.window.rangeLabel()});
    EXPECT_EQ(board.title, "Credit Control");
    EXPECT_EQ(board.badge, "1 bills");
    EXPECT_EQ(describe(board.metrics[0]), "Pending Rs 20 orange");
    EXPECT_EQ(describe(board.metrics[1]), "Collected Rs 10 green");
    EXPECT_EQ(board.note, "05 Mar 2026 active date collections: Rs 10.00 from 1 entries");

    // Unlike the Receivable key figure, the Pending metric stays orange when nothing is owed.
    const ReportCreditBoardData none = ReportAnalysisBoards::credit({0, 0, 0, 0, 0, "L"});
    EXPECT_EQ(none.badge, "0 bills");
    EXPECT_EQ(describe(none.metrics[0]) + ", " + describe(none.metrics[1]),
              "Pending Rs 0 orange, Collected Rs 0 green");
    EXPECT_EQ(none.note, "L collections: Rs 0.00 from 0 entries");
}

TEST(ReportAnalysisBoardsTest, DiscountBoard) {
    const BillingReportFigures f = fixtureDay().figures;
    // Net sales arrive ready-made: the gross 110 less the discount of 10 and the cash refund of 10
    // gives 90.
    const ReportDiscountBoardData board = ReportAnalysisBoards::discounts(
        {f.grossSales, f.discounts, f.netSales, f.discountedBills, f.averageDiscount});
    EXPECT_EQ(board.title, "Discount Tracking");
    EXPECT_EQ(board.subtitle, "Gross sales minus discounts equals net sales");
    EXPECT_EQ(describe(board.metrics[0]) + ", " + describe(board.metrics[1]) + ", " +
                  describe(board.metrics[2]),
              "Gross Rs 110 darkGreen, Discount Rs 10 orange, Net Rs 90 blue");
    EXPECT_EQ(board.summary, "1 discounted bills | Avg discount Rs 10");

    EXPECT_EQ(ReportAnalysisBoards::discounts({50, 0, 50, 0, 0}).summary,
              "0 discounted bills | Avg discount Rs 0");
    EXPECT_EQ(ReportAnalysisBoards::discounts({500, 210, 290, 6, 35}).summary,
              "6 discounted bills | Avg discount Rs 35");
}

TEST(ReportAnalysisBoardsTest, PulseTiles) {
    const BillingReportFigures f = fixtureDay().figures;
    // The tiles don't follow the order of the inputs: the discount figures are passed last but
    // shown second. The tip of 5 has its own tile and is no part of the Rs 90 of sales.
    const std::vector<BoardMetricTile> tiles =
        ReportAnalysisBoards::pulse({f.netSales, f.billCount, f.outstandingCredit, f.pendingBills,
                                     f.collected, f.tips, f.discounts, f.discountedBills});
    EXPECT_EQ(describe(tiles), (std::vector<std::string>{
                                   "Range Sales | Rs 90 | 2 bills after discount | darkGreen",
                                   "Discounts | Rs 10 | 1 discounted bills | amber",
                                   "Net Credit | Rs 20 | 1 pending bills | orange",
                                   "Collected | Rs 10 | selected range | blue",
                                   "Waiter Tips | Rs 5 | kept outside sales | purple",
                               }));
}

// Tea sells 2 (rate 10, purchase rate 4) on #1 and one comes back from the
// day before; Bun sells 1 on #1 and 2 on #2 (rate 30, purchase rate 10) with
// the bill's discount of 10. Revenue 10 + 80, known cost 4 + 30.
TEST(ReportAnalysisBoardsTest, ProfitBoardOfTheFixtureDay) {
    const BillingReportData data = fixtureDay();
    const ProfitMarginBoardData board = ReportAnalysisBoards::profitMargin(
        data.profitability, data.stockValuation, data.window.rangeLabel());
    // Gross profit is 90 - 34 = 56, and 56 / 90 gives 62.2%. Expenses of 100 turn that into -44,
    // or -48.9% of revenue, and the loss makes the tile red. The stock value is the sum of the two
    // parts in its caption, 300 + 80.
    EXPECT_EQ(describe(board.tiles), (std::vector<std::string>{
                                         "Revenue | Rs 90 | 05 Mar 2026 active date | darkGreen",
                                         "Known Cost | Rs 34 | from purchase rates | orange",
                                         "Expenses | Rs 100 | operating costs | red",
                                         "Gross Profit | Rs 56 | 62.2% margin | green",
                                         "Net Profit | -Rs 44 | -48.9% after expenses | red",
                                         "Stock Value | Rs 380 | C Rs 300 / G Rs 80 | blue",
                                     }));
    EXPECT_FALSE(board.purchaseRateNotice.has_value());
    // Stops the test here if the size is wrong, since the lines below index into the list.
    ASSERT_EQ(board.topItems.size(), 2u);
    // Bun leads because its profit is 80 - 30 = 50 against Tea's 10 - 4 = 6. Its margin is 50 / 80
    // = 62.5%.
    EXPECT_EQ(board.topItems[0].name, "Bun");
    EXPECT_EQ(board.topItems[0].detail, "Qty 3 | Sales Rs 80 | Cost Rs 30");
    EXPECT_EQ(board.topItems[0].profit + " " + board.topItems[0].margin, "Rs 50 62.5%");
    EXPECT_EQ(board.topItems[0].badgeIcon, BoardIcon::risingTrend);
}

TEST(ReportAnalysisBoardsTest, ProfitBoardWithMissingPurchaseRates) {
    // A separate, changeable snapshot, so the changes below can't reach the one that fixtureDay
    // shares with other tests.
    BillingStoreSnapshot store = dayStore();
    // The snapshot holds products through pointers, so Bun is copied, changed and put back as a
    // new object instead of being edited in place.
    BillingProduct bun = *store.products[1];
    bun.purchasePrice.reset();
    store.products[1] = shared(bun);
    BillingProduct water;
    water.id = "p-water";
    water.name = "Water";
    // Water has stock, no purchase price and no sales. It therefore counts among the 2 stock
    // products in the notice, together with Bun, but not as a sold item.
    water.counterStock = 4;
    store.products.push_back(shared(water));
    const BillingReportData data = BillingReportTables::build(inputsOf(store, at(5, 0)));
    const ProfitMarginBoardData board =
        ReportAnalysisBoards::profitMargin(data.profitability, data.stockValuation, "L");
    EXPECT_EQ(board.purchaseRateNotice,
              "1 sold items and 2 stock products need purchase rates for exact margin.");
    // Bun's cost is unknown: left out of the known cost, flagged on its tile.
    EXPECT_EQ(describe(board.tiles[1]), "Known Cost | Rs 4 | from purchase rates | orange");
    // Finds Bun by name, so the test doesn't depend on where an item with unknown cost is ranked.
    const auto bunTile = std::find_if(board.topItems.begin(), board.topItems.end(),
                                      [](const auto& tile) { return tile.name == "Bun"; });
    // Must come before the iterator is used, because reading through end() is undefined behaviour.
    ASSERT_NE(bunTile, board.topItems.end());
    EXPECT_FALSE(bunTile->costKnown);
    EXPECT_EQ(bunTile->badgeIcon, BoardIcon::highPriority);
    EXPECT_EQ(bunTile->badgeAccent, BoardAccent::orange);
}

// With no revenue there is nothing to divide by, so both margins read "0.0%", even beside a loss
// of 250. A gross profit of exactly 0 still counts as green.
TEST(ReportAnalysisBoardsTest, ProfitBoardWithoutSales) {
    const BillingProfitabilitySummary summary({}, 250);
    const BillingStockValuationSummary stock({});
    const ProfitMarginBoardData board = ReportAnalysisBoards::profitMargin(summary, stock, "L");
    EXPECT_EQ(describe(board.tiles), (std::vector<std::string>{
                                         "Revenue | Rs 0 | L | darkGreen",
                                         "Known Cost | Rs 0 | from purchase rates | orange",
                                         "Expenses | Rs 250 | operating costs | red",
                                         "Gross Profit | Rs 0 | 0.0% margin | green",
                                         "Net Profit | -Rs 250 | 0.0% after expenses | red",
                                         "Stock Value | Rs 0 | C Rs 0 / G Rs 0 | blue",
                                     }));
    EXPECT_TRUE(board.topItems.empty());
    EXPECT_FALSE(board.purchaseRateNotice.has_value());
}

// Item i earns 50 + i, so the rows arrive with the lowest profit first and the board has to sort
// them: "Item 5" with 55 comes out on top. Four of the seven rows are kept.
TEST(ReportAnalysisBoardsTest, TopProfitItemsAreFourAtMostAndLossesRed) {
    std::vector<BillingProfitabilityRow> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back({"Item " + std::to_string(i), "C", 2, 100.0 + i, 50, true});
    }
    rows.push_back({"Loss", "C", 12, 1060, 1100.5, true});
    const ProfitMarginBoardData board = ReportAnalysisBoards::profitMargin(
        BillingProfitabilitySummary(rows, 0), BillingStockValuationSummary({}), "L");
    ASSERT_EQ(board.topItems.size(), 4u);
    EXPECT_EQ(board.topItems[0].name, "Item 5");

    // Built directly from the row, as a loss doesn't reach the top four here. The profit is 1060 -
    // 1100.5 = -40.5, which rounds away from zero to -41, and -40.5 / 1060 gives -3.8%. Item tiles
    // put the minus sign after "Rs", unlike the board's own profit tiles.
    const ProfitItemTileData loss = ReportAnalysisBoards::profitItem(rows.back());
    EXPECT_EQ(loss.detail, "Qty 12 | Sales Rs 1060 | Cost Rs 1101");
    EXPECT_EQ(loss.profit + " " + loss.margin, "Rs -41 -3.8%");
    EXPECT_EQ(loss.profitAccent, BoardAccent::red);
}

TEST(ReportAnalysisBoardsTest, AccountingBoardOfTheFixtureDay) {
    const AccountingSnapshotBoardData board =
        ReportAnalysisBoards::accountingSnapshot(fixtureDay().accounting);
    EXPECT_TRUE(board.balanced);
    EXPECT_EQ(board.status, "Trial balance matched");
    EXPECT_EQ(board.border, BoardAccent::green);
    // Cash: 55 + 20 + 10 in, 10 refunded and 100 of rent out.
    EXPECT_EQ(describe(board.tiles), (std::vector<std::string>{
                                         "Cash Book | -Rs 25 | cash out is higher | green",
                                         "UPI / Bank | Rs 0 | net upi movement | blue",
                                         "Receivable | Rs 20 | borrower balance | orange",
                                         "Payable | Rs 0 | supplier balance | purple",
                                         "Sales | Rs 109.05 | gross sales credit | darkGreen",
                                         "Sales Returns | Rs 9.52 | returned goods | red",
                                         "Expenses | Rs 100 | operating costs | red",
                                         "Purchases | Rs 0 | inventory purchased | amber",
                                     }));
}

// An empty ledger counts as balanced, since 0 equals 0. The "Sales Returns" and "Expenses" tiles
// are left out when they have no amount, while the other six stay at Rs 0. The cash caption has a
// neutral wording for zero.
TEST(ReportAnalysisBoardsTest, AccountingBoardWithNoRecords) {
    const AccountingSnapshotBoardData board =
        ReportAnalysisBoards::accountingSnapshot(BillingAccountingSummary::fromLines({}));
    EXPECT_EQ(board.status, "Trial balance matched");
    EXPECT_EQ(board.statusIcon, BoardIcon::verified);
    EXPECT_EQ(board.lineCount, "0 lines");
    EXPECT_EQ(board.totals, "Debit Rs 0.00 | Credit Rs 0.00");
    EXPECT_EQ(describe(board.tiles), (std::vector<std::string>{
                                         "Cash Book | Rs 0 | net cash movement | green",
                                         "UPI / Bank | Rs 0 | net upi movement | blue",
                                         "Receivable | Rs 0 | borrower balance | orange",
                                         "Payable | Rs 0 | supplier balance | purple",
                                         "Sales | Rs 0 | gross sales credit | darkGreen",
                                         "Purchases | Rs 0 | inventory purchased | amber",
                                     }));
}

TEST(ReportAnalysisBoardsTest, UnbalancedLedgerNeedsReview) {
    // Sets only what the summary is tested on here: date, account and the two amounts. The other
    // fields keep their defaults.
    const auto line = [](std::string account, double debit, double credit) {
        BillingLedgerLine l;
        l.date = at(5, 9);
        l.accountId = std::move(account);
        l.debit = debit;
        l.credit = credit;
        return l;
    };
    // The sides differ by just 0.01, which is enough to count as unbalanced, so the check leaves
    // no slack of a whole paisa.
    const AccountingSnapshotBoardData board = ReportAnalysisBoards::accountingSnapshot(
        BillingAccountingSummary::fromLines({line("upi", 0, 40), line("sales", 40.01, 0)}));
    EXPECT_FALSE(board.balanced);
    EXPECT_EQ(board.status, "Trial balance needs review");
    EXPECT_EQ(board.statusIcon, BoardIcon::error);
    EXPECT_EQ(board.statusAccent, BoardAccent::orange);
    EXPECT_EQ(board.border, BoardAccent::amber);
    EXPECT_EQ(board.lineCount, "2 lines");
    EXPECT_EQ(board.totals, "Debit Rs 40.01 | Credit Rs 40.00");
    // The UPI balance is debit less credit, 0 - 40 = -40, and a negative balance changes the
    // caption to "upi out is higher".
    EXPECT_EQ(describe(board.tiles[1]), "UPI / Bank | -Rs 40 | upi out is higher | blue");
    // A debit on sales negates below 0: shown as 0.
    EXPECT_EQ(describe(board.tiles[4]), "Sales | Rs 0 | gross sales credit | darkGreen");
}

// The tax is contained in the prices: taxable sales of 89.53 plus the tax of 0.47 make up the net
// sales of 90.
TEST(ReportAnalysisBoardsTest, TaxBoardOfTheFixtureDay) {
    const BillingReportData data = fixtureDay();
    const TaxSummaryBoardData board =
        ReportAnalysisBoards::taxSummary(data.tax, data.window.rangeLabel());
    EXPECT_EQ(describe(board.tiles), (std::vector<std::string>{
                                         "Output Tax | Rs 0.47 | 3 sales items | darkGreen",
                                         "Input Credit | Rs 0 | 0 purchase items | orange",
                                         "Net Payable | Rs 0.47 | 05 Mar 2026 active date | purple",
                                         "Taxable Sales | Rs 89.53 | 2 HSN groups | blue",
                                     }));
    // No purchases: no "Purchase Input Rates" list at all.
    ASSERT_EQ(board.lists.size(), 2u);
    EXPECT_EQ(board.lists[0].heading, "Sales Output Rates");
    EXPECT_EQ(board.lists[1].heading, "Sales HSN Summary");
}

// A GST row without cess, whose item count is twice its document count. The two then differ in the
// tile text, so a mix-up between them would show.
BillingTaxCategoryRow rateRow(double rate, double taxable, double tax, std::int64_t documents) {
    return {"gst", rate, 0, taxable, tax, 0, documents, documents * 2};
}

TEST(ReportAnalysisBoardsTest, TaxListsKeepFiveAndSkipEmptyHsnGroups) {
    std::vector<BillingTaxCategoryRow> sales;
    for (int i = 0; i < 7; ++i) {
        sales.push_back(rateRow(5.0 * (i + 1), 100, 5, 1));
    }
    // Rate and cess amounts add up on the tile: 28% and 12% of 5120 are 1433.6 and 614.4, together
    // Rs 2048.
    sales[0] = {"gst", 28, 12, 5120, 1433.6, 614.4, 14, 31};
    sales[1] = {"none", 0, 0, 300, 0, 0, 2, 3};  // exempt
    // A group is dropped only when value and tax both show as zero. "2106" has no value, but its
    // two taxes of 0.004 add up to 0.008, which rounds to 0.01 and keeps it.
    const std::vector<BillingTaxHsnRow> hsn = {
        {"0902", "gst", 5, 0, 200, 10, 0, 2},
        {"Unmapped", "none", 0, 0, 0, 0, 0, 1},      // neither value nor tax
        {"2106", "gst", 18, 0, 0, 0.004, 0.004, 1},  // tax that rounds to 0.01
    };
    const BillingNetTaxSummary summary(BillingTaxSummary(sales, hsn),
                                       BillingTaxSummary({rateRow(18, 1000, 2500, 3)}, {}));
    const TaxSummaryBoardData board = ReportAnalysisBoards::taxSummary(summary, "L");
    EXPECT_EQ(describe(board.tiles[2]), "Tax Credit | Rs 427 | L | green");
    // Every HSN group counts, the empty one included.
    EXPECT_EQ(board.tiles[3].caption, "3 HSN groups");
    ASSERT_EQ(board.lists.size(), 3u);
    const TaxTileList& rates = board.lists[0];
    ASSERT_EQ(rates.tiles.size(), 5u);
    EXPECT_EQ(
        describe(rates.tiles[0]),
        "GST 28% + Cess 12% | 14 bills | 31 items | Value Rs 5120 | Rs 2048 | percent orange");
    EXPECT_EQ(describe(rates.tiles[1]),
              "No Tax | 2 bills | 3 items | Value Rs 300 | Rs 0 | minusCircle greyBlue");
    EXPECT_EQ(describe(board.lists[1].tiles.at(0)),
              "GST 18% | 3 purchases | 6 items | Value Rs 1000 | Rs 2500 | percent orange");
    // With purchases present, their list comes second and the HSN list moves from index 1 to index
    // 2.
    EXPECT_EQ(board.lists[2].heading, "Sales HSN Summary");
    ASSERT_EQ(board.lists[2].tiles.size(), 2u);
    EXPECT_EQ(describe(board.lists[2].tiles[0]),
              "0902 | GST 5% | Value Rs 200 | Rs 10 | ticket blue");
    EXPECT_EQ(board.lists[2].tiles[1].title, "2106");
}

TEST(ReportAnalysisBoardsTest, ThirdTaxTileFollowsTheNetPosition) {
    // Makes a summary from one sales row and one purchase row and returns its third tile, so that
    // only the two tax amounts vary.
    const auto third = [](double output, double input) {
        const BillingNetTaxSummary summary(BillingTaxSummary({rateRow(5, 100, output, 1)}, {}),
                                           BillingTaxSummary({rateRow(5, 100, input, 1)}, {}));
        return describe(ReportAnalysisBoards::taxSummary(summary, "L").tiles[2]);
    };
    // The tile says "Net Payable" only when output exceeds input; equal amounts already give a
    // credit of Rs 0. A credit is shown without a sign, so 10 - 30.5 reads "Rs 20.50".
    EXPECT_EQ(third(30, 10), "Net Payable | Rs 20 | L | purple");
    EXPECT_EQ(third(10, 30.5), "Tax Credit | Rs 20.50 | L | green");
    EXPECT_EQ(third(10, 10), "Tax Credit | Rs 0 | L | green");
}

// Name and rank go together, so a tile can be traced to its row. The last value is the number of
// bills.
BillingSoldItemReportRow soldRow(std::int64_t rank, double quantity, double amount) {
    return {rank, "Item " + std::to_string(rank), "Snacks", "pcs", quantity, amount, 2};
}

TEST(ReportPagePanelsTest, SoldItemsOfTheFixtureDay) {
    const BillingReportData data = fixtureDay();
    const SoldItemsCardData card =
        ReportPagePanels::soldItems(data.soldItems, data.figures.soldQuantity,
                                    data.figures.soldAmount, data.window.rangeLabel());
    EXPECT_FALSE(card.empty);
    EXPECT_EQ(card.headline, "Most demanded: Bun");
    // The amount of 90 is 3 Buns at 30, before the bill's discount of 10; the profit board shows
    // 80 for the same sales.
    EXPECT_EQ(card.headlineDetail, "Qty 3 | Rs 90 | 05 Mar 2026 active date");
    EXPECT_EQ(describe(card.metrics[0]) + ", " + describe(card.metrics[1]),
              "Sold Qty 4 accent, Sold Amount Rs 100 accent");
    // Rank 1 is gold and rank 2 brown. The average is the row's amount over its quantity, 90 / 3 =
    // 30.
    ASSERT_EQ(card.tiles.size(), 2u);
    EXPECT_EQ(card.tiles[0], (SoldItemTileData{"#1", BoardAccent::gold, "Bun",
                                               "Bakery | Qty 3 | 2 bills", "Rs 90", "Avg Rs 30"}));
    EXPECT_EQ(card.tiles[1].rankAccent, BoardAccent::brown);
    EXPECT_FALSE(card.moreLine.has_value());
}

// Tries both sides of the limit: 13 rows give ten tiles and a line for the other 3, while exactly
// ten rows give ten tiles and no line.
TEST(ReportPagePanelsTest, SoldItemsShowTenTilesAndCountTheRest) {
    std::vector<BillingSoldItemReportRow> rows;
    for (int rank = 1; rank <= 13; ++rank) {
        rows.push_back(soldRow(rank, 20 - rank, 100));
    }
    const SoldItemsCardData card = ReportPagePanels::soldItems(rows, 300, 1300, "L");
    ASSERT_EQ(card.tiles.size(), 10u);
    EXPECT_EQ(card.tiles.back().rank, "#10");
    EXPECT_EQ(card.moreLine, "+3 more items included in print report.");

    rows.resize(10);
    const SoldItemsCardData ten = ReportPagePanels::soldItems(rows, 300, 1000, "L");
    EXPECT_EQ(ten.tiles.size(), 10u);
    EXPECT_FALSE(ten.moreLine.has_value());

    // No rows at all set the empty flag and fill in a title and message to show instead of tiles.
    const SoldItemsCardData none = ReportPagePanels::soldItems({}, 0, 0, "L");
    EXPECT_TRUE(none.empty);
    EXPECT_TRUE(none.tiles.empty());
    EXPECT_EQ(none.emptyTitle, "No sold items");
    EXPECT_EQ(none.emptyMessage, "Saved paid or credit bills will create sold item reports.");
}

// The average is rounded to whole rupees, so 100 / 3 gives 33.
TEST(ReportPagePanelsTest, SoldItemAverage) {
    EXPECT_EQ(ReportPagePanels::soldItem(soldRow(2, 3, 100)).average, "Avg Rs 33");
    EXPECT_EQ(ReportPagePanels::soldItem(soldRow(2, 8, 100)).average, "Avg Rs 13");  // 12.5
    // More returned than sold: no average.
    EXPECT_EQ(ReportPagePanels::soldItem(soldRow(2, 0, 40)).average, "Avg Rs 0");
    // Dividing -10 by -1 would give a believable average of 10, so a quantity below zero has to be
    // caught as well as zero.
    EXPECT_EQ(ReportPagePanels::soldItem(soldRow(2, -1, -10)).average, "Avg Rs 0");
}

TEST(ReportPagePanelsTest, TransferBoardOfTheFixtureDay) {
    const BillingReportData data = fixtureDay();
    const ReportGtcBoardData board = ReportPagePanels::transfers(
        data.figures.transferCount, data.figures.movedQuantity, data.window.rangeLabel());
    EXPECT_EQ(board.title, "1 GTC transfers");
    EXPECT_EQ(board.detail, "Qty 16 moved in 05 Mar 2026 active date");
}

// The buttons are joined into one string with a star after the selected one, which checks their
// order, their labels and that only one is selected.
TEST(ReportPagePanelsTest, FocusButtons) {
    const auto buttons = ReportPagePanels::focusButtons(ReportFocus::staff);
    std::string shown;
    for (const auto& button : buttons) {
        shown += button.label + (button.selected ? "* " : " ");
    }
    EXPECT_EQ(shown, "Overview Accounts Staff* Activity ");
    // Choosing the focus that is already active gives no value, so the caller has nothing to
    // apply. Otherwise the second argument, the newly chosen focus, comes back.
    EXPECT_EQ(ReportPagePanels::focusToApply(ReportFocus::staff, ReportFocus::staff), std::nullopt);
    EXPECT_EQ(ReportPagePanels::focusToApply(ReportFocus::staff, ReportFocus::activity),
              ReportFocus::activity);
}

}  // namespace
}  // namespace lumbrisk
