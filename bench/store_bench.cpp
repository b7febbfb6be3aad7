// Store benchmarks, each beside a baseline that does the same database work
// with bare SQLite calls in the same run:
//   (a) essential load of a store with 100k products,
//   (b) full load of 100k bills,
//   (c) one bill save through the store service with 100k bills of history.
// Each runs five times, store and bare runs interleaved; the ratios of the
// medians are printed at the end. Built, not run, by the test script.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ids.h"
#include "core/json.h"
#include "platform/settings_store.h"
#include "store/billing_store_service.h"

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

BillingProduct makeProduct(int i) {
    BillingProduct p;
    p.id = newId();
    p.name = "Product " + std::to_string(i);
    p.category = "Category " + std::to_string(i % 40);
    p.barcode = "890" + std::to_string(1000000000 + i);
    p.barcodeAliases = {"A" + std::to_string(i)};
    p.salePrice = 10 + i % 500;
    p.purchasePrice = 8 + i % 400;
    p.counterStock = i % 90;
    p.godownStock = i % 200;
    p.taxCategory = "gst";
    p.taxRate = 5;
    p.hsnCode = "2106";
    return p;
}

BillingBill makeBill(std::int64_t number, const Timestamp& createdAt) {
    BillingBill b;
    b.id = newId();
    b.billNumber = number;
    b.slotNumber = 1;
    b.createdAt = createdAt;
    for (int line = 0; line < 3; ++line) {
        BillingBillItem item;
        item.productId = "p" + std::to_string(line);
        item.productName = "Item " + std::to_string(line);
        item.quantity = 1 + line;
        item.rate = 25.5 + line;
        item.taxCategory = "gst";
        item.taxRate = 5;
        item.taxableValue = 24.29;
        item.taxAmount = 1.21;
        b.items.push_back(item);
    }
    b.subtotal = 160.5;
    b.total = 160.5;
    b.status = "paid";
    b.cashPaid = 160.5;
    b.paidAt = createdAt;
    return b;
}

// A bare connection with the store's settings.
class Bare {
public:
    explicit Bare(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &_db) != SQLITE_OK) {
            throw std::runtime_error("open failed");
        }
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
    }
    ~Bare() { sqlite3_close(_db); }
    void exec(const char* sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(_db));
        }
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(_db));
        }
        return statement;
    }
    // Reads key and payload rows in order and decodes each payload.
    template <typename R>
    std::size_t readAndDecode(const char* sql) {
        sqlite3_stmt* statement = prepare(sql);
        std::vector<std::shared_ptr<const R>> records;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            const std::string payload(text,
                                      static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
            const auto json = parseJson(payload);
            records.push_back(std::make_shared<const R>(R::fromJson(*json)));
        }
        sqlite3_finalize(statement);
        return records.size();
    }
    sqlite3* db() { return _db; }

private:
    sqlite3* _db = nullptr;
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<BillingStoreService> store;
    std::filesystem::path productsDb;
    std::filesystem::path billsDb;
    std::filesystem::path bareCopy;
    BillingStoreSnapshot history;  // the loaded 100k bills store
    Timestamp nextTime;

    Fixture() {
        const std::filesystem::path root = dir.path().toStdString();
        settings = std::make_unique<SettingsStore>(root / "settings.json");
        store = std::make_unique<BillingStoreService>(*settings);
        productsDb = root / "products.db";
        billsDb = root / "bills.db";
        bareCopy = root / "bare.db";

        use(productsDb);
        BillingStoreSnapshot products = runTask(store->load(BillingStoreLoadScope::full));
        for (int i = 0; i < kRecords; ++i) {
            products.products.push_back(std::make_shared<const BillingProduct>(makeProduct(i)));
        }
        runTask(store->save(products));

        use(billsDb);
        BillingStoreSnapshot bills = runTask(store->load(BillingStoreLoadScope::full));
        const Timestamp start = Timestamp::local(2024, 1, 1, 9);
        for (int i = kRecords; i >= 1; --i) {
            bills.bills.push_back(
                std::make_shared<const BillingBill>(makeBill(i, start.addSeconds(i * 600))));
        }
        bills.nextBillNumber = kRecords + 1;
        runTask(store->save(bills));
        nextTime = start.addSeconds((kRecords + 1) * 600);
        runVoid(store->close());
        std::filesystem::copy_file(billsDb, bareCopy);
    }
    void use(const std::filesystem::path& path) {
        runVoid(store->close());
        store->selectDatabasePath(path);
    }
};

Fixture* gFixture = nullptr;

void BM_a_EssentialLoad100kProducts_Store(benchmark::State& state) {
    gFixture->use(gFixture->productsDb);
    for (auto _ : state) {
        auto s = runTask(gFixture->store->load(BillingStoreLoadScope::essential));
        if (s.products.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_a_EssentialLoad100kProducts_Bare(benchmark::State& state) {
    Bare bare(gFixture->productsDb);
    for (auto _ : state) {
        std::size_t n = bare.readAndDecode<BillingProduct>(
            "SELECT id, payload FROM billing_products ORDER BY sort_order ASC");
        n += bare.readAndDecode<BillingParty>(
            "SELECT id, payload FROM billing_parties ORDER BY sort_order ASC");
        n += bare.readAndDecode<BillingPartyDeletionRequest>(
            "SELECT party_id, payload FROM billing_party_deletion_requests ORDER BY sort_order "
            "ASC");
        n += bare.readAndDecode<BillingDraft>(
            "SELECT slot_number, payload FROM billing_drafts ORDER BY sort_order ASC");
        benchmark::DoNotOptimize(n);
    }
}

void BM_b_FullLoad100kBills_Store(benchmark::State& state) {
    gFixture->use(gFixture->billsDb);
    for (auto _ : state) {
        auto s = runTask(gFixture->store->load(BillingStoreLoadScope::full));
        if (s.bills.size() < kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

void BM_b_FullLoad100kBills_Bare(benchmark::State& state) {
    Bare bare(gFixture->billsDb);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bare.readAndDecode<BillingBill>(
            "SELECT id, payload FROM billing_bills ORDER BY created_at DESC, bill_number DESC"));
    }
}

void BM_c_SaveOneBillWith100kHistory_Store(benchmark::State& state) {
    gFixture->use(gFixture->billsDb);
    BillingStoreSnapshot snapshot = runTask(gFixture->store->load(BillingStoreLoadScope::full));
    for (auto _ : state) {
        state.PauseTiming();
        BillingStoreSnapshot next = snapshot;
        gFixture->nextTime = gFixture->nextTime.addSeconds(60);
        next.bills.insert(next.bills.begin(), std::make_shared<const BillingBill>(makeBill(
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
        const BillingBill bill = makeBill(++number, time = time.addSeconds(60));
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

// Keeps each benchmark's median real time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> medians;
};

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    QCoreApplication app(argc, argv);
    // Store and bare runs take turns, so a busy machine slows both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::fprintf(stderr, "Preparing 100k products and 100k bills...\n");
    Fixture fixture;
    gFixture = &fixture;

    const auto add = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("a_EssentialLoad100kProducts/store", BM_a_EssentialLoad100kProducts_Store, 1);
    add("a_EssentialLoad100kProducts/bare", BM_a_EssentialLoad100kProducts_Bare, 1);
    add("b_FullLoad100kBills/store", BM_b_FullLoad100kBills_Store, 1);
    add("b_FullLoad100kBills/bare", BM_b_FullLoad100kBills_Bare, 1);
    add("c_SaveOneBillWith100kHistory/store", BM_c_SaveOneBillWith100kHistory_Store, 20);
    add("c_SaveOneBillWith100kHistory/bare", BM_c_SaveOneBillWith100kHistory_Bare, 20);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs:\n");
    for (const char* name :
         {"a_EssentialLoad100kProducts", "b_FullLoad100kBills", "c_SaveOneBillWith100kHistory"}) {
        const std::string base = name;
        double storeTime = 0;
        double bareTime = 0;
        for (const auto& [key, value] : reporter.medians) {
            if (key.rfind(base + "/store", 0) == 0) {
                storeTime = value;
            } else if (key.rfind(base + "/bare", 0) == 0) {
                bareTime = value;
            }
        }
        if (storeTime > 0 && bareTime > 0) {
            std::printf("%-32s store %9.2f ms  bare %9.2f ms  ratio %.2fx\n", name, storeTime,
                        bareTime, storeTime / bareTime);
        }
    }
    benchmark::Shutdown();
    runVoid(gFixture->store->close());
    return 0;
}
