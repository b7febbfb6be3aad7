#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

class QWidget;

namespace lumbrisk {

struct BillingBackupPreview;
struct BillingBackupSummary;
struct ShellContext;

// The file choices and hand-offs of the backup flows. The defaults are the
// desktop's file dialogs; tests put their answers in.
struct BackupSheetFiles {
    // The manual backup's save dialog with the suggested name; nothing when
    // cancelled.
    std::function<QCoro::Task<std::optional<std::string>>(QWidget* parent, std::string suggested)>
        chooseSavePath;
    // One JSON file to restore from; nothing when cancelled.
    std::function<QCoro::Task<std::optional<std::string>>(QWidget* parent)> chooseRestoreFile;
    // Hands a file on with a text (this desktop has no share sheet: a copy
    // saved where the user chooses). Throws when the hand-off fails.
    std::function<QCoro::Task<void>(QWidget* parent, std::filesystem::path file, QString text)>
        shareFile;
    // The restore preview: true for "Restore Data". `current` is null when
    // the current store could not be read; `unreadableDatabase` then names
    // the database file the restore moves aside.
    std::function<QCoro::Task<bool>(QWidget* parent, std::optional<BillingBackupSummary> current,
                                    BillingBackupPreview preview,
                                    std::optional<std::filesystem::path> unreadableDatabase)>
        confirmRestore;
};

BackupSheetFiles desktopBackupSheetFiles();

// Billing Mode's backup and restore. Every flow first asks for the
// `backupRestore` permission, and ends every failure in a snack bar. The
// flows may outlive the screen: they read the context only while it is there.

// The sheet: the current store's counts, the latest daily backup (shared
// from there), "Manual Backup" and "Restore". Completes when it is closed
// (a restore it starts runs on without it).
QCoro::Task<void> openDashboardBackupSheet(ShellContext& context, BackupSheetFiles files);

// Writes the complete current store where the user chooses; one at a time.
QCoro::Task<void> createDashboardManualBackup(ShellContext& context, BackupSheetFiles files);

// Hands the latest daily backup on.
QCoro::Task<void> shareLatestDashboardAutoBackup(ShellContext& context, BackupSheetFiles files);

// Replaces the whole store from a backup file after its preview and a
// confirmation; a safety copy of the current store is written first. Works
// when the current store could not be read (the recovery page): there is
// then no current data to show or copy, and the database file itself (with
// its journal files) is moved aside as "<file>.unreadable-<time>", never
// deleted; the preview and the result say so.
QCoro::Task<void> restoreDashboardBackup(ShellContext& context, BackupSheetFiles files);

}  // namespace lumbrisk
