#include "platform/unreadable_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Every file of the folder with its bytes, by name.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class UnreadableFileTest : public ::testing::Test {
protected:
    fs::path folder() const { return _dir.path().toStdString(); }

    const ManualClock clock{1772700429045000};  // 2026-03-05T14:17:09.045 in Asia/Kolkata
    const ScopedClock pinned{clock};
    std::vector<std::string> logged;
    const ScopedLogSink sink{[this](std::string_view line) { logged.emplace_back(line); }};

private:
    QTemporaryDir _dir;
};

// A file and its side files move together under one name; a name any of
// them would take from a copy kept before is passed over.
TEST_F(UnreadableFileTest, AFileIsKeptAsideWithItsSideFiles) {
    const fs::path file = folder() / "store.db";
    const std::string stamp = "store.db.unreadable-2026-03-05T14-17-09.045";
    // A copy kept before: only its journal is left at the first name.
    write(folder() / (stamp + "-wal"), "older journal");
    write(file, "main");
    write(file.string() + "-wal", "journal");  // no -shm: none is made up

    const fs::path aside = keepUnreadableFileAside(file, "A billing database", {"-wal", "-shm"});
    EXPECT_EQ(aside, folder() / (stamp + "-2"));
    EXPECT_EQ(contents(folder()), (std::map<std::string, std::string>{
                                      {stamp + "-wal", "older journal"},
                                      {stamp + "-2", "main"},
                                      {stamp + "-2-wal", "journal"},
                                  }));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0],
              "A billing database could not be read (store.db); kept as " + aside.string());

    // Without side files the plain form, as for a settings file.
    write(folder() / "settings.json", "{");
    EXPECT_EQ(keepUnreadableFileAside(folder() / "settings.json", "A settings file"),
              folder() / "settings.json.unreadable-2026-03-05T14-17-09.045");
}

// A side file that cannot follow (its kept name is too long for the file
// system, the file's own is not) puts the file back: it never lies apart
// from its journal, and the failure is thrown.
TEST_F(UnreadableFileTest, AFileThatCannotMoveWholeStaysWhereItWas) {
    // 218 characters: the kept name of the file fits in 255, its journal's not.
    const fs::path file = folder() / (std::string(215, 's') + ".db");
    write(file, "main");
    write(file.string() + "-wal", "journal");
    const auto before = contents(folder());
    EXPECT_THROW(keepUnreadableFileAside(file, "A billing database", {"-wal", "-shm"}),
                 fs::filesystem_error);
    EXPECT_EQ(contents(folder()), before);
    EXPECT_TRUE(logged.empty());
}

// A replacement finished in one go, and one cut short after each of its
// steps, end alike at the next start: the new file in place without the old
// one's journal, the old one kept whole with it, no record left.
TEST_F(UnreadableFileTest, AReplacementCutShortIsFinishedAtTheNextStart) {
    const std::string stamp = "store.db.unreadable-2026-03-05T14-17-09.045";
    const std::map<std::string, std::string> finished{
        {"store.db", "new"},
        {stamp, "old"},
        {stamp + "-wal", "old journal"},
        {stamp + "-shm", "old index"},
    };
    const struct {
        const char* name;
        std::map<std::string, std::string> left;  // what the kill left
    } cases[] = {
        {"kept copy linked, nothing recorded",
         {{"store.db", "old"},
          {"store.db-wal", "old journal"},
          {"store.db-shm", "old index"},
          {"store.db.restoring", "new"},
          {stamp, "old"},
          {stamp + "-wal", "old journal"},
          {stamp + "-shm", "old index"}}},
        {"recorded",
         {{"store.db", "old"},
          {"store.db-wal", "old journal"},
          {"store.db-shm", "old index"},
          {"store.db.restoring", "new"},
          {"store.db.replacing", "store.db.restoring\n" + stamp + "\n"},
          {stamp, "old"},
          {stamp + "-wal", "old journal"},
          {stamp + "-shm", "old index"}}},
        {"journal gone, not yet renamed",
         {{"store.db", "old"},
          {"store.db-shm", "old index"},
          {"store.db.restoring", "new"},
          {"store.db.replacing", "store.db.restoring\n" + stamp + "\n"},
          {stamp, "old"},
          {stamp + "-wal", "old journal"},
          {stamp + "-shm", "old index"}}},
        {"renamed, record left",
         {{"store.db", "new"},
          {"store.db.replacing", "store.db.restoring\n" + stamp + "\n"},
          {stamp, "old"},
          {stamp + "-wal", "old journal"},
          {stamp + "-shm", "old index"}}},
    };
    const fs::path file = folder() / "store.db";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder())) {
            fs::remove(entry.path());
        }
        for (const auto& [name, bytes] : c.left) {
            write(folder() / name, bytes);
        }
        completeInterruptedReplacement(file, "A billing database", {"-wal", "-shm"});
        auto after = contents(folder());
        // Before the record the restore had not begun: its new file is
        // removed by the store's start, which knows its name.
        after.erase("store.db.restoring");
        if (c.left.count("store.db.replacing") == 0) {
            EXPECT_EQ(after.at("store.db"), "old");
            continue;
        }
        EXPECT_EQ(after, finished);
    }

    // In one go, from the files as they lay.
    for (const auto& entry : fs::directory_iterator(folder())) {
        fs::remove(entry.path());
    }
    write(file, "old");
    write(folder() / "store.db-wal", "old journal");
    write(folder() / "store.db-shm", "old index");
    fs::permissions(file, fs::perms(0640));
    write(folder() / "store.db.restoring", "new");
    const auto kept = replaceKeepingAside(file, folder() / "store.db.restoring",
                                          "A billing database", {"-wal", "-shm"});
    EXPECT_EQ(kept, folder() / stamp);
    EXPECT_EQ(contents(folder()), finished);
    EXPECT_EQ(fs::status(folder() / stamp).permissions(), fs::perms(0640));  // its mode kept
}

// A journal without its file is kept aside; with its file, or without any
// journal, nothing moves.
TEST_F(UnreadableFileTest, SideFilesWithoutTheirFileAreKeptAside) {
    const fs::path file = folder() / "store.db";
    EXPECT_FALSE(keepOrphanedSideFilesAside(file, "A billing database", {"-wal", "-shm"}));
    write(folder() / "store.db-wal", "journal");
    const auto kept = keepOrphanedSideFilesAside(file, "A billing database", {"-wal", "-shm"});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(contents(folder()),
              (std::map<std::string, std::string>{
                  {"store.db.unreadable-2026-03-05T14-17-09.045-wal", "journal"}}));
    write(file, "main");
    write(folder() / "store.db-wal", "its journal");
    EXPECT_FALSE(keepOrphanedSideFilesAside(file, "A billing database", {"-wal", "-shm"}));
}

}  // namespace
}  // namespace lumbrisk
