#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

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

// In a folder the user keeps files in, only temporary files of the names we
// write there go: a user's own ".notes.txt.tmp1" stays.
TEST(StaleTemporaryFiles, AFilterKeepsEveryOtherName) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    for (const char* name : {".inventory.json.tmp41", ".notes.txt.tmp1", "inventory.json"}) {
        std::ofstream(folder / name) << "x";
    }
    removeStaleTemporaryFiles(folder,
                              [](std::string_view name) { return name == "inventory.json"; });
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{".notes.txt.tmp1", "inventory.json"}));
}

// A file made piece by piece appears whole on commit; a writer that goes
// without committing leaves the old file and no temporary one.
TEST(AtomicFileWriter, CommitsWholeOrLeavesTheOldFile) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path target = folder / "backup.json";
    {
        AtomicFileWriter writer(target, true);
        writer.write("{\"a\":");
        writer.write("1}");
        EXPECT_FALSE(fs::exists(target));
        writer.commit();
    }
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    {
        AtomicFileWriter writer(target);
        writer.write("half of a new");
        EXPECT_EQ(namesIn(folder).size(), 2u);
    }
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"backup.json"}));
    std::ifstream in(target);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "{\"a\":1}");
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
