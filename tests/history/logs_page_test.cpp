/*
 * Checks the logic behind the Logs page without opening a window. The selection tests pass store()
 * and a date range through LogsSelection::select and compare the chosen records, their order and
 * the summary chips. The screen tests hand selected or purpose-built records to the LogScreens
 * functions, which return plain text structures that can be compared directly. Expected sums rest
 * on the fixture's numbers, so the two must change together.
 */
#include <gtest/gtest.h>

#include "history/core/logs_page.h"
#include "logs_fixture.h"

namespace lumbrisk {
namespace {

using namespace logs_fixture;

// A swap is listed when either its own time or its bill's creation date falls in the range, while
// the other logs go by their own date alone.
TEST(LogsSelectionTest, SelectsEachLogByItsDateNewestFirst) {
    const LogsSelection selection = LogsSelection::select(store(), HistoryDateRange(kActive));

    std::vector<std::pair<std::int64_t, Timestamp>> swaps;
    for (const BillSwapLogEntry& entry : selection.swaps) {
        swaps.emplace_back(entry.bill.billNumber, entry.log.time);
    }
    // Sorted by the time of the swap and not grouped by bill, so the two swaps of bill 3 stand on
    // either side of bill 1. Bill 2 leads with a swap of 06 Mar because the bill itself was
    // created on 05 Mar.
    EXPECT_EQ(swaps, (std::vector<std::pair<std::int64_t, Timestamp>>{
                         {2, at(6, 9)}, {3, at(5, 16)}, {1, at(5, 12)}, {3, at(5, 0)}}));

    // The size is asserted first, as the indexed reads below would otherwise go past the end of a
    // short result.
    ASSERT_EQ(selection.salesReturns.size(), 2u);
    EXPECT_EQ(selection.salesReturns[0].date, at(5, 18));
    EXPECT_EQ(selection.salesReturns[1].date, at(5, 0));  // the first moment is inside
    EXPECT_EQ(selection.purchaseReturns.size(), 1u);
    ASSERT_EQ(selection.kotCancelLogs.size(), 2u);
    EXPECT_EQ(selection.kotCancelLogs[0].time, at(5, 21));
    ASSERT_EQ(selection.productLogs.size(), 2u);
    EXPECT_EQ(selection.productLogs[0].action, "party_deleted");
    ASSERT_EQ(selection.gtcTransfers.size(), 1u);
    EXPECT_EQ(selection.gtcTransfers[0].id, "t1");

    // Return quantity is 2 + 1.5 = 3.50 and its amount 149.6 + 30 = 179.6, rounded to 180. Whole
    // quantities are written without decimals and fractional ones with two.
    EXPECT_EQ(selection.chips(),
              (std::vector<std::string>{
                  "4 swap logs", "2 return logs", "1 supplier return logs", "2 change logs",
                  "1 GTC logs", "2 KOT cancel logs", "Return Qty 3.50 | Rs 180",
                  "Supplier Return Qty 3 | Rs 250", "KOT made 2 / not made 3", "GTC Qty 2.50"}));
}

TEST(LogsSelectionTest, EmptyAndBackwardRangesCountNothing) {
    // With To unset, the range ends on the chosen From date, so this covers 20 Mar alone, where
    // the store has no records.
    HistoryDateRange later(kActive);
    later.setFrom(at(20));
    HistoryDateRange backward(kActive);
    backward.setTo(at(2));  // From unset: the range starts on the active date, after it ends
    for (const HistoryDateRange& range : {later, backward}) {
        const LogsSelection selection = LogsSelection::select(store(), range);
        for (LogKind kind : kLogKinds) {
            EXPECT_EQ(selection.count(kind), 0u);
        }
        // The two chips with return quantities and amounts are left out when there is nothing to
        // sum, while the KOT and GTC chips stay with zeros: eight chips instead of ten.
        EXPECT_EQ(selection.chips(),
                  (std::vector<std::string>{
                      "0 swap logs", "0 return logs", "0 supplier return logs", "0 change logs",
                      "0 GTC logs", "0 KOT cancel logs", "KOT made 0 / not made 0", "GTC Qty 0"}));
    }
    // The reversed dates are shown as they are; the range does not swap them to make itself valid.
    EXPECT_EQ(backward.rangeText(), "05 Mar 2026 - 02 Mar 2026");
}

// The label is placed in the description word for word, so the same text serves a single active
// date and a longer range.
TEST(LogsPageTextsTest, CardsCarryTheRangeLabel) {
    const std::string label = "05 Mar 2026 active date";
    EXPECT_EQ(LogsPageTexts::card(LogKind::billSwap, label).description,
              "Payment type corrections made in 05 Mar 2026 active date only.");
    EXPECT_EQ(LogsPageTexts::card(LogKind::kotCancel, label).description,
              "Kitchen cancellations in 05 Mar 2026 active date, split by KOT generated and not "
              "generated.");
    // The guide title of the product card differs from the card's own.
    EXPECT_EQ(LogsPageTexts::card(LogKind::product, label).title, "Product & Security Log");
    EXPECT_EQ(LogsPageTexts::card(LogKind::product, label).guide.title, "Product Change Log");
    EXPECT_EQ(LogsPageTexts::countText(0), "0 logs");
}

// The title is usually a fixed text for the action followed by the product name. The rows cover
// the exceptions: a preset change ignores the name, a security change shows the name alone, a
// blank name gets a substitute, and an unknown action reads as "Added".
TEST(LogScreensTest, ProductLogTitlesForEveryAction) {
    struct Case {
        std::string action;
        std::string name;
        std::string title;
        std::string icon;
    };
    const std::vector<Case> cases{
        {"added", "Tea", "Added Tea", "⊞"},
        {"edited", "Tea", "Edited Tea", "✎"},
        {"price_changed", "Tea", "Price changed Tea", "₹"},
        {"deleted", "Tea", "Deleted Tea", "🗑"},
        {"deleted", "  ", "Deleted product", "🗑"},
        {"imported", "Catalogue", "Imported Catalogue", "⇪"},
        {"opening_stock", "Rice", "Opening stock approved Rice", "⊞"},
        {"preset_changed", "Restaurant", "Preset changed", "☰"},
        {"security_changed", "Admin PIN reset", "Admin PIN reset", "⛨"},
        {"security_changed", " ", "Security changed", "⛨"},
        // Kept as its own action, not read as "added".
        {"party_deleted", "Ravi", "Party deleted Ravi", "🗑"},
        {"something_new", "Tea", "Added Tea", "⊞"},
    };
    for (const Case& c : cases) {
        // Details stay empty here, so only the action and name vary. The action streamed into each
        // check tells which row failed.
        const LogEntryTexts tile = LogScreens::productLogTile(productLog(c.action, c.name));
        EXPECT_EQ(tile.title, c.title) << c.action;
        EXPECT_EQ(tile.icon, c.icon) << c.action;
    }
}

// Details made only of spaces add no line, but other details keep their outer spaces: the trim
// decides whether to show the text and does not change it.
TEST(LogScreensTest, ProductLogDetailsAndEmptyScreen) {
    const LogEntryTexts blank = LogScreens::productLogTile(productLog("edited", "Tea", "   "));
    EXPECT_EQ(blank.lines, (std::vector<std::string>{"05 Mar 2026 09:00"}));
    const LogEntryTexts padded = LogScreens::productLogTile(productLog("edited", "Tea", " MRP "));
    EXPECT_EQ(padded.lines, (std::vector<std::string>{"05 Mar 2026 09:00", " MRP "}));

    // An empty list still yields a complete screen with title, count and empty-state text, so the
    // caller needs no special case.
    const LogScreenContent empty = LogScreens::productLogs({}, "05 Mar 2026 active date");
    EXPECT_EQ(empty.title, "Product & Security Log (0)");
    EXPECT_EQ(empty.headerLines, (std::vector<std::string>{"0 change records"}));
    EXPECT_TRUE(empty.empty);
    EXPECT_EQ(empty.emptyTitle, "No change logs");
}

// A log with both generated and not generated units appears in both groups, each time with only
// that group's share. The first log, 2 and 1, therefore gives "-2 pcs" in one group and "-1 pcs"
// in the other.
TEST(LogScreensTest, KotCancelTotalsAndGroups) {
    const std::vector<BillingKotCancelLog> logs{kotLog(at(5, 20), 2, 1), kotLog(at(5, 21), 0, 2)};
    const LogScreenContent content = LogScreens::kotCancels(logs, {}, "r");
    EXPECT_EQ(content.title, "Kitchen KOT Cancel Log (2)");
    // The header counts logs, not group entries: 2 records with 3 + 2 = 5 units, although the
    // groups hold 1 + 2 = 3 entries.
    EXPECT_EQ(content.headerLines,
              (std::vector<std::string>{"2 cancel records | Qty 5",
                                        "KOT generated qty 2 | KOT not generated qty 3"}));
    ASSERT_EQ(content.groups.size(), 2u);
    EXPECT_EQ(content.groups[0].badge, "1 | Qty 2");
    EXPECT_EQ(content.groups[1].badge, "2 | Qty 3");
    const LogEntryTexts& tile = content.groups[0].entries.at(0);
    EXPECT_EQ(tile.title, "Paneer Tikka cancelled");
    EXPECT_EQ(tile.amount, "-2 pcs");
    EXPECT_EQ(tile.pill, "KOT generated items");
    // No slot names are passed in, so slot 3 falls back to "Bill 3". The quantity line uses the
    // whole cancellation, 4 - 3 = 1, and not the 2 units of this group.
    EXPECT_EQ(tile.lines,
              (std::vector<std::string>{"05 Mar 2026 20:00 | Bill 3 (ID 3) | Kitchen KOT",
                                        "Bill quantity 4 -> 1"}));
    EXPECT_EQ(content.groups[1].entries.at(0).amount, "-1 pcs");

    // None generated: the first group stands empty beside the second.
    const LogScreenContent pending = LogScreens::kotCancels({kotLog(at(5, 21), 0, 2)}, {}, "r");
    EXPECT_TRUE(pending.groups[0].entries.empty());
    EXPECT_EQ(pending.groups[0].emptyTitle, "No generated KOT cancellations");
    EXPECT_EQ(pending.groups[1].entries.size(), 1u);
}

TEST(LogScreensTest, SwapTileReadsTheBillAsItIsNow) {
    SlotNames names;
    names.set(3, "Patio");
    BillingBill bill = billOn(9, at(1, 10), {});
    // Differs from the 120 that billOn sets, so the expected Rs 250.00 cannot come from the
    // helper's fixed value.
    bill.total = 250;
    const LogEntryTexts tile =
        LogScreens::billSwapTile({bill, swapAt(at(5, 12, 5), "unpaid", 0, "paid", 250)}, names);
    EXPECT_EQ(tile.title, "Bill #9 swapped");
    EXPECT_EQ(tile.amount, "Rs 250.00");
    EXPECT_EQ(tile.lines,
              (std::vector<std::string>{"05 Mar 2026 12:05 | Patio (ID 3) | Bill date 01 Mar 2026",
                                        "Credit / Unpaid -> Cash"}));
    ASSERT_TRUE(tile.details.has_value());
    EXPECT_EQ(tile.details->name, "billDetailsDialog");
}

TEST(LogScreensTest, ReturnLogTexts) {
    const LogsSelection selection = LogsSelection::select(store(), HistoryDateRange(kActive));
    const LogScreenContent sales = LogScreens::salesReturns(selection.salesReturns, "r");
    EXPECT_EQ(sales.title, "Sales Return Log (2)");
    // The return total keeps two decimals while the split is rounded to whole rupees: the cash
    // return of 149.6 shows as 150, and the credit return of 30 counts as adjusted credit.
    EXPECT_EQ(sales.headerLines,
              (std::vector<std::string>{"2 return records | Qty 3.50",
                                        "Return Rs 179.60 | Refund Cash 150 | Refund UPI 0 | "
                                        "Received Cash 0 | Received UPI 0 | Credit adjusted 30"}));
    // Selected newest first, so index 1 is the return made at midnight, the one worth 149.60.
    const LogEntryTexts& returned = sales.groups[0].entries.at(1);
    EXPECT_EQ(returned.title, "Bill #7 returned");
    EXPECT_EQ(returned.amount, "-Rs 149.60");

    // A copy, so the lines and note added below leave the selection as it was.
    BillingPurchaseReturn record = selection.purchaseReturns.at(0);
    record.items.push_back(purchaseLine("Dal", 1, 10));
    record.items.push_back(purchaseLine("Salt", 1, 10));
    record.note = "  damaged  ";
    BillingPurchaseReturnItem taxed = purchaseLine("Ghee", 1, 100);
    // With tax not included, tax and cess are added on top of the line: 100 + 12 + 1 = 113.
    taxed.taxIncluded = false;
    taxed.taxAmount = 12;
    taxed.cessAmount = 1;
    record.items.push_back(taxed);
    const LogEntryTexts tile = LogScreens::purchaseReturnTile(record);
    EXPECT_EQ(tile.title, "Metro Traders return");
    EXPECT_EQ(tile.amount, "-Rs 383.40");  // 200 + 50.40 + 10 + 10 + 113
    ASSERT_EQ(tile.lines.size(), 3u);
    // The tile names only the first three of the five lines; Salt and Ghee are left out without a
    // mark.
    EXPECT_EQ(tile.lines[1], "Oil 1L 2, Rice 1, Dal 1");
    EXPECT_EQ(tile.lines[2], "Note: damaged");
    ASSERT_TRUE(tile.details.has_value());
    EXPECT_EQ(tile.details->lines.at(3).left, "Original invoice: No invoice");
    // The details keep the note exactly as entered, while the tile above shows it trimmed.
    EXPECT_EQ(tile.details->lines.back().left, "Note:   damaged  ");

    const LogScreenContent purchases = LogScreens::purchaseReturns({record}, "r");
    // The quantity is 2 + 1 + 1 + 1 + 1 = 6. The refund mode is a credit adjustment, so the full
    // 383.40 appears as due adjusted, rounded to 383.
    EXPECT_EQ(purchases.headerLines,
              (std::vector<std::string>{"1 supplier return records | Qty 6",
                                        "Returned Rs 383.40 | Cash 0 | UPI 0 | Due adjusted 383"}));
}

// A transfer without lines must still give a usable tile with zero counts and no rows.
TEST(LogScreensTest, GtcTransferWithoutLines) {
    const LogEntryTexts tile = LogScreens::gtcTile(transferOn("t9", at(5, 8), {}));
    EXPECT_EQ(tile.title, "GTC #t9");
    EXPECT_EQ(tile.lines, (std::vector<std::string>{"05 Mar 2026 | 0 items | 0 qty"}));
    EXPECT_TRUE(tile.rows.empty());
}

}  // namespace
}  // namespace lumbrisk
