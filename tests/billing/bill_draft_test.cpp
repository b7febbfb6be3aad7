/*
 * Checks the arithmetic and the joining rules of an open bill, from the single line up to the set
 * of drafts by slot. A changed line is a new object, and the draft puts it in the place of the old
 * one, so comparing BillItemRef values tells whether a line was replaced or left alone. The
 * helpers build lines from one base product, and historyText turns a line's quantity changes into
 * a short text that the tables can compare. Many tests are tables whose rows fix one rule or limit
 * each. The stored-draft tests then take a draft to its saved form and back, and feed in damaged
 * values to see how they are repaired.
 */
#include "billing/core/bill_draft.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/billing_discount_math.h"
#include "core/clock.h"
#include "core/timestamp.h"

namespace lumbrisk {
namespace {

using Changes = std::vector<BillingQuantityChange>;

// The base product for the tests. Two calls with the same rate give like lines, so a test that
// wants separate lines must change a field that the like-line test compares.
BillItemFields tea(double rate = 10) {
    BillItemFields f;
    f.productId = "p-tea";
    f.productName = "Tea";
    f.category = "Drinks";
    f.unit = "cup";
    f.rate = rate;
    f.kotType = "Kitchen";
    return f;
}

// Gives no history, so the line gets a single "manual" change over its whole quantity.
BillItemRef line(BillItemFields fields, std::int64_t quantity) {
    return BillItem::create(std::move(fields), quantity);
}

// The history is a proposal: the line keeps it only if it adds up to the quantity.
BillItemRef withHistory(BillItemFields fields, std::int64_t quantity, Changes history) {
    fields.quantityChanges = std::move(history);
    return BillItem::create(std::move(fields), quantity);
}

BillItemRef withDiscount(BillItemFields fields, std::int64_t quantity, std::string type,
                         double value) {
    fields.lineDiscountType = std::move(type);
    fields.lineDiscountValue = value;
    return BillItem::create(std::move(fields), quantity);
}

// Writes each change as source and amount, joined by commas: {2, "quick"}, {1, "step"} becomes
// "quick 2, step 1".
std::string historyText(const BillItem& item) {
    std::string text;
    for (const auto& change : item.quantityChanges()) {
        if (!text.empty()) {
            text += ", ";
        }
        text += change.source + " " + std::to_string(change.amount);
    }
    return text;
}

// Changes of zero are dropped, and the rest must sum to the quantity or one "manual" change
// replaces them. 2 + 0 + 1 is 3, so "quick 2, step 1" stays; a lone 2 for a quantity of 3 becomes
// "manual 3". A quantity below 1 is raised to 1 before the comparison, which is why {1, "quick"}
// survives for a given 0.
TEST(BillItemTest, ConstructionKeepsTheHistoryOnlyWhenItAddsUp) {
    const struct {
        const char* name;
        Changes given;
        std::int64_t quantity;
        std::int64_t expectedQuantity;
        const char* expectedHistory;
    } cases[] = {
        {"no history", {}, 3, 3, "manual 3"},
        {"adds up", {{2, "quick"}, {1, "step"}}, 3, 3, "quick 2, step 1"},
        {"zero steps dropped", {{2, "quick"}, {0, "step"}, {1, "step"}}, 3, 3, "quick 2, step 1"},
        {"empty source reads manual", {{3, ""}}, 3, 3, "manual 3"},
        {"does not add up", {{2, "quick"}}, 3, 3, "manual 3"},
        {"quantity 0 is 1", {}, 0, 1, "manual 1"},
        {"negative quantity is 1", {{-2, "step"}}, -2, 1, "manual 1"},
        {"history of 1 kept for quantity 0", {{1, "quick"}}, 0, 1, "quick 1"},
    };
    for (const auto& c : cases) {
        const BillItemRef item = withHistory(tea(), c.quantity, c.given);
        EXPECT_EQ(item->quantity(), c.expectedQuantity) << c.name;
        EXPECT_EQ(historyText(*item), c.expectedHistory) << c.name;
    }
}

// The limit is the quantity as given, before it is raised to 1: a line given 0 with 2 printed ends
// with quantity 1 and nothing printed. Within a normal range 5 printed of 3 is cut to 3, and -1 is
// raised to 0.
TEST(BillItemTest, PrintedQuantitiesStayWithinTheGivenQuantity) {
    const struct {
        std::int64_t quantity;
        std::int64_t printed;
        std::int64_t expected;
    } cases[] = {
        {3, 2, 2},
        {3, 5, 3},
        {3, -1, 0},
        {0, 2, 0},
        // A range that would cross leaves nothing printed.
        {-4, 2, 0},
    };
    for (const auto& c : cases) {
        BillItemFields f = tea();
        // KOT and token get the same number, since both are held to the same range.
        f.kotPrintedQuantity = c.printed;
        f.tokenPrintedQuantity = c.printed;
        const BillItemRef item = line(f, c.quantity);
        EXPECT_EQ(item->kotPrintedQuantity(), c.expected) << c.quantity << " " << c.printed;
        EXPECT_EQ(item->tokenPrintedQuantity(), c.expected) << c.quantity << " " << c.printed;
    }
}

TEST(BillItemTest, TotalsAndPendingQuantities) {
    const BillItemRef plain = line(tea(10.125), 3);
    // The total keeps its fraction, 3 x 10.125 = 30.375, while the net total below is rounded to
    // 30.38.
    EXPECT_DOUBLE_EQ(plain->total(), 30.375);
    EXPECT_EQ(plain->lineDiscountAmount(), 0);
    EXPECT_EQ(plain->netTotal(), 30.38);

    // The net is the rounded gross less the rounded discount, as in 30.38 - 3.04 = 27.34 for 10
    // percent. A discount cannot go below 0 or above 30.38, so 150 percent leaves a net of 0.
    const struct {
        const char* type;
        double value;
        double discount;
        double net;
    } discounts[] = {
        {"amount", 5, 5, 25.38},    {"percent", 10, 3.04, 27.34},  // 3.0375 -> 3.04
        {"amount", 50, 30.38, 0},                                  // held to the rounded gross
        {"percent", 150, 30.38, 0}, {"amount", -2, 0, 30.38},
        {"bogus", 4, 4, 26.38},  // any type but "percent" is an amount
    };
    for (const auto& d : discounts) {
        const BillItemRef item = withDiscount(tea(10.125), 3, d.type, d.value);
        EXPECT_EQ(item->lineDiscountAmount(), d.discount) << d.type << " " << d.value;
        EXPECT_EQ(item->netTotal(), d.net) << d.type << " " << d.value;
    }

    BillItemFields kitchen = tea();
    kitchen.kotEnabled = true;
    kitchen.kotPrintedQuantity = 1;
    kitchen.tokenPrintedQuantity = 3;
    const BillItemRef item = line(kitchen, 3);
    // 3 ordered less 1 printed leaves 2 for the kitchen.
    EXPECT_EQ(item->kotPendingQuantity(), 2);
    EXPECT_EQ(item->tokenPendingQuantity(), 0);  // tokens are off for the line
}

// A step is added to the last change if it has the same source and the same sign. Three steps up
// give "step 3"; the first step down has another sign and starts a new entry, which the second
// brings to "step -2". The quantity is 1 + 3 - 2 = 2. A "manual" change is never joined, not even
// to another "manual" one.
TEST(BillItemTest, ApplyQuantityChangeCollapsesRunsOfOneSourceAndDirection) {
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, const char*>> steps;
        std::int64_t quantity;
        const char* history;
    } cases[] = {
        {"three up, two down",
         {{1, "step"}, {1, "step"}, {1, "step"}, {-1, "step"}, {-1, "step"}},
         2,
         "manual 1, step 3, step -2"},
        {"quick adds join", {{1, "quick"}, {2, "quick"}}, 4, "manual 1, quick 3"},
        {"manual never joins", {{1, "manual"}, {1, "manual"}}, 3, "manual 1, manual 1, manual 1"},
        {"another source breaks the run",
         {{1, "step"}, {1, "quick"}, {1, "step"}},
         4,
         "manual 1, step 1, quick 1, step 1"},
        {"zero changes nothing", {{0, "step"}}, 1, "manual 1"},
    };
    for (const auto& c : cases) {
        BillItemRef item = line(tea(), 1);
        for (const auto& [delta, source] : c.steps) {
            // The line is not changed in place: the returned one has to be carried into the next
            // step.
            item = item->applyQuantityChange(delta, source);
            // Null would mean that a step brought the quantity to zero and ended the line.
            ASSERT_TRUE(item) << c.name;
        }
        EXPECT_EQ(item->quantity(), c.quantity) << c.name;
        EXPECT_EQ(historyText(*item), c.history) << c.name;
    }
}

TEST(BillItemTest, ApplyQuantityChangeKeepsOrEndsTheVeryLine) {
    BillItemFields f = tea();
    f.kotEnabled = true;
    f.kotPrintedQuantity = 3;
    const BillItemRef item = line(f, 3);
    EXPECT_EQ(item->applyQuantityChange(0, "step"), item);  // the same object
    // 3 - 3 leaves nothing, and the answer is null in place of a line with quantity 0; the holder
    // of the line has to remove it.
    EXPECT_EQ(item->applyQuantityChange(-3, "step"), nullptr);
    const BillItemRef cut = item->applyQuantityChange(-2, "step");
    ASSERT_TRUE(cut);
    EXPECT_NE(cut, item);
    EXPECT_EQ(cut->quantity(), 1);
    // The printed quantity follows the cut: 3 were printed, but the line now has 1, so 1 remains.
    EXPECT_EQ(cut->kotPrintedQuantity(), 1);
}

TEST(BillItemTest, CopyWithANewQuantityAloneRestartsTheHistory) {
    const BillItemRef item = withHistory(tea(), 3, {{1, "manual"}, {2, "quick"}});
    EXPECT_EQ(historyText(*item->copyWith({})), "manual 1, quick 2");
    // The old history adds up to 3 and cannot explain a quantity of 5, so it is replaced by
    // "manual 5". In the next line the quantity stays 3 and the history with it.
    EXPECT_EQ(historyText(*item->copyWith({.quantity = 5})), "manual 5");
    EXPECT_EQ(historyText(*item->copyWith({.quantity = 3})), "manual 1, quick 2");
    // Folds the whole history into one change of the full quantity, 1 + 2 = 3, under the given
    // source.
    EXPECT_EQ(historyText(*item->withInitialSource("quick")), "quick 3");
    // Even an empty copy is a new object; the next line shows that its fields are equal.
    EXPECT_NE(item->copyWith({}), item);
    EXPECT_EQ(item->copyWith({})->fields(), item->fields());
}

// Each test gets its own empty draft for slot 4. Tests that need a second clean draft create one
// with another slot number.
class BillDraftTest : public ::testing::Test {
protected:
    BillDraft draft{4};
};

TEST_F(BillDraftTest, AddingTheSameProductJoinsOneLine) {
    draft.addItem(line(tea(), 1), "manual");
    draft.addItem(line(tea(), 1), "manual");
    ASSERT_EQ(draft.items().size(), 1u);
    // The line has quantity 2, but the two additions stay visible as two changes because "manual"
    // does not join; the "quick" pair below becomes one.
    EXPECT_EQ(historyText(*draft.items()[0]), "manual 1, manual 1");

    BillDraft quick(5);
    quick.addItem(line(tea(), 1), "quick");
    quick.addItem(line(tea(), 1), "quick");
    ASSERT_EQ(quick.items().size(), 1u);
    EXPECT_EQ(historyText(*quick.items()[0]), "quick 2");

    // A new line takes one change of its quantity from the given source.
    BillDraft fresh(6);
    fresh.addItem(withHistory(tea(), 3, {{1, "manual"}, {2, "step"}}), "quick");
    EXPECT_EQ(historyText(*fresh.items()[0]), "quick 3");
}

// Each row changes one field of the base line, so a failure names the field at fault. The name is
// compared without outer spaces and without case, while unit and category must match exactly.
// Printed quantities and history do not matter. A deduction per unit of 0.0 differs from one that
// is not set.
TEST_F(BillDraftTest, LikeLineTest) {
    // Applies one change to a fresh base line, so the rows cannot affect each other.
    const auto variant = [](auto change) {
        BillItemFields f = tea();
        change(f);
        return f;
    };
    const struct {
        const char* name;
        BillItemFields incoming;
        bool sameLine;
    } cases[] = {
        {"same", tea(), true},
        {"name case and spaces", variant([](auto& f) { f.productName = "  TEA "; }), true},
        {"printed quantities", variant([](auto& f) { f.kotPrintedQuantity = 1; }), true},
        {"discount type alone", variant([](auto& f) { f.lineDiscountType = "percent"; }), true},
        {"history", variant([](auto& f) {
             f.quantityChanges = {{1, "quick"}};
         }),
         true},
        {"unit", variant([](auto& f) { f.unit = "Cup"; }), false},
        {"category", variant([](auto& f) { f.category = "drinks"; }), false},
        {"rate", variant([](auto& f) { f.rate = 10.01; }), false},
        {"kot type", variant([](auto& f) { f.kotType = "Bar"; }), false},
        {"kot flag", variant([](auto& f) { f.kotEnabled = true; }), false},
        {"token flag", variant([](auto& f) { f.tokenEnabled = true; }), false},
        {"tax rate", variant([](auto& f) { f.taxRate = 5; }), false},
        {"tax category", variant([](auto& f) { f.taxCategory = "gst"; }), false},
        {"hsn", variant([](auto& f) { f.hsnCode = "0902"; }), false},
        {"tax included", variant([](auto& f) { f.taxIncluded = false; }), false},
        {"product", variant([](auto& f) { f.productId = "p-2"; }), false},
        {"source", variant([](auto& f) { f.stockSourceProductId = "pack"; }), false},
        {"deduction per unit", variant([](auto& f) { f.stockDeductionPerUnit = 0.0; }), false},
        {"line discount", variant([](auto& f) { f.lineDiscountValue = 0.01; }), false},
    };
    const BillItemRef existing = line(tea(), 1);
    for (const auto& c : cases) {
        EXPECT_EQ(BillDraft::_isLikeLine(*existing, *line(c.incoming, 1)), c.sameLine) << c.name;
    }
    // A line that carries a discount takes nothing either.
    EXPECT_FALSE(BillDraft::_isLikeLine(*withDiscount(tea(), 1, "amount", 0.01), *existing));
}

TEST_F(BillDraftTest, FrozenDeductionsCompareWithoutTheSourceName) {
    // Builds a line with one frozen deduction, leaving open the parts that the comparisons vary.
    const auto frozen = [](std::string name, double perUnit, std::optional<double> cost) {
        BillItemFields f = tea();
        f.stockDeductions = {{"bottle", std::move(name), perUnit, 60, "ml", cost}};
        return line(std::move(f), 1);
    };
    // "Rum" and "Rum 750" with the same numbers are alike. A different amount per unit (0.08
    // against 0.09), a cost that is missing on one side or no deduction at all keeps the lines
    // apart.
    EXPECT_TRUE(BillDraft::_isLikeLine(*frozen("Rum", 0.08, 500), *frozen("Rum 750", 0.08, 500)));
    EXPECT_FALSE(BillDraft::_isLikeLine(*frozen("Rum", 0.08, 500), *frozen("Rum", 0.09, 500)));
    EXPECT_FALSE(BillDraft::_isLikeLine(*frozen("Rum", 0.08, 500), *frozen("Rum", 0.08, {})));
    EXPECT_FALSE(BillDraft::_isLikeLine(*frozen("Rum", 0.08, 500), *line(tea(), 1)));
}

TEST_F(BillDraftTest, ALineWithADiscountIsNeverJoined) {
    // Even a discount of 0.01 closes the line to further additions, so the plain tea that follows
    // starts a second line.
    draft.addItem(withDiscount(tea(), 1, "amount", 0.01), "manual");
    draft.addItem(line(tea(), 1), "manual");
    ASSERT_EQ(draft.items().size(), 2u);
    // The first like line in line order takes the next one.
    draft.addItem(line(tea(), 2), "quick");
    ASSERT_EQ(draft.items().size(), 2u);
    // The discounted line comes first but is passed over; the second takes the addition, 1 + 2 =
    // 3.
    EXPECT_EQ(draft.items()[1]->quantity(), 3);
}

// Merging adds quantities (2 + 2 = 4) and printed quantities (1 + 2 = 3), and appends the incoming
// history to the existing one instead of folding it into a single source.
TEST_F(BillDraftTest, MergeAddsHistoriesAndPrintedQuantities) {
    BillItemFields kitchen = tea();
    kitchen.kotEnabled = true;
    kitchen.kotPrintedQuantity = 1;
    draft.addItem(line(kitchen, 2), "manual");
    BillItemFields other = kitchen;
    other.kotPrintedQuantity = 2;
    other.quantityChanges = {{1, "quick"}, {1, "step"}};
    draft.mergeItem(line(other, 2));
    ASSERT_EQ(draft.items().size(), 1u);
    const BillItem& merged = *draft.items()[0];
    EXPECT_EQ(merged.quantity(), 4);
    EXPECT_EQ(historyText(merged), "manual 2, quick 1, step 1");
    EXPECT_EQ(merged.kotPrintedQuantity(), 3);

    // Printed quantities above the new quantity are cut to it.
    BillDraft both(7);
    BillItemFields printed = kitchen;
    printed.kotPrintedQuantity = 2;
    both.mergeItem(line(printed, 2));
    // Built with quantity 1, this line has its printed 2 cut to 1. The merge gives 2 + 1 = 3
    // printed of a quantity of 3.
    both.mergeItem(line(printed, 1));
    EXPECT_EQ(both.items()[0]->kotPrintedQuantity(), 3);

    // A line without a like line travels as it is.
    BillDraft empty(8);
    const BillItemRef moved = withHistory(tea(), 2, {{1, "quick"}, {1, "step"}});
    empty.mergeItem(moved);
    // The very object goes in, with its own history. addItem differs here: it rewrites a new
    // line's history to one change from the given source.
    EXPECT_EQ(empty.items()[0], moved);
}

TEST_F(BillDraftTest, ChangeQuantitySteps) {
    draft.addItem(line(tea(), 1), "manual");
    for (int i = 0; i < 3; ++i) {
        // Changes made through the draft are recorded with the source "step". The quantity runs 2,
        // 3, 4 and then back to 2.
        draft.changeQuantity(0, 1);
    }
    draft.changeQuantity(0, -1);
    draft.changeQuantity(0, -1);
    ASSERT_EQ(draft.items().size(), 1u);
    EXPECT_EQ(draft.items()[0]->quantity(), 2);
    EXPECT_EQ(historyText(*draft.items()[0]), "manual 1, step 3, step -2");

    // Brings the quantity to 0, which removes the line from the draft.
    draft.changeQuantity(0, -2);
    EXPECT_TRUE(draft.isEmpty());
}

TEST_F(BillDraftTest, ChangeQuantityOutsideTheListDoesNothing) {
    draft.addItem(line(tea(), 1), "manual");
    draft.setEstimatePrinted(true);
    const BillItemRef before = draft.items()[0];
    // Below the range, exactly one past the only line, and far beyond it. A call that hits no line
    // leaves even the estimate mark set, which a real change would clear.
    for (std::int64_t index : {-1, 1, 99}) {
        draft.changeQuantity(index, 1);
    }
    EXPECT_TRUE(draft.estimatePrinted());
    EXPECT_EQ(draft.items()[0], before);
}

// A reduction is refused if the amount discount would exceed the new gross. From 3 to 2 the gross
// falls to 20, so 30 and 20.01 off are refused while 20 off just fits. Removing the line is
// allowed whatever the discount, and a percentage scales with the quantity and never blocks.
TEST_F(BillDraftTest, AmountLineDiscountLimitsAReduction) {
    const struct {
        const char* name;
        std::int64_t quantity;
        const char* type;
        double value;
        std::int64_t delta;
        bool throws;
        std::size_t linesAfter;
    } cases[] = {
        {"30 off 3 x 10, down to 2", 3, "amount", 30, -1, true, 1},
        {"30 off 3 x 10, up to 4", 3, "amount", 30, 1, false, 1},
        {"20 off 3 x 10, down to 2", 3, "amount", 20, -1, false, 1},
        {"20.01 off 3 x 10, down to 2", 3, "amount", 20.01, -1, true, 1},
        {"down to 0 removes the line", 3, "amount", 30, -3, false, 0},
        {"percent never blocks", 3, "percent", 100, -2, false, 1},
    };
    for (const auto& c : cases) {
        BillDraft d(1);
        d.mergeItem(withDiscount(tea(), c.quantity, c.type, c.value));
        d.setEstimatePrinted(true);
        const BillItemRef before = d.items()[0];
        if (c.throws) {
            try {
                d.changeQuantity(0, c.delta);
                // Reached only if nothing was thrown; the row is then marked as failed and the
                // test goes on.
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const BillingDiscountValidationException& e) {
                EXPECT_STREQ(e.what(), "Reduce the item discount before reducing this quantity.");
            }
            // A refused change leaves the very same line in place.
            EXPECT_EQ(d.items()[0], before) << c.name;
        } else {
            d.changeQuantity(0, c.delta);
        }
        EXPECT_EQ(d.items().size(), c.linesAfter) << c.name;
        // Holds for the refused rows too: the mark is gone although the line did not change.
        EXPECT_FALSE(d.estimatePrinted()) << c.name;
    }
}

// Without a line discount the plain totals are added: 10.125 + 0.004 = 10.129. Once one line has a
// discount, each line counts with its rounded net, 10.13 + 0.00 = 10.13, and so does the line that
// has no discount itself.
TEST_F(BillDraftTest, SubtotalRoundsLinesOnlyOnceALineHasADiscount) {
    BillItemFields small = tea(0.004);
    // Another product, so that the two lines do not join.
    small.productId = "p-small";
    draft.addItem(line(tea(10.125), 1), "manual");
    draft.addItem(line(small, 1), "manual");
    EXPECT_DOUBLE_EQ(draft.subtotal(), 10.129);

    BillDraft discounted(2);
    discounted.addItem(line(tea(10.125), 1), "manual");
    discounted.mergeItem(withDiscount(small, 1, "percent", 1));
    EXPECT_EQ(discounted.subtotal(), 10.13);
}

// The base is what the line discounts leave of 4 x 30 = 120. With 20 off the line, 10 percent of
// the remaining 100 is 10, the whole discount 30 and the total 90. With 100 off the line, a bill
// discount of 50 is held to the 20 that are left, so the total does not fall below 0.
TEST_F(BillDraftTest, BillDiscountAppliesAfterLineDiscounts) {
    const struct {
        const char* name;
        double lineDiscount;  // amount off the 4 x 30 line
        const char* type;
        double value;
        double billDiscount;
        double discount;
        double total;
    } cases[] = {
        {"percent of what lines leave", 20, "percent", 10, 10, 30, 90},
        {"150 percent is 100", 0, "percent", 150, 120, 120, 0},
        {"amount above the base", 0, "amount", 500, 120, 120, 0},
        {"amount above what lines leave", 100, "amount", 50, 20, 120, 0},
        {"negative value is none", 0, "amount", -5, 0, 0, 120},
        {"unknown type is an amount", 0, "flat", 7.5, 7.5, 7.5, 112.5},
    };
    for (const auto& c : cases) {
        BillDraft d(1);
        d.mergeItem(withDiscount(tea(30), 4, "amount", c.lineDiscount));
        d.setDiscount(c.type, c.value);
        EXPECT_EQ(d.billDiscountAmount(), c.billDiscount) << c.name;
        EXPECT_EQ(d.discountAmount(), c.discount) << c.name;
        EXPECT_EQ(d.total(), c.total) << c.name;
        EXPECT_GE(d.total(), 0) << c.name;
    }

    BillDraft d(1);
    // A negative value is stored as 0, while the type given with it is still taken over.
    d.setDiscount("percent", -3);
    EXPECT_EQ(d.discountType(), "percent");
    EXPECT_EQ(d.discountValue(), 0);
    // The type is matched with its case: "Percent" is not "percent" and is therefore read as an
    // amount.
    d.setDiscount("Percent", 3);
    EXPECT_EQ(d.discountType(), "amount");
}

TEST_F(BillDraftTest, TheDraftTotalIsNotRounded) {
    draft.addItem(line(tea(0.335), 3), "manual");  // 1.005 as a double
    draft.setDiscount("percent", 10);
    // 10 percent of 1.005 is 0.1005: the discount rounds, the total does not.
    EXPECT_EQ(draft.discountAmount(), 0.1);
    // 1.005 - 0.1 is 0.905; a total rounded to two places would read 0.91, which the next line
    // rules out.
    EXPECT_DOUBLE_EQ(draft.total(), 3 * 0.335 - 0.1);
    EXPECT_NE(draft.total(), 0.91);
}

// Changes to the lines or the bill discount make a printed estimate out of date and clear the
// mark. Printing marks and the waiter's tip leave it set.
TEST_F(BillDraftTest, WhatClearsTheEstimateMark) {
    const struct {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(BillDraft&);
        bool cleared;
    } cases[] = {
        {"add", [](BillDraft& d) { d.addItem(line(tea(), 1), "manual"); }, true},
        {"merge", [](BillDraft& d) { d.mergeItem(line(tea(), 1)); }, true},
        {"step", [](BillDraft& d) { d.changeQuantity(0, 1); }, true},
        {"bill discount", [](BillDraft& d) { d.setDiscount("amount", 1); }, true},
        {"kot printed", [](BillDraft& d) { d.markKotPrinted(); }, false},
        {"token printed", [](BillDraft& d) { d.markTokenPrinted(); }, false},
        {"tip", [](BillDraft& d) { d.setWaiterTip(5); }, false},
    };
    for (const auto& c : cases) {
        BillDraft d(1);
        d.addItem(line(tea(), 1), "manual");
        // Set after the line is added, because adding clears the mark.
        d.setEstimatePrinted(true);
        c.change(d);
        EXPECT_EQ(d.estimatePrinted(), !c.cleared) << c.name;
    }
}

TEST_F(BillDraftTest, KotAndTokenMarks) {
    BillItemFields kitchen = tea();
    kitchen.kotEnabled = true;
    kitchen.kotPrintedQuantity = 1;
    BillItemFields counter = tea();
    counter.productId = "p-counter";
    counter.tokenEnabled = true;
    draft.addItem(line(kitchen, 3), "manual");
    draft.addItem(line(counter, 2), "manual");
    // Kept to show that marking the KOT leaves this line's object alone, as it has no KOT of its
    // own.
    const BillItemRef counterLine = draft.items()[1];

    const auto pending = draft.pendingKotItems();
    ASSERT_EQ(pending.size(), 1u);
    // The list hands out the draft's own line, not a copy.
    EXPECT_EQ(pending[0], draft.items()[0]);

    // Raises the printed quantity to the line's full 3, after which nothing is pending for the
    // kitchen; the token still is, as the two are counted apart.
    draft.markKotPrinted();
    EXPECT_EQ(draft.items()[0]->kotPrintedQuantity(), 3);
    EXPECT_EQ(draft.items()[1], counterLine);  // untouched, the very line
    EXPECT_TRUE(draft.pendingKotItems().empty());
    EXPECT_EQ(draft.pendingTokenItems().size(), 1u);

    draft.markTokenPrinted();
    EXPECT_EQ(draft.items()[1]->tokenPrintedQuantity(), 2);
    EXPECT_TRUE(draft.pendingTokenItems().empty());
}

TEST_F(BillDraftTest, CopyForSlotCopiesEveryLine) {
    draft.addItem(line(tea(), 2), "quick");
    draft.setDiscount("percent", 5);
    draft.setWaiterTip(20);
    draft.setEstimatePrinted(true);
    const BillDraft copy = draft.copyForSlot(9);
    EXPECT_EQ(copy.slotNumber(), 9);
    EXPECT_EQ(copy.discountType(), "percent");
    EXPECT_EQ(copy.discountValue(), 5);
    EXPECT_EQ(copy.waiterTip(), 20);
    EXPECT_TRUE(copy.estimatePrinted());
    ASSERT_EQ(copy.items().size(), 1u);
    // The copy has line objects of its own with equal fields, and the slot number is the one given
    // to the call.
    EXPECT_NE(copy.items()[0], draft.items()[0]);
    EXPECT_EQ(copy.items()[0]->fields(), draft.items()[0]->fields());
}

TEST_F(BillDraftTest, SetItemReplacesTheLineInPlace) {
    draft.addItem(line(tea(), 2), "manual");
    const BillItemRef discounted = draft.items()[0]->copyWith({.lineDiscountValue = 5});
    draft.setItem(0, discounted);
    EXPECT_EQ(draft.items()[0], discounted);
    // Index 3 is beyond the single line; the call neither replaces nor appends anything.
    draft.setItem(3, line(tea(), 1));
    EXPECT_EQ(draft.items().size(), 1u);
}

TEST(BillDraftStoredTest, RoundTripThroughTheStoredDraft) {
    // Holds the time at a known moment, so the saving time in the stored draft can be compared
    // exactly. The scope is declared after the clock and therefore ends before the clock is
    // destroyed.
    ManualClock clock(Timestamp::local(2026, 3, 5, 14, 30).micros());
    ScopedClock scoped(clock);

    BillDraft draft(3);
    BillItemFields f = tea(12.5);
    f.stockSourceProductId = "pack";
    f.stockDeductionPerUnit = 0.25;
    f.stockDeductions = {{"pack", "Tea pack", 0.25, 250, "gram", 400}};
    f.kotEnabled = true;
    f.kotPrintedQuantity = 1;
    f.taxCategory = "gst";
    f.taxRate = 5;
    f.hsnCode = "0902";
    draft.addItem(line(f, 1), "manual");
    // Makes the quantity 1 + 2 = 3 with two different sources, so that the stored history has more
    // than one entry to keep.
    draft.changeQuantity(0, 2);
    draft.setDiscount("percent", 10);
    draft.setWaiterTip(15);

    const BillingDraft stored = draft.toStoredDraft();
    EXPECT_EQ(stored.slotNumber, 3);
    EXPECT_EQ(stored.updatedAt, Timestamp::local(2026, 3, 5, 14, 30));
    EXPECT_EQ(stored.discountType, "percent");
    EXPECT_EQ(stored.waiterTip, 15);
    ASSERT_EQ(stored.items.size(), 1u);
    const BillingBillItem& item = stored.items[0];
    // The stored form holds the quantity as a double, which is why reading it back involves
    // rounding.
    EXPECT_EQ(item.quantity, 3.0);
    EXPECT_EQ(item.kotPrintedQuantity, 1);
    EXPECT_EQ(item.stockSourceProductId, "pack");
    EXPECT_EQ(item.stockDeductionPerUnit, 0.25);
    EXPECT_EQ(item.stockDeductions, f.stockDeductions);
    EXPECT_EQ(item.quantityChanges, (Changes{{1, "manual"}, {2, "step"}}));
    // A draft stores no discount shares and no tax amounts: these fields stay unset or 0 although
    // the line has a tax rate of 5 and the bill a discount.
    EXPECT_FALSE(item.allocatedDiscountAmount);
    EXPECT_FALSE(item.allocatedGrossAmount);
    EXPECT_EQ(item.taxableValue, 0);
    EXPECT_EQ(item.taxAmount, 0);
    EXPECT_EQ(item.cessAmount, 0);

    const BillDraft back = BillDraft::fromStoredDraft(stored);
    EXPECT_EQ(back.slotNumber(), 3);
    EXPECT_EQ(back.discountValue(), 10);
    ASSERT_EQ(back.items().size(), 1u);
    EXPECT_EQ(back.items()[0]->fields(), draft.items()[0]->fields());
    // Compares whole stored drafts, the time of saving included, so it relies on the clock
    // standing still between the two calls.
    EXPECT_EQ(back.toStoredDraft(), stored);
}

// A fractional quantity is rounded with halves going away from zero, so 2.5 is 3 and -2.5 is -3,
// which is then raised to 1. The history is compared with the rounded number: a lone 2 no longer
// fits 3 and becomes "manual 3".
TEST(BillDraftStoredTest, StoredDraftsAreRepairedNotRefused) {
    const struct {
        const char* name;
        double quantity;
        Changes history;
        std::int64_t printed;
        // Decides which quantity limits the printed one when 0 is stored. False raises 0 to 1
        // first, so 1 printed stays; true applies the limit while it is still 0, so nothing stays
        // printed. The line reads 1 in both cases.
        bool preserve;
        std::int64_t expectedQuantity;
        const char* expectedHistory;
        std::int64_t expectedPrinted;
    } cases[] = {
        {"2.5 rounds up", 2.5, {{2, "quick"}}, 0, false, 3, "manual 3", 0},
        {"history that adds up stays",
         2.5,
         {{2, "quick"}, {1, "step"}},
         0,
         false,
         3,
         "quick 2, step 1",
         0},
        {"-2.5 rounds away from zero", -2.5, {}, 0, false, 1, "manual 1", 0},
        {"0 is raised to 1", 0, {}, 1, false, 1, "manual 1", 1},
        {"0 kept live clamps the printed quantity", 0, {}, 1, true, 1, "manual 1", 0},
        {"printed above the quantity", 2, {}, 5, false, 2, "manual 2", 2},
        {"a huge quantity saturates",
         1e300,
         {},
         0,
         false,
         std::numeric_limits<std::int64_t>::max(),
         "",
         0},
    };
    for (const auto& c : cases) {
        BillingDraft stored;
        // The same bad header goes with each row: a type in the wrong case, a negative discount
        // and a negative tip. They come back as "amount", 0 and 0.
        stored.slotNumber = 2;
        stored.discountType = "PERCENT";
        stored.discountValue = -4;
        stored.waiterTip = -1;
        BillingBillItem item;
        item.productId = "p";
        item.quantity = c.quantity;
        item.quantityChanges = c.history;
        item.kotPrintedQuantity = c.printed;
        stored.items.push_back(item);
        const BillDraft draft = BillDraft::fromStoredDraft(stored, c.preserve);
        EXPECT_EQ(draft.discountType(), "amount") << c.name;
        EXPECT_EQ(draft.discountValue(), 0) << c.name;
        EXPECT_EQ(draft.waiterTip(), 0) << c.name;
        ASSERT_EQ(draft.items().size(), 1u) << c.name;
        // An empty expected history marks the row with the huge quantity, for which neither
        // quantity nor history is compared; the printed quantity still is.
        if (*c.expectedHistory) {
            EXPECT_EQ(draft.items()[0]->quantity(), c.expectedQuantity) << c.name;
            EXPECT_EQ(historyText(*draft.items()[0]), c.expectedHistory) << c.name;
        }
        EXPECT_EQ(draft.items()[0]->kotPrintedQuantity(), c.expectedPrinted) << c.name;
    }
}

TEST(BillDraftsTest, KeepOpeningOrderAndFindTheHighestActiveSlot) {
    BillDrafts drafts;
    // 0 means that no slot is active.
    EXPECT_EQ(highestActiveDraftSlot(drafts), 0);
    drafts.set(12, BillDraft(12));  // empty: no open bill
    // Slots 0 and -1 get lines further down, yet the answer stays 0: a draft counts if it has
    // lines and its slot number is above 0.
    drafts.set(0, BillDraft(0));
    drafts.set(-1, BillDraft(-1));
    // find gives access to the stored draft itself, so the line added here is seen by the search
    // for the highest slot.
    drafts.find(0)->addItem(line(tea(), 1), "manual");
    drafts.find(-1)->addItem(line(tea(), 1), "manual");
    EXPECT_EQ(highestActiveDraftSlot(drafts), 0);
    drafts.set(5, BillDraft(5));
    drafts.find(5)->addItem(line(tea(), 1), "manual");
    drafts.set(3, BillDraft(3));
    drafts.find(3)->addItem(line(tea(), 1), "manual");
    // Slot 5 wins over slot 3, which was opened later: the number decides, not the order. Slot 12
    // is higher but empty.
    EXPECT_EQ(highestActiveDraftSlot(drafts), 5);
    // The keys come in the order the slots were set, unsorted and with the empty draft included.
    EXPECT_EQ(drafts.keys(), (std::vector<std::int64_t>{12, 0, -1, 5, 3}));
}

}  // namespace
}  // namespace lumbrisk
