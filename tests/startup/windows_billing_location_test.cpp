/*
 * Checks how the billing database is picked from a legacy and a current folder, when the pick is
 * refused, and how older settings files are merged into the current one. Two tables drive the
 * selection: each row arranges files in a fresh temporary folder, then compares the chosen path,
 * or the refusal's message and file, with what it expects. A listing of the tree before and after
 * shows that selecting leaves the files alone. The merge tests call migrateWindowsPreferences and
 * read back what is on disk. Settings index 2 is the current folder; 0 and 1 are older ones, with
 * 1 winning over 0.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "startup/views/windows_billing_location.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;
using P = WindowsBillingPaths;

// The length is given because the text holds a NUL, at which a plain C string would end: 15
// characters, the NUL and 12 more make 28. The first 16 bytes are the signature that opens a
// SQLite 3 file, and the rest is filler, so this passes a header check without being a usable
// database.
const std::string kSqliteHeader("SQLite format 3\0rest-of-page", 28);

void writeFile(const fs::path& file, const std::string& content) {
    // Tests name files in folders that do not exist yet, so the parents are made first.
    fs::create_directories(file.parent_path());
    // Binary mode keeps NULs and line ends as given. The temporary stream closes at the end of the
    // statement, so the content is on disk before the code under test reads it; an existing file
    // is replaced.
    std::ofstream(file, std::ios::binary) << content;
}

// A real SQLite file at `file` with a table and the given schema version.
void writeDatabase(const fs::path& file, int userVersion) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The table matters as much as the version: version 0 together with a table is what marks a
    // file as another program's, while version 7 is accepted as ours.
    const std::string sql =
        "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');"
        "PRAGMA user_version = " +
        std::to_string(userVersion) + ";";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Every file below `root`, so a test can prove a refusal changed nothing.
std::set<std::string> snapshotTree(const fs::path& root) {
    std::set<std::string> out;
    // recursive_directory_iterator throws on a missing folder, so a missing root counts as an
    // empty tree.
    if (!fs::exists(root)) {
        return out;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Each entry is a path with its size, or with "dir" for a folder, so adding, removing or
        // resizing a file, or creating an empty folder, makes two snapshots differ.
        out.insert(entry.path().string() + ":" +
                   (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
    }
    return out;
}

// The members are public because the table rows are lambdas that reach them through a LocationTest
// reference, which protected access would not allow from inside a TEST_F body.
class LocationTest : public ::testing::Test {
public:
    // The paths are worked out from _dir on each call and never stored. Swapping _dir for a new
    // folder therefore redirects all of them at once. Neither folder is created here, so a row
    // that arranges nothing stands for a fresh PC.
    fs::path local() const { return fs::path(_dir.path().toStdString()) / "local"; }
    fs::path roaming() const { return fs::path(_dir.path().toStdString()) / "roaming"; }
    fs::path settings(int index) const {
        return P::settingsFolder(roaming(), index) / "settings.json";
    }
    fs::path legacyDb() const { return P::legacyDatabaseFolder(local()) / P::kLegacyDatabaseFile; }
    fs::path currentDb() const {
        return P::currentDatabaseFolder(local()) / P::kCurrentDatabaseFile;
    }

    QTemporaryDir _dir;
};

TEST_F(LocationTest, ChoosesTheDatabaseFile) {
    // The expected path is a function rather than a value because the folder it lies in changes
    // with each row and is known only after the swap in the loop below.
    const struct {
        const char* name;
        std::function<void(LocationTest&)> arrange;
        std::function<fs::path(const LocationTest&)> expected;
    } cases[] = {
        {"fresh PC", [](LocationTest&) {}, [](const LocationTest& t) { return t.currentDb(); }},
        {"legacy settings only",
         [](LocationTest& t) { writeFile(t.settings(1), R"({"someKey":1})"); },
         [](const LocationTest& t) { return t.legacyDb(); }},
        {"settings-held store in the current folder",
         [](LocationTest& t) {
             // The store is JSON text held inside a JSON string, hence the escaped quotes. It sits
             // in the current settings, yet the legacy database path is expected: store data in
             // the settings leads there whichever folder holds it.
             writeFile(t.settings(2), R"({"billingStoreV1":"{\"products\":[]}"})");
         },
         [](const LocationTest& t) { return t.legacyDb(); }},
        {"equal legacy and current store values",
         [](LocationTest& t) {
             // Two copies of the store are no conflict as long as they are the same. Row R7 of the
             // refusal table has the differing pair.
             writeFile(t.settings(0), R"({"billingStoreV1":"{}"})");
             writeFile(t.settings(2), R"({"billingStoreV1":"{}"})");
         },
         [](const LocationTest& t) { return t.legacyDb(); }},
        {"existing current database",
         [](LocationTest& t) { writeFile(t.currentDb(), kSqliteHeader); },
         [](const LocationTest& t) { return t.currentDb(); }},
        {"existing legacy database",
         [](LocationTest& t) { writeFile(t.legacyDb(), kSqliteHeader); },
         [](const LocationTest& t) { return t.legacyDb(); }},
        {"our versioned database", [](LocationTest& t) { writeDatabase(t.currentDb(), 7); },
         [](const LocationTest& t) { return t.currentDb(); }},
        {"empty current database folder",
         [](LocationTest& t) { fs::create_directories(P::currentDatabaseFolder(t.local())); },
         [](const LocationTest& t) { return t.currentDb(); }},
        {"empty store value is ignored",
         [](LocationTest& t) { writeFile(t.settings(2), R"({"billingStoreV1":""})"); },
         [](const LocationTest& t) { return t.currentDb(); }},
        // A power cut can leave a file's tail zero-filled: NULs that only pad
        // the end are read past.
        {"store value in settings padded with NULs",
         [](LocationTest& t) {
             // The 512 NULs have to be added as a std::string with a count, since the raw literal
             // cannot carry them. With them dropped, the object reads as usual and its store
             // counts.
             writeFile(t.settings(2),
                       R"({"billingStoreV1":"{\"products\":[]}"})" + std::string(512, '\0'));
         },
         [](const LocationTest& t) { return t.legacyDb(); }},
        // An empty file, or one of NULs only, holds nothing: it counts as no
        // file (the merge keeps it aside).
        {"empty current settings", [](LocationTest& t) { writeFile(t.settings(2), ""); },
         [](const LocationTest& t) { return t.currentDb(); }},
        {"current settings of NULs only",
         [](LocationTest& t) { writeFile(t.settings(2), std::string(4096, '\0')); },
         [](const LocationTest& t) { return t.currentDb(); }},
        {"empty legacy settings", [](LocationTest& t) { writeFile(t.settings(0), ""); },
         [](const LocationTest& t) { return t.currentDb(); }},
        {"NUL-only current settings beside a legacy store",
         [](LocationTest& t) {
             // The blank current file must not hide the older store: it counts as missing, and the
             // store in folder 1 still decides the result.
             writeFile(t.settings(1), R"({"billingStoreV1":"{\"products\":[]}"})");
             writeFile(t.settings(2), std::string(4096, '\0'));
         },
         [](const LocationTest& t) { return t.legacyDb(); }},
    };
    for (const auto& c : cases) {
        QTemporaryDir fresh;
        // After the swap, fresh owns the previous row's folder and deletes it at the end of this
        // pass, so no row sees files left by another.
        _dir.swap(fresh);
        c.arrange(*this);
        // Taken after arrange, so that only changes made by the selection itself can show up.
        const auto before = snapshotTree(_dir.path().toStdString());
        EXPECT_EQ(selectWindowsBillingLocation(local(), roaming()).databasePath, c.expected(*this))
            << c.name;
        EXPECT_EQ(snapshotTree(_dir.path().toStdString()), before) << c.name;
    }
}

TEST_F(LocationTest, RefusesDoubtfulStoresAndTouchesNothing) {
    // Several rows share a message, so the named file is what tells them apart. R1, R7, R8 and R9
    // leave it out, and the loop then expects an empty path. The two short-or-wrong header rows
    // cover both ways to fail: 10 bytes are too few for the 16-byte signature, while 100 bytes of
    // 'x' are enough but do not match.
    const struct {
        const char* name;
        std::function<void(LocationTest&)> arrange;
        const char* message;
        // The file the refusal names for the user; none when not given.
        std::function<fs::path(const LocationTest&)> file = nullptr;
    } cases[] = {
        {"R1 both databases",
         [](LocationTest& t) {
             // Both files have a valid header, so the refusal comes from there being two. The
             // broken settings would give the R4 message if they were looked at first, which pins
             // down the order of the checks.
             writeFile(t.legacyDb(), kSqliteHeader);
             writeFile(t.currentDb(), kSqliteHeader);
             writeFile(t.settings(2), "not json");  // never read
         },
         "Both legacy and Lumbrisk billing databases exist. No store was selected. Contact "
         "support; do not delete either database."},
        {"R2 write-ahead log without its database",
         [](LocationTest& t) { writeFile(t.legacyDb().string() + "-wal", "x"); },
         "Database recovery files exist without their database. Restore/review is required "
         "before continuing.",
         [](const LocationTest& t) { return fs::path(t.legacyDb().string() + "-wal"); }},
        {"R3 settings path is a folder",
         [](LocationTest& t) { fs::create_directories(t.settings(1)); },
         "Saved preferences cannot be inspected safely.",
         [](const LocationTest& t) { return t.settings(1); }},
        {"R4 settings not an object", [](LocationTest& t) { writeFile(t.settings(0), "[1,2]"); },
         "Saved preferences are unreadable. No new billing store was created.",
         [](const LocationTest& t) { return t.settings(0); }},
        {"R4 settings cut short, then NULs",
         [](LocationTest& t) {
             // Dropping the NULs leaves an object cut off inside a string. Padding is forgiven,
             // but what remains must still parse.
             writeFile(t.settings(2), "{\"storeName\":\"Ra" + std::string(64, '\0'));
         },
         "Saved preferences are unreadable. No new billing store was created.",
         [](const LocationTest& t) { return t.settings(2); }},
        {"R4 a NUL inside the settings, not only at the end",
         [](LocationTest& t) {
             // The object is followed by a NUL, a space and eight more NULs. Only those last eight
             // are padding; the space stops the trimming, so the first NUL stays in the text and
             // spoils it.
             writeFile(t.settings(2),
                       R"({"a":1})" + std::string(1, '\0') + " " + std::string(8, '\0'));
         },
         "Saved preferences are unreadable. No new billing store was created.",
         [](const LocationTest& t) { return t.settings(2); }},
        // Only a file of nothing but NULs counts as blank.
        {"R4 NULs before the settings",
         [](LocationTest& t) { writeFile(t.settings(2), std::string(16, '\0') + "{}"); },
         "Saved preferences are unreadable. No new billing store was created.",
         [](const LocationTest& t) { return t.settings(2); }},
        {"R4 white space only", [](LocationTest& t) { writeFile(t.settings(1), " \n"); },
         "Saved preferences are unreadable. No new billing store was created.",
         [](const LocationTest& t) { return t.settings(1); }},
        {"R5 store value is a number",
         [](LocationTest& t) { writeFile(t.settings(2), R"({"billingStoreV1":5})"); },
         "Legacy billing data is unreadable. No new billing store was created.",
         [](const LocationTest& t) { return t.settings(2); }},
        {"R5 store value is not an object",
         [](LocationTest& t) { writeFile(t.settings(1), R"({"billingStoreV1":"[1]"})"); },
         "Legacy billing data is unreadable. No new billing store was created.",
         [](const LocationTest& t) { return t.settings(1); }},
        {"R6 short database file", [](LocationTest& t) { writeFile(t.currentDb(), "0123456789"); },
         "Existing database is unreadable. Recovery is required; no new store was created.",
         [](const LocationTest& t) { return t.currentDb(); }},
        {"R6 wrong header", [](LocationTest& t) { writeFile(t.legacyDb(), std::string(100, 'x')); },
         "Existing database is unreadable. Recovery is required; no new store was created.",
         [](const LocationTest& t) { return t.legacyDb(); }},
        // Schema version 0 with tables: another program's file, never ours.
        {"R6 another program's database", [](LocationTest& t) { writeDatabase(t.currentDb(), 0); },
         "Existing database is unreadable. Recovery is required; no new store was created.",
         [](const LocationTest& t) { return t.currentDb(); }},
        {"R7 conflicting store values",
         [](LocationTest& t) {
             // Each value is valid by itself, but {"a":1} and {"a":2} differ, and neither folder
             // is preferred over the other when it comes to store data.
             writeFile(t.settings(0), R"({"billingStoreV1":"{\"a\":1}"})");
             writeFile(t.settings(2), R"({"billingStoreV1":"{\"a\":2}"})");
         },
         "Legacy billing data conflicts with the current preferences. Recovery review is "
         "required."},
        {"R8 kept copy without store data",
         [](LocationTest& t) {
             // Only the kept copy is there, with no billingStoreV1 beside it. That must not pass
             // for a fresh PC, where the current database would be chosen.
             writeFile(t.settings(2), R"({"billingStoreV1BeforeSqliteMigration":"{}"})");
         },
         "Historical billing recovery data exists. Review it before creating a new store."},
        {"R8 historical database folder",
         [](LocationTest& t) { writeFile(P::historicalDatabaseFolder(t.local()) / "old.db", "x"); },
         "Historical billing recovery data exists. Review it before creating a new store."},
        {"R9 stray file beside no store",
         [](LocationTest& t) { writeFile(P::currentDatabaseFolder(t.local()) / "notes.txt", "x"); },
         "Existing billing files need recovery review. No empty store was created."},
    };
    for (const auto& c : cases) {
        QTemporaryDir fresh;
        _dir.swap(fresh);
        // The row's files have to be made after the swap, as its paths would otherwise point into
        // the previous row's folder.
        c.arrange(*this);
        const auto before = snapshotTree(_dir.path().toStdString());
        try {
            selectWindowsBillingLocation(local(), roaming());
            // Reached only when the selection returns normally. ADD_FAILURE records the row and
            // lets the loop go on, so one bad row does not hide the others.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const StartupRefusal& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
            // An empty std::function tests as false, so rows without a file compare with an empty
            // path instead of calling it, which would throw.
            EXPECT_EQ(error.file(), c.file ? c.file(*this) : fs::path()) << c.name;
        }
        // Checked after the catch, so it covers the refusal as well as a selection that wrongly
        // went through.
        EXPECT_EQ(snapshotTree(_dir.path().toStdString()), before) << c.name;
    }
}

TEST_F(LocationTest, SettingsMergeRunsOnceAndLaterFoldersWin) {
    // Keys met in one folder only are kept, and "b", present in both, must take the value of the
    // later folder, 1.
    writeFile(settings(0), R"({"a":1,"b":"old","billingStoreV1":"{}"})");
    // Read whole, though NULs pad its end.
    writeFile(settings(1), R"({"b":"new","c":true})" + std::string(100, '\0'));
    // With true, the billingStoreV1 value from folder 0 is left out of the merged file; the tests
    // below pass false and expect it to be kept.
    migrateWindowsPreferences(true, roaming());
    std::ifstream in(settings(2));
    std::string merged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(merged, R"({"a":1,"b":"new","c":true})");

    // An existing current file is never touched again.
    writeFile(settings(1), R"({"b":"newer"})");
    // Folder 1 now says "newer", and the call passes false this time. Neither may matter, because
    // settings(2) already exists.
    migrateWindowsPreferences(false, roaming());
    std::ifstream again(settings(2));
    std::string unchanged((std::istreambuf_iterator<char>(again)),
                          std::istreambuf_iterator<char>());
    EXPECT_EQ(unchanged, merged);
}

// Blank settings files go aside before the merge, named as the settings
// store names a file it cannot read: a blank current file is merged into
// as a missing one, so a legacy store reaches the current settings.
TEST_F(LocationTest, SettingsMergeKeepsBlankFilesAsideFirst) {
    // The same bytes are compared again at the end, to show that the file set aside is the
    // original and not an emptied copy.
    const std::string nuls(4096, '\0');
    // One blank file of each kind: no bytes at all in folder 0 and only NULs in folder 2. Folder 1
    // alone has something to merge.
    writeFile(settings(0), "");
    writeFile(settings(1), R"({"b":"new","billingStoreV1":"{}"})");
    writeFile(settings(2), nuls);
    migrateWindowsPreferences(false, roaming());
    std::ifstream in(settings(2));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              R"({"b":"new","billingStoreV1":"{}"})");
    // The blank file was moved rather than copied, so nothing is left under its old name.
    EXPECT_FALSE(fs::exists(settings(0)));
    // Returns the contents of the set-aside files next to the given one. It matches on the prefix
    // because only the start of the name is fixed, and gives the contents so that one empty file
    // ({""}) differs from no file at all ({}).
    const auto keptAside = [](const fs::path& file) {
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("settings.json.unreadable-")) {
                std::ifstream bytes(entry.path(), std::ios::binary);
                kept.emplace_back(std::istreambuf_iterator<char>(bytes),
                                  std::istreambuf_iterator<char>());
            }
        }
        return kept;
    };
    EXPECT_EQ(keptAside(settings(0)), std::vector<std::string>{""});
    // The readable file in folder 1 is merged but must not be set aside.
    EXPECT_EQ(keptAside(settings(1)), std::vector<std::string>{});
    EXPECT_EQ(keptAside(settings(2)), std::vector<std::string>{nuls});
}

TEST_F(LocationTest, SettingsMergeKeepsStoreWithoutDatabaseAndRefusesNonObjects) {
    // The store value is the only key here, and with false it is enough to have the current
    // settings written.
    writeFile(settings(1), R"({"billingStoreV1":"{}"})");
    migrateWindowsPreferences(false, roaming());
    EXPECT_TRUE(fs::exists(settings(2)));

    QTemporaryDir fresh;
    _dir.swap(fresh);
    // An array is valid JSON but not an object, so there are no keys to merge. The error must name
    // this file, and no current settings may be left behind.
    writeFile(settings(0), "[]");
    try {
        migrateWindowsPreferences(false, roaming());
        ADD_FAILURE() << "merged";
    } catch (const StartupFormatError& error) {
        EXPECT_EQ(error.file(), settings(0));
    }
    EXPECT_FALSE(fs::exists(settings(2)));

    // A third folder, so that the refused array cannot affect the last case. An empty object is
    // readable and raises no error, but it has no key to carry over.
    QTemporaryDir empty;
    _dir.swap(empty);
    writeFile(settings(0), "{}");
    migrateWindowsPreferences(false, roaming());
    EXPECT_FALSE(fs::exists(settings(2)));  // nothing to merge, nothing written
}

}  // namespace
}  // namespace lumbrisk
