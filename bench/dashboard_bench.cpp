// Dashboard benchmarks, each beside a baseline measured in the same run:
//   (a) Billing Mode usable (essential load, open bills restored, business
//       date, index built and installed) with 100k products and 100k bills
//       stored, beside the store's bare essential load of the same file;
//   (b) one line added to a slot (the drafts mutation written and installed)
//       with 100k products, beside a bare SQLite transaction writing the same
//       drafts row and revision.
// Each runs five times, dashboard and baseline runs interleaved; the ratios of
// the medians are printed at the end. Built, not run, by the test script.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bare_sqlite.h"
#include "bench_store_records.h"
#include "bench_support.h"
#include "billing/core/bill_draft.h"
#include "core/clock.h"
#include "core/json.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_service_ports.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"

#include "support/store_port_without_backups.h"
#include "support/task_runner.h"
#include "support/unattended_dashboard_ports.h"

namespace lumbrisk {
namespace {

// Fixture stores this many records and both (a) benchmarks check the loaded product count against
// it, so filling and checking change together.
constexpr int kRecords = 100000;

// Takes the task by value and moves it on, since a coroutine task has one owner; the caller gets
// the result as if it had made a plain call.
template <typename T>
T runTask(QCoro::Task<T> task) {
    return testing::run(std::move(task));
}

void runVoid(QCoro::Task<void> task) {
    testing::run(std::move(task));
}

// Runs the event loop until `done()`.
template <typename F>
void spinUntil(F done) {
    // The condition is tested before the first wait, so a condition that already holds costs
    // nothing. There is no time limit: done() has to come true through work that runs on this
    // thread's event loop.
    while (!done()) {
        // A nested loop of about 2 ms per pass lets queued coroutine steps and timers run. Testing
        // done() in a tight loop would keep them from running, and it would stay false.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

BillItemRef teaLine() {
    BillItemFields fields;
    fields.productId = "p-tea";
    fields.productName = "Tea";
    fields.category = "Drinks";
    fields.unit = "cup";
    fields.rate = 12;
    return BillItem::create(std::move(fields), 1);
}

// Milestones are dropped, so the usage port adds no work to the measured times.
class NoUsage final : public DashboardUsagePort {
public:
    void trackBillingMilestone(const std::string&) override {}
};

using Bare = BareSqlite;

// Member order matters. The services and ports are built from the members above them, and
// destruction runs in reverse, so the temporary directory is removed last, after whatever works on
// files in it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(
        std::filesystem::path(dir.path().toStdString()) / "settings.json");
    BillingStoreService storeService{*settings};
    BillingBackupService backups{*settings};
    std::filesystem::path storeDb;
    // The bare baseline writes to its own copy, so its rows and revisions never reach the file
    // that the store and the dashboard use.
    std::filesystem::path bareCopy;
    testing::StorePortWithoutBackups store{storeService, backups};
    std::unique_ptr<SettingsStorePort> settingsPort;
    std::unique_ptr<SettingsPrintingPort> printing;
    testing::NoStoreNameCloud cloud;
    NoUsage usage;
    testing::NoDialogsDashboardUi ui;
    SystemClock systemClock;
    // Each dashboard built from ports() is given this same run state.
    BillingRunState run;

    Fixture() {
        const std::filesystem::path root = dir.path().toStdString();
        settingsPort = std::make_unique<SettingsStorePort>(*settings);
        printing = std::make_unique<SettingsPrintingPort>(*settings);
        storeDb = root / "store.db";
        bareCopy = root / "bare.db";

        // The path has to be selected before the first load, which then works on the new file.
        use(storeDb);
        BillingStoreSnapshot snapshot = runTask(storeService.load(BillingStoreLoadScope::full));
        addBenchRecords(snapshot, kRecords);
        // A few open bills to restore.
        for (std::int64_t slot = 1; slot <= 3; ++slot) {
            // Slots 1 to 3 get one line each. BM_a_BillingModeUsable_Dashboard expects exactly
            // these 3 drafts after a load, so its check changes with this loop.
            BillDraft draft(slot);
            draft.addItem(teaLine(), "manual");
            snapshot.drafts.push_back(std::make_shared<const BillingDraft>(draft.toStoredDraft()));
        }
        runTask(storeService.save(snapshot));
        // Closed before the copy, so no open connection still holds written data outside the main
        // database file.
        runVoid(storeService.close());
        std::filesystem::copy_file(storeDb, bareCopy);
        // Selects the original again, so the benchmarks run on store.db and not on the copy.
        use(storeDb);
    }
    void use(const std::filesystem::path& path) {
        // The old database is closed first, so the service is never pointed at a new path while
        // the former file is open.
        runVoid(storeService.close());
        storeService.selectDatabasePath(path);
    }
    // Dereferences settingsPort and printing, so it can be called only once the constructor has
    // set them. The fixture has to outlive the dashboards built from the result.
    DashboardPorts ports() {
        return DashboardPorts{store, *settingsPort, *printing, cloud, usage, ui, systemClock, run};
    }
};

// Registered benchmark functions receive just the state, so they reach the fixture through this
// pointer. It points to a local of main, set before any benchmark runs.
Fixture* gFixture = nullptr;

void BM_a_BillingModeUsable_Dashboard(benchmark::State& state) {
    for (auto _ : state) {
        auto dashboard = std::make_unique<BillingDashboardController>(gFixture->ports());
        // Slot settings come before the store load, the same order in which main opens the
        // long-lived dashboard.
        dashboard->_loadSlotSettings();
        runVoid(dashboard->_loadBillingStore());
        // The fixture stored 100000 products and 3 drafts; any other count turns the run into an
        // error instead of a time for a load that installed something else.
        if (dashboard->storeSnapshot().products.size() != kRecords ||
            dashboard->drafts().size() != 3) {
            state.SkipWithError("not installed");
        }
        // From here to ResumeTiming() nothing counts: neither the rest of the history load nor the
        // destruction of a controller holding 100000 products.
        state.PauseTiming();
        // The history load that follows is not part of the figure.
        spinUntil([&] { return !dashboard->historyLoading(); });
        // Comes after the wait, so the controller is not destroyed while its history load is still
        // running.
        dashboard.reset();
        state.ResumeTiming();
    }
}

void BM_a_BillingModeUsable_StoreEssentialLoad(benchmark::State& state) {
    for (auto _ : state) {
        // Uses the same service and file as the dashboard's port, so the ratio shows what the
        // dashboard adds to the load. The snapshot is freed at the end of each pass, inside the
        // timed part.
        auto s = runTask(gFixture->storeService.load(BillingStoreLoadScope::essential));
        if (s.products.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

// Opened once in main and shared by the (b) benchmarks, so lines added in one run are still there
// in the next. Being global, it would outlive the fixture if main did not reset it.
std::unique_ptr<BillingDashboardController> gOpenDashboard;

void BM_b_AddLineToSlot_Dashboard(benchmark::State& state) {
    BillingDashboardController& dashboard = *gOpenDashboard;
    const BillItemRef line = teaLine();
    for (auto _ : state) {
        runVoid(dashboard._addItemToSelectedSlot(line, "manual"));
    }
    if (!dashboard.drafts().contains(1)) {
        state.SkipWithError("not installed");
    }
}

void BM_b_AddLineToSlot_BareDraftsRow(benchmark::State& state) {
    // The connection is opened and both statements are prepared before the loop, so neither
    // opening nor SQL parsing is in the baseline.
    Bare bare(gFixture->bareCopy);
    sqlite3_stmt* insert = bare.prepare(
        "INSERT OR REPLACE INTO billing_drafts (slot_number, sort_order, updated_at, payload) "
        "VALUES (?, ?, ?, ?)");
    sqlite3_stmt* meta =
        bare.prepare("INSERT OR REPLACE INTO billing_meta (key, value) VALUES (?, ?)");
    BillDraft draft(1);
    draft.addItem(teaLine(), "manual");
    // A local count, not read from the file: the first pass writes "1001", the second "1002", so
    // the row's value changes each time.
    std::int64_t revision = 1000;
    for (auto _ : state) {
        // Changing the draft and turning it into JSON are timed too, because the dashboard also
        // has to produce the row it writes.
        draft.addItem(teaLine(), "manual");
        const BillingDraft stored = draft.toStoredDraft();
        const std::string payload = writeJson(stored.toJson());
        const std::string updated = stored.updatedAt.toText();
        const std::string rev = std::to_string(++revision);
        // Takes the write lock at once, and both rows share one transaction, so each added line
        // pays for a single commit.
        bare.exec("BEGIN IMMEDIATE");
        sqlite3_bind_int64(insert, 1, stored.slotNumber);
        sqlite3_bind_int64(insert, 2, 0);
        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy. The strings are locals
        // of this pass and live until both statements have been stepped.
        sqlite3_bind_text(insert, 3, updated.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, payload.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it in the next pass.
        sqlite3_reset(insert);
        sqlite3_bind_text(meta, 1, "snapshotRevision", -1, SQLITE_STATIC);
        sqlite3_bind_text(meta, 2, rev.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(meta);
        sqlite3_reset(meta);
        bare.exec("COMMIT");
    }
    // Both statements are finalized while the connection is still open; SQLite does not fully
    // close a connection that has live statements.
    sqlite3_finalize(insert);
    sqlite3_finalize(meta);
}

// Where the time of (b) goes: the store's own drafts write, unchanged
// drafts, without the dashboard around it.
void BM_b_AddLineToSlot_StoreDraftsWrite(benchmark::State& state) {
    // Dashboard runs in between raise the stored revision, so each run reads the current one
    // instead of assuming a start value.
    std::int64_t revision =
        runTask(gFixture->storeService.load(BillingStoreLoadScope::essential)).persistenceRevision;
    const RecordList<BillingDraft> drafts = gOpenDashboard->storeSnapshot().drafts;
    for (auto _ : state) {
        // Each write returns the revision that the next write has to pass in.
        revision = runTask(gFixture->storeService.saveDraftsAndKotLogs(drafts, revision, {}));
    }
    // The open dashboard catches up with the revision before its next add
    // (after the timed loop).
    runVoid(gOpenDashboard->_warmLoadBillingHistory());
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    // Timers and event loops need an application object, so it comes before the fixture, whose
    // constructor already runs tasks.
    QCoreApplication app(argc, argv);
    // Dashboard and baseline runs take turns, so a busy machine slows both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, ahead of the caller's own arguments, so the same flag
    // given on the command line is parsed later and wins. The vector holds a pointer into the
    // string, which has to stay alive and unchanged.
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::fprintf(stderr, "Preparing 100k products and 100k bills...\n");
    Fixture fixture;
    gFixture = &fixture;
    // One open dashboard with its history in, for the line adds.
    gOpenDashboard = std::make_unique<BillingDashboardController>(fixture.ports());
    gOpenDashboard->_loadSlotSettings();
    runVoid(gOpenDashboard->_loadBillingStore());
    // Waits for the history, so no background load competes with the first line adds.
    spinUntil([] { return !gOpenDashboard->historyLoading(); });

    // Iteration counts are fixed per benchmark: one load per run for (a), 20 writes per run for
    // (b). Over five runs the open dashboard takes 5 x 20 = 100 line adds.
    const auto add = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        asMedian(benchmark::RegisterBenchmark(name, fn), iterations);
    };
    // The part before the slash pairs a measurement with its baseline; the report below rebuilds
    // these names, so both places have to agree.
    add("a_BillingModeUsable/dashboard", BM_a_BillingModeUsable_Dashboard, 1);
    add("a_BillingModeUsable/baseline", BM_a_BillingModeUsable_StoreEssentialLoad, 1);
    add("b_AddLineToSlot/dashboard", BM_b_AddLineToSlot_Dashboard, 20);
    add("b_AddLineToSlot/baseline", BM_b_AddLineToSlot_BareDraftsRow, 20);
    add("b_AddLineToSlot/store", BM_b_AddLineToSlot_StoreDraftsWrite, 20);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs:\n");
    for (const char* name : {"a_BillingModeUsable", "b_AddLineToSlot"}) {
        const std::string base = name;
        const double measured = reporter.medianOf(base + "/dashboard");
        const double baseline = reporter.medianOf(base + "/baseline");
        // No store run is registered for (a), so its second report line is left out by the check
        // on this value.
        const double store = reporter.medianOf(base + "/store");
        // A benchmark filtered out on the command line has no median. The check skips its line and
        // also keeps the division away from zero.
        if (measured > 0 && baseline > 0) {
            std::printf("%-22s dashboard %9.2f ms  baseline %9.2f ms  ratio %.2fx\n", name,
                        measured, baseline, measured / baseline);
        }
        if (store > 0 && baseline > 0) {
            std::printf("%-22s store part %8.2f ms  baseline %9.2f ms  ratio %.2fx\n", name, store,
                        baseline, store / baseline);
        }
    }
    benchmark::Shutdown();
    // The dashboard goes before the service is closed and before the fixture it was built on
    // leaves scope.
    gOpenDashboard.reset();
    runVoid(fixture.storeService.close());
    return 0;
}
