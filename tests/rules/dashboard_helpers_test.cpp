/*
 * Checks the dashboard's small helpers for cutting a timestamp to its date, folding stock unit
 * spellings and picking out kitchen products. The date tests first pin a time zone, which stays in
 * scope while local timestamps are built and compared. The other two need nothing but their input
 * values.
 */
#include "rules/dashboard_helpers.h"

#include <gtest/gtest.h>

#include "pinned_zone.h"
#include "store/records/billing_product.h"

namespace lumbrisk {
namespace {

TEST(BillingDashboardKitTest, DateOnlyGivesLocalMidnightOfTheSameDay) {
    test::PinnedZone zone("Asia/Kolkata");
    // The last microsecond of the day, so rounding up instead of cutting would give the 6th.
    const Timestamp late = Timestamp::local(2026, 3, 5, 23, 59, 59, 999, 999);
    EXPECT_EQ(BillingDashboardKit::_dateOnly(late), Timestamp::local(2026, 3, 5));
    EXPECT_FALSE(BillingDashboardKit::_dateOnly(late).isUtc());
    EXPECT_EQ(BillingDashboardKit::_dateOnly(Timestamp::local(2026, 3, 6)),
              Timestamp::local(2026, 3, 6));
    // A UTC value keeps its own calendar day and comes back local.
    const Timestamp utc = Timestamp::utcOf(2026, 3, 5, 22, 0);  // 03:30 on the 6th in India
    EXPECT_EQ(BillingDashboardKit::_dateOnly(utc), Timestamp::local(2026, 3, 5));
    EXPECT_FALSE(BillingDashboardKit::_dateOnly(utc).isUtc());
}

TEST(BillingDashboardKitTest, DateOnlyOnADaylightSavingDay) {
    test::PinnedZone zone("Europe/Berlin");
    // 29 March 2026 has 23 hours; midnight still starts it.
    EXPECT_EQ(BillingDashboardKit::_dateOnly(Timestamp::local(2026, 3, 29, 22, 30)).toText(),
              "2026-03-29T00:00:00.000");
    EXPECT_EQ(BillingDashboardKit::_dateOnly(Timestamp::local(2026, 10, 25, 23, 30)).toText(),
              "2026-10-25T00:00:00.000");
}

// Input is trimmed and lower-cased before the lookup, and a spelling without an entry comes back
// in that form.
TEST(BillingDashboardKitTest, NormalizeStockUnitFoldsOnlyItsOwnSpellings) {
    const struct {
        const char* unit;
        const char* expected;
    } cases[] = {
        {"g", "gram"},
        {" GM ", "gram"},
        {"Grams", "gram"},
        {"gram", "gram"},
        {"kgs", "kg"},
        {"KILOGRAM", "kg"},
        {"kilograms", "kg"},
        {"kg", "kg"},
        {"millilitre", "ml"},
        {"milliliter", "ml"},
        {"mls", "ml"},
        {"ML", "ml"},
        // Narrower than the planner's table on purpose.
        {"gms", "gms"},
        {"litre", "litre"},
        {"L", "l"},
        {"millilitres", "millilitres"},
        {" Bottle ", "bottle"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BillingDashboardKit::_normalizeStockUnit(c.unit), c.expected) << c.unit;
    }
}

// Both conditions are needed: the flag must be on and the type must be kitchen, ignoring case and
// outer spaces.
TEST(BillingDashboardKitTest, KitchenKotProduct) {
    BillingProduct product;
    product.kotEnabled = true;
    product.kotType = "  KITCHEN ";
    EXPECT_TRUE(BillingDashboardKit::_isKitchenKotProduct(product));
    product.kotType = "Bar";
    EXPECT_FALSE(BillingDashboardKit::_isKitchenKotProduct(product));
    product.kotType = "Kitchen";
    product.kotEnabled = false;
    EXPECT_FALSE(BillingDashboardKit::_isKitchenKotProduct(product));
}

}  // namespace
}  // namespace lumbrisk
