#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/async_lock.h"
#include "core/json.h"
#include "core/timestamp.h"
#include "store/billing_store_snapshot.h"

namespace lumbrisk {

class SettingsStore;

// The record counts a backup records and the backup panels show.
struct BillingBackupSummary {
    std::int64_t products = 0;
    std::int64_t parties = 0;
    std::int64_t bills = 0;
    std::int64_t salesReturns = 0;
    std::int64_t activeDrafts = 0;  // drafts with at least one line
    std::int64_t purchases = 0;
    std::int64_t purchaseReturns = 0;
    std::int64_t collections = 0;
    std::int64_t expenses = 0;
    std::int64_t supplierPayments = 0;
    std::int64_t dayCloses = 0;
    std::int64_t staffShifts = 0;
    std::int64_t gtcTransfers = 0;
    std::int64_t stockMovements = 0;
    std::int64_t auditLogs = 0;  // KOT cancel logs plus product logs
    std::int64_t nextBillNumber = 0;

    static BillingBackupSummary fromSnapshot(const BillingStoreSnapshot& snapshot);
    // Every member's text read as a whole number, 0 otherwise.
    static BillingBackupSummary fromJson(const Json& map);
    Json toJson() const;
    // All counts but the next bill number are 0.
    bool isEmpty() const;
    bool operator==(const BillingBackupSummary&) const = default;
};

struct BillingAutoBackupInfo {
    std::filesystem::path path;
    Timestamp generatedAt;
    BillingBackupSummary summary;
};

struct BillingBackupPreview {
    std::string fileName;
    std::optional<Timestamp> generatedAt;
    std::string source;
    std::int64_t version = 1;
    BillingBackupSummary summary;
    BillingStoreSnapshot data;
};

// JSON backup files of the whole store: one automatic file a day (the newest
// 14 kept), manual backups, and a restore-safety copy before a restore; and
// their previews. Writes never overlap, and each file is written beside its
// place and renamed into it, so a crash leaves the old file or the new one.
// Call from the UI thread; encoding, writing, and the reading and parsing of
// every file happen on workers. Backup files and their folder are the
// user's own (0600 files, 0700 folder).
//
// One object for the process, made at start-up (tests make their own).
class BillingBackupService {
public:
    static constexpr std::uintmax_t kInPlacePreviewLimit = 8388608;
    static constexpr std::uintmax_t kLatestInfoPreviewLimit = 31457280;
    static constexpr std::size_t kKeptAutoBackups = 14;
    // Far beyond any real store (100k products and 100k bills take tens of
    // MiB): a bigger file is refused before it is read.
    static constexpr std::uintmax_t kPreviewSizeLimit = 268435456;  // 256 MiB
    static constexpr const char* kTooLargeText =
        "This file is too large to be a LUMBRISK billing backup (more than 256 MiB).";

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
    // "lumbrisk_billing_backup_yyyyMMdd_HHmmss.json" for now.
    static std::string manualBackupFileName();
    QCoro::Task<std::filesystem::path> createRestoreSafetyBackup(BillingStoreSnapshot snapshot);

    QCoro::Task<std::optional<BillingAutoBackupInfo>> latestAutoBackupInfo();
    QCoro::Task<std::optional<std::filesystem::path>> latestAutoBackupFile();

    // Reads and parses on a worker. Throws FormatException for a file that is
    // no backup (kTooLargeText for one beyond kPreviewSizeLimit, refused
    // before reading); file errors pass on.
    static QCoro::Task<BillingBackupPreview> previewFile(std::filesystem::path path);
    // Parses `text` where it is called: call it on a worker (previewFile does).
    static BillingBackupPreview previewRaw(const std::string& text, const std::string& fileName);
    // The worker's entry: the request holds "path" and "fileName".
    static BillingBackupPreview _previewBackupFileSync(
        const std::map<std::string, std::string>& request);

    // Documents folder / "lumbrisk_billing_backups", created when missing.
    static std::filesystem::path _backupFolder();
    static void _trimAutoBackups(const std::filesystem::path& folder);
    static std::string _dateKey(const Timestamp& time);        // yyyyMMdd
    static std::string _fileTimestamp(const Timestamp& time);  // yyyyMMdd_HHmmss

private:
    SettingsStore& _settings;
    // Backup runs are started without waiting (one after every commit); this
    // keeps two of them from writing or deciding at the same time.
    AsyncLock _lock;
};

}  // namespace lumbrisk
