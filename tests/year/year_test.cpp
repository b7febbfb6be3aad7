/*
 * Plays one simulated shop year through the store, then checks the database it leaves behind from
 * three sides. The suite setup runs the year once and keeps its results in static members: the
 * database path, the acknowledgements, the counts and the facts the invariants need. The tests
 * read that closed database back as a snapshot and compare it with those results. Faults are
 * planted in copies of the file, so the tests can run in any order on the same year. The last test
 * takes the snapshot through backup, preview and restore, and compares both ends.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"
#include "support/scoped_home.h"
#include "support/task_runner.h"
#include "year/year_invariants.h"
#include "year/year_simulation.h"

namespace lumbrisk::year {
namespace {

namespace fs = std::filesystem;

// A whole year at a small size: every day of it with its purchases,
// transfers, collections, payments, returns and day close, but a dozen bills
// a day instead of 274. Played once for the whole program.
class SmallYear : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, which is why the results live
    // in static members: a new fixture object is made for each test and could not carry them.
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        YearConfig config;
        config.billsPerDay = 12;
        config.returnEvery = 4;
        config.purchasesPerDay = 1;
        config.transfersPerDay = 1;
        config.collectionsPerDay = 1;
        year = std::make_unique<YearSimulation>(config,
                                                fs::path(folder->path().toStdString()) / "shop");
        acks = std::make_unique<std::vector<YearAck>>();
        // An exception here is kept as text instead of ending the setup, so that SetUp can fail
        // each test with the reason the year stopped.
        try {
            year->run([](const YearAck& ack) { acks->push_back(ack); });
        } catch (const std::exception& e) {
            playError = e.what();
        }
        // Closed, so copies of the file hold every commit.
        databasePath = year->databasePath();
        // The facts and counts are taken while the simulation still exists; the reset below
        // destroys it, and the tests work from these values alone.
        facts = std::make_unique<YearFacts>(
            YearFacts{year->openingStock(), year->firstDay(), year->lastDay()});
        counts = year->counts();
        year.reset();
    }
    // Statics would otherwise live until the program exits. Resetting the folder deletes the
    // temporary directory and the year's database with it, so nothing may read databasePath after
    // this.
    static void TearDownTestSuite() {
        acks.reset();
        facts.reset();
        folder.reset();
    }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test judges a database
    // that holds just part of a year.
    void SetUp() override { ASSERT_EQ(playError, "") << "the year stopped"; }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline std::unique_ptr<YearSimulation> year;
    static inline std::unique_ptr<std::vector<YearAck>> acks;
    static inline std::unique_ptr<YearFacts> facts;
    static inline YearCounts counts;
    static inline fs::path databasePath;
    // Empty means the run ended without an exception.
    static inline std::string playError;
};

TEST_F(SmallYear, EveryAcknowledgedCommitIsStoredAndEveryInvariantHolds) {
    // Every kind of business happened, so no invariant holds vacuously.
    EXPECT_EQ(counts.bills, 365 * 12);
    // One positive count per kind is enough here: a kind with no records would let the checks on
    // it pass without looking at anything.
    for (const std::int64_t n :
         {counts.cashBills, counts.upiBills, counts.splitBills, counts.creditBills,
          counts.salesReturns, counts.exchanges, counts.purchases, counts.creditPurchases,
          counts.purchaseReturns, counts.gtcTransfers, counts.collections,
          counts.supplierPayments}) {
        EXPECT_GT(n, 0);
    }
    EXPECT_EQ(counts.dayCloses, 365);
    // Stops the test on a mismatch, because the lookup below goes through the acknowledgements: a
    // commit that was counted but not acknowledged would not be looked for.
    ASSERT_EQ(static_cast<std::int64_t>(acks->size()), counts.commits());

    const BillingStoreSnapshot stored = readStoredYear(databasePath);
    std::set<std::string> ids;
    // The lists hold different record types, so the lambda is generic. The ids go into one common
    // set, and an acknowledgement is later looked up by id alone, whatever its kind.
    const auto addIds = [&ids](const auto& list) {
        for (const auto& record : list) {
            ids.insert(record->id);
        }
    };
    addIds(stored.bills);
    addIds(stored.salesReturns);
    addIds(stored.purchases);
    addIds(stored.purchaseReturns);
    addIds(stored.gtcTransfers);
    addIds(stored.collections);
    addIds(stored.supplierPayments);
    addIds(stored.dayCloses);
    std::size_t missing = 0;
    for (const YearAck& ack : *acks) {
        // The counter rises only for an id that is not stored, since the left side is tested
        // first. With seven missing, five are named and the check below still reports seven.
        if (!ids.contains(ack.id) && ++missing <= 5) {
            ADD_FAILURE() << "acknowledged " << ack.kind << " " << ack.id << " is not stored";
        }
    }
    EXPECT_EQ(missing, 0u);
    // The lookup above finds missing records but not surplus ones; comparing the number of bills
    // also shows a bill stored without being counted.
    EXPECT_EQ(static_cast<std::int64_t>(stored.bills.size()), counts.bills);

    const std::vector<YearViolation> violations = YearInvariants::all(stored, *facts);
    EXPECT_TRUE(violations.empty()) << describeViolations(violations);
}

// Runs `sql` on a copy of the year's database and reads the copy back.
BillingStoreSnapshot storedWith(const fs::path& database, const fs::path& copyFolder,
                                const std::string& sql) {
    fs::create_directories(copyFolder);
    const fs::path copy = copyFolder / database.filename();
    fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
    // In write-ahead mode SQLite may keep commits in the -wal file beside the database, so the
    // side files go along with the copy when they exist.
    for (const char* side : {"-wal", "-shm"}) {
        const fs::path file = database.string() + side;
        if (fs::exists(file)) {
            fs::copy_file(file, copy.string() + side, fs::copy_options::overwrite_existing);
        }
    }
    sqlite3* db = nullptr;
    // EXPECT is used throughout because the ASSERT macros return without a value and cannot stand
    // in a function that returns a snapshot.
    EXPECT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // Proves that the fault was really planted: 0 changes would mean that no record matched, and
    // the test would then judge unaltered data. More than one would plant more than the single
    // wrong figure intended.
    EXPECT_EQ(sqlite3_changes(db), 1) << sql;
    sqlite3_free(error);
    sqlite3_close(db);
    return readStoredYear(copy);
}

// Each check catches one figure planted wrong in the stored records.
TEST_F(SmallYear, EachInvariantCatchesAPlantedFault) {
    // Builds a subquery for the first matching id by sort_order, so the choice is repeatable. With
    // no match it yields NULL, the update then touches no row, and the change count in storedWith
    // reports it.
    const auto one = [](const char* table, const char* where) {
        return std::string("(SELECT id FROM ") + table + " WHERE " + where +
               " ORDER BY sort_order LIMIT 1)";
    };
    // Pairs an update of one stored figure with the name of the check that has to notice it. The
    // last entry, for example, turns bill number 3 into 2, so that 2 occurs twice.
    const struct {
        const char* name;
        std::string sql;
        const char* check;
    } faults[] = {
        {"a counter stock one unit off",
         "UPDATE billing_products SET payload = json_set(payload, '$.counterStock', "
         "json_extract(payload, '$.counterStock') + 1) WHERE id = " +
             one("billing_products", "1"),
         "stock"},
        {"a purchase line that never reached the godown",
         "UPDATE billing_purchases SET payload = json_set(payload, '$.items[0].quantity', "
         "json_extract(payload, '$.items[0].quantity') + 5) WHERE id = " +
             one("billing_purchases", "json_extract(payload, '$.stockLocation') = 'godown'"),
         "stock"},
        {"a supplier paid far beyond the invoices",
         "UPDATE billing_supplier_payments SET payload = json_set(payload, '$.amount', "
         "10000000) WHERE id = " +
             one("billing_supplier_payments", "1"),
         "supplier ledger"},
        {"a collection larger than the borrower owed",
         "UPDATE billing_collections SET payload = json_set(payload, '$.amount', 10000000) "
         "WHERE id = " +
             one("billing_collections", "1"),
         "borrowers"},
        {"a return on a credit bill worth more than the bill owed",
         "UPDATE billing_sales_returns SET payload = json_set(payload, '$.total', 10000000) "
         "WHERE id = " +
             one("billing_sales_returns",
                 "json_extract(payload, '$.originalBillId') IN (SELECT id FROM billing_bills "
                 "WHERE json_extract(payload, '$.status') = 'unpaid')"),
         "borrowers"},
        {"a paid bill short of its total",
         "UPDATE billing_bills SET payload = json_set(payload, '$.cashPaid', "
         "json_extract(payload, '$.cashPaid') - 5) WHERE id = " +
             one("billing_bills", "json_extract(payload, '$.cashPaid') > 10"),
         "bill payments"},
        {"a stored bill the reports leave out",
         "UPDATE billing_bills SET payload = json_set(payload, '$.status', 'saved') WHERE id "
         "= " +
             one("billing_bills", "json_extract(payload, '$.status') = 'paid'"),
         "reports"},
        {"a bill number used twice",
         "UPDATE billing_bills SET payload = json_set(payload, '$.billNumber', 2) WHERE "
         "json_extract(payload, '$.billNumber') = 3",
         "bill numbers"},
    };
    int copy = 0;
    // A new numbered folder per fault, copy-1, copy-2 and so on, starts from the unaltered year,
    // so one fault cannot be caught by the traces of an earlier one.
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        const BillingStoreSnapshot stored = storedWith(
            databasePath,
            fs::path(folder->path().toStdString()) / ("copy-" + std::to_string(++copy)), fault.sql);
        const std::vector<YearViolation> violations = YearInvariants::all(stored, *facts);
        bool caught = false;
        for (const YearViolation& v : violations) {
            // The expected check has to be among the violations but need not be alone, as one
            // wrong figure can upset several checks.
            caught = caught || v.check == fault.check;
        }
        EXPECT_TRUE(caught) << "found instead:\n" << describeViolations(violations);
    }
}

// Each list's records as their JSON texts, in a fixed order: a restored
// store may return records of equal dates in another order.
std::vector<std::vector<std::string>> recordTexts(const BillingStoreSnapshot& store) {
    // The outer vector follows the order in which forEachList visits the lists and is not sorted,
    // so records of one kind are compared with the same kind in the other store.
    std::vector<std::vector<std::string>> out;
    store.forEachList([&out](const char*, const auto& list) {
        std::vector<std::string> texts;
        for (const auto& record : list) {
            texts.push_back(writeJson(record->toJson()));
        }
        std::sort(texts.begin(), texts.end());
        out.push_back(std::move(texts));
    });
    return out;
}

// Every backup the program writes restores: the year's own automatic backup,
// larger than the size up to which any JSON file is read in full (set low
// here in place of its 256 MiB, which a year of a busy shop passes), reads
// back record for record and restores into a new database whole.
TEST_F(SmallYear, ItsOwnAutomaticBackupRestoresWholeAboveTheReadLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    const testing::ScopedHome home(root / "home");
    // This local snapshot hides the fixture's static member of the same name, which is already
    // reset by the time a test runs.
    const BillingStoreSnapshot year = readStoredYear(databasePath);
    SettingsStore settings(root / SettingsStore::kFileName);
    BillingBackupService backups(settings);
    const std::optional<fs::path> file = testing::run(backups.createDailyAutoBackupIfNeeded(year));
    ASSERT_TRUE(file.has_value());
    // A quarter of the real size puts the file above the limit however large it is: a backup of 8
    // MB gets a limit of 2 MB.
    const std::uintmax_t readLimit = fs::file_size(*file) / 4;

    BillingBackupPreview preview =
        testing::run(BillingBackupService::previewFile(*file, readLimit));
    EXPECT_EQ(preview.source, "auto_daily");
    EXPECT_EQ(preview.summary, BillingBackupSummary::fromSnapshot(year));
    // Compares the whole snapshot with its order, unlike the comparison after the restore. It has
    // to come before the save, which moves the data out of the preview.
    EXPECT_EQ(writeJson(preview.data.toJson()), writeJson(year.toJson()));

    BillingStoreService restored(settings);
    restored.selectDatabasePath(root / "restored.db");
    testing::run(restored.save(std::move(preview.data), true));
    // The store is closed before its file is read again, so the comparison uses what reached the
    // database and not what the service holds in memory.
    testing::run(restored.close());
    const BillingStoreSnapshot back = readStoredYear(root / "restored.db");
    // Compared on its own because recordTexts covers just the record lists.
    EXPECT_EQ(back.nextBillNumber, year.nextBillNumber);
    EXPECT_EQ(recordTexts(back), recordTexts(year));
}

}  // namespace
}  // namespace lumbrisk::year
