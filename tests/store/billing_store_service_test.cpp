/*
 * Runs the billing store service against real SQLite files and checks what loads return, what
 * saves write and how failures end. Small builders make the records, loadFull and saveFresh drive
 * the service, and a second raw connection inspects or damages the same file between calls. The
 * revision ties the steps together: a normal save has to offer the revision the file has now, and
 * it returns the next one. Tests that compare or swap the file's bytes close the store first.
 * Later parts log row writes with triggers and check random saves against a small model of the
 * rules.
 */
#include "store/billing_store_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using testing::RawDb;
using testing::runTask;
using testing::StoreTest;

// Object identity matters to the saves: passing the same pointer on keeps a record known to the
// store, while sharing an equal record again makes a new object. The const keeps a record from
// being changed after it was handed over.
template <typename R>
std::shared_ptr<const R> share(R record) {
    return std::make_shared<const R>(std::move(record));
}

// The bytes of another program's SQLite database: schema version 0 with a
// table of its own, in rollback-journal mode.
std::string foreignDatabaseBytes(const std::filesystem::path& scratch) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                           "INSERT INTO notes (body) VALUES ('call the supplier');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the read, so the bytes hold the committed table. The scratch file is then
    // removed, so it does not stay beside the store's own file.
    sqlite3_close(db);
    std::string bytes = testing::fileBytes(scratch);
    std::filesystem::remove(scratch);
    return bytes;
}

// The fixed 120 milliseconds make stored times end in .120, which shows that the text columns keep
// fractions of a second.
Timestamp at(int day, int hour = 10, int minute = 0) {
    return Timestamp::local(2026, 3, day, hour, minute, 0, 120);
}

BillingProduct product(std::string id, std::string name) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = "Snacks";
    p.salePrice = 20;
    return p;
}

BillingBillItem line(double quantity, double rate) {
    BillingBillItem item;
    item.productId = "p1";
    item.productName = "Tea";
    item.quantity = quantity;
    item.rate = rate;
    return item;
}

// The amounts agree with the one line, 2 x 50 = 100, paid in cash at the moment the bill is
// created. A test that needs a credit bill changes the status and party afterwards.
BillingBill bill(std::string id, std::int64_t number, Timestamp createdAt) {
    BillingBill b;
    b.id = std::move(id);
    b.billNumber = number;
    b.slotNumber = 1;
    b.createdAt = createdAt;
    b.items = {line(2, 50)};
    b.subtotal = 100;
    b.total = 100;
    b.status = "paid";
    b.cashPaid = 100;
    b.paidAt = createdAt;
    return b;
}

// The number of lines sets the size of the payload. 0 gives an empty draft, which the store still
// keeps as a row.
BillingDraft draft(std::int64_t slot, int lines) {
    BillingDraft d;
    d.slotNumber = slot;
    d.updatedAt = at(5);
    for (int i = 0; i < lines; ++i) {
        d.items.push_back(line(1, 10));
    }
    return d;
}

// The id may be blank; the drafts test uses that to make the store build a key from the position.
BillingKotCancelLog kotLog(std::string id) {
    BillingKotCancelLog log;
    log.id = std::move(id);
    log.time = at(5, 11);
    log.productName = "Soup";
    log.quantity = 1;
    return log;
}

// A store with one record of every kind.
BillingStoreSnapshot everyKind() {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea")), share(product("p2", "Coffee"))};
    BillingParty party;
    party.id = "party1";
    party.name = "Ravi";
    party.phone = "98450";
    party.type = "supplier";
    s.parties = {share(party)};
    BillingPartyDeletionRequest request;
    request.partyId = "party1";
    request.partyName = "Ravi";
    request.requestedAt = at(4);
    s.partyDeletionRequests = {share(request)};
    BillingBill credit = bill("b2", 2, at(3));
    credit.status = "unpaid";
    credit.partyId = "party1";
    credit.partyName = "Ravi";
    s.bills = {share(credit), share(bill("b1", 1, at(2)))};
    BillingSalesReturn salesReturn;
    salesReturn.id = "r1";
    salesReturn.date = at(4);
    salesReturn.originalBillId = "b1";
    s.salesReturns = {share(salesReturn)};
    s.drafts = {share(draft(1, 2)), share(draft(0, 0))};
    BillingPurchase purchase;
    purchase.id = "pu1";
    purchase.date = at(1);
    purchase.supplierId = "party1";
    s.purchases = {share(purchase)};
    BillingPurchaseReturn purchaseReturn;
    purchaseReturn.id = "pr1";
    purchaseReturn.date = at(2);
    purchaseReturn.originalPurchaseId = "pu1";
    purchaseReturn.supplierId = "party1";
    s.purchaseReturns = {share(purchaseReturn)};
    BillingCollection collection;
    collection.id = "c1";
    collection.date = at(3);
    // No party with this id is in the snapshot. The round trip has to keep the reference as it
    // stands, neither checked nor dropped.
    collection.borrowerId = "party2";
    collection.amount = 50;
    s.collections = {share(collection)};
    BillingExpense expense;
    expense.id = "e1";
    expense.date = at(3);
    expense.amount = 12.5;
    s.expenses = {share(expense)};
    BillingSupplierPayment payment;
    payment.id = "sp1";
    payment.date = at(3);
    payment.supplierId = "party1";
    s.supplierPayments = {share(payment)};
    BillingDayClose close;
    close.id = "dc1";
    close.businessDate = Timestamp::local(2026, 3, 3);
    close.closedAt = at(3, 23);
    s.dayCloses = {share(close)};
    BillingStaffShift shift;
    shift.id = "sh1";
    shift.staffName = "Asha";
    shift.openedAt = at(3, 9);
    s.staffShifts = {share(shift)};
    BillingGtcTransfer transfer;
    transfer.id = "g1";
    transfer.date = at(3);
    s.gtcTransfers = {share(transfer)};
    BillingStockMovement movement;
    movement.id = "m1";
    movement.date = at(3);
    movement.productId = "p1";
    s.stockMovements = {share(movement)};
    s.kotCancelLogs = {share(kotLog("k1"))};
    BillingProductLog productLog;
    productLog.id = "pl1";
    productLog.time = at(3);
    productLog.productId = "p1";
    s.productLogs = {share(productLog)};
    s.nextBillNumber = 3;
    return s;
}

// Loads the full store and saves `change(snapshot)` on top of it.
BillingStoreSnapshot loadFull(BillingStoreService& store) {
    // A load makes new record objects, and these become the ones the next save compares with.
    // Records from an earlier load are then no longer the objects the store knows.
    return runTask(store.load(BillingStoreLoadScope::full));
}

// Takes over the file's revision, so a snapshot built by hand passes the revision check. The load
// also creates the file if there is none. The save is a full one: records in the file that the
// snapshot lacks are removed. Use the returned snapshot for further saves, as it carries the new
// revision.
BillingStoreSnapshot saveFresh(BillingStoreService& store, BillingStoreSnapshot snapshot) {
    const BillingStoreSnapshot loaded = loadFull(store);
    snapshot.persistenceRevision = loaded.persistenceRevision;
    return runTask(store.save(std::move(snapshot)));
}

// Keeps the order of the list, because the tests use it to check load order as well as content.
template <typename R>
std::vector<std::string> ids(const RecordList<R>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) {
        out.push_back(r->id);
    }
    return out;
}

// Adds nothing to StoreTest. It gives these tests a suite name of their own, apart from the model
// test and the last test, which build on StoreTest directly.
class StoreServiceTest : public StoreTest {};

TEST_F(StoreServiceTest, FirstLoadCreatesVersionSevenWithEveryTableAndIndex) {
    // Until the first load there is no file. That load creates it and already leaves revision 1
    // behind, not 0.
    EXPECT_FALSE(std::filesystem::exists(dbPath()));
    const auto snapshot = runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_EQ(snapshot.persistenceRevision, 1);
    EXPECT_EQ(snapshot.nextBillNumber, 1);
    EXPECT_FALSE(snapshot.hasBusinessData());
    closeStore();

    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("PRAGMA user_version"), "7");
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
    const auto tables =
        raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    // 17 record tables and billing_meta. The list is exact, so a new table has to be added here
    // and to the count of 18 in the upgrade tests.
    EXPECT_EQ(tables,
              (std::vector<std::string>{
                  "billing_bills", "billing_collections", "billing_day_closes", "billing_drafts",
                  "billing_expenses", "billing_gtc_transfers", "billing_kot_cancel_logs",
                  "billing_meta", "billing_parties", "billing_party_deletion_requests",
                  "billing_product_logs", "billing_products", "billing_purchase_returns",
                  "billing_purchases", "billing_sales_returns", "billing_staff_shifts",
                  "billing_stock_movements", "billing_supplier_payments"}));
    // The name filter leaves out the indexes SQLite makes by itself for text primary keys, whose
    // names begin with sqlite_autoindex.
    const auto indexes = raw.column(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name");
    EXPECT_EQ(indexes,
              (std::vector<std::string>{
                  "idx_billing_bills_created_at", "idx_billing_collections_date",
                  "idx_billing_day_closes_business_date", "idx_billing_expenses_date",
                  "idx_billing_gtc_date", "idx_billing_party_deletion_requested_at",
                  "idx_billing_product_logs_time", "idx_billing_purchase_returns_date",
                  "idx_billing_purchases_date", "idx_billing_sales_returns_date",
                  "idx_billing_staff_shifts_opened_at", "idx_billing_stock_movements_date"}));
    // SQLite keeps the text of the statement, so this compares wording and column order. Raw
    // inserts without column names, as in the test of unreadable payloads, depend on that order.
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
    // Builds the old file backwards: create everything, drop the six later tables, then put back
    // those the wanted version already had. The lambda holds extra by reference, which works
    // because runTask finishes the open before this function returns.
    SqlOpenOptions options;
    options.version = version;
    options.onCreate = [&extra](SqlExecutor& db, int) {
        BillingStoreService::_createSchema(db);
        // Dropping a table drops its indexes too, so an upgrade has to bring back both.
        for (const char* later : {"billing_day_closes", "billing_sales_returns", "billing_expenses",
                                  "billing_staff_shifts", "billing_purchase_returns",
                                  "billing_party_deletion_requests"}) {
            db.execute(std::string("DROP TABLE ") + later);
        }
        for (auto create : extra) {
            create(db);
        }
        db.execute(
            "INSERT INTO billing_products (id, sort_order, name, category, payload) VALUES "
            "('old', 0, 'Old', 'General', '{\"id\":\"old\",\"name\":\"Old\"}')");
    };
    // Closing gives the file up before the store opens it and finds the old version number.
    auto db = runTask(SqlDatabase::open(path, options));
    runTask(db->close());
}

TEST_F(StoreServiceTest, OlderFilesGainEveryLaterTableAndKeepTheirRows) {
    // A file with none of the six tables has the longest way up. Its final counts of 18 tables and
    // 12 indexes equal those of a new file.
    writeOldSchema(dbPath(), 1, {});
    auto snapshot = runTask(store().load(BillingStoreLoadScope::full));
    ASSERT_EQ(snapshot.products.size(), 1u);
    EXPECT_EQ(snapshot.products[0]->name, "Old");
    closeStore();
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("PRAGMA user_version"), "7");
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "18");
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'idx_%'"), "12");
}

TEST_F(StoreServiceTest, VersionSixGainsOnlyThePartyDeletionRequests) {
    // Five of the six later tables exist, so 17 tables have to become 18. The expense row put in
    // next shows that the upgrade does not make existing tables anew, which would lose it.
    writeOldSchema(
        dbPath(), 6,
        {&BillingStoreService::_createDayClosesTable,
         &BillingStoreService::_createSalesReturnsTable, &BillingStoreService::_createExpensesTable,
         &BillingStoreService::_createStaffShiftsTable,
         &BillingStoreService::_createPurchaseReturnsTable});
    {
        RawDb raw(dbPath());
        raw.exec("INSERT INTO billing_expenses VALUES ('e', 0, 'd', 'c', '{\"id\":\"e\"}')");
    }
    runTask(store().load(BillingStoreLoadScope::full));
    closeStore();
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "18");
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_expenses"), "1");
}

// The file already says version 7, so no upgrade brings the table back and the full load fails.
// The last check makes sure that the failed load did not create it empty, which would hide the
// loss of its rows.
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

TEST_F(StoreServiceTest, SelectedPathIsFixedOnceTheDatabaseIsOpen) {
    const auto other = folder() / "other" / "store.db";
    // Before the database is open the path may be set again, and the last call counts. The folder
    // of the chosen path does not exist yet; the load makes it.
    store().selectDatabasePath(folder() / "unused.db");
    store().selectDatabasePath(other);
    EXPECT_EQ(store()._databaseFilePath(), other);
    runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_TRUE(std::filesystem::exists(other));
    try {
        store().selectDatabasePath(dbPath());
        FAIL() << "path changed while open";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Cannot change storage while billing is open.");
    }
    // The refused call must leave the path alone, as the store still has the other file open.
    EXPECT_EQ(store()._databaseFilePath(), other);
}

// With one record of each kind, a list left out of the save or the load shows up as a difference
// in the JSON text. A wrongly filled column would not show there, so the raw rows are checked at
// the end.
TEST_F(StoreServiceTest, FullSaveAndLoadKeepEveryRecordAndFillTheCopiedColumns) {
    const BillingStoreSnapshot original = everyKind();
    const auto saved = saveFresh(store(), original);
    EXPECT_EQ(saved.persistenceRevision, 2);
    // Closing makes the next load open the file again, so it cannot be answered from what the save
    // left in memory.
    closeStore();

    const auto full = loadFull(store());
    EXPECT_TRUE(full.hasFullHistory);
    EXPECT_EQ(full.persistenceRevision, 2);
    EXPECT_EQ(writeJson(full.toJson()), writeJson(original.toJson()));

    const auto essential = runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_FALSE(essential.hasFullHistory);
    EXPECT_EQ(essential.persistenceRevision, 2);
    EXPECT_EQ(essential.nextBillNumber, 3);
    EXPECT_EQ(essential.products.size(), 2u);
    EXPECT_EQ(essential.parties.size(), 1u);
    EXPECT_EQ(essential.partyDeletionRequests.size(), 1u);
    EXPECT_EQ(essential.drafts.size(), 2u);
    EXPECT_TRUE(essential.bills.empty());
    EXPECT_TRUE(essential.productLogs.empty());
    EXPECT_TRUE(essential.kotCancelLogs.empty());
    EXPECT_EQ(store()._cachedRowCount("billing_bills"), 0u);
    EXPECT_EQ(store()._cachedRowCount("billing_products"), 2u);
    closeStore();

    RawDb raw(dbPath());
    EXPECT_EQ(raw.rows("SELECT id, sort_order, bill_number, created_at, status, party_id FROM "
                       "billing_bills ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"b1", "1", "1", "2026-03-02T10:00:00.120", "paid", "NULL"},
                  {"b2", "0", "2", "2026-03-03T10:00:00.120", "unpaid", "party1"}}));
    // Drafts are keyed by slot number, and slot 0 is a key like the others. Positions come from
    // the list, where slot 1 stands first, so slot order and list order differ here.
    EXPECT_EQ(raw.rows("SELECT slot_number, sort_order, updated_at FROM billing_drafts ORDER BY "
                       "sort_order"),
              (std::vector<std::vector<std::string>>{{"1", "0", "2026-03-05T10:00:00.120"},
                                                     {"0", "1", "2026-03-05T10:00:00.120"}}));
    EXPECT_EQ(raw.rows("SELECT party_id, requested_at FROM billing_party_deletion_requests"),
              (std::vector<std::vector<std::string>>{{"party1", "2026-03-04T10:00:00.120"}}));
    // A date built without a time is stored as midnight with .000, while closed_at keeps its own
    // .120.
    EXPECT_EQ(raw.rows("SELECT business_date, closed_at FROM billing_day_closes"),
              (std::vector<std::vector<std::string>>{
                  {"2026-03-03T00:00:00.000", "2026-03-03T23:00:00.120"}}));
    EXPECT_EQ(raw.value("SELECT payload FROM billing_products WHERE id = 'p1'"),
              writeJson(original.products[0]->toJson()));
}

TEST_F(StoreServiceTest, HistoryLoadsNewestFirstAndEqualTimesByHigherBillNumber) {
    BillingStoreSnapshot s;
    s.bills = {share(bill("a", 1, at(1))), share(bill("b", 2, at(2))), share(bill("c", 3, at(2))),
               share(bill("d", 4, at(3)))};
    saveFresh(store(), s);
    const auto loaded = loadFull(store());
    // The saved positions run from 0 for a to 3 for d, so an order by position would give the
    // reverse of this list.
    EXPECT_EQ(ids(loaded.bills), (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(StoreServiceTest, RevisionRuleRefusesStaleAndPartialSnapshots) {
    const auto loaded = loadFull(store());
    // The copy keeps the revision of the load. After the first save the file is one ahead of s,
    // which makes the second save of the same variable stale; a caller has to go on with the
    // returned snapshot.
    BillingStoreSnapshot s = loaded;
    s.products = {share(product("p1", "Tea"))};
    const auto first = runTask(store().save(s));
    EXPECT_EQ(first.persistenceRevision, loaded.persistenceRevision + 1);
    try {
        runTask(store().save(s));
        FAIL() << "second save from the same snapshot succeeded";
    } catch (const BillingStoreConflictException& e) {
        EXPECT_STREQ(e.what(),
                     "Store changed while saving. Reopen this screen and try again. Nothing from "
                     "this action was saved.");
    }

    auto essential = runTask(store().load(BillingStoreLoadScope::essential));
    essential.products.push_back(share(product("p2", "Coffee")));
    EXPECT_THROW(runTask(store().save(essential)), BillingStoreConflictException);
    // The restore flag skips the revision comparison but not the demand for full history, so this
    // call fails like the one before it.
    EXPECT_THROW(runTask(store().save(essential, true)), BillingStoreConflictException);
    const auto after = loadFull(store());
    EXPECT_EQ(ids(after.products), (std::vector<std::string>{"p1"}));
    EXPECT_EQ(after.persistenceRevision, first.persistenceRevision);
}

TEST_F(StoreServiceTest, RestoreReplacesWhateverTheStoredRevision) {
    // Creates the file and its meta rows; without them the update below would change nothing.
    loadFull(store());
    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_meta SET value = '12' WHERE key = 'snapshotRevision'");
    }
    BillingStoreSnapshot backup = everyKind();
    backup.persistenceRevision = 0;
    const auto restored = runTask(store().save(backup, true));
    // 12 from the file plus 1; the backup's own 0 plays no part.
    EXPECT_EQ(restored.persistenceRevision, 13);
    EXPECT_EQ(writeJson(loadFull(store()).toJson()), writeJson(backup.toJson()));
}

TEST_F(StoreServiceTest, RowKeysAreTrimmedOrMadeFromThePosition) {
    BillingStoreSnapshot s;
    // The number in product_3 is the index in the whole list, counted from 0, not a count of blank
    // ids. Both dup records lead to the same row, and the later one stays.
    s.products = {share(product("a", "A")),       share(product(" spaced\u3000 ", "B")),
                  share(product("c", "C")),       share(product("  ", "Blank")),
                  share(product("dup", "First")), share(product("dup", "Second"))};
    saveFresh(store(), s);
    closeStore();
    RawDb raw(dbPath());
    EXPECT_EQ(
        raw.rows("SELECT id, name FROM billing_products ORDER BY id"),
        (std::vector<std::vector<std::string>>{
            {"a", "A"}, {"c", "C"}, {"dup", "Second"}, {"product_3", "Blank"}, {"spaced", "B"}}));
}

TEST_F(StoreServiceTest, SaveSkipsRecordsWhoseObjectDidNotChange) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea")), share(product("p2", "Coffee"))};
    s.bills = {share(bill("b2", 2, at(3))), share(bill("b1", 1, at(2)))};
    saveFresh(store(), s);
    const auto loaded = loadFull(store());
    // Rows changed behind the store's back show whether a save rewrote them.
    {
        RawDb raw(dbPath());
        raw.exec(
            "UPDATE billing_products SET payload = '{\"id\":\"p1\",\"name\":\"Marked\"}' "
            "WHERE id = 'p1'");
        raw.exec(
            "UPDATE billing_bills SET payload = '{\"id\":\"b1\",\"billNumber\":99}' WHERE "
            "id = 'b1'");
    }
    BillingStoreSnapshot next = loaded;
    // An equal but new object counts as changed; a new bill goes in front.
    next.products[1] = share(*loaded.products[1]);
    // b3 pushes b2 and b1 one place back. If a move alone rewrote history rows, each sale would
    // touch all older bills, and the mark on b1 would be gone.
    next.bills.insert(next.bills.begin(), share(bill("b3", 3, at(4))));
    const auto saved = runTask(store().save(next));

    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT payload FROM billing_products WHERE id = 'p1'"),
              "{\"id\":\"p1\",\"name\":\"Marked\"}");
    EXPECT_EQ(raw.value("SELECT payload FROM billing_bills WHERE id = 'b1'"),
              "{\"id\":\"b1\",\"billNumber\":99}");
    // History rows keep the position of their last write.
    EXPECT_EQ(raw.rows("SELECT id, sort_order FROM billing_bills ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"b1", "1"}, {"b2", "0"}, {"b3", "0"}}));

    // Moving products rewrites their position with the payload last read.
    BillingStoreSnapshot moved = saved;
    // The swap changes the position of both rows, and a product row is written whole, so p1 gets
    // its record's text back over the mark.
    std::swap(moved.products[0], moved.products[1]);
    runTask(store().save(moved));
    EXPECT_EQ(raw.rows("SELECT id, sort_order, payload FROM billing_products ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"p1", "1", writeJson(loaded.products[0]->toJson())},
                  {"p2", "0", writeJson(loaded.products[1]->toJson())}}));
}

TEST_F(StoreServiceTest, FailedWriteEmptiesTheCacheSoTheNextSaveRewritesEveryRow) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea")), share(product("p2", "Coffee"))};
    s.bills = {share(bill("b2", 2, at(3))), share(bill("b1", 1, at(2)))};
    auto saved = saveFresh(store(), s);
    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_products SET payload = '{}' WHERE id = 'p1'");
        raw.exec("UPDATE billing_bills SET payload = '{}' WHERE id = 'b1'");
    }
    BillingStoreSnapshot stale = saved;
    stale.persistenceRevision -= 1;
    EXPECT_THROW(runTask(store().save(stale)), BillingStoreConflictException);
    // With no known rows, the next save cannot skip p1 and b1 as unchanged, although their objects
    // are the same as before.
    EXPECT_EQ(store()._cachedRowCount("billing_products"), 0u);
    // Without the cache the stored rows are read again: removed records are
    // still deleted and the rest rewritten from their records.
    saved.products.pop_back();
    saved.bills.erase(saved.bills.begin());
    // saved still has the right revision, because the refused save left the file's revision alone.
    runTask(store().save(saved));
    RawDb raw(dbPath());
    EXPECT_EQ(
        raw.rows("SELECT id, payload FROM billing_products"),
        (std::vector<std::vector<std::string>>{{"p1", writeJson(saved.products[0]->toJson())}}));
    EXPECT_EQ(raw.rows("SELECT id, payload FROM billing_bills"),
              (std::vector<std::vector<std::string>>{{"b1", writeJson(saved.bills[0]->toJson())}}));
}

TEST_F(StoreServiceTest, RemovedRecordsAreDeletedAndManyAreWrittenInOneTransaction) {
    BillingStoreSnapshot s;
    for (int i = 0; i < 600; ++i) {
        s.bills.push_back(
            share(bill("bill" + std::to_string(i), i + 1, at(1, 0, 0).addSeconds(i))));
    }
    s.products = {share(product("p1", "Tea")), share(product("p2", "Coffee"))};
    auto saved = saveFresh(store(), s);
    {
        RawDb raw(dbPath());
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_bills"), "600");
    }
    // 500 of the 600 bills go in one save, along with the first product, so deletion is tried with
    // many keys and with a single one.
    saved.bills.erase(saved.bills.begin() + 100, saved.bills.end());
    saved.products.erase(saved.products.begin());
    runTask(store().save(saved));
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_bills"), "100");
    EXPECT_EQ(raw.column("SELECT id FROM billing_products"), (std::vector<std::string>{"p2"}));
}

TEST_F(StoreServiceTest, DraftsOnlySaveFollowsTheRevisionAndLeavesTheRestAlone) {
    BillingStoreSnapshot s;
    s.drafts = {share(draft(1, 1)), share(draft(2, 1))};
    // 40 is a witness: the drafts-only save updates the revision in the meta table and must leave
    // this value beside it alone.
    s.nextBillNumber = 40;
    const auto saved = saveFresh(store(), s);

    // The stale revision has to stop both parts of the call, so the checks below look for the old
    // drafts and for no cancel log.
    EXPECT_THROW(runTask(store().saveDraftsAndKotLogs(
                     {share(draft(3, 1))}, saved.persistenceRevision - 1, {share(kotLog("x"))})),
                 BillingStoreConflictException);
    {
        RawDb raw(dbPath());
        EXPECT_EQ(raw.column("SELECT slot_number FROM billing_drafts ORDER BY slot_number"),
                  (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_kot_cancel_logs"), "0");
    }

    // Essential snapshots may write drafts.
    const auto essential = runTask(store().load(BillingStoreLoadScope::essential));
    const std::int64_t revision = runTask(store().saveDraftsAndKotLogs(
        {essential.drafts[1], share(draft(3, 2))}, essential.persistenceRevision,
        {share(kotLog(" ")), share(kotLog("k9"))}));
    EXPECT_EQ(revision, essential.persistenceRevision + 1);
    {
        RawDb raw(dbPath());
        EXPECT_EQ(raw.rows("SELECT slot_number, sort_order FROM billing_drafts ORDER BY "
                           "slot_number"),
                  (std::vector<std::vector<std::string>>{{"2", "0"}, {"3", "1"}}));
        EXPECT_EQ(raw.column("SELECT id FROM billing_kot_cancel_logs ORDER BY id"),
                  (std::vector<std::string>{"k9", "kot_log_0"}));
        EXPECT_EQ(raw.value("SELECT value FROM billing_meta WHERE key = 'nextBillNumber'"), "40");
        EXPECT_EQ(raw.value("SELECT value FROM billing_meta WHERE key = 'snapshotRevision'"),
                  std::to_string(revision));
    }
    // An empty list is a real value here and removes the stored drafts; it does not mean that they
    // are to be left as they are.
    runTask(store().saveDraftsAndKotLogs({}, revision, {}));
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_drafts"), "0");
}

TEST_F(StoreServiceTest, MetaValuesReadWithTheirFallbacks) {
    // The first load creates the meta rows that the updates need. The store then stays open, so
    // each later load has to read the values from the file again. Text that is no number and a
    // missing row both give 1 for the next bill number, while an unreadable revision gives 0.
    loadFull(store());
    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_meta SET value = '0' WHERE key = 'nextBillNumber'");
        raw.exec("UPDATE billing_meta SET value = 'abc' WHERE key = 'snapshotRevision'");
    }
    auto loaded = loadFull(store());
    EXPECT_EQ(loaded.nextBillNumber, 0);
    EXPECT_EQ(loaded.persistenceRevision, 0);
    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_meta SET value = 'x' WHERE key = 'nextBillNumber'");
    }
    EXPECT_EQ(loadFull(store()).nextBillNumber, 1);
    {
        RawDb raw(dbPath());
        raw.exec("DELETE FROM billing_meta WHERE key = 'nextBillNumber'");
    }
    EXPECT_EQ(loadFull(store()).nextBillNumber, 1);
}

TEST_F(StoreServiceTest, UnreadablePayloadsAreSkippedOnLoadAndKeptBySaves) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    s.bills = {share(bill("b1", 1, at(2)))};
    saveFresh(store(), s);
    {
        RawDb raw(dbPath());
        raw.exec("INSERT INTO billing_products VALUES ('list', 1, 'n', 'c', '[]')");
        raw.exec("INSERT INTO billing_products VALUES ('empty', 2, 'n', 'c', '')");
        raw.exec("INSERT INTO billing_bills VALUES ('num', 1, 5, 't', 'paid', NULL, '5')");
    }
    auto loaded = loadFull(store());
    EXPECT_EQ(ids(loaded.products), (std::vector<std::string>{"p1"}));
    EXPECT_EQ(ids(loaded.bills), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(store()._cachedRowCount("billing_products"), 1u);

    // A full save, and a restore, leave rows they could not have read.
    loaded.products.clear();
    // The products list is empty now, so p1 goes, but list and empty stay although no record
    // stands for them. The second call shows the same for a restore.
    loaded = runTask(store().save(loaded));
    runTask(store().save(loaded, true));
    RawDb raw(dbPath());
    EXPECT_EQ(raw.column("SELECT id FROM billing_products ORDER BY id"),
              (std::vector<std::string>{"empty", "list"}));
    EXPECT_EQ(raw.column("SELECT id FROM billing_bills ORDER BY id"),
              (std::vector<std::string>{"b1", "num"}));
}

TEST_F(StoreServiceTest, MalformedPayloadFailsTheLoadWithoutTouchingTheFile) {
    BillingStoreSnapshot s;
    s.bills = {share(bill("b1", 1, at(2)))};
    saveFresh(store(), s);
    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_bills SET payload = '{\"id\":' WHERE id = 'b1'");
    }
    // When the last connection closes, SQLite folds the journal into the main file, so the bytes
    // taken next hold the whole database.
    closeStore();
    const std::string before = testing::fileBytes(dbPath());
    try {
        runTask(store().load(BillingStoreLoadScope::full));
        FAIL() << "malformed payload loaded";
    } catch (const BillingStoreLoadException& e) {
        EXPECT_EQ(e.path(), dbPath());
        EXPECT_EQ(e.message(),
                  "Billing database could not be read safely. Restore from the latest backup "
                  "before continuing.");
        EXPECT_EQ(std::string(e.what()), "BillingStoreLoadException: " + e.message());
    }
    // The essential tables are fine, so the essential load still works.
    EXPECT_NO_THROW(runTask(store().load(BillingStoreLoadScope::essential)));
    closeStore();
    EXPECT_EQ(testing::fileBytes(dbPath()), before);

    // A restore is the way out: it replaces the broken row.
    BillingStoreSnapshot backup;
    backup.bills = {share(bill("b1", 1, at(2)))};
    // The restore works although no full load of this file succeeded before it, and the backup's
    // b1 takes over the row with the same key.
    runTask(store().save(backup, true));
    EXPECT_EQ(ids(loadFull(store()).bills), (std::vector<std::string>{"b1"}));
}

// Enough rows for several read batches decoded on helper threads while the
// next batch is read: every record comes back whole, in order, and a bad row
// late in the table still fails the load.
TEST_F(StoreServiceTest, LargeTableLoadsWholeAndInOrderAcrossBatches) {
    BillingStoreSnapshot s;
    // 500 characters per name make about 3 MB of names, and the number at the end makes each
    // record different, so a batch put in the wrong place shows up in the comparison.
    const std::string longName(500, 'n');
    for (int i = 0; i < 6000; ++i) {
        s.products.push_back(share(product("p" + std::to_string(i), longName + std::to_string(i))));
    }
    saveFresh(store(), s);
    closeStore();

    const auto loaded = runTask(store().load(BillingStoreLoadScope::essential));
    ASSERT_EQ(loaded.products.size(), s.products.size());
    for (std::size_t i = 0; i < s.products.size(); ++i) {
        ASSERT_EQ(*loaded.products[i], *s.products[i]) << "product " << i;
    }
    EXPECT_EQ(store()._cachedRowCount("billing_products"), s.products.size());
    closeStore();

    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_products SET payload = '{\"id\":' WHERE id = 'p5500'");
    }
    // Products belong to the essential scope, so the bad row is met without reading history.
    EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::essential)),
                 BillingStoreLoadException);
}

TEST_F(StoreServiceTest, DamagedFilesEndInTheLoadExceptionAndAreNeverOverwritten) {
    BillingStoreSnapshot s;
    for (int i = 0; i < 400; ++i) {
        // 400 bills make a file above 64 KiB, so half of it still has a full header and many
        // pages. That is a different failure from the cut at 60 bytes, which ends inside SQLite's
        // 100-byte header.
        s.bills.push_back(share(bill("bill" + std::to_string(i), i + 1, at(1).addSeconds(i))));
    }
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        // Moves the journal into the main file and empties it, so the bytes read next are complete
        // without the -wal file.
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const std::string whole = testing::fileBytes(dbPath());
    ASSERT_GT(whole.size(), 64u * 1024);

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
        // A journal left by the case before belongs to other bytes, and SQLite could try to apply
        // it to the file written next.
        std::filesystem::remove(dbPath().string() + "-wal");
        std::filesystem::remove(dbPath().string() + "-shm");
        testing::writeBytes(dbPath(), bytes);
        EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::full)), BillingStoreLoadException);
        BillingStoreSnapshot attempt;
        // A plain save must fail as well and may not start a new store over the damaged file; that
        // is left to a restore.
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
        // Clears what earlier cases set aside, since the count below expects exactly one file.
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
        // Runs on the same service whose load has just failed, with no close in between. The load
        // after it shows that the new file is a usable store.
        runTask(store().save(backup, true));
        EXPECT_EQ(ids(loadFull(store()).bills), (std::vector<std::string>{"restored"}));
        closeStore();

        std::vector<std::filesystem::path> aside;
        // Journals set aside with the file carry the same marker in their names. They are left out
        // here, so the count covers database files alone.
        for (const auto& entry : std::filesystem::directory_iterator(dbPath().parent_path())) {
            const std::string file = entry.path().filename().string();
            if (file.find(".unreadable-") != std::string::npos &&
                file.find("-wal") == std::string::npos && file.find("-shm") == std::string::npos) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testing::fileBytes(aside.front()), bytes);
    }
}

TEST_F(StoreServiceTest, NewerDatabaseIsRefusedWithoutChangingIt) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        // The journal mode is part of the file, and the store uses WAL for its own files. A switch
        // to WAL made before the version is refused would alter the bytes compared below.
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
    // Keeps the returned snapshot, so its revision is current and the refused saves below come
    // from the lock, not from a conflict.
    s = saveFresh(store(), s);
    const std::string inUse =
        "Billing database is in use by another program. Close it and try again. Nothing from "
        "this action was saved.";
    {
        // A writer: loads still read, saves wait and then give up.
        RawDb other(dbPath());
        // BEGIN IMMEDIATE takes the write lock at once. In WAL mode readers go on beside a writer,
        // which is why the load further down works while both saves give up.
        other.exec("BEGIN IMMEDIATE");
        BillingStoreSnapshot changed = s;
        changed.products.push_back(share(product("p2", "Coffee")));
        try {
            runTask(store().save(changed));
            FAIL() << "saved while another program held the write lock";
        } catch (const BillingStoreBusyException& e) {
            EXPECT_EQ(std::string(e.what()), inUse);
        }
        EXPECT_THROW(runTask(store().saveDraftsAndKotLogs({}, s.persistenceRevision, {})),
                     BillingStoreBusyException);
        EXPECT_EQ(ids(loadFull(store()).products), (std::vector<std::string>{"p1"}));
        other.exec("ROLLBACK");
    }
    closeStore();
    {
        // An exclusive lock while the store opens.
        RawDb other(dbPath());
        // In WAL mode BEGIN EXCLUSIVE by itself still lets readers in; the exclusive locking mode
        // shuts them out. The store is closed first, because the lock cannot be had while another
        // connection uses the file.
        other.exec("PRAGMA locking_mode=EXCLUSIVE");
        other.exec("BEGIN EXCLUSIVE");
        try {
            runTask(store().load(BillingStoreLoadScope::full));
            FAIL() << "loaded while another program held an exclusive lock";
        } catch (const BillingStoreBusyException& e) {
            EXPECT_EQ(std::string(e.what()), inUse);
        }
        other.exec("COMMIT");
    }
    // With the lock gone the same service opens the file normally, so the failed try must not
    // stick. Finding p1 alone shows that p2 was not written.
    EXPECT_EQ(ids(loadFull(store()).products), (std::vector<std::string>{"p1"}));
}

TEST_F(StoreServiceTest, UnreadableDatabaseFallsBackToTheSettingsHeldStore) {
    // The database folder cannot be made: a file stands in its place.
    testing::writeBytes(folder() / "databases", "not a folder");
    BillingStoreSnapshot legacy;
    legacy.products = {share(product("p1", "Tea"))};
    ASSERT_TRUE(settings().setString("billingStoreV1", writeJson(legacy.toJson())));
    const auto loaded = runTask(store().load(BillingStoreLoadScope::full));
    // The revision is 0 because it was not read from a database; a newly created file would give
    // 1.
    EXPECT_EQ(loaded.persistenceRevision, 0);
    EXPECT_TRUE(loaded.hasFullHistory);
    EXPECT_EQ(ids(loaded.products), (std::vector<std::string>{"p1"}));

    // Without business data there, a missing file gives the empty store.
    ASSERT_TRUE(settings().remove("billingStoreV1"));
    const auto empty = runTask(store().load(BillingStoreLoadScope::full));
    EXPECT_FALSE(empty.hasBusinessData());
    EXPECT_EQ(empty.persistenceRevision, 0);
}

TEST_F(StoreServiceTest, NewIdsAreMicrosecondTextThatNeverRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        // Called on the class, so no store has to be open. The ids come in quick succession, and a
        // repeat makes insert return false.
        const std::string id = BillingStoreService::newId();
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }));
        EXPECT_TRUE(seen.insert(id).second);
    }
}

// Triggers in the file log every row a save inserts, updates or deletes.
void logRowWrites(RawDb& raw) {
    // Call this after the test's starting rows are saved, or they fill the log. billing_meta gets
    // no trigger, so the revision written by each save stays out of the counts.
    raw.exec("CREATE TABLE row_writes (tbl TEXT, key TEXT, kind TEXT)");
    // Drafts and party deletion requests have key columns other than id. A new record table has to
    // be added here, or writes to it go unseen.
    const std::pair<const char*, const char*> tables[] = {
        {"billing_products", "id"},
        {"billing_parties", "id"},
        {"billing_party_deletion_requests", "party_id"},
        {"billing_bills", "id"},
        {"billing_sales_returns", "id"},
        {"billing_drafts", "slot_number"},
        {"billing_purchases", "id"},
        {"billing_purchase_returns", "id"},
        {"billing_collections", "id"},
        {"billing_expenses", "id"},
        {"billing_supplier_payments", "id"},
        {"billing_day_closes", "id"},
        {"billing_staff_shifts", "id"},
        {"billing_gtc_transfers", "id"},
        {"billing_stock_movements", "id"},
        {"billing_kot_cancel_logs", "id"},
        {"billing_product_logs", "id"},
    };
    for (const auto& [table, key] : tables) {
        for (const std::string kind : {"INSERT", "UPDATE", "DELETE"}) {
            // A delete trigger has no NEW row, so the key has to come from OLD there.
            const std::string row = kind == "DELETE" ? "OLD." : "NEW.";
            raw.exec("CREATE TRIGGER log_" + std::string(table) + "_" + kind + " AFTER " + kind +
                     " ON " + table + " BEGIN INSERT INTO row_writes VALUES ('" + table + "', " +
                     row + key + ", '" + kind + "'); END");
        }
    }
}

// The gate tables read before the history: in load order, and without
// disturbing what the next save compares against.
TEST_F(StoreServiceTest, DayClosesAndShiftsReadAloneLeaveTheSaveCache) {
    BillingStoreSnapshot s = everyKind();
    BillingDayClose later;
    later.id = "dc2";
    later.businessDate = Timestamp::local(2026, 3, 4);
    later.closedAt = at(4, 23);
    // Stands behind dc1 although it is a day later, so the expected order dc2, dc1 shows that the
    // read sorts by date.
    s.dayCloses.push_back(share(later));
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        logRowWrites(raw);
    }
    const auto loaded = loadFull(store());
    // Reads the two tables a second time, after the full load. The save below still uses the
    // objects of loaded, and the empty log shows that the extra read gave it nothing to write.
    const auto tables = runTask(store().loadDayClosesAndStaffShifts());
    EXPECT_EQ(ids(tables.dayCloses), ids(loaded.dayCloses));
    EXPECT_EQ(ids(tables.dayCloses), (std::vector<std::string>{"dc2", "dc1"}));
    EXPECT_EQ(ids(tables.staffShifts), (std::vector<std::string>{"sh1"}));

    runTask(store().save(loaded));
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM row_writes"), "0");
}

TEST_F(StoreServiceTest, SaveAfterALoadWritesOnlyTheChangedRows) {
    BillingStoreSnapshot s = everyKind();
    for (int i = 0; i < 300; ++i) {
        // Numbers 100 to 399 stay clear of bills 1 and 2. Each bill is one second older than the
        // one before it, so the list already stands in load order.
        s.bills.push_back(share(bill("old" + std::to_string(i), 100 + i, at(1).addSeconds(-i))));
    }
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        logRowWrites(raw);
    }
    const auto loaded = loadFull(store());

    // The same snapshot again writes no record row, only the revision.
    const auto same = runTask(store().save(loaded));
    EXPECT_EQ(same.persistenceRevision, loaded.persistenceRevision + 1);
    {
        RawDb raw(dbPath());
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM row_writes"), "0");
    }

    // A sale: a new bill in front, one product's stock, the slot's draft gone.
    BillingStoreSnapshot sale = same;
    sale.bills.insert(sale.bills.begin(), share(bill("b9", 9, at(6))));
    // Shared records are const, so a change means copying the record, editing the copy and putting
    // a new object in its place.
    BillingProduct sold = *sale.products[1];
    sold.counterStock -= 1;
    sale.products[1] = share(sold);
    sale.drafts.erase(sale.drafts.begin());
    sale.nextBillNumber += 1;
    const auto saved = runTask(store().save(sale));
    EXPECT_EQ(saved.persistenceRevision, same.persistenceRevision + 1);
    {
        RawDb raw(dbPath());
        // Four rows for a store with over 300 bills: the older bills move back one place and are
        // not written. Slot 1 was the first draft, so slot 0 moves from position 1 to 0 and is
        // updated for that alone.
        EXPECT_EQ(raw.rows("SELECT tbl, key, kind FROM row_writes ORDER BY tbl, key"),
                  (std::vector<std::vector<std::string>>{
                      {"billing_bills", "b9", "INSERT"},
                      {"billing_drafts", "0", "UPDATE"},  // moved to position 0
                      {"billing_drafts", "1", "DELETE"},
                      {"billing_products", "p2", "UPDATE"}}));
        raw.exec("DELETE FROM row_writes");
    }

    // A new object equal to the stored record changes nothing either.
    BillingStoreSnapshot copies = saved;
    copies.products[0] = share(*copies.products[0]);
    copies.bills[5] = share(*copies.bills[5]);
    runTask(store().save(copies));
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM row_writes"), "0");
    closeStore();
    // Read from a reopened file, to show that the skipped writes lost nothing.
    EXPECT_EQ(writeJson(loadFull(store()).toJson()), writeJson(copies.toJson()));
}

TEST_F(StoreServiceTest, SavesInARowKeepOneConnection) {
    auto snapshot = loadFull(store());
    // A temporary table lives exactly as long as the connection that made it.
    {
        // The block lets go of the test's handle at its end, so during the saves the test itself
        // does not keep the connection alive.
        auto opening = store()._openDatabase();
        auto database = runTask(std::move(opening));
        runTask(database->execute("CREATE TEMP TABLE connection_marker (x)"));
    }
    for (int i = 0; i < 2; ++i) {
        snapshot.products.push_back(share(product("p" + std::to_string(i), "Tea")));
        snapshot = runTask(store().save(snapshot));
    }
    auto opening = store()._openDatabase();
    auto database = runTask(std::move(opening));
    // No other connection can see the temporary table, so this statement would throw if a save had
    // opened the file anew.
    EXPECT_NO_THROW(runTask(database->execute("SELECT COUNT(*) FROM temp.connection_marker")));
    EXPECT_EQ(ids(loadFull(store()).products), (std::vector<std::string>{"p0", "p1"}));
}

}  // namespace
}  // namespace lumbrisk

namespace lumbrisk {
namespace {

// Random commits against a plain model of the rules: a row is written when
// its record is new to the store (not the object last read or written under
// that key) or, for products, when it moved; rows of removed records go.
// Whatever shortcut a save takes, the table must end up as the model says.
class SaveModelTest : public StoreTest {
protected:
    // One expected table row. payload and sortOrder are what the file holds. object is compared as
    // an address and not followed; null means that the store knows nothing about the row, so the
    // next save writes it.
    struct Row {
        std::string payload;
        std::int64_t sortOrder = 0;
        const void* object = nullptr;  // what the store knows the row holds
    };
    using Model = std::map<std::string, Row>;

    // Plays one save of list over the model. Keys come from the service's own _rowId, so blank and
    // padded ids get the same keys as in the table. positions is true for products, whose rows are
    // written again when they move, and false for bills, which keep the position of their last
    // write.
    template <typename R>
    static void apply(Model& model, const RecordList<R>& list, const char* prefix, bool positions) {
        Model next;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string key = BillingStoreService::_rowId(list[i]->id, prefix, i);
            // A key met twice in one list goes on from the row the first record made, otherwise
            // from the last save, otherwise from an empty row. With records A and B under one key
            // at 0 and 3, A is written at 0 and then B at 3, so B stays.
            Row row = next.count(key) ? next[key] : model.count(key) ? model[key] : Row{};
            const auto position = static_cast<std::int64_t>(i);
            const bool known = row.object == list[i].get();
            // A known bill pushed from 0 to 1 keeps sortOrder 0; a known product moved the same
            // way gets 1.
            if (!known || (positions && row.sortOrder != position)) {
                row = Row{writeJson(list[i]->toJson()), position, list[i].get()};
            }
            next[key] = row;
        }
        // Keys that no record of the list used are missing from next, which is how removed records
        // lose their rows.
        model = std::move(next);
    }
    // Keeps payload and position, as the rows are still in the file. With no object known, the
    // next apply writes each listed row again at its current index.
    static void forget(Model& model) {
        for (auto& [key, row] : model) {
            row.object = nullptr;
        }
    }
    // After a load the store knows each row by its stored key, in load order.
    template <typename R>
    void remember(Model& model, const RecordList<R>& list, const std::string& keysInLoadOrder) {
        // Keys and records are paired by index, so the query has to sort as the load does. The key
        // is read from the table because it can differ from the record's id, which may be blank.
        // at throws for a key the model lacks instead of adding it.
        RawDb raw(dbPath());
        const auto keys = raw.column(keysInLoadOrder);
        ASSERT_EQ(keys.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            model.at(keys[i]).object = list[i].get();
        }
    }
    // std::map walks its keys in byte order, as SQLite's default text order does in ORDER BY id,
    // so the two lists can be compared directly.
    void expectTable(const char* table, const Model& model, int step) {
        RawDb raw(dbPath());
        std::vector<std::vector<std::string>> expected;
        for (const auto& [key, row] : model) {
            expected.push_back({key, std::to_string(row.sortOrder), row.payload});
        }
        EXPECT_EQ(
            raw.rows(std::string("SELECT id, sort_order, payload FROM ") + table + " ORDER BY id"),
            expected)
            << table << " after step " << step;
    }
};

TEST_F(SaveModelTest, EveryWayOfChangingListsWritesWhatTheRulesSay) {
    // The fixed seed repeats the same steps in each run, so a failing step number can be reached
    // again.
    std::mt19937 random(20260105);
    // Gives 0 to n - 1 and needs n of at least 1, hence the checks for empty lists below.
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int serial = 0;
    // About one id in 15 is blank and forces a key made from the position. Such a key changes when
    // the record moves, so the store has to drop the old row and write a new one.
    const auto newId = [&] {
        return pick(15) == 0 ? std::string(pick(2) ? " " : "") : "id" + std::to_string(++serial);
    };

    auto snapshot = loadFull(store());
    Model products;
    Model bills;
    for (int step = 0; step < 160; ++step) {
        // Shares its record objects with snapshot, so what a case does not replace stays known to
        // the store.
        BillingStoreSnapshot next = snapshot;
        switch (pick(9)) {
            case 0:  // new bills in front
                for (int k = pick(3) + 1; k > 0; --k) {
                    // The new bills share one time and differ by the running serial, so the bill
                    // number alone decides their order on a reload.
                    next.bills.insert(next.bills.begin(), share(bill(newId(), ++serial, at(2))));
                }
                break;
            case 1:  // a bill replaced (payment swap) in place
                if (!next.bills.empty()) {
                    auto& b = next.bills[pick(static_cast<int>(next.bills.size()))];
                    BillingBill changed = *b;
                    changed.status = changed.status == "paid" ? "unpaid" : "paid";
                    b = share(changed);
                }
                break;
            case 2:  // a bill removed
                if (!next.bills.empty()) {
                    next.bills.erase(next.bills.begin() +
                                     pick(static_cast<int>(next.bills.size())));
                }
                break;
            case 3:  // product edited in place (stock after a sale)
                if (!next.products.empty()) {
                    auto& p = next.products[pick(static_cast<int>(next.products.size()))];
                    BillingProduct changed = *p;
                    changed.counterStock -= 1;
                    p = share(changed);
                }
                break;
            case 4:  // product added at the end, sometimes reusing an id
                // Reusing the first product's id puts one key into the list twice, where the later
                // record has to win.
                next.products.push_back(share(
                    product(pick(6) == 0 && !next.products.empty() ? next.products[0]->id : newId(),
                            "New")));
                break;
            case 5:  // products reordered or one removed
                if (next.products.size() > 1) {
                    if (pick(2)) {
                        std::swap(next.products[0], next.products[next.products.size() - 1]);
                    } else {
                        next.products.erase(next.products.begin() +
                                            pick(static_cast<int>(next.products.size())));
                    }
                }
                break;
            case 6: {  // a stale save fails and the store forgets what it knew
                BillingStoreSnapshot stale = next;
                // next itself keeps the right revision, so the save after the switch goes through,
                // now with nothing known and each listed row to write.
                stale.persistenceRevision -= 1;
                EXPECT_THROW(runTask(store().save(stale)), BillingStoreConflictException);
                forget(products);
                forget(bills);
                break;
            }
            case 7:  // reloaded: new objects, known to the store again
                next = loadFull(store());
                forget(products);
                forget(bills);
                // Loading closes gaps: if a key used twice left rows at 0, 2 and 3, the loaded
                // list has indexes 0, 1 and 2, and the next save has to rewrite the last two.
                remember(products, next.products,
                         "SELECT id FROM billing_products ORDER BY sort_order ASC");
                remember(bills, next.bills,
                         "SELECT id FROM billing_bills ORDER BY created_at DESC, bill_number DESC");
                break;
            default:  // the same lists again
                break;
        }
        // Each case ends in this save. The returned snapshot goes to the model and into the next
        // step, as it carries the new revision.
        snapshot = runTask(store().save(next));
        apply(products, snapshot.products, "product", true);
        apply(bills, snapshot.bills, "bill", false);
        expectTable("billing_products", products, step);
        expectTable("billing_bills", bills, step);
        // Stops at the first bad step, because model and table differ from then on and later
        // reports would tell nothing new.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
}  // namespace lumbrisk

namespace lumbrisk {
namespace {

// QCoro moves from an lvalue given to `co_return`: handing back the stored
// handle emptied it after every second call, so the next load or save opened
// the file again and the guard against another storage path stopped holding.
TEST_F(StoreTest, SavesInARowKeepOneOpenDatabaseAndItsStoragePath) {
    BillingStoreSnapshot snapshot = runTask(store().load(BillingStoreLoadScope::full));
    // Held for the whole test, so its address cannot be given to another database object and the
    // pointer comparison below is reliable.
    const std::shared_ptr<SqlDatabase> first = runTask(store()._openDatabase());
    for (int i = 0; i < 3; ++i) {
        snapshot = runTask(store().save(snapshot));
        const std::shared_ptr<SqlDatabase> again = runTask(store()._openDatabase());
        EXPECT_EQ(again.get(), first.get()) << "after save " << i + 1;
        EXPECT_TRUE(again->isOpen());
        EXPECT_THROW(store().selectDatabasePath(folder() / "elsewhere.db"), std::logic_error);
    }
    // The first load leaves revision 1, and the three saves add one each.
    EXPECT_EQ(snapshot.persistenceRevision, 4);
}

}  // namespace
}  // namespace lumbrisk
