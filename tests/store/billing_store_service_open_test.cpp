// Opening the store: the schema and its upgrades, the fixed path, damaged,
// newer and locked files.
#include "store/persistence/billing_store_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/json.h"

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;

// The bytes of another program's SQLite database: schema version 0 with a
// table of its own, in rollback-journal mode.
std::string foreignDatabaseBytes(const std::filesystem::path& scratch) {
    // Opened through the plain SQLite API rather than the store, so the file keeps SQLite's
    // defaults: user_version 0 and a rollback journal. Commits then go into the file itself, and
    // after the close that one file holds the whole database.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                           "INSERT INTO notes (body) VALUES ('call the supplier');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string bytes = testing::fileBytes(scratch);
    // The caller writes the bytes to the database path itself; a scratch file left here would make
    // CREATE TABLE fail on a second call with the same path.
    std::filesystem::remove(scratch);
    return bytes;
}

// Builds a file at an older schema version: today's schema without the six
// later tables, plus those of them named in `extra`, and one product row.
void writeOldSchema(const std::filesystem::path& path, int version,
                    const std::vector<void (*)(SqlExecutor&)>& extra);

// Another program's file, or one without the tables its version of ours had:
// refused before anything writes to it (no table added, no version set, no
// switch to WAL), at any schema version, and left byte for byte.
TEST_F(StoreServiceTest, FilesWithTablesNotOursAreRefusedUnchangedAtEveryVersion) {
    // SQLite creates a missing file but not its folder, and the store has opened nothing yet that
    // could have made it.
    std::filesystem::create_directories(dbPath().parent_path());
    const std::string scratch = dbPath().string() + ".other";
    // Runs `sql` on a new file and gives its bytes. The file is removed before and after, so no
    // case meets the tables of the one before it, and the SQL text is printed when it fails.
    const auto build = [&scratch](const std::string& sql) {
        std::filesystem::remove(scratch);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
        std::string bytes = testing::fileBytes(scratch);
        std::filesystem::remove(scratch);
        return bytes;
    };
    const std::string notes =
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
        "INSERT INTO notes (body) VALUES ('call the supplier');";
    // Only two of our tables, so a file built from them lacks the others its version had. That gap
    // sets these cases apart from a complete store with a user's own table or view added, which
    // WhatAUserAddsBesideOurTablesIsKept expects to open.
    const std::string ours =
        "CREATE TABLE billing_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE billing_products (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, name "
        "TEXT NOT NULL, category TEXT NOT NULL, payload TEXT NOT NULL);";
    std::vector<std::pair<std::string, std::string>> files;
    for (int version = 0; version <= 8; ++version) {
        files.emplace_back("notes at version " + std::to_string(version),
                           build(notes + "PRAGMA user_version = " + std::to_string(version)));
    }
    files.emplace_back("notes beside our tables at version 3",
                       build(ours + notes + "PRAGMA user_version = 3"));
    files.emplace_back("a view of its own at version 7",
                       build(ours + "CREATE VIEW names AS SELECT name FROM billing_products;"
                                    "PRAGMA user_version = 7"));
    // Setting the version makes SQLite write its first page, so the file is not empty although it
    // has no table. A version says the file was already set up once, so it must not be filled with
    // our schema as a missing file is.
    files.emplace_back("a version and no table at all", build("PRAGMA user_version = 4"));
    // SQLite keeps user_version as a signed 32-bit number, so a file can really hold -1.
    files.emplace_back("a negative version", build(notes + "PRAGMA user_version = -1"));
    files.emplace_back("only the meta table at version 3",
                       build("CREATE TABLE billing_meta (key TEXT PRIMARY KEY, value TEXT NOT "
                             "NULL); PRAGMA user_version = 3"));
    // Version 3 had the day closes and the sales returns as well.
    writeOldSchema(scratch, 3, {&BillingStoreService::_createDayClosesTable});
    // writeOldSchema leaves out the six later tables and puts back only the day closes: 13 tables,
    // where a complete version 3 file has 14.
    files.emplace_back("version 3 without its sales returns", testing::fileBytes(scratch));
    // The next writeOldSchema call uses the same path and has to start from no file, or it would
    // open this one in place of creating its own.
    std::filesystem::remove(scratch);
    // Our table names with other columns: the twelve tables of version 1,
    // each with one column and a row.
    std::string lookAlike;
    // Each name matches, so a check of table names alone would let this file through; only a look
    // at the columns can refuse it. The row gives the file data that a wrong upgrade could lose.
    for (const char* table :
         {"billing_meta", "billing_products", "billing_parties", "billing_bills", "billing_drafts",
          "billing_purchases", "billing_collections", "billing_supplier_payments",
          "billing_gtc_transfers", "billing_stock_movements", "billing_kot_cancel_logs",
          "billing_product_logs"}) {
        lookAlike +=
            std::string("CREATE TABLE ") + table + " (a); INSERT INTO " + table + " VALUES (1);";
    }
    files.emplace_back("our version 1 table names with a column a each",
                       build(lookAlike + "PRAGMA user_version = 1"));
    // Our whole schema with one of the columns we read or write gone.
    const auto ourSchemaWith = [&](const std::string& change, int version) {
        // With nothing in `extra` the file holds just the twelve tables of version 1. The callers
        // pass version 1, so the file is complete for its version and `change` is the only reason
        // left to refuse it.
        writeOldSchema(scratch, version, {});
        {
            // The block ends the connection before the bytes are read, so the change is in the
            // file and not still held in a journal.
            RawDb raw(scratch);
            raw.exec(change);
        }
        std::string bytes = testing::fileBytes(scratch);
        std::filesystem::remove(scratch);
        return bytes;
    };
    files.emplace_back("bills without their payload",
                       ourSchemaWith("ALTER TABLE billing_bills RENAME COLUMN payload TO body", 1));
    files.emplace_back(
        "products without their payload",
        ourSchemaWith("ALTER TABLE billing_products RENAME COLUMN payload TO body", 1));
    files.emplace_back("meta without its value",
                       ourSchemaWith("DROP TABLE billing_meta; CREATE TABLE billing_meta (key "
                                     "TEXT PRIMARY KEY, v TEXT)",
                                     1));
    files.emplace_back("bills without a copied column",
                       ourSchemaWith("ALTER TABLE billing_bills DROP COLUMN status", 1));
    // A table a later version adds, already there with other columns.
    files.emplace_back("a later table of ours with other columns",
                       ourSchemaWith("CREATE TABLE billing_expenses (a)", 1));

    // One text for every case: whatever is wrong with the file, the load reports it with the same
    // message.
    const std::string refusal = BillingStoreLoadException::kMessage;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // SQLite takes a file of no bytes for a new, empty database, so a build that wrote nothing
        // would test something else.
        ASSERT_FALSE(bytes.empty());
        testing::writeBytes(dbPath(), bytes);
        try {
            runTask(store().load(BillingStoreLoadScope::full));
            // Records the failure and goes on, where FAIL would leave the test and skip the checks
            // of this file and all the later ones.
            ADD_FAILURE() << "loaded";
        } catch (const BillingStoreLoadException& e) {
            EXPECT_EQ(e.message(), refusal);
        }
        // A save opens the database too, so it needs the same refusal as the load. The snapshot is
        // empty: a save that got through would leave none of the file's own data in our tables.
        BillingStoreSnapshot attempt;
        EXPECT_ANY_THROW(runTask(store().save(attempt)));
        // Closed before the comparison, so anything the close itself might write is caught as
        // well.
        closeStore();
        EXPECT_EQ(testing::fileBytes(dbPath()), bytes);
        // A switch to WAL mode would create these two files beside the database.
        EXPECT_FALSE(std::filesystem::exists(dbPath().string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(dbPath().string() + "-shm"));
        std::filesystem::remove(dbPath());
    }
}

// With no file there, the load creates the schema, then the move from the settings finds nothing
// to bring over and stores revision 1. The next bill number is 1, one above a highest bill of
// none. The rest is read through a separate connection after the close, so it is what lies on
// disk.
TEST_F(StoreServiceTest, FirstLoadCreatesVersionSevenWithEveryTableAndIndex) {
    EXPECT_FALSE(std::filesystem::exists(dbPath()));
    const auto snapshot = runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_EQ(snapshot.persistenceRevision, 1);
    EXPECT_EQ(snapshot.nextBillNumber, 1);
    EXPECT_FALSE(snapshot.hasBusinessData());
    closeStore();

    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("PRAGMA user_version"), "7");
    // WAL mode is recorded in the database file, so this new connection reports what the store set
    // and not a default of its own.
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
    // The whole list is compared, so an extra table fails as well as a missing one. The 18 are the
    // twelve of version 1 and the six added later.
    const auto tables =
        raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    EXPECT_EQ(tables,
              (std::vector<std::string>{
                  "billing_bills", "billing_collections", "billing_day_closes", "billing_drafts",
                  "billing_expenses", "billing_gtc_transfers", "billing_kot_cancel_logs",
                  "billing_meta", "billing_parties", "billing_party_deletion_requests",
                  "billing_product_logs", "billing_products", "billing_purchase_returns",
                  "billing_purchases", "billing_sales_returns", "billing_staff_shifts",
                  "billing_stock_movements", "billing_supplier_payments"}));
    // The name filter leaves out the automatic indexes SQLite makes for the TEXT primary keys.
    const auto indexes = raw.column(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name");
    EXPECT_EQ(indexes,
              (std::vector<std::string>{
                  "idx_billing_bills_bill_number", "idx_billing_bills_created_at",
                  "idx_billing_collections_date", "idx_billing_day_closes_business_date",
                  "idx_billing_expenses_date", "idx_billing_gtc_date",
                  "idx_billing_party_deletion_requested_at", "idx_billing_product_logs_time",
                  "idx_billing_purchase_returns_date", "idx_billing_purchases_date",
                  "idx_billing_sales_returns_date", "idx_billing_staff_shifts_opened_at",
                  "idx_billing_stock_movements_date"}));
    // SQLite keeps the text of the CREATE statement, so a change of a column's order, type or NOT
    // NULL shows here.
    EXPECT_EQ(raw.value("SELECT sql FROM sqlite_master WHERE name = 'billing_bills'"),
              "CREATE TABLE billing_bills (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
              "bill_number INTEGER NOT NULL, created_at TEXT NOT NULL, status TEXT NOT NULL, "
              "party_id TEXT, payload TEXT NOT NULL)");
    // The create step leaves the meta table empty; the first load's move then
    // stores revision 1 and marks the move done.
    EXPECT_EQ(
        raw.rows("SELECT key, value FROM billing_meta ORDER BY key"),
        (std::vector<std::vector<std::string>>{
            {"legacyMigrationDone", "true"}, {"nextBillNumber", "1"}, {"snapshotRevision", "1"}}));
}

// Builds a file at an older schema version: today's schema without the six
// later tables, plus those of them named in `extra`, and one product row.
void writeOldSchema(const std::filesystem::path& path, int version,
                    const std::vector<void (*)(SqlExecutor&)>& extra) {
    // The version given here ends up as the file's user_version, while the tables come from
    // onCreate. The two are set apart, which lets a caller build a file whose tables do not fit
    // its version.
    SqlOpenOptions options;
    options.version = version;
    // Holds `extra` by reference, which is sound because runTask waits for the open to finish
    // before this function returns.
    options.onCreate = [&extra](SqlExecutor& db, int) {
        BillingStoreService::_createSchema(db);
        // Taking tables out of today's schema leaves the twelve of version 1. A table added in a
        // later version has to join this list, or the older files built here would already have
        // it.
        for (const char* later : {"billing_day_closes", "billing_sales_returns", "billing_expenses",
                                  "billing_staff_shifts", "billing_purchase_returns",
                                  "billing_party_deletion_requests"}) {
            // SQLite drops a table's indexes along with it, so no index of a later version stays
            // behind.
            db.execute(std::string("DROP TABLE ") + later);
        }
        // Runs after the drops; the other way round, the tables asked for would be dropped again.
        for (auto create : extra) {
            create(db);
        }
        // The id and name stand both in the columns and in the payload, as in a row the store
        // writes. Tests look for this row after an upgrade to see that the old data was kept.
        db.execute(
            "INSERT INTO billing_products (id, sort_order, name, category, payload) VALUES "
            "('old', 0, 'Old', 'General', '{\"id\":\"old\",\"name\":\"Old\"}')");
    };
    auto db = runTask(SqlDatabase::open(path, options));
    // Closed here so that the caller can read the file's bytes or let the store open it with no
    // other connection on it.
    runTask(db->close());
}

// A user's own table, view, index or trigger beside ours (added in a
// database browser, say): the store opens, upgrades, saves and restores as
// ever, and what the user added stays with its rows.
TEST_F(StoreServiceTest, WhatAUserAddsBesideOurTablesIsKept) {
    // `add` runs on the file while the store is closed. `check` gives a single value, read after a
    // load, a save and a restore, and has to equal `expected`.
    struct Case {
        std::string name;
        int version;  // 7: a store this build wrote; else an older file's
        std::string add;
        std::string check;  // what the user's objects hold afterwards
        std::string expected;
    };
    // The expected values come from the saves below, which add product p2 and bill 2. The trigger
    // logs each insert into the bills, so "2" means bill 2 was inserted once over the save and the
    // restore; a second insert would give "2,2". "old shop/2" is the note's text and the two
    // products, old and p2.
    const std::vector<Case> cases = {
        {"a table with a row", 7,
         "CREATE TABLE my_notes (body TEXT); INSERT INTO my_notes VALUES ('call the supplier')",
         "SELECT body FROM my_notes", "call the supplier"},
        {"a view over our bills", 7,
         "CREATE VIEW my_bills AS SELECT bill_number FROM billing_bills",
         "SELECT group_concat(bill_number) FROM my_bills", "2"},
        {"an index on our products", 7, "CREATE INDEX my_names ON billing_products(name)",
         "SELECT tbl_name FROM sqlite_master WHERE name = 'my_names'", "billing_products"},
        {"a trigger and its table", 7,
         "CREATE TABLE my_log (n INTEGER); CREATE TRIGGER my_count AFTER INSERT ON "
         "billing_bills BEGIN INSERT INTO my_log VALUES (new.bill_number); END",
         "SELECT group_concat(n) FROM my_log", "2"},
        {"a column of their own in our products", 7,
         "ALTER TABLE billing_products ADD COLUMN my_shelf TEXT;"
         "UPDATE billing_products SET my_shelf = 'top'",
         "SELECT COUNT(*) FROM pragma_table_info('billing_products') WHERE name = 'my_shelf'", "1"},
        {"a table and a view in a version 3 file", 3,
         "CREATE TABLE my_notes (body TEXT); INSERT INTO my_notes VALUES ('old shop');"
         "CREATE VIEW my_products AS SELECT name FROM billing_products",
         "SELECT group_concat(body) || '/' || (SELECT count(*) FROM my_products) FROM my_notes",
         "old shop/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeStore();
        // The journal files go with the database: a -wal left from the last case does not belong
        // to the next file. Removing a file that is not there is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(dbPath().string() + suffix);
        }
        std::filesystem::create_directories(dbPath().parent_path());
        BillingStoreSnapshot s;
        // Both branches leave one product with the id "old", so the checks below hold for either
        // kind of file.
        if (c.version == 7) {
            s.products = {share(product("old", "Old"))};
            s = saveFresh(store(), s);
            closeStore();
        } else {
            // Version 3 had the day closes and the sales returns, so with both the file is
            // complete for its version. Without them it would be refused, whatever the user added.
            writeOldSchema(dbPath(), c.version,
                           {&BillingStoreService::_createDayClosesTable,
                            &BillingStoreService::_createSalesReturnsTable});
        }
        {
            RawDb raw(dbPath());
            raw.exec(c.add);
        }

        // The loaded snapshot carries the stored revision, and each save returns the new one.
        // Reusing `s` from step to step keeps every save based on the state last written.
        s = loadFull(store());
        ASSERT_EQ(ids(s.products), (std::vector<std::string>{"old"}));
        s.products.push_back(share(product("p2", "Tea")));
        s.bills = {share(bill("b2", 2, at(2)))};
        s = runTask(store().save(s));
        // A restore writes over our tables only, and keeps the file.
        s = runTask(store().save(s, true));
        EXPECT_EQ(ids(loadFull(store()).bills), (std::vector<std::string>{"b2"}));
        closeStore();

        RawDb raw(dbPath());
        EXPECT_EQ(raw.value("PRAGMA user_version"), "7");
        EXPECT_EQ(raw.value(c.check), c.expected);
        // Only a file that cannot be read is moved aside by a restore; a user's own objects must
        // not make this one count as such.
        for (const auto& entry : std::filesystem::directory_iterator(dbPath().parent_path())) {
            EXPECT_EQ(entry.path().filename().string().find(".unreadable-"), std::string::npos);
        }
    }
}

// The load alone brings a version 1 file to version 7: its twelve tables gain the six later ones,
// 18 in all, and the product written by writeOldSchema is still read.
TEST_F(StoreServiceTest, OlderFilesGainEveryLaterTableAndKeepTheirRows) {
    writeOldSchema(dbPath(), 1, {});
    auto snapshot = runTask(store().load(BillingStoreLoadScope::full));
    ASSERT_EQ(snapshot.products.size(), 1u);
    EXPECT_EQ(snapshot.products[0]->name, "Old");
    closeStore();
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("PRAGMA user_version"), "7");
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "18");
    // One fewer than the 13 of a new file: an older file gets its bill number index with its first
    // write, and this test only loads.
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'idx_%'"), "12");
}

// A version 6 file has 17 tables, the twelve and five of the later six, so the upgrade has one to
// add. The expense put in beforehand shows that a table already there is kept with its rows and
// not made anew.
TEST_F(StoreServiceTest, VersionSixGainsOnlyThePartyDeletionRequests) {
    writeOldSchema(
        dbPath(), 6,
        {&BillingStoreService::_createDayClosesTable,
         &BillingStoreService::_createSalesReturnsTable, &BillingStoreService::_createExpensesTable,
         &BillingStoreService::_createStaffShiftsTable,
         &BillingStoreService::_createPurchaseReturnsTable});
    {
        RawDb raw(dbPath());
        // No columns are named, so the five values have to follow the table's order, the JSON
        // payload last.
        raw.exec("INSERT INTO billing_expenses VALUES ('e', 0, 'd', 'c', '{\"id\":\"e\"}')");
    }
    runTask(store().load(BillingStoreLoadScope::full));
    closeStore();
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "18");
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_expenses"), "1");
}

// A file already at version 7 has no upgrade step to run, so a missing table is damage. Creating
// it empty would make lost expenses look like a shop that never had any; the load fails and the
// file keeps its gap.
TEST_F(StoreServiceTest, VersionSevenFileMissingATableIsNotRepaired) {
    runTask(store().load(BillingStoreLoadScope::essential));
    closeStore();
    {
        RawDb raw(dbPath());
        raw.exec("DROP TABLE billing_expenses");
    }
    EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::full)), BillingStoreLoadException);
    closeStore();
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'billing_expenses'"), "0");
}

// The path may be chosen again and again until the store opens, and the last choice counts. The
// load then opens it, and from there on a change throws and leaves the chosen path as it was.
TEST_F(StoreServiceTest, SelectedPathIsFixedOnceTheDatabaseIsOpen) {
    const auto other = folder() / "other" / "store.db";
    store().selectDatabasePath(folder() / "unused.db");
    store().selectDatabasePath(other);
    EXPECT_EQ(store()._databaseFilePath(), other);
    runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_TRUE(std::filesystem::exists(other));
    try {
        store().selectDatabasePath(dbPath());
        // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
        FAIL() << "path changed while open";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Cannot change storage while billing is open.");
    }
    EXPECT_EQ(store()._databaseFilePath(), other);
}
// Each damaged form of one good file has to fail at the load and at a save, and come out with the
// same bytes. A save that took the file for a new one would destroy what might still be recovered
// from it.
TEST_F(StoreServiceTest, DamagedFilesEndInTheLoadExceptionAndAreNeverOverwritten) {
    BillingStoreSnapshot s;
    // 400 bills make the file larger than 64 KiB, checked below, so cutting it in half takes away
    // pages that are in use.
    for (int i = 0; i < 400; ++i) {
        s.bills.push_back(share(bill("bill" + std::to_string(i), i + 1, at(1).addSeconds(i))));
    }
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        // Folds the whole journal into the database file and empties it. Without this, the bytes
        // read next could lack the latest rows.
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const std::string whole = testing::fileBytes(dbPath());
    ASSERT_GT(whole.size(), 64u * 1024);

    // SQLite's file header is 100 bytes long, so 60 bytes end inside it. The block of z has the
    // good file's size, so the size gives nothing away.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"truncated to half", whole.substr(0, whole.size() / 2)},
        {"truncated inside the header", whole.substr(0, 60)},
        {"not SQLite at all", std::string(whole.size(), 'z')},
        {"text file", "{\"products\": []}\n"},
        // Our tables are never added beside another program's own.
        {"another program's database", foreignDatabaseBytes(dbPath().string() + ".other")},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        // Journals of an earlier case must not be there when the next file is opened, or SQLite
        // might read them as part of it.
        std::filesystem::remove(dbPath().string() + "-wal");
        std::filesystem::remove(dbPath().string() + "-shm");
        testing::writeBytes(dbPath(), bytes);
        EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::full)), BillingStoreLoadException);
        BillingStoreSnapshot attempt;
        EXPECT_ANY_THROW(runTask(store().save(attempt)));
        closeStore();
        EXPECT_EQ(testing::fileBytes(dbPath()), bytes);
    }
}

// A restore is the way out of a file that cannot be read: the broken file
// and its journals are kept aside, byte for byte, and the backup is written
// to a new file.
TEST_F(StoreServiceTest, RestoreSetsAnUnreadableFileAsideAndWritesTheBackup) {
    BillingStoreSnapshot s;
    for (int i = 0; i < 400; ++i) {
        s.bills.push_back(share(bill("bill" + std::to_string(i), i + 1, at(1).addSeconds(i))));
    }
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const std::string whole = testing::fileBytes(dbPath());

    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"truncated to half", whole.substr(0, whole.size() / 2)},
        {"not SQLite at all", std::string(whole.size(), 'z')},
        {"text file", "{\"products\": []}\n"},
        {"another program's database", foreignDatabaseBytes(dbPath().string() + ".other")},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        // Clears what the restores of earlier cases kept aside, since the count below expects just
        // the one file of this case.
        for (const auto& entry : std::filesystem::directory_iterator(dbPath().parent_path())) {
            if (entry.path().filename().string().find(".unreadable-") != std::string::npos) {
                std::filesystem::remove(entry.path());
            }
        }
        std::filesystem::remove(dbPath().string() + "-wal");
        std::filesystem::remove(dbPath().string() + "-shm");
        testing::writeBytes(dbPath(), bytes);
        EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::full)), BillingStoreLoadException);

        BillingStoreSnapshot backup;
        backup.bills = {share(bill("restored", 7, at(3)))};
        // The second argument makes this save a restore. In
        // DamagedFilesEndInTheLoadExceptionAndAreNeverOverwritten a save without it throws on the
        // same kinds of file.
        runTask(store().save(backup, true));
        EXPECT_EQ(ids(loadFull(store()).bills), (std::vector<std::string>{"restored"}));
        closeStore();

        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dbPath().parent_path())) {
            const std::string file = entry.path().filename().string();
            // Journal files kept aside carry the same mark in their names, so they are left out to
            // count databases only.
            if (file.find(".unreadable-") != std::string::npos &&
                file.find("-wal") == std::string::npos && file.find("-shm") == std::string::npos) {
                aside.push_back(entry.path());
            }
        }
        // Stops the test here if nothing was kept, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testing::fileBytes(aside.front()), bytes);
    }
}

// A file one version above ours is refused by both the load and the save, although its tables and
// rows are ones this build wrote: the version number alone decides.
TEST_F(StoreServiceTest, NewerDatabaseIsRefusedWithoutChangingIt) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        // Rollback mode is recorded in the file's header, so if the refused opening switched it to
        // WAL, the byte comparison and the last check would both show it.
        raw.exec("PRAGMA journal_mode=DELETE");  // as a newer build might keep it
        raw.exec("PRAGMA user_version = 8");
    }
    const std::string before = testing::fileBytes(dbPath());
    EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::full)), BillingStoreLoadException);
    EXPECT_ANY_THROW(runTask(store().save(s)));
    closeStore();
    EXPECT_EQ(testing::fileBytes(dbPath()), before);
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "delete");
}

// Another program holding a lock past the busy timeout: the user is told the
// database is in use, never to restore a backup, and nothing is written.
TEST_F(StoreServiceTest, LockHeldByAnotherProgramReadsAsDatabaseInUse) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    s = saveFresh(store(), s);
    const std::string inUse =
        "Billing database is in use by another program. Close it and try again. Nothing from "
        "this action was saved.";
    {
        // A writer: loads still read, saves wait and then give up.
        RawDb other(dbPath());
        // Takes the write lock at once. In WAL mode readers go on beside a writer, which is why
        // the load further down succeeds while both saves fail.
        other.exec("BEGIN IMMEDIATE");
        // A copy, so `s` keeps the stored revision for the next write, and a refused save has not
        // moved that revision on.
        BillingStoreSnapshot changed = s;
        changed.products.push_back(share(product("p2", "Coffee")));
        try {
            runTask(store().save(changed));
            FAIL() << "saved while another program held the write lock";
        } catch (const BillingStoreBusyException& e) {
            EXPECT_EQ(std::string(e.what()), inUse);
        }
        // The smaller write used for open bills goes another way than save and has to report the
        // lock by the same exception.
        EXPECT_THROW(runTask(store().saveDraftsAndKotLogs({}, s.persistenceRevision, {})),
                     BillingStoreBusyException);
        EXPECT_EQ(ids(loadFull(store()).products), (std::vector<std::string>{"p1"}));
        other.exec("ROLLBACK");
    }
    // The store must have no connection left: the next part needs the lock in place before the
    // store opens the file.
    closeStore();
    {
        // An exclusive lock while the store opens.
        RawDb other(dbPath());
        // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode set
        // before it keeps them out, so even a load is refused.
        other.exec("PRAGMA locking_mode=EXCLUSIVE");
        other.exec("BEGIN EXCLUSIVE");
        try {
            runTask(store().load(BillingStoreLoadScope::full));
            FAIL() << "loaded while another program held an exclusive lock";
        } catch (const BillingStoreBusyException& e) {
            EXPECT_EQ(std::string(e.what()), inUse);
        }
        // In this locking mode the commit does not give up the lock. It goes when `other` closes
        // at the end of the block, and only then can the load below succeed.
        other.exec("COMMIT");
    }
    EXPECT_EQ(ids(loadFull(store()).products), (std::vector<std::string>{"p1"}));
}

// With no database to open, the load gives the store held in the settings, at revision 0 because
// no database revision stands behind it. That holds only while the settings have business data;
// otherwise both kinds of load fail and name the folder.
TEST_F(StoreServiceTest, UnreadableDatabaseFallsBackToTheSettingsHeldStore) {
    // The database folder cannot be made: a file stands in its place.
    testing::writeBytes(folder() / "databases", "not a folder");
    BillingStoreSnapshot legacy;
    legacy.products = {share(product("p1", "Tea"))};
    ASSERT_TRUE(settings().setString("billingStoreV1", writeJson(legacy.toJson())));
    const auto loaded = runTask(store().load(BillingStoreLoadScope::full));
    EXPECT_EQ(loaded.persistenceRevision, 0);
    EXPECT_TRUE(loaded.hasFullHistory);
    EXPECT_EQ(ids(loaded.products), (std::vector<std::string>{"p1"}));

    // Without business data there, the folder that cannot be made is named:
    // no shop opens whose every sale would fail at its save.
    ASSERT_TRUE(settings().remove("billingStoreV1"));
    for (const auto scope : {BillingStoreLoadScope::essential, BillingStoreLoadScope::full}) {
        SCOPED_TRACE(toString(scope));
        try {
            runTask(store().load(scope));
            ADD_FAILURE() << "a store opened where no folder could be made";
        } catch (const BillingStoreLoadException& e) {
            EXPECT_EQ(e.message(), BillingStoreLoadException::kFolderNotWritableMessage);
        }
    }
}

// A store the start refuses is left as it was found until the owner acts: no
// checkpoint folds its journal into the file, at the refusal or at the close
// after it. The database and its journal stay byte for byte; the -shm index
// stays beside them (SQLite rebuilds it from the journal at every first
// opening, so its header is not ours to keep).
TEST_F(StoreServiceTest, ARefusedStoreKeepsItsFilesByteForByte) {
    BillingStoreSnapshot s;
    for (int i = 0; i < 50; ++i) {
        s.bills.push_back(share(bill("bill" + std::to_string(i), i + 1, at(1).addSeconds(i))));
    }
    s.products = {share(product("p1", "Tea"))};
    saveFresh(store(), s);
    closeStore();
    {
        // A payload broken in the journal, which stays beside the file.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // Automatic checkpoints are off, so the broken payload stays in the -wal file and the
        // database file still holds the good row.
        EXPECT_EQ(sqlite3_exec(db,
                               "PRAGMA wal_autocheckpoint=0;"
                               "UPDATE billing_products SET payload = '{broken';",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The last connection to close normally folds the journal into the file and deletes it;
        // this setting leaves the journal in place, as after a crash.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
    }
    std::map<std::string, std::string> before;
    for (const char* suffix : {"", "-wal"}) {
        before[suffix] = testing::fileBytes(dbPath().string() + suffix);
    }
    // Makes sure the damage really lies in the journal; with an empty one the comparisons below
    // would prove little.
    ASSERT_FALSE(before["-wal"].empty());
    for (const auto scope : {BillingStoreLoadScope::essential, BillingStoreLoadScope::full}) {
        SCOPED_TRACE(toString(scope));
        EXPECT_THROW(runTask(store().load(scope)), BillingStoreLoadException);
        // Closing inside the loop tests the close after a refusal and makes the second kind of
        // load open the files anew.
        closeStore();
        for (const auto& [suffix, bytes] : before) {
            // Compared inside EXPECT_TRUE so that a failure names the file and does not print its
            // binary contents.
            EXPECT_TRUE(testing::fileBytes(dbPath().string() + suffix) == bytes)
                << "the file" << suffix << " changed";
        }
        EXPECT_TRUE(std::filesystem::exists(dbPath().string() + "-shm"));
    }
}

}  // namespace
}  // namespace lumbrisk
