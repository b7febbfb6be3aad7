/*
 * Checks how the price of a bill line is split into taxable value, tax and cess, and how that
 * split is frozen on the line. A calculation rounds the gross, takes off the line's discount, and
 * then either divides a tax-included net or adds tax on top. The snapshot functions store the
 * result with a normalized category and clamped rates, and stored purchase amounts are later read
 * back in preference to a new calculation. Results are compared exactly, so a change of one paisa
 * in rounding fails a test.
 */
#include "rules/billing_tax_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "core/money.h"
#include "core/number_text.h"
#include "rules_test_records.h"

namespace lumbrisk {
namespace {

using test::purchaseLine;
using test::saleLine;
using test::withAllocation;
using test::withSnapshot;

TEST(BillingTaxCategoryTest, NormalizesExactWordsOnly) {
    EXPECT_EQ(BillingTaxCategory::normalize("gst"), "gst");
    EXPECT_EQ(BillingTaxCategory::normalize("vat"), "vat");
    // Case and spaces are not forgiven: a word that is not an exact match becomes "none", so a
    // misspelt category means no tax and not an error.
    EXPECT_EQ(BillingTaxCategory::normalize("GST"), "none");
    EXPECT_EQ(BillingTaxCategory::normalize(" gst"), "none");
    EXPECT_EQ(BillingTaxCategory::normalize(""), "none");
    EXPECT_EQ(BillingTaxCategory::label("gst"), "GST");
    EXPECT_EQ(BillingTaxCategory::label("vat"), "VAT / State Tax");
    EXPECT_EQ(BillingTaxCategory::label("Vat"), "No Tax");
}

TEST(BillingTaxServiceTest, RatesAreClampedAndNotANumberIsZero) {
    EXPECT_EQ(BillingTaxService::_rate(150), 100);
    EXPECT_EQ(BillingTaxService::_rate(-3), 0);
    // Comparisons with NaN are false, so an ordinary clamp could let it through, and it would then
    // spread into the amounts calculated from the rate.
    EXPECT_EQ(BillingTaxService::_rate(std::nan("")), 0);
    EXPECT_EQ(BillingTaxService::_rate(12.5), 12.5);
}

// The two-decimal money rule rounds the double product by 100: ties away
// from zero, and binary values just below a tie go down.
TEST(BillingTaxServiceTest, MoneyRoundingBinaryEdges) {
    EXPECT_EQ(r2(0.125), 0.13);
    EXPECT_EQ(r2(-0.125), -0.13);
    EXPECT_EQ(r2(1.005), 1.0);   // 100.49999999999999
    EXPECT_EQ(r2(0.285), 0.28);  // 28.499999999999996
    // 2.675 is stored below the tie, but its product by 100 rounds to 267.5
    // exactly, so the money rule gives 2.68 while the two-decimal text of the
    // exact value is 2.67.
    EXPECT_EQ(r2(2.675), 2.68);
    EXPECT_EQ(fixed(2.675, 2), "2.67");
}

// One row of the table: discountAmount is the discount of the whole bill and subtotal the sum it
// is shared over, so the line's own share is gross x discountAmount / subtotal unless the line
// carries an allocation.
struct ItemTaxCase {
    const char* name;
    BillingBillItem line;
    double discountAmount;
    double subtotal;
    BillingItemTaxBreakdown expected;
};

TEST(BillingTaxServiceTest, CalculateItemTaxTable) {
    // Prices include tax unless the last saleLine argument is false. Included 125 at 18 + 7 is 125
    // / 1.25 = 100 taxable. A share of 30 over 300 takes 10 off a line of 100, and the 90 left, at
    // 18 % included, gives 90 / 1.18 = 76.27 and 13.73 tax. The discount is rounded before it is
    // taken off: 0.855 x 100 / 300 = 0.285 becomes 0.28, so the net is 99.72. A bill discount of 0
    // switches off an allocation stored on the line.
    const std::vector<ItemTaxCase> cases = {
        {"included 118 at gst 18", saleLine(1, 118, "gst", 18), 0, 118, {100.00, 18.00, 0.00}},
        {"included 100 at gst 5", saleLine(1, 100, "gst", 5), 0, 100, {95.24, 4.76, 0.00}},
        {"included 125 at 18 + cess 7", saleLine(1, 125, "gst", 18, 7), 0, 125, {100, 18, 7}},
        {"excluded 100 at vat 18 + cess 1",
         saleLine(1, 100, "vat", 18, 1, false),
         0,
         100,
         {100, 18, 1}},
        {"capital GST is no tax", saleLine(1, 100, "GST", 18), 0, 100, {100, 0, 0}},
        {"rate 150 used as 100", saleLine(1, 200, "gst", 150), 0, 200, {100, 100, 0}},
        {"negative rate used as 0", saleLine(1, 100, "gst", -5), 0, 100, {100, 0, 0}},
        {"gst with both rates 0", saleLine(1, 100, "gst", 0, 0), 0, 100, {100, 0, 0}},
        {"proportional share 30 of 300", saleLine(1, 100), 30, 300, {90, 0, 0}},
        {"share taxed inclusive", saleLine(1, 100, "gst", 18), 30, 300, {76.27, 13.73, 0}},
        {"subtotal 0 gives no share", saleLine(1, 100), 30, 0, {100, 0, 0}},
        {"allocated discount ignored without total",
         withAllocation(saleLine(1, 100), 100, 5),
         0,
         100,
         {100, 0, 0}},
        {"allocated discount used with a total",
         withAllocation(saleLine(2, 50), 100, 5),
         10,
         200,
         {95, 0, 0}},
        {"negative gross is 0", saleLine(-2, 50, "gst", 18), 0, 100, {0, 0, 0}},
        // Binary edges of the tax on top of a tax-excluded price.
        {"tax 0.125 rounds up", saleLine(1, 2.5, "gst", 5, 0, false), 0, 2.5, {2.5, 0.13, 0}},
        {"tax 1.005 rounds down", saleLine(1, 20.1, "gst", 5, 0, false), 0, 20.1, {20.1, 1.0, 0}},
        {"tax 0.285 rounds down", saleLine(1, 5.7, "gst", 5, 0, false), 0, 5.7, {5.7, 0.28, 0}},
        {"tax 2.675 rounds up", saleLine(1, 53.5, "gst", 5, 0, false), 0, 53.5, {53.5, 2.68, 0}},
        // Binary edges of gross and discount.
        {"gross 1.005 is 1.00", saleLine(1, 1.005), 0, 1.005, {1.0, 0, 0}},
        {"allocated discount 1.005 is 1.00",
         withAllocation(saleLine(1, 100, "gst", 12), 100, 1.005),
         10,
         100,
         {88.39, 10.61, 0}},
        {"share 0.285 is 0.28", saleLine(1, 100, "gst", 12), 0.855, 300, {89.04, 10.68, 0}},
    };
    for (const auto& c : cases) {
        // The trace puts the case name into a failure message, and EXPECT instead of ASSERT lets
        // the remaining cases run.
        SCOPED_TRACE(c.name);
        const auto got = BillingTaxService::calculateItemTax(c.line, c.discountAmount, c.subtotal);
        EXPECT_EQ(got.taxableValue, c.expected.taxableValue);
        EXPECT_EQ(got.taxAmount, c.expected.taxAmount);
        EXPECT_EQ(got.cessAmount, c.expected.cessAmount);
    }
}

// For a tax-included price, taxable value + tax + cess is the net to the
// paisa, whatever the rates.
TEST(BillingTaxServiceTest, IncludedSplitAddsUpToTheNet) {
    // Parts rounded one by one can miss the net by a paisa, so many rates are tried. The net 1.005
    // has a third decimal: line and expectation must both round it to 1.00.
    for (double net : {0.01, 0.99, 1.005, 17.35, 99.99, 118.0, 1234.57}) {
        for (double taxRate : {3.0, 5.0, 12.0, 18.0, 28.0}) {
            for (double cessRate : {0.0, 1.0, 12.0}) {
                const auto line = saleLine(1, net, "gst", taxRate, cessRate);
                const auto tax = BillingTaxService::calculateItemTax(line, 0, net);
                // The sum is taken in whole paise, because adding the doubles could bring in a
                // binary error of its own.
                EXPECT_EQ(paise(tax.taxableValue) + paise(tax.taxAmount) + paise(tax.cessAmount),
                          paise(net))
                    << net << " at " << taxRate << " + " << cessRate;
            }
        }
    }
}

TEST(BillingTaxServiceTest, ApplyItemTaxSnapshotReplacesSnapshotAndNormalizes) {
    // The line starts with an old snapshot of 1, 2, 3 that must not survive. Rate 140 is used and
    // stored as 100, so half of the included 118 is tax: 59 and 59.
    auto line = withSnapshot(saleLine(1, 118, "vat", 140, -1), 1, 2, 3);
    const auto frozen = BillingTaxService::applyItemTaxSnapshot(line, 0, 118);
    EXPECT_EQ(frozen.taxCategory, "vat");
    EXPECT_EQ(frozen.taxRate, 100);
    EXPECT_EQ(frozen.cessRate, 0);
    EXPECT_EQ(frozen.taxableValue, 59);
    EXPECT_EQ(frozen.taxAmount, 59);
    EXPECT_EQ(frozen.cessAmount, 0);
    EXPECT_EQ(frozen.productName, line.productName);

    line.taxCategory = "Gst";
    const auto untaxed = BillingTaxService::applyItemTaxSnapshot(line, 0, 118);
    EXPECT_EQ(untaxed.taxCategory, "none");
    EXPECT_EQ(untaxed.taxableValue, 118);
    EXPECT_EQ(untaxed.taxAmount, 0);
}

// With a line discount the bill discount is spread in paise over the lines:
// the allocations add up to the total discount exactly, and each line is
// taxed on its own allocation.
TEST(BillingTaxServiceTest, ApplyTaxSnapshotsAllocatesToThePaisa) {
    auto first = saleLine(1, 100, "gst", 18);
    first.lineDiscountType = "amount";
    first.lineDiscountValue = 10;
    const auto second = saleLine(1, 50, "gst", 18);
    // The 24 already contains the line discount of 10, which leaves 14 to spread. It is shared by
    // the nets after line discounts, 90 and 50, giving 9 and 5, so the first line carries 10 + 9 =
    // 19. Sharing by gross would give it 9.33 instead.
    const auto lines = BillingTaxService::applyTaxSnapshots({first, second}, 24, 150);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].allocatedGrossAmount, 100);
    EXPECT_EQ(lines[0].allocatedDiscountAmount, 19);
    EXPECT_EQ(lines[1].allocatedGrossAmount, 50);
    EXPECT_EQ(lines[1].allocatedDiscountAmount, 5);
    // 81 and 45 split at 18 % included.
    EXPECT_EQ(lines[0].taxableValue, 68.64);
    EXPECT_EQ(lines[0].taxAmount, 12.36);
    EXPECT_EQ(lines[1].taxableValue, 38.14);
    EXPECT_EQ(lines[1].taxAmount, 6.86);

    // Awkward thirds: 3 x 33.33, 0.01 and 7 x 14.29, one percent line
    // discount, bill discount 10.
    auto a = saleLine(3, 33.33);
    a.lineDiscountType = "percent";
    a.lineDiscountValue = 1.5;  // 1.49985 -> 1.50
    const auto b = saleLine(1, 0.01);
    const auto c = saleLine(7, 14.29);
    // The bill discount of 10 falls on nets of 98.49, 0.01 and 100.03, so the raw shares are about
    // 4.961, 0.0005 and 5.039. None is a whole paisa, yet the allocations must add up to 11.50
    // with the line discount.
    const double total = r2(a.lineDiscountAmount() + 10);
    const auto spread = BillingTaxService::applyTaxSnapshots({a, b, c}, total, 200.03);
    std::int64_t sum = 0;
    for (const auto& line : spread) {
        // A line whose share is below half a paisa must still get an allocation, not an empty
        // value. These lines carry no tax, so the taxable value equals the net.
        ASSERT_TRUE(line.allocatedDiscountAmount.has_value());
        sum += paise(*line.allocatedDiscountAmount);
        EXPECT_EQ(paise(line.taxableValue), paise(line.netTotal()));
    }
    EXPECT_EQ(sum, paise(total));
    EXPECT_EQ(spread[0].allocatedGrossAmount, 99.99);
    EXPECT_EQ(spread[2].allocatedGrossAmount, 100.03);
}

TEST(BillingTaxServiceTest, ApplyTaxSnapshotsWithoutLineDiscountsKeepsAllocations) {
    // With no line discount nothing is spread again: the stored 4 is kept and gives 96, and the
    // plain line stays without an allocation, its share being worked out during the calculation.
    const auto kept = withAllocation(saleLine(1, 100), 100, 4);
    const auto plain = saleLine(1, 100);
    const auto lines = BillingTaxService::applyTaxSnapshots({kept, plain}, 10, 200);
    EXPECT_EQ(lines[0].allocatedGrossAmount, 100);
    EXPECT_EQ(lines[0].allocatedDiscountAmount, 4);
    EXPECT_FALSE(lines[1].allocatedGrossAmount.has_value());
    EXPECT_FALSE(lines[1].allocatedDiscountAmount.has_value());
    EXPECT_EQ(lines[0].taxableValue, 96);
    EXPECT_EQ(lines[1].taxableValue, 95);  // proportional share 10 x 100/200
}

TEST(BillingTaxServiceTest, PurchaseLineTax) {
    const auto excluded = purchaseLine(10, 100, "gst", 18, 0, false);
    const auto tax = BillingTaxService::calculatePurchaseItemTax(excluded);
    EXPECT_EQ(tax, (BillingItemTaxBreakdown{1000, 180, 0}));

    // Purchase lines take no bill discount. Here 2 x 59 = 118 includes the tax, so the frozen
    // values are 100 and 18.
    const auto frozen =
        BillingTaxService::applyPurchaseTaxSnapshot(purchaseLine(2, 59, "gst", 18, 0, true));
    EXPECT_EQ(frozen.taxableValue, 100);
    EXPECT_EQ(frozen.taxAmount, 18);
    EXPECT_EQ(frozen.taxCategory, "gst");

    EXPECT_EQ(BillingTaxService::calculatePurchaseItemTax(purchaseLine(-1, 50, "gst", 18)),
              (BillingItemTaxBreakdown{0, 0, 0}));
}

TEST(BillingTaxServiceTest, StoredSnapshotWinsOverCalculation) {
    // Only a cess of 0.01 stored: that counts as a snapshot, taxable 0 as stored.
    auto line = purchaseLine(1, 100, "gst", 18);
    // One stored amount above zero is enough to make a snapshot, and then the whole of it is used:
    // the taxable value stays 0 although the line has a price and a rate.
    line.cessAmount = 0.01;
    EXPECT_EQ(BillingTaxService::_purchaseSnapshotOrCalculatedBreakdown(line),
              (BillingItemTaxBreakdown{0, 0, 0.01}));

    // With no stored amount left the line is calculated: 100 / 1.18 = 84.75, and the remaining
    // 15.25 is tax.
    line.cessAmount = 0;
    EXPECT_EQ(BillingTaxService::_purchaseSnapshotOrCalculatedBreakdown(line),
              (BillingItemTaxBreakdown{84.75, 15.25, 0}));

    BillingPurchaseReturnItem returned;
    returned.quantity = 1;
    returned.rate = 118;
    returned.taxCategory = "gst";
    returned.taxRate = 18;
    EXPECT_EQ(BillingTaxService::_purchaseReturnSnapshotOrCalculatedBreakdown(returned),
              (BillingItemTaxBreakdown{100, 18, 0}));
    // Stored amounts are rounded to paise when read, so 17.995 comes back as 18. The taxable value
    // is not filled in from the 118 rate.
    returned.taxAmount = 17.995;
    EXPECT_EQ(BillingTaxService::_purchaseReturnSnapshotOrCalculatedBreakdown(returned),
              (BillingItemTaxBreakdown{0, 18, 0}));
}

}  // namespace
}  // namespace lumbrisk
