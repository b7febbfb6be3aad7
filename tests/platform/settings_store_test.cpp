#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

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
