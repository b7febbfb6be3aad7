#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

TEST(SettingsStore, ValuesKeepTheirTypeAcrossReopen) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "a" / "settings.json";
    {
        SettingsStore store(file);
        EXPECT_TRUE(store.setString("name", "Ravi Stores"));
        EXPECT_TRUE(store.setBool("light", true));
        EXPECT_TRUE(store.setInt("count", 3));
        EXPECT_TRUE(store.setDouble("width", 48.0));
        EXPECT_TRUE(store.setStringList("list", {"a", "b"}));
        EXPECT_TRUE(store.apply({{"name", std::nullopt}, {"x", SettingsValue(std::string("y"))}}));
    }
    SettingsStore reopened(file);
    EXPECT_FALSE(reopened.getString("name").has_value());
    EXPECT_EQ(reopened.getString("x"), "y");
    EXPECT_EQ(reopened.getBool("light"), true);
    EXPECT_EQ(reopened.getInt("count"), 3);
    EXPECT_EQ(reopened.getDouble("width"), 48.0);
    EXPECT_FALSE(reopened.getInt("width").has_value());  // a double stays a double
    EXPECT_FALSE(reopened.getString("count").has_value());
    EXPECT_EQ(reopened.getStringList("list"), (std::vector<std::string>{"a", "b"}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SettingsStore, DamagedFileReadsEmptyAndFailedWriteChangesNothing) {
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "settings.json";
    std::ofstream(file) << "{not json";
    SettingsStore store(file);
    EXPECT_TRUE(store.keys().empty());
    EXPECT_TRUE(store.setInt("a", 1));
    // A folder in the file's place cannot be replaced by a rename.
    const auto blocked = std::filesystem::path(dir.path().toStdString()) / "blocked";
    std::filesystem::create_directories(blocked / "inner");
    SettingsStore broken(blocked);
    EXPECT_FALSE(testing::run(broken.write({{"a", SettingsValue(std::int64_t{1})}})));
    EXPECT_FALSE(broken.contains("a"));
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// NUL bytes that pad the end of a settings file (a power cut can zero-fill
// a file's tail) are read past. A file that still cannot be read is left as
// it is until the first write, which keeps it aside first, byte for byte,
// under a name of its own, and says so in the log.
TEST(SettingsStore, PaddedFilesAreReadAndUnreadableOnesAreKeptAsideBeforeAWrite) {
    using namespace std::string_literals;
    const std::string padding(4096, '\0');
    const std::string valid = R"({"storeName":"Ravi Stores","lockouts":3})";
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"NULs after the object", valid + padding, true},
        {"a line break, then NULs", valid + "\n" + padding, true},
        {"one NUL", valid + "\0"s, true},
        {"cut short", valid.substr(0, 20), false},
        {"cut short, then NULs", valid.substr(0, 20) + padding, false},
        {"NULs only", padding, false},
        {"a NUL inside, not only at the end", valid + "\0 "s + padding, false},
        {"a NUL before the object", "\0"s + valid, false},
        {"a list", "[1,2]", false},
    };
    const ManualClock clock(1772700429045000);  // 2026-03-05T14:17:09.045 in Asia/Kolkata
    const ScopedClock pinned(clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto folder = std::filesystem::path(dir.path().toStdString());
        const auto file = folder / "settings.json";
        std::ofstream(file, std::ios::binary) << c.text;
        std::vector<std::string> logged;
        const ScopedLogSink sink([&logged](std::string_view line) { logged.emplace_back(line); });
        {
            SettingsStore store(file);
            EXPECT_EQ(store.getString("storeName").has_value(), c.readable);
            EXPECT_EQ(store.getInt("lockouts").has_value(), c.readable);
            store.flush();
            EXPECT_EQ(fileText(file), c.text);  // reading alone changes nothing
            ASSERT_TRUE(
                testing::run(store.write({{"printer", SettingsValue(std::string("TM-T82"))}})));
        }
        SettingsStore reopened(file);
        EXPECT_EQ(reopened.getString("printer"), "TM-T82");
        EXPECT_EQ(reopened.getString("storeName").has_value(), c.readable);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        if (c.readable) {
            EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
            EXPECT_TRUE(logged.empty());
            continue;
        }
        const auto aside = folder / "settings.json.unreadable-2026-03-05T14-17-09.045";
        EXPECT_EQ(names.size(), 2u);
        EXPECT_EQ(fileText(aside), c.text);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(aside.string()), std::string::npos) << logged[0];
    }
}

// A second unreadable file at the same time is kept beside the first, and a
// file that cannot be moved aside is never written over.
TEST(SettingsStore, UnreadableFilesAreNeverWrittenOver) {
    const ManualClock clock(1772700429045000);
    const ScopedClock pinned(clock);
    const ScopedLogSink quiet([](std::string_view) {});
    QTemporaryDir dir;
    const auto folder = std::filesystem::path(dir.path().toStdString());
    const auto file = folder / "settings.json";
    const auto aside = folder / "settings.json.unreadable-2026-03-05T14-17-09.045";
    for (const char* text : {"{\"first", "{\"second"}) {
        std::ofstream(file, std::ios::binary) << text;
        SettingsStore store(file);
        ASSERT_TRUE(testing::run(store.write({{"a", SettingsValue(std::int64_t{1})}})));
    }
    EXPECT_EQ(fileText(aside), "{\"first");
    EXPECT_EQ(fileText(aside.string() + "-2"), "{\"second");

    // A file whose kept-aside name would be too long for the file system
    // (its own name and a write's temporary name are not): it can be neither
    // moved nor replaced, and the write fails with the file as it was.
    const auto longName = folder / (std::string(235, 's') + ".json");
    std::ofstream(longName, std::ios::binary) << "{\"third";
    SettingsStore store(longName);
    EXPECT_FALSE(testing::run(store.write({{"a", SettingsValue(std::int64_t{2})}})));
    EXPECT_FALSE(store.contains("a"));
    EXPECT_EQ(fileText(longName), "{\"third");
    // With a name that fits, the same file is kept aside and written.
    std::filesystem::rename(longName, file);
    SettingsStore fits(file);
    EXPECT_TRUE(testing::run(fits.write({{"a", SettingsValue(std::int64_t{2})}})));
    EXPECT_EQ(fileText(aside.string() + "-3"), "{\"third");
}

TEST(Folders, EmptyVariableRefusesAndUnsetFallsBackToXdg) {
    setenv("APPDATA", "", 1);
    EXPECT_FALSE(Folders::appData().has_value());
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-config", 1);
    EXPECT_EQ(Folders::settingsFolder(),
              std::filesystem::path("/tmp/xdg-config/Lumbrisk/Lumbrisk"));
    setenv("APPDATA", "/tmp/appdata", 1);
    EXPECT_EQ(Folders::settingsFolder(), std::filesystem::path("/tmp/appdata/Lumbrisk/Lumbrisk"));
}

}  // namespace
}  // namespace lumbrisk
