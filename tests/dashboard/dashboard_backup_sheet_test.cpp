/*
 * Runs the dashboard's manual backup, its restore and the backup sheet against a real store and
 * real files in a test folder. The file choosers and the restore preview are replaced by callbacks
 * that answer at once, and the preview callback records what it was shown. A test seeds or damages
 * the database first, opens the screen, starts a backup or restore through the screen's context,
 * and then checks the snack text, the controller's snapshot and the files left on disk. Dialogs
 * that stay open are started detached and found by object name while the event loop spins.
 */
#include <sqlite3.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <fstream>
#include <iterator>
#include <map>

#include "async/detach.h"
#include "dashboard/kit/shell_context.h"
#include "dashboard/views/dashboard_backup_sheet.h"
#include "dashboard_screen_support.h"
#include "dashboard_test_records.h"
#include "store/persistence/billing_backup_service.h"
#include "ui/widgets/path_text.h"

namespace lumbrisk::testing {
namespace {

// The label is searched from the window, so it is found even when it is not below the screen
// widget. Without a snack bar the result is an empty string, which fails a text comparison instead
// of crashing.
QString backupSnackText(QWidget* screen) {
    auto* snack = screen->window()->findChild<QLabel*>("snackBar");
    return snack ? snack->text() : QString();
}

// With the error code, a folder that does not exist gives an end iterator and so an empty list.
// hasSafetyFile relies on this when no backup folder was made.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        found.push_back(entry.path());
    }
    return found;
}

class BackupSheetTest : public DashboardScreenTest {
protected:
    std::filesystem::path backupsFolder() const {
        return folder() / "home" / "Documents" / "lumbrisk_billing_backups";
    }
    bool hasSafetyFile() const {
        for (const auto& file : filesIn(backupsFolder())) {
            if (file.filename().string().starts_with("lumbrisk_restore_safety_")) {
                return true;
            }
        }
        return false;
    }

    // Files answering with `savePath` and `restorePath`, a preview that
    // answers `confirm` and records what it was shown.
    BackupSheetFiles files(std::optional<std::string> savePath,
                           std::optional<std::string> restorePath, bool confirm = true) {
        // The answers are captured by value, so they live in the closures held by the returned
        // struct. A coroutine lambda reads its captures through its closure, so the struct has to
        // outlive the running tasks.
        BackupSheetFiles f;
        f.chooseSavePath = [savePath](QWidget*,
                                      std::string) -> QCoro::Task<std::optional<std::string>> {
            co_return savePath;
        };
        f.chooseRestoreFile = [restorePath](QWidget*) -> QCoro::Task<std::optional<std::string>> {
            co_return restorePath;
        };
        // The arguments are recorded before the answer is given, so a cancelled preview can be
        // checked too. This closure holds the fixture's pointer and must not be used after the
        // test has ended.
        f.confirmRestore =
            [this, confirm](QWidget*, std::optional<BillingBackupSummary> current,
                            BillingBackupPreview preview,
                            std::optional<std::filesystem::path> unreadable) -> QCoro::Task<bool> {
            shownCurrent = current;
            shownPreview = preview.summary;
            shownUnreadable = unreadable;
            co_return confirm;
        };
        return f;
    }

    // Waits until a restore from the recovery page has given way to the
    // sections with the restored store's history in.
    bool recoveredFromThePage() {
        // Both conditions are needed: the error can be gone while the history is still being read.
        // Ten seconds is the upper limit, and a timeout comes back as false for the caller to
        // assert on.
        const bool recovered = spinUntil(
            [&] { return !controller().storeLoadError() && controller().historyLoaded(); },
            std::chrono::seconds(10));
        spinEventLoop();
        return recovered;
    }

    // These stay empty until a preview is asked for, so an empty shownPreview proves that a
    // restore stopped before it. Each further preview overwrites all three.
    std::optional<BillingBackupSummary> shownCurrent;
    std::optional<BillingBackupSummary> shownPreview;
    std::optional<std::filesystem::path> shownUnreadable;
};

// Ids are the name with "p-" in front, so "Rusk" is stored as "p-Rusk"; the SQL in the damaged
// database test finds its row by that id. Names must differ within one list.
BillingStoreSnapshot storeWithProducts(std::vector<std::string> names) {
    BillingStoreSnapshot snapshot;
    std::vector<BillingProduct> products;
    for (const auto& name : names) {
        products.push_back(test::product("p-" + name, name));
    }
    snapshot.products = test::records(products);
    return snapshot;
}

// Runs a manual backup; gives the text of the "Backup saved" dialog it
// showed (closed with "Done"), or nothing.
std::optional<std::string> manualBackup(ShellContext& context, BackupSheetFiles files) {
    std::optional<std::string> shown;
    bool done = false;
    // The context, files and flag are passed as parameters, not captured: the lambda is a
    // temporary that is gone after this statement, while the coroutine goes on. The files are
    // moved into its frame, and the flag is a local that the wait below keeps alive.
    detach([](ShellContext& c, BackupSheetFiles f, bool& finished) -> QCoro::Task<void> {
        auto creating = createDashboardManualBackup(c, std::move(f));
        co_await creating;
        finished = true;
    }(context, std::move(files), done));
    EXPECT_TRUE(spinUntil(
        [&] {
            // The backup does not finish while its dialog is open, so the waiting condition itself
            // reads the path and clicks "Done". If no dialog comes up, as with a refused name,
            // `shown` stays empty and the wait ends through `done`.
            if (QDialog* saved = openDialog("backupSavedDialog")) {
                shown = saved->findChild<QLabel*>("backupSavedPath")->text().toStdString();
                saved->findChild<QPushButton*>("backupSavedDone")->click();
            }
            return done;
        },
        std::chrono::seconds(10)));
    spinEventLoop();
    return shown;
}

// Covers three choices in turn: "mine" is written as "mine.json", "mine" again is refused because
// that file now exists, and "mine.JSON" in full replaces what is there.
TEST_F(BackupSheetTest, ManualBackupAddsJsonAndNeverReplacesAFileItNamedItself) {
    seed(storeWithProducts({"Tea"}));
    BillingDashboardScreen& screen = open();
    const auto chosen = folder() / "mine";
    const auto written = folder() / "mine.json";
    EXPECT_EQ(manualBackup(screen.context(), files(chosen.string(), std::nullopt)),
              "Your backup was saved to:\n\n" + written.string());
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(run(BillingBackupService::previewFile(written)).summary.products, 1);

    // The same name again: the file we would name exists, so nothing is written.
    std::filesystem::resize_file(written, 3);
    EXPECT_FALSE(manualBackup(screen.context(), files(chosen.string(), std::nullopt)));
    EXPECT_EQ(std::filesystem::file_size(written), 3u);
    EXPECT_EQ(backupSnackText(&screen).toStdString(),
              "That .json backup already exists. Select its full name to confirm replacement, or "
              "choose another name.");

    // Named in full, in any case, it is replaced.
    const auto full = folder() / "mine.JSON";
    // "old" is 3 bytes long, so a larger file afterwards means the backup was written over it.
    std::ofstream(full) << "old";
    EXPECT_TRUE(manualBackup(screen.context(), files(full.string(), std::nullopt)));
    EXPECT_GT(std::filesystem::file_size(full), 3u);
}

TEST_F(BackupSheetTest, AJsonListIsRefusedWithItsMessageAndNoSafetyFile) {
    BillingDashboardScreen& screen = open();
    const auto list = folder() / "list.json";
    // The text is valid JSON but its top level is an array. The refusal comes before the preview,
    // so neither shownPreview nor a safety file may exist.
    std::ofstream(list) << "[1, 2]";
    run(restoreDashboardBackup(screen.context(), files(std::nullopt, list.string())));
    spinEventLoop();
    EXPECT_EQ(backupSnackText(&screen), "Backup file must contain a JSON object.");
    EXPECT_FALSE(hasSafetyFile());
    EXPECT_FALSE(shownPreview);
}

TEST_F(BackupSheetTest, CancellingThePreviewChangesNothing) {
    seed(storeWithProducts({"Tea"}));
    BillingDashboardScreen& screen = open();
    const auto file = folder() / "other.json";
    run(app().backups.createManualBackup(storeWithProducts({"A", "B"}), file));
    // The last argument makes the preview answer false. The preview must still have seen both
    // sides, 2 products in the backup and 1 in the current store, and the safety copy must not be
    // made before the user agrees.
    run(restoreDashboardBackup(screen.context(), files(std::nullopt, file.string(), false)));
    spinEventLoop();
    ASSERT_TRUE(shownPreview);
    EXPECT_EQ(shownPreview->products, 2);
    ASSERT_TRUE(shownCurrent);
    EXPECT_EQ(shownCurrent->products, 1);
    EXPECT_FALSE(hasSafetyFile());
    EXPECT_EQ(controller().storeSnapshot().products.size(), 1u);
}

TEST_F(BackupSheetTest, RestoreReplacesTheStoreKeepsASafetyCopyAndSelectsSlotOne) {
    seed(storeWithProducts({"Tea"}));
    BillingDashboardScreen& screen = open();
    // Slot 0 is selected first so that the move to slot 1 after the restore is a visible change;
    // starting on slot 1 would prove nothing.
    run(controller()._selectSlot(0));  // the transfer slot
    ASSERT_EQ(controller().selectedSlot(), 0);
    const auto file = folder() / "other.json";
    run(app().backups.createManualBackup(storeWithProducts({"A", "B"}), file));
    run(restoreDashboardBackup(screen.context(), files(std::nullopt, file.string())));
    waitForHistory();
    EXPECT_EQ(controller().storeSnapshot().products.size(), 2u);
    EXPECT_EQ(controller().selectedSlot(), 1);
    EXPECT_TRUE(hasSafetyFile());
    EXPECT_EQ(backupSnackText(&screen), "Restored other.json.");
    // The store itself holds the backup's data.
    EXPECT_EQ(run(app().store.load(BillingStoreLoadScope::full)).products.size(), 2u);
}

TEST_F(BackupSheetTest, RestoreFromTheRecoveryPageNeedsNoCurrentStore) {
    std::filesystem::create_directories(databaseFile().parent_path());
    // 4096 bytes of 'x' lack the SQLite file header, so the load fails and the screen opens on the
    // recovery page. The file has to be in place before open().
    std::ofstream(databaseFile(), std::ios::binary) << std::string(4096, 'x');
    const auto file = folder() / "good.json";
    run(app().backups.createManualBackup(storeWithProducts({"A"}), file));
    BillingDashboardScreen& screen = open();
    ASSERT_TRUE(controller().storeLoadError());
    run(restoreDashboardBackup(screen.context(), files(std::nullopt, file.string())));
    spinEventLoop();
    // The preview came without current data, and there was none to keep.
    ASSERT_TRUE(shownPreview);
    EXPECT_EQ(shownPreview->products, 1);
    EXPECT_FALSE(shownCurrent);
    EXPECT_FALSE(hasSafetyFile());
    // The broken file is kept aside; the store now holds the backup and the
    // recovery page gives way to the sections.
    ASSERT_TRUE(recoveredFromThePage());
    EXPECT_EQ(controller().storeSnapshot().products.size(), 1u);
    EXPECT_EQ(findVisible(&screen, "storeLoadFailurePage"), nullptr);
    bool keptAside = false;
    for (const auto& file : filesIn(databaseFile().parent_path())) {
        keptAside = keptAside || file.filename().string().find(".unreadable-") != std::string::npos;
    }
    EXPECT_TRUE(keptAside);
}

// The files beside the database whose names start with `prefix`, by name.
std::map<std::string, std::string> keptFiles(const std::filesystem::path& folder,
                                             const std::string& prefix) {
    // The map is sorted by name, and a name sorts before the longer names that begin with it. The
    // main file therefore comes ahead of its -wal and -shm files, which the caller uses to find it
    // with begin().
    std::map<std::string, std::string> kept;
    for (const auto& file : filesIn(folder)) {
        const std::string name = file.filename().string();
        if (name.starts_with(prefix)) {
            std::ifstream in(file, std::ios::binary);
            kept[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return kept;
}

// One product row is no JSON; the bills, the day close and every other row
// read. The page offers "Open restore tools": the restore moves the whole
// damaged database aside, says so before and after, and a second restore
// (the store now readable) keeps it.
TEST_F(BackupSheetTest, ARestoreFromTheRecoveryPageKeepsTheDamagedDatabase) {
    BillingStoreSnapshot day = storeWithProducts({"Tea", "Rusk"});
    std::vector<BillingBill> bills;
    // The two bills are numbered 1 and 2, at 09:01 and 09:02, so the next number is 3. They are
    // counted again at the end in the database that was moved aside.
    for (int number = 1; number <= 2; ++number) {
        BillingBill sale = test::bill("b" + std::to_string(number), {test::soldLine("Tea", 1, 10)},
                                      Timestamp::local(2026, 3, 10, 9, number));
        sale.billNumber = number;
        bills.push_back(sale);
    }
    day.bills = test::records(bills);
    day.nextBillNumber = 3;
    seed(day);
    {
        // The row is broken through a separate SQLite connection, below the store's own code, so
        // the file stays a valid database and one payload in it is unreadable.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(databaseFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(db, "UPDATE billing_products SET payload = '{broken' WHERE id = 'p-Rusk'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    // The store is closed and pointed at the same path again, so that opening the screen reads the
    // damaged row from disk and does not go on with what was loaded while seeding.
    run(app().store.close());
    app().store.selectDatabasePath(databaseFile());
    const auto backup = folder() / "good.json";
    run(app().backups.createManualBackup(storeWithProducts({"A"}), backup));

    BillingDashboardScreen& screen = open();
    ASSERT_TRUE(controller().storeLoadError());
    ASSERT_NE(findVisible(&screen, "storeLoadFailurePage"), nullptr);
    const std::string databaseName = databaseFile().filename().string();
    // The database name is itself the prefix here, so the listing also takes in any -wal and -shm
    // files. It is read after the screen has opened, so that changes made by opening are already
    // in it and the bytes can be compared after the restore.
    const std::map<std::string, std::string> before =
        keptFiles(databaseFile().parent_path(), databaseName);
    ASSERT_EQ(before.count(databaseName), 1u);

    // The sheet opened from the page tells what a restore keeps.
    detach(openDashboardBackupSheet(screen.context(), files(std::nullopt, std::nullopt)));
    QDialog* sheet = waitForDialog("backupRestoreSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("restoreSafetyNote")->text().toStdString(),
              "The current database file cannot be read. It is not deleted: before the restore "
              "writes, it is renamed in its folder, with its -wal and -shm files, to " +
                  databaseName + ".unreadable- and the date and time.");
    sheet->reject();
    spinEventLoop();

    run(restoreDashboardBackup(screen.context(), files(std::nullopt, backup.string())));
    EXPECT_FALSE(shownCurrent);
    EXPECT_EQ(shownUnreadable, databaseFile());
    EXPECT_FALSE(hasSafetyFile());
    ASSERT_TRUE(recoveredFromThePage());
    EXPECT_EQ(controller().storeSnapshot().products.size(), 1u);

    // Kept aside whole: the file and its journal files, byte for byte.
    const std::map<std::string, std::string> aside =
        keptFiles(databaseFile().parent_path(), databaseName + ".unreadable-");
    ASSERT_FALSE(aside.empty());
    // The first name in order is the moved main file. For an original ending in -wal the suffix is
    // "-wal", so its partner is keptName followed by "-wal"; for the main file the suffix is
    // empty.
    const std::string keptName = aside.begin()->first;
    for (const auto& [name, bytes] : before) {
        const std::string suffix = name.substr(databaseName.size());
        ASSERT_EQ(aside.count(keptName + suffix), 1u) << suffix;
        EXPECT_EQ(aside.at(keptName + suffix), bytes) << suffix;
    }
    // Equal sizes complete the check: each old file has its partner, and nothing extra was put
    // beside them under that prefix.
    EXPECT_EQ(aside.size(), before.size());
    EXPECT_EQ(backupSnackText(&screen).toStdString(),
              "Restored good.json. The unreadable database was kept as " + keptName + ".");
    {
        sqlite3* db = nullptr;
        const auto kept = databaseFile().parent_path() / keptName;
        // Opening read-only keeps this look from writing to the kept database, whose bytes are
        // compared with `aside` once more at the end.
        ASSERT_EQ(sqlite3_open_v2(kept.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM billing_bills", -1, &count, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), 2);
        // The statement must be finalized first, because sqlite3_close refuses to close a
        // connection that still has open statements.
        sqlite3_finalize(count);
        sqlite3_close(db);
    }

    // A second restore, from a store that reads: a safety copy of it, and
    // the damaged one stays as it was.
    const auto other = folder() / "other.json";
    run(app().backups.createManualBackup(storeWithProducts({"B", "C"}), other));
    run(restoreDashboardBackup(screen.context(), files(std::nullopt, other.string())));
    waitForHistory();
    // The second preview has replaced the recorded values: now there is a current summary and no
    // unreadable file, the reverse of the first restore.
    EXPECT_TRUE(shownCurrent);
    EXPECT_FALSE(shownUnreadable);
    EXPECT_EQ(controller().storeSnapshot().products.size(), 2u);
    EXPECT_TRUE(hasSafetyFile());
    EXPECT_EQ(backupSnackText(&screen), "Restored other.json.");
    // The maps compare names and bytes, so this fails if the damaged copy was changed or removed,
    // and also if the second restore had moved another database aside.
    EXPECT_EQ(keptFiles(databaseFile().parent_path(), databaseName + ".unreadable-"), aside);
}

// A path has no space to wrap at: at 1024 wide a long one takes more lines
// and keeps its end (the file name) in view, and reads back as written.
TEST_F(BackupSheetTest, TheRecoveryPageShowsALongPathWhole) {
    // The two folder names of 60 characters, on top of the test folder, make the path too long for
    // one line at this window width.
    const auto database =
        folder() / "databases" /
        (std::string(60, 'a') + "/" + std::string(60, 'b') + "/lumbrisk_billing.db");
    std::filesystem::create_directories(database.parent_path());
    std::ofstream(database, std::ios::binary) << std::string(4096, 'x');
    app().store.selectDatabasePath(database);
    BillingDashboardScreen& screen = open(1024);
    ASSERT_TRUE(controller().storeLoadError());
    auto* path = findVisible<PathText>(&screen, "recoveryDatabasePath");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->toPlainText().toStdString(), database.string());
    // The label is narrower than the text on one line, so it has to wrap. Its height must match
    // what it computes for its width, and more than two line spacings means a third line is really
    // shown and not cut off.
    EXPECT_LT(path->width(), path->fontMetrics().horizontalAdvance(path->toPlainText()));
    EXPECT_EQ(path->height(), path->heightAt(path->width()));
    EXPECT_GT(path->height(), 2 * path->fontMetrics().lineSpacing());
}

TEST_F(BackupSheetTest, SheetShowsTheCountsAndNoAutoBackupYet) {
    seed(storeWithProducts({"Tea", "Rusk"}));
    BillingDashboardScreen& screen = open();
    // The seeded store wrote today's automatic backup: remove it.
    std::filesystem::remove_all(backupsFolder());
    detach(openDashboardBackupSheet(screen.context(), files(std::nullopt, std::nullopt)));
    QDialog* sheet = waitForDialog("backupRestoreSheet");
    ASSERT_NE(sheet, nullptr);
    auto* line = sheet->findChild<QLabel*>("autoBackupLine");
    // The label starts with the "Checking" text and changes when the lookup ends, so its final
    // text has to be waited for.
    ASSERT_TRUE(spinUntil([&] { return line->text() != "Checking latest backup..."; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(line->text(), "No auto backup yet");
    EXPECT_FALSE(sheet->findChild<QToolButton*>("autoBackupShare")->isEnabled());
    EXPECT_EQ(sheet->findChildren<QWidget*>("backupMetric").size(), 10);
    // The seed holds two products and nothing else, which is where the "2" in the first metric
    // comes from.
    EXPECT_EQ(sheet->findChildren<QLabel*>("backupMetricCount").front()->text(), "2");
    sheet->reject();
    spinEventLoop();
}

}  // namespace
}  // namespace lumbrisk::testing
