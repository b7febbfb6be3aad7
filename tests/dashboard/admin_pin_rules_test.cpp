/*
 * Checks the rules for an admin PIN and the lock that follows wrong tries. A PIN is validated,
 * hashed, and later matched against either a hash or plain stored digits. The lockout reads no
 * clock of its own: each call is given the time, so the tests move time by passing larger numbers
 * instead of waiting. Its state can be stored against wall time and read back on another monotonic
 * clock, which lets a lock outlive the run that set it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "dashboard/core/admin_pin_rules.h"

namespace lumbrisk {
namespace {

// Times are in microseconds.
constexpr std::int64_t kSecond = 1'000'000;

// Only the ends are trimmed: the inner space of "12 34" fails. Thirteen digits pass, more than a
// 32-bit number could hold, and digits of another script fail.
TEST(AdminPinRules, ValidityIsFourOrMoreAsciiDigitsAfterTrimming) {
    struct Case {
        const char* pin;
        bool valid;
    };
    const Case cases[] = {
        {"0007", true},   {"12345678", true}, {"  4321 ", true}, {"1234567890123", true},
        {"123", false},   {"", false},        {"    ", false},   {"12a4", false},
        {"12 34", false}, {"-1234", false},   {"١٢٣٤", false},   {"1234.", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdminPinRules::_isValidAdminPin(c.pin), c.valid) << "'" << c.pin << "'";
    }
}

TEST(AdminPinRules, HashedFormIsSaltedNeverDigitsAndMatchesOnlyItsPin) {
    const std::string first = AdminPinRules::_hashAdminPin("0042");
    const std::string second = AdminPinRules::_hashAdminPin("0042");
    EXPECT_NE(first, second);  // a fresh salt each time
    EXPECT_FALSE(AdminPinRules::_isLegacyStoredPin(first));
    EXPECT_EQ(first.find("0042"), std::string::npos);
    EXPECT_TRUE(AdminPinRules::_adminPinMatches("0042", first));
    EXPECT_TRUE(AdminPinRules::_adminPinMatches(" 0042\t", second));
    // Leading zeros count: 042 and 0042 are equal as numbers but not as PINs.
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("042", first));
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("00420", first));
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("", first));
}

TEST(AdminPinRules, LegacyDigitsCompareAsText) {
    EXPECT_TRUE(AdminPinRules::_isLegacyStoredPin("4321"));
    EXPECT_FALSE(AdminPinRules::_isLegacyStoredPin(""));
    EXPECT_TRUE(AdminPinRules::_adminPinMatches("4321", "4321"));
    EXPECT_TRUE(AdminPinRules::_adminPinMatches("  4321  ", "4321"));
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("43210", "4321"));
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("432", "4321"));
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("4322", "4321"));
    // An empty stored value matches nothing, not even an empty entry.
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("", ""));
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("1234", ""));
    // A garbled stored value unlocks nothing.
    EXPECT_FALSE(AdminPinRules::_adminPinMatches("1234", "$argon2id$broken"));
}

TEST(AdminPinLockout, FiveFailuresLockForGrowingTimesOnTheMonotonicClock) {
    AdminPinLockout lockout;
    std::int64_t now = 1000 * kSecond;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(lockout.recordFailure(now));
        EXPECT_FALSE(lockout.remaining(now));
    }
    EXPECT_EQ(lockout.recordFailure(now), 60 * kSecond);
    EXPECT_EQ(lockout.remaining(now + 59 * kSecond), 1 * kSecond);
    // The end is exclusive: at exactly 60 s the lock is over.
    EXPECT_FALSE(lockout.remaining(now + 60 * kSecond));

    // The next five failures lock for 5 min, then 15 min, then an hour.
    const std::int64_t expected[] = {300 * kSecond, 900 * kSecond, 3600 * kSecond, 3600 * kSecond};
    for (const std::int64_t length : expected) {
        // 4000 s outlasts the longest lock, 3600 s, so the previous one has run out before new
        // failures are counted. Waiting doesn't lower the level, so the times keep growing up to
        // the repeated hour.
        now += 4000 * kSecond;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(lockout.recordFailure(now));
        }
        EXPECT_EQ(lockout.recordFailure(now), length);
        EXPECT_EQ(lockout.remaining(now), length);
    }

    // A right PIN clears the count and the level.
    lockout.recordSuccess();
    // The hour set just above would still be running at this time; success ends it at once.
    EXPECT_FALSE(lockout.remaining(now));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(lockout.recordFailure(now));
    }
    EXPECT_EQ(lockout.recordFailure(now), 60 * kSecond);
}

TEST(AdminPinLockout, StoredFormCarriesTheLockOnTheWallClock) {
    const std::int64_t wall = 1'772'000'000 * kSecond;
    AdminPinLockout lockout;
    for (int i = 0; i < 5; ++i) {
        lockout.recordFailure(500 * kSecond);
    }
    // 40 s of the minute left at wall time `wall`.
    const AdminPinLockout::Stored stored = lockout.toStored(wall, 520 * kSecond);
    // Locked at 500 s for 60 s, it ends at 560 s, which is 40 s after 520 s. Dividing by 1000
    // turns the wall time into milliseconds. Starting the lock put the failure count back to 0 and
    // raised the level to 1.
    EXPECT_EQ(stored, (AdminPinLockout::Stored{0, 1, (wall + 40 * kSecond) / 1000}));
    AdminPinLockout counting;
    counting.recordFailure(0);
    counting.recordFailure(0);
    EXPECT_EQ(counting.toStored(wall, 0), (AdminPinLockout::Stored{2, 0, 0}));
    EXPECT_EQ(AdminPinLockout::fromStored({2, 0, 0}, wall, 0).failures(), 2);

    // The next run, on a monotonic clock of its own.
    const AdminPinLockout next = AdminPinLockout::fromStored(stored, wall + 15 * kSecond, 7);
    EXPECT_FALSE(next.isClear());
    // 15 of the 40 s went by between the runs, leaving 25 s, now counted from 7 on the new clock.
    EXPECT_EQ(next.remaining(7), 25 * kSecond);
    EXPECT_FALSE(AdminPinLockout::fromStored(stored, wall + 40 * kSecond, 7).remaining(7));

    // Garbled values: counts held in range, a lock never longer than its level allows.
    const AdminPinLockout wild =
        AdminPinLockout::fromStored({99, -3, (wall / 1000) + 1'000'000'000}, wall, 0);
    EXPECT_EQ(wild.failures(), AdminPinLockout::kMaxAttempts - 1);
    // The stored end lies 1,000,000,000 ms ahead, over eleven days, and is cut to 60 s.
    EXPECT_EQ(wild.remaining(0), 60 * kSecond);
    // An end at the far edge of the range still locks, for the level's time.
    for (const std::int64_t level : {0, 3}) {
        // The largest int64 as milliseconds would overflow once multiplied into microseconds, so
        // the limit can't rest on that product.
        const AdminPinLockout farEnd = AdminPinLockout::fromStored(
            {0, level, std::numeric_limits<std::int64_t>::max()}, wall, 0);
        EXPECT_EQ(farEnd.remaining(0), AdminPinLockout::lockoutMicros(static_cast<int>(level)));
    }
    EXPECT_TRUE(AdminPinLockout::fromStored({}, wall, 0).isClear());
}

TEST(AdminPinLockout, LockedTextRoundsUp) {
    EXPECT_EQ(AdminPinLockout::lockedText(60 * kSecond),
              "Too many wrong PINs. Try again in 1 min.");
    EXPECT_EQ(AdminPinLockout::lockedText(61 * kSecond),
              "Too many wrong PINs. Try again in 2 min.");
    // One microsecond over 59 s rounds up to 60 s, which is worded as a minute.
    EXPECT_EQ(AdminPinLockout::lockedText(59 * kSecond + 1),
              "Too many wrong PINs. Try again in 1 min.");
    EXPECT_EQ(AdminPinLockout::lockedText(59 * kSecond), "Too many wrong PINs. Try again in 59 s.");
    EXPECT_EQ(AdminPinLockout::lockedText(1), "Too many wrong PINs. Try again in 1 s.");
}

}  // namespace
}  // namespace lumbrisk
