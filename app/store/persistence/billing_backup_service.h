#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "async/async_lock.h"
#include "core/json.h"
#include "core/timestamp.h"
#include "store/records/billing_backup_document.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

class SettingsStore;

struct BillingAutoBackupInfo {
    std::filesystem::path path;
    Timestamp generatedAt;
    BillingBackupSummary summary;
};

// JSON backup files of the whole store: one automatic file a day (the newest
// 14 kept), manual backups, and a restore-safety copy before a restore (never
// deleted: a user looking for the right backup may restore several, and the
// first copy is the only one of the store they started from); and their
// previews. Writes never overlap, and each file is written beside its
// place and renamed into it, so a crash leaves the old file or the new one.
// Call from the UI thread; encoding, writing, and the reading and parsing of
// every file happen on workers, a record at a time (BillingBackupDocument),
// so a backup costs little memory beyond the store itself and every backup
// the program writes can be read back. Backup files and their folder are
// the user's own (0600 files, 0700 folder).
//
// One object for the process, made at start-up (tests make their own).
class BillingBackupService {
public:
    static constexpr std::uintmax_t kInPlacePreviewLimit = 8388608;
    static constexpr std::uintmax_t kLatestInfoPreviewLimit = 31457280;
    static constexpr std::size_t kKeptAutoBackups = 14;
    // Files up to this size are read in every form a backup has had (members
    // in any order, a bare store snapshot). A larger one must open with its
    // backup type, so a wrong file (a film picked by mistake) is refused by
    // its first bytes while a backup of any size is read.
    static constexpr std::uintmax_t kTolerantReadLimit = 268435456;  // 256 MiB

    // `settings` records the last automatic backup; it must outlive this.
    explicit BillingBackupService(SettingsStore& settings);
    BillingBackupService(const BillingBackupService&) = delete;
    BillingBackupService& operator=(const BillingBackupService&) = delete;

    static BillingBackupSummary summaryFor(const BillingStoreSnapshot& snapshot);
    // The backup document; no `generatedAt` means now.
    static Json buildPayload(const BillingStoreSnapshot& snapshot, const std::string& source,
                             std::optional<Timestamp> generatedAt = std::nullopt);
    // The document as UTF-8 text indented by two spaces.
    static std::string encodePayload(const BillingStoreSnapshot& snapshot,
                                     const std::string& source,
                                     std::optional<Timestamp> generatedAt = std::nullopt);

    // The day's automatic backup, unless the store is empty or today's is
    // already written; gives the file written.
    QCoro::Task<std::optional<std::filesystem::path>> createDailyAutoBackupIfNeeded(
        BillingStoreSnapshot snapshot);
    QCoro::Task<std::filesystem::path> createManualBackup(BillingStoreSnapshot snapshot,
                                                          std::filesystem::path path);
    // "lumbrisk_billing_backup_yyyyMMdd_HHmmss.json", stamped with the current time.
    static std::string manualBackupFileName();
    QCoro::Task<std::filesystem::path> createRestoreSafetyBackup(BillingStoreSnapshot snapshot);

    QCoro::Task<std::optional<BillingAutoBackupInfo>> latestAutoBackupInfo();
    QCoro::Task<std::optional<std::filesystem::path>> latestAutoBackupFile();

    // Reads and parses on a worker. Throws FormatException for a file that is
    // no backup, kNotAFileText for anything but a regular file (never opened);
    // file errors pass on. `tolerantReadLimit` is kTolerantReadLimit but in
    // tests.
    static QCoro::Task<BillingBackupPreview> previewFile(
        std::filesystem::path path, std::uintmax_t tolerantReadLimit = kTolerantReadLimit);
    // Parses `text` where it is called: call it on a worker (previewFile does).
    static BillingBackupPreview previewRaw(const std::string& text, const std::string& fileName);
    // The worker's entry: the request holds "path" and "fileName".
    static BillingBackupPreview _previewBackupFileSync(
        const std::map<std::string, std::string>& request,
        std::uintmax_t tolerantReadLimit = kTolerantReadLimit);

    static constexpr const char* kNotAFileText =
        "Backup file must be a regular file, not a folder or a device.";

    // Documents folder / "lumbrisk_billing_backups", created when missing.
    static std::filesystem::path _backupFolder();
    // The same folder, left as it is.
    static std::filesystem::path _backupFolderPath();
    // Whether `name` is one the program gives a backup file (automatic,
    // restore safety, or the manual backup's suggested name).
    static bool _isBackupFileName(std::string_view name);
    // Exactly the names the program gives its automatic backups
    // ("lumbrisk_auto_backup_" + yyyyMMdd + ".json"): the only files a trim
    // may delete, and the only ones it counts.
    static bool _isAutoBackupFileName(std::string_view name);
    // Keep the newest kKeptAutoBackups automatic backups in `folder`; other
    // files there (restore-safety copies, the user's own) stay.
    static void _trimAutoBackups(const std::filesystem::path& folder);
    static std::string _dateKey(const Timestamp& time);        // yyyyMMdd
    static std::string _fileTimestamp(const Timestamp& time);  // yyyyMMdd_HHmmss
    // The restore-safety file for `stamp`, with "_2", "_3", … added when a
    // file of that name is already there.
    static std::filesystem::path _freeSafetyPath(const std::filesystem::path& folder,
                                                 const std::string& stamp);

private:
    SettingsStore& _settings;
    // Backup runs are started without waiting (one after every commit); this
    // keeps two of them from writing or deciding at the same time.
    AsyncLock _lock;
};

}  // namespace lumbrisk
