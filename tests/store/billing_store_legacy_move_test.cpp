/*
 * Checks the one-time move of a store kept as JSON text in the settings into the SQLite database.
 * Loading the store runs the move: the text under billingStoreV1 is imported, a copy goes into a
 * file beside the database, a second setting names that file, the old key is removed and a flag is
 * set in billing_meta. Tests therefore fill the settings before they load. To run the move again
 * they close the store and delete the database folder, which takes the flag with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/json.h"
#include "store/persistence/billing_store_service.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using testing::RawDb;
using testing::runTask;
using testing::StoreTest;

// Texts of exactly this length and slightly longer ones are tried below; the copy belongs in the
// file either way.
constexpr std::size_t kLimit = 1048576;

// Goes through the snapshot's own toJson, so the text has the keys the import reads.
// legacyStore(3, 42) holds products p0 to p2 and the next bill number 42.
std::string legacyStore(int products, std::int64_t nextBillNumber) {
    BillingStoreSnapshot s;
    for (int i = 0; i < products; ++i) {
        BillingProduct p;
        p.id = "p" + std::to_string(i);
        p.name = "Item " + std::to_string(i);
        s.products.push_back(std::make_shared<const BillingProduct>(p));
    }
    s.nextBillNumber = nextBillNumber;
    return writeJson(s.toJson());
}

// A JSON store text of exactly `length` characters (padded with spaces).
std::string legacyTextOfLength(std::size_t length) {
    std::string text = legacyStore(1, 5);
    // Trailing spaces are valid JSON whitespace, so the padded text still decodes. `length` must
    // not be below the size of the unpadded text, or the unsigned difference would wrap.
    text.append(length - text.size(), ' ');
    return text;
}

class LegacyMoveTest : public StoreTest {
protected:
    // Lies in the database folder, so a test that deletes the folder also deletes the copy.
    std::filesystem::path keptFile() const {
        return dbPath().parent_path() / "billingStoreV1BeforeSqliteMigration.json";
    }
    // The copy is kept in its own file, whatever its size, and the setting
    // names that file.
    void expectKeptInFile(const std::string& text) {
        EXPECT_EQ(settings().getString("billingStoreV1BeforeSqliteMigration"),
                  "file:" + keptFile().string());
        EXPECT_EQ(testing::fileBytes(keptFile()), text);
    }
};

TEST_F(LegacyMoveTest, SettingsHeldStoreMovesIntoTheDatabaseOnce) {
    const std::string text = legacyStore(3, 42);
    ASSERT_TRUE(settings().setString("billingStoreV1", text));
    const auto loaded = runTask(store().load(BillingStoreLoadScope::full));
    // The import leaves the revision at 1. The second load below must find the same 1, which shows
    // that nothing was imported again.
    EXPECT_EQ(loaded.persistenceRevision, 1);
    EXPECT_EQ(loaded.products.size(), 3u);
    EXPECT_EQ(loaded.nextBillNumber, 42);
    expectKeptInFile(text);
    EXPECT_FALSE(settings().contains("billingStoreV1"));
    {
        RawDb raw(dbPath());
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_products"), "3");
        EXPECT_EQ(raw.value("SELECT value FROM billing_meta WHERE key = 'nextBillNumber'"), "42");
        EXPECT_EQ(raw.value("SELECT value FROM billing_meta WHERE key = 'legacyMigrationDone'"),
                  "true");
    }
    // Once done, the settings store is neither read nor changed.
    ASSERT_TRUE(settings().setString("billingStoreV1", legacyStore(9, 7)));
    const auto again = runTask(store().load(BillingStoreLoadScope::full));
    EXPECT_EQ(again.products.size(), 3u);
    EXPECT_EQ(again.persistenceRevision, 1);
    EXPECT_TRUE(settings().contains("billingStoreV1"));
}

TEST_F(LegacyMoveTest, LongTextsAreKeptInAFileBesideTheDatabase) {
    ASSERT_TRUE(settings().setString("billingStoreV1", legacyTextOfLength(kLimit + 1)));
    // An essential load is enough to run the move; it does not wait for a full one.
    runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_EQ(settings().getString("billingStoreV1BeforeSqliteMigration"),
              "file:" + keptFile().string());
    EXPECT_EQ(testing::fileBytes(keptFile()), legacyTextOfLength(kLimit + 1));
}

// The settings file stays small, and the copy is the user's own (0600).
TEST_F(LegacyMoveTest, EvenAShortCopyGoesToAnOwnerOnlyFile) {
    for (const std::string& text : {legacyStore(1, 5), legacyTextOfLength(kLimit)}) {
        // Each pass starts afresh: the store is closed before its folder goes, and the setting is
        // removed too, because a file reference that is already there would be left as it stands.
        closeStore();
        std::filesystem::remove_all(dbPath().parent_path());
        ASSERT_TRUE(settings().remove("billingStoreV1BeforeSqliteMigration"));
        ASSERT_TRUE(settings().setString("billingStoreV1", text));
        runTask(store().load(BillingStoreLoadScope::essential));
        expectKeptInFile(text);
        EXPECT_EQ(std::filesystem::status(keptFile()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST_F(LegacyMoveTest, EarlierLongInlineCopyMovesToTheFileAndFileReferencesStay) {
    const std::string longCopy = legacyTextOfLength(kLimit + 10);
    ASSERT_TRUE(settings().setString("billingStoreV1BeforeSqliteMigration", longCopy));
    ASSERT_TRUE(settings().setString("billingStoreV1", legacyStore(1, 2)));
    runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_EQ(settings().getString("billingStoreV1BeforeSqliteMigration"),
              "file:" + keptFile().string());
    // The file holds the earlier copy and not the text imported just now: the first copy is kept,
    // and the setting changes from the text itself to a reference.
    EXPECT_EQ(testing::fileBytes(keptFile()), longCopy);
    EXPECT_FALSE(settings().contains("billingStoreV1"));

    closeStore();
    std::filesystem::remove_all(dbPath().parent_path());
    // Longer than the limit, so its length alone would make it look like an inline copy. The
    // "file:" prefix is what keeps it unchanged.
    const std::string reference = "file:" + std::string(kLimit + 5, 'r');
    ASSERT_TRUE(settings().setString("billingStoreV1BeforeSqliteMigration", reference));
    runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_EQ(settings().getString("billingStoreV1BeforeSqliteMigration"), reference);
}

TEST_F(LegacyMoveTest, DatabaseWithRecordsImportsNothingButStillKeepsAndClears) {
    // A database with a product and no move flag (as an interrupted move
    // leaves it).
    runTask(store().load(BillingStoreLoadScope::essential));
    closeStore();
    {
        RawDb raw(dbPath());
        // The values are given by position, so this statement depends on the column order of
        // billing_products. The last one is the product's JSON, with the same id as the first.
        raw.exec(
            "INSERT INTO billing_products VALUES ('keep', 0, 'Keep', 'c', "
            "'{\"id\":\"keep\",\"name\":\"Keep\"}')");
        // Without the flag the next load takes up the move again, this time with a product already
        // in the database.
        raw.exec("DELETE FROM billing_meta WHERE key = 'legacyMigrationDone'");
    }
    const std::string leftover = legacyStore(5, 9);
    ASSERT_TRUE(settings().setString("billingStoreV1", leftover));
    const auto loaded = runTask(store().load(BillingStoreLoadScope::full));
    // The database wins: none of the leftover products p0 to p4 may join "keep". The leftover text
    // is still copied to the file and its key cleared.
    ASSERT_EQ(loaded.products.size(), 1u);
    EXPECT_EQ(loaded.products[0]->id, "keep");
    expectKeptInFile(leftover);
    EXPECT_FALSE(settings().contains("billingStoreV1"));
}

TEST_F(LegacyMoveTest, UndecodableTextImportsAnEmptyStoreAndIsStillKept) {
    ASSERT_TRUE(settings().setString("billingStoreV1", "{not json"));
    // Text that does not parse must not stop the load. The move completes with an empty store, and
    // since the old key is removed, the file has to hold the text exactly as it was.
    const auto loaded = runTask(store().load(BillingStoreLoadScope::full));
    EXPECT_FALSE(loaded.hasBusinessData());
    EXPECT_EQ(loaded.persistenceRevision, 1);
    expectKeptInFile("{not json");
    EXPECT_FALSE(settings().contains("billingStoreV1"));
}

}  // namespace
}  // namespace lumbrisk
