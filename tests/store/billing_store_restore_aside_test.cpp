// A restore over a store that cannot be loaded (the recovery page's) keeps
// the database it replaces: the file and its journal files move aside byte
// for byte, the backup is written whole to a new file, and a second restore
// keeps the first copy beside its own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr const char* kSideSuffixes[] = {"", "-wal", "-shm"};

// The day's store: two products and a day of bills.
BillingStoreSnapshot daysStore() {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea")), share(product("p2", "Rusk"))};
    for (int i = 0; i < 30; ++i) {
        s.bills.push_back(share(bill("bill" + std::to_string(i), i + 1, at(1).addSeconds(i))));
    }
    s.nextBillNumber = 31;
    return s;
}

// Sets one product row's payload to `{broken` through a connection that
// leaves its journal as it is: the damage lies in the -wal file only, as
// after a crash, and every other row still reads.
void breakOneProductRow(const fs::path& database) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA wal_autocheckpoint=0;"
                           "UPDATE billing_products SET payload = '{broken' WHERE rowid = "
                           "(SELECT MIN(rowid) FROM billing_products);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

// The bytes of the database file and of each of its journal files that
// exists, by suffix.
std::map<std::string, std::string> filesOf(const fs::path& database) {
    std::map<std::string, std::string> bytes;
    for (const char* suffix : kSideSuffixes) {
        const fs::path file = database.string() + suffix;
        if (fs::exists(file)) {
            bytes[suffix] = fileBytes(file);
        }
    }
    return bytes;
}

class RestoreAsideTest : public StoreServiceTest {
protected:
    // Breaks the stored store and opens it as Billing Mode does: the load
    // fails, and the recovery page would show. Gives the files as they then
    // lie, the moment before a restore.
    std::map<std::string, std::string> brokenAndRefused() {
        closeStore();
        breakOneProductRow(dbPath());
        EXPECT_NE(filesOf(dbPath()).count("-wal"), 0u);
        try {
            runTask(store().load(BillingStoreLoadScope::essential));
            ADD_FAILURE() << "a row that is no JSON was read";
        } catch (const BillingStoreLoadException& e) {
            EXPECT_EQ(e.cause(), BillingStoreLoadException::Cause::unreadable);
            EXPECT_EQ(e.message(), BillingStoreLoadException::kMessage);
        }
        return filesOf(dbPath());
    }

    BillingStoreSnapshot backupOf(std::vector<std::string> names) {
        BillingStoreSnapshot backup;
        for (const auto& name : names) {
            backup.products.push_back(share(product("b-" + name, name)));
        }
        backup.bills = {share(bill("restored", 7, at(3)))};
        backup.nextBillNumber = 8;
        return backup;
    }
};

TEST_F(RestoreAsideTest, TheDamagedStoreIsKeptAsideAndTheBackupWrittenWhole) {
    saveFresh(store(), daysStore());
    const std::map<std::string, std::string> damaged = brokenAndRefused();

    std::vector<std::pair<fs::path, std::map<std::string, std::string>>> kept;
    for (const auto& names : {std::vector<std::string>{"A", "B"}, std::vector<std::string>{"C"}}) {
        SCOPED_TRACE(names.front());
        const std::map<std::string, std::string> before =
            kept.empty() ? damaged : brokenAndRefused();
        const BillingStoreSnapshot backup = backupOf(names);
        const BillingStoreService::RestoreWrite written =
            runTask(store().saveForRestore(backup, true));
        ASSERT_TRUE(written.keptAside.has_value());
        EXPECT_EQ(written.keptAside->parent_path(), dbPath().parent_path());
        EXPECT_TRUE(
            written.keptAside->filename().string().starts_with("lumbrisk_billing.db.unreadable-"))
            << *written.keptAside;
        // Byte for byte, journal files included.
        EXPECT_EQ(filesOf(*written.keptAside), before);
        kept.emplace_back(*written.keptAside, before);

        // The new store is the backup, whole, and nothing of the damaged one.
        const BillingStoreSnapshot loaded = loadFull(store());
        BillingStoreSnapshot expected = backup;
        expected.persistenceRevision = loaded.persistenceRevision;
        expected.hasFullHistory = true;
        EXPECT_EQ(writeJson(loaded.toJson()), writeJson(expected.toJson()));
        EXPECT_EQ(written.stored.persistenceRevision, loaded.persistenceRevision);
    }
    // The second restore kept its own copy beside the first, which is as it was.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(kept[0].first, kept[1].first);
    for (const auto& [path, bytes] : kept) {
        EXPECT_EQ(filesOf(path), bytes) << path;
    }
    closeStore();
    // The copies still open as the store they were: every row but the damaged one.
    RawDb old(kept[0].first);
    EXPECT_EQ(old.value("SELECT COUNT(*) FROM billing_bills"), "30");
    EXPECT_EQ(old.value("SELECT COUNT(*) FROM billing_products WHERE payload = '{broken'"), "1");
    EXPECT_EQ(old.value("SELECT COUNT(*) FROM billing_products"), "2");
}

// A restore over a store that loads writes over it in place (its safety copy
// is the backup file the dashboard writes first) and moves nothing aside.
TEST_F(RestoreAsideTest, AReadableStoreIsReplacedInPlace) {
    saveFresh(store(), daysStore());
    const BillingStoreService::RestoreWrite written =
        runTask(store().saveForRestore(backupOf({"A"}), false));
    EXPECT_FALSE(written.keptAside.has_value());
    EXPECT_EQ(ids(loadFull(store()).products), (std::vector<std::string>{"b-A"}));
    for (const auto& entry : fs::directory_iterator(dbPath().parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".unreadable-"), std::string::npos);
    }
}

// A database that cannot be moved aside whole (the kept name of its journal
// would be too long for the file system) is not written over: the restore
// fails and the damaged store lies as it was.
TEST_F(RestoreAsideTest, NothingIsWrittenOverADatabaseThatCannotMoveAside) {
    const fs::path database = dbPath().parent_path() / (std::string(215, 's') + ".db");
    const auto reopen = [&] {
        runTask(store().close());
        store().selectDatabasePath(database);
    };
    reopen();
    saveFresh(store(), daysStore());
    reopen();
    breakOneProductRow(database);
    EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::essential)),
                 BillingStoreLoadException);
    const std::map<std::string, std::string> before = filesOf(database);
    EXPECT_THROW(runTask(store().saveForRestore(backupOf({"A"}), true)), fs::filesystem_error);
    EXPECT_EQ(filesOf(database), before);
    EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::essential)),
                 BillingStoreLoadException);
}

}  // namespace
}  // namespace lumbrisk
