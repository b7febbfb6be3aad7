// Kills a process that commits bills with SIGKILL at random moments and
// checks that the database stays sound and keeps every acknowledged save.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/persistence/billing_store_service.h"
#include "store_db_test_support.h"
#include "support/piped_child.h"

namespace lumbrisk {
namespace {

using Clock = testing::PipedChild::Clock;
using testing::RawDb;

struct Ack {
    std::string id;
    long long billNumber = 0;
    long long revision = 0;
};

// A line written to the open bill: the store's revision after it and how
// many lines the bill then held.
struct LineAck {
    long long revision = 0;
    std::size_t lines = 0;
};

// One run of the child: started, killed, its acknowledged saves collected.
class Child {
public:
    explicit Child(const std::string& database, std::vector<std::string> more = {})
        : _process(STORE_CRASH_CHILD, withDatabase(database, std::move(more))) {}

    // Reads output for up to `wait`; with `untilAck`, returns at the first
    // acknowledged save. False when the child's output ended.
    bool read(std::chrono::milliseconds wait, bool untilAck) {
        const auto end = Clock::now() + wait;
        const std::size_t before = acks.size();
        while (Clock::now() < end) {
            if (!_process.readSome(end, _onLine)) {
                return false;
            }
            if (untilAck && acks.size() > before) {
                return true;
            }
        }
        return true;
    }

    // SIGKILL, then everything the child had written before it died.
    void killNow() { _process.killNow(_onLine); }

    // Reads output until a line that starts with `prefix`, for up to `wait`.
    bool readUntil(const std::string& prefix, std::chrono::milliseconds wait) {
        const auto end = Clock::now() + wait;
        while (Clock::now() < end && !_seen(prefix)) {
            if (!_process.readSome(end, _onLine)) {
                return false;
            }
        }
        return _seen(prefix);
    }

    std::vector<Ack> acks;
    std::vector<LineAck> lineAcks;
    std::vector<std::string> lines;

private:
    static std::vector<std::string> withDatabase(const std::string& database,
                                                 std::vector<std::string> more) {
        more.insert(more.begin(), database);
        return more;
    }
    bool _seen(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    void _take(const std::string& text) {
        lines.push_back(text);
        std::istringstream line(text);
        std::string word;
        Ack ack;
        LineAck lineAck;
        if (text.rfind("line ", 0) == 0 && line >> word >> lineAck.revision >> lineAck.lines) {
            lineAcks.push_back(lineAck);
        } else if (line >> word >> ack.id >> ack.billNumber >> ack.revision && word == "saved") {
            acks.push_back(ack);
        }
    }

    testing::PipedChild _process;
    testing::PipedChild::OnLine _onLine = [this](const std::string& line) { _take(line); };
};

TEST(StoreCrash, AcknowledgedSavesSurviveKillNine) {
    QTemporaryDir dir;
    const std::string database =
        (std::filesystem::path(dir.path().toStdString()) / "crash.db").string();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    std::map<std::string, long long> acknowledged;  // bill id -> bill number
    long long lastRevision = 0;
    int kills = 0;
    int killsAfterSaves = 0;
    const auto start = Clock::now();
    // A fixed number of kills, not a time budget: on a loaded machine each
    // child starts slower, and fewer kills would prove less.
    while (kills < 60) {
        Child child(database);
        // Mostly kill while saves run; sometimes during start and loading.
        if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
            child.read(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(random)),
                       false);
        } else {
            ASSERT_TRUE(child.read(std::chrono::seconds(10), true)) << "child ended early";
            child.read(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random)),
                       false);
        }
        child.killNow();
        ++kills;
        if (!child.acks.empty()) {
            ++killsAfterSaves;
        }
        for (const auto& ack : child.acks) {
            acknowledged[ack.id] = ack.billNumber;
            EXPECT_GT(ack.revision, lastRevision);
            lastRevision = ack.revision;
        }

        if (!std::filesystem::exists(database)) {
            ASSERT_TRUE(acknowledged.empty());
            continue;  // killed before the file was made
        }
        RawDb raw(database);
        ASSERT_EQ(raw.value("PRAGMA integrity_check"), "ok") << "after kill " << kills;
        // A kill during the very first open may leave no tables or no meta yet.
        const bool hasMeta =
            raw.value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'billing_meta'") == "1";
        const std::string revisionText =
            hasMeta ? raw.value("SELECT value FROM billing_meta WHERE key = 'snapshotRevision'")
                    : "<none>";
        const long long revision = revisionText == "<none>" ? 0 : std::stoll(revisionText);
        const long long bills =
            hasMeta ? std::stoll(raw.value("SELECT COUNT(*) FROM billing_bills")) : 0;
        // The kill may land after a commit and before its line was written.
        EXPECT_TRUE(revision == lastRevision || revision == lastRevision + 1)
            << "stored " << revision << ", acknowledged " << lastRevision;
        // Revision 1 is the empty store; every save after it added one bill.
        EXPECT_EQ(bills, std::max(revision - 1, 0LL));
        if (revision > 0) {
            EXPECT_EQ(raw.value("SELECT value FROM billing_meta WHERE key = 'nextBillNumber'"),
                      std::to_string(bills + 1));
        }
        std::map<std::string, long long> stored;
        // (Killed while the first open made its tables: perhaps no bills table
        // yet, and then nothing was acknowledged.)
        const bool hasBills =
            raw.value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'billing_bills'") == "1";
        for (const auto& row : hasBills ? raw.rows("SELECT id, bill_number FROM billing_bills")
                                        : std::vector<std::vector<std::string>>{}) {
            stored[row[0]] = std::stoll(row[1]);
        }
        for (const auto& [id, number] : acknowledged) {
            ASSERT_EQ(stored.count(id), 1u) << "acknowledged bill " << number << " lost";
            EXPECT_EQ(stored[id], number);
        }
        lastRevision = revision;
    }
    std::printf("%d kills (%d after acknowledged saves) in %.1f s, %zu bills acknowledged\n", kills,
                killsAfterSaves, std::chrono::duration<double>(Clock::now() - start).count(),
                acknowledged.size());
    EXPECT_GE(killsAfterSaves, 25);
    EXPECT_GT(acknowledged.size(), 50u);

    // The store service reads the survivor as a whole.
    SettingsStore settings(std::filesystem::path(dir.path().toStdString()) / "parent.json");
    BillingStoreService store(settings);
    store.selectDatabasePath(database);
    const auto snapshot = testing::runTask(store.load(BillingStoreLoadScope::full));
    EXPECT_EQ(snapshot.persistenceRevision, lastRevision);
    EXPECT_EQ(static_cast<long long>(snapshot.bills.size()), lastRevision - 1);
    testing::runTask(store.close());
}

// A restore into a new database killed at random moments: the file holds the
// empty store or the whole restored one, never part of it, and it stays in
// WAL mode for the commits that follow.
TEST(StoreCrash, RestoreIntoNewDatabaseIsAllOrNothingUnderKillNine) {
    constexpr long long kRestored = 8000;  // the child's restored bills
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int killedInside = 0;
    int restored = 0;
    for (int run = 0; run < 16; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QTemporaryDir dir;
        const std::string database =
            (std::filesystem::path(dir.path().toStdString()) / "restore.db").string();
        Child child(database, {"--restore"});
        // Mostly inside the restore; every fourth run in the commits after it.
        const bool afterRestore = run % 4 == 3;
        ASSERT_TRUE(
            child.readUntil(afterRestore ? "restored" : "restoring", std::chrono::seconds(30)))
            << "child ended early";
        child.read(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random)),
                   false);
        child.killNow();
        const bool acknowledged =
            std::any_of(child.lines.begin(), child.lines.end(),
                        [](const std::string& line) { return line.rfind("restored", 0) == 0; });
        long long bills = 0;
        {
            RawDb raw(database);
            ASSERT_EQ(raw.value("PRAGMA integrity_check"), "ok");
            bills = std::stoll(raw.value("SELECT COUNT(*) FROM billing_bills"));
            const long long revision = std::stoll(
                raw.value("SELECT value FROM billing_meta WHERE key = 'snapshotRevision'"));
            if (bills == 0) {
                EXPECT_FALSE(acknowledged);
                EXPECT_EQ(revision, 1);
            } else {
                // The restore, then perhaps some of the commits after it.
                EXPECT_GE(bills, kRestored);
                EXPECT_EQ(revision, bills - kRestored + 2);
            }
        }
        killedInside += acknowledged ? 0 : 1;
        restored += bills > 0 ? 1 : 0;

        SettingsStore settings(std::filesystem::path(dir.path().toStdString()) / "parent.json");
        BillingStoreService store(settings);
        store.selectDatabasePath(database);
        const auto snapshot = testing::runTask(store.load(BillingStoreLoadScope::full));
        EXPECT_EQ(static_cast<long long>(snapshot.bills.size()), bills);
        testing::runTask(store.close());
        EXPECT_EQ(RawDb(database).value("PRAGMA journal_mode"), "wal");
    }
    std::printf("%d restores killed inside, %d found complete\n", killedInside, restored);
    EXPECT_GT(killedInside, 0);
}

// The counter's lines written back to back, thousands of them, killed at
// random moments: the journal never grows past four times the mark at which
// a checkpoint is asked for (however the checkpoints and the writes meet),
// and every acknowledged line and bill is kept.
TEST(StoreCrash, BackToBackLineWritesKeepTheJournalBoundedUnderKillNine) {
    // 1000 pages of 4096 bytes, each with its frame header, four times over.
    constexpr std::uintmax_t kBound = 4 * 1000 * (4096 + 24) + 32;
    // In memory where the system has it: each write's flush to disk would
    // make the thousands of writes take minutes.
    QTemporaryDir dir{std::filesystem::is_directory("/dev/shm")
                          ? QStringLiteral("/dev/shm/store_crash-XXXXXX")
                          : QString()};
    const std::filesystem::path database =
        std::filesystem::path(dir.path().toStdString()) / "lines.db";
    const std::filesystem::path journal = database.string() + "-wal";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::map<std::string, long long> acknowledged;  // bill id -> bill number
    std::uintmax_t largest = 0;
    const auto measure = [&] {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(journal, ec);
        largest = std::max(largest, ec ? 0 : size);
    };
    std::size_t writes = 0;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Child child(database.string(), {"--lines"});
        const std::size_t until =
            2000 + std::uniform_int_distribution<std::size_t>(0, 1000)(random);
        while (child.lineAcks.size() + child.acks.size() < until && largest <= kBound) {
            ASSERT_TRUE(child.read(std::chrono::seconds(10), true)) << "child ended early";
            measure();
        }
        child.killNow();
        measure();
        writes += child.lineAcks.size() + child.acks.size();
        for (const auto& ack : child.acks) {
            acknowledged[ack.id] = ack.billNumber;
        }
        ASSERT_LE(largest, kBound) << "after " << writes << " writes";

        long long lastRevision = 0;
        std::optional<LineAck> lastLine;
        for (const auto& ack : child.acks) {
            lastRevision = std::max(lastRevision, ack.revision);
        }
        for (const auto& ack : child.lineAcks) {
            if (ack.revision > lastRevision) {
                lastRevision = ack.revision;
                lastLine = ack;
            }
        }
        std::vector<std::string> problems;
        const auto snapshot =
            testing::loadKilledStore(database, database.parent_path() / "parent.json", problems);
        ASSERT_TRUE(snapshot) << testing::describeProblems(problems);
        EXPECT_TRUE(problems.empty()) << testing::describeProblems(problems);
        // The kill may land after a commit and before its line was written.
        EXPECT_TRUE(snapshot->persistenceRevision == lastRevision ||
                    snapshot->persistenceRevision == lastRevision + 1)
            << "stored " << snapshot->persistenceRevision << ", acknowledged " << lastRevision;
        if (lastLine && snapshot->persistenceRevision == lastRevision) {
            ASSERT_EQ(snapshot->drafts.size(), 1u);
            EXPECT_EQ(snapshot->drafts.front()->items.size(), lastLine->lines);
        }
        std::set<std::string> stored;
        for (const auto& bill : snapshot->bills) {
            stored.insert(bill->id);
        }
        for (const auto& [id, number] : acknowledged) {
            ASSERT_EQ(stored.count(id), 1u) << "acknowledged bill " << number << " lost";
        }
    }
    std::printf("%zu writes, the journal at most %.1f MB\n", writes,
                static_cast<double>(largest) / 1e6);
}

}  // namespace
}  // namespace lumbrisk
