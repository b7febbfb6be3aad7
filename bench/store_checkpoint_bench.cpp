// The counter's line writes while the journal grows: drafts-only writes (a
// line added to the open bill each time, the bill started again every 40
// lines), each timed from its call until it is committed, on a store of 20k
// products and 20k bills. Three ways of folding the journal into the
// database file, taking turns in one run on copies of the same file:
//   writer  - SQLite's own: the commit that takes the journal past 1000 pages
//             copies it into the file and syncs it, inside that commit (the
//             baseline, set back with PRAGMA wal_autocheckpoint on the
//             store's connection, which takes the place of the store's WAL
//             hook);
//   beside  - a checkpoint on a connection and worker of its own, beside the
//             writes, once per ask, the journal never folded on the writer
//             nor shrunk (the store before its journal was bounded);
//   aside   - the store's: as beside, asked again while frames are left, the
//             journal folded whole on the writer's worker between two
//             writes past twice the mark, and shrunk back to the mark.
// Two scenarios, each with every way:
//   back to back - 10,000 writes, each as soon as the last is committed;
//   paced        - 3000 writes, one every 5 ms (quicker than a cashier
//                  scans), with a read held open over the middle third as the
//                  history load holds one: no checkpoint can copy past it
//                  meanwhile, so the journal grows until the read ends.
// Prints, for each, the median, 99th percentile and worst write, how many
// writes saw the database file itself change while they ran (a checkpoint
// inside the write, on the writer), the journal's largest size seen before
// and after each write, and its size at the end.
// Drafts-only writes rewrite the same few pages, so their journal copies in a
// few pages whatever its length. Last, with both ways, the first line write
// after a save of every product made while a read was held open (as the
// history load holds one): the journal then holds thousands of changed pages
// that no checkpoint could copy yet. Built, not run, by the test script.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_store_records.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_store_service.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 20000;
constexpr int kBackToBackWrites = 10000;
constexpr int kPacedWrites = 3000;
constexpr int kLinesPerBill = 40;
constexpr auto kPace = std::chrono::milliseconds(5);
constexpr int kBulkSaves = 5;

// The database file's size and change time: a checkpoint writes into it.
struct FileStamp {
    off_t size = 0;
    struct timespec changed {};
    bool operator==(const FileStamp& other) const {
        return size == other.size && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileStamp stampOf(const std::filesystem::path& file) {
    struct stat info {};
    FileStamp stamp;
    if (::stat(file.c_str(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.changed = info.st_mtim;
    }
    return stamp;
}

void syncFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

struct Figures {
    std::vector<double> writes;  // milliseconds
    int fileChangedDuring = 0;
    double slowestWithFileChange = 0;
    double slowestWithoutFileChange = 0;
    off_t largestJournal = 0;  // bytes, before or after any write
    off_t journalAtEnd = 0;    // bytes, at a round's end
};

enum class Way { writer, beside, aside };

double at(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// A read transaction on a connection of its own, open from `begin` until `end`.
class HeldRead {
public:
    explicit HeldRead(const std::filesystem::path& database) {
        sqlite3_open_v2(database.c_str(), &_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(_db, "SELECT COUNT(*) FROM billing_bills", nullptr, nullptr, nullptr);
    }
    ~HeldRead() {
        sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(_db);
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

private:
    sqlite3* _db = nullptr;
};

// The store on a fresh copy of `source`, with the checkpoint on the writer
// or beside it.
struct RoundStore {
    std::filesystem::path database;
    SettingsStore settings;
    BillingStoreService store;
    BillingStoreSnapshot stored;
    std::int64_t revision = 0;
    BillingDraft draft;
    int lines = 0;

    RoundStore(const std::filesystem::path& source, const std::filesystem::path& folder, Way way,
               BillingStoreLoadScope scope)
        : database(folder / "round.db"), settings(folder / "round-settings.json"), store(settings) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(database.string() + suffix);
        }
        std::filesystem::copy_file(source, database);
        // On disk before the round: the first checkpoint would otherwise
        // write out the whole copy with its sync.
        syncFile(database);
        store.selectDatabasePath(database);
        stored = testing::run(store.load(scope));
        revision = stored.persistenceRevision;
        auto writer = testing::run(store._openDatabase());
        if (way == Way::writer) {
            testing::run(writer->execute("PRAGMA wal_autocheckpoint=1000"));
        } else if (way == Way::beside) {
            writer->_leaveJournalUnbounded();
            testing::run(writer->execute("PRAGMA journal_size_limit=-1"));
        }
        draft.slotNumber = 1;
    }
    ~RoundStore() { testing::run(store.close()); }
    RoundStore(const RoundStore&) = delete;
    RoundStore& operator=(const RoundStore&) = delete;

    // Adds a line to the open bill and stores the drafts; gives how long the
    // write took, in milliseconds.
    double writeLine() {
        if (lines++ % kLinesPerBill == 0) {
            draft.items.clear();
        }
        const auto& product =
            stored.products[static_cast<std::size_t>(lines) % stored.products.size()];
        BillingBillItem line;
        line.productId = product->id;
        line.productName = product->name;
        line.quantity = 1;
        line.rate = product->salePrice;
        draft.items.push_back(line);
        const RecordList<BillingDraft> drafts{std::make_shared<const BillingDraft>(draft)};
        const auto start = Clock::now();
        revision = testing::run(store.saveDraftsAndKotLogs(drafts, revision, {}));
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

// One round of line writes on a fresh copy of `source`.
void runRound(const std::filesystem::path& source, const std::filesystem::path& folder, Way way,
              bool paced, Figures& figures) {
    RoundStore round(source, folder, way, BillingStoreLoadScope::essential);
    const std::filesystem::path journal = round.database.string() + "-wal";
    std::unique_ptr<HeldRead> held;
    const int writes = paced ? kPacedWrites : kBackToBackWrites;
    for (int i = 0; i < writes; ++i) {
        if (paced) {
            std::this_thread::sleep_for(kPace);
            if (i == writes / 3) {
                held = std::make_unique<HeldRead>(round.database);
            } else if (i == 2 * writes / 3) {
                held.reset();
            }
        }
        const FileStamp before = stampOf(round.database);
        figures.largestJournal = std::max(figures.largestJournal, stampOf(journal).size);
        const double took = round.writeLine();
        figures.largestJournal = std::max(figures.largestJournal, stampOf(journal).size);
        figures.writes.push_back(took);
        if (!(stampOf(round.database) == before)) {
            figures.fileChangedDuring += 1;
            figures.slowestWithFileChange = std::max(figures.slowestWithFileChange, took);
        } else {
            figures.slowestWithoutFileChange = std::max(figures.slowestWithoutFileChange, took);
        }
    }
    figures.journalAtEnd = std::max(figures.journalAtEnd, stampOf(journal).size);
}

// The first line write after a save of every product (a price list
// imported, say) made while a read was held open, as the history load holds
// one: the journal then holds every changed page, none copied yet. Gives
// each such write's time, in milliseconds.
void runAfterBulkSaves(const std::filesystem::path& source, const std::filesystem::path& folder,
                       Way way, std::vector<double>& writes) {
    RoundStore round(source, folder, way, BillingStoreLoadScope::full);
    auto writer = testing::run(round.store._openDatabase());
    for (int i = 0; i < kBulkSaves; ++i) {
        {
            HeldRead held(round.database);
            RecordList<BillingProduct> changed;
            for (const auto& product : round.stored.products) {
                BillingProduct copy = *product;
                copy.salePrice += 1;
                changed.push_back(std::make_shared<const BillingProduct>(std::move(copy)));
            }
            round.stored.products = std::move(changed);
            round.stored.persistenceRevision = round.revision;
            round.stored = testing::run(round.store.save(round.stored));
            round.revision = round.stored.persistenceRevision;
        }
        writes.push_back(round.writeLine());
        // The next save starts from a journal copied whole.
        writer->_settleCheckpoints();
        round.writeLine();
    }
}

void print(const char* name, const Figures& figures) {
    std::printf(
        "  %-6s median %7.2f ms  p99 %7.2f ms  worst %8.2f ms  | file changed during %5d writes "
        "(slowest of those %8.2f ms, of the rest %8.2f ms); journal largest %.1f MB, at the end "
        "%.1f MB\n",
        name, at(figures.writes, 0.5), at(figures.writes, 0.99), at(figures.writes, 1.0),
        figures.fileChangedDuring, figures.slowestWithFileChange, figures.slowestWithoutFileChange,
        static_cast<double>(figures.largestJournal) / 1e6,
        static_cast<double>(figures.journalAtEnd) / 1e6);
}

void printRatios(const char* name, const Figures& figures, const Figures& baseline) {
    std::printf("  aside / %-6s: worst %.2fx, p99 %.2fx, median %.2fx\n", name,
                at(figures.writes, 1.0) / at(baseline.writes, 1.0),
                at(figures.writes, 0.99) / at(baseline.writes, 0.99),
                at(figures.writes, 0.5) / at(baseline.writes, 0.5));
}

int run() {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const std::filesystem::path source = folder / "source.db";
    std::fprintf(stderr, "Preparing %d products and %d bills...\n", kRecords, kRecords);
    {
        SettingsStore settings(folder / "settings.json");
        BillingStoreService store(settings);
        store.selectDatabasePath(source);
        BillingStoreSnapshot snapshot = testing::run(store.load(BillingStoreLoadScope::full));
        addBenchRecords(snapshot, kRecords);
        testing::run(store.save(snapshot));
        testing::run(store.close());
    }
    for (const bool paced : {false, true}) {
        Figures writer;
        Figures beside;
        Figures aside;
        std::fprintf(stderr, "%s...\n", paced ? "Paced" : "Back to back");
        runRound(source, folder, Way::writer, paced, writer);
        runRound(source, folder, Way::beside, paced, beside);
        runRound(source, folder, Way::aside, paced, aside);
        std::printf("%s: %d line writes, 20k products and 20k bills\n",
                    paced ? "Paced, a read held over the middle third" : "Back to back",
                    paced ? kPacedWrites : kBackToBackWrites);
        print("writer", writer);
        print("beside", beside);
        print("aside", aside);
        printRatios("writer", aside, writer);
        printRatios("beside", aside, beside);
    }
    std::vector<double> writer;
    std::vector<double> aside;
    for (int round = 0; round < 2; ++round) {
        std::fprintf(stderr, "After bulk saves, round %d of 2...\n", round + 1);
        runAfterBulkSaves(source, folder, Way::writer, writer);
        runAfterBulkSaves(source, folder, Way::aside, aside);
    }
    std::printf(
        "The first line write after a save of all 20k products made beside a held read "
        "(%zu of each):\n",
        writer.size());
    std::printf("  writer median %8.2f ms  worst %8.2f ms\n", at(writer, 0.5), at(writer, 1.0));
    std::printf("  aside  median %8.2f ms  worst %8.2f ms\n", at(aside, 0.5), at(aside, 1.0));
    std::printf("  aside / writer: worst %.2fx, median %.2fx\n", at(aside, 1.0) / at(writer, 1.0),
                at(aside, 0.5) / at(writer, 0.5));
    return 0;
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return lumbrisk::run();
}
