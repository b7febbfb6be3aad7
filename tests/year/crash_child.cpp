// The process the crash test kills. It works on a store folder and writes one
// line per acknowledged commit to standard output, flushed at once, so the
// parent knows every commit the program had reported as stored before the
// kill:
//   ack <kind> <id>
// and "done" when the work ended. Any failure ends it with status 2. Before
// its first acknowledgement the year also writes what its checks need beside
// the store: its first business day and the stock it seeded.
//   first <local midnight, microseconds since the epoch>
//   opening <product id> <counter> <godown>
//
//   year_crash_child year <folder> <seed> <bills per day>   the simulated year
//   year_crash_child shop <folder> <seed> <bills>           a few cash bills
//   year_crash_child shop-held-backup <folder> <seed> <bills>
//     the shop, holding the day's backup written whole but not yet under its
//     name: it writes "backup" and waits there for the kill

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "year/crash_shop.h"
#include "year/year_simulation.h"

namespace {

void writeAck(const std::string& kind, const std::string& id) {
    std::printf("ack %s %s\n", kind.c_str(), id.c_str());
    std::fflush(stdout);
}

// Shortest round-trip digits, whatever the locale.
std::string numberText(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

void writeYearFacts(const lumbrisk::year::YearSimulation& year) {
    std::printf("first %lld\n", static_cast<long long>(year.firstDay().micros()));
    for (const auto& [id, stock] : year.openingStock()) {
        std::printf("opening %s %s %s\n", id.c_str(), numberText(stock.counter).c_str(),
                    numberText(stock.godown).c_str());
    }
}

// Whatever the program keeps in the user's folders (the daily backup among
// them) lands inside the store folder.
void keepHomeIn(const std::filesystem::path& folder) {
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home / ".config");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
}

std::atomic<bool> holdBackup{false};

}  // namespace

// Every rename of this process comes here (the program's atomic files among
// them) and goes on to the system's. Holding the backup at its rename puts
// the kill inside the backup however late the parent gets to it on a loaded
// machine.
extern "C" int rename(const char* from, const char* to) noexcept {
    if (holdBackup &&
        std::filesystem::path(to).filename().string().starts_with("lumbrisk_auto_backup_")) {
        std::printf("backup\n");
        std::fflush(stdout);
        for (;;) {
            pause();
        }
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: year_crash_child year|shop FOLDER SEED COUNT\n");
        return 64;
    }
    const std::string workload = argv[1];
    const std::filesystem::path folder = argv[2];
    keepHomeIn(folder);
    QCoreApplication app(argc, argv);
    try {
        const auto seed = std::stoull(argv[3]);
        const int count = std::stoi(argv[4]);
        if (workload == "year") {
            lumbrisk::year::YearConfig config;
            config.seed = seed;
            config.billsPerDay = count;
            lumbrisk::year::YearSimulation year(config, folder);
            bool factsWritten = false;
            year.run([&](const lumbrisk::year::YearAck& ack) {
                // The store is seeded before the first commit.
                if (!factsWritten) {
                    writeYearFacts(year);
                    factsWritten = true;
                }
                writeAck(ack.kind, ack.id);
            });
        } else if (workload == "shop" || workload == "shop-held-backup") {
            holdBackup = workload == "shop-held-backup";
            lumbrisk::year::CrashShop shop(folder, seed);
            shop.run(count, writeAck);
        } else {
            std::fprintf(stderr, "year_crash_child: unknown workload %s\n", workload.c_str());
            return 64;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "year_crash_child: %s\n", e.what());
        return 2;
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
