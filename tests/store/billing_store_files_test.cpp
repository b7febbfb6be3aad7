// The store's files beside the database: owner-only modes, and a journal
// found without its database at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class StoreFilesTest : public StoreServiceTest {
protected:
    void SetUp() override {
        // SQLite's default under the usual umask would give 0644.
        _umask = ::umask(022);
        StoreServiceTest::SetUp();
    }
    void TearDown() override {
        StoreServiceTest::TearDown();
        ::umask(_umask);
    }

    // The mode of the database and of each of its journal files, by suffix.
    std::map<std::string, unsigned> modes(const fs::path& database) {
        std::map<std::string, unsigned> out;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (fs::exists(database.string() + suffix)) {
                out[suffix] = modeOf(database.string() + suffix);
            }
        }
        return out;
    }

private:
    mode_t _umask = 0;
};

// The database and its journals are made owner-only, those an older version
// made for everyone become so when opened, and a copy kept aside by a
// restore keeps the mode along with the bytes.
TEST_F(StoreFilesTest, TheStoreFilesAreTheOwnersAlone) {
    const std::map<std::string, unsigned> ownerOnly{{"", 0600}, {"-wal", 0600}, {"-shm", 0600}};
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    s.bills = {share(bill("b1", 1, at(1)))};
    saveFresh(store(), s);
    EXPECT_EQ(modes(dbPath()), ownerOnly) << "a new store";

    closeStore();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(dbPath().string() + suffix)) {
            fs::permissions(dbPath().string() + suffix, fs::perms(0644));
        }
    }
    fs::permissions(dbPath(), fs::perms(0644));
    loadFull(store());
    EXPECT_EQ(modes(dbPath()), ownerOnly) << "a store an older version made";

    const BillingStoreService::RestoreWrite written = runTask(store().saveForRestore(s, true));
    ASSERT_TRUE(written.keptAside.has_value());
    for (const auto& [suffix, mode] : modes(*written.keptAside)) {
        EXPECT_EQ(mode, 0600u) << "kept copy" << suffix;
    }
    loadFull(store());
    EXPECT_EQ(modes(dbPath()), ownerOnly) << "the restored store";
}

// A folder the start could not make private (another owner then) is made
// so once a load opens the store here, as "Retry load" does.
TEST_F(StoreFilesTest, TheStoreFolderBecomesTheOwnersOnceTheStoreOpens) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    saveFresh(store(), s);
    closeStore();
    const fs::path databases = dbPath().parent_path();
    fs::permissions(databases, fs::perms(0755));
    loadFull(store());
    EXPECT_EQ(modeOf(databases), 0700u);
    EXPECT_EQ(modes(dbPath()).at(""), 0600u);
}

// A journal whose database is gone (a move cut short by an older version)
// is never read as the journal of a new, empty store: it is kept aside and
// the start says the store needs recovery, once, whichever load comes first.
TEST_F(StoreFilesTest, AJournalWithoutItsDatabaseIsKeptAsideAndTheStartRefuses) {
    for (const auto first : {BillingStoreLoadScope::essential, BillingStoreLoadScope::full}) {
        SCOPED_TRACE(toString(first));
        closeStore();
        fs::remove_all(dbPath().parent_path());
        fs::create_directories(dbPath().parent_path());
        writeBytes(dbPath().string() + "-wal", "the journal");
        writeBytes(dbPath().string() + "-shm", "its index");
        std::optional<fs::path> named;
        try {
            runTask(store().load(first));
            ADD_FAILURE() << "a new store opened in place of the journal's";
        } catch (const BillingStoreLoadException& e) {
            named = e.keptAside();
        }
        EXPECT_FALSE(fs::exists(dbPath()));
        std::map<std::string, std::string> kept;
        for (const auto& entry : fs::directory_iterator(dbPath().parent_path())) {
            kept[entry.path().filename().string()] = fileBytes(entry.path());
        }
        ASSERT_EQ(kept.size(), 2u);
        const std::string name = kept.begin()->first;
        ASSERT_TRUE(name.starts_with("lumbrisk_billing.db.unreadable-")) << name;
        const std::string aside = name.substr(0, name.size() - 4);
        EXPECT_EQ(kept[aside + "-wal"], "the journal");
        EXPECT_EQ(kept[aside + "-shm"], "its index");
        EXPECT_EQ(named, dbPath().parent_path() / (aside + "-wal"));  // for the recovery page

        // Told once: the next start opens a new store.
        EXPECT_FALSE(runTask(store().load(BillingStoreLoadScope::full)).hasBusinessData());
    }
}

}  // namespace
}  // namespace lumbrisk
