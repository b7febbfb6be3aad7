/*
 * Checks the bills history page, its overview figures and the texts of its tiles and detail
 * dialogs against records from a shared fixture store. The page tests hand the store's lists to a
 * BillsHistory and build the page for a date range and a search text; a test that needs other
 * records changes a copy of the lists and sets them again before building. The strip tests go from
 * a store snapshot through the active day's summary to the collection figures. The tile and detail
 * tests format single records, and their lines are flattened to strings so that wording and order
 * are compared together.
 */
#include <gtest/gtest.h>

#include "history/core/bills_overview.h"
#include "history/core/history_tiles.h"
#include "history/core/logs_page.h"
#include "history_fixture.h"

namespace lumbrisk {
namespace {

using namespace history_fixture;

// Holds the three texts of a metric that are compared together. The colour is left out, so tests
// check it separately on the cards that need it.
struct FigureRow {
    std::string title;
    std::string value;
    std::string subtitle;
};

std::vector<FigureRow> rowsOf(const std::vector<BillsOverviewMetric>& metrics) {
    std::vector<FigureRow> rows;
    for (const auto& metric : metrics) {
        rows.push_back({metric.title, metric.value, metric.subtitle});
    }
    return rows;
}

// The size is asserted first, so the loop cannot index past the shorter list. Being in a helper,
// that assertion ends only this function and the calling test goes on. The trace adds the expected
// title to a failure, which tells the rows apart.
void expectRows(const std::vector<BillsOverviewMetric>& metrics,
                const std::vector<FigureRow>& expected) {
    const auto rows = rowsOf(metrics);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(rows[i].title, expected[i].title);
        EXPECT_EQ(rows[i].value, expected[i].value);
        EXPECT_EQ(rows[i].subtitle, expected[i].subtitle);
    }
}

// Keeps the display order, so comparing the numbers also checks the sorting. The bill pointer is
// read for entries of the bill kind alone; the other kinds are skipped.
std::vector<std::int64_t> billNumbers(const BillsPageState& state) {
    std::vector<std::int64_t> numbers;
    for (const auto& entry : state.entries) {
        if (entry.kind == BillingHistoryEntry::Kind::bill) {
            numbers.push_back(entry.bill->billNumber);
        }
    }
    return numbers;
}

// Each test gets a new fixture, with the lists set before its body runs. A test may therefore
// alter the store or replace the lists without affecting the others.
class BillsHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { history.setLists(store.lists()); }

    Store store;
    BillsHistory history;
    // Until setRange is called, the range covers just the active date, 5 March here. The hour
    // plays no part in what is listed, since the records of that day from 09:00 to 13:00 all
    // appear.
    HistoryDateRange activeDay{at(5, 15)};
};

// The records were made at 13:00, 12:00, 11:00, 10:00 and 09:00, which gives the expected order of
// kinds. Bill 1 is Rs 20 paid in cash; bill 2 is a credit bill of Rs 300 after a discount of 20.
// That makes 320 saved and 340 gross, and cash of 20 + 50 = 70 with the part paid now.
TEST_F(BillsHistoryTest, TheActiveDayListsEverythingNewestFirstWithItsFigures) {
    const BillsPageState state = history.build(activeDay, "");
    EXPECT_FALSE(state.noHistory);
    EXPECT_FALSE(state.searchActive);
    EXPECT_EQ(state.headerText, "Transaction totals | 05 Mar 2026 active date");
    EXPECT_EQ(state.historyHeading, "Transaction history • 5 records");
    std::vector<BillingHistoryEntry::Kind> kinds;
    for (const auto& entry : state.entries) {
        kinds.push_back(entry.kind);
    }
    using K = BillingHistoryEntry::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::collection, K::salesReturn, K::bill, K::bill, K::gtc}));
    EXPECT_EQ(billNumbers(state), (std::vector<std::int64_t>{2, 1}));

    expectRows(state.cards, {
                                {"Saved bill total", "Rs 320.00", "2 bills • before returns"},
                                {"Discounts", "Rs 20.00", "1 discounted bills"},
                                {"Paid bills", "Rs 20.00", "1 bills • before refunds"},
                                // 300 - 50 paid now - 100 returned
                                {"Unpaid credit", "Rs 150.00", "1 credit bills"},
                                {"Returns", "Rs 100.00", "1 return records"},
                                {"Collections", "Rs 80.00", "1 receipts"},
                            });
    EXPECT_EQ(state.cards[0].colour, 0x173D39u);
    EXPECT_EQ(state.cards[3].colour, 0x9A481Bu);
    // The card colour is optional, and this card has none set.
    EXPECT_FALSE(state.cards[2].colour);
    expectRows(state.details,
               {
                   {"Gross bill value", "Rs 340.00", "Before bill discounts"},
                   {"Discounts", "Rs 20.00", "1 bills"},
                   {"Saved bill total", "Rs 320.00", "Before returns; not the drawer balance"},
                   // The credit bill's paid-now cash counts here, not under "Paid bills".
                   {"Cash from bills & adjustments", "Rs 70.00",
                    "After cash refunds and exchange receipts; excludes collections"},
                   {"UPI from bills & adjustments", "Rs 0.00",
                    "After UPI refunds and exchange receipts; excludes collections"},
                   {"Customer refunds", "Cash Rs 0.00 / UPI Rs 0.00",
                    "Already included in net payment figures"},
                   {"Collections", "Rs 80.00", "Cash and UPI combined"},
                   {"Tips", "Rs 0.00", "Recorded bill tips"},
                   {"Stock transfers", "1 GTC", "Quantity 10.50 • not cash receipts"},
               });
}

// A search looks at bill number, slot number, slot name and product names, ignoring case and
// surrounding spaces. Without a start date it stays within 5 March, so "12" finds bill 2 through
// its slot 12. From 1 March on it also finds bill 112, listed second because it is older. Party
// names and amounts are not searched, so "ravi" and "300" find nothing.
TEST_F(BillsHistoryTest, SearchKeepsToTheRangeAndDropsEverythingButBills) {
    struct Case {
        const char* name;
        std::optional<Timestamp> from;
        const char* search;
        std::vector<std::int64_t> bills;
    };
    const Case cases[] = {
        {"slot number, only within the active day", {}, "12", {2}},
        {"bill number, slot and product name over the range", at(1), "12", {2, 112}},
        {"custom slot name", {}, " PATIO ", {2}},
        {"default slot label of the general preset", {}, "bill 1", {1}},
        {"product name", at(1), "milk", {112}},
        {"no party names", {}, "ravi", {}},
        {"no amounts", {}, "300", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryDateRange range(at(5, 15));
        // Cases without a start date keep the range on the active day; the others run from that
        // date up to and including 5 March.
        if (c.from) {
            range.setRange(*c.from, at(5));
        }
        const BillsPageState state = history.build(range, c.search);
        EXPECT_TRUE(state.searchActive);
        EXPECT_EQ(billNumbers(state), c.bills);
        // As many entries as bills means that no return, collection or transfer slipped into the
        // results.
        EXPECT_EQ(state.entries.size(), c.bills.size());
    }

    const BillsPageState state = history.build(activeDay, "12");
    EXPECT_EQ(state.headerText, "Matching bills only | 05 Mar 2026 active date");
    // The matching credit bill's own return counts, as on its tile: it owes
    // 300 - 50 - 100. The collection and the transfer belong to no bill and
    // stay out, and the history lists the bill alone.
    EXPECT_EQ(state.cards[3].value, "Rs 150.00");
    EXPECT_EQ(state.cards[4].value, "Rs 100.00");
    EXPECT_EQ(state.cards[4].subtitle, "1 return records");
    EXPECT_EQ(state.cards[5].value, "Rs 0.00");
    // The return was settled against the credit and paid nothing back, so it counts under Returns
    // while the refund figures stay at zero. The index follows the order of the detail rows, in
    // which refunds are at 5 and stock transfers at 8.
    EXPECT_EQ(state.details[5].value, "Cash Rs 0.00 / UPI Rs 0.00");
    EXPECT_EQ(state.details[8].value, "0 GTC");
    EXPECT_EQ(billNumbers(state), std::vector<std::int64_t>{2});
    EXPECT_EQ(state.entries.size(), 1u);
    // Another bill's return counts for no other search.
    EXPECT_EQ(history.build(activeDay, "bill 1").cards[4].value, "Rs 0.00");

    const BillsPageState none = history.build(activeDay, "zzz");
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.emptyTitle, "No saved bills match this search");
    EXPECT_EQ(none.emptyMessage,
              "Search checks bill number, slot number, slot name and product name from saved "
              "bills.");

    // Only spaces: not a search.
    EXPECT_FALSE(history.build(activeDay, "   ").searchActive);
}

// Lowering byte by byte would leave Ç and Ö as they are, and the search would miss the product.
// The name also has spaces around it, which do not prevent the match.
TEST_F(BillsHistoryTest, SearchLowersNamesBeyondAscii) {
    BillsHistoryLists lists = store.lists();
    BillingBill bill = store.paid;
    // The copy needs an id and number of its own, so that the result can be told from bill 1.
    bill.id = "b9";
    bill.billNumber = 9;
    bill.items = {line("  ÇAY Özel ", 1, 5)};
    lists.bills.push_back(std::make_shared<const BillingBill>(bill));
    history.setLists(std::move(lists));
    EXPECT_EQ(billNumbers(history.build(activeDay, "çay öz")), (std::vector<std::int64_t>{9}));
}

// Unpaid credit stays at 300 - 50 - 100 = 150 with three more returns in the lists. One is dated
// the next day, one has only spaces as its bill id and so belongs to no bill, and one has a total
// of zero. Had the later return of 30 counted, the card would show Rs 120.00.
TEST_F(BillsHistoryTest, ReturnsOutsideTheRangeLeaveUnpaidCreditAlone) {
    BillsHistoryLists lists = store.lists();
    BillingSalesReturn later = store.creditReturn;
    later.id = "r2";
    later.date = at(6, 9);
    later.total = 30;
    BillingSalesReturn noBill = store.creditReturn;
    noBill.id = "r3";
    noBill.originalBillId = "  ";
    BillingSalesReturn zero = store.creditReturn;
    zero.id = "r4";
    zero.total = 0;
    for (const auto* record : {&later, &noBill, &zero}) {
        lists.salesReturns.push_back(std::make_shared<const BillingSalesReturn>(*record));
    }
    history.setLists(std::move(lists));
    EXPECT_EQ(history.build(activeDay, "").cards[3].value, "Rs 150.00");
}

// Two kinds of empty page are kept apart. Without any record the page reports no history and has
// neither cards nor details. With records that lie outside the range it has history, and the
// message names the date shown.
TEST_F(BillsHistoryTest, EmptyStoreAndEmptyRange) {
    BillsHistory empty;
    const BillsPageState state = empty.build(activeDay, "");
    EXPECT_TRUE(state.noHistory);
    EXPECT_EQ(state.headerText, "No saved transactions");
    EXPECT_TRUE(state.cards.empty());
    EXPECT_TRUE(state.details.empty());

    // One collection alone is history enough.
    BillsHistoryLists lists;
    lists.collections.push_back(std::make_shared<const BillingCollection>(store.collection));
    empty.setLists(std::move(lists));
    EXPECT_FALSE(empty.build(activeDay, "").noHistory);

    HistoryDateRange quiet(at(20));
    const BillsPageState nothing = history.build(quiet, "");
    EXPECT_TRUE(nothing.entries.empty());
    EXPECT_EQ(nothing.emptyTitle, "No bills, returns, collections or GTC in this date range");
    EXPECT_EQ(nothing.emptyMessage,
              "Showing 20 Mar 2026 active date. Change From/To date to view older bills.");
}

// Each entry counts as one open slot, and the word changes to the plural from two on. Amounts are
// added up before they are rounded to whole rupees: 49.5 gives 50, and 10 + 20.4 = 30.4 gives 30.
TEST(BillsEmptyStateTest, DraftTexts) {
    EXPECT_EQ(BillsEmptyStateTexts::draftsSummary({{1, 1, 49.5}}), "1 open slot | Rs 50");
    EXPECT_EQ(BillsEmptyStateTexts::draftsSummary({{0, 2, 10}, {3, 1, 20.4}}),
              "2 open slots | Rs 30");
    EXPECT_EQ(BillsEmptyStateTexts::draftLines(1), "1 item");
    EXPECT_EQ(BillsEmptyStateTexts::draftLines(3), "3 items");
}

// Only a pdf ending counts as already there, whatever its case. Another ending is kept and
// extended, so notes.txt becomes notes.txt.pdf instead of losing part of the name the user typed.
TEST(BillPdfPathTest, AddsTheExtensionUnlessAnyCaseOfItIsThere) {
    EXPECT_EQ(billPdfSavePath("/home/a/bill_12"), "/home/a/bill_12.pdf");
    EXPECT_EQ(billPdfSavePath("/home/a/bill_12.PDF"), "/home/a/bill_12.PDF");
    EXPECT_EQ(billPdfSavePath("/home/a/bill_12.pdf"), "/home/a/bill_12.pdf");
    EXPECT_EQ(billPdfSavePath("/home/a/notes.txt"), "/home/a/notes.txt.pdf");
}

// ---- Overview strip

TEST(BillsOverviewTest, StripCountsTheWholeActiveDayAfterRefunds) {
    Store store;
    BillsHistoryLists lists = store.lists();
    BillingStoreSnapshot snapshot;
    snapshot.bills = lists.bills;
    snapshot.salesReturns = lists.salesReturns;
    snapshot.collections = lists.collections;
    // A cash refund today against an older bill lowers today's cash; a cash
    // collection of another mode than "upi" counts as cash.
    BillingSalesReturn refund = store.creditReturn;
    // The return becomes a separate record on bill 112, from an earlier day. It still counts
    // today, because the refund's own date decides which day's cash it lowers.
    refund.id = "r9";
    refund.originalBillId = "b112";
    refund.refundMode = "cash";
    refund.cashRefund = 30;
    refund.total = 30;
    snapshot.salesReturns.push_back(std::make_shared<const BillingSalesReturn>(refund));
    BillingCollection cheque = store.collection;
    cheque.id = "c2";
    cheque.paymentMode = "cheque";
    cheque.amount = 5;
    snapshot.collections.push_back(std::make_shared<const BillingCollection>(cheque));

    // The summary covers the full day of the given time. No search text or date range is passed,
    // so the strip does not change when the history below it is filtered.
    const BillingDayCloseSummary summary = billsActiveDaySummary(snapshot, at(5, 20));
    const BillsCollectionStrip strip = BillsCollectionStrip::of(summary);
    // Cash is 20 from the paid bill, 50 paid now on the credit bill, less the 30 refunded, plus
    // the cheque of 5, which makes 45. UPI is the one collection of 80, and both together give
    // 125.
    EXPECT_DOUBLE_EQ(strip.cashCollection, 20 + 50 - 30 + 5);
    EXPECT_DOUBLE_EQ(strip.upiCollection, 80);
    EXPECT_DOUBLE_EQ(strip.netCollection, 125);
    EXPECT_EQ(strip.subtitle(), "05 Mar 2026 • Full active day • After refunds");

    const auto rows = BillsCollectionBreakdown::rows(summary);
    // Dividers count as rows, so the indexes below include them. Sales of 20 + 50 - 30 = 40 and
    // collections of 5 make the net cash of 45; with UPI of 80 the last row shows 125.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], (BillsBreakdownRow{"Cash sales & exchanges (net)", "Rs 40.00",
                                          "Customer cash refunds already deducted"}));
    EXPECT_EQ(rows[1].value, "Rs 5.00");
    EXPECT_EQ(rows[2], (BillsBreakdownRow{"Net cash collection", "Rs 45.00", ""}));
    EXPECT_TRUE(rows[3].divider);
    EXPECT_EQ(rows[5], (BillsBreakdownRow{"+ UPI customer collections", "Rs 80.00", ""}));
    EXPECT_EQ(rows[8], (BillsBreakdownRow{"Total customer collection", "Rs 125.00", ""}));
}

// Two closes fall on 5 March, and the later one in the list, with 250, is used. Its time of 21:00
// lies after the 20:00 asked for, so only the date is compared. The 7th has no close and gives 0;
// the 700 from the day before is not carried over.
TEST(BillsOverviewTest, OpeningCashIsTheLastCloseOfTheActiveDayInListOrder) {
    const auto close = [](std::string id, Timestamp day, double openingCash) {
        BillingDayClose c;
        c.id = std::move(id);
        c.businessDate = day;
        c.openingCash = openingCash;
        return std::make_shared<const BillingDayClose>(c);
    };
    BillingStoreSnapshot snapshot;
    snapshot.dayCloses = {close("d1", at(5, 9), 100), close("d2", at(4, 9), 900),
                          close("d3", at(5, 21), 250), close("d4", at(6, 9), 700)};
    EXPECT_DOUBLE_EQ(billsActiveDaySummary(snapshot, at(5, 20)).openingCash, 250);
    EXPECT_DOUBLE_EQ(billsActiveDaySummary(snapshot, at(7, 20)).openingCash, 0);
}

TEST(BillsOverviewTest, CardsPerRowFollowWidthAndTextScale) {
    EXPECT_EQ(billsOverviewCardsPerRow(1000, 1), 6);
    EXPECT_EQ(billsOverviewCardsPerRow(1000, 2), 3);
    EXPECT_EQ(billsOverviewCardsPerRow(600, 1), 3);
    EXPECT_EQ(billsOverviewCardsPerRow(309, 1), 1);
    EXPECT_EQ(billsOverviewCardsPerRow(5000, 0.5), 6);
    EXPECT_EQ(billsOverviewCardsPerRow(2000, 3), 6);  // scale held at 2
    EXPECT_TRUE(billsStripInOneRow(700, 1.3));
    EXPECT_FALSE(billsStripInOneRow(699, 1));
    EXPECT_FALSE(billsStripInOneRow(900, 1.4));
}

// ---- Tiles and details

TEST(HistoryTilesTest, BillTiles) {
    Store store;
    // The slot name and the due are passed in by the caller, and the tile only formats them. Here
    // the due is 300 - 50 paid - 100 returned = 150. A credit bill with some cash paid is
    // described as part paid.
    const HistoryTileTexts credit = HistoryTiles::billTile(store.credit, "Patio", 150);
    EXPECT_EQ(credit.title, "Bill #2 - Patio");
    EXPECT_EQ(credit.pill, "CREDIT");
    EXPECT_EQ(credit.pillColour, 0xC45A1Du);
    EXPECT_EQ(credit.subtitle,
              "05 Mar 2026 11:00 | Slot Patio (12) | 1 lines | Part Paid Cash | Disc Rs 20 | "
              "Ravi | Due Rs 150.00");
    EXPECT_EQ(credit.amount, "Rs 300.00");
    EXPECT_EQ(credit.background, HistoryTileTexts::Background::credit);

    // Paying 15 in cash and 10 by UPI makes this a split payment. The amount includes the tip, 20
    // + 5 = 25. Parts with nothing to say, such as discount, borrower and due, are left out of the
    // subtitle.
    BillingBill tipped = store.paid;
    tipped.waiterTip = 5;
    tipped.upiPaid = 10;
    tipped.cashPaid = 15;
    const HistoryTileTexts paid = HistoryTiles::billTile(tipped, "Bill 1", 0);
    EXPECT_EQ(paid.pill, "SPLIT");
    EXPECT_EQ(paid.subtitle, "05 Mar 2026 10:00 | Slot Bill 1 (1) | 1 lines | Split");
    EXPECT_EQ(paid.amount, "Rs 25.00");
    EXPECT_EQ(paid.background, HistoryTileTexts::Background::surface);
}

// The transfer has four items, but the tile names just the first three; the quantity still covers
// all of them, 1 + 2 + 3 + 4.5 = 10.50. For a collection, the note takes the place of that extra
// line.
TEST(HistoryTilesTest, TransferAndCollectionTiles) {
    Store store;
    const HistoryTileTexts transfer = HistoryTiles::gtcTile(store.transfer);
    EXPECT_EQ(transfer.title, "GTC Transfer");
    EXPECT_EQ(transfer.pill, "GTC");
    EXPECT_EQ(transfer.subtitle, "05 Mar 2026 09:00 | 4 items | Qty 10.50");
    EXPECT_EQ(transfer.extra, "Sugar 1, Salt 2, Oil 3");

    store.collection.note = "Part payment";
    const HistoryTileTexts collection = HistoryTiles::collectionTile(store.collection);
    EXPECT_EQ(collection.title, "Collection Bill");
    EXPECT_EQ(collection.pill, "COLLECT");
    EXPECT_EQ(collection.subtitle, "05 Mar 2026 13:00 | Ravi | UPI");
    EXPECT_EQ(collection.extra, "Part payment");
    EXPECT_EQ(collection.amount, "Rs 80.00");
}

// Flattens detail lines so that a whole dialog can be compared as one list. Rows and amounts
// become "left = right", followed by the sub text after a slash if there is one. An empty left
// side still gives the " = " part, as in the total line of a transfer.
std::vector<std::string> textsOf(const HistoryDetails& details) {
    std::vector<std::string> texts;
    for (const auto& line : details.lines) {
        switch (line.kind) {
            case HistoryDetailLine::Kind::divider:
                texts.push_back("---");
                break;
            case HistoryDetailLine::Kind::row:
            case HistoryDetailLine::Kind::amount:
                texts.push_back(line.left + " = " + line.right +
                                (line.sub.empty() ? "" : " / " + line.sub));
                break;
            // Other kinds contribute their left text alone, so a value in one of their remaining
            // fields would not show up in a comparison.
            default:
                texts.push_back(line.left);
        }
    }
    return texts;
}

TEST(HistoryTilesTest, BillDetailsListLinesAmountsPaymentAndSwaps) {
    Store store;
    BillingBill bill = store.credit;
    // Adding the line leaves the bill's stored totals as they were. The dialog prints the stored
    // subtotal of 320 and does not add up the lines, which come to more.
    bill.items.push_back(line("Soap", 3, 10));
    // The steps by which the quantity was reached are shown as a sum, "2+1=3", under the line's
    // amount.
    bill.items.back().quantityChanges = {{2, "manual"}, {1, "scan"}};
    // The amount allocated to the line, 28, is shown in place of 3 * 10 = 30. The line's discount
    // of 2 is then taken out of the bill's 20, which leaves 18 as the bill discount.
    bill.items.back().allocatedGrossAmount = 28;
    bill.items.back().lineDiscountValue = 2;
    // Each log holds the status, cash and UPI before the swap and then the same three after it.
    // Here 300 moves from cash to UPI; in the next one a UPI payment turns into credit with 50
    // paid in cash.
    BillingPaymentSwapLog older{at(5, 11, 30), "paid", 300, 0, "paid", 0, 300};
    BillingPaymentSwapLog newer{at(5, 12, 5), "paid", 0, 300, "unpaid", 50, 0};
    bill.paymentSwapLogs = {newer, older};

    const HistoryDetails details = HistoryTiles::billDetails(bill, "Patio", 150);
    EXPECT_EQ(details.title, "Bill #2 - Patio");
    EXPECT_EQ(textsOf(details), (std::vector<std::string>{
                                    "05 Mar 2026 11:00",
                                    "Slot: Patio (12)",
                                    "Rice 5kg x 1 = Rs 320.00",
                                    "Soap x 3 | Item discount Rs 2.00 = Rs 28.00 / 2+1=3",
                                    "---",
                                    "Subtotal = Rs 320.00",
                                    "Item discounts = -Rs 2.00",
                                    "Bill discount = -Rs 18.00",
                                    "Total: Rs 300.00",
                                    "Status: Credit / Unpaid",
                                    "Borrower: Ravi",
                                    "Payment: Part Paid Cash",
                                    "Cash paid: Rs 50.00",
                                    "Due: Rs 150.00",
                                    "---",
                                    "Payment Swap Log",
                                    "05 Mar 2026 12:05 | UPI -> Part Paid Cash",
                                    "05 Mar 2026 11:30 | Cash -> UPI",
                                }));
    EXPECT_EQ(details.shareSubject, "Bill #2");
    EXPECT_TRUE(details.shareText.starts_with("LUMBRISK Bill #2\nSlot: Patio (ID 12)\n"));

    // A bill discount alone is one "Discount" line; a credit bill without a
    // paid-now part shows no cash, UPI or due line; opened without a due it
    // uses the due without returns.
    BillingBill plain = store.credit;
    // With nothing paid now, the whole 300 is still owed, but the dialog leaves the due line out
    // and relies on the credit status.
    plain.cashPaid = 0;
    const auto plainTexts = textsOf(HistoryTiles::billDetails(plain, "Patio", std::nullopt));
    EXPECT_NE(std::find(plainTexts.begin(), plainTexts.end(), "Discount = -Rs 20.00"),
              plainTexts.end());
    EXPECT_EQ(std::find(plainTexts.begin(), plainTexts.end(), "Due: Rs 300.00"), plainTexts.end());
    // Without a due from the caller, only the payment is deducted: 300 - 50 = 250. The 100
    // returned is unknown to the bill itself, so a caller that wants 150 has to pass it.
    const auto dueTexts = textsOf(HistoryTiles::billDetails(store.credit, "Patio", std::nullopt));
    EXPECT_NE(std::find(dueTexts.begin(), dueTexts.end(), "Due: Rs 250.00"), dueTexts.end());

    // The tip gets a row of its own and raises the payable amount to 20 + 5 = 25.
    BillingBill tipped = store.paid;
    tipped.waiterTip = 5;
    const auto tipTexts = textsOf(HistoryTiles::billDetails(tipped, "Bill 1", 0));
    EXPECT_NE(std::find(tipTexts.begin(), tipTexts.end(), "Waiter tip = Rs 5.00"), tipTexts.end());
    EXPECT_NE(std::find(tipTexts.begin(), tipTexts.end(), "Payable: Rs 25.00"), tipTexts.end());
}

// The dialog lists all four items, unlike the tile. Whole quantities are printed without decimals
// and others with two, so Dal shows 4.50 and Sugar 1.
TEST(HistoryTilesTest, TransferAndCollectionDetails) {
    Store store;
    EXPECT_EQ(
        textsOf(HistoryTiles::gtcDetails(store.transfer)),
        (std::vector<std::string>{"GTC #g1", "05 Mar 2026 09:00", "---", "Sugar = 1", "Salt = 2",
                                  "Oil = 3", "Dal = 4.50", "---", " = Total Qty: 10.50"}));
    // Receipt numbers are the first eight characters of the id in upper case. An id shorter than
    // that, such as "ab12" further down, is used whole.
    store.collection.id = "1741234567890123";
    EXPECT_EQ(textsOf(HistoryTiles::collectionDetails(store.collection)),
              (std::vector<std::string>{"Receipt: 17412345", "Date: 05 Mar 2026 13:00",
                                        "Borrower: Ravi", "Payment: UPI", "Amount: Rs 80.00"}));
    store.collection.id = "ab12";
    EXPECT_EQ(HistoryTiles::collectionDetails(store.collection).lines[0].left, "Receipt: AB12");
}

TEST(HistoryTilesTest, SalesReturnTilesAndDetails) {
    Store store;
    // A plain return without exchange items shows its total as a negative amount, because the
    // money goes back to the customer.
    BillingSalesReturn plain = store.creditReturn;
    plain.total = 120;
    plain.refundMode = "cash";
    plain.cashRefund = 120;
    const HistoryTileTexts plainTile = HistoryTiles::salesReturnTile(plain);
    EXPECT_EQ(plainTile.title, "Return for Bill #2");
    EXPECT_EQ(plainTile.pill, "RETURN");
    EXPECT_EQ(plainTile.amount, "-Rs 120.00");
    EXPECT_EQ(plainTile.subtitle, "05 Mar 2026 12:00 | Return 1 lines | Cash refund");
    const auto plainTexts = textsOf(HistoryTiles::salesReturnDetails(plain));
    EXPECT_EQ(plainTexts[0], "Return ID: R1ABCDEF");
    EXPECT_NE(std::find(plainTexts.begin(), plainTexts.end(), "Refund: Rs 120.00"),
              plainTexts.end());
    EXPECT_NE(std::find(plainTexts.begin(), plainTexts.end(), "Cash refund: Rs 120.00"),
              plainTexts.end());

    // The return is worth Rs 100, so the exchange total decides the direction: 100 is even, 140
    // means the customer pays 40 more, and 60 means 40 goes back. The sign on the tile and the
    // last line of the dialog both follow from it.
    struct Case {
        double exchangeTotal;
        const char* amount;
        const char* ending;
        const char* settlement;
    };
    const Case cases[] = {
        {100, "Rs 0.00", "Even exchange", "Even exchange"},
        {140, "+Rs 40.00", "Extra paid: Rs 40.00", "Extra paid by Cash"},
        {60, "-Rs 40.00", "Amount returned: Rs 40.00", "Refund by Cash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        BillingSalesReturn exchange = store.creditReturn;
        for (int i = 0; i < 4; ++i) {
            // The copies bring the return to five lines, while its total stays at 100, so the
            // comparison with the exchange total is unaffected. The tile names the first two
            // returned lines, and the dialog is expected to list all of them.
            exchange.items.push_back(exchange.items[0]);
            exchange.items.back().productName = "Item " + std::to_string(i);
        }
        exchange.exchangeItems = {line("Rice 10kg", 1, c.exchangeTotal)};
        exchange.exchangeTotal = c.exchangeTotal;
        // When the customer pays extra, the refund mode is "none". The wording "Extra paid by
        // Cash" therefore has to come from the cash received and not from the mode.
        exchange.cashReceived = c.exchangeTotal > 100 ? 40 : 0;
        exchange.cashRefund = c.exchangeTotal < 100 ? 40 : 0;
        // As an exchange is stored: the refund's mode when money went back.
        exchange.refundMode = c.exchangeTotal < 100 ? "cash" : "none";
        const HistoryTileTexts tile = HistoryTiles::salesReturnTile(exchange);
        EXPECT_EQ(tile.title, "Exchange for Bill #2");
        EXPECT_EQ(tile.pill, "EXCHANGE");
        EXPECT_EQ(tile.amount, c.amount);
        EXPECT_EQ(tile.extra, "Return: Rice 5kg 1, Item 0 1 | Exchange: Rice 10kg 1");
        EXPECT_EQ(tile.subtitle, std::string("05 Mar 2026 12:00 | Return 5 lines | Exchange 1 "
                                             "lines | ") +
                                     c.settlement);
        const HistoryDetails details = HistoryTiles::salesReturnDetails(exchange);
        EXPECT_EQ(details.title, "Exchange Bill #2");
        const auto texts = textsOf(details);
        EXPECT_EQ(texts.back(), c.ending);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Return value: Rs 100.00"), texts.end());
        // All five returned lines in the dialog.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Item 3 x 1 = Rs 100.00"), texts.end());
    }
}

// A return on a credit bill settles the due first and refunds the rest:
// the details and the log's header show both parts. A credit adjustment
// paid nothing back, whatever refund amounts an older copy of it carries.
TEST(HistoryTilesTest, ReturnDetailsShowTheSettledAndTheRefundedPart) {
    Store store;
    const struct {
        const char* name;
        const char* mode;
        double cash, upi;
        std::vector<std::string> money;  // the lines after the refund's total
        const char* settlement;
    } cases[] = {
        {"400 settled, 300 back in cash",
         "cash",
         300,
         0,
         {"Credit adjustment: Rs 400.00", "Cash refund: Rs 300.00"},
         "Cash refund"},
        {"all paid back",
         "split",
         200,
         500,
         {"Cash refund: Rs 200.00", "UPI refund: Rs 500.00"},
         "Split refund"},
        {"a credit adjustment carrying a refund",
         "credit_adjustment",
         300,
         50,
         {"Credit adjustment: Rs 700.00"},
         "Credit adjustment"},
    };
    std::vector<BillingSalesReturn> records;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillingSalesReturn r = store.creditReturn;
        // The credit adjustment is what remains of the total after the refunds. In the first case
        // that is 700 - 300 = 400; in the second 200 + 500 uses up the 700, and the line is left
        // out. In credit adjustment mode the refund amounts are ignored and the full 700 counts as
        // settled.
        r.subtotal = r.total = 700;
        r.refundMode = c.mode;
        r.cashRefund = c.cash;
        r.upiRefund = c.upi;
        const auto texts = textsOf(HistoryTiles::salesReturnDetails(r));
        const auto total = std::find(texts.begin(), texts.end(), "Refund: Rs 700.00");
        ASSERT_NE(total, texts.end());
        // Takes everything after the refund total to the end of the dialog, so an additional or
        // misplaced money line fails as well as a missing one.
        EXPECT_EQ(std::vector<std::string>(total + 1, texts.end()), c.money);
        EXPECT_EQ(HistoryTiles::salesReturnTile(r).subtitle,
                  std::string("05 Mar 2026 12:00 | Return 1 lines | ") + c.settlement);
        records.push_back(r);
    }
    // The header adds up the three records by the same rule: cash 300 + 200 = 500, UPI 500, and
    // credit 400 + 0 + 700 = 1100. Together they make the 2100 returned; counting the ignored
    // refunds of the third record would break that balance.
    EXPECT_EQ(LogScreens::salesReturns(records, "r").headerLines.back(),
              "Return Rs 2100.00 | Refund Cash 500 | Refund UPI 500 | Received Cash 0 | "
              "Received UPI 0 | Credit adjusted 1100");
}

}  // namespace
}  // namespace lumbrisk
