#include <gtest/gtest.h>

#include "shop_day/shop_day.h"

namespace lumbrisk::shopday {
namespace {

// One shop's day through the real program, morning to night. Each part
// leaves the store as the next one needs it, so the first fatal failure
// ends the day.
TEST(ShopDayTest, AShopsDayEndToEnd) {
    ShopDay day;
    runMorning(day);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    runAfternoon(day);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    runEvening(day);
}

}  // namespace
}  // namespace lumbrisk::shopday
