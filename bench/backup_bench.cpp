// Backup benchmarks on one store of 100k products and 100k bills, each
// beside a baseline measured in the same run:
//   (a) the automatic backup: its peak memory above the store at rest, in a
//       fresh process (aim: at most 64 MB), beside the whole-tree writer it
//       replaced; its time beside plain code writing the same bytes (every
//       record into one reused buffer, written out unflushed);
//   (b) preview and restore of that file, each in a fresh process: peak
//       memory above the process before it, beside the store's own loaded
//       size (aim: at most that + 64 MB) and the whole-tree reader it
//       replaced; the preview's time beside the store's full load of the
//       same records;
//   (c) the restore end to end: the restored store loads back whole.
// Times run five times, backup and baseline runs interleaved; peaks are the
// median of three fresh processes. Built, not run, by the test script.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_store_records.h"
#include "bench_support.h"
#include "core/json.h"
#include "core/json_pieces.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "platform/whole_file.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 100000;

template <typename T>
T runTask(QCoro::Task<T> task) {
    return testing::run(std::move(task));
}

// A /proc/self/status figure in MB ("VmRSS", "VmHWM").
double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stod(line.substr(prefix.size())) / 1024.0;
        }
    }
    return 0;
}

// Makes the peak (VmHWM) start again from what the process holds now.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

void settle() {
    malloc_trim(0);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

BillingStoreSnapshot loadFull(const fs::path& database, SettingsStore& settings) {
    BillingStoreService store(settings);
    store.selectDatabasePath(database);
    BillingStoreSnapshot snapshot = runTask(store.load(BillingStoreLoadScope::full));
    testing::run(store.close());
    return snapshot;
}

// ---------------------------------------------------------------- children
// Each prints "name value" lines for the parent.

// The automatic backup (or the whole-tree writer) of the loaded store.
int backupChild(const fs::path& database, const fs::path& folder, bool whole) {
    // A fresh settings file: the day's backup is not written yet.
    fs::remove(folder / "settings.json");
    SettingsStore settings(folder / "settings.json");
    const BillingStoreSnapshot store = loadFull(database, settings);
    settle();
    const double rest = statusMegabytes("VmRSS");
    const bool reset = resetPeak();
    const auto start = std::chrono::steady_clock::now();
    fs::path written;
    if (whole) {
        written = folder / "whole.json";
        writeFileAtomically(
            written,
            writeJson(BillingBackupService::buildPayload(store, "auto_daily"), JsonStyle::Indented),
            true);
    } else {
        BillingBackupService backups(settings);
        written = *runTask(backups.createDailyAutoBackupIfNeeded(store));
    }
    const double seconds = secondsSince(start);
    const double peak = statusMegabytes("VmHWM");
    std::printf("rest %.1f\npeak %.1f\nkept %.1f\nseconds %.3f\nbytes %ju\nreset %d\n", rest, peak,
                statusMegabytes("VmRSS"), seconds, fs::file_size(written), reset ? 1 : 0);
    return 0;
}

// What the loaded store adds to a fresh process.
int loadedSizeChild(const fs::path& database, const fs::path& folder) {
    SettingsStore settings(folder / "settings.json");
    settle();
    const double before = statusMegabytes("VmRSS");
    const BillingStoreSnapshot store = loadFull(database, settings);
    settle();
    std::printf("loaded %.1f\nbills %zu\n", statusMegabytes("VmRSS") - before, store.bills.size());
    return 0;
}

// The preview (or the whole-tree reading) of a backup file.
int previewChild(const fs::path& file, bool whole) {
    settle();
    const double before = statusMegabytes("VmRSS");
    resetPeak();
    const auto start = std::chrono::steady_clock::now();
    std::size_t bills = 0;
    if (whole) {
        const std::optional<Json> document = parseJson(readWholeFile(file));
        bills = BillingStoreSnapshot::fromJson(jsonField(*document, "data")).bills.size();
    } else {
        bills = runTask(BillingBackupService::previewFile(file)).data.bills.size();
    }
    std::printf("peak %.1f\nseconds %.3f\nbills %zu\n", statusMegabytes("VmHWM") - before,
                secondsSince(start), bills);
    return 0;
}

// Preview and restore into a new database, then the restored store loaded.
int restoreChild(const fs::path& file, const fs::path& folder) {
    SettingsStore settings(folder / "settings.json");
    settle();
    const double before = statusMegabytes("VmRSS");
    resetPeak();
    const auto start = std::chrono::steady_clock::now();
    const fs::path database = folder / "restored.db";
    {
        BillingBackupPreview preview = runTask(BillingBackupService::previewFile(file));
        BillingStoreService store(settings);
        store.selectDatabasePath(database);
        runTask(store.save(std::move(preview.data), true));
        testing::run(store.close());
    }
    const double seconds = secondsSince(start);
    const double peak = statusMegabytes("VmHWM") - before;
    const BillingStoreSnapshot back = loadFull(database, settings);
    std::printf("peak %.1f\nseconds %.3f\nbills %zu\nproducts %zu\n", peak, seconds,
                back.bills.size(), back.products.size());
    return 0;
}

// ---------------------------------------------------------------- timed

struct Fixture {
    QTemporaryDir dir;
    fs::path root;
    fs::path database;
    fs::path backup;
    std::unique_ptr<SettingsStore> settings;
    BillingStoreSnapshot store;

    Fixture() : root(dir.path().toStdString()), database(root / "store.db") {
        settings = std::make_unique<SettingsStore>(root / "settings.json");
        BillingStoreService service(*settings);
        service.selectDatabasePath(database);
        BillingStoreSnapshot snapshot = runTask(service.load(BillingStoreLoadScope::full));
        addBenchRecords(snapshot, kRecords);
        store = runTask(service.save(snapshot));
        testing::run(service.close());
        backup = root / "backup.json";
        BillingBackupService backups(*settings);
        runTask(backups.createManualBackup(store, backup));
    }
};

Fixture* gFixture = nullptr;

void BM_a_WriteBackup_Backup(benchmark::State& state) {
    BillingBackupService backups(*gFixture->settings);
    for (auto _ : state) {
        runTask(backups.createManualBackup(gFixture->store, gFixture->root / "timed.json"));
    }
}

// The same bytes from one reused buffer, written out without a flush.
void BM_a_WriteBackup_Bare(benchmark::State& state) {
    const std::string path = (gFixture->root / "bare.json").string();
    std::string buffer;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        gFixture->store.forEachList([&](const char*, const auto& list) {
            for (const auto& record : list) {
                appendJson(buffer, record->toJson(), JsonStyle::Indented, 3);
                if (buffer.size() >= (1u << 20)) {
                    benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
                    buffer.clear();
                }
            }
        });
        benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
        buffer.clear();
        ::close(fd);
    }
}

void BM_b_ReadBackup_Backup(benchmark::State& state) {
    for (auto _ : state) {
        const auto preview = runTask(BillingBackupService::previewFile(gFixture->backup));
        if (preview.data.bills.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

// The store's own full load of the same records from SQLite.
void BM_b_ReadBackup_Bare(benchmark::State& state) {
    for (auto _ : state) {
        const auto store = loadFull(gFixture->database, *gFixture->settings);
        if (store.bills.size() != kRecords) {
            state.SkipWithError("wrong count");
        }
    }
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        const std::string mode = argv[2];
        if (mode == "backup" && argc == 6) {
            return backupChild(argv[3], argv[4], std::string(argv[5]) == "whole");
        }
        if (mode == "loaded" && argc == 5) {
            return loadedSizeChild(argv[3], argv[4]);
        }
        if (mode == "preview" && argc == 5) {
            return previewChild(argv[3], std::string(argv[4]) == "whole");
        }
        if (mode == "restore" && argc == 5) {
            return restoreChild(argv[3], argv[4]);
        }
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::fprintf(stderr, "Preparing 100k products and 100k bills...\n");
    Fixture fixture;
    gFixture = &fixture;

    const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        asMedian(benchmark::RegisterBenchmark(name, fn), 1);
    };
    add("a_WriteBackup/backup", BM_a_WriteBackup_Backup);
    add("a_WriteBackup/bare", BM_a_WriteBackup_Bare);
    add("b_ReadBackup/backup", BM_b_ReadBackup_Backup);
    add("b_ReadBackup/bare", BM_b_ReadBackup_Bare);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs:\n");
    for (const char* name : {"a_WriteBackup", "b_ReadBackup"}) {
        const std::string base = name;
        const double timed = reporter.medianOf(base + "/backup");
        const double bare = reporter.medianOf(base + "/bare");
        if (timed > 0 && bare > 0) {
            std::printf("%-16s backup %9.1f ms  baseline %9.1f ms  ratio %.2fx\n", name, timed,
                        bare, timed / bare);
        }
    }

    const char* self = argv[0];
    const std::string db = fixture.database.string();
    const std::string file = fixture.backup.string();
    const auto folder = [&](const char* name) {
        const fs::path made = fixture.root / name;
        fs::create_directories(made);
        return made.string();
    };
    std::printf("\nFresh processes, medians of 3 (MB):\n");
    std::printf("backup file: %.0f MB, %.2f KB per bill\n",
                static_cast<double>(fs::file_size(fixture.backup)) / 1048576.0,
                static_cast<double>(fs::file_size(fixture.backup)) / 1024.0 / 2 / kRecords);
    // The automatic backup writes into the documents folder under HOME.
    setenv("HOME", folder("home").c_str(), 1);
    const auto streamed =
        childFigureMedians(self, {"--child", "backup", db, folder("a1"), "new"}, 3);
    const auto whole =
        childFigureMedians(self, {"--child", "backup", db, folder("a2"), "whole"}, 1);
    std::printf(
        "(a) automatic backup: at rest %.0f, peak %.0f (+%.0f; aim +64), kept after %.0f, "
        "%.1f s%s\n    whole-tree writer: peak +%.0f, kept after %.0f\n",
        streamed.figure("rest"), streamed.figure("peak"),
        streamed.figure("peak") - streamed.figure("rest"), streamed.figure("kept"),
        streamed.figure("seconds"),
        streamed.figure("reset") > 0 ? "" : " (peak could not be reset: includes the load)",
        whole.figure("peak") - whole.figure("rest"), whole.figure("kept"));
    const auto loaded = childFigureMedians(self, {"--child", "loaded", db, folder("b0")}, 3);
    const auto preview = childFigureMedians(self, {"--child", "preview", file, "new"}, 3);
    const auto previewWhole = childFigureMedians(self, {"--child", "preview", file, "whole"}, 1);
    const auto restore = childFigureMedians(self, {"--child", "restore", file, folder("c1")}, 3);
    std::printf(
        "(b) store's loaded size %.0f; preview peak +%.0f (aim <= %.0f), %.1f s; "
        "whole-tree reader peak +%.0f\n    restore (preview + write) peak +%.0f (aim <= %.0f), "
        "%.1f s\n",
        loaded.figure("loaded"), preview.figure("peak"), loaded.figure("loaded") + 64,
        preview.figure("seconds"), previewWhole.figure("peak"), restore.figure("peak"),
        loaded.figure("loaded") + 64, restore.figure("seconds"));
    std::printf("(c) restored store loaded back: %.0f bills, %.0f products (of %d each)\n",
                restore.figure("bills"), restore.figure("products"), kRecords);
    benchmark::Shutdown();
    return 0;
}
