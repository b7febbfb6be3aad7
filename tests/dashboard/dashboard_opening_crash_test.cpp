// Kills a process that types scans into Billing Mode while it opens and taps
// slots between them, and scans again while the history is being read
// (tests/dashboard/opening_crash_child.cpp), with SIGKILL
// at chosen moments (fixed seeds), and checks what the store kept: it opens,
// every stored line is on the slot its scan was typed for, no line comes
// from a product that was not typed or holds more than was typed, and every
// line the program had shown written is stored. Then another run takes the
// store up and lands each of its scans, once, on its slot.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "store/store_db_test_support.h"
#include "support/piped_child.h"

namespace lumbrisk {
namespace {

using Clock = testing::PipedChild::Clock;
using std::chrono::milliseconds;
// Quantity by slot and item.
using Lines = std::map<std::pair<std::int64_t, int>, std::int64_t>;

// The child gives slot 1 even items and slot 2 odd ones.
std::int64_t slotOfItem(int item) {
    return item % 2 == 0 ? 1 : 2;
}

std::string lineName(std::int64_t slot, int item) {
    return "slot " + std::to_string(slot) + "'s item " + std::to_string(item);
}

// One run of the child, what it wrote read from its pipe.
class Child {
public:
    Child(const std::filesystem::path& folder, std::uint64_t seed, int openings)
        : _process(OPENING_CRASH_CHILD,
                   {folder.string(), std::to_string(seed), std::to_string(openings)}) {}

    // Reads until `count` lines came after "ready" (or, `fromHistory`, after
    // the first opening's history began to be read), the output ends or
    // `limit` passes; whether the count was reached.
    bool readUntilLines(std::size_t count, milliseconds limit, bool fromHistory = false) {
        const auto end = Clock::now() + limit;
        const auto after = [&] { return fromHistory ? _afterHistory() : _afterReady(); };
        while (after() < count && Clock::now() < end && _process.readSome(end, _onLine)) {
        }
        return after() >= count;
    }
    void readFor(milliseconds duration) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end && _process.readSome(end, _onLine)) {
        }
    }
    void killNow() { _process.killNow(_onLine); }
    int finish(milliseconds limit) { return _process.finish(Clock::now() + limit, _onLine); }

    // Scans typed (or about to be) by slot and item.
    Lines typed;
    // The highest quantity each line was shown at, its write done.
    Lines landed;
    int landings = 0;
    int taps = 0;
    int heldTaps = 0;
    int openings = 0;
    bool done = false;
    std::vector<std::string> problems;
    std::string last;  // the last line it wrote
    // Where the run was as it wrote that line.
    std::string phase = "starting";

private:
    std::size_t _afterReady() const { return _ready ? _lines - _readyAt : 0; }
    std::size_t _afterHistory() const { return _historyAt ? _lines - *_historyAt : 0; }
    void _take(const std::string& text) {
        ++_lines;
        last = text;
        std::istringstream line(text);
        std::string word;
        line >> word;
        std::int64_t slot = 0;
        int item = 0;
        std::int64_t quantity = 0;
        if (word == "typed" || word == "tap" || word == "held" || word == "acted") {
            phase = _inHistory  ? "scans during the history read"
                    : _released ? "the products being read"
                                : "keys waiting";
        }
        if (word == "ready") {
            _ready = true;
            _readyAt = _lines;
        } else if (word == "typed" && line >> slot >> item) {
            ++typed[{slot, item}];
        } else if (word == "released") {
            _released = true;
            phase = "the products being read";
        } else if (word == "landed" && line >> slot >> item >> quantity) {
            ++landings;
            phase = "lines being written";
            auto& shown = landed[{slot, item}];
            shown = std::max(shown, quantity);
            if (slotOfItem(item) != slot) {
                problems.push_back("slot " + std::to_string(slot) + " showed item " +
                                   std::to_string(item) + ", typed for slot " +
                                   std::to_string(slotOfItem(item)));
            }
        } else if (word == "tap") {
            ++taps;
        } else if (word == "held") {
            ++heldTaps;
        } else if (word == "acted" && line >> slot) {
            problems.push_back("a tap on slot " + std::to_string(slot) +
                               " acted before the keys typed before it");
        } else if (word == "history") {
            std::string read;
            _inHistory = !(line >> read);
            if (_inHistory && !_historyAt) {
                _historyAt = _lines;
            }
            phase = _inHistory ? "the history being read" : "the history's reads let go";
        } else if (word == "open") {
            ++openings;
            _released = false;
            _inHistory = false;
            phase = "the screen being drawn";
        } else if (word == "opened") {
            phase = "the screen closing";
        } else if (word == "done") {
            done = true;
        }
    }

    testing::PipedChild _process;
    testing::PipedChild::OnLine _onLine = [this](const std::string& line) { _take(line); };
    std::size_t _lines = 0;
    bool _ready = false;
    std::size_t _readyAt = 0;
    bool _released = false;
    bool _inHistory = false;
    // The line "history" of the first opening.
    std::optional<std::size_t> _historyAt;
};

// What a store folder holds, its lines summed by slot and item.
struct Survivor {
    Lines stored;
    std::vector<std::string> problems;
};

// Checks the store against every scan typed on it so far and every line
// the runs had shown written.
Survivor inspect(const std::filesystem::path& folder, const Lines& typed, const Lines& landed) {
    Survivor survivor;
    const std::optional<BillingStoreSnapshot> snapshot =
        testing::loadKilledStore(folder / "databases" / "lumbrisk_billing.db",
                                 folder / "inspector-settings.json", survivor.problems);
    if (!snapshot) {
        return survivor;
    }

    std::map<std::int64_t, int> draftsOfSlot;
    for (const auto& draft : snapshot->drafts) {
        if (++draftsOfSlot[draft->slotNumber] == 2) {
            survivor.problems.push_back("slot " + std::to_string(draft->slotNumber) +
                                        " has two stored bills");
        }
        for (const auto& line : draft->items) {
            const int item = std::stoi(line.productId.substr(1));
            survivor.stored[{draft->slotNumber, item}] += static_cast<std::int64_t>(line.quantity);
        }
    }
    for (const auto& [key, quantity] : survivor.stored) {
        const auto& [slot, item] = key;
        if (slotOfItem(item) != slot) {
            survivor.problems.push_back(lineName(slot, item) + " was typed for slot " +
                                        std::to_string(slotOfItem(item)));
            continue;
        }
        const auto typedCount = typed.find(key);
        const std::int64_t count = typedCount == typed.end() ? 0 : typedCount->second;
        if (quantity > count) {
            survivor.problems.push_back(lineName(slot, item) + " holds " +
                                        std::to_string(quantity) + ", " + std::to_string(count) +
                                        " typed");
        }
    }
    for (const auto& [key, quantity] : landed) {
        const auto kept = survivor.stored.find(key);
        const std::int64_t count = kept == survivor.stored.end() ? 0 : kept->second;
        if (count < quantity) {
            survivor.problems.push_back(lineName(key.first, key.second) + " was shown at " +
                                        std::to_string(quantity) + ", " + std::to_string(count) +
                                        " stored");
        }
    }
    return survivor;
}

void addTo(Lines& total, const Lines& more, bool highest) {
    for (const auto& [key, quantity] : more) {
        total[key] = highest ? std::max(total[key], quantity) : total[key] + quantity;
    }
}

// One kill: after a number of the child's lines drawn from
// minLines..maxLines (counted from its catalogue being in, or with
// `fromHistory` from the first opening's history read), then a pause drawn
// from 0..maxPauseMs.
struct Kill {
    std::size_t minLines;
    std::size_t maxLines;
    int maxPauseMs;
    bool fromHistory = false;
};

// Kills on one store folder, one after the other, each followed by the
// inspection; then a run that takes the store up and finishes.
struct Round {
    const char* name;
    std::uint64_t seed;
    std::vector<Kill> kills;
};

void PrintTo(const Round& round, std::ostream* out) {
    *out << round.name;
}

// More openings than any kill lets a run reach.
constexpr int kOpeningsOfAKilledRun = 20;

class OpeningCrash : public ::testing::TestWithParam<Round> {};

TEST_P(OpeningCrash, EachStoredLineKeepsTheSlotItsScanWasTypedFor) {
    const Round round = GetParam();
    std::mt19937_64 random(round.seed);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();

    Lines typed;
    Lines landed;
    for (std::size_t k = 0; k < round.kills.size(); ++k) {
        const Kill& kill = round.kills[k];
        SCOPED_TRACE("kill " + std::to_string(k + 1));
        Child child(folder, round.seed + k, kOpeningsOfAKilledRun);
        const std::size_t lines =
            std::uniform_int_distribution<std::size_t>(kill.minLines, kill.maxLines)(random);
        ASSERT_TRUE(child.readUntilLines(lines, milliseconds(60000), kill.fromHistory))
            << "the child ended or stalled after its line \"" << child.last << "\"";
        child.readFor(milliseconds(std::uniform_int_distribution<int>(0, kill.maxPauseMs)(random)));
        child.killNow();
        addTo(typed, child.typed, false);
        addTo(landed, child.landed, true);
        EXPECT_TRUE(child.problems.empty()) << testing::describeProblems(child.problems);
        const Survivor killed = inspect(folder, typed, landed);
        EXPECT_TRUE(killed.problems.empty()) << "after a kill after \"" << child.last
                                             << "\":" << testing::describeProblems(killed.problems);
        std::printf(
            "%s: killed in opening %d with %s, after \"%s\" (%d taps held, %d lines "
            "landed)\n",
            round.name, child.openings, child.phase.c_str(), child.last.c_str(), child.heldTaps,
            child.landings);
    }

    // Another run takes the store up where the killed ones left it.
    const Lines before = inspect(folder, typed, landed).stored;
    Child resumed(folder, round.seed + 100, 1);
    ASSERT_EQ(resumed.finish(milliseconds(60000)), 0) << "the resumed run failed";
    ASSERT_TRUE(resumed.done);
    EXPECT_TRUE(resumed.problems.empty()) << testing::describeProblems(resumed.problems);
    EXPECT_EQ(resumed.heldTaps, 2) << "every tap waits behind the keys typed before it";
    addTo(typed, resumed.typed, false);
    addTo(landed, resumed.landed, true);
    const Survivor after = inspect(folder, typed, landed);
    EXPECT_TRUE(after.problems.empty())
        << "after the resumed run:" << testing::describeProblems(after.problems);
    // Each of its scans landed once, on its slot.
    Lines expected = before;
    addTo(expected, resumed.typed, false);
    EXPECT_EQ(after.stored, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, OpeningCrash,
    ::testing::Values(
        // While the first opening's keys and taps wait for the products.
        Round{"WhileKeysWait", 7801, {{2, 9, 10}, {2, 9, 10}, {2, 9, 10}}},
        // As the held keys and taps are handed on and their lines written.
        Round{"WhileLinesLand", 7802, {{11, 17, 60}, {11, 17, 60}, {11, 17, 60}}},
        // As the scans typed while the history is read are written.
        Round{
            "WhileTheHistoryIsRead", 7804, {{0, 4, 30, true}, {1, 5, 30, true}, {2, 6, 30, true}}},
        // Anywhere in the first openings, later ones over bills that already
        // hold lines.
        Round{"AnywhereAgainAndAgain",
              7803,
              {{1, 60, 100}, {1, 60, 100}, {1, 60, 100}, {1, 60, 100}, {1, 60, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumbrisk
