// Kills a process that plays the simulated year (or a small shop's commits)
// with SIGKILL at chosen depths (fixed seeds) and checks what it left: the
// store opens, every commit the program had acknowledged is stored, bill
// numbers stay unique and gapless, the year's invariants hold on the stored
// records, and another run takes the store up and commits on it.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "store/store_db_test_support.h"
#include "support/piped_child.h"
#include "year/crash_shop.h"
#include "year/year_invariants.h"
#include "year/year_simulation.h"

namespace lumbrisk::year {
namespace {

using Clock = testing::PipedChild::Clock;
using std::chrono::milliseconds;

struct Ack {
    std::string kind;
    std::string id;
};

// One run of the child process, its acknowledged commits read from its pipe.
class Child {
public:
    explicit Child(std::vector<std::string> arguments)
        : _process(YEAR_CRASH_CHILD, std::move(arguments)) {}

    // Reads until `count` commits are acknowledged, the output ends or
    // `limit` passes; whether the count was reached.
    bool readUntilAcks(std::size_t count, milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (acks.size() < count && Clock::now() < end && _process.readSome(end, _onLine)) {
        }
        return acks.size() >= count;
    }
    // Reads for `duration` (or until the output ends).
    void readFor(milliseconds duration) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end && _process.readSome(end, _onLine)) {
        }
    }
    void killNow() { _process.killNow(_onLine); }
    // The exit status once the child ended, -1 when it did not end normally
    // within `limit`.
    int finish(milliseconds limit) { return _process.finish(Clock::now() + limit, _onLine); }

    std::vector<Ack> acks;
    bool done = false;
    // The child holds the day's backup, written but not yet under its name.
    bool backupHeld = false;
    // What the year wrote of itself before its first commit.
    std::optional<Timestamp> firstDay;
    std::map<std::string, OpeningStock> opening;

private:
    void _take(const std::string& text) {
        std::istringstream line(text);
        std::string word;
        Ack ack;
        line >> word;
        if (word == "ack" && line >> ack.kind >> ack.id) {
            acks.push_back(ack);
        } else if (word == "done") {
            done = true;
        } else if (word == "backup") {
            backupHeld = true;
        } else if (long long micros = 0; word == "first" && line >> micros) {
            firstDay = Timestamp(micros, false);
        } else if (word == "opening") {
            std::string id;
            std::string counter;
            std::string godown;
            if (line >> id >> counter >> godown) {
                opening[id] = OpeningStock{number(counter), number(godown)};
            }
        }
    }
    static double number(const std::string& text) {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }

    testing::PipedChild _process;
    testing::PipedChild::OnLine _onLine = [this](const std::string& line) { _take(line); };
};

// Which stored list holds a commit of each kind.
std::vector<std::string> idsOfKind(const BillingStoreSnapshot& s, const std::string& kind) {
    std::vector<std::string> ids;
    const auto take = [&ids](const auto& list) {
        for (const auto& record : list) {
            ids.push_back(record->id);
        }
    };
    if (kind == "bill") {
        take(s.bills);
    } else if (kind == "sales_return" || kind == "exchange") {
        take(s.salesReturns);
    } else if (kind == "purchase") {
        take(s.purchases);
    } else if (kind == "purchase_return") {
        take(s.purchaseReturns);
    } else if (kind == "gtc_transfer") {
        take(s.gtcTransfers);
    } else if (kind == "collection") {
        take(s.collections);
    } else if (kind == "supplier_payment") {
        take(s.supplierPayments);
    } else if (kind == "day_close") {
        take(s.dayCloses);
    } else if (kind == "product") {
        take(s.products);
    } else if (kind == "party") {
        take(s.parties);
    } else {
        throw std::invalid_argument("no stored list for commits of kind " + kind);
    }
    return ids;
}

// What a store folder holds after a kill, checked from outside the child.
struct Survivor {
    BillingStoreSnapshot snapshot;
    std::vector<std::string> problems;
    // Stored bills nobody acknowledged: the commit the kill cut off after
    // it was stored.
    std::vector<std::string> unacknowledgedBills;
};

// What the year's checks need beside the store, once a year run told it.
struct KnownFacts {
    std::optional<Timestamp> firstDay;
    std::map<std::string, OpeningStock> opening;
};

Survivor inspect(const std::filesystem::path& folder, const std::vector<Ack>& acknowledged,
                 const KnownFacts& facts = {}) {
    Survivor survivor;
    std::optional<BillingStoreSnapshot> loaded = testing::loadKilledStore(
        CrashShop::databasePath(folder), folder / "inspector-settings.json", survivor.problems);
    if (!loaded) {
        return survivor;
    }
    survivor.snapshot = std::move(*loaded);
    const BillingStoreSnapshot& s = survivor.snapshot;

    std::map<std::string, std::set<std::string>> stored;
    for (const auto& ack : acknowledged) {
        auto [list, fresh] = stored.try_emplace(ack.kind);
        if (fresh) {
            const auto ids = idsOfKind(s, ack.kind);
            list->second.insert(ids.begin(), ids.end());
        }
        if (!list->second.contains(ack.id)) {
            survivor.problems.push_back("acknowledged " + ack.kind + " " + ack.id + " is lost");
        }
    }

    std::vector<std::int64_t> numbers;
    std::set<std::string> acknowledgedBills;
    for (const auto& ack : acknowledged) {
        if (ack.kind == "bill") {
            acknowledgedBills.insert(ack.id);
        }
    }
    for (const auto& bill : s.bills) {
        numbers.push_back(bill->billNumber);
        if (!acknowledgedBills.contains(bill->id)) {
            survivor.unacknowledgedBills.push_back(bill->id);
        }
    }
    // The kill may land after a commit and before its line was written:
    // one bill at most is stored without an acknowledgement.
    if (survivor.unacknowledgedBills.size() > 1) {
        survivor.problems.push_back(std::to_string(survivor.unacknowledgedBills.size()) +
                                    " bills stored that were never acknowledged");
    }
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == numbers[i - 1]) {
            survivor.problems.push_back("bill number " + std::to_string(numbers[i]) +
                                        " is stored twice");
        } else if (numbers[i] != numbers[i - 1] + 1) {
            survivor.problems.push_back("bill numbers jump from " + std::to_string(numbers[i - 1]) +
                                        " to " + std::to_string(numbers[i]));
        }
    }
    if (!numbers.empty() && s.nextBillNumber != numbers.back() + 1) {
        survivor.problems.push_back("next bill number " + std::to_string(s.nextBillNumber) +
                                    " after bill " + std::to_string(numbers.back()));
    }

    // The year's own invariants, over the business days the store reached.
    if (facts.firstDay) {
        YearFacts year{facts.opening, *facts.firstDay, *facts.firstDay};
        for (const auto& bill : s.bills) {
            year.lastDay = std::max(year.lastDay, bill->createdAt.dateOnly());
        }
        for (const auto& violation : YearInvariants::all(s, year)) {
            survivor.problems.push_back(violation.check + ": " + violation.detail);
        }
    }
    return survivor;
}

// One kill: the child's work, and where it dies: after a number of
// acknowledged commits drawn from minAcks..maxAcks (0: from its start), then
// a pause drawn from 0..maxPauseMs, so the kill lands anywhere inside the
// next commit. With `inBackup` the pause is replaced by a wait for the day's
// automatic backup, which the child holds written but not yet under its
// name, and the kill comes there.
struct Kill {
    const char* workload;  // "year" or "shop"
    const char* size;      // bills per day for the year, bills for the shop
    std::size_t minAcks;
    std::size_t maxAcks;
    int maxPauseMs;
    bool inBackup = false;
};

// A round: kills on one store folder, one after the other, each followed by
// the inspection; then a run that takes the store up and finishes.
struct Round {
    const char* name;
    std::uint64_t seed;
    std::vector<Kill> kills;
};

std::filesystem::path backupFolder(const std::filesystem::path& folder) {
    // The child keeps its home inside the store folder.
    return folder / "home" / "Documents" / "lumbrisk_billing_backups";
}

bool hasFinishedBackup(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(backupFolder(folder), error)) {
        if (entry.path().filename().string().starts_with("lumbrisk_auto_backup_")) {
            return true;
        }
    }
    return false;
}

// The year to some depth, then the shop killed on its store again and again,
// each time early or in the middle of its work (loading, open-bill writes,
// sales, purchases).
std::vector<Kill> killedAgainAndAgain() {
    std::vector<Kill> kills{{"year", "20", 150, 250, 30}};
    for (int i = 0; i < 8; ++i) {
        kills.push_back({"shop", "100000", 0, 6, 40});
    }
    return kills;
}

class YearCrash : public ::testing::TestWithParam<Round> {};

TEST_P(YearCrash, KillNineLosesNoAcknowledgedCommit) {
    const Round round = GetParam();
    std::mt19937_64 random(round.seed);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();

    std::vector<Ack> acknowledged;
    KnownFacts facts;
    std::size_t storedBills = 0;
    for (std::size_t k = 0; k < round.kills.size(); ++k) {
        const Kill& kill = round.kills[k];
        SCOPED_TRACE("kill " + std::to_string(k + 1) + " (" + kill.workload + ")");
        Child child({kill.inBackup ? "shop-held-backup" : kill.workload, folder.string(),
                     std::to_string(round.seed + k), kill.size});
        const std::size_t acks =
            std::uniform_int_distribution<std::size_t>(kill.minAcks, kill.maxAcks)(random);
        ASSERT_TRUE(child.readUntilAcks(acks, milliseconds(60000)))
            << "the child ended or stalled after " << child.acks.size() << " commits";
        if (kill.inBackup) {
            const auto end = Clock::now() + milliseconds(30000);
            while (!child.backupHeld && !child.done && Clock::now() < end) {
                child.readFor(milliseconds(10));
            }
        } else {
            child.readFor(
                milliseconds(std::uniform_int_distribution<int>(0, kill.maxPauseMs)(random)));
        }
        child.killNow();
        ASSERT_FALSE(child.done) << "the child ended before the kill";
        if (kill.inBackup) {
            ASSERT_TRUE(child.backupHeld) << "the automatic backup never reached its end";
            EXPECT_FALSE(hasFinishedBackup(folder)) << "the kill came after the backup ended";
        }
        acknowledged.insert(acknowledged.end(), child.acks.begin(), child.acks.end());
        if (child.firstDay) {
            facts = KnownFacts{child.firstDay, child.opening};
        } else {
            // Else the year's invariants would be skipped without a word.
            EXPECT_TRUE(std::string(kill.workload) != "year" || child.acks.empty())
                << "the year acknowledged commits without telling its seeded stock";
        }

        const Survivor killed = inspect(folder, acknowledged, facts);
        EXPECT_TRUE(killed.problems.empty())
            << "after a kill at " << child.acks.size()
            << " commits:" << testing::describeProblems(killed.problems);
        std::map<std::string, int> kinds;
        for (const auto& ack : child.acks) {
            ++kinds[ack.kind];
        }
        std::string mix;
        for (const auto& [kind, count] : kinds) {
            mix += " " + kind + "=" + std::to_string(count);
        }
        std::printf("%s: %s killed after %zu acknowledged commits (%s ), store at revision %lld\n",
                    round.name, kill.workload, child.acks.size(), mix.c_str(),
                    static_cast<long long>(killed.snapshot.persistenceRevision));
        storedBills = killed.snapshot.bills.size();
        // A bill stored without its acknowledgement is the store's from now
        // on: later kills must not lose it either.
        for (const auto& id : killed.unacknowledgedBills) {
            acknowledged.push_back({"bill", id});
        }
    }

    // Another run takes up the store where the killed ones left it.
    Child resumed({"shop", folder.string(), std::to_string(round.seed + 100), "5"});
    ASSERT_EQ(resumed.finish(milliseconds(60000)), 0) << "the resumed run failed";
    ASSERT_TRUE(resumed.done);
    EXPECT_GE(resumed.acks.size(), 5u);
    acknowledged.insert(acknowledged.end(), resumed.acks.begin(), resumed.acks.end());
    const Survivor after = inspect(folder, acknowledged, facts);
    EXPECT_TRUE(after.problems.empty())
        << "after the resumed run:" << testing::describeProblems(after.problems);
    EXPECT_EQ(after.snapshot.bills.size(), storedBills + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, YearCrash,
    ::testing::Values(
        // While the store file is made and the year's catalogue, suppliers and
        // borrowers are written.
        Round{"YearOpening", 4101, {{"year", "20", 0, 0, 60}}},
        Round{"YearFirstCommits", 4102, {{"year", "20", 1, 5, 10}}},
        // Some ten to twenty business days in, past day closes and day changes.
        Round{"YearMidRun", 4103, {{"year", "20", 300, 600, 30}}},
        // Full-size days: a few hundred bills each, longer lists per commit.
        Round{"YearBusyDays", 4104, {{"year", "274", 600, 900, 30}}},
        // The year leaves the automatic backup out; the shop keeps it. Its
        // first commit on the year's store starts the day's first backup of
        // that whole store, and the second kill comes while it is written.
        Round{"BackupOfTheYearsStore",
              4105,
              {{"year", "20", 900, 1100, 30}, {"shop", "100000", 1, 1, 0, true}}},
        Round{"KilledAgainAndAgain", 4106, killedAgainAndAgain()}),
    [](const auto& info) { return std::string(info.param.name); });

// The inspection itself: a finished run passes it, and each fault it looks
// for is reported, so a pass above means something.
TEST(YearCrashInspection, ReportsEachFaultItLooksFor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();
    Child child({"shop", folder.string(), "7", "4"});
    ASSERT_EQ(child.finish(milliseconds(60000)), 0);
    std::vector<Ack> acknowledged = child.acks;
    ASSERT_TRUE(inspect(folder, acknowledged).problems.empty());

    acknowledged.push_back({"bill", "never-stored"});
    EXPECT_EQ(inspect(folder, acknowledged).problems,
              std::vector<std::string>{"acknowledged bill never-stored is lost"});
    acknowledged.pop_back();

    // Two bills stored that the program never reported: more than a kill
    // can leave.
    std::vector<Ack> withoutTwoBills;
    int dropped = 0;
    for (const auto& ack : acknowledged) {
        if (ack.kind == "bill" && dropped < 2) {
            ++dropped;
        } else {
            withoutTwoBills.push_back(ack);
        }
    }
    EXPECT_EQ(inspect(folder, withoutTwoBills).problems,
              std::vector<std::string>{"2 bills stored that were never acknowledged"});

    testing::RawDb raw(CrashShop::databasePath(folder));
    const std::string second = raw.value("SELECT id FROM billing_bills WHERE bill_number = 2");
    raw.exec("DELETE FROM billing_bills WHERE bill_number = 2");
    EXPECT_EQ(inspect(folder, acknowledged).problems,
              (std::vector<std::string>{"acknowledged bill " + second + " is lost",
                                        "bill numbers jump from 1 to 3"}));
    raw.exec(
        "UPDATE billing_bills SET bill_number = 4, payload = json_set(payload, '$.billNumber', 4) "
        "WHERE bill_number = 3");
    EXPECT_EQ(inspect(folder, acknowledged).problems,
              (std::vector<std::string>{"acknowledged bill " + second + " is lost",
                                        "bill numbers jump from 1 to 4",
                                        "bill number 4 is stored twice"}));
}

}  // namespace
}  // namespace lumbrisk::year
