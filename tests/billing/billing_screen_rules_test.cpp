/*
 * Checks the rules behind the billing screen as plain values, without widgets or an event loop:
 * figures, checkout bar, bill lines, slot boards, entry status, scrolling and slot dialogs. Small
 * builders make items, lines and drafts; the tests hand them to the models and compare the answers
 * with written-out texts, colours and sizes. The models are called without an object, except
 * SmoothScrollGlide, which keeps a target and a scheduled step between calls. There pointerScroll
 * starts a glide, and then advance and takeStepRequest alternate frame by frame. No state is
 * shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "billing/core/bill_line_tiles.h"
#include "billing/core/checkout_bar_model.h"
#include "billing/core/entry_status_model.h"
#include "billing/core/slot_board_model.h"
#include "billing/core/slot_dialog_rules.h"
#include "billing/core/smooth_scroll_glide.h"

namespace lumbrisk {
namespace {

// The id is built before the name is moved into the fields; swapping the two lines would build it
// from a moved-from string. Different names therefore give different product ids.
BillItemFields item(std::string name, double rate) {
    BillItemFields f;
    f.productId = "p-" + name;
    f.productName = std::move(name);
    f.rate = rate;
    return f;
}

// The quantity is passed on as given and not worked out from the history, so a caller that
// supplies changes also has to supply their sum.
BillItemRef screenLine(BillItemFields f, std::int64_t quantity,
                       std::vector<BillingQuantityChange> history = {}) {
    f.quantityChanges = std::move(history);
    return BillItem::create(std::move(f), quantity);
}

// Adds the lines through mergeItem, the draft's own way in. Tests that want several separate lines
// use different item names, and so different product ids.
BillDraft draftOf(std::int64_t slot, std::vector<BillItemRef> lines, bool estimate = false) {
    BillDraft draft(slot);
    for (const BillItemRef& l : lines) {
        draft.mergeItem(l);
    }
    draft.setEstimatePrinted(estimate);
    return draft;
}

// ---- Figures ----

TEST(BillingFigures, WholeNumbersRoundHalvesAwayFromZeroWithoutNegativeZero) {
    // 12.5 tells this rounding from rounding to even, which would give 12. -2.5 goes to -3, away
    // from zero, and -0.4 must read "0", not "-0".
    const std::vector<std::pair<double, std::string>> cases = {
        {149.5, "150"}, {149.4, "149"}, {999.5, "1000"}, {1234.5, "1235"}, {12.5, "13"},
        {0.0, "0"},     {-0.4, "0"},    {-2.5, "-3"},    {249.6, "250"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(wholeNumberText(value), text) << value;
    }
}

// A bill whose figures agree: 312.5 less 12.5 is 300. Both halves round up, so even the shown
// texts add up, 313 less 13 being 300. Seven pieces on three lines keep the two counts apart.
CheckoutBarValues billValues() {
    CheckoutBarValues v;
    v.slotLabel = "Table 4";
    v.lineCount = 3;
    v.itemCount = 7;
    v.subtotal = 312.5;
    v.discountAmount = 12.5;
    v.total = 300;
    v.preset = "general";
    return v;
}

// The width decides only for a normal bill, with 1180 as the first desktop width. The transfer and
// purchase modes override it.
TEST(CheckoutBarModel, VariantFollowsSlotThenWidth) {
    CheckoutBarValues v = billValues();
    EXPECT_EQ(CheckoutBarModel::variant(v, 1179), CheckoutBarVariant::compact);
    EXPECT_EQ(CheckoutBarModel::variant(v, 1180), CheckoutBarVariant::desktop);
    v.purchaseMode = true;
    EXPECT_EQ(CheckoutBarModel::variant(v, 1600), CheckoutBarVariant::purchase);
    // purchaseMode is still set here, so this also shows that transfer wins when both modes are
    // on.
    v.transferMode = true;
    EXPECT_EQ(CheckoutBarModel::variant(v, 800), CheckoutBarVariant::transfer);
    EXPECT_EQ(CheckoutBarModel::desktopSummaryWidth(1180), 390);
    // 1479 is the last width with the narrow summary. At 1480 the summary grows from 390 to 470
    // and the discount field from 220 to 250.
    EXPECT_EQ(CheckoutBarModel::desktopSummaryWidth(1479), 390);
    EXPECT_EQ(CheckoutBarModel::desktopSummaryWidth(1480), 470);
    EXPECT_EQ(CheckoutBarModel::desktopDiscountWidth(1180), 220);
    EXPECT_EQ(CheckoutBarModel::desktopDiscountWidth(1480), 250);
}

// The labels are short on the compact bar and long on the desktop one, while the amounts are the
// same. The flag is set on the closing figure alone.
TEST(CheckoutBarModel, FiguresShowDiscountSignAndTipOnlyWhenAboveZero) {
    CheckoutBarValues v = billValues();
    using F = std::vector<CheckoutFigure>;
    EXPECT_EQ(CheckoutBarModel::figures(v, CheckoutBarVariant::compact),
              (F{{"Sub", "Rs 313", false}, {"Disc", "-Rs 13", false}, {"Total", "Rs 300", true}}));
    // The minus sign goes away at zero. The total in the values stays 300 although the discount
    // changed, because the model doesn't work it out again: Pay is that 300 plus the tip of 25.
    v.discountAmount = 0;
    v.waiterTip = 25;
    EXPECT_EQ(CheckoutBarModel::figures(v, CheckoutBarVariant::compact),
              (F{{"Sub", "Rs 313", false},
                 {"Disc", "Rs 0", false},
                 {"Tip", "Rs 25", false},
                 {"Pay", "Rs 325", true}}));
    EXPECT_EQ(CheckoutBarModel::figures(v, CheckoutBarVariant::desktop),
              (F{{"Subtotal", "Rs 313", false},
                 {"Discount", "Rs 0", false},
                 {"Tip", "Rs 25", false},
                 {"Payable", "Rs 325", true}}));
    // The tip of 25 is still set, yet a transfer shows only line and piece counts, and a purchase
    // shows its plain total of 300.
    EXPECT_EQ(CheckoutBarModel::figures(v, CheckoutBarVariant::transfer),
              (F{{"Products", "3", false}, {"Qty", "7", true}}));
    EXPECT_EQ(CheckoutBarModel::figures(v, CheckoutBarVariant::purchase),
              (F{{"Products", "3", false}, {"Total", "Rs 300", true}}));
}

// The slot's own label appears on a normal bill only; the other two variants name the kind of work
// in its place.
TEST(CheckoutBarModel, PillsNameTheSlotTheTransferOrThePurchase) {
    CheckoutBarValues v = billValues();
    EXPECT_EQ(CheckoutBarModel::pill(v, CheckoutBarVariant::compact),
              (CheckoutPill{"Table 4", "7 items"}));
    EXPECT_EQ(CheckoutBarModel::pill(v, CheckoutBarVariant::transfer).label, "Transfer");
    v.preset = "liquor";
    EXPECT_EQ(CheckoutBarModel::pill(v, CheckoutBarVariant::transfer).label, "GTC");
    // The preset is still liquor here, so only the transfer pill changes its name with it.
    EXPECT_EQ(CheckoutBarModel::pill(v, CheckoutBarVariant::purchase).label, "Purchase");
}

// Flattens the rows into one list, with "|" after every row including the last, so a button that
// slips into another row fails the comparison. With withCaps a key is added after a slash, but
// only to buttons that have one.
std::vector<std::string> labels(const std::vector<std::vector<CheckoutButtonSpec>>& rows,
                                bool withCaps = false) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        for (const CheckoutButtonSpec& b : row) {
            out.push_back(withCaps && !b.keyCap.empty() ? b.label + "/" + b.keyCap : b.label);
        }
        out.push_back("|");
    }
    return out;
}

TEST(CheckoutBarModel, ButtonsByVariantAndKotPreset) {
    using L = std::vector<std::string>;
    CheckoutBarValues v = billValues();
    // The desktop bar has four buttons above three. The compact bar holds the same seven, but in
    // another order, split the other way and without key caps.
    EXPECT_EQ(labels(CheckoutBarModel::buttonRows(v, CheckoutBarVariant::desktop), true),
              (L{"Paid/F9", "Credit/F10", "Collect/F11", "Token/F6", "|", "Print/F8", "Shift",
                 "Merge", "|"}));
    EXPECT_EQ(labels(CheckoutBarModel::buttonRows(v, CheckoutBarVariant::compact), true),
              (L{"Print", "Paid", "Credit", "Collect", "|", "Token", "Shift", "Merge", "|"}));
    for (const char* preset : {"restaurant", "liquor"}) {
        v.preset = preset;
        const auto desktop = CheckoutBarModel::buttonRows(v, CheckoutBarVariant::desktop);
        // KOT takes the very place Token had: fourth in the first desktop row, with F7 instead of
        // F6, and first in the second compact row. The indexes depend on the order checked above.
        EXPECT_EQ(desktop[0][3].label, "KOT");
        EXPECT_EQ(desktop[0][3].keyCap, "F7");
        EXPECT_EQ(desktop[0][3].action, CheckoutAction::kotMenu);
        EXPECT_EQ(CheckoutBarModel::buttonRows(v, CheckoutBarVariant::compact)[1][0].action,
                  CheckoutAction::kotMenu);
    }
    EXPECT_EQ(labels(CheckoutBarModel::buttonRows(v, CheckoutBarVariant::transfer), true),
              (L{"Print Only", "Save/F9", "Save & Print/F10", "|"}));
    EXPECT_EQ(labels(CheckoutBarModel::buttonRows(v, CheckoutBarVariant::purchase), true),
              (L{"Save Purchase/F9", "|"}));
    EXPECT_EQ(CheckoutBarModel::discountHint("percent"), "Disc %");
    EXPECT_EQ(CheckoutBarModel::discountHint("amount"), "Disc Rs");
}

// ---- Bill lines ----

TEST(BillLineTiles, DetailAmountExpressionAndDiscountLabel) {
    // The first flag is transfer mode and the second asks for a discount label. With the label on
    // and no discount set, the text is the bare word "Discount".
    const auto plain = BillLineTiles::tileText(*screenLine(item("Tea", 45), 2), false, true);
    EXPECT_EQ(plain.detail, "Qty 2 x Rs 45.00");
    EXPECT_EQ(plain.amount, "Rs 90.00");
    EXPECT_EQ(plain.quantityExpression, "");
    EXPECT_EQ(plain.discountLabel, "Discount");
    EXPECT_EQ(plain.printStatus, "");

    // A negative change brings its own minus sign, so 4 and -1 read "4-1=3" and not "4+-1=3".
    const std::vector<std::pair<std::vector<BillingQuantityChange>, std::string>> histories = {
        {{{2, "scan"}, {3, "step"}}, "2+3=5"},
        {{{4, "scan"}, {-1, "step"}}, "4-1=3"},
    };
    for (const auto& [history, expression] : histories) {
        // The line's quantity is summed from its changes, so that the result after the equals sign
        // agrees with the terms before it.
        std::int64_t q = 0;
        for (const auto& c : history)
            q += c.amount;
        EXPECT_EQ(BillLineTiles::tileText(*screenLine(item("Tea", 1), q, history), false, true)
                      .quantityExpression,
                  expression);
    }

    // 12.5 hundredths round away from zero.
    EXPECT_EQ(BillLineTiles::tileText(*screenLine(item("Mint", 0.125), 1), false, false).amount,
              "Rs 0.13");
    // With labels switched off there is no value at all, which differs from the plain "Discount"
    // of an undiscounted line.
    EXPECT_FALSE(BillLineTiles::tileText(*screenLine(item("Mint", 0.125), 1), false, false)
                     .discountLabel.has_value());

    BillItemFields discounted = item("Cake", 50);
    // The discount counts once for the whole line: 2 x 50 less 5 is 95. Taken per piece it would
    // give 90.
    discounted.lineDiscountValue = 5;
    const auto d = BillLineTiles::tileText(*screenLine(discounted, 2), false, true);
    // The sign is U+2212, the true minus, not the hyphen used in the checkout figures, so the two
    // texts can't be swapped.
    EXPECT_EQ(*d.discountLabel, "Discount \u22125.00");
    EXPECT_EQ(d.amount, "Rs 95.00");

    // A transfer moves stock and not money, so the rate of 60 appears in neither text and both
    // give the quantity.
    const auto transfer = BillLineTiles::tileText(*screenLine(item("Rice", 60), 4), true, false);
    EXPECT_EQ(transfer.detail, "Transfer Qty 4");
    EXPECT_EQ(transfer.amount, "Qty 4");
}

TEST(BillLineTiles, KotAndTokenStatesInTheirColours) {
    BillItemFields kot = item("Dosa", 80);
    kot.kotEnabled = true;
    kot.kotPrintedQuantity = 3;
    // screenLine takes the fields by value, so kot can be changed further down without touching
    // this line.
    const BillItemRef printed = screenLine(kot, 3);
    auto text = BillLineTiles::tileText(*printed, false, true);
    EXPECT_EQ(text.printStatus, "KOT printed");
    EXPECT_FALSE(text.printPending);

    // Two more pieces make 5, of which 3 are printed, so 2 are pending.
    text = BillLineTiles::tileText(*printed->applyQuantityChange(2, "step"), false, true);
    EXPECT_EQ(text.printStatus, "KOT pending 2");
    EXPECT_TRUE(text.printPending);

    // KOT and token are counted separately: 3 less 1 leaves two to print for KOT, 3 less 3 leaves
    // none for the token. KOT comes first in the joined text.
    kot.kotPrintedQuantity = 1;
    kot.tokenEnabled = true;
    kot.tokenPrintedQuantity = 3;
    EXPECT_EQ(BillLineTiles::printStatus(*screenLine(kot, 3)), "KOT pending 2 | Token printed");
}

TEST(BillLineTiles, PanelHeaderAndEmptyState) {
    // The pill shows money on a normal bill, with 1234.5 rounded up to 1235, but a piece count on
    // a transfer.
    EXPECT_EQ(BillLineTiles::header("Table 4", 3, 7, 1234.5, false, false),
              (CurrentBillHeader{"Current Bill - Table 4", "3 lines - 7 qty", "Rs 1235", true}));
    EXPECT_EQ(
        BillLineTiles::header("Transfer", 0, 0, 0, true, false),
        (CurrentBillHeader{"Current Transfer - Transfer", "0 lines - 0 qty", "0 items", false}));
    EXPECT_EQ(BillLineTiles::header("Purchase", 1, 2, 10, false, true).title,
              "Purchase Table - Purchase");
    // The caller's noun is put into the sentence twice, so it has to fit after both "this" and
    // "a".
    EXPECT_EQ(BillLineTiles::emptyBillText("hold bill"),
              "No items in this hold bill yet. Choose a hold bill above, then add products "
              "here.");
}

// One piece reads "1 item" wherever the counter counts pieces: the slot's
// chip, the transfer's bill panel and its slot tile.
TEST(BillLineTiles, OnePieceIsOneItemOnEveryChip) {
    // One piece count with the text that three different models must agree on.
    struct Case {
        std::int64_t pieces;
        const char* text;
    };
    // 11 is there because it ends in 1 and must still be plural.
    for (const Case& c :
         {Case{0, "0 items"}, Case{1, "1 item"}, Case{2, "2 items"}, Case{11, "11 items"}}) {
        SCOPED_TRACE(c.pieces);
        CheckoutBarValues v = billValues();
        v.itemCount = c.pieces;
        EXPECT_EQ(CheckoutBarModel::pill(v, CheckoutBarVariant::desktop).count, c.text);
        EXPECT_EQ(CheckoutBarModel::pill(v, CheckoutBarVariant::transfer).count, c.text);
        EXPECT_EQ(BillLineTiles::header("Transfer", 1, c.pieces, 0, true, false).pill, c.text);
        // The slot tile needs a draft with a line in it, and zero pieces give none, so that case
        // is left to the chips and the panel.
        if (c.pieces > 0) {
            const BillDraft transfer = draftOf(0, {screenLine(item("Tea", 1), c.pieces)});
            EXPECT_EQ(SlotBoardModel::compactTileText(0, "GTC", &transfer).amount, c.text);
        }
    }
}

// ---- Slot boards ----

TEST(SlotBoardModel, TileStatesTextsAndCounts) {
    // Slot 1 is a printed estimate, slot 2 an open bill, slot 3 a draft without lines, and slot 0
    // the special one with seven pieces at Rs 1.
    BillDrafts drafts;
    drafts.set(1, draftOf(1, {screenLine(item("Tea", 249.6), 1)}, true));
    drafts.set(2, draftOf(2, {screenLine(item("Tea", 10), 3)}));
    drafts.set(3, BillDraft(3));
    drafts.set(0, draftOf(0, {screenLine(item("A", 1), 2), screenLine(item("B", 1), 2),
                              screenLine(item("C", 1), 3)}));

    // 249.6 plus 30 gives 279.6. The draft without lines isn't counted, and neither is slot 0,
    // whose Rs 7 would otherwise be in the sum.
    EXPECT_EQ(SlotBoardModel::counts(drafts), (SlotBoardCounts{1, 1, 279.6}));
    EXPECT_EQ(SlotBoardModel::tileState(1, drafts.find(1)), SlotTileState::estimate);
    EXPECT_EQ(SlotBoardModel::tileState(2, drafts.find(2)), SlotTileState::open);
    EXPECT_EQ(SlotBoardModel::tileState(3, drafts.find(3)), SlotTileState::empty);
    EXPECT_EQ(SlotBoardModel::tileState(4, nullptr), SlotTileState::empty);
    // Slots 0 and below are special by their number alone, with or without a draft.
    EXPECT_EQ(SlotBoardModel::tileState(0, drafts.find(0)), SlotTileState::special);
    EXPECT_EQ(SlotBoardModel::tileState(-1, nullptr), SlotTileState::special);

    EXPECT_EQ(SlotBoardModel::compactTileText(1, "Table 1", drafts.find(1)),
              (SlotTileText{"Table 1", "EST Rs 250", false}));
    EXPECT_EQ(SlotBoardModel::desktopTileText(1, "Table 1", drafts.find(1)).amount, "Est Rs 250");
    EXPECT_EQ(SlotBoardModel::compactTileText(0, "GTC", drafts.find(0)),
              (SlotTileText{"GTC", "7 items", true}));
    // For the same draft the compact tile counts pieces and the desktop tile shows money. Both
    // come to 7 here, because 2 + 2 + 3 pieces cost Rs 1 each.
    EXPECT_EQ(SlotBoardModel::desktopTileText(0, "GTC", drafts.find(0)).amount, "Rs 7");
    EXPECT_EQ(SlotBoardModel::compactTileText(7, "7", nullptr), (SlotTileText{"7", "", true}));
    // A draft without lines leaves the amount blank, just like a slot with no draft.
    EXPECT_EQ(SlotBoardModel::compactTileText(3, "Table 3", drafts.find(3)),
              (SlotTileText{"Table 3", "", false}));
    EXPECT_EQ(SlotBoardModel::openTotalText(999.5), "Rs 1000");
}

TEST(SlotBoardModel, ReverseLRowAndPlainStrip) {
    using P = std::vector<std::int64_t>;
    // The rail starts at five slots, since positions 0 to 4 already fit in the row.
    EXPECT_FALSE(SlotBoardModel::usesReverseL(true, 4));
    EXPECT_TRUE(SlotBoardModel::usesReverseL(true, 5));
    EXPECT_FALSE(SlotBoardModel::usesReverseL(false, 12));
    EXPECT_EQ(SlotBoardModel::compactStripPositions(4, false, 0), (P{0, 1, 2, 3, 4}));
    EXPECT_EQ(SlotBoardModel::compactStripPositions(12, true, 0), (P{0, 1, 2, 3, 4}));
    // With the rail in use the row is a window of five positions from the given start, so 8 is the
    // furthest start for twelve slots.
    EXPECT_EQ(SlotBoardModel::compactStripPositions(12, true, 8), (P{8, 9, 10, 11, 12}));
    EXPECT_EQ(SlotBoardModel::slotNumberForSequenceIndex(0), 0);
    EXPECT_EQ(SlotBoardModel::slotNumberForSequenceIndex(5), 5);
    // 7 + 3 would be 10, but the start is held at 12 - 4 = 8 so that the window stays full. With
    // three slots, below, that limit is 0 and nothing moves.
    EXPECT_EQ(SlotBoardModel::shiftedReverseLStart(7, 3, 12), 8);
    EXPECT_EQ(SlotBoardModel::shiftedReverseLStart(1, -3, 12), 0);
    EXPECT_EQ(SlotBoardModel::shiftedReverseLStart(0, 1, 3), 0);

    // Rail: height 224 holds floor((224 - 12 + 7) / 53) = 4 tiles.
    using H = SlotRailContent::Hint;
    // The rail begins at start + 5. Slots 5 to 12 don't fit into four places, so the last place
    // goes to the hint and three tiles remain.
    EXPECT_EQ(SlotBoardModel::railContent(12, 0, 224), (SlotRailContent{{5, 6, 7}, H::more}));
    // Slots 5 to 8 fill the four places exactly, so no hint is needed.
    EXPECT_EQ(SlotBoardModel::railContent(8, 0, 224), (SlotRailContent{{5, 6, 7, 8}, H::none}));
    // The row already shows 8 to 12 and the rail has nothing left to list. Because the start isn't
    // 0 the hint is to pull back; with only four slots, below, it marks the end.
    EXPECT_EQ(SlotBoardModel::railContent(12, 8, 224), (SlotRailContent{{}, H::pull}));
    EXPECT_EQ(SlotBoardModel::railContent(4, 0, 224), (SlotRailContent{{}, H::end}));
}

TEST(SlotBoardModel, BadgesHintsAndDesktopMetrics) {
    // The active badge is kept at zero, while the estimate badge disappears.
    EXPECT_EQ(SlotBoardModel::activeBadge(0), "0 active");
    EXPECT_FALSE(SlotBoardModel::estimateBadge(0).has_value());
    EXPECT_EQ(*SlotBoardModel::estimateBadge(2), "2 estimate");
    // The flag says whether the tiles can be swiped, and only then does the hint mention swiping.
    EXPECT_EQ(SlotBoardModel::compactHint("restaurant", true),
              "Tap or swipe tables. Long press a table to rename.");
    EXPECT_EQ(SlotBoardModel::compactHint("restaurant", false),
              "Tap GTC or a table. Long press a table to rename.");
    EXPECT_EQ(SlotBoardModel::desktopTitle("restaurant"), "Tables Selection");
    EXPECT_EQ(SlotBoardModel::desktopTitle("general"), "Hold bills Selection");
    EXPECT_EQ(SlotBoardModel::desktopSubtitle("restaurant", "05 Mar 2025", false),
              "05 Mar 2025 - tables");
    EXPECT_EQ(SlotBoardModel::desktopSubtitle("restaurant", "05 Mar 2025", true),
              "05 Mar 2025 - billing date closed");

    using M = std::vector<SlotBoardMetric>;
    // With nothing active the label changes and the estimate metric is left out. A closed date,
    // below, adds an entry in front. The colours are plain RGB values.
    EXPECT_EQ(SlotBoardModel::desktopMetrics("restaurant", false, 0, 0),
              (M{{"No Active", "0", 0x64748B}}));
    EXPECT_EQ(SlotBoardModel::desktopMetrics("restaurant", true, 3, 1),
              (M{{"Date", "Closed", 0xD8452F},
                 {"Active Tables", "3", 0x22C55E},
                 {"Estimated", "1", 0xF59E0B}}));
}

TEST(SlotBoardModel, SectionGroupsRowsAndHeight) {
    using G = std::vector<SlotGroup>;
    EXPECT_EQ(SlotBoardModel::desktopGroups(3, {}, "restaurant"), (G{{"TABLES", {1, 2, 3}}}));
    // Section names are trimmed and put in capitals. The numbers run on from one section to the
    // next, and the slots no section claims, here 5 and 6, end up in OTHER.
    EXPECT_EQ(SlotBoardModel::desktopGroups(6, {{"Garden", 2}, {" Roof ", 2}}, "general"),
              (G{{"GARDEN", {1, 2}}, {"ROOF", {3, 4}}, {"OTHER", {5, 6}}}));
    // Sections beyond the slot count are cut.
    EXPECT_EQ(SlotBoardModel::desktopGroups(3, {{"Hall", 2}, {"Bar", 5}}, "general"),
              (G{{"HALL", {1, 2}}, {"BAR", {3}}}));

    // Each threshold belongs to the wider step: 1400 gives seven tiles and 1399 six; 420 gives
    // three and 419 two.
    const std::vector<std::pair<double, int>> widths = {{1400, 7}, {1399, 6}, {1160, 6}, {900, 5},
                                                        {640, 4},  {420, 3},  {419, 2}};
    for (const auto& [w, n] : widths) {
        EXPECT_EQ(SlotBoardModel::tilesPerRow(w), n) << w;
    }
    // Without a known width the answer is three, the same as for a width of 420.
    EXPECT_EQ(SlotBoardModel::tilesPerRow(std::nullopt), 3);
    // 1 group x 38 + 14 + 1 row x 54 = 106 -> at least 250; 100 slots in 2
    // per row -> at most 620.
    EXPECT_EQ(SlotBoardModel::sectionGridHeight(G{{"A", {1, 2}}}, 3), 250);
    // Fifty rows of 54 would need well over 2000 pixels, so only the upper limit can give 620.
    const G many = SlotBoardModel::desktopGroups(100, {}, "general");
    EXPECT_EQ(SlotBoardModel::sectionGridHeight(many, 2), 620);
    const G mid = SlotBoardModel::desktopGroups(20, {{"A", 10}, {"B", 10}}, "general");
    // Rows are counted per group: ten slots at five a row make two rows in each of the two groups.
    // The sum, 306, lies between both limits and is used as it is.
    EXPECT_EQ(SlotBoardModel::sectionGridHeight(mid, 5), 2 * 38 + 14 + 4 * 54);
}

// ---- Entry status and suggestions ----

BillingProduct screenProduct(std::string name) {
    // Counter stock 24 and godown stock 12 differ, so a text shows which of the two was read. The
    // price of 19.5 shows the rounding to Rs 20.
    BillingProduct p;
    p.id = "id-" + name;
    p.name = std::move(name);
    p.category = "Snacks";
    p.salePrice = 19.5;
    p.counterStock = 24;
    p.godownStock = 12;
    return p;
}

// The same inputs are added to step by step, and each addition must outrank what came before. The
// order of the blocks is therefore the order of precedence, from no text at all up to an exact
// product.
TEST(EntryStatusModel, StatusRowsInOrder) {
    BillingProduct chips = screenProduct("Chips");
    EntryStatusInputs in;
    EXPECT_FALSE(EntryStatusModel::status(in).has_value());
    in.hasEntryText = true;

    auto line = *EntryStatusModel::status(in);
    EXPECT_EQ(line.tone, EntryStatusTone::amber);
    EXPECT_EQ(line.text,
              "Manual item. It will bill correctly, but stock/token rules will not apply.");
    in.kot = true;
    EXPECT_EQ(EntryStatusModel::status(in)->text,
              "Manual item. It will bill correctly, but stock/KOT/token will not apply.");
    in.transfer = true;
    EXPECT_EQ(*EntryStatusModel::status(in),
              (EntryStatusLine{EntryStatusIcon::errorOutline, EntryStatusTone::red,
                               "Select a saved stock product to transfer."}));

    // A highlighted suggestion replaces even the red transfer message. The inputs hold only a
    // pointer, so chips has to outlive them.
    in.highlightedSuggestion = &chips;
    EXPECT_EQ(*EntryStatusModel::status(in),
              (EntryStatusLine{EntryStatusIcon::search, EntryStatusTone::muted,
                               "Suggestions only \u2014 press Down then Enter, or click a "
                               "product."}));
    // Enter selects the product only once the highlight was moved by key; until then the
    // suggestions are just shown.
    in.keyboardHighlight = true;
    EXPECT_EQ(EntryStatusModel::status(in)->text,
              "Enter selects Chips. Then enter quantity and press Enter to add.");

    // An exact product outranks the highlight, which is still set. In transfer mode the godown
    // stock counts, and outside it the counter stock.
    in.exactProduct = &chips;
    EXPECT_EQ(EntryStatusModel::status(in)->text, "Stock product selected. Godown: 12");
    in.transfer = false;
    EXPECT_EQ(
        *EntryStatusModel::status(in),
        (EntryStatusLine{EntryStatusIcon::checkCircle, EntryStatusTone::green, "Saved | C 24"}));
}

TEST(EntryStatusModel, ProductStatusParts) {
    BillingProduct p = screenProduct("Paneer");
    p.stockMode = "loose";
    p.kotEnabled = true;
    p.tokenEnabled = true;
    EXPECT_EQ(EntryStatusModel::billingProductStatus(p, true), "Saved | loose | KOT | token");
    // KOT needs both the product's setting and the screen's flag, while the token part depends on
    // the product alone. A loose product shows "loose" in place of a stock figure.
    EXPECT_EQ(EntryStatusModel::billingProductStatus(p, false), "Saved | loose | token");
    p.inventoryBehavior = BillingInventoryBehavior::nonStock;
    p.stockMode = "pack";
    p.kotEnabled = false;
    p.tokenEnabled = false;
    // Counter stock is still 24, but a product without stock keeping shows no figure for it.
    EXPECT_EQ(EntryStatusModel::billingProductStatus(p, true), "Saved");
}

TEST(EntryStatusModel, SuggestionRowsChipsAndGridTiles) {
    BillingProduct p = screenProduct("Chips");
    p.barcode = "8901";
    p.barcodeAliases = {"8902"};
    EXPECT_EQ(EntryStatusModel::suggestionRow(p, false),
              (SuggestionRowText{"Chips", "Snacks | Counter 24 | 8901 | 8902", "Rs 20"}));
    // In transfer mode both ends of the row change: the stock comes from the godown, and the price
    // gives way to the quantity that can be moved.
    EXPECT_EQ(EntryStatusModel::suggestionRow(p, true),
              (SuggestionRowText{"Chips", "Snacks | Godown 12 | 8901 | 8902", "12"}));
    // An empty category reads "General", and a product without stock keeping reads "Manual stock"
    // instead of a count.
    p.category = "";
    p.inventoryBehavior = BillingInventoryBehavior::nonStock;
    EXPECT_EQ(EntryStatusModel::suggestionRow(p, false).meta,
              "General | Manual stock | 8901 | 8902");
    EXPECT_EQ(EntryStatusModel::compactChip(p, false), "Chips - Rs 20");
    EXPECT_EQ(EntryStatusModel::compactChip(p, true), "Chips - G 12");
    p.category = "Snacks";
    EXPECT_EQ(EntryStatusModel::gridTileSubtitle(p, false), "Snacks | Rs 20");
    EXPECT_EQ(EntryStatusModel::gridTileSubtitle(p, true), "Snacks | G 12");
}

TEST(EntryStatusModel, SuggestionBoxIsSizedFromTheRowPitch) {
    EXPECT_EQ(EntryStatusModel::suggestionBoxHeight(0), 0);
    // One row of 28 plus 10 of padding; the gap of 3 comes only between rows.
    EXPECT_EQ(EntryStatusModel::suggestionBoxHeight(1), 38);
    EXPECT_EQ(EntryStatusModel::suggestionBoxHeight(3), 100);  // 3 x 28 + 2 x 3 + 10
    EXPECT_EQ(EntryStatusModel::suggestionBoxHeight(10), 317);
    // Eleven rows would need 11 x 28 + 10 x 3 + 10 = 348, so the box stops at 322.
    EXPECT_EQ(EntryStatusModel::suggestionBoxHeight(11), 322);
    EXPECT_FALSE(EntryStatusModel::showsScrollThumb(7));
    EXPECT_TRUE(EntryStatusModel::showsScrollThumb(8));
}

// The arguments are the row index, current offset, visible height and greatest offset. Rows repeat
// every 31 pixels, a row of 28 and a gap of 3, which puts index 5 at 155. No result means no
// scrolling is needed.
TEST(EntryStatusModel, EnsureVisibleScrollsByTheMargin) {
    // Index 5: top 155, bottom 183 -> 183 - 150 + 18.
    EXPECT_EQ(EntryStatusModel::ensureVisibleTarget(5, 0, 150, 400), 51.0);
    // Back to index 0: -18 clamps to 0.
    EXPECT_EQ(EntryStatusModel::ensureVisibleTarget(0, 51, 150, 400), 0.0);
    // In view with the margin: nothing.
    EXPECT_FALSE(EntryStatusModel::ensureVisibleTarget(2, 0, 150, 400).has_value());
    // A move under one pixel is not made.
    EXPECT_FALSE(EntryStatusModel::ensureVisibleTarget(5, 50.5, 150, 400).has_value());
    // The maximum offset bounds the target.
    EXPECT_EQ(EntryStatusModel::ensureVisibleTarget(20, 0, 150, 300), 300.0);
}

// ---- Smooth scrolling ----

// Runs registered steps until the glide stops; gives the offsets.
std::vector<double> glide(SmoothScrollGlide& g, double& offset, double min, double max) {
    std::vector<double> out;
    // The limit of 100 frames only keeps a glide that never settles from hanging the test.
    for (int frame = 0; frame < 100 && g.stepScheduled(); ++frame) {
        const std::optional<double> next = g.advance(offset, min, max);
        if (next) {
            offset = *next;
            out.push_back(offset);
        }
        // Taken after the step, once per frame. It doesn't end the glide: stepScheduled alone
        // decides whether the loop runs on.
        g.takeStepRequest();
    }
    return out;
}

TEST(SmoothScrollGlide, EachFrameCoversAThirdOfWhatRemainsAndSnaps) {
    SmoothScrollGlide g;
    double offset = 0;
    // A true result tells the caller to register a frame step. It comes once per glide, when none
    // is scheduled yet.
    ASSERT_TRUE(g.pointerScroll(100, offset, 0, 1000));
    EXPECT_FALSE(g.pointerScroll(0, offset, 0, 1000));  // already scheduled / no delta
    const std::vector<double> steps = glide(g, offset, 0, 1000);
    // Each step leaves 66 of every 100 remaining: 34, then 34 + 22.44 = 56.44, and so on. After 13
    // steps 0.45 is left, and the 14th jumps straight to the target.
    ASSERT_EQ(steps.size(), 14u);
    EXPECT_DOUBLE_EQ(steps[0], 34);
    EXPECT_NEAR(steps[1], 56.44, 1e-9);
    EXPECT_NEAR(steps[2], 71.2504, 1e-9);
    EXPECT_NEAR(100 - steps[12], 0.45, 0.01);
    EXPECT_EQ(steps[13], 100.0);
    EXPECT_FALSE(g.pendingTarget().has_value());
    EXPECT_FALSE(g.stepScheduled());
}

TEST(SmoothScrollGlide, ASecondStepDuringAGlideAddsToTheTarget) {
    SmoothScrollGlide g;
    double offset = 0;
    ASSERT_TRUE(g.pointerScroll(100, offset, 0, 1000));
    offset = *g.advance(offset, 0, 1000);
    ASSERT_TRUE(g.takeStepRequest());
    // One step stays pending: the second wheel step schedules nothing more.
    EXPECT_FALSE(g.pointerScroll(100, offset, 0, 1000));
    // The second 100 is added to the old target. Counted from the present offset of 34 it would
    // give 134, and fast wheel turns would lose distance.
    EXPECT_EQ(g.pendingTarget(), 200.0);
    glide(g, offset, 0, 1000);
    EXPECT_EQ(offset, 200.0);
}

TEST(SmoothScrollGlide, StepsThatMoveNothingClearTheTarget) {
    // A glide towards the end of the list is almost there.
    SmoothScrollGlide g;
    ASSERT_TRUE(g.pointerScroll(96, 900, 0, 996));
    ASSERT_TRUE(g.advance(900, 0, 996).has_value());
    ASSERT_TRUE(g.takeStepRequest());
    ASSERT_EQ(g.pendingTarget(), 996.0);
    // A further step down clamps to 996, 0.2 from here: the glide stops.
    EXPECT_FALSE(g.pointerScroll(10, 995.8, 0, 996));
    // The target is dropped at once and not only at the next frame, so a later wheel step can't
    // add to a stale one.
    EXPECT_FALSE(g.pendingTarget().has_value());
    // The registered step then moves nothing.
    EXPECT_FALSE(g.advance(995.8, 0, 996).has_value());

    // Minimum and maximum are both 0, so the target clamps to where the list already is and no
    // frame is asked for.
    SmoothScrollGlide flat;
    EXPECT_FALSE(flat.pointerScroll(100, 0, 0, 0));  // a list that does not scroll
    EXPECT_FALSE(flat.pendingTarget().has_value());
}

TEST(SmoothScrollGlide, ContentShrinkingClampsAndDisposeStopsTheGlide) {
    SmoothScrollGlide g;
    double offset = 0;
    ASSERT_TRUE(g.pointerScroll(300, offset, 0, 1000));
    // The content shrank to a maximum of 50 before the first frame.
    offset = *g.advance(offset, 0, 50);
    // The target of 300 is first cut to the new maximum, and 34 hundredths of 50 make 17.
    EXPECT_DOUBLE_EQ(offset, 17);
    EXPECT_EQ(g.pendingTarget(), 50.0);
    g.takeStepRequest();
    // After this a frame that still arrives or a late wheel step does nothing, so a glide can't
    // move a list that is going away.
    g.dispose();
    EXPECT_FALSE(g.advance(offset, 0, 50).has_value());
    EXPECT_FALSE(g.pointerScroll(10, offset, 0, 50));
    EXPECT_FALSE(g.takeStepRequest());
}

// ---- Slot dialogs ----

using Rows = std::vector<SlotSectionRowText>;

TEST(SlotDialogRules, ReadSectionsRefusesInOrder) {
    const std::string preset = "restaurant";
    // Rows hold the text as typed. Parcel and " parcel " collide because names are compared
    // trimmed and without regard to case. In the 60 and 50 case each row is valid by itself and
    // only the sum of 110 is refused.
    const std::vector<std::pair<Rows, std::string>> refused = {
        {{}, "Add at least one section."},
        {{{"  ", "5"}}, "Section name cannot be empty."},
        {{{"Hall", ""}}, "Each section must have 1 to 100 tables."},
        {{{"Hall", "0"}}, "Each section must have 1 to 100 tables."},
        {{{"Hall", "101"}}, "Each section must have 1 to 100 tables."},
        {{{"Parcel", "2"}, {" parcel ", "3"}}, "Section names must be unique."},
        {{{"Hall", "60"}, {"Roof", "50"}}, "Total tables must be between 1 and 100."},
        // The first failing row wins over a later one.
        {{{"", "0"}, {"Hall", "x"}}, "Section name cannot be empty."},
    };
    for (const auto& [rows, message] : refused) {
        const SlotSectionsReading r = SlotDialogRules::readSections(rows, preset);
        EXPECT_EQ(r.error, message);
        // A refusal hands back no sections, not even the valid rows before the failing one.
        EXPECT_TRUE(r.sections.empty());
    }
    const SlotSectionsReading ok =
        SlotDialogRules::readSections({{"  Hall ", "60"}, {"Roof", " 40 "}}, preset);
    EXPECT_FALSE(ok.error.has_value());
    EXPECT_EQ(ok.sections, (std::vector<SlotSectionConfig>{{"Hall", 60}, {"Roof", 40}}));
    // Exactly 100 is still accepted. Names and counts were both trimmed before they were read.
    EXPECT_EQ(SlotLayout::_slotSectionTotal(ok.sections), 100);
    EXPECT_EQ(SlotDialogRules::readSections({{"Hall", "5"}}, "general").error, std::nullopt);
    EXPECT_EQ(SlotDialogRules::readSections({{"Hall", "0"}}, "general").error,
              "Each section must have 1 to 100 hold bills.");
}

TEST(SlotDialogRules, TotalsWarningAndRows) {
    // Without saved sections the whole count goes into one row, named after the preset's single
    // slot.
    EXPECT_EQ(SlotDialogRules::initialRows(12, {}, "restaurant"), (Rows{{"Table", "12"}}));
    EXPECT_EQ(SlotDialogRules::initialRows(12, {}, "general"), (Rows{{"Bill", "12"}}));
    EXPECT_EQ(SlotDialogRules::initialRows(5, {{"Hall", 3}, {"Bar", 2}}, "general"),
              (Rows{{"Hall", "3"}, {"Bar", "2"}}));
    // The argument is the number of rows already there, so the new one is numbered one higher. It
    // starts with the smallest count that is allowed.
    EXPECT_EQ(SlotDialogRules::newSectionRow(3), (SlotSectionRowText{"Section 4", "1"}));

    Rows rows{{"Hall", "15"}, {"Bar", "5"}, {"Roof", ""}};
    // A count left blank adds nothing while the user is typing, so 15 + 5 gives 20. Reaching the
    // recommendation isn't above it yet.
    EXPECT_EQ(SlotDialogRules::currentTotal(rows), 20);
    EXPECT_FALSE(SlotDialogRules::isAboveRecommendation(rows, 20));
    EXPECT_EQ(SlotDialogRules::totalLine(rows, "restaurant", 20),
              "Total: 20 tables | Recommended: 20");
    rows[2].count = "1";
    // 21 is over the recommended 20, but readSections still accepts the rows: the recommendation
    // warns and never blocks.
    EXPECT_TRUE(SlotDialogRules::isAboveRecommendation(rows, 20));
    EXPECT_FALSE(SlotDialogRules::readSections(rows, "restaurant").error.has_value());
    EXPECT_EQ(SlotDialogRules::recommendationWarning("restaurant", 20),
              "This device is recommended to use 20 tables. Higher counts are allowed, but may "
              "lag on weaker devices.");
    EXPECT_EQ(SlotDialogRules::settingsTitle("general"), "Hold bills Sections");
    EXPECT_EQ(SlotDialogRules::reverseLSwitchLine("general"),
              "Adds a vertical side rail connected to the same active hold bills on mobile. "
              "Stock Transfer is separate.");
    EXPECT_EQ(SlotDialogRules::renameTitle("restaurant", 3), "Rename Table 3");
    EXPECT_EQ(SlotDialogRules::renameFieldLabel("general"), "Hold bill name");
}

TEST(SlotDialogRules, TargetChipsForShiftAndMerge) {
    BillDrafts drafts;
    drafts.set(2, draftOf(2, {screenLine(item("Tea", 249.6), 1)}));
    // A draft without lines and a name with spaces around it: slot 3 has to appear as a plain
    // "Garden", without an amount.
    drafts.set(3, BillDraft(3));
    SlotNames names;
    names.set(3, "  Garden ");
    // A name of spaces only counts as no name, so slot 4 falls back to "Table 4".
    names.set(4, "   ");
    using C = std::vector<SlotTargetChip>;
    const auto totals = SlotDialogRules::activeDraftTotals(drafts);
    // Slot 3 is missing because its draft has no lines. The exact 249.6 is kept here and rounded
    // only in the chip's text.
    EXPECT_EQ(totals, (std::vector<std::pair<std::int64_t, double>>{{2, 249.6}}));
    // The second argument is the slot being moved, which is left out of its own targets. A shift
    // offers empty slots too, while a merge, below, offers only slots with a bill.
    EXPECT_EQ(SlotDialogRules::targetChips(4, 1, names, totals, false, "restaurant"),
              (C{{2, "Table 2 - Rs 250"}, {3, "Garden"}, {4, "Table 4"}}));
    EXPECT_EQ(SlotDialogRules::targetChips(4, 1, names, totals, true, "restaurant"),
              (C{{2, "Table 2 - Rs 250"}}));
    // With one slot in total there is nowhere to go, and the dialog shows the text checked next.
    EXPECT_TRUE(SlotDialogRules::targetChips(1, 1, names, totals, false, "general").empty());
    EXPECT_EQ(SlotDialogRules::noTargetText("general", false), "No target hold bill is available.");
    EXPECT_EQ(SlotDialogRules::noTargetText("restaurant", true),
              "No other active table is available to merge.");
}

}  // namespace
}  // namespace lumbrisk
