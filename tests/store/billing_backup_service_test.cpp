/*
 * Runs the billing backup service against real files in a temporary home folder with a pinned
 * clock, and checks what it writes, keeps, reads back and refuses. Tests build a small store
 * snapshot, let the service write it as a daily, manual or restore-safety backup, and then compare
 * paths, settings, folder contents or the preview read from the file. Daily backups also leave
 * their date, path, time and summary in the settings, which later calls depend on. Preview tests
 * that need no folder pass raw text straight to the parser. The fixture must redirect the
 * environment before the service looks for its folder.
 */
#include "store/persistence/billing_backup_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "store/records/format_exception.h"
#include "store_db_test_support.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

using testing::runTask;
namespace fs = std::filesystem;

// One day in microseconds, the unit the test clock advances by: 86,400 seconds times 1,000,000.
constexpr std::int64_t kDay = 86400LL * 1000000;

// Products get the distinct ids p0, p1 and so on, so a count of them in a preview tells which
// store a file came from. The next bill number 7 is neither 0 nor 1, so a test that reads it back
// cannot be satisfied by a default.
BillingStoreSnapshot storeWithProducts(int count) {
    BillingStoreSnapshot s;
    for (int i = 0; i < count; ++i) {
        BillingProduct p;
        p.id = "p" + std::to_string(i);
        p.name = "Item";
        s.products.push_back(std::make_shared<const BillingProduct>(p));
    }
    s.nextBillNumber = 7;
    return s;
}

// Collects bare names of files and folders alike. The set makes comparisons independent of the
// order in which the directory lists its entries. The folder must exist, or the iterator throws.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        out.insert(entry.path().filename().string());
    }
    return out;
}

// Points the documents folder and the settings store into a temporary folder
// and pins the clock.
class BackupTest : public ::testing::Test {
protected:
    // The old environment is saved before it is replaced, and both variables point into the
    // temporary folder before the settings store and the service are built. If the folder is not
    // valid, the assertion returns early with nothing saved, and TearDown then has nothing to
    // restore.
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied at once, since the pointer from getenv may not survive the
            // setenv calls below. An empty optional means the variable was not set, which differs
            // from being set to an empty text.
            _savedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", root().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
        _settings = std::make_unique<SettingsStore>(root() / "settings.json");
        _backups = std::make_unique<BillingBackupService>(*_settings);
    }
    // Puts back each saved variable, and removes those that did not exist before, so later tests
    // in the same process see the environment they would have seen without this one.
    void TearDown() override {
        for (const auto& [name, value] : _savedEnv) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    fs::path root() const { return _dir.path().toStdString(); }
    // Where the service is expected to keep its own backups once HOME points at root(). The folder
    // does not exist at first: tests that plant files before the first backup create it
    // themselves.
    fs::path backups() const { return root() / "Documents" / "lumbrisk_billing_backups"; }
    SettingsStore& settings() { return *_settings; }
    BillingBackupService& service() { return *_backups; }

    FixedLocalClock clock;  // 2026-01-02T03:04:05.000

private:
    QTemporaryDir _dir;
    // Declared before the service that is built from it, so the service is destroyed first.
    std::unique_ptr<SettingsStore> _settings;
    std::unique_ptr<BillingBackupService> _backups;
    std::vector<std::pair<std::string, std::optional<std::string>>> _savedEnv;
};

TEST_F(BackupTest, DailyBackupIsWrittenOncePerDayAndNotForAnEmptyStore) {
    BillingStoreSnapshot onlyEmptyDrafts;
    // A draft without lines does not count as content, so this store is still empty to the
    // service. No file is written and no setting either, which leaves the day open for a real
    // backup.
    onlyEmptyDrafts.drafts = {std::make_shared<const BillingDraft>()};
    EXPECT_FALSE(runTask(service().createDailyAutoBackupIfNeeded(onlyEmptyDrafts)));
    EXPECT_TRUE(settings().keys().empty());

    const auto store = storeWithProducts(2);
    const auto first = runTask(service().createDailyAutoBackupIfNeeded(store));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, backups() / "lumbrisk_auto_backup_20260102.json");
    EXPECT_EQ(settings().getString("billingAutoBackupLastDate"), "20260102");
    EXPECT_EQ(settings().getString("billingAutoBackupLastPath"), first->string());
    EXPECT_EQ(settings().getString("billingAutoBackupLastTime"), "2026-01-02T03:04:05.000");
    EXPECT_EQ(settings().getString("billingAutoBackupLastSummary"),
              writeJson(BillingBackupSummary::fromSnapshot(store).toJson()));
    // Reading the file back and comparing the JSON of both snapshots shows that nothing was lost
    // or changed on the way to disk.
    const auto preview = runTask(BillingBackupService::previewFile(*first));
    EXPECT_EQ(preview.source, "auto_daily");
    EXPECT_EQ(writeJson(preview.data.toJson()), writeJson(store.toJson()));

    // The same day gives no path a second time. Moving the clock one day on makes the date
    // 20260103, and the unchanged store is written again: the date decides, not whether the data
    // differs.
    EXPECT_FALSE(runTask(service().createDailyAutoBackupIfNeeded(store)));
    clock.clock().advance(kDay);
    EXPECT_EQ(runTask(service().createDailyAutoBackupIfNeeded(store)),
              backups() / "lumbrisk_auto_backup_20260103.json");
    // Files were written whole: nothing else lies beside them.
    EXPECT_EQ(namesIn(backups()), (std::set<std::string>{"lumbrisk_auto_backup_20260102.json",
                                                         "lumbrisk_auto_backup_20260103.json"}));
}

TEST_F(BackupTest, RunsStartedTogetherWriteOneDailyBackup) {
    const auto store = storeWithProducts(1);
    // Both tasks are started before either is awaited, so the second asks while the first may
    // still be at work. It must find the day already taken care of and give no path.
    auto first = service().createDailyAutoBackupIfNeeded(store);
    auto second = service().createDailyAutoBackupIfNeeded(store);
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    EXPECT_TRUE(a.has_value());
    EXPECT_FALSE(b.has_value());
}

TEST_F(BackupTest, TrimmingKeepsTheFourteenNewestAutomaticFiles) {
    fs::create_directories(backups());
    // Fifteen files, 20251201 to 20251215, and today's make sixteen. Keeping fourteen removes the
    // two oldest, 20251201 and 20251202, so 20251203 is the first to stay.
    for (int day = 1; day <= 15; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "lumbrisk_auto_backup_202512%02d.json", day);
        testing::writeBytes(backups() / name, "{}");
    }
    testing::writeBytes(backups() / "lumbrisk_restore_safety_20250101_000000.json", "{}");
    testing::writeBytes(backups() / "notes.txt", "keep");
    // A folder whose name begins like an automatic backup must be neither removed nor counted
    // among the fourteen.
    fs::create_directories(backups() / "lumbrisk_auto_backup_folder");
    runTask(service().createDailyAutoBackupIfNeeded(storeWithProducts(1)));
    const auto names = namesIn(backups());
    EXPECT_FALSE(names.count("lumbrisk_auto_backup_20251201.json"));
    EXPECT_FALSE(names.count("lumbrisk_auto_backup_20251202.json"));
    EXPECT_TRUE(names.count("lumbrisk_auto_backup_20251203.json"));
    EXPECT_TRUE(names.count("lumbrisk_auto_backup_20260102.json"));
    EXPECT_TRUE(names.count("lumbrisk_restore_safety_20250101_000000.json"));
    EXPECT_TRUE(names.count("notes.txt"));
    EXPECT_TRUE(names.count("lumbrisk_auto_backup_folder"));
    // Fourteen automatic files, plus the restore-safety copy, the notes and the folder.
    EXPECT_EQ(names.size(), 14u + 3u);
}

// A user's own files beside the backups are never deleted, and never take
// the place of a kept backup, however their names begin.
TEST_F(BackupTest, TrimmingTouchesOnlyTheNamesTheProgramWrites) {
    fs::create_directories(backups());
    // Fourteen old files fill the quota exactly, so today's backup pushes out one, 20251201. If
    // one of the user's files were counted as well, a second backup would go and the checks below
    // would fail.
    for (int day = 1; day <= 14; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "lumbrisk_auto_backup_202512%02d.json", day);
        testing::writeBytes(backups() / name, "{}");
    }
    for (int minute = 1; minute <= 4; ++minute) {
        char name[64];
        std::snprintf(name, sizeof name, "lumbrisk_restore_safety_20251231_10%02d00.json", minute);
        testing::writeBytes(backups() / name, "{}");
    }
    // Each name departs from the written pattern in one way: words after the date, an extra
    // ending, no date, seven digits, a letter among the digits, no time stamp, or a time of four
    // digits. The one dated 20261101 would sort as newer than today's, so counting it would cost a
    // real backup its place.
    const std::vector<std::string> theirs = {
        "lumbrisk_auto_backup_20250101 keep forever.json",
        "lumbrisk_auto_backup_20261101.json.keep",
        "lumbrisk_auto_backup_notes.txt",
        "lumbrisk_auto_backup_2025010.json",
        "lumbrisk_auto_backup_2025o101.json",
        "lumbrisk_restore_safety_mine.json",
        "lumbrisk_restore_safety_20250101_1000.json",
    };
    for (const std::string& name : theirs) {
        testing::writeBytes(backups() / name, "keep");
    }

    runTask(service().createDailyAutoBackupIfNeeded(storeWithProducts(1)));
    auto names = namesIn(backups());
    for (const std::string& name : theirs) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    // Today's file and the 13 newest before it: only the oldest goes.
    EXPECT_FALSE(names.count("lumbrisk_auto_backup_20251201.json"));
    EXPECT_TRUE(names.count("lumbrisk_auto_backup_20251202.json"));
    EXPECT_TRUE(names.count("lumbrisk_auto_backup_20260102.json"));
    // Fourteen automatic files, four restore-safety copies and the user's seven: 25 in all. The
    // restore-safety copy written next raises this to 26, as it pushes nothing out.
    EXPECT_EQ(names.size(), 14u + 4u + theirs.size());

    // Restore-safety copies are never deleted: a fifth one leaves the four
    // before it (each may be the only copy of the store someone started from).
    runTask(service().createRestoreSafetyBackup(storeWithProducts(1)));
    names = namesIn(backups());
    for (const std::string& name : theirs) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    EXPECT_TRUE(names.count("lumbrisk_restore_safety_20260102_030405.json"));
    for (int minute = 1; minute <= 4; ++minute) {
        char name[64];
        std::snprintf(name, sizeof name, "lumbrisk_restore_safety_20251231_10%02d00.json", minute);
        EXPECT_TRUE(names.count(name)) << name;
    }
    EXPECT_EQ(names.size(), 14u + 5u + theirs.size());
}

TEST_F(BackupTest, DocumentHasItsMembersInOrderIndentedByTwoSpaces) {
    const std::string text = BillingBackupService::encodePayload(
        storeWithProducts(1), "manual", Timestamp::local(2026, 3, 5, 14, 7, 9, 120));
    // Only the opening is compared as text, up to the second count of the summary. That is enough
    // to fix the indentation, the spacing and the milliseconds, where 120 is written as .120.
    const std::string head =
        "{\n"
        "  \"type\": \"lumbrisk_billing_backup\",\n"
        "  \"version\": 1,\n"
        "  \"generatedAt\": \"2026-03-05T14:07:09.120\",\n"
        "  \"source\": \"manual\",\n"
        "  \"summary\": {\n"
        "    \"products\": 1,\n"
        "    \"parties\": 0,\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const Json document = *parseJson(text);
    std::vector<std::string> keys;
    // The expected order is not alphabetical, so this also relies on the parsed object giving its
    // members in the order they stand in the text.
    for (const auto& [key, value] : document.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "version", "generatedAt", "source", "summary",
                                              "data"}));
    EXPECT_EQ(BillingBackupService::manualBackupFileName(),
              "lumbrisk_billing_backup_20260102_030405.json");
}

TEST_F(BackupTest, ManualAndRestoreSafetyBackupsPreviewWithTheirSource) {
    const auto store = storeWithProducts(3);
    const fs::path manual = root() / "chosen" / "mine.json";
    fs::create_directories(manual.parent_path());
    // A manual backup goes exactly where the caller says and gives that path back, while the
    // restore-safety copy below gets its folder and name from the service.
    EXPECT_EQ(runTask(service().createManualBackup(store, manual)), manual);
    EXPECT_EQ(runTask(BillingBackupService::previewFile(manual)).source, "manual");
    const auto safety = runTask(service().createRestoreSafetyBackup(store));
    EXPECT_EQ(safety, backups() / "lumbrisk_restore_safety_20260102_030405.json");
    const auto preview = runTask(BillingBackupService::previewFile(safety));
    EXPECT_EQ(preview.source, "restore_safety");
    EXPECT_EQ(preview.fileName, "lumbrisk_restore_safety_20260102_030405.json");
    EXPECT_EQ(preview.summary.products, 3);
    EXPECT_EQ(preview.generatedAt, Timestamp::local(2026, 1, 2, 3, 4, 5));

    // Restores within one second keep every copy: none writes over another.
    const auto second = runTask(service().createRestoreSafetyBackup(storeWithProducts(1)));
    const auto third = runTask(service().createRestoreSafetyBackup(storeWithProducts(2)));
    EXPECT_EQ(second, backups() / "lumbrisk_restore_safety_20260102_030405_2.json");
    EXPECT_EQ(third, backups() / "lumbrisk_restore_safety_20260102_030405_3.json");
    // All three are read again only after the last write. The stores differ in size (3, 1 and 2
    // products), so a file overwritten by a later one would show the wrong count.
    EXPECT_EQ(runTask(BillingBackupService::previewFile(safety)).summary.products, 3);
    EXPECT_EQ(runTask(BillingBackupService::previewFile(second)).summary.products, 1);
    EXPECT_EQ(runTask(BillingBackupService::previewFile(third)).summary.products, 2);
}

TEST(BackupPreview, ReadsCurrentOlderAndBareDocuments) {
    struct Case {
        const char* text;
        const char* source;
        std::int64_t version;
        std::int64_t bills;
    };
    // A typed document without a source reads as "backup". Its version may be text, as "2" gives
    // 2, and one that is no number gives 1. A document without a type is taken as a bare snapshot
    // when it has a member such as bills or nextBillNumber, and reports version 0.
    const Case cases[] = {
        {R"({"type":"lumbrisk_billing_backup","version":1,"source":"manual","data":{"bills":[{}]}})",
         "manual", 1, 1},
        {R"({"type":"mirabo_billing_backup","version":1,"source":"auto_daily","data":{}})",
         "auto_daily", 1, 0},
        {R"({"type":"lumbrisk_billing_backup","version":"2","data":{}})", "backup", 2, 0},
        {R"({"type":"lumbrisk_billing_backup","version":"x","data":{}})", "backup", 1, 0},
        {R"({"bills":[{},{}]})", "legacy_snapshot", 0, 2},
        {R"({"nextBillNumber":4})", "legacy_snapshot", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto preview = BillingBackupService::previewRaw(c.text, "f.json");
        EXPECT_EQ(preview.source, c.source);
        EXPECT_EQ(preview.version, c.version);
        EXPECT_EQ(preview.summary.bills, c.bills);
        EXPECT_EQ(preview.fileName, "f.json");
    }
    const auto withTime = BillingBackupService::previewRaw(
        R"({"type":"lumbrisk_billing_backup","generatedAt":"2026-03-05T14:07:09.120","data":{}})",
        "f");
    EXPECT_EQ(withTime.generatedAt, Timestamp::local(2026, 3, 5, 14, 7, 9, 120));
    // A time that cannot be read leaves generatedAt empty and does not make the backup unreadable.
    EXPECT_FALSE(BillingBackupService::previewRaw(
                     R"({"type":"lumbrisk_billing_backup","generatedAt":"soon","data":{}})", "f")
                     .generatedAt);
}

// A backup's next bill number is read into [its highest bill number + 1,
// 999,999,999,999]: never below a bill of its own, never past the last (a
// number past it reads as none, giving the highest + 1).
TEST(BackupPreview, NextBillNumberIsReadIntoRange) {
    struct Case {
        const char* next;   // the member's JSON text; "" leaves it out
        const char* bills;  // the bills' numbers
        std::int64_t expected;
    };
    // The stored number counts only when it lies above the bills. With bills 3 and 9, a stored 4
    // or 9 gives 10, as 9 is used already, while 12 stays 12. With the last number in use the
    // result is 1000000000000, one past the range.
    const Case cases[] = {
        {"-5", "", 1},
        {"-5", "3, 9", 10},
        {"0", "", 1},
        // Past the last number: no number the program writes, so unreadable.
        {"123456789012345678901234567890", "", 1},
        {"1000000000000", "3, 9", 10},
        {"9223372036854775813", "3, 9", 10},
        {"999999999998", "3, 9", 999999999998},
        // As text, too many digits are no whole number: read as missing.
        {"\"123456789012345678901234567890\"", "3", 4},
        {"-123456789012345678901234567890", "3", 4},
        {"4", "3, 9", 10},
        {"9", "3, 9", 10},
        {"12", "3, 9", 12},
        {"\"12\"", "", 12},
        {"", "5", 6},
        {"999999999999", "", 999999999999},
        // Bills that already hold the last number leave none for a sale.
        {"7", "999999999999", 1000000000000},
        {"7", "9223372036854775807", 1000000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.next) + " / " + c.bills);
        std::string bills;
        std::string list = c.bills;
        // Splits the list at each comma and space. For "3, 9" the first separator is at 1, which
        // gives "3" and moves on to 3; the next search finds none, so the end is the size, 4,
        // which gives "9" and stops the loop at 6. An empty list skips the loop and leaves an
        // empty bills array.
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = std::min(list.find(", ", at), list.size());
            bills += std::string(bills.empty() ? "" : ",") +
                     "{\"billNumber\":" + list.substr(at, end - at) + "}";
            at = end + 2;
        }
        std::string data = "\"bills\":[" + bills + "]";
        if (*c.next != '\0') {
            data += std::string(",\"nextBillNumber\":") + c.next;
        }
        // Each case is read twice, as the data of a typed backup and as a bare snapshot. The bills
        // member is always present, so the bare form is recognised even when the next number is
        // left out.
        for (const std::string& text :
             {R"({"type":"lumbrisk_billing_backup","data":{)" + data + "}}", "{" + data + "}"}) {
            const auto preview = BillingBackupService::previewRaw(text, "f.json");
            EXPECT_EQ(preview.data.nextBillNumber, c.expected) << text;
            EXPECT_EQ(preview.summary.nextBillNumber, c.expected) << text;
        }
    }
}

TEST(BackupPreview, RefusesWhatIsNoBackup) {
    // Each message belongs to its own stage: text that does not parse, a top level that is no
    // object, a typed backup whose data is absent or no object, and an untyped object that does
    // not look like a store. A parties member alone does not make it one.
    const std::pair<const char*, const char*> cases[] = {
        {"[1,2]", "Backup file must contain a JSON object."},
        {R"({"type":"lumbrisk_billing_backup"})", "Backup file data is missing."},
        {R"({"type":"lumbrisk_billing_backup","data":[]})", "Backup file data is missing."},
        {R"({"parties":[]})", "This is not a LUMBRISK billing backup file."},
        {"{\"products\": [", "Backup file is not valid JSON."},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            BillingBackupService::previewRaw(text, "f");
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // A NUL byte never ends the text early, and a number no double holds is
    // refused in a member nobody reads too.
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL in the string; a plain literal would be cut
    // there. The first text would then be a valid bare snapshot with an empty bills list, so
    // accepting it would show that the parser stopped early.
    for (const std::string& text :
         {"{\"bills\":[]}\0{broken"s, "1\0"s,
          R"({"type":"lumbrisk_billing_backup","data":{},"notes":[1,1e400]})"s,
          R"({"type":"lumbrisk_billing_backup","data":{"bills":[7,-1e999]}})"s}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        try {
            BillingBackupService::previewRaw(text, "f");
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), "Backup file is not valid JSON.");
        }
    }
}

TEST_F(BackupTest, LargeFilesPreviewOnAWorkerWithTheSameResult) {
    const fs::path file = root() / "big.json";
    std::string text = BillingBackupService::encodePayload(storeWithProducts(2), "manual");
    // Spaces after the document are valid JSON, so the padding moves the file one byte past the
    // limit without changing its content. The subtraction is unsigned and needs the encoded text
    // to be no longer than the limit plus one.
    text.append(BillingBackupService::kInPlacePreviewLimit + 1 - text.size(), ' ');
    testing::writeBytes(file, text);
    ASSERT_EQ(fs::file_size(file), BillingBackupService::kInPlacePreviewLimit + 1);
    const auto preview = runTask(BillingBackupService::previewFile(file));
    const auto inPlace = BillingBackupService::previewRaw(text, "big.json");
    EXPECT_EQ(preview.fileName, "big.json");
    EXPECT_EQ(preview.summary, inPlace.summary);
    EXPECT_EQ(writeJson(preview.data.toJson()), writeJson(inPlace.data.toJson()));
    // Called with a path and no name, the worker's entry point falls back to a fixed label, so the
    // file name seen above must come from previewFile.
    EXPECT_EQ(BillingBackupService::_previewBackupFileSync({{"path", file.string()}}).fileName,
              "Backup file");
    // Brackets opened this deep and not closed must end in a FormatException, where a parser that
    // recurses once per level could run out of stack.
    testing::writeBytes(file, std::string(BillingBackupService::kInPlacePreviewLimit + 1, '['));
    EXPECT_THROW(runTask(BillingBackupService::previewFile(file)), FormatException);
}

TEST_F(BackupTest, LatestAutomaticBackupComesFromTheSettingsOrTheFile) {
    EXPECT_FALSE(runTask(service().latestAutoBackupInfo()));
    const auto store = storeWithProducts(4);
    const auto path = *runTask(service().createDailyAutoBackupIfNeeded(store));
    auto info = runTask(service().latestAutoBackupInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, path);
    EXPECT_EQ(info->summary.products, 4);
    EXPECT_EQ(info->generatedAt, Timestamp::local(2026, 1, 2, 3, 4, 5));
    EXPECT_EQ(runTask(service().latestAutoBackupFile()), path);

    // Without a stored summary the file is read.
    ASSERT_TRUE(settings().setString("billingAutoBackupLastSummary", "[]"));
    ASSERT_TRUE(settings().remove("billingAutoBackupLastTime"));
    info = runTask(service().latestAutoBackupInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->summary.products, 4);
    EXPECT_EQ(info->generatedAt, Timestamp::local(2026, 1, 2, 3, 4, 5));

    // ...unless it is too large to read.
    {
        // Trailing spaces leave the document valid, so its size is the only reason left to refuse
        // it. The inner block closes the stream, so the bytes are in the file before the service
        // looks at it.
        std::ofstream grow(path, std::ios::binary | std::ios::app);
        grow << std::string(BillingBackupService::kLatestInfoPreviewLimit, ' ');
    }
    EXPECT_FALSE(runTask(service().latestAutoBackupInfo()));

    // The settings get a readable summary again, so they could answer without the file. With the
    // file gone, both calls must still give nothing.
    fs::remove(path);
    ASSERT_TRUE(settings().setString("billingAutoBackupLastSummary",
                                     writeJson(BillingBackupSummary{}.toJson())));
    EXPECT_FALSE(runTask(service().latestAutoBackupInfo()));
    EXPECT_FALSE(runTask(service().latestAutoBackupFile()));
}

TEST(BackupSummary, CountsAndReadsItsNumbers) {
    BillingStoreSnapshot s = storeWithProducts(2);
    BillingDraft withLine;
    withLine.items.push_back(BillingBillItem{});
    // The first draft has no lines and the second has one, so activeDrafts is 1 although the store
    // holds two drafts.
    s.drafts = {std::make_shared<const BillingDraft>(),
                std::make_shared<const BillingDraft>(withLine)};
    // The audit count adds up different kinds of log: one cancelled-KOT entry and two product
    // entries give 3.
    s.kotCancelLogs = {std::make_shared<const BillingKotCancelLog>()};
    s.productLogs = {std::make_shared<const BillingProductLog>(),
                     std::make_shared<const BillingProductLog>()};
    const auto summary = BillingBackupSummary::fromSnapshot(s);
    EXPECT_EQ(summary.products, 2);
    EXPECT_EQ(summary.activeDrafts, 1);
    EXPECT_EQ(summary.auditLogs, 3);
    EXPECT_EQ(summary.nextBillNumber, 7);
    EXPECT_FALSE(summary.isEmpty());
    EXPECT_EQ(BillingBackupSummary::fromJson(summary.toJson()), summary);

    // Whole numbers are accepted as text too, so "12" gives 12. A fraction is not rounded: 1.5
    // gives 0, as does the text "x". One unreadable member leaves the others as they are.
    const auto read = BillingBackupSummary::fromJson(
        *parseJson(R"({"products":"12","bills":1.5,"parties":3,"nextBillNumber":"x"})"));
    EXPECT_EQ(read.products, 12);
    EXPECT_EQ(read.bills, 0);
    EXPECT_EQ(read.parties, 3);
    EXPECT_EQ(read.nextBillNumber, 0);
    // The next bill number is a counter and no content, so a summary that holds nothing else is
    // still empty.
    BillingBackupSummary onlyNumber;
    onlyNumber.nextBillNumber = 5;
    EXPECT_TRUE(onlyNumber.isEmpty());
}

}  // namespace
}  // namespace lumbrisk

namespace lumbrisk {
namespace {

// Even a small backup takes a noticeable moment to parse: the caller gets
// control back at once and the answer comes from a worker.
TEST_F(BackupTest, EveryPreviewParsesOnAWorker) {
    BillingStoreSnapshot snapshot;
    snapshot.products = {std::make_shared<const BillingProduct>()};
    const fs::path file = runTask(service().createManualBackup(snapshot, root() / "small.json"));
    ASSERT_LT(fs::file_size(file), 4096u);
    auto previewing = BillingBackupService::previewFile(file);
    // The event loop has not run since the call, so a task that is ready here would have done its
    // parsing on the caller's thread.
    EXPECT_FALSE(previewing.isReady());
    EXPECT_EQ(runTask(std::move(previewing)).summary.products, 1);
}

// Above the tolerant limit a file must open as a backup: a backup of any
// size is read, record by record, and anything else is refused by its first
// bytes (the sparse gigabyte behind them is never read).
TEST_F(BackupTest, AboveTheLimitOnlyAFileOpeningAsABackupIsRead) {
    const fs::path backup =
        runTask(service().createManualBackup(storeWithProducts(300), root() / "big.json"));
    // Half the file's own size serves as the limit, which sends a small real backup down the path
    // for large files without writing a huge one.
    const std::uintmax_t lowLimit = fs::file_size(backup) / 2;
    EXPECT_EQ(runTask(BillingBackupService::previewFile(backup, lowLimit)).summary.products, 300);
    const fs::path bare = root() / "bare.json";
    // Below the limit a bare snapshot is still accepted. The first head in the table below opens
    // in the same way but is refused, because above the limit the type has to come first.
    testing::writeBytes(bare, R"({"products":[{"id":"1"}],"nextBillNumber":3})");
    EXPECT_EQ(runTask(BillingBackupService::previewFile(bare)).source, "legacy_snapshot");

    // The type must be the very first member and a plain string with the right value: a version
    // before it, another value or an array around it is refused. An array at the top and bytes
    // that are no JSON keep their own messages.
    const std::pair<std::string, const char*> heads[] = {
        {R"({"products": [)", BillingBackupDocument::kNotBackupText},
        {R"({"version": 1, "type": "lumbrisk_billing_backup")",
         BillingBackupDocument::kNotBackupText},
        {R"({"type": "film")", BillingBackupDocument::kNotBackupText},
        {R"({"type": ["lumbrisk_billing_backup")", BillingBackupDocument::kNotBackupText},
        {"[", BillingBackupDocument::kNotObjectText},
        {"\x1A\x45\xDF\xA3", BillingBackupDocument::kNotJsonText},
    };
    const fs::path file = root() / "huge.json";
    for (const auto& [head, message] : heads) {
        SCOPED_TRACE(head);
        testing::writeBytes(file, head);
        // Growing the file after the head is written keeps those bytes and fills the rest with
        // zeros, one byte past the limit.
        fs::resize_file(file, BillingBackupService::kTolerantReadLimit + 1);  // sparse
        try {
            runTask(BillingBackupService::previewFile(file));
            ADD_FAILURE() << "read as a backup";
        } catch (const FormatException& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// A named pipe picked in the restore dialog would block the reading worker
// for ever (and this test with it): it is refused from its status, as is a
// folder.
TEST_F(BackupTest, AnythingButARegularFileIsRefusedUnopened) {
    const fs::path pipe = root() / "backup.json";
    // The pipe is named like a backup, so neither its name nor its ending can be the reason for
    // the refusal.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {pipe, root()}) {
        SCOPED_TRACE(path);
        try {
            runTask(BillingBackupService::previewFile(path));
            ADD_FAILURE() << "read";
        } catch (const FormatException& error) {
            EXPECT_STREQ(error.what(), BillingBackupService::kNotAFileText);
        }
    }
}

// A write that fails part-way (here at a number no JSON can hold, after
// megabytes already went to disk) leaves the earlier backup whole and no
// part of the new one.
TEST_F(BackupTest, AFailedWriteLeavesTheEarlierFileAndNoPart) {
    const fs::path path = root() / "chosen.json";
    BillingStoreSnapshot store = storeWithProducts(5000);
    runTask(service().createManualBackup(store, path));
    const std::string before = testing::fileBytes(path);
    // The broken record is added last, so the 5000 good ones come before it in the list and the
    // writer is well under way when it meets the value.
    BillingProduct broken;
    broken.salePrice = std::numeric_limits<double>::quiet_NaN();
    store.products.push_back(std::make_shared<const BillingProduct>(broken));
    EXPECT_THROW(runTask(service().createManualBackup(store, path)), std::domain_error);
    EXPECT_EQ(testing::fileBytes(path), before);
    EXPECT_EQ(namesIn(root()).count("chosen.json"), 1u);
    for (const auto& name : namesIn(root())) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// Backups hold the whole business: only their owner may read the ones the
// program keeps; a manual backup saved where the user chose keeps the usual
// mode.
TEST_F(BackupTest, KeptBackupsAndTheirFolderAreOwnerOnly) {
    BillingStoreSnapshot snapshot;
    snapshot.products = {std::make_shared<const BillingProduct>()};
    const auto daily = runTask(service().createDailyAutoBackupIfNeeded(snapshot));
    ASSERT_TRUE(daily.has_value());
    const fs::path safety = runTask(service().createRestoreSafetyBackup(snapshot));
    const fs::path manual = runTask(service().createManualBackup(snapshot, root() / "m.json"));
    // This depends on the umask of the process: with the common 022 a new file gets mode 0644 and
    // the group may read it, while a umask of 077 would make the check fail.
    EXPECT_NE(fs::status(manual).permissions() & fs::perms::group_read, fs::perms::none);
    for (const fs::path& file : {*daily, safety}) {
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << file;
    }
    // The folder needs the execute bit as well, since without it the owner could not reach the
    // files inside: mode 0700, against 0600 for the files.
    EXPECT_EQ(fs::status(backups()).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
}  // namespace lumbrisk
