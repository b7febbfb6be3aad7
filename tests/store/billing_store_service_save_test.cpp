// Saving and loading the store: round trips, the revision rule, row keys,
// what a save skips or removes, meta values, unreadable payloads, new ids.
#include "store/persistence/billing_store_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;

// One full round trip checked three ways: a full load, an essential load and the raw rows. The
// first load creates the file at revision 1, so the one save that follows must return 2.
TEST_F(StoreServiceTest, FullSaveAndLoadKeepEveryRecordAndFillTheCopiedColumns) {
    const BillingStoreSnapshot original = everyKind();
    const auto saved = saveFresh(store(), original);
    EXPECT_EQ(saved.persistenceRevision, 2);
    closeStore();

    const auto full = loadFull(store());
    EXPECT_TRUE(full.hasFullHistory);
    EXPECT_EQ(full.persistenceRevision, 2);
    // The two texts can match only if the revision stays out of the JSON and the lists of
    // everyKind already stand in load order: b2 of 3 March comes before b1 of 2 March, because
    // history loads newest first. A record added to everyKind has to keep that order.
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
    // The counts follow the latest load, not the full load before it on the same open store: bills
    // were not read this time, so none may count as known, while the two products do.
    EXPECT_EQ(store()._cachedRowCount("billing_bills"), 0u);
    EXPECT_EQ(store()._cachedRowCount("billing_products"), 2u);
    closeStore();

    RawDb raw(dbPath());
    // sort_order is the index in the saved list, so b2 has 0 and b1 has 1. RawDb gives an SQL null
    // as the text NULL, which is what a bill without a party stores.
    EXPECT_EQ(raw.rows("SELECT id, sort_order, bill_number, created_at, status, party_id FROM "
                       "billing_bills ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"b1", "1", "1", "2026-03-02T10:00:00.120", "paid", "NULL"},
                  {"b2", "0", "2", "2026-03-03T10:00:00.120", "unpaid", "party1"}}));
    EXPECT_EQ(raw.rows("SELECT slot_number, sort_order, updated_at FROM billing_drafts ORDER BY "
                       "sort_order"),
              (std::vector<std::vector<std::string>>{{"1", "0", "2026-03-05T10:00:00.120"},
                                                     {"0", "1", "2026-03-05T10:00:00.120"}}));
    EXPECT_EQ(raw.rows("SELECT party_id, requested_at FROM billing_party_deletion_requests"),
              (std::vector<std::vector<std::string>>{{"party1", "2026-03-04T10:00:00.120"}}));
    EXPECT_EQ(raw.rows("SELECT business_date, closed_at FROM billing_day_closes"),
              (std::vector<std::vector<std::string>>{
                  {"2026-03-03T00:00:00.000", "2026-03-03T23:00:00.120"}}));
    EXPECT_EQ(raw.value("SELECT payload FROM billing_products WHERE id = 'p1'"),
              writeJson(original.products[0]->toJson()));
}

TEST_F(StoreServiceTest, HistoryLoadsNewestFirstAndEqualTimesByHigherBillNumber) {
    BillingStoreSnapshot s;
    // The list goes in oldest first, so an order by stored position would give a, b, c, d. The
    // load has to go by time instead, and b and c share theirs, so c with number 3 comes before b
    // with number 2.
    s.bills = {share(bill("a", 1, at(1))), share(bill("b", 2, at(2))), share(bill("c", 3, at(2))),
               share(bill("d", 4, at(3)))};
    saveFresh(store(), s);
    const auto loaded = loadFull(store());
    EXPECT_EQ(ids(loaded.bills), (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(StoreServiceTest, RevisionRuleRefusesStaleAndPartialSnapshots) {
    const auto loaded = loadFull(store());
    BillingStoreSnapshot s = loaded;
    s.products = {share(product("p1", "Tea"))};
    const auto first = runTask(store().save(s));
    EXPECT_EQ(first.persistenceRevision, loaded.persistenceRevision + 1);
    try {
        // s still holds the revision it was copied with. If that was 1, the first save moved the
        // file to 2, and offering 1 again is refused even though no other program wrote in
        // between.
        runTask(store().save(s));
        FAIL() << "second save from the same snapshot succeeded";
    } catch (const BillingStoreConflictException& e) {
        EXPECT_STREQ(e.what(),
                     "Store changed while saving. Reopen this screen and try again. Nothing from "
                     "this action was saved.");
    }

    // This snapshot has the current revision, so its missing history is what gets it refused. A
    // save deletes the rows of records absent from the snapshot, and lists that were not loaded
    // would look like lists that had been emptied. The restore flag in the second call does not
    // lift this rule.
    auto essential = runTask(store().load(BillingStoreLoadScope::essential));
    essential.products.push_back(share(product("p2", "Coffee")));
    EXPECT_THROW(runTask(store().save(essential)), BillingStoreConflictException);
    EXPECT_THROW(runTask(store().save(essential, true)), BillingStoreConflictException);
    const auto after = loadFull(store());
    EXPECT_EQ(ids(after.products), (std::vector<std::string>{"p1"}));
    EXPECT_EQ(after.persistenceRevision, first.persistenceRevision);
}

TEST_F(StoreServiceTest, RestoreReplacesWhateverTheStoredRevision) {
    loadFull(store());
    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_meta SET value = '12' WHERE key = 'snapshotRevision'");
    }
    BillingStoreSnapshot backup = everyKind();
    // A backup's revision has nothing to do with the file's. The restore skips the comparison and
    // counts on from the stored value, 12 + 1 = 13, so a snapshot read at 12 is stale afterwards.
    backup.persistenceRevision = 0;
    const auto restored = runTask(store().save(backup, true));
    EXPECT_EQ(restored.persistenceRevision, 13);
    EXPECT_EQ(writeJson(loadFull(store()).toJson()), writeJson(backup.toJson()));
}

TEST_F(StoreServiceTest, RowKeysAreTrimmedOrMadeFromThePosition) {
    BillingStoreSnapshot s;
    // Six records become five rows. The key of B loses its plain space and the wide U+3000 space,
    // the blank id at index 3 becomes product_3, and of the two records with the key dup the later
    // one wins.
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
    // The copy shares its record objects with loaded, which are the ones the store compares with.
    // That sharing is what lets the save see p1, b1 and b2 as unchanged.
    BillingStoreSnapshot next = loaded;
    // An equal but new object counts as changed; a new bill goes in front.
    next.products[1] = share(*loaded.products[1]);
    next.bills.insert(next.bills.begin(), share(bill("b3", 3, at(4))));
    const auto saved = runTask(store().save(next));

    RawDb raw(dbPath());
    // Both marked rows were left alone. b1 even moved from index 1 to 2 when b3 went in front, and
    // its row was still not written.
    EXPECT_EQ(raw.value("SELECT payload FROM billing_products WHERE id = 'p1'"),
              "{\"id\":\"p1\",\"name\":\"Marked\"}");
    EXPECT_EQ(raw.value("SELECT payload FROM billing_bills WHERE id = 'b1'"),
              "{\"id\":\"b1\",\"billNumber\":99}");
    // History rows keep the position of their last write.
    EXPECT_EQ(raw.rows("SELECT id, sort_order FROM billing_bills ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"b1", "1"}, {"b2", "0"}, {"b3", "0"}}));

    // Moving products rewrites their position with the payload last read.
    BillingStoreSnapshot moved = saved;
    // Both products get a new index, so both rows are written. For p1 that replaces the marked
    // payload, since the text comes from the record in memory.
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
        // These rows now differ from what the store believes they hold. With its cache intact, the
        // next save would see the same objects for p1 and b1 and leave '{}' in place.
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_products SET payload = '{}' WHERE id = 'p1'");
        raw.exec("UPDATE billing_bills SET payload = '{}' WHERE id = 'b1'");
    }
    BillingStoreSnapshot stale = saved;
    // One below the current revision is enough for a conflict. The refused save changes neither
    // rows nor revision, so saved can still be used for the real save further down.
    stale.persistenceRevision -= 1;
    EXPECT_THROW(runTask(store().save(stale)), BillingStoreConflictException);
    EXPECT_EQ(store()._cachedRowCount("billing_products"), 0u);
    // Without the cache the stored rows are read again: removed records are
    // still deleted and the rest rewritten from their records.
    saved.products.pop_back();
    saved.bills.erase(saved.bills.begin());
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
    s.nextBillNumber = 40;
    const auto saved = saveFresh(store(), s);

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
    // The draft list replaces the stored one: slot 1 is missing from it and goes, slot 2 moves
    // from position 1 to 0, and slot 3 comes in at 1. The log with the blank id stands at index 0
    // and so gets the key kot_log_0.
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
    runTask(store().saveDraftsAndKotLogs({}, revision, {}));
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM billing_drafts"), "0");
}

TEST_F(StoreServiceTest, DraftWritesLeaveTheJournalToTheCheckpointBesideThem) {
    std::int64_t revision =
        runTask(store().load(BillingStoreLoadScope::essential)).persistenceRevision;
    // A handle to the store's own database. With its checkpoints held, a change in the main file
    // during the loop would have to come from the draft writes themselves.
    auto writer = runTask(store()._openDatabase());
    writer->_holdCheckpoints(true);
    const std::string fileBefore = fileBytes(dbPath());
    // Each write needs the revision returned by the one before it. The draft grows from 100 lines
    // to 299, and each commit adds to the journal.
    for (int i = 0; i < 200; ++i) {
        revision = runTask(store().saveDraftsAndKotLogs({share(draft(1, 100 + i))}, revision, {}));
    }
    // No write copied the journal into the file, though it passed the mark.
    EXPECT_TRUE(fileBytes(dbPath()) == fileBefore);
    // 1000 pages of 4096 bytes, 4,096,000 bytes in all, is where SQLite by default checkpoints
    // during a commit. The journal must be larger than that, or the unchanged file would prove
    // nothing.
    EXPECT_GT(std::filesystem::file_size(dbPath().string() + "-wal"), 1000u * 4096u);

    writer->_holdCheckpoints(false);
    writer->_settleCheckpoints();
    EXPECT_FALSE(fileBytes(dbPath()) == fileBefore);
    writer.reset();
    closeStore();
    const auto reopened = runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_EQ(reopened.persistenceRevision, revision);
    ASSERT_EQ(reopened.drafts.size(), 1u);
    // The last pass had i = 199, so 100 + 199 = 299 lines. Finding them after a reopen shows that
    // the newest commit was not lost with the journal.
    EXPECT_EQ(reopened.drafts.front()->items.size(), 299u);
}

TEST_F(StoreServiceTest, MetaValuesReadWithTheirFallbacks) {
    loadFull(store());
    {
        RawDb raw(dbPath());
        raw.exec("UPDATE billing_meta SET value = '0' WHERE key = 'nextBillNumber'");
        raw.exec("UPDATE billing_meta SET value = 'abc' WHERE key = 'snapshotRevision'");
    }
    auto loaded = loadFull(store());
    EXPECT_EQ(loaded.nextBillNumber, 1);  // never below the first number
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
        // The array and the bare number are well-formed JSON but no objects. That sets them apart
        // from cut-off JSON, which fails the whole load.
        raw.exec("INSERT INTO billing_products VALUES ('list', 1, 'n', 'c', '[]')");
        raw.exec("INSERT INTO billing_products VALUES ('empty', 2, 'n', 'c', '')");
        raw.exec("INSERT INTO billing_bills VALUES ('num', 1, 5, 't', 'paid', NULL, '5')");
    }
    auto loaded = loadFull(store());
    EXPECT_EQ(ids(loaded.products), (std::vector<std::string>{"p1"}));
    EXPECT_EQ(ids(loaded.bills), (std::vector<std::string>{"b1"}));
    // Skipped rows do not count as known, so a later save does not take them for rows of removed
    // records when the products are cleared.
    EXPECT_EQ(store()._cachedRowCount("billing_products"), 1u);

    // A full save, and a restore, leave rows they could not have read.
    loaded.products.clear();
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
    runTask(store().save(backup, true));
    EXPECT_EQ(ids(loadFull(store()).bills), (std::vector<std::string>{"b1"}));
}

// Enough rows for several read batches decoded on helper threads while the
// next batch is read: every record comes back whole, in order, and a bad row
// late in the table still fails the load.
TEST_F(StoreServiceTest, LargeTableLoadsWholeAndInOrderAcrossBatches) {
    BillingStoreSnapshot s;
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
        // Row 5500 of 6000 lies far behind the first batches, so the records decoded before it
        // must not come back as a partial list.
        raw.exec("UPDATE billing_products SET payload = '{\"id\":' WHERE id = 'p5500'");
    }
    EXPECT_THROW(runTask(store().load(BillingStoreLoadScope::essential)),
                 BillingStoreLoadException);
}

// One row whose order text is huge (1,000,000 characters in the first row
// of 30,000) loads like any other: the load never sizes its memory from one
// row's text times the table's rows.
TEST_F(StoreServiceTest, AHugeOrderTextInTheFirstRowLoads) {
    // One table for each read direction: products load by ascending sort_order, cancel logs by
    // descending time. The same huge text therefore puts r0 last in the first, at index 29999, and
    // first in the second, at index 0.
    struct Case {
        const char* table;
        const char* fill;  // a row for each n, with the columns after its key
        const char* orderColumn;
        BillingStoreLoadScope scope;
        std::size_t hugeAt;  // where the row with the huge text loads
    };
    const Case cases[] = {
        {"billing_products", "n, 'P', 'General', json_object('id', 'r' || n, 'name', 'P' || n)",
         "sort_order", BillingStoreLoadScope::essential, 29999},
        {"billing_kot_cancel_logs", "n, '2026-01-01T10:00:00.000', json_object('id', 'r' || n)",
         "time", BillingStoreLoadScope::full, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        closeStore();
        std::filesystem::remove(dbPath());
        runTask(store().load(BillingStoreLoadScope::essential));
        closeStore();
        {
            RawDb raw(dbPath());
            raw.exec(std::string("INSERT INTO ") + c.table + " SELECT 'r' || n, " + c.fill +
                     " FROM (WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k "
                     "WHERE n < 29999) SELECT n FROM k)");
            // hex turns 500,000 zero bytes into 1,000,000 characters '0', and replace makes each
            // an 'x', so the text cannot be taken for a number.
            raw.exec(std::string("UPDATE ") + c.table + " SET " + c.orderColumn +
                     " = replace(hex(zeroblob(500000)), '0', 'x') WHERE id = 'r0'");
        }
        const BillingStoreSnapshot loaded = runTask(store().load(c.scope));
        const std::vector<std::string> read = c.scope == BillingStoreLoadScope::essential
                                                  ? ids(loaded.products)
                                                  : ids(loaded.kotCancelLogs);
        ASSERT_EQ(read.size(), 30000u);
        // Text orders after every number, and "x" after every time.
        EXPECT_EQ(read[c.hugeAt], "r0");
    }
}

// Bills are read through their time index. Rows that share a time, also
// across read batches, still come by higher bill number and rows that share
// both in the order they were written: the order of SQL's ORDER BY with the
// rowid last, the same as a read of a file without the index.
TEST_F(StoreServiceTest, BillsReadThroughTheTimeIndexInTheOrderOfAPlainRead) {
    BillingStoreSnapshot s;
    // Written in a scrambled order over 40 times and 7 bill numbers: most
    // bills share their time with others, many their bill number too.
    for (int i = 0; i < 3000; ++i) {
        // 7919 leaves 39 when divided by 40, so the products run through all 40 remainders;
        // dividing these by 8 gives five days, and the remainder by 8 gives eight hours. For i = 1
        // the remainder is 39: day 1 + 4 = 5, hour 7, bill number 31 % 7 = 3. Each time gets 3000
        // / 40 = 75 bills for 7 numbers, so full ties occur as well.
        s.bills.push_back(share(bill("b" + std::to_string(i), (i * 31) % 7,
                                     at(1 + (i * 7919) % 40 / 8, (i * 7919) % 8))));
    }
    saveFresh(store(), s);
    closeStore();
    const std::vector<std::string> expected = RawDb(dbPath()).column(
        "SELECT id FROM billing_bills ORDER BY created_at DESC, bill_number DESC, rowid");
    ASSERT_EQ(expected.size(), s.bills.size());

    EXPECT_EQ(ids(loadFull(store()).bills), expected);
    // Again in the same service, which keeps its threads and cache storage.
    EXPECT_EQ(ids(loadFull(store()).bills), expected);
    closeStore();
    // With the index gone the load has to reach the same order another way.
    RawDb(dbPath()).exec("DROP INDEX idx_billing_bills_created_at");
    EXPECT_EQ(ids(loadFull(store()).bills), expected);
}

TEST_F(StoreServiceTest, NewIdsAreMicrosecondTextThatNeverRepeats) {
    std::set<std::string> seen;
    // A tight loop can ask for several ids within one microsecond, so the clock alone could
    // repeat. insert reports false for an id seen before.
    for (int i = 0; i < 1000; ++i) {
        const std::string id = BillingStoreService::newId();
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }));
        EXPECT_TRUE(seen.insert(id).second);
    }
}

}  // namespace
}  // namespace lumbrisk
