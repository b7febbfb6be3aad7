/*
 * Checks timed permission windows with a clock moved by hand. A grant names a permission and a
 * section, and later questions are answered from the one window that is open, so a grant in
 * another section replaces it. The epoch counter lets a test see when the granted state was
 * cleared, including when a question finds that the window has run out.
 */
#include "rules/admin_section_access.h"

#include <gtest/gtest.h>

#include "core/clock.h"

namespace lumbrisk {
namespace {

// The clock counts in microseconds.
constexpr std::int64_t kSecond = 1000000;

class AdminSectionAccessTest : public ::testing::Test {
protected:
    // The wall time and the steady time start at unrelated values, so mixing them up would show.
    ManualClock clock{1'700'000'000LL * kSecond, 42 * kSecond};
    // Declared after the clock, so it is destroyed first and doesn't outlast the clock it refers
    // to.
    ScopedClock scope{clock};
};

TEST_F(AdminSectionAccessTest, ViewPermissionUnlocksTheWholeSection) {
    AdminSectionAccess access;
    access.grant("viewParties", 2);
    for (const char* key : {"viewParties", "viewSuppliers", "manageParties", "printParties"}) {
        EXPECT_TRUE(access.allows(key, 2)) << key;
        EXPECT_FALSE(access.allows(key, 3)) << key;
    }
    EXPECT_FALSE(access.allows("applyDiscount", 2));
}

TEST_F(AdminSectionAccessTest, OtherPermissionsUnlockOnlyThemselves) {
    AdminSectionAccess access;
    access.grant("printParties", 2);
    EXPECT_TRUE(access.allows("printParties", 2));
    EXPECT_FALSE(access.allows("viewParties", 2));
    access.grant("applyDiscount", 0);
    EXPECT_TRUE(access.allows("applyDiscount", 0));
    EXPECT_FALSE(access.allows("printParties", 2));  // section 2's window was closed
}

TEST_F(AdminSectionAccessTest, UnlistedGrantsChangeNothing) {
    AdminSectionAccess access;
    access.grant("viewStock", 4);
    // The epoch is taken after the stock window opens. The four grants that follow must neither
    // move it nor disturb that window.
    const auto epoch = access.grantEpoch();
    access.grant("applyDiscount", 3);
    access.grant("viewReports", 1);
    access.grant("viewProducts", 6);
    access.grant("viewStock", 9);
    EXPECT_EQ(access.grantEpoch(), epoch);
    EXPECT_TRUE(access.allows("printStockReport", 4));
    EXPECT_FALSE(access.allows("applyDiscount", 3));
    EXPECT_FALSE(access.allows("viewReports", 1));
}

TEST_F(AdminSectionAccessTest, WindowEndsThreeHundredSecondsAfterItOpened) {
    AdminSectionAccess access;
    access.grant("printStockReport", 4);
    access.grant("addEditProducts", 3);  // opens the window at 0 s
    clock.advance(200 * kSecond);
    access.grant("viewProducts", 3);  // widens the set, keeps the end
    // Now at 200 + 99.999 = 299.999 s, a millisecond before the end.
    clock.advance(99 * kSecond + 999'000);
    EXPECT_TRUE(access.allows("viewProducts", 3));
    EXPECT_TRUE(access.allows("addEditProducts", 3));
    const auto epoch = access.grantEpoch();
    // The end itself is outside the window: at exactly 300 s access is gone.
    clock.advance(1000);  // 300 s
    // The question itself clears the expired window and raises the epoch, so the epoch had to be
    // read beforehand.
    EXPECT_FALSE(access.allows("viewProducts", 3));
    EXPECT_EQ(access.grantEpoch(), epoch + 1);
    EXPECT_FALSE(access.allows("addEditProducts", 3));
    EXPECT_EQ(access.grantEpoch(), epoch + 1);  // cleared once only
}

TEST_F(AdminSectionAccessTest, GrantInAnotherSectionOpensAFreshWindow) {
    AdminSectionAccess access;
    access.grant("viewParties", 2);
    clock.advance(250 * kSecond);
    const auto epoch = access.grantEpoch();
    access.grant("viewProducts", 3);
    // Replacing a window counts as one step, not one for closing and another for opening.
    EXPECT_EQ(access.grantEpoch(), epoch + 1);
    EXPECT_FALSE(access.allows("viewParties", 2));
    // The new window opened at 250 s, so it lasts until 550 s; this is 549 s.
    clock.advance(299 * kSecond);
    EXPECT_TRUE(access.allows("addEditProducts", 3));
    clock.advance(1 * kSecond);
    EXPECT_FALSE(access.allows("addEditProducts", 3));
}

TEST_F(AdminSectionAccessTest, ClearAndTheWallClock) {
    AdminSectionAccess access;
    EXPECT_EQ(access.grantEpoch(), 0);
    access.grant("viewLogs", 5);  // opening a window starts from a clear state
    EXPECT_EQ(access.grantEpoch(), 1);
    // Only the wall time is set here; the window's length is measured on the steady time, so
    // neither jump ends or extends it.
    clock.setNow(clock.nowMicros() + 3600 * kSecond);  // the PC's clock jumps ahead
    EXPECT_TRUE(access.allows("viewLogs", 5));
    clock.setNow(0);  // and back
    EXPECT_TRUE(access.allows("viewLogs", 5));
    access.clear();
    EXPECT_EQ(access.grantEpoch(), 2);
    EXPECT_FALSE(access.allows("viewLogs", 5));
}

TEST(AdminSectionAccessTables, Sections) {
    // Sections without unlock permissions give an empty list, which is why grants there change
    // nothing.
    EXPECT_TRUE(AdminSectionAccess::sectionUnlockPermissions(1).empty());
    EXPECT_TRUE(AdminSectionAccess::sectionUnlockPermissions(6).empty());
    EXPECT_EQ(AdminSectionAccess::sectionUnlockPermissions(7),
              (std::vector<std::string_view>{"viewReports", "printReports"}));
    EXPECT_EQ(AdminSectionAccess::sectionViewPermission(4), "viewStock");
    EXPECT_FALSE(AdminSectionAccess::sectionViewPermission(0).has_value());
}

}  // namespace
}  // namespace lumbrisk
