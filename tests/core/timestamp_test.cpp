#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "core/clock.h"
#include "core/ids.h"
#include "core/timestamp.h"

namespace lumbrisk {
namespace {

class TimestampTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Kolkata", 1);
        tzset();
    }
};

TEST_F(TimestampTest, WritesMillisecondsAndMicrosecondsOnlyWhenSet) {
    EXPECT_EQ(Timestamp::local(2026, 3, 5, 14, 7, 9, 120).toText(), "2026-03-05T14:07:09.120");
    EXPECT_EQ(Timestamp::local(2026, 3, 5, 14, 7, 9, 120, 456).toText(),
              "2026-03-05T14:07:09.120456");
    EXPECT_EQ(Timestamp::utcOf(2026, 3, 5, 8, 37, 9).toText(), "2026-03-05T08:37:09.000Z");
}

TEST_F(TimestampTest, ReadsEveryWrittenFormAndTheLenientOnes) {
    const Timestamp local = Timestamp::local(2026, 3, 5, 14, 7, 9, 120);
    const struct {
        const char* text;
        std::optional<Timestamp> expected;
        bool utc;
    } cases[] = {
        {"2026-03-05T14:07:09.120", local, false},
        {"2026-03-05T14:07:09.120456", local.addMicros(456), false},
        {"2026-03-05 14:07:09.12", local, false},
        {"2026-03-05T14:07:09.1204561", local.addMicros(456), false},
        {"2026-03-05T14:07:09.1204565", local.addMicros(457), false},
        {"2026-03-05T14:07:09", local.addMicros(-120000), false},
        {"2026-03-05T14:07", local.addMicros(-9120000), false},
        {"2026-03-05", Timestamp::local(2026, 3, 5), false},
        {"2026-03-05T08:37:09.120Z", local, true},
        {"2026-03-05T14:07:09.120+05:30", local, true},
        {"2026-03-05T14:07:09.120+0530", local, true},
        {"2026-03-05T03:07:09.120-05:30", local, true},
        {"", std::nullopt, false},
        {"yesterday", std::nullopt, false},
        {"2026-13-05", std::nullopt, false},
        {"2026-03-05T25:00", std::nullopt, false},
        {"2026-03-05T14:07:09.120 extra", std::nullopt, false},
        {"05/03/2026", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto parsed = Timestamp::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected) << c.text;
            EXPECT_EQ(parsed->isUtc(), c.utc) << c.text;
        }
    }
}

TEST_F(TimestampTest, WrittenTextReadsBackUnchanged) {
    for (const char* text :
         {"2026-03-05T14:07:09.120", "2026-03-05T14:07:09.120456", "1999-12-31T23:59:59.999999",
          "2026-03-05T08:37:09.000Z", "+010000-01-01T00:00:00.000"}) {
        EXPECT_EQ(Timestamp::parse(text)->toText(), text);
    }
}

TEST_F(TimestampTest, CalendarDaysFollowLocalMidnightAcrossDaylightSaving) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 2026-03-29 has 23 hours in Berlin.
    const Timestamp noon = Timestamp::local(2026, 3, 28, 12, 0);
    EXPECT_EQ(noon.addCalendarDays(1).toText(), "2026-03-29T12:00:00.000");
    EXPECT_EQ(noon.addCalendarDays(1).micros() - noon.micros(), 23LL * 3600 * 1000000);
    EXPECT_EQ(Timestamp::local(2026, 3, 29, 18, 30).dateOnly().toText(), "2026-03-29T00:00:00.000");
    EXPECT_EQ(dateKey(Timestamp::local(2026, 3, 29, 23, 59)), "2026-03-29");
}

TEST(Ids, NeverRepeatWithinTheProcess) {
    ManualClock fixed(1'700'000'000'000'000);
    ScopedClock scope(fixed);
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        seen.insert(newId());
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(*seen.begin(), "1700000000000000");
    // A clock that goes back still gives ids after the last one.
    fixed.setNow(1'600'000'000'000'000);
    EXPECT_EQ(newId(), "1700000000001000");
}

}  // namespace
}  // namespace lumbrisk
