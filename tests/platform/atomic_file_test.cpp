#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/atomic_file.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A kill during a write leaves ".settings.json.tmp<digits>" behind; only
// files of exactly that naming go, whatever they hold.
TEST(StaleTemporaryFiles, OnlyFilesOfOurOwnNamingAreRemoved) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    for (const char* name : {".settings.json.tmp3141592653", ".secrets.json.tmp7", "settings.json",
                             "secrets.json", ".settings.json.tmp", ".settings.json.tmp12a",
                             "settings.json.tmp12", "notes.tmp5", ".tmp5"}) {
        std::ofstream(folder / name) << "x";
    }
    fs::create_directory(folder / ".kept.tmp9");  // a folder is never ours
    writeFileAtomically(folder / "settings.json", "{}", true);

    removeStaleTemporaryFiles(folder);
    EXPECT_EQ(namesIn(folder),
              (std::set<std::string>{"settings.json", "secrets.json", ".settings.json.tmp",
                                     ".settings.json.tmp12a", "settings.json.tmp12", "notes.tmp5",
                                     ".tmp5", ".kept.tmp9"}));
    removeStaleTemporaryFiles(folder / "missing");  // nothing to do, no error
}

TEST(PrivateDirectories, TheFolderItselfBecomesOwnerOnly) {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "a" / "databases";
    createPrivateDirectories(folder);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::permissions(folder, fs::perms::all);
    createPrivateDirectories(folder);  // an existing, open folder is narrowed
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
}  // namespace lumbrisk
