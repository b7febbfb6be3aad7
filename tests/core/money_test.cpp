/*
 * Pins down money arithmetic: rounding to two and six decimals, the discount on one line and the
 * split of a bill discount over several lines. Results are compared exactly, with no tolerance, so
 * a changed rounding step shows even where it moves one paisa.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/billing_discount_math.h"
#include "core/money.h"

namespace lumbrisk {
namespace {

TEST(Money, R2RoundsTheDoubleProductHalvesAwayFromZero) {
    EXPECT_EQ(r2(0.125), 0.13);
    EXPECT_EQ(r2(-0.125), -0.13);
    EXPECT_EQ(r2(1.005), 1.0);   // 100.49999999999999
    EXPECT_EQ(r2(0.285), 0.28);  // 28.499999999999996
    EXPECT_EQ(r2(2.675), 2.68);  // 267.49999999999997 -> 267.5 in double, away from zero
    // -0.004 times 100 is -0.4, which rounds to negative zero; it equals 0.0, so only signbit can
    // show the sign.
    const double negZero = r2(-0.004);
    EXPECT_EQ(negZero, 0.0);
    EXPECT_TRUE(std::signbit(negZero));
    EXPECT_FALSE(negZero > 0);
    EXPECT_TRUE(std::isnan(r2(std::nan(""))));
    EXPECT_EQ(paise(12.345), 1235);
    EXPECT_EQ(paise(-0.125), -13);
    EXPECT_EQ(r6(0.0000005), 0.000001);
}

// Discounts stop at the gross: 150 percent of 200 gives 200. A zero, negative or NaN value, or an
// infinite gross, gives none.
TEST(BillingDiscountMath, LineDiscount) {
    const struct {
        const char* type;
        double gross;
        double value;
        double expected;
    } cases[] = {
        {"percent", 200, 10, 20.0},
        {"percent", 200, 150, 200.0},
        {"amount", 200, 250, 200.0},
        {"amount", 200, 12.345, 12.35},
        {"", 200, 12, 12.0},
        {"Percent", 200, 10, 10.0},  // only the exact word means a percentage
        {"amount", 0, 10, 0.0},
        {"amount", 200, 0, 0.0},
        {"amount", 200, -5, 0.0},
        {"amount", 200, std::nan(""), 0.0},
        {"amount", HUGE_VAL, 5, 0.0},
        {"percent", 0.004, 50, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BillingDiscountMath::line(c.type, c.gross, c.value), c.expected)
            << c.type << ' ' << c.gross << ' ' << c.value;
    }
}

// Each line pairs a discount it already has with its gross. Of a total of 24, the 10 already given
// leaves 14 for nets of 90 and 50, so 9 and 5 are added. A total of 5 takes nothing back from that
// 10.
TEST(BillingDiscountMath, AllocationAddsUpToThePaisa) {
    using Lines = std::vector<BillingDiscountAllocationLine>;
    const struct {
        Lines lines;
        double total;
        std::vector<double> expected;
    } cases[] = {
        {{{0, 100}, {0, 100}, {0, 100}}, 10, {3.33, 3.34, 3.33}},
        {{{10, 100}, {0, 50}}, 24, {19.0, 5.0}},
        {{{10, 100}, {0, 50}}, 5, {10.0, 0.0}},
        {{{0, 100}, {0, 50.5}}, 1000, {100.0, 50.5}},
        {{}, 10, {}},
        {{{0, 0}, {0, 0}}, 10, {0.0, 0.0}},
        {{{100, 100}, {0, 30}}, 110, {100.0, 10.0}},  // a line with no net gets no share
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BillingDiscountMath::allocate(c.lines, c.total), c.expected);
    }
}

TEST(BillingDiscountMath, ValidationExceptionCarriesItsMessage) {
    const BillingDiscountValidationException error(
        BillingDiscountValidationException::kQuantityBelowDiscount);
    EXPECT_EQ(error.message(), "Reduce the item discount before reducing this quantity.");
    EXPECT_STREQ(error.what(), "Reduce the item discount before reducing this quantity.");
}

}  // namespace
}  // namespace lumbrisk
