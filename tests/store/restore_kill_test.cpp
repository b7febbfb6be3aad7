// Kills a restore at every file step and in the middle of every write it
// makes (a preloaded library, tests/support/kill_at_step.c), then starts
// again: the start finds the old store or the restored one, never an empty
// shop, and the store the restore replaced is still whole, its bills counted
// from its database and journal; also where hard links are refused and the
// store is kept aside by renames.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "store/persistence/billing_backup_service.h"

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr const char* kDatabase = "lumbrisk_billing.db";
constexpr int kOldProducts = 20;
constexpr int kOldBills = 30;

// The store the restore replaces: its bills lie in the -wal journal only.
std::map<std::string, std::string> oldStoreFiles(const fs::path& folder, bool damaged) {
    const fs::path database = folder / kDatabase;
    SettingsStore settings(folder / "settings.json");
    BillingStoreService store(settings);
    store.selectDatabasePath(database);
    BillingStoreSnapshot s;
    for (int i = 0; i < kOldProducts; ++i) {
        s.products.push_back(share(product("p" + std::to_string(i), "Old " + std::to_string(i))));
    }
    s.hasFullHistory = true;
    s = saveFresh(store, s);  // the products, folded into the file below
    {
        RawDb raw(database);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    for (int i = 0; i < kOldBills; ++i) {
        s.bills.push_back(share(bill("old" + std::to_string(i), i + 1, at(1).addSeconds(i))));
    }
    s.nextBillNumber = kOldBills + 1;
    s = saveFresh(store, s);
    // Copied while the store is open: the journal is not folded in.
    std::map<std::string, std::string> files;
    for (const char* suffix : {"", "-wal"}) {
        files[suffix] = fileBytes(database.string() + suffix);
    }
    runTask(store.close());
    if (damaged) {
        const fs::path copy = folder / "damaged.db";
        writeBytes(copy, files[""]);
        writeBytes(copy.string() + "-wal", files["-wal"]);
        sqlite3* db = nullptr;
        sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db,
                     "PRAGMA wal_autocheckpoint=0;"
                     "UPDATE billing_products SET payload = '{broken' WHERE rowid = "
                     "(SELECT MIN(rowid) FROM billing_products);",
                     nullptr, nullptr, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        files[""] = fileBytes(copy);
        files["-wal"] = fileBytes(copy.string() + "-wal");
    }
    return files;
}

// The bills of the store in `database` read with its journal; -1 when it
// does not open as a store.
int billsIn(const fs::path& database) {
    try {
        RawDb raw(database);
        return std::stoi(raw.value("SELECT COUNT(*) FROM billing_bills"));
    } catch (const std::exception&) {
        return -1;
    }
}

struct Start {
    std::string outcome;  // "refused", "old", "restored" or what else it found
};

// Billing Mode's start after the kill.
Start startAgain(const fs::path& folder) {
    SettingsStore settings(folder / "settings.json");
    BillingStoreService store(settings);
    store.selectDatabasePath(folder / kDatabase);
    Start start;
    try {
        const BillingStoreSnapshot s = runTask(store.load(BillingStoreLoadScope::full));
        if (s.products.size() == 5 && s.bills.size() == 2) {
            start.outcome = "restored";
        } else if (s.products.size() == kOldProducts &&
                   s.bills.size() == static_cast<std::size_t>(kOldBills)) {
            start.outcome = "old";
        } else {
            start.outcome = "a store of " + std::to_string(s.products.size()) + " products and " +
                            std::to_string(s.bills.size()) + " bills";
        }
    } catch (const BillingStoreLoadException&) {
        start.outcome = "refused";
    } catch (const std::exception& e) {
        start.outcome = std::string("failed: ") + e.what();
    }
    runTask(store.close());
    return start;
}

// Where the replaced store's bills still are: the most any copy of it holds
// (the database in place, each kept copy, each safety backup).
int mostOldBillsKept(const fs::path& folder) {
    int most = billsIn(folder / kDatabase);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".unreadable-") != std::string::npos && !name.ends_with("-wal") &&
            !name.ends_with("-shm")) {
            most = std::max(most, billsIn(entry.path()));
        }
    }
    const fs::path backups = folder / "home" / "Documents" / "lumbrisk_billing_backups";
    if (fs::exists(backups)) {
        for (const auto& entry : fs::directory_iterator(backups)) {
            try {
                const auto preview = runTask(BillingBackupService::previewFile(entry.path()));
                most = std::max(most, static_cast<int>(preview.summary.bills));
            } catch (const std::exception&) {
            }
        }
    }
    return most;
}

enum class Cut { atStep, inWrite };

struct ChildRun {
    bool killed = false;
    std::string output;
};

ChildRun runChild(const char* mode, const fs::path& folder, Cut cut, int n) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KILL_AT_STEP_LIBRARY));
    env.insert(QStringLiteral("LUMBRISK_KILL_FOLDER"), QString::fromStdString(folder.string()));
    env.insert(cut == Cut::atStep ? QStringLiteral("LUMBRISK_KILL_AT_STEP")
                                  : QStringLiteral("LUMBRISK_KILL_IN_WRITE"),
               QString::number(n));
    env.insert(QStringLiteral("HOME"), QString::fromStdString((folder / "home").string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(RESTORE_KILL_CHILD),
                {QString::fromUtf8(mode), QString::fromStdString((folder / kDatabase).string()),
                 QString::fromStdString((folder / "settings.json").string())});
    EXPECT_TRUE(child.waitForFinished(60000));
    ChildRun run;
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.output = child.readAllStandardOutput().trimmed().toStdString();
    return run;
}

// In memory where the system has it: the restore's hundreds of flushes to
// disk would make the runs take minutes, and a kill loses nothing a flush
// kept that the page cache does not.
QString runsFolderTemplate() {
    return fs::is_directory("/dev/shm") ? QStringLiteral("/dev/shm/restore_kill-XXXXXX")
                                        : QString();
}

class RestoreKillTest : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir dir{runsFolderTemplate()};
    fs::path root() const { return dir.path().toStdString(); }
};

TEST_P(RestoreKillTest, AKilledRestoreLeavesTheOldStoreOrTheRestoredOne) {
    const bool recovery = std::string(GetParam()).starts_with("recovery");
    fs::create_directories(root() / "template");
    const auto files = oldStoreFiles(root() / "template", recovery);
    // The bills are in the journal: a copy without it would have lost them.
    ASSERT_FALSE(files.at("-wal").empty());

    int run = 0;
    for (const Cut cut : {Cut::atStep, Cut::inWrite}) {
        bool finished = false;
        // Every step and each of the first writes; of the hundreds of page
        // writes that fill the new file after them (each cut of which ends
        // alike: a file never put in place) every sixth, to keep the runs
        // to seconds.
        for (int n = 1; !finished && n < 1000; n += cut == Cut::inWrite && n >= 24 ? 6 : 1) {
            const std::string where =
                std::string(cut == Cut::atStep ? "at file step " : "in write ") + std::to_string(n);
            SCOPED_TRACE(where);
            const fs::path folder = root() / ("run" + std::to_string(++run));
            fs::create_directories(folder / "home");
            for (const auto& [suffix, bytes] : files) {
                writeBytes(folder / (std::string(kDatabase) + suffix), bytes);
            }
            const ChildRun child = runChild(GetParam(), folder, cut, n);
            if (n == 1) {
                // The library reaches the restore's files.
                ASSERT_TRUE(child.killed) << child.output;
            }
            if (!child.killed) {
                ASSERT_TRUE(child.output.ends_with("restored")) << child.output;
                finished = true;
            }
            const Start start = startAgain(folder);
            if (recovery) {
                EXPECT_TRUE(start.outcome == "refused" || start.outcome == "restored")
                    << start.outcome;
            } else {
                EXPECT_TRUE(start.outcome == "old" || start.outcome == "restored") << start.outcome;
            }
            if (finished) {
                EXPECT_EQ(start.outcome, "restored");
            }
            EXPECT_EQ(mostOldBillsKept(folder), kOldBills);
            // Nothing of a restore cut short is left beside the store.
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_FALSE(entry.path().filename().string().starts_with(std::string(kDatabase) +
                                                                          ".restoring"))
                    << entry.path();
            }
            if (::testing::Test::HasFailure()) {
                return;
            }
            fs::remove_all(folder);
        }
        EXPECT_TRUE(finished);
    }
}

INSTANTIATE_TEST_SUITE_P(FromTheRecoveryPageAndTheBackupSheet, RestoreKillTest,
                         ::testing::Values("recovery", "sheet", "recovery-without-links"));

}  // namespace
}  // namespace lumbrisk
