// Kills Token Mode's start at every file step and in the middle of every
// write while it keeps an unreadable price list aside and writes the new
// one, then starts again: the older list of the settings, which still holds
// the products deleted since, never comes back, and the unreadable file is
// never lost. The same where the file system refuses hard links (a USB stick
// in FAT).

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/settings_store.h"
#include "platform/unreadable_file.h"
#include "support/task_runner.h"
#include "tokens/storage/inventory_service.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;
using lumbrisk::testing::run;

constexpr const char* kUnreadable = "{\"Tea\": 12,}";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the unreadable bytes still lie in the list's place or a kept copy.
bool unreadableKept(const fs::path& documents) {
    for (const auto& entry : fs::directory_iterator(documents)) {
        const std::string name = entry.path().filename().string();
        if ((name == "inventory.json" || name.starts_with("inventory.json.unreadable-")) &&
            readFile(entry.path()) == kUnreadable) {
            return true;
        }
    }
    return false;
}

// The file system of the documents folder: "links" or "without-links".
class PriceListKill : public ::testing::TestWithParam<const char*> {
protected:
    bool withoutLinks() const { return std::string(GetParam()) == "without-links"; }
    // The next start, on the same file system.
    TokenPriceList loadAgain(SettingsStore& settings, const fs::path& documents) const {
        struct LinksRefused {
            explicit LinksRefused(bool refused) { refuseHardLinksForTesting(refused); }
            ~LinksRefused() { refuseHardLinksForTesting(false); }
        } links(withoutLinks());
        InventoryService inventory(settings, documents, documents / "tmp");
        return run(inventory.load());
    }
};

TEST_P(PriceListKill, AKilledMoveAsideNeverBringsBackTheOlderList) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    int runs = 0;
    for (const char* cut : {"LUMBRISK_KILL_AT_STEP", "LUMBRISK_KILL_IN_WRITE"}) {
        bool finished = false;
        for (int n = 1; !finished && n < 100; ++n) {
            SCOPED_TRACE(std::string(cut) + "=" + std::to_string(n));
            const fs::path folder = root / ("run" + std::to_string(++runs));
            const fs::path documents = folder / "Documents";
            const fs::path settingsFile = folder / "settings.json";
            fs::create_directories(documents);
            std::ofstream(documents / "inventory.json", std::ios::binary) << kUnreadable;
            {
                // The list of the version before the file: "Deleted" was
                // deleted by the owner since.
                SettingsStore settings(settingsFile);
                ASSERT_TRUE(settings.setString("liquorPrices", R"({"Deleted":5})"));
            }
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KILL_AT_STEP_LIBRARY));
            env.insert(QStringLiteral("LUMBRISK_KILL_FOLDER"), QString::fromStdString(documents));
            env.insert(QString::fromUtf8(cut), QString::number(n));
            child.setProcessEnvironment(env);
            child.start(QStringLiteral(PRICE_LIST_KILL_CHILD),
                        {QString::fromStdString(documents), QString::fromStdString(settingsFile),
                         QString::fromUtf8(GetParam())});
            ASSERT_TRUE(child.waitForFinished(30000));
            const bool killed = child.exitStatus() == QProcess::CrashExit;
            if (n == 1) {
                ASSERT_TRUE(killed);  // the library reaches the list's files
            }
            finished = !killed;
            if (finished) {
                EXPECT_TRUE(child.readAllStandardOutput().trimmed().endsWith("loaded 0"));
            }

            SettingsStore settings(settingsFile);
            const TokenPriceList list = loadAgain(settings, documents);
            EXPECT_TRUE(list.empty()) << "the older list came back";
            EXPECT_TRUE(unreadableKept(documents));
        }
        EXPECT_TRUE(finished);
    }
}

INSTANTIATE_TEST_SUITE_P(OnEachFileSystem, PriceListKill,
                         ::testing::Values("links", "without-links"));

}  // namespace
}  // namespace lumbrisk
