/*
 * Checks that goods taken back in several steps add up to exactly what the bill charged. A
 * calculator is built from one bill and the returns made so far, works out how much of each line
 * is still returnable, and then makes return lines and their discounts as a running share less
 * what earlier returns took. Each new return must therefore be recorded before the next calculator
 * is built. The later tests turn bills, returns and exchanges into signed report entries and sum
 * up the money that returns moved.
 */
#include "rules/billing_sales_return_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/money.h"
#include "rules/billing_sales_report_entry.h"
#include "rules/billing_tax_service.h"
#include "rules_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::saleLine;
using test::withProduct;

// A return record of the given new lines, with the subtotal and discount the
// dialog takes from the calculator.
BillingSalesReturn recordReturn(const BillingSalesReturnCalculator& calculator, std::string id,
                                std::vector<BillingSalesReturnItem> lines) {
    BillingSalesReturn r;
    r.id = std::move(id);
    // This id is what ties the record to the bill; a calculator built later ignores returns that
    // carry another one.
    r.originalBillId = calculator.bill().id;
    r.originalBillNumber = calculator.bill().billNumber;
    // Subtotal and discount have to be worked out before the lines are moved into the record
    // below, as the vector must not be read for its contents after that.
    r.subtotal = calculator.subtotalForItems(lines);
    r.discountAmount = calculator.discountForItems(lines);
    r.total = r2(r.subtotal - r.discountAmount);
    r.items = std::move(lines);
    return r;
}

// A saved bill of awkward thirds: 3 x 33.33 at gst 18 included with a line
// discount of 1, and 2 x 10 untaxed; bill discount 9 on top, frozen exactly
// as a new bill is.
BillingBill savedBill() {
    auto first = withProduct(saleLine(3, 33.33, "gst", 18), "p1", "Tea");
    first.lineDiscountValue = 1;
    const auto second = withProduct(saleLine(2, 10), "p2", "Cup");
    // 99.99 + 20 = 119.99. The 10 passed on the next line is the whole discount, the line's own 1
    // and the bill's 9. The 9 is shared by what remains after line discounts: 9 x 98.99 / 118.99
    // gives 7.49 to the first line and leaves 1.51 for the second.
    const double subtotal = 3 * 33.33 + 2 * 10;
    auto b = bill("b1", 7, BillingTaxService::applyTaxSnapshots({first, second}, 10, subtotal), 10);
    b.subtotal = subtotal;
    return b;
}

TEST(BillingSalesReturnCalculatorTest, ThreeReturnsOfOneAddUpToTheLine) {
    const BillingBill original = savedBill();
    const BillingBillItem& line = original.items[0];
    ASSERT_EQ(line.allocatedGrossAmount, 99.99);
    ASSERT_EQ(line.allocatedDiscountAmount, 8.49);  // 1 + 7.49 of the 9

    std::vector<BillingSalesReturn> returns;
    std::vector<BillingSalesReturnItem> pieces;
    for (int k = 0; k < 3; ++k) {
        // Each round needs a new calculator over the returns recorded so far. Reusing the first
        // one's figures would make every piece look like the first return.
        const BillingSalesReturnCalculator calculator(original, returns);
        EXPECT_EQ(calculator.available(0), 3 - k);
        const auto piece = calculator.item(0, 1);
        pieces.push_back(piece);
        returns.push_back(recordReturn(calculator, "r" + std::to_string(k), {piece}));
    }
    EXPECT_EQ(BillingSalesReturnCalculator(original, returns).available(0), 0);

    // The sums are kept in whole paise, so adding the pieces brings in no floating-point error and
    // the totals can be compared exactly.
    std::int64_t gross = 0, discount = 0, taxable = 0, tax = 0, cess = 0, subtotal = 0,
                 returnDiscount = 0;
    for (const auto& piece : pieces) {
        gross += paise(*piece.allocatedGrossAmount);
        discount += paise(*piece.allocatedDiscountAmount);
        taxable += paise(piece.taxableValue);
        tax += paise(piece.taxAmount);
        cess += paise(piece.cessAmount);
    }
    for (const auto& r : returns) {
        subtotal += paise(r.subtotal);
        returnDiscount += paise(r.discountAmount);
    }
    EXPECT_EQ(gross, paise(*line.allocatedGrossAmount));
    EXPECT_EQ(discount, paise(*line.allocatedDiscountAmount));
    EXPECT_EQ(taxable, paise(line.taxableValue));
    EXPECT_EQ(tax, paise(line.taxAmount));
    EXPECT_EQ(cess, paise(line.cessAmount));
    EXPECT_EQ(subtotal, paise(99.99));
    EXPECT_EQ(returnDiscount, paise(8.49));

    // Each piece is the cumulative share less what earlier pieces took.
    EXPECT_EQ(line.taxableValue, 77.54);
    EXPECT_EQ(line.taxAmount, 13.96);
    // For the taxable value the shares after one, two and three units are 25.85, 51.69 and 77.54,
    // so the pieces are 25.85, 25.84 and 25.85. Rounding a third each time would give 3 x 25.85 =
    // 77.55, more than the line holds.
    const std::vector<std::vector<double>> expected = {
        // gross, discount, taxable, tax
        {33.33, 2.83, 25.85, 4.65},
        {33.33, 2.83, 25.84, 4.66},
        {33.33, 2.83, 25.85, 4.65},
    };
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(*pieces[k].allocatedGrossAmount, expected[k][0]);
        EXPECT_EQ(*pieces[k].allocatedDiscountAmount, expected[k][1]);
        EXPECT_EQ(pieces[k].taxableValue, expected[k][2]);
        EXPECT_EQ(pieces[k].taxAmount, expected[k][3]);
    }
}

TEST(BillingSalesReturnCalculatorTest, NewLineCopiesTheBillLine) {
    const BillingBill original = savedBill();
    const BillingSalesReturnCalculator calculator(original, std::vector<BillingSalesReturn>{});
    // The first argument is the line's position on the bill and the second the quantity. Returning
    // the line whole gives back its frozen amounts unchanged: 20 gross less 1.51 discount leaves
    // 18.49, with no tax to take out.
    const auto piece = calculator.item(1, 2);
    EXPECT_EQ(piece.originalLineIndex, 1);
    EXPECT_EQ(piece.productId, "p2");
    EXPECT_EQ(piece.productName, "Cup");
    EXPECT_EQ(piece.quantity, 2);
    EXPECT_EQ(piece.rate, 10);
    EXPECT_EQ(piece.taxCategory, "none");
    EXPECT_EQ(piece.allocatedGrossAmount, 20);
    EXPECT_EQ(piece.allocatedDiscountAmount, 1.51);
    EXPECT_EQ(piece.taxableValue, 18.49);
}

TEST(BillingSalesReturnCalculatorTest, QuantityLimitWithTolerance) {
    const auto original = bill("b1", 1, {saleLine(3, 10)});
    BillingSalesReturn earlier;
    earlier.id = "r1";
    earlier.originalBillId = "b1";
    BillingSalesReturnItem two;
    two.originalLineIndex = 0;
    two.productId = "p1";
    two.productName = "Item";
    two.quantity = 2;
    two.rate = 10;
    earlier.items = {two};
    // A return of another bill does not count.
    BillingSalesReturn other = earlier;
    // The copy also returns 2, so counting it would bring the total to 4 of the 3 sold and leave
    // nothing for the checks below.
    other.originalBillId = "b2";
    const std::vector<BillingSalesReturn> returns = {earlier, other};

    const BillingSalesReturnCalculator calculator(original, returns);
    EXPECT_EQ(calculator.available(0), 1);
    EXPECT_EQ(calculator.returned()[0], 2);
    // The excess of 0.00000005 is within the tolerance for rounding noise in quantities, while
    // 1.0001 below is already too much.
    EXPECT_NO_THROW(calculator.item(0, 1.00000005));
    for (double bad : {1.0001, 0.0, -1.0, std::nan(""), double(INFINITY)}) {
        // The message is checked as well as the type, hence the catch block. ADD_FAILURE records
        // an accepted value and lets the loop try the rest.
        try {
            calculator.item(0, bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Return quantity exceeds remaining bill quantity");
        }
    }
    // A line index outside the bill is an error when a return line is asked for, but available
    // answers 0 for it, so it can be called without checking the index first.
    EXPECT_THROW(calculator.item(5, 1), std::out_of_range);
    EXPECT_EQ(calculator.available(5), 0);
}

TEST(BillingSalesReturnCalculatorTest, OldLinesWithoutIndexSpillAndWrongIndexIsIgnored) {
    // Two lines of the same product and rate, a third of another rate.
    const auto original = bill("b1", 1, {saleLine(2, 10), saleLine(2, 10), saleLine(2, 12)});
    // Without an index the quantity goes to matching lines in bill order: 2 fill the first line
    // and the third unit spills over to the second.
    BillingSalesReturnItem old;
    old.productId = "p1";
    old.productName = "Item";
    old.quantity = 3;
    old.rate = 10;
    BillingSalesReturnItem misplaced = old;
    // The index points at a line with rate 12, which does not match this line's rate of 10. Its
    // quantity is then counted nowhere, not even on the two lines that would match, which is why
    // the result adds up to 3 and not 4.
    misplaced.originalLineIndex = 2;  // a line of another rate
    misplaced.quantity = 1;
    BillingSalesReturn r;
    r.originalBillId = "b1";
    r.items = {old, misplaced};

    const BillingSalesReturnCalculator calculator(original, std::vector<BillingSalesReturn>{r});
    EXPECT_EQ(calculator.returned(), (std::vector<double>{2, 1, 0}));
    EXPECT_EQ(calculator.available(1), 1);
    EXPECT_EQ(calculator.available(2), 2);
}

TEST(BillingSalesReturnCalculatorTest, IndexedLinesArePlacedBeforeOldLines) {
    const auto original = bill("b1", 1, {saleLine(2, 10), saleLine(2, 10)});
    BillingSalesReturnItem old;
    old.productId = "p1";
    old.productName = "Item";
    old.quantity = 2;
    old.rate = 10;
    BillingSalesReturnItem indexed = old;
    indexed.originalLineIndex = 0;
    BillingSalesReturn first;
    first.originalBillId = "b1";
    first.items = {old};  // older return, listed first
    BillingSalesReturn second = first;
    second.items = {indexed};

    const BillingSalesReturnCalculator calculator(original,
                                                  std::vector<BillingSalesReturn>{first, second});
    EXPECT_EQ(calculator.returned(), (std::vector<double>{2, 2}));
}

TEST(BillingSalesReturnCalculatorTest, LineKeysAndMatching) {
    const auto base = saleLine(1, 10);
    BillingSalesReturnItem same;
    same.productId = " p1 ";
    same.rate = 10.00001;  // equal to four decimals
    same.unit = " PCS";
    // The padded id and the upper-case unit do not prevent a match, and the rate is compared as
    // 10.0000.
    EXPECT_TRUE(BillingSalesReturnCalculator::_matches(base, same));

    struct Case {
        const char* name;
        void (*change)(BillingSalesReturnItem&);
    };
    // Each entry changes one property of a line known to match, so a failure points at that
    // property. The rate differs by 0.0001, the smallest step that four decimals can show.
    const std::vector<Case> differ = {
        {"rate", [](BillingSalesReturnItem& l) { l.rate = 10.0001; }},
        {"unit", [](BillingSalesReturnItem& l) { l.unit = "kg"; }},
        {"stock source", [](BillingSalesReturnItem& l) { l.stockSourceProductId = "s1"; }},
        {"product", [](BillingSalesReturnItem& l) { l.productId = "p2"; }},
    };
    for (const auto& c : differ) {
        BillingSalesReturnItem changed = same;
        c.change(changed);
        EXPECT_FALSE(BillingSalesReturnCalculator::_matches(base, changed)) << c.name;
    }

    // Without a product id: name and category, case and spaces ignored.
    auto named = saleLine(1, 10);
    named.productId = "";
    named.productName = "Masala Tea";
    named.category = "Drinks";
    BillingSalesReturnItem byName;
    byName.productName = "  masala TEA ";
    byName.category = "drinks";
    byName.rate = 10;
    // The name and category stand in for the missing id, trimmed and in lower case. The rate is
    // written with four decimals, which is where the tolerance for tiny differences comes from.
    EXPECT_EQ(BillingSalesReturnCalculator::_key(named), "masala tea|drinks||10.0000|pcs");
    EXPECT_TRUE(BillingSalesReturnCalculator::_matches(named, byName));

    // Frozen deductions must agree when both lines have them.
    BillingFrozenStockDeduction d;
    d.sourceProductId = "s";
    d.stockQuantityPerSaleUnit = 0.25;
    auto withDeduction = base;
    withDeduction.stockDeductions = {d};
    // One side without deductions is no contradiction, so the lines still match; this lets a
    // return without them be tied to its bill line.
    EXPECT_TRUE(BillingSalesReturnCalculator::_matches(withDeduction, same));
    BillingSalesReturnItem otherDeduction = same;
    // withDeduction holds its own copy with 0.25, so changing d here affects only the second line.
    d.stockQuantityPerSaleUnit = 0.5;
    otherDeduction.stockDeductions = {d};
    EXPECT_FALSE(BillingSalesReturnCalculator::_matches(withDeduction, otherDeduction));
}

TEST(BillingSalesReturnCalculatorTest, ProportionalDiscountWithoutAllocations) {
    // This line has not been through applyTaxSnapshots and has no allocated amounts. The discount
    // is then shared by value: 50 of the 100 sold carries 5 of the 10, in the second round as well
    // as in the first.
    const auto original = bill("b1", 1, {saleLine(2, 50)}, 10);
    std::vector<BillingSalesReturn> returns;
    for (int k = 0; k < 2; ++k) {
        const BillingSalesReturnCalculator calculator(original, returns);
        const auto piece = calculator.item(0, 1);
        EXPECT_FALSE(piece.allocatedGrossAmount.has_value());
        EXPECT_FALSE(piece.allocatedDiscountAmount.has_value());
        EXPECT_EQ(calculator.subtotalForItems({piece}), 50);
        EXPECT_EQ(calculator.discountForItems({piece}), 5);
        returns.push_back(recordReturn(calculator, "r" + std::to_string(k), {piece}));
    }
}

TEST(BillingSalesReturnCalculatorTest, DiscountForStaysWithinGrossAndWhatRemains) {
    const auto original = bill("b1", 1, {saleLine(1, 100)}, 90);
    // This return has no lines, only totals, because discountFor works from the subtotal and
    // discount already recorded.
    BillingSalesReturn earlier;
    earlier.originalBillId = "b1";
    earlier.subtotal = 50;
    earlier.discountAmount = 0;
    const BillingSalesReturnCalculator tookNoDiscount(original,
                                                      std::vector<BillingSalesReturn>{earlier});
    // With the earlier 50, the returned value is 55, which should carry 90 % or 49.50. None of it
    // has been given so far, but a return worth 5 cannot carry a larger discount than itself.
    EXPECT_EQ(tookNoDiscount.discountFor(5), 5);  // 49.50 due, capped at the gross
    EXPECT_EQ(tookNoDiscount.discountFor(0), 0);

    earlier.discountAmount = 89;
    const BillingSalesReturnCalculator tookMost(original, std::vector<BillingSalesReturn>{earlier});
    // The full 100 is now returned and carries 90, of which 89 has been taken.
    EXPECT_EQ(tookMost.discountFor(50), 1);  // only 1 of the 90 is left
    earlier.discountAmount = 90;
    const BillingSalesReturnCalculator tookAll(original, std::vector<BillingSalesReturn>{earlier});
    EXPECT_EQ(tookAll.discountFor(50), 0);

    // A bill worth nothing has no ratio of discount to subtotal, so the answer is 0 instead of a
    // division by zero.
    const auto free = bill("b2", 2, {saleLine(1, 0)});
    EXPECT_EQ(BillingSalesReturnCalculator(free, std::vector<BillingSalesReturn>{}).discountFor(5),
              0);
}

TEST(BillingSalesReportEntryTest, EventsOfBillsReturnsAndExchanges) {
    const std::vector<BillingBill> bills = {bill("b1", 1, {saleLine(1, 10)}),
                                            bill("b2", 2, {saleLine(1, 20)})};
    BillingSalesReturn plain;
    plain.id = "r0";
    // This return has no exchange lines and therefore yields a single entry, while the second one
    // yields two.
    plain.originalBillNumber = 1;
    BillingSalesReturn exchange;
    exchange.id = "r1";
    exchange.originalBillNumber = 2;
    exchange.date = Timestamp::local(2026, 1, 3, 12, 0);
    BillingSalesReturnItem back;
    back.productId = "p1";
    back.quantity = 1;
    back.rate = 20;
    back.allocatedGrossAmount = 20;
    back.allocatedDiscountAmount = 2;
    back.taxableValue = 18;
    exchange.items = {back};
    exchange.subtotal = 20;
    exchange.discountAmount = 2;
    exchange.total = 18;
    exchange.exchangeItems = {saleLine(2, 15)};
    exchange.exchangeSubtotal = 30;
    exchange.exchangeDiscountAmount = 3;
    exchange.exchangeTotal = 27;
    const std::vector<BillingSalesReturn> returns = {plain, exchange};

    std::vector<std::pair<std::string, int>> seen;
    // Bills come first, then the returns in order, with an exchange right after its own return.
    // The sign tells a report whether to add or subtract an entry, and the amounts themselves stay
    // positive.
    for (const auto& entry : BillingSalesReportEntry::events(bills, returns)) {
        seen.emplace_back(entry.bill().id, entry.sign());
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{
                  {"b1", 1}, {"b2", 1}, {"return:r0", -1}, {"return:r1", -1}, {"exchange:r1", 1}}));

    // The list is kept in a variable because the references below point into its entries.
    // Positions 3 and 4 are the return and the exchange of r1.
    const auto entries = BillingSalesReportEntry::events(bills, returns).toList();
    const BillingBill& returned = entries[3].bill();
    EXPECT_EQ(returned.billNumber, 2);
    EXPECT_EQ(returned.slotNumber, 0);
    EXPECT_EQ(returned.createdAt, exchange.date);
    EXPECT_EQ(returned.subtotal, 20);
    // The return's discount is carried over as a fixed amount, so value and amount are both 2 and
    // nothing is left to recompute from a percentage.
    EXPECT_EQ(returned.discountType, "amount");
    EXPECT_EQ(returned.discountValue, 2);
    EXPECT_EQ(returned.discountAmount, 2);
    EXPECT_EQ(returned.total, 18);
    EXPECT_EQ(returned.status, "paid");
    // The status is "paid" but there is no payment time, so code that reads these entries cannot
    // count on paidAt.
    EXPECT_FALSE(returned.paidAt.has_value());
    ASSERT_EQ(returned.items.size(), 1u);
    EXPECT_EQ(returned.items[0].allocatedDiscountAmount, 2);
    EXPECT_EQ(returned.items[0].taxableValue, 18);
    EXPECT_EQ(returned.items[0].kotType, "Kitchen");
    EXPECT_EQ(returned.items[0].lineDiscountType, "amount");
    EXPECT_TRUE(returned.items[0].quantityChanges.empty());
    const BillingBill& exchanged = entries[4].bill();
    EXPECT_EQ(exchanged.subtotal, 30);
    EXPECT_EQ(exchanged.discountAmount, 3);
    EXPECT_EQ(exchanged.total, 27);
    EXPECT_EQ(exchanged.items.size(), 1u);
    // Bills are borrowed, not copied.
    EXPECT_EQ(&entries[0].bill(), &bills[0]);
}

TEST(BillingSalesAdjustmentTotalsTest, SumsThenRounds) {
    EXPECT_EQ(BillingSalesAdjustmentTotals::fromReturns(std::vector<BillingSalesReturn>{}),
              (BillingSalesAdjustmentTotals{0, 0, 0, 0, 0}));
    BillingSalesReturn a;
    // The goods given in exchange cost 200.005 against 150 returned, so this record adds 50.005.
    // The second has no exchange and takes off its 40.2.
    a.total = 150;
    a.exchangeTotal = 200.005;
    a.cashReceived = 50.1;
    a.exchangeSubtotal = 210;
    a.exchangeDiscountAmount = 9.995;
    BillingSalesReturn b;
    b.total = 40.2;
    b.cashRefund = 40.2;
    b.upiRefund = 0.1;
    b.upiReceived = 0.3;
    const auto totals = BillingSalesAdjustmentTotals::fromReturns(std::vector{a, b});
    // 50.005 - 40.2 sums to 9.804999999999993: the sum is rounded, not the parts.
    EXPECT_EQ(totals.netExchangeDifference, 9.8);
    // Money received counts up and refunds count down: 50.1 - 40.2 in cash and 0.3 - 0.1 by UPI.
    EXPECT_EQ(totals.netCash, 9.9);
    EXPECT_EQ(totals.netUpi, 0.2);
    EXPECT_EQ(totals.exchangeSubtotal, 210);
    EXPECT_EQ(totals.exchangeDiscountAmount, 9.99);  // 999.4999999999999 paise
}

}  // namespace
}  // namespace lumbrisk
