// Store benchmarks on one store of 100k products and 100k bills, each beside
// a baseline measured in the same run:
//   (a) essential load (100k products) against the better of two bare reads
//       of the same rows, each parsing the payloads on the same number of
//       threads as the store (bare_load.h): one connection streaming batches
//       to parse threads, and one connection per thread over a rowid range;
//   (b) full load against the same read-and-parse of every table, and the
//       peak memory of a fresh process that does the full load alone;
//   (c) one bill save with 100k bills of history against a bare SQLite
//       transaction writing the same rows.
// With `--whole-store-write=SMALL,LARGE` it measures instead (d) a whole-store
// write (a restore: the snapshot saved into a new database) of SMALL products
// and SMALL bills beside one of LARGE and LARGE, interleaved, and prints how
// many times longer the larger takes.
// Each runs five times, store and bare runs interleaved; the medians and
// their ratios are printed at the end. Built, not run, by the test script.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bare_load.h"
#include "bare_sqlite.h"
#include "bench_store_records.h"
#include "bench_support.h"
#include "core/ids.h"
#include "core/json.h"
#include "core/json_tape.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_store_service.h"
#include "store/persistence/stored_payload.h"

namespace lumbrisk {
namespace {

// Used for products and for bills alike, and by the count checks in the benchmarks, so the fixture
// and the checks move together.
constexpr int kRecords = 100000;

template <typename T>
T runTask(QCoro::Task<T> task) {
    // An optional, so that T needs no default constructor; it stays empty if the task throws.
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    // The coroutine refers to the locals of this function. That holds because the function does
    // not return before `done` is set.
    auto wait = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto waiting = wait();
    // A task that finishes without suspending has already called `quit`, which does nothing on a
    // loop that is not running. Entering the loop then would wait forever.
    if (!done) {
        loop.exec();
    }
    // The exception is carried out of the coroutine and thrown again to the caller. This must come
    // before the return, as `value` is empty in that case.
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

void runVoid(QCoro::Task<void> task) {
    // There is no std::optional<void>, so the task is wrapped in one that returns an int nobody
    // reads.
    auto wrapped = [&]() -> QCoro::Task<int> {
        co_await task;
        co_return 0;
    };
    runTask(wrapped());
}

// The members are destroyed from last to first: the bare loads, then the store, then the settings
// it was built on, and last the directory with the files they all use.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<BillingStoreService> store;
    std::filesystem::path storeDb;
    std::filesystem::path bareCopy;
    Timestamp nextTime;

    Fixture() {
        const std::filesystem::path root = dir.path().toStdString();
        settings = std::make_unique<SettingsStore>(root / "settings.json");
        store = std::make_unique<BillingStoreService>(*settings);
        storeDb = root / "store.db";
        bareCopy = root / "bare.db";

        use(storeDb);
        // Starts from what the store itself loads for a new database and adds the records to that,
        // so the snapshot has the form a save expects.
        BillingStoreSnapshot snapshot = runTask(store->load(BillingStoreLoadScope::full));
        addBenchRecords(snapshot, kRecords);
        const Timestamp start = benchBillStart();
        runTask(store->save(snapshot));
        // 100,001 × 600 is 60,000,600 seconds, about 694 days after `start`. Each measured save
        // then moves on by a minute.
        nextTime = start.addSeconds((kRecords + 1) * 600);
        // Closed before the copy, because copy_file takes this one file only and would miss pages
        // still in a write-ahead log beside it.
        runVoid(store->close());
        std::filesystem::copy_file(storeDb, bareCopy);
    }
    // Closes whatever is open before the path changes. The benchmarks call it ahead of their loop,
    // which also reopens the store after the constructor has closed it.
    void use(const std::filesystem::path& path) {
        runVoid(store->close());
        store->selectDatabasePath(path);
    }
    // The baselines, made on first use and kept from run to run, as the
    // store keeps its connection.
    BareStreamLoad& bareStream() {
        if (!_bareStream) {
            _bareStream = std::make_unique<BareStreamLoad>(storeDb, payloadDecodeThreads(kRecords));
        }
        return *_bareStream;
    }
    BareRangeLoad& bareRanges() {
        if (!_bareRanges) {
            _bareRanges = std::make_unique<BareRangeLoad>(storeDb, payloadDecodeThreads(kRecords));
        }
        return *_bareRanges;
    }

private:
    std::unique_ptr<BareStreamLoad> _bareStream;
    std::unique_ptr<BareRangeLoad> _bareRanges;
};

// Of these tables only the products have rows in the fixture: the bare benchmarks expect the total
// over all four to be exactly `kRecords`.
const char* const kEssentialTables[] = {"billing_products", "billing_parties",
                                        "billing_party_deletion_requests", "billing_drafts"};
const char* const kAllTables[] = {
    "billing_products",        "billing_parties",           "billing_party_deletion_requests",
    "billing_bills",           "billing_sales_returns",     "billing_drafts",
    "billing_purchases",       "billing_purchase_returns",  "billing_collections",
    "billing_expenses",        "billing_supplier_payments", "billing_day_closes",
    "billing_staff_shifts",    "billing_gtc_transfers",     "billing_stock_movements",
    "billing_kot_cancel_logs", "billing_product_logs"};

// Taking the array by reference lets the compiler work out N, and the template serves both bare
// loaders. The sum of the rows lets a caller notice an incomplete read.
template <typename Load, std::size_t N>
std::size_t readAndParseAll(Load& load, const char* const (&tables)[N]) {
    std::size_t n = 0;
    for (const char* table : tables) {
        n += load.readAndParse(table);
    }
    return n;
}

// Benchmark functions get nothing but their state, so they reach the fixture through this pointer.
// `main` sets it before any of them runs and owns the object.
Fixture* gFixture = nullptr;

void BM_a_EssentialLoad100kProducts_Store(benchmark::State& state) {
    gFixture->use(gFixture->storeDb);
    for (auto _ : state) {
        auto s = runTask(gFixture->store->load(BillingStoreLoadScope::essential));
        // A load that lost records would look fast, so the count is checked and a wrong one marks
        // the run as failed.
        if (s.products.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_a_EssentialLoad100kProducts_BareStream(benchmark::State& state) {
    BareStreamLoad& bare = gFixture->bareStream();
    for (auto _ : state) {
        if (readAndParseAll(bare, kEssentialTables) != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_a_EssentialLoad100kProducts_BareRanges(benchmark::State& state) {
    BareRangeLoad& bare = gFixture->bareRanges();
    for (auto _ : state) {
        if (readAndParseAll(bare, kEssentialTables) != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_b_FullLoad100kProducts100kBills_Store(benchmark::State& state) {
    gFixture->use(gFixture->storeDb);
    for (auto _ : state) {
        auto s = runTask(gFixture->store->load(BillingStoreLoadScope::full));
        // "At least" for the bills, since the save benchmark adds to the same database and its
        // runs are interleaved with this one. The products never change, so their count must match
        // exactly.
        if (s.bills.size() < kRecords || s.products.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_b_FullLoad100kProducts100kBills_BareStream(benchmark::State& state) {
    BareStreamLoad& bare = gFixture->bareStream();
    for (auto _ : state) {
        // Products and bills together make 200,000 rows, and saved bills may have added more.
        if (readAndParseAll(bare, kAllTables) < 2 * kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_b_FullLoad100kProducts100kBills_BareRanges(benchmark::State& state) {
    BareRangeLoad& bare = gFixture->bareRanges();
    for (auto _ : state) {
        if (readAndParseAll(bare, kAllTables) < 2 * kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_c_SaveOneBillWith100kHistory_Store(benchmark::State& state) {
    gFixture->use(gFixture->storeDb);
    BillingStoreSnapshot snapshot = runTask(gFixture->store->load(BillingStoreLoadScope::full));
    for (auto _ : state) {
        state.PauseTiming();
        // The copy and the insertion at the front, which moves 100,000 pointers, are done with the
        // clock stopped. Only the save is measured.
        BillingStoreSnapshot next = snapshot;
        gFixture->nextTime = gFixture->nextTime.addSeconds(60);
        next.bills.insert(next.bills.begin(), std::make_shared<const BillingBill>(benchBill(
                                                  next.nextBillNumber, gFixture->nextTime)));
        next.nextBillNumber += 1;
        state.ResumeTiming();
        // The result becomes the base of the next pass, so every save adds exactly one bill, with
        // the next number, to what is already stored.
        snapshot = runTask(gFixture->store->save(std::move(next)));
    }
}

void BM_c_SaveOneBillWith100kHistory_Bare(benchmark::State& state) {
    // Works on the copy, so its rows never reach the database that the store benchmarks load and
    // count.
    BareSqlite bare(gFixture->bareCopy);
    sqlite3_stmt* insert = bare.prepare(
        "INSERT OR REPLACE INTO billing_bills (id, sort_order, bill_number, created_at, status, "
        "party_id, payload) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The meta rows change in place, as the store writes them.
    sqlite3_stmt* meta = bare.prepare(
        "INSERT INTO billing_meta (key, value) VALUES (?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    // Far above the numbers in the copied history: the first bill here is 1,100,001. Each run
    // starts from the same number again, and OR REPLACE lets a repeated id overwrite its row
    // instead of failing.
    std::int64_t number = kRecords + 1000000;
    std::int64_t revision = 1000;
    Timestamp time = Timestamp::local(2030, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        const BillingBill bill = benchBill(++number, time = time.addSeconds(60));
        state.ResumeTiming();
        // Writing the JSON is timed, as the store has to do it in its save too; making up the bill
        // above is not.
        const std::string payload = writeJson(bill.toJson());
        const std::string created = bill.createdAt.toText();
        // Takes the write lock at once, and puts the bill and both meta rows into one transaction
        // with a single commit.
        bare.exec("BEGIN IMMEDIATE");
        // SQLITE_STATIC means SQLite keeps the pointer without copying the text, so `bill`,
        // `created` and `payload` must live until the step is done. They last to the end of the
        // pass, and the next pass binds anew before it steps.
        sqlite3_bind_text(insert, 1, bill.id.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, 0);
        sqlite3_bind_int64(insert, 3, bill.billNumber);
        sqlite3_bind_text(insert, 4, created.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, bill.status.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_text(insert, 7, payload.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        // After the first bill, 1,100,001, this writes 1100002 as the next number and 1001 as the
        // revision.
        const std::string next = std::to_string(number + 1);
        const std::string rev = std::to_string(++revision);
        for (const auto& [key, value] :
             {std::pair<const char*, const std::string*>{"nextBillNumber", &next},
              {"snapshotRevision", &rev}}) {
            sqlite3_bind_text(meta, 1, key, -1, SQLITE_STATIC);
            sqlite3_bind_text(meta, 2, value->c_str(), -1, SQLITE_STATIC);
            sqlite3_step(meta);
            sqlite3_reset(meta);
        }
        bare.exec("COMMIT");
    }
    // The statements go before `bare` is destroyed, since SQLite does not fully close a connection
    // that still has statements.
    sqlite3_finalize(insert);
    sqlite3_finalize(meta);
}

// (d) Whole-store writes of two sizes.
struct WholeStoreWrite {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<BillingStoreService> store;
    int run = 0;

    WholeStoreWrite() {
        settings = std::make_unique<SettingsStore>(std::filesystem::path(dir.path().toStdString()) /
                                                   "settings.json");
        store = std::make_unique<BillingStoreService>(*settings);
    }
    static BillingStoreSnapshot snapshotOf(int records) {
        BillingStoreSnapshot snapshot;
        snapshot.hasFullHistory = true;
        for (int i = 0; i < records; ++i) {
            snapshot.products.push_back(std::make_shared<const BillingProduct>(benchProduct(i)));
        }
        const Timestamp start = Timestamp::local(2024, 1, 1, 9);
        // Counts down, so the newest bill comes first, the order the save benchmark keeps too.
        // With 3 records the bills are 3 at 09:03, 2 at 09:02 and 1 at 09:01, and the next number
        // is 4.
        for (int i = records; i >= 1; --i) {
            snapshot.bills.push_back(
                std::make_shared<const BillingBill>(benchBill(i, start.addSeconds(i * 60))));
        }
        snapshot.nextBillNumber = records + 1;
        return snapshot;
    }
    // Saves `snapshot` as a restore does into a database of its own; the
    // file is removed afterwards, untimed.
    void write(benchmark::State& state, const BillingStoreSnapshot& snapshot) {
        const std::filesystem::path root = dir.path().toStdString();
        const std::filesystem::path path = root / ("restore" + std::to_string(++run) + ".db");
        runVoid(store->close());
        store->selectDatabasePath(path);
        state.ResumeTiming();
        runTask(store->save(snapshot, true));
        runVoid(store->close());
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            // Removing a file that does not exist is no error, so it does not matter whether the
            // log files are still there after the close.
            std::filesystem::remove(path.string() + suffix);
        }
    }
};

WholeStoreWrite* gWrite = nullptr;
const BillingStoreSnapshot* gSmallStore = nullptr;
const BillingStoreSnapshot* gLargeStore = nullptr;

void BM_d_WholeStoreWrite_Small(benchmark::State& state) {
    for (auto _ : state) {
        // `write` starts and stops the clock around its own work, so the loop hands it over
        // stopped and starts it again before the pass ends, as the library expects.
        state.PauseTiming();
        gWrite->write(state, *gSmallStore);
        state.ResumeTiming();
    }
}

void BM_d_WholeStoreWrite_Large(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        gWrite->write(state, *gLargeStore);
        state.ResumeTiming();
    }
}

int runWholeStoreWrites(int small, int large) {
    std::fprintf(stderr, "Preparing %d+%d and %d+%d records...\n", small, small, large, large);
    WholeStoreWrite write;
    gWrite = &write;
    // Both snapshots are made once and live until this function returns. The global pointers to
    // them are used only by the benchmarks run below.
    const BillingStoreSnapshot smallStore = WholeStoreWrite::snapshotOf(small);
    const BillingStoreSnapshot largeStore = WholeStoreWrite::snapshotOf(large);
    gSmallStore = &smallStore;
    gLargeStore = &largeStore;
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> benchmarks[] = {
        {"d_WholeStoreWrite/small", BM_d_WholeStoreWrite_Small},
        {"d_WholeStoreWrite/large", BM_d_WholeStoreWrite_Large},
    };
    for (const auto& [name, fn] : benchmarks) {
        // One iteration per run and three runs, fewer than for the other benchmarks.
        asMedian(benchmark::RegisterBenchmark(name, fn), 1, 3);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double smallTime = reporter.medians["d_WholeStoreWrite/small"];
    const double largeTime = reporter.medians["d_WholeStoreWrite/large"];
    // A filter may have left one of the two out; then there is no ratio to print.
    if (smallTime > 0 && largeTime > 0) {
        std::printf(
            "\nMedians of 3 runs: whole-store write %d+%d %.0f ms, %d+%d %.0f ms: %.1fx for "
            "%.0fx the records (linear: equal)\n",
            small, small, smallTime, large, large, largeTime, largeTime / smallTime,
            static_cast<double>(large) / small);
    }
    benchmark::Shutdown();
    // The store closes while its temporary directory still exists; `write` removes the directory
    // on return.
    runVoid(write.store->close());
    return 0;
}

// The peak resident memory of this process so far, in MB.
double peakResidentMegabytes() {
    // Where this file does not exist the loop reads nothing and the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of the label. stod passes over the blanks and stops before
            // the unit, so 307200 kB gives 300.0.
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// A fresh process that loads the whole store once and prints its peak.
int fullLoadPeakChild(const char* database) {
    QTemporaryDir dir;
    // Settings in a directory of its own, so a child shares nothing with its parent but the
    // database.
    SettingsStore settings(std::filesystem::path(dir.path().toStdString()) / "settings.json");
    BillingStoreService service(settings);
    service.selectDatabasePath(database);
    const auto store = runTask(service.load(BillingStoreLoadScope::full));
    // Printed before the close, so the figure covers the load and not the work of closing.
    std::printf("peak %.1f\n", peakResidentMegabytes());
    const bool complete = store.products.size() == kRecords && store.bills.size() >= kRecords;
    runVoid(service.close());
    // The peak is printed even after an incomplete load; the exit code 1 tells the two cases
    // apart.
    return complete ? 0 : 1;
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    // Checked before anything else: a child that built the fixture would count those records in
    // its peak and start children of its own.
    if (argc == 3 && std::string(argv[1]) == "--full-load-peak") {
        QCoreApplication app(argc, argv);
        return fullLoadPeakChild(argv[2]);
    }
    QCoreApplication app(argc, argv);
    // Store and bare runs take turns, so a busy machine slows both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Goes right behind the program name, ahead of the user's own flags. `args` holds only a
    // pointer, so `interleave` must live as long as the arguments are read.
    args.insert(args.begin() + 1, interleave.data());
    std::optional<std::pair<int, int>> writeSizes;
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        const std::string arg = *it;
        if (arg.rfind("--whole-store-write=", 0) == 0) {
            // The prefix is 20 characters long. "1000,10000" has its comma at 4 and gives 1000 and
            // 10000. Without a comma, `npos + 1` wraps to 0 and both sizes become the whole
            // number; text that is no number makes stoi throw.
            const std::string sizes = arg.substr(20);
            const std::size_t comma = sizes.find(',');
            writeSizes.emplace(std::stoi(sizes.substr(0, comma)),
                               std::stoi(sizes.substr(comma + 1)));
            // The flag is this program's own, so it is removed before the library reads the rest.
            // Erasing invalidates the iterator, hence the break.
            args.erase(it);
            break;
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Taken before the fixture is built, so this mode does not wait for 100k records it has no use
    // for.
    if (writeSizes) {
        return runWholeStoreWrites(writeSizes->first, writeSizes->second);
    }
    std::fprintf(stderr, "Preparing 100k products and 100k bills...\n");
    Fixture fixture;
    gFixture = &fixture;

    const auto add = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        asMedian(benchmark::RegisterBenchmark(name, fn), iterations);
    };
    add("a_EssentialLoad100kProducts/store", BM_a_EssentialLoad100kProducts_Store, 1);
    add("a_EssentialLoad100kProducts/bare_stream", BM_a_EssentialLoad100kProducts_BareStream, 1);
    add("a_EssentialLoad100kProducts/bare_ranges", BM_a_EssentialLoad100kProducts_BareRanges, 1);
    add("b_FullLoad100kProducts100kBills/store", BM_b_FullLoad100kProducts100kBills_Store, 1);
    add("b_FullLoad100kProducts100kBills/bare_stream",
        BM_b_FullLoad100kProducts100kBills_BareStream, 1);
    add("b_FullLoad100kProducts100kBills/bare_ranges",
        BM_b_FullLoad100kProducts100kBills_BareRanges, 1);
    // A single save is short beside a load, so each run averages 20 of them.
    add("c_SaveOneBillWith100kHistory/store", BM_c_SaveOneBillWith100kHistory_Store, 20);
    add("c_SaveOneBillWith100kHistory/bare", BM_c_SaveOneBillWith100kHistory_Bare, 20);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs (loads against the better of the two bare reads):\n");
    for (const char* name : {"a_EssentialLoad100kProducts", "b_FullLoad100kProducts100kBills",
                             "c_SaveOneBillWith100kHistory"}) {
        const std::string base = name;
        const double storeTime = reporter.medianOf(base + "/store");
        double bareTime = reporter.medianOf(base + "/bare");
        const double stream = reporter.medianOf(base + "/bare_stream");
        const double ranges = reporter.medianOf(base + "/bare_ranges");
        // The loads have two bare readers and no plain "/bare" run; the faster one becomes the
        // baseline. With 420 ms streaming and 310 ms by ranges, a store load of 620 ms gives
        // 2.00x. The saves skip this step and keep their "/bare" figure.
        if (stream > 0 && ranges > 0) {
            bareTime = std::min(stream, ranges);
            std::printf("%-34s bare stream %9.2f ms  bare ranges %9.2f ms\n", name, stream, ranges);
        }
        if (storeTime > 0 && bareTime > 0) {
            std::printf("%-34s store %9.2f ms  bare %9.2f ms  ratio %.2fx\n", name, storeTime,
                        bareTime, storeTime / bareTime);
        }
    }
    std::printf("aims: (a) <= 2x, (b) <= 2.5x, (c) <= 2x\n");
    // Starts this program again five times in its child mode. The benchmarks have raised this
    // process's own peak by now, so it could not show the cost of one load.
    const ChildFigureMedians peak =
        childFigureMedians(argv[0], {"--full-load-peak", fixture.storeDb.string()}, 5);
    if (peak.answered > 0) {
        std::printf(
            "full load in a fresh process, peak resident memory: median %.0f MB of %zu "
            "runs (aim: below 300 MB)\n",
            peak.figure("peak"), peak.answered);
    }
    benchmark::Shutdown();
    // Closes the store while the fixture's directory is still there.
    runVoid(gFixture->store->close());
    return 0;
}
