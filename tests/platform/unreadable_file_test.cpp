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

}  // namespace
}  // namespace lumbrisk
