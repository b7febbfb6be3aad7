/*
 * Checks how a bill is turned into receipt rows and compact print lines, mostly by comparing
 * results with expected text and amounts. BillingReceiptSections::build groups the items into
 * category headings, item rows, discount rows and totals; textLines, wrap and money then turn
 * rows, text and amounts into strings for a given paper width. BillingCompactReceipt takes the
 * bill itself and returns PrintLine values, as a table or stacked, with separate calls for the
 * block before the total and the savings note. Each test makes its own input, so the tests share
 * no state and can run in any order.
 */
#include "printing/core/billing_receipt_sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.h"
#include "printing/core/billing_compact_receipt.h"
#include "printing/receipt_test_support.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using Kind = BillingReceiptRowKind;
using TextLines = std::vector<std::string>;

// Rounds to whole hundredths so that sums can be compared as integers. A plain cast would
// truncate: 0.29 * 100.0 is 28.999999999999996 as a double, yet it must count as 29.
std::int64_t cents(double amount) {
    return std::llround(amount * 100.0);
}

// Categories match after trimming and without regard to case, and the first spelling seen becomes
// the heading, so the three forms of Snacks share one group. Runs of inner spaces shrink to one,
// and a blank category is filed under General. Rice is second in the bill but prints as item 4,
// because Nuts and Biscuits join the earlier group.
TEST(BillingReceiptSectionsTest, GroupsByCategoryInOrderOfFirstUse) {
    const BillingBill bill = billOf({
        item("Chips", " Snacks", 1, 20),
        item("Rice", "", 1, 50),
        item("Nuts", "snacks", 1, 30),
        item("Biscuits", "SNACKS  ", 1, 10),
        item("Dal", "  Grocery   Dry ", 1, 40),
    });
    const auto rows = BillingReceiptSections::build(bill);
    std::vector<std::pair<Kind, std::string>> shape;
    for (const auto& row : rows) {
        shape.emplace_back(row.kind, row.text);
    }
    EXPECT_EQ(shape, (std::vector<std::pair<Kind, std::string>>{
                         {Kind::category, "Snacks"},
                         {Kind::item, "Chips"},
                         {Kind::item, "Nuts"},
                         {Kind::item, "Biscuits"},
                         {Kind::categoryTotal, "Snacks subtotal"},
                         {Kind::category, "General"},
                         {Kind::item, "Rice"},
                         {Kind::categoryTotal, "General subtotal"},
                         {Kind::category, "Grocery Dry"},
                         {Kind::item, "Dal"},
                         {Kind::categoryTotal, "Grocery Dry subtotal"},
                     }));
    // Item numbers count on through the categories; other rows carry 0.
    std::vector<int> numbers;
    for (const auto& row : rows) {
        numbers.push_back(row.itemNumber);
        // Both fields are optional: a heading has no amount, and a discount or total row has no
        // bill line. Code that reads them must look at the kind or test the optional first.
        EXPECT_EQ(row.line.has_value(), row.kind == Kind::item);
        EXPECT_EQ(row.amount.has_value(), row.kind != Kind::category);
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 0, 0, 4, 0, 0, 5, 0}));
    EXPECT_EQ(rows[1].line->productName, "Chips");
    // Index 4 closes Snacks with 20 + 30 + 10, although Rice stood between those items in the
    // bill.
    EXPECT_EQ(rows[4].amount, 60.0);
    EXPECT_EQ(toString(Kind::itemNet), "BillingReceiptRowKind.itemNet");
    EXPECT_EQ(toString(Kind::categoryTotal), "BillingReceiptRowKind.categoryTotal");
    EXPECT_TRUE(BillingReceiptSections::build(billOf({})).empty());
}

TEST(BillingReceiptSectionsTest, RoundingCentsMoveToTheNextLine) {
    std::vector<BillingBillItem> lines;
    for (int i = 0; i < 3; ++i) {
        BillingBillItem line = item("Third", "General", 1, 3.333);
        lines.push_back(line);
    }
    const auto rows = BillingReceiptSections::build(billOf(lines));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].amount, 3.33);
    EXPECT_EQ(rows[2].amount, 3.34);
    EXPECT_EQ(rows[3].amount, 3.33);
    EXPECT_EQ(rows[4].amount, 10.0);

    // A stored allocated gross wins over quantity x rate.
    BillingBillItem allocated = item("Paneer", "Dairy", 2, 99);
    // Quantity times rate would be 198 here, so the expected 150.5 can only come from the stored
    // value.
    allocated.allocatedGrossAmount = 150.5;
    EXPECT_EQ(BillingReceiptSections::build(billOf({allocated}))[1].amount, 150.5);
}

// A discounted item is followed by two more rows, the discount as a negative amount and then the
// item net; an undiscounted item gets neither. The percentage appears in the text only for a
// percent discount. One discounted item is enough to mark its category total "(net)": Dairy is 90
// + 25 = 115 and carries the mark, Misc has no discount and does not.
TEST(BillingReceiptSectionsTest, LineDiscountRows) {
    const auto rows = BillingReceiptSections::build(billOf({
        withDiscount(item("Ghee", "Dairy", 2, 50), "percent", 10),
        item("Curd", "Dairy", 1, 25),
        withDiscount(item("Soap", "Home", 1, 40), "amount", 5.5),
        item("Broom", "Misc", 1, 80),
    }));
    std::vector<std::tuple<Kind, std::string, double>> shape;
    for (const auto& row : rows) {
        // Headings have no amount and get NAN as a filler. NAN never equals itself, so the heading
        // rows cannot be compared through these tuples and the checks below pass over them.
        shape.emplace_back(row.kind, row.text, row.amount.value_or(NAN));
    }
    // Dairy fills rows 0 to 5, Home 6 to 10 and Misc 11 to 13. The indexes below depend on this,
    // and the assertion stops the test before a shorter result is read past its end.
    ASSERT_EQ(shape.size(), 14u);
    EXPECT_EQ(shape[1], std::make_tuple(Kind::item, std::string("Ghee"), 100.0));
    EXPECT_EQ(shape[2],
              std::make_tuple(Kind::discount, std::string("Item discount (10.00%)"), -10.0));
    EXPECT_EQ(shape[3], std::make_tuple(Kind::itemNet, std::string("Item net"), 90.0));
    EXPECT_EQ(shape[4], std::make_tuple(Kind::item, std::string("Curd"), 25.0));
    EXPECT_EQ(shape[5],
              std::make_tuple(Kind::categoryTotal, std::string("Dairy subtotal (net)"), 115.0));
    EXPECT_EQ(shape[8], std::make_tuple(Kind::discount, std::string("Item discount"), -5.5));
    EXPECT_EQ(shape[9], std::make_tuple(Kind::itemNet, std::string("Item net"), 34.5));
    EXPECT_EQ(shape[10],
              std::make_tuple(Kind::categoryTotal, std::string("Home subtotal (net)"), 34.5));
    EXPECT_EQ(shape[13], std::make_tuple(Kind::categoryTotal, std::string("Misc subtotal"), 80.0));
}

// Many awkward lines: every amount is whole paise, the item amounts add up
// exactly to the rounded gross of the bill, and each category total is the
// sum of its nets.
TEST(BillingReceiptSectionsTest, AmountsAddUpToThePaisa) {
    // The fixed seed makes runs repeatable with one standard library. The distributions may draw
    // other numbers with another library, so the checks compare sums with each other and not with
    // fixed figures.
    std::mt19937 random(20260305);
    std::uniform_int_distribution<int> rateCents(1, 99999);
    std::uniform_int_distribution<int> pick(0, 6);
    const char* categories[] = {"Snacks", " snacks ", "Dairy", "", "Home", "DAIRY", "Tea"};
    const double quantities[] = {1, 2, 0.333, 1.5, 3, 0.125, 7};
    for (int round = 0; round < 20; ++round) {
        std::vector<BillingBillItem> lines;
        // Kept unrounded while the bill is built, so that it is rounded just once, at the
        // comparison with the item rows.
        double gross = 0;
        for (int i = 0; i < 150; ++i) {
            const double rate = rateCents(random) / 1000.0;  // three decimals on purpose
            BillingBillItem line = item("Item " + std::to_string(i), categories[pick(random)],
                                        quantities[pick(random)], rate);
            // The second draw happens only when the first is not 0. About one line in seven gets
            // the percent discount and about one in eight the fixed one; the rest have none.
            if (pick(random) == 0) {
                line = withDiscount(line, "percent", 7.5);
            } else if (pick(random) == 1) {
                line = withDiscount(line, "amount", 0.37);
            }
            gross += line.quantity * line.rate;
            lines.push_back(line);
        }
        const auto rows = BillingReceiptSections::build(billOf(lines));
        std::int64_t itemCents = 0;
        std::int64_t netCents = 0;
        std::int64_t totalCents = 0;
        std::int64_t lastItem = 0;
        std::int64_t lastDiscount = 0;
        for (const auto& row : rows) {
            if (row.amount) {
                // Hundredths such as 0.07 have no exact binary form, so the scaled value may miss
                // a whole number by a tiny error. The tolerance accepts that but still catches a
                // stray tenth of a paisa.
                const double scaled = *row.amount * 100.0;
                ASSERT_NEAR(scaled, std::round(scaled), 1e-6) << row.text;
            }
            switch (row.kind) {
                // The running net starts again at each heading, so the total row that closes a
                // category is compared with that category's rows alone.
                case Kind::category:
                    netCents = 0;
                    break;
                case Kind::item:
                    lastItem = cents(*row.amount);
                    itemCents += lastItem;
                    netCents += lastItem;
                    break;
                case Kind::discount:
                    lastDiscount = cents(*row.amount);
                    netCents += lastDiscount;
                    break;
                case Kind::itemNet:
                    // Relies on the row order item, discount, item net: the two remembered values
                    // belong to this item only because its own rows came just before.
                    EXPECT_EQ(cents(*row.amount), lastItem + lastDiscount);
                    break;
                case Kind::categoryTotal:
                    EXPECT_EQ(cents(*row.amount), netCents) << row.text;
                    totalCents += cents(*row.amount);
                    break;
            }
        }
        // Rounding every line alone could drift by up to half a paisa per line, or 75 paise over
        // 150 lines, so equality here shows that the fractions are carried from line to line.
        EXPECT_EQ(itemCents, std::llround(gross * 100.0));
        std::int64_t discountCents = 0;
        for (const auto& line : lines) {
            discountCents += cents(line.lineDiscountAmount());
        }
        // Discounts are rounded line by line, unlike the gross. The category totals must therefore
        // equal the rounded gross less the sum of these rounded discounts.
        EXPECT_EQ(totalCents, itemCents - discountCents);
    }
}

// Words are packed greedily with single spaces between them, and a word longer than the width is
// cut into full-width pieces. At width 4 "cdefghij" becomes "cdef" and "ghij", and "k" needs a new
// line because "ghij k" would take 6. Blank text gives an empty list, not one empty line.
TEST(BillingReceiptSectionsTest, WrapSplitsLongWords) {
    EXPECT_EQ(BillingReceiptSections::wrap("abcdefghij", 4), (TextLines{"abcd", "efgh", "ij"}));
    EXPECT_EQ(BillingReceiptSections::wrap("ab cdefghij k", 4),
              (TextLines{"ab", "cdef", "ghij", "k"}));
    EXPECT_EQ(BillingReceiptSections::wrap("  one   two  three ", 9),
              (TextLines{"one two", "three"}));
    EXPECT_EQ(BillingReceiptSections::wrap("     ", 4), TextLines{});
    // Each word is two code points but six bytes in UTF-8. It stays whole at width 3 only because
    // the width counts code points; counting bytes would cut it.
    EXPECT_EQ(BillingReceiptSections::wrap("\u0906\u092E \u0906\u092E", 3),
              (TextLines{"\u0906\u092E", "\u0906\u092E"}));
    for (const auto& line : BillingReceiptSections::wrap("x yy zzz wwww vvvvv uuuuuu", 3)) {
        EXPECT_LE(codePointLength(line), 3u) << line;
    }
    try {
        // A width of 0 could never take a character, so it is refused with an exception. Another
        // exception type would pass the handler below and fail the test.
        BillingReceiptSections::wrap("text", 0);
        FAIL() << "width 0 must be refused";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("width"), std::string::npos);
    }
}

TEST(BillingReceiptSectionsTest, TextLinesAndMoney) {
    const BillingReceiptRow total{Kind::categoryTotal, "Grocery subtotal", 1234.5, std::nullopt, 0};
    // The text takes 16 characters and the amount 7, so one line needs 24 with the space between
    // them. At 20 the amount moves to a line of its own, padded on the left to the full width; at
    // 24 the two just fit.
    EXPECT_EQ(BillingReceiptSections::textLines(total, 20),
              (TextLines{"Grocery subtotal", "             1234.50"}));
    EXPECT_EQ(BillingReceiptSections::textLines(total, 24),
              (TextLines{"Grocery subtotal 1234.50"}));
    const BillingReceiptRow heading{Kind::category, "Fruits and Vegetables", std::nullopt,
                                    std::nullopt, 0};
    EXPECT_EQ(BillingReceiptSections::textLines(heading, 10),
              (TextLines{"Fruits and", "Vegetables"}));
    EXPECT_EQ(BillingReceiptSections::money(12.5), "12.50");
    EXPECT_EQ(BillingReceiptSections::money(-3), "-3.00");
    // 0.125 is exact in binary and so a true tie. It must round away from zero; rounding half to
    // even would give 0.12.
    EXPECT_EQ(BillingReceiptSections::money(0.125), "0.13");
}

// --- compact receipt -----------------------------------------------------------

TEST(BillingCompactReceiptTest, TableOnWidePaperWhenTheNameFits) {
    const BillingBill bill = billOf({item("Basmati Rice Premium 5kg", "Grocery", 2, 50)});
    // In this call and those below, the second argument asks for stacked output, the fourth
    // numbers the items and the sixth puts names in capitals. The last is the line width in
    // characters.
    const auto lines = BillingCompactReceipt::items(bill, false, true, false, true, true, 42);
    // Qty 3, Rate 5, Disc 4, Net 6: the name column keeps 20.
    ASSERT_EQ(contents(lines), (TextLines{
                                   "                 GROCERY                  ",
                                   "Item                 Qty  Rate Disc    Net",
                                   "BASMATI RICE PREMIUM   2 50.00    - 100.00",
                                   "5KG                                       ",
                                   std::string(42, '-'),
                                   "Grocery total                       100.00",
                               }));
    // The heading is printed reversed and heavy, while the column titles stay light. A wrapped
    // name keeps its weight on the second line.
    EXPECT_EQ(lines[0].reverse, 1);
    EXPECT_EQ(lines[0].weight, 1);
    EXPECT_EQ(lines[1].weight, 0);
    EXPECT_EQ(lines[2].weight, 1);
    EXPECT_EQ(lines[3].weight, 1);
    EXPECT_EQ(lines[5].weight, 1);

    // The same bill on 58 mm is stacked.
    const auto narrow = BillingCompactReceipt::items(bill, true, true, false, true, true, 42);
    // Stacked output puts the net amount beside the name and moves quantity and rate to the next
    // line, so the name has more room and no longer wraps.
    EXPECT_EQ(contents(narrow), (TextLines{
                                    "                 GROCERY                  ",
                                    "BASMATI RICE PREMIUM 5KG            100.00",
                                    "2 x 50.00",
                                    std::string(42, '-'),
                                    "Grocery total                       100.00",
                                }));
}

TEST(BillingCompactReceiptTest, StackedItemsWithDiscountsAndSerials) {
    const BillingBill bill = billOf({
        withDiscount(item("Ghee", "Dairy", 2, 50), "percent", 10),
        withDiscount(item("Curd", "dairy", 1.5, 20), "amount", 2.25),
        item("Broom", "Home", 1, 80),
    });
    const auto lines = BillingCompactReceipt::items(bill, true, true, true, true, false, 32);
    // The amount beside a name is already net: 1.5 x 20 = 30 less 2.25 gives 27.75. Dots separate
    // items within a category, dashes come before its total, and an empty line parts the
    // categories. Serials run on, so Broom is 3.
    EXPECT_EQ(contents(lines), (TextLines{
                                   "             DAIRY              ",
                                   "1. Ghee                    90.00",
                                   "2 x 50.00 Disc 10% -10.00",
                                   "................................",
                                   "2. Curd                    27.75",
                                   "1.50 x 20.00 Disc -2.25",
                                   "--------------------------------",
                                   "Dairy total               117.75",
                                   "",
                                   "              HOME              ",
                                   "3. Broom                   80.00",
                                   "1 x 80.00",
                                   "--------------------------------",
                                   "Home total                 80.00",
                               }));

    // Without totals: no discount note, no "-" line, no category total; the
    // quantity reads "qty" without the rate.
    const auto bare = BillingCompactReceipt::items(bill, true, false, false, false, true, 32);
    EXPECT_EQ(contents(bare), (TextLines{
                                  "             DAIRY              ",
                                  "GHEE",
                                  "2 qty",
                                  "................................",
                                  "CURD",
                                  "1.50 qty",
                                  "",
                                  "              HOME              ",
                                  "BROOM",
                                  "1 qty",
                              }));
}

TEST(BillingCompactReceiptTest, TableTooNarrowFallsBackToStacked) {
    // A 42-character line leaves the name 14 characters at most; long
    // figures push it below that.
    const BillingBill bill = billOf({item("Gold coin", "Jewellery", 1000, 65432.1)});
    // The figures need 4, 8, 4 and 11 characters, and four gaps bring that to 31. Only 11 of the
    // 42 are left for the name, so the stacked form is used even though the call asks for a table.
    const auto lines = BillingCompactReceipt::items(bill, false, true, true, true, true, 42);
    EXPECT_EQ(lines[1].content, "1. GOLD COIN                   65432100.00");
    // A blank name in table form still prints its figures.
    const auto blank = BillingCompactReceipt::items(billOf({item(" ", "Misc", 1, 5)}), false, true,
                                                    false, true, true, 42);
    // The figure columns take 3 + 4 + 4 + 4 and four gaps, 19 in all, which leaves 23 spaces where
    // the name would stand.
    EXPECT_EQ(blank[2].content, std::string(23, ' ') + "   1 5.00    - 5.00");
}

TEST(BillingCompactReceiptTest, PairsBeforeTotalAndSavings) {
    EXPECT_EQ(contents(BillingCompactReceipt::pair("Total", "12.00", 12)),
              (TextLines{"Total  12.00"}));
    const auto wrapped = BillingCompactReceipt::pair("Grand total payable", "1234.00", 12, true);
    // Label and amount do not fit in 12 together, so the label wraps and the amount is pushed
    // right on its own line. The bold flag reaches that line too.
    EXPECT_EQ(contents(wrapped), (TextLines{"Grand total", "payable", "     1234.00"}));
    EXPECT_EQ(wrapped[2].weight, 1);

    BillingBill bill = billOf(
        {withDiscount(item("Ghee", "Dairy", 2, 50), "amount", 10), item("Curd", "Dairy", 1, 25)},
        5);
    // The subtotal is already net of line discounts: 100 - 10 + 25 = 115. Only the bill discount
    // of 5 is taken off after it.
    EXPECT_EQ(contents(BillingCompactReceipt::beforeTotal(bill, 32)),
              (TextLines{std::string(32, '-'), "Subtotal                  115.00",
                         "Bill discount              -5.00"}));
    // Savings add both kinds of discount, 10 from the line and 5 from the bill. The note has 33
    // characters, one too many for the paper, so its last word wraps.
    EXPECT_EQ(
        contents(BillingCompactReceipt::savings(bill, 32)),
        (TextLines{"You saved                  15.00", "Discounts already included", "above."}));

    // Without discounts only the dashes remain: a subtotal would repeat the total, and there is no
    // saving to report.
    const BillingBill plain = billOf({item("Curd", "Dairy", 1, 25)});
    EXPECT_EQ(contents(BillingCompactReceipt::beforeTotal(plain, 32)),
              (TextLines{std::string(32, '-')}));
    EXPECT_TRUE(BillingCompactReceipt::savings(plain, 32).empty());

    const PrintLine band = BillingCompactReceipt::text("x", true, true);
    // The fields are listed by position, so a change to their order in PrintLine has to be made
    // here as well.
    EXPECT_EQ(band, (PrintLine{"text", "x", 0, 0, 1, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(BillingCompactReceipt::quantity(2), "2");
    EXPECT_EQ(BillingCompactReceipt::quantity(0.5), "0.50");
}

}  // namespace
}  // namespace lumbrisk
