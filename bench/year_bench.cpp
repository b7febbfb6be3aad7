// A year of a shop's business at full size (365 business days, about 100k
// bills, with the returns, purchases, transfers, collections, payments and
// day closes around them), played through Billing Mode's controllers on the
// real store; then every invariant of the year is checked over the stored
// records, and a violation fails the run.
//
// Baseline, measured in the same run and interleaved with the year so both
// see the same machine: bare SQLite (WAL, synchronous=FULL) writing one row
// of a stored bill's size per transaction. After every block of commits the
// year pauses and the baseline writes as many transactions as the block
// wrote (its commits and open-bill writes). Figures: the year's wall time
// over the baseline's, and the CPU time per commit in the first and the last
// month of the year (a commit must cost its own records, not the history),
// each beside the baseline's CPU per transaction in the same month; and the
// store's -wal journal at its largest.
//
//   year_bench [--year_days=N] [--year_bills_per_day=N] [benchmark flags]

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bare_sqlite.h"
#include "year/year_invariants.h"
#include "year/year_simulation.h"

namespace lumbrisk::year {
namespace {

constexpr std::int64_t kCommitsPerBlock = 500;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall and CPU time, and how much work they paid for.
struct Spent {
    double wall = 0;
    double cpu = 0;
    std::int64_t work = 0;  // commits for the year, transactions for the baseline

    Spent& operator+=(const Spent& other) {
        wall += other.wall;
        cpu += other.cpu;
        work += other.work;
        return *this;
    }
    double cpuPerWork() const { return work > 0 ? cpu / static_cast<double>(work) : 0.0; }
};

// One block: the year's commits, then the baseline's transactions.
struct Block {
    Spent year;
    Spent bare;
};

struct YearRun {
    YearConfig config;
    YearCounts counts;
    double seconds = 0;
    long peakKiB = 0;
    // The store's -wal journal at its largest, seen after each commit.
    std::uintmax_t journalPeak = 0;
    std::size_t violations = 0;
    std::string error;
    double baselineSeconds = 0;
    std::vector<Block> blocks;
};

YearRun gRun;

long peakMemoryKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bare transactions of one row each, of a stored bill's size.
class BareWriter {
public:
    explicit BareWriter(const std::filesystem::path& path) : _db(path) {
        _db.exec("CREATE TABLE rows (id INTEGER PRIMARY KEY, sort_order INTEGER, payload TEXT)");
        _insert = _db.prepare("INSERT INTO rows (sort_order, payload) VALUES (?, ?)");
    }
    ~BareWriter() { sqlite3_finalize(_insert); }
    BareWriter(const BareWriter&) = delete;
    BareWriter& operator=(const BareWriter&) = delete;

    void write(std::int64_t transactions) {
        for (std::int64_t i = 0; i < transactions; ++i) {
            _db.exec("BEGIN");
            sqlite3_bind_int64(_insert, 1, _next++);
            sqlite3_bind_text(_insert, 2, _payload.data(), static_cast<int>(_payload.size()),
                              SQLITE_STATIC);
            if (sqlite3_step(_insert) != SQLITE_DONE) {
                throw std::runtime_error(sqlite3_errmsg(_db.db()));
            }
            sqlite3_reset(_insert);
            _db.exec("COMMIT");
        }
    }

private:
    BareSqlite _db;
    sqlite3_stmt* _insert = nullptr;
    std::int64_t _next = 0;
    const std::string _payload = std::string(900, 'x');
};

// The blocks that hold the first (or last) twelfth of the year's commits.
Block monthOf(const std::vector<Block>& blocks, bool last) {
    std::int64_t commits = 0;
    for (const Block& block : blocks) {
        commits += block.year.work;
    }
    const std::int64_t month = std::max<std::int64_t>(1, commits / 12);
    Block sum;
    const auto add = [&](const Block& block) {
        if (sum.year.work < month) {
            sum.year += block.year;
            sum.bare += block.bare;
        }
    };
    if (last) {
        std::for_each(blocks.rbegin(), blocks.rend(), add);
    } else {
        std::for_each(blocks.begin(), blocks.end(), add);
    }
    return sum;
}

void BM_Year_Simulation(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir folder;
        YearFacts facts;
        std::filesystem::path database;
        gRun.blocks.clear();
        try {
            BareWriter bare(std::filesystem::path(folder.path().toStdString()) / "bare.db");
            YearSimulation year(gRun.config, folder.path().toStdString());
            std::int64_t commitsDone = 0;
            std::int64_t transactionsDone = 0;
            Block block;
            double wallMark = wallSeconds();
            double cpuMark = processCpuSeconds();
            // Ends the year's part of a block, writes as many bare
            // transactions as it wrote, and starts the next block.
            const auto takeTurn = [&] {
                const YearCounts& counts = year.counts();
                const std::int64_t transactions =
                    counts.commits() + counts.draftWrites - transactionsDone;
                block.year = {wallSeconds() - wallMark, processCpuSeconds() - cpuMark,
                              counts.commits() - commitsDone};
                commitsDone = counts.commits();
                transactionsDone += transactions;
                const double bareWall = wallSeconds();
                const double bareCpu = processCpuSeconds();
                bare.write(transactions);
                block.bare = {wallSeconds() - bareWall, processCpuSeconds() - bareCpu,
                              transactions};
                gRun.blocks.push_back(block);
                wallMark = wallSeconds();
                cpuMark = processCpuSeconds();
            };
            const std::filesystem::path journal = year.databasePath().string() + "-wal";
            gRun.journalPeak = 0;
            year.run([&](const YearAck&) {
                std::error_code ec;
                const std::uintmax_t size = std::filesystem::file_size(journal, ec);
                gRun.journalPeak = std::max(gRun.journalPeak, ec ? 0 : size);
                if (year.counts().commits() - commitsDone >= kCommitsPerBlock) {
                    takeTurn();
                }
            });
            takeTurn();
            gRun.counts = year.counts();
            facts = YearFacts{year.openingStock(), year.firstDay(), year.lastDay()};
            database = year.databasePath();
        } catch (const std::exception& e) {
            gRun.error = e.what();
            state.SkipWithError(gRun.error.c_str());
            return;
        }
        Block all;
        for (const Block& block : gRun.blocks) {
            all.year += block.year;
            all.bare += block.bare;
        }
        gRun.seconds = all.year.wall;
        gRun.baselineSeconds = all.bare.wall;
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
    const Block first = monthOf(gRun.blocks, false);
    const Block last = monthOf(gRun.blocks, true);
    state.counters["commits_per_s"] =
        static_cast<double>(gRun.counts.commits()) / std::max(gRun.seconds, 1e-9);
    state.counters["bills"] = static_cast<double>(gRun.counts.bills);
    state.counters["peak_MiB"] = static_cast<double>(gRun.peakKiB) / 1024.0;
    state.counters["journal_peak_MB"] = static_cast<double>(gRun.journalPeak) / 1e6;
    state.counters["cpu_ms_per_commit_first_month"] = first.year.cpuPerWork() * 1e3;
    state.counters["cpu_ms_per_commit_last_month"] = last.year.cpuPerWork() * 1e3;
    state.counters["ratio_to_bare"] = gRun.seconds / std::max(gRun.baselineSeconds, 1e-9);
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
    benchmark::RegisterBenchmark("year/simulation_interleaved_with_bare_sqlite",
                                 &BM_Year_Simulation)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const YearCounts& c = gRun.counts;
    std::printf(
        "\nThe year: %d days, %.1f s, %.0f commits/s, peak memory %.1f MiB, the -wal journal at "
        "most %.1f MB\n",
        gRun.config.days, gRun.seconds,
        static_cast<double>(c.commits()) / std::max(gRun.seconds, 1e-9),
        static_cast<double>(gRun.peakKiB) / 1024.0, static_cast<double>(gRun.journalPeak) / 1e6);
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
    std::printf(
        "Baseline, interleaved in blocks of %lld commits (bare SQLite, one row per "
        "transaction, as many): %.1f s; ratio %.2f\n",
        static_cast<long long>(kCommitsPerBlock), gRun.baselineSeconds,
        gRun.baselineSeconds > 0 ? gRun.seconds / gRun.baselineSeconds : 0.0);
    const Block first = monthOf(gRun.blocks, false);
    const Block last = monthOf(gRun.blocks, true);
    const auto month = [](const char* name, const Block& m) {
        std::printf(
            "  %s month: %lld commits, CPU %.3f ms per commit, wall %.3f ms per commit; "
            "baseline CPU %.3f ms, wall %.3f ms per transaction\n",
            name, static_cast<long long>(m.year.work), m.year.cpuPerWork() * 1e3,
            m.year.work > 0 ? m.year.wall / static_cast<double>(m.year.work) * 1e3 : 0.0,
            m.bare.cpuPerWork() * 1e3,
            m.bare.work > 0 ? m.bare.wall / static_cast<double>(m.bare.work) * 1e3 : 0.0);
    };
    month("First", first);
    month("Last", last);
    std::printf(
        "  CPU per commit, last month over first: %.2f\n",
        first.year.cpuPerWork() > 0 ? last.year.cpuPerWork() / first.year.cpuPerWork() : 0.0);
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
