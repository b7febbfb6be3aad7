// A year of a shop's business at full size (365 business days, about 100k
// bills, with the returns, purchases, transfers, collections, payments and
// day closes around them), played through Billing Mode's controllers on the
// real store; then every invariant of the year is checked over the stored
// records, and a violation fails the run.
//
// Figures: the year's wall time, commits per second and the process's peak
// memory, beside a baseline measured in the same run: bare SQLite (WAL,
// synchronous=FULL) writing one row of a stored bill's size per transaction,
// as many transactions as the year's commits and open-bill writes. The ratio
// is the year's time over the baseline's.
//
//   year_bench [--year_days=N] [--year_bills_per_day=N] [benchmark flags]

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bare_sqlite.h"
#include "year/year_invariants.h"
#include "year/year_simulation.h"

namespace lumbrisk::year {
namespace {

struct YearRun {
    YearConfig config;
    YearCounts counts;
    double seconds = 0;
    long peakKiB = 0;
    std::size_t violations = 0;
    std::string error;
    double baselineSeconds = 0;
};

YearRun gRun;

long peakMemoryKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Year_Simulation(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir folder;
        YearFacts facts;
        std::filesystem::path database;
        try {
            YearSimulation year(gRun.config, folder.path().toStdString());
            const auto start = std::chrono::steady_clock::now();
            year.run();
            gRun.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            gRun.counts = year.counts();
            facts = YearFacts{year.openingStock(), year.firstDay(), year.lastDay()};
            database = year.databasePath();
        } catch (const std::exception& e) {
            gRun.error = e.what();
            state.SkipWithError(gRun.error.c_str());
            return;
        }
        gRun.peakKiB = peakMemoryKiB();
        state.SetIterationTime(gRun.seconds);
        state.PauseTiming();
        const std::vector<YearViolation> violations =
            YearInvariants::all(readStoredYear(database), facts);
        gRun.violations = violations.size();
        if (!violations.empty()) {
            std::fprintf(stderr, "The year broke %zu invariants:\n%s", violations.size(),
                         describeViolations(violations).c_str());
            state.SkipWithError("invariants violated");
        }
        state.ResumeTiming();
    }
    state.counters["commits_per_s"] =
        static_cast<double>(gRun.counts.commits()) / std::max(gRun.seconds, 1e-9);
    state.counters["bills"] = static_cast<double>(gRun.counts.bills);
    state.counters["peak_MiB"] = static_cast<double>(gRun.peakKiB) / 1024.0;
}

// As many transactions as the year wrote, one row each, of a stored bill's
// size.
void BM_Year_BareSqlite(benchmark::State& state) {
    const std::int64_t transactions = gRun.counts.commits() + gRun.counts.draftWrites;
    const std::string payload(900, 'x');
    for (auto _ : state) {
        QTemporaryDir folder;
        BareSqlite db(std::filesystem::path(folder.path().toStdString()) / "bare.db");
        db.exec("CREATE TABLE rows (id INTEGER PRIMARY KEY, sort_order INTEGER, payload TEXT)");
        sqlite3_stmt* insert = db.prepare("INSERT INTO rows (sort_order, payload) VALUES (?, ?)");
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < transactions; ++i) {
            db.exec("BEGIN");
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_text(insert, 2, payload.data(), static_cast<int>(payload.size()),
                              SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(db.db()));
                break;
            }
            sqlite3_reset(insert);
            db.exec("COMMIT");
        }
        gRun.baselineSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(gRun.baselineSeconds);
        sqlite3_finalize(insert);
    }
    state.counters["transactions"] = static_cast<double>(transactions);
}

// Takes --year_days=N and --year_bills_per_day=N out of the arguments.
std::vector<char*> readYearArguments(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--year_days=", 12) == 0) {
            gRun.config.days = std::atoi(arg + 12);
        } else if (std::strncmp(arg, "--year_bills_per_day=", 21) == 0) {
            gRun.config.billsPerDay = std::atoi(arg + 21);
        } else {
            rest.push_back(argv[i]);
        }
    }
    return rest;
}

}  // namespace
}  // namespace lumbrisk::year

int main(int argc, char** argv) {
    using namespace lumbrisk::year;
    // The year's days are local days: pinned, as the tests pin them.
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    QCoreApplication app(argc, argv);
    std::vector<char*> args = readYearArguments(argc, argv);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::fprintf(stderr, "Playing %d days of %d bills...\n", gRun.config.days,
                 gRun.config.billsPerDay);
    for (const auto& [name, fn] : {std::pair{"year/simulation", &BM_Year_Simulation},
                                   std::pair{"year/bare_sqlite", &BM_Year_BareSqlite}}) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kSecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const YearCounts& c = gRun.counts;
    std::printf("\nThe year: %d days, %.1f s, %.0f commits/s, peak memory %.1f MiB\n",
                gRun.config.days, gRun.seconds,
                static_cast<double>(c.commits()) / std::max(gRun.seconds, 1e-9),
                static_cast<double>(gRun.peakKiB) / 1024.0);
    std::printf("  bills %lld (cash %lld, UPI %lld, split %lld, credit %lld)\n",
                static_cast<long long>(c.bills), static_cast<long long>(c.cashBills),
                static_cast<long long>(c.upiBills), static_cast<long long>(c.splitBills),
                static_cast<long long>(c.creditBills));
    std::printf(
        "  sales returns %lld, exchanges %lld, purchases %lld (credit %lld), purchase returns "
        "%lld, transfers %lld, collections %lld, supplier payments %lld, day closes %lld\n",
        static_cast<long long>(c.salesReturns), static_cast<long long>(c.exchanges),
        static_cast<long long>(c.purchases), static_cast<long long>(c.creditPurchases),
        static_cast<long long>(c.purchaseReturns), static_cast<long long>(c.gtcTransfers),
        static_cast<long long>(c.collections), static_cast<long long>(c.supplierPayments),
        static_cast<long long>(c.dayCloses));
    std::printf("  %lld commits and %lld open-bill writes\n", static_cast<long long>(c.commits()),
                static_cast<long long>(c.draftWrites));
    std::printf("Baseline (bare SQLite, one row per transaction, as many): %.1f s; ratio %.2f\n",
                gRun.baselineSeconds,
                gRun.baselineSeconds > 0 ? gRun.seconds / gRun.baselineSeconds : 0.0);
    if (!gRun.error.empty()) {
        std::printf("The year stopped: %s\n", gRun.error.c_str());
        return 1;
    }
    if (gRun.violations > 0) {
        std::printf("INVARIANTS VIOLATED: %zu\n", gRun.violations);
        return 1;
    }
    std::printf("Every invariant held.\n");
    return 0;
}
