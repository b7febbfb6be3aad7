// Kills a process that commits bills with SIGKILL at random moments and
// checks that the database stays sound and keeps every acknowledged save.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store/billing_store_service.h"
#include "store_db_test_support.h"

extern char** environ;

namespace lumbrisk {
namespace {

using Clock = std::chrono::steady_clock;
using testing::RawDb;

struct Ack {
    std::string id;
    long long billNumber = 0;
    long long revision = 0;
};

// One run of the child: started, killed, its acknowledged saves collected.
class Child {
public:
    explicit Child(const std::string& database) {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string program = STORE_CRASH_CHILD;
        std::vector<char*> argv{program.data(), const_cast<char*>(database.c_str()), nullptr};
        const int spawned =
            posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        _out = fds[0];
        if (spawned != 0) {
            close(_out);
            throw std::runtime_error("could not start " + program);
        }
    }
    ~Child() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        close(_out);
    }

    // Reads output for up to `wait`; with `untilAck`, returns at the first
    // acknowledged save. False when the child's output ended.
    bool read(std::chrono::milliseconds wait, bool untilAck) {
        const auto end = Clock::now() + wait;
        const std::size_t before = acks.size();
        while (Clock::now() < end) {
            pollfd fd{_out, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(_out, buffer, sizeof buffer);
            if (n <= 0) {
                return false;
            }
            _pending.append(buffer, static_cast<std::size_t>(n));
            _takeLines();
            if (untilAck && acks.size() > before) {
                return true;
            }
        }
        return true;
    }

    // SIGKILL, then everything the child had written before it died.
    void killNow() {
        kill(_pid, SIGKILL);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        while (read(std::chrono::milliseconds(50), false)) {
        }
    }

    std::vector<Ack> acks;

private:
    void _takeLines() {
        std::size_t newline = 0;
        while ((newline = _pending.find('\n')) != std::string::npos) {
            std::istringstream line(_pending.substr(0, newline));
            _pending.erase(0, newline + 1);
            std::string word;
            Ack ack;
            if (line >> word >> ack.id >> ack.billNumber >> ack.revision && word == "saved") {
                acks.push_back(ack);
            }
        }
    }

    pid_t _pid = -1;
    int _out = -1;
    std::string _pending;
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
    while (kills < 60 && Clock::now() - start < std::chrono::seconds(45)) {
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
        for (const auto& row : raw.rows("SELECT id, bill_number FROM billing_bills")) {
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
    EXPECT_GE(kills, 50);
    EXPECT_GE(killsAfterSaves, 25);
    EXPECT_LE(Clock::now() - start, std::chrono::seconds(60));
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

}  // namespace
}  // namespace lumbrisk
