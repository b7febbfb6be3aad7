// Store benchmarks on one store of 100k products and 100k bills, each beside
// a baseline measured in the same run:
//   (a) essential load (100k products) against bare SQLite reading the same
//       rows and parsing their payloads on the same number of threads;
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

constexpr int kRecords = 100000;

template <typename T>
T runTask(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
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
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

void runVoid(QCoro::Task<void> task) {
    auto wrapped = [&]() -> QCoro::Task<int> {
        co_await task;
        co_return 0;
    };
    runTask(wrapped());
}

// The bare connection, plus a read-and-parse of a table's payloads: the best
// plain code doing a load's reading and parsing, so the store's figures show
// what building records and keeping them in order cost on top.
class Bare : public BareSqlite {
public:
    using BareSqlite::BareSqlite;
    // Reads the payloads of a table into one buffer reused from table to
    // table and run to run, and parses each with the flat tape the store
    // reads with, on as many threads as the store would use, each reusing
    // its own tape.
    std::size_t readAndParse(const char* table) {
        sqlite3_stmt* statement = prepare((std::string("SELECT payload FROM ") + table).c_str());
        _text.clear();
        _spans.clear();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
            _spans.emplace_back(_text.size(), size);
            _text.append(data, size);
        }
        sqlite3_finalize(statement);
        const std::size_t threads = payloadDecodeThreads(_spans.size());
        if (_tapes.size() < threads) {
            _tapes.resize(threads);
        }
        std::vector<std::size_t> parsed(threads, 0);
        const std::size_t chunk = (_spans.size() + threads - 1) / threads;
        const auto parseRange = [&](std::size_t t) {
            JsonTape& tape = _tapes[t];
            const std::size_t last = std::min(_spans.size(), (t + 1) * chunk);
            for (std::size_t i = t * chunk; i < last; ++i) {
                const std::string_view payload =
                    std::string_view(_text).substr(_spans[i].first, _spans[i].second);
                parsed[t] += tape.read(payload) && tape.root().is_object() ? 1 : 0;
            }
        };
        std::vector<std::thread> workers;
        for (std::size_t t = 1; t < threads; ++t) {
            workers.emplace_back(parseRange, t);
        }
        parseRange(0);
        for (auto& worker : workers) {
            worker.join();
        }
        std::size_t total = 0;
        for (const std::size_t n : parsed) {
            total += n;
        }
        return total;
    }

private:
    std::string _text;
    std::vector<std::pair<std::size_t, std::size_t>> _spans;
    std::vector<JsonTape> _tapes;
};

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
        BillingStoreSnapshot snapshot = runTask(store->load(BillingStoreLoadScope::full));
        addBenchRecords(snapshot, kRecords);
        const Timestamp start = benchBillStart();
        runTask(store->save(snapshot));
        nextTime = start.addSeconds((kRecords + 1) * 600);
        runVoid(store->close());
        std::filesystem::copy_file(storeDb, bareCopy);
    }
    void use(const std::filesystem::path& path) {
        runVoid(store->close());
        store->selectDatabasePath(path);
    }
};

Fixture* gFixture = nullptr;

void BM_a_EssentialLoad100kProducts_Store(benchmark::State& state) {
    gFixture->use(gFixture->storeDb);
    for (auto _ : state) {
        auto s = runTask(gFixture->store->load(BillingStoreLoadScope::essential));
        if (s.products.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_a_EssentialLoad100kProducts_Bare(benchmark::State& state) {
    Bare bare(gFixture->storeDb);
    for (auto _ : state) {
        std::size_t n = bare.readAndParse("billing_products");
        n += bare.readAndParse("billing_parties");
        n += bare.readAndParse("billing_party_deletion_requests");
        n += bare.readAndParse("billing_drafts");
        if (n != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_b_FullLoad100kProducts100kBills_Store(benchmark::State& state) {
    gFixture->use(gFixture->storeDb);
    for (auto _ : state) {
        auto s = runTask(gFixture->store->load(BillingStoreLoadScope::full));
        if (s.bills.size() < kRecords || s.products.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_b_FullLoad100kProducts100kBills_Bare(benchmark::State& state) {
    Bare bare(gFixture->storeDb);
    for (auto _ : state) {
        std::size_t n = 0;
        for (const char* table :
             {"billing_products", "billing_parties", "billing_party_deletion_requests",
              "billing_bills", "billing_sales_returns", "billing_drafts", "billing_purchases",
              "billing_purchase_returns", "billing_collections", "billing_expenses",
              "billing_supplier_payments", "billing_day_closes", "billing_staff_shifts",
              "billing_gtc_transfers", "billing_stock_movements", "billing_kot_cancel_logs",
              "billing_product_logs"}) {
            n += bare.readAndParse(table);
        }
        if (n < 2 * kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_c_SaveOneBillWith100kHistory_Store(benchmark::State& state) {
    gFixture->use(gFixture->storeDb);
    BillingStoreSnapshot snapshot = runTask(gFixture->store->load(BillingStoreLoadScope::full));
    for (auto _ : state) {
        state.PauseTiming();
        BillingStoreSnapshot next = snapshot;
        gFixture->nextTime = gFixture->nextTime.addSeconds(60);
        next.bills.insert(next.bills.begin(), std::make_shared<const BillingBill>(benchBill(
                                                  next.nextBillNumber, gFixture->nextTime)));
        next.nextBillNumber += 1;
        state.ResumeTiming();
        snapshot = runTask(gFixture->store->save(std::move(next)));
    }
}

void BM_c_SaveOneBillWith100kHistory_Bare(benchmark::State& state) {
    Bare bare(gFixture->bareCopy);
    sqlite3_stmt* insert = bare.prepare(
        "INSERT OR REPLACE INTO billing_bills (id, sort_order, bill_number, created_at, status, "
        "party_id, payload) VALUES (?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* meta =
        bare.prepare("INSERT OR REPLACE INTO billing_meta (key, value) VALUES (?, ?)");
    std::int64_t number = kRecords + 1000000;
    std::int64_t revision = 1000;
    Timestamp time = Timestamp::local(2030, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        const BillingBill bill = benchBill(++number, time = time.addSeconds(60));
        state.ResumeTiming();
        const std::string payload = writeJson(bill.toJson());
        const std::string created = bill.createdAt.toText();
        bare.exec("BEGIN IMMEDIATE");
        sqlite3_bind_text(insert, 1, bill.id.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, 0);
        sqlite3_bind_int64(insert, 3, bill.billNumber);
        sqlite3_bind_text(insert, 4, created.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, bill.status.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_text(insert, 7, payload.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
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
            std::filesystem::remove(path.string() + suffix);
        }
    }
};

WholeStoreWrite* gWrite = nullptr;
const BillingStoreSnapshot* gSmallStore = nullptr;
const BillingStoreSnapshot* gLargeStore = nullptr;

void BM_d_WholeStoreWrite_Small(benchmark::State& state) {
    for (auto _ : state) {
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
        asMedian(benchmark::RegisterBenchmark(name, fn), 1, 3);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double smallTime = reporter.medians["d_WholeStoreWrite/small"];
    const double largeTime = reporter.medians["d_WholeStoreWrite/large"];
    if (smallTime > 0 && largeTime > 0) {
        std::printf(
            "\nMedians of 3 runs: whole-store write %d+%d %.0f ms, %d+%d %.0f ms: %.1fx for "
            "%.0fx the records (linear: equal)\n",
            small, small, smallTime, large, large, largeTime, largeTime / smallTime,
            static_cast<double>(large) / small);
    }
    benchmark::Shutdown();
    runVoid(write.store->close());
    return 0;
}

// The peak resident memory of this process so far, in MB.
double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// A fresh process that loads the whole store once and prints its peak.
int fullLoadPeakChild(const char* database) {
    QTemporaryDir dir;
    SettingsStore settings(std::filesystem::path(dir.path().toStdString()) / "settings.json");
    BillingStoreService service(settings);
    service.selectDatabasePath(database);
    const auto store = runTask(service.load(BillingStoreLoadScope::full));
    std::printf("peak %.1f\n", peakResidentMegabytes());
    const bool complete = store.products.size() == kRecords && store.bills.size() >= kRecords;
    runVoid(service.close());
    return complete ? 0 : 1;
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    if (argc == 3 && std::string(argv[1]) == "--full-load-peak") {
        QCoreApplication app(argc, argv);
        return fullLoadPeakChild(argv[2]);
    }
    QCoreApplication app(argc, argv);
    // Store and bare runs take turns, so a busy machine slows both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    std::optional<std::pair<int, int>> writeSizes;
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        const std::string arg = *it;
        if (arg.rfind("--whole-store-write=", 0) == 0) {
            const std::string sizes = arg.substr(20);
            const std::size_t comma = sizes.find(',');
            writeSizes.emplace(std::stoi(sizes.substr(0, comma)),
                               std::stoi(sizes.substr(comma + 1)));
            args.erase(it);
            break;
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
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
    add("a_EssentialLoad100kProducts/bare", BM_a_EssentialLoad100kProducts_Bare, 1);
    add("b_FullLoad100kProducts100kBills/store", BM_b_FullLoad100kProducts100kBills_Store, 1);
    add("b_FullLoad100kProducts100kBills/bare", BM_b_FullLoad100kProducts100kBills_Bare, 1);
    add("c_SaveOneBillWith100kHistory/store", BM_c_SaveOneBillWith100kHistory_Store, 20);
    add("c_SaveOneBillWith100kHistory/bare", BM_c_SaveOneBillWith100kHistory_Bare, 20);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs:\n");
    for (const char* name : {"a_EssentialLoad100kProducts", "b_FullLoad100kProducts100kBills",
                             "c_SaveOneBillWith100kHistory"}) {
        const std::string base = name;
        const double storeTime = reporter.medianOf(base + "/store");
        const double bareTime = reporter.medianOf(base + "/bare");
        if (storeTime > 0 && bareTime > 0) {
            std::printf("%-34s store %9.2f ms  bare %9.2f ms  ratio %.2fx\n", name, storeTime,
                        bareTime, storeTime / bareTime);
        }
    }
    std::printf("aims: (a) <= 1.3x, (c) <= 2x\n");
    const ChildFigureMedians peak =
        childFigureMedians(argv[0], {"--full-load-peak", fixture.storeDb.string()}, 5);
    if (peak.answered > 0) {
        std::printf(
            "full load in a fresh process, peak resident memory: median %.0f MB of %zu "
            "runs (aim: below 300 MB)\n",
            peak.figure("peak"), peak.answered);
    }
    benchmark::Shutdown();
    runVoid(gFixture->store->close());
    return 0;
}
