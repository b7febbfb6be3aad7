/*
 * Checks instants in microseconds against their text, their calendar fields and the process time
 * zone. Small tables cover writing, parsing and day arithmetic; the large test compares
 * conversions both ways with localtime_r and mktime, zone by zone. The helpers in between build
 * that reference and find the moments where a zone changes its offset. They read the zone from TZ
 * at the time of the call, so setenv and tzset must come before them. The last test covers ids
 * drawn from a clock that stands still or goes back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/ids.h"
#include "core/timestamp.h"

namespace lumbrisk {
namespace {

class TimestampTest : public ::testing::Test {
protected:
    // TZ belongs to the whole process, so it is set again before each test of this fixture; a test
    // that switches zones need not restore it. tzset makes the C library take up the new value.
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

// Expected values are shifts from one local time: taking off 120000 microseconds drops the .120,
// and 9120000 drops the seconds too. A seventh decimal rounds, so .1204565 gives 457. Text with an
// offset becomes UTC: 14:07:09 at +05:30 and 03:07:09 at -05:30 are both 08:37:09Z.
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
        // An assertion that ends the test, because the expected value is dereferenced below
        // whenever parsing succeeds.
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
    // The clock skips from 02:00 to 03:00 between these two noons, so adding a calendar day adds
    // 23 hours; a fixed 24 hours would land on 13:00.
    EXPECT_EQ(noon.addCalendarDays(1).micros() - noon.micros(), 23LL * 3600 * 1000000);
    EXPECT_EQ(Timestamp::local(2026, 3, 29, 18, 30).dateOnly().toText(), "2026-03-29T00:00:00.000");
    EXPECT_EQ(dateKey(Timestamp::local(2026, 3, 29, 23, 59)), "2026-03-29");
}

// What the C library answers, as the reference for the conversions above.
DateTimeFields libcFields(std::int64_t micros) {
    // Rounds toward minus infinity, where plain division would round toward zero. For -1
    // microsecond this gives second -1 and a remainder of 999999, so the fraction stays between 0
    // and 999999 before 1970 too.
    const std::int64_t seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    const std::int64_t sub = micros - seconds * 1000000;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900, months from 0 and Sunday as 0; the fields here use the full year,
    // months from 1 and Sunday as 7.
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(sub / 1000),
            static_cast<int>(sub % 1000),
            tm.tm_wday == 0 ? 7 : tm.tm_wday};
}

std::tm tmOf(int year, int month, int day, int hour, int minute, int second) {
    // Fields in their declared order; tm_isdst -1 lets mktime decide.
    return std::tm{second, minute, hour, day, month - 1, year - 1900, 0, 0, -1, 0, nullptr};
}

// mktime resolves a repeated or skipped wall-clock time from the offset of
// its previous call: the reference starts it from the day before, as
// Timestamp::local does, so the answer does not hang on the order of cases.
std::int64_t libcLocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Called for its effect on mktime, not its result. Day 0 on the first of a month is fine, as
    // mktime carries it into the month before.
    std::tm before = tmOf(year, month, day - 1, 12, 0, 0);
    std::mktime(&before);
    std::tm tm = tmOf(year, month, day, hour, minute, second);
    return std::mktime(&tm);
}

// Serves as both the comparison and the failure message, so a field left out here would go
// unchecked in the zone test.
std::string describe(const DateTimeFields& f) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d.%03d%03d wd%d", f.year, f.month,
                  f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond, f.weekday);
    return buf;
}

// Instants where the zone's offset changes within [from, to), to the second.
std::vector<std::int64_t> transitionsBetween(std::int64_t from, std::int64_t to) {
    const auto offsetAt = [](std::int64_t seconds) {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm.tm_gmtoff;
    };
    std::vector<std::int64_t> found;
    // Compares offsets half an hour apart, then halves the interval down to one second. The offset
    // at low stays the one before the change, so high ends as the first second after it. For
    // Berlin in March 2026, low ends at 00:59:59 UTC and high at 01:00:00. Two changes that cancel
    // out within one step would go unnoticed.
    for (std::int64_t at = from; at < to; at += 1800) {
        if (offsetAt(at) == offsetAt(at + 1800)) {
            continue;
        }
        std::int64_t low = at;
        std::int64_t high = at + 1800;
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (offsetAt(middle) == offsetAt(low) ? low : high) = middle;
        }
        found.push_back(high);
    }
    return found;
}

TEST_F(TimestampTest, LocalConversionsMatchTheCLibraryInEveryZone) {
    const struct {
        const char* zone;
        int fromYear;
        int toYear;  // exclusive
    } spans[] = {
        {"Asia/Kolkata", 2025, 2027},
        {"Europe/Berlin", 2026, 2027},
        {"Europe/Berlin", 1893, 1894},
        {"Europe/Berlin", 2099, 2100},
        {"Pacific/Apia", 2011, 2012},
        {"Pacific/Kiritimati", 1994, 1996},
        {"America/St_Johns", 2026, 2027},
        {"UTC", 2026, 2027},
        {"right/UTC", 2016, 2017},
        {"Asia/Kolkata", 1941, 1946},
        // A rule whose summer time starts and ends on one day.
        {"XST3XDT,M3.2.0/2,M3.2.0/20", 2026, 2027},
        {"Europe/Berlin", 2026, 2027},  // again after other zones: nothing stale
    };
    int transitionsSeen = 0;
    for (const auto& span : spans) {
        setenv("TZ", span.zone, 1);
        tzset();
        const std::int64_t from = Timestamp::utcOf(span.fromYear, 1, 1).micros() / 1000000;
        const std::int64_t to = Timestamp::utcOf(span.toYear, 1, 1).micros() / 1000000;
        const std::vector<std::int64_t> transitions = transitionsBetween(from - 86400, to);
        transitionsSeen += static_cast<int>(transitions.size());

        std::vector<std::int64_t> instants;
        // The step of 4:07:13 does not divide a day: six steps overshoot it by 43:18, so samples
        // drift through the hours. The added 250001 microseconds make both the millisecond and the
        // microsecond field nonzero.
        for (std::int64_t at = from; at < to; at += 4 * 3600 + 7 * 60 + 13) {
            instants.push_back(at * 1000000 + 250001);
        }
        for (const std::int64_t t : transitions) {
            for (const std::int64_t delta : {-3600000001LL, -1LL, 0LL, 1LL, 3600000000LL}) {
                instants.push_back(t * 1000000 + delta);
            }
        }
        // Each thread keeps its own days: forwards and backwards on fresh
        // threads, so every day is first met from either end.
        std::sort(instants.begin(), instants.end());
        // Returns the first mismatch as text, or an empty string. The thread is joined before the
        // result is read, so the captured references stay valid and TZ does not change while it
        // runs.
        const auto firstMismatch = [&](bool backwards) {
            std::string mismatch;
            std::thread([&] {
                for (std::size_t i = 0; i < instants.size() && mismatch.empty(); ++i) {
                    const std::int64_t micros = instants[backwards ? instants.size() - 1 - i : i];
                    const DateTimeFields expected = libcFields(micros);
                    const DateTimeFields got = Timestamp(micros, false).fields();
                    if (describe(got) != describe(expected)) {
                        mismatch = "fields at " + std::to_string(micros) + ": " + describe(got) +
                                   " in place of " + describe(expected);
                    }
                    // And back: the wall-clock time read from the instant.
                    const std::int64_t back =
                        Timestamp::local(expected.year, expected.month, expected.day, expected.hour,
                                         expected.minute, expected.second, expected.millisecond,
                                         expected.microsecond)
                            .micros();
                    // The way back is compared with mktime, not with the starting instant: when
                    // clocks go back, one wall-clock time names two instants and only one can be
                    // returned.
                    const std::int64_t reference =
                        libcLocalSeconds(expected.year, expected.month, expected.day, expected.hour,
                                         expected.minute, expected.second) *
                            1000000 +
                        expected.millisecond * 1000 + expected.microsecond;
                    if (mismatch.empty() && back != reference) {
                        mismatch = "local " + describe(expected) + ": " + std::to_string(back) +
                                   " in place of " + std::to_string(reference);
                    }
                }
            }).join();
            return mismatch;
        };
        EXPECT_EQ(firstMismatch(false), "") << span.zone << " forwards";
        EXPECT_EQ(firstMismatch(true), "") << span.zone << " backwards";

        // Wall-clock times around each change, skipped and repeated ones
        // included, and fields that carry over.
        for (const std::int64_t t : transitions) {
            const DateTimeFields before = libcFields((t - 1) * 1000000);
            // Only the minute moves, and it may leave 0 to 59. From 01:59 in Berlin, ten minutes
            // more is passed as 01:69, meaning 02:09, a time skipped in spring.
            for (int minutes = -150; minutes <= 150; minutes += 10) {
                for (const int second : {0, 59, 61, -1, 3600}) {
                    const int hour = before.hour;
                    const int minute = before.minute + minutes;
                    const Timestamp got = Timestamp::local(before.year, before.month, before.day,
                                                           hour, minute, second);
                    EXPECT_EQ(got.micros(), libcLocalSeconds(before.year, before.month, before.day,
                                                             hour, minute, second) *
                                                1000000)
                        << span.zone << " " << describe(before) << " " << minutes << "m " << second
                        << "s";
                }
            }
            // Carries through several fields at once: month 3 plus 13 becomes April of the next
            // year, hour 1 plus 25 runs into the next day, and -400 days crosses more than a year.
            for (const int days : {-1, 1, 40, -400}) {
                EXPECT_EQ(Timestamp::local(before.year, before.month + 13, before.day + days,
                                           before.hour + 25, before.minute)
                              .micros(),
                          libcLocalSeconds(before.year, before.month + 13, before.day + days,
                                           before.hour + 25, before.minute, 0) *
                              1000000)
                    << span.zone << " " << describe(before) << " " << days;
            }
        }
    }
    // The spans must really hold clock changes, or the table proves little.
    EXPECT_GE(transitionsSeen, 15);
}

// With the clock frozen, each id must be the last one plus one: 1000 ids end in 000999, and the
// next ends in 001000 although the clock went back. The first can equal the clock only if no later
// id was given earlier in the process. Equal lengths make the set's text order match the numeric
// order.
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
