/*
 * Checks the rules of the history date range and of the filter object that changes it. The range
 * is tested directly: its effective dates, its text, which moments it contains and how one end
 * moves the other. The filter is then run against scripted ports that record each request and
 * return a prepared answer, so a test can follow one action from the guide through the picker to
 * the changed signal. The last test destroys the filter while a pick is still waiting.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <chrono>
#include <memory>

#include "history/controller/history_date_filter.h"
#include "history/core/history_date_range.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

Timestamp day(int year, int month, int dayOfMonth, int hour = 0, int minute = 0) {
    return Timestamp::local(year, month, dayOfMonth, hour, minute);
}

// Has a time of day on purpose, so the tests can show that the range works with whole dates.
const Timestamp kActive = day(2026, 3, 5, 14, 30);

// Builds a range from optional ends so that the case tables can state each combination. With
// neither end given, the range stays on the active date.
HistoryDateRange rangeOf(std::optional<Timestamp> from, std::optional<Timestamp> to) {
    HistoryDateRange range(kActive);
    if (from) {
        range.setRange(*from, to.value_or(*from));
        // The call to setRange has filled both ends, so they are cleared before From is set alone;
        // otherwise this would test a range with a To.
        if (!to) {
            range.clear();
            range.setFrom(*from);
        }
    }
    if (to && !from) {
        // Set on a fresh range, so From stays empty and the active date takes its place as the
        // start.
        range.setTo(*to);
    }
    return range;
}

TEST(HistoryDateRangeTest, EffectiveDatesAndRangeTextFollowTheRule) {
    struct Case {
        const char* name;
        std::optional<Timestamp> from;
        std::optional<Timestamp> to;
        Timestamp effectiveFrom;
        Timestamp effectiveTo;
        const char* text;
    };
    // A missing From falls back to the active date, and a missing To falls back to From. The
    // fourth case keeps its ends in reverse order, 5 March to 1 March, since a lone To does not
    // move the active date.
    const Case cases[] = {
        {"neither", {}, {}, day(2026, 3, 5), day(2026, 3, 5), "05 Mar 2026 active date"},
        {"only From is one day",
         day(2026, 3, 10, 15, 30),
         {},
         day(2026, 3, 10),
         day(2026, 3, 10),
         "10 Mar 2026 - 10 Mar 2026"},
        {"only To runs from the active date",
         {},
         day(2026, 3, 8, 9),
         day(2026, 3, 5),
         day(2026, 3, 8),
         "05 Mar 2026 - 08 Mar 2026"},
        {"To before the active date",
         {},
         day(2026, 3, 1),
         day(2026, 3, 5),
         day(2026, 3, 1),
         "05 Mar 2026 - 01 Mar 2026"},
        {"both", day(2026, 2, 27, 23, 59), day(2026, 3, 2, 0, 1), day(2026, 2, 27), day(2026, 3, 2),
         "27 Feb 2026 - 02 Mar 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryDateRange range = rangeOf(c.from, c.to);
        EXPECT_EQ(range._effectiveFrom(), c.effectiveFrom);
        EXPECT_EQ(range._effectiveTo(), c.effectiveTo);
        EXPECT_EQ(range.rangeText(), c.text);
    }
}

TEST(HistoryDateRangeTest, MembershipRunsFromTheFirstMomentToTheEndOfTheLastDay) {
    struct Case {
        const char* name;
        std::optional<Timestamp> from;
        std::optional<Timestamp> to;
        Timestamp time;
        bool inside;
    };
    // One microsecond before midnight of 6 March, which is the last moment that still belongs to 5
    // March.
    const Timestamp lastMoment = day(2026, 3, 6).addMicros(-1);
    // Times on the ends do not narrow the range: a From of 18:00 still admits midnight of that
    // day, and a To of 10:00 admits all of 3 March but not midnight of the 4th. A reversed range
    // contains nothing, not even its own end dates.
    const Case cases[] = {
        {"active day midnight", {}, {}, day(2026, 3, 5), true},
        {"active day last microsecond", {}, {}, lastMoment, true},
        {"next midnight", {}, {}, day(2026, 3, 6), false},
        {"day before", {}, {}, day(2026, 3, 4, 23, 59), false},
        {"From's midnight", day(2026, 3, 1, 18), day(2026, 3, 3), day(2026, 3, 1), true},
        {"midnight after To", day(2026, 3, 1), day(2026, 3, 3, 10), day(2026, 3, 4), false},
        {"To before the active date holds nothing",
         {},
         day(2026, 3, 1),
         day(2026, 3, 1, 12),
         false},
        {"nor the active date itself", {}, day(2026, 3, 1), day(2026, 3, 5, 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangeOf(c.from, c.to).contains(c.time), c.inside);
    }
}

TEST(HistoryDateRangeTest, PickingOneEndPastTheOtherMovesTheOtherAlong) {
    HistoryDateRange range(kActive);
    EXPECT_EQ(range.fromPickInitial(), kActive.dateOnly());
    EXPECT_EQ(range.toPickInitial(), kActive.dateOnly());
    EXPECT_EQ(range.fromLabel(), "From");
    EXPECT_EQ(range.toLabel(), "To");

    range.setTo(day(2026, 3, 8, 11));
    // From on 12 March passes the To of 8 March, so To is moved to the 12th as well and the range
    // shrinks to one day.
    range.setFrom(day(2026, 3, 12, 9));
    EXPECT_EQ(range.from(), day(2026, 3, 12));
    EXPECT_EQ(range.to(), day(2026, 3, 12));

    // The same rule the other way round: a To of 2 March lies before From, so From moves back with
    // it.
    range.setTo(day(2026, 3, 2));
    EXPECT_EQ(range.from(), day(2026, 3, 2));
    EXPECT_EQ(range.to(), day(2026, 3, 2));
    EXPECT_EQ(range.fromLabel(), "02 Mar 2026");

    // A To later than From leaves From alone; the To picker then opens on To.
    range.setTo(day(2026, 3, 4));
    EXPECT_EQ(range.from(), day(2026, 3, 2));
    EXPECT_EQ(range.toPickInitial(), day(2026, 3, 4));

    range.clear();
    EXPECT_FALSE(range.hasDates());
    EXPECT_EQ(range.rangeText(), "05 Mar 2026 active date");

    // With only From, the To picker opens on From.
    range.setFrom(day(2026, 2, 1));
    EXPECT_EQ(range.toPickInitial(), day(2026, 2, 1));
}

// With today at 14 December 2026 the span runs from 1 January 2024, two calendar years back, up to
// today. An initial date outside it is moved to the nearer limit, and one inside it only loses its
// time.
TEST(HistoryDateRangeTest, PickerSpanAndTheRangePickersInitialRange) {
    const Timestamp now = day(2026, 12, 14, 22, 10);
    struct Case {
        const char* name;
        Timestamp initial;
        Timestamp opensOn;
    };
    const Case cases[] = {
        {"inside", day(2025, 7, 9, 13), day(2025, 7, 9)},
        {"future becomes today", day(2027, 1, 2), day(2026, 12, 14)},
        {"older than two years becomes 1 January", day(2023, 12, 31, 23), day(2024, 1, 1)},
        {"first day stays", day(2024, 1, 1, 8), day(2024, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryDatePickerSpan span = HistoryDatePickerSpan::of(now, c.initial);
        EXPECT_EQ(span.first, day(2024, 1, 1));
        EXPECT_EQ(span.last, day(2026, 12, 14));
        EXPECT_EQ(span.initial, c.opensOn);
    }

    // A future active date opens the range picker on today at both ends.
    HistoryDateRange future(day(2027, 2, 3));
    const auto span = HistoryDatePickerSpan::of(now, future._effectiveFrom());
    EXPECT_EQ(future.rangePickInitial(span), std::pair(day(2026, 12, 14), day(2026, 12, 14)));

    HistoryDateRange old(day(2020, 6, 1));
    old.setTo(day(2026, 2, 1));
    // The start of June 2020 is raised to the first day of the span, while the To of 1 February
    // 2026 lies inside and is kept.
    EXPECT_EQ(old.rangePickInitial(span), std::pair(day(2024, 1, 1), day(2026, 2, 1)));

    old.setRange(day(2026, 1, 3, 17), day(2026, 1, 9, 6));
    EXPECT_EQ(old.from(), day(2026, 1, 3));
    EXPECT_EQ(old.to(), day(2026, 1, 9));
}

// ---- The date actions against scripted ports

struct ScriptedPorts {
    bool guideMode = false;
    std::vector<std::string> guides;
    std::vector<std::pair<std::string, Timestamp>> dateRequests;
    std::optional<Timestamp> dateAnswer;
    std::vector<std::tuple<HistoryDatePickerSpan, Timestamp, Timestamp>> rangeRequests;
    std::optional<std::pair<Timestamp, Timestamp>> rangeAnswer;

    HistoryDateFilterPorts ports() {
        HistoryDateFilterPorts ports;
        // A true result tells the filter that the guide has handled the action, so no picker opens
        // and nothing changes.
        ports.guide = [this](const GuideInfo& info) {
            guides.push_back(info.title);
            return guideMode;
        };
        ports.pickDate = [this](std::string help,
                                Timestamp initial) -> QCoro::Task<std::optional<Timestamp>> {
            dateRequests.emplace_back(help, initial);
            // An empty answer stands for a picker that was dismissed.
            auto answer = dateAnswer;
            co_return answer;
        };
        ports.pickRange =
            [this](HistoryDatePickerSpan span, Timestamp start,
                   Timestamp last) -> QCoro::Task<std::optional<std::pair<Timestamp, Timestamp>>> {
            rangeRequests.emplace_back(span, start, last);
            auto answer = rangeAnswer;
            co_return answer;
        };
        // Today is fixed at 20 March 2026, which keeps the picker span independent of the real
        // clock.
        ports.now = [] { return day(2026, 3, 20, 10); };
        return ports;
    }
};

TEST(HistoryDateFilterTest, ActionsAskTheGuideFirstAndAPickerThatIsDismissedChangesNothing) {
    ScriptedPorts script;
    HistoryDateFilter filter(HistoryDateFilterTexts::logs(), script.ports(), kActive);
    int changes = 0;
    QObject::connect(&filter, &HistoryDateFilter::changed, [&] { ++changes; });

    // All three actions must stop at the guide, so it is asked three times while no picker request
    // or change is recorded.
    script.guideMode = true;
    testing::run(filter._pickFromDate());
    testing::run(filter._pickToDate());
    filter._clearFilter();
    EXPECT_EQ(script.guides, std::vector<std::string>(3, "Logs Date Filter"));
    EXPECT_TRUE(script.dateRequests.empty());
    EXPECT_EQ(changes, 0);

    script.guideMode = false;
    // The picker does open this time, on the active date without its time, but no answer has been
    // set, so the range stays empty and no change is signalled.
    testing::run(filter._pickFromDate());
    ASSERT_EQ(script.dateRequests.size(), 1u);
    EXPECT_EQ(script.dateRequests[0].first, "Select log filter from date");
    EXPECT_EQ(script.dateRequests[0].second, kActive.dateOnly());
    EXPECT_FALSE(filter.range().hasDates());
    EXPECT_EQ(changes, 0);

    script.dateAnswer = day(2026, 3, 1, 16);
    testing::run(filter._pickFromDate());
    EXPECT_EQ(filter.range().from(), day(2026, 3, 1));
    script.dateAnswer = day(2026, 3, 3);
    testing::run(filter._pickToDate());
    EXPECT_EQ(script.dateRequests.back().first, "Select log filter to date");
    // With no To chosen yet, the second picker opens on the From picked just before.
    EXPECT_EQ(script.dateRequests.back().second, day(2026, 3, 1));
    EXPECT_EQ(filter.range().rangeText(), "01 Mar 2026 - 03 Mar 2026");
    // One signal for each accepted pick; the dismissed one added none, and clearing brings the
    // count to 3.
    EXPECT_EQ(changes, 2);

    filter._clearFilter();
    EXPECT_FALSE(filter.range().hasDates());
    EXPECT_EQ(changes, 3);
}

TEST(HistoryDateFilterTest, TheBillsRangePickerSetsBothDatesTogether) {
    ScriptedPorts script;
    // The active date lies after the scripted today, so the first request must be brought back to
    // 20 March 2026 at both ends.
    HistoryDateFilter filter(HistoryDateFilterTexts::bills(), script.ports(), day(2027, 1, 1));

    testing::run(filter._pickHistoryRange());
    ASSERT_EQ(script.rangeRequests.size(), 1u);
    // These names refer into the request vector, so they have to be read before the next pick
    // appends to it.
    const auto& [span, start, last] = script.rangeRequests[0];
    EXPECT_EQ(span.first, day(2024, 1, 1));
    EXPECT_EQ(span.last, day(2026, 3, 20));
    EXPECT_EQ(start, day(2026, 3, 20));
    EXPECT_EQ(last, day(2026, 3, 20));
    EXPECT_FALSE(filter.range().hasDates());

    script.rangeAnswer = std::pair(day(2026, 3, 2), day(2026, 3, 9));
    testing::run(filter._pickHistoryRange());
    EXPECT_EQ(filter.range().from(), day(2026, 3, 2));
    EXPECT_EQ(filter.range().to(), day(2026, 3, 9));
    EXPECT_EQ(script.guides, std::vector<std::string>(2, "Bills Date Filter"));
}

TEST(HistoryDateFilterTest, AnAnswerAfterThePageWentIsDropped) {
    HistoryDateFilterPorts ports;
    // No captures: the picker outlives the filter that called it.
    ports.pickDate = [](std::string, Timestamp initial) -> QCoro::Task<std::optional<Timestamp>> {
        // The wait suspends the pick, which leaves time to destroy the filter before the answer of
        // 6 March arrives.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return initial.addCalendarDays(1);
    };
    auto filter = std::make_unique<HistoryDateFilter>(HistoryDateFilterTexts::logs(),
                                                      std::move(ports), kActive);
    bool changed = false;
    QObject::connect(filter.get(), &HistoryDateFilter::changed, [&] { changed = true; });
    auto picking = filter->_pickFromDate();
    // The filter goes while its own pick is waiting. The task is held separately, so it can still
    // be run to its end, where it must drop the answer without touching the filter.
    filter.reset();
    testing::run(std::move(picking));
    EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace lumbrisk
