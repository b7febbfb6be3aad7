#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "core/timestamp.h"
#include "store/billing_store_snapshot.h"

namespace lumbrisk {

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
// Call from the UI thread; encoding, writing and the reading of large files
// happen on short-lived workers.
class BillingBackupService {
public:
    static constexpr std::uintmax_t kInPlacePreviewLimit = 8388608;
    static constexpr std::uintmax_t kLatestInfoPreviewLimit = 31457280;
    static constexpr std::size_t kKeptAutoBackups = 14;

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
    static QCoro::Task<std::optional<std::filesystem::path>> createDailyAutoBackupIfNeeded(
        BillingStoreSnapshot snapshot);
    static QCoro::Task<std::filesystem::path> createManualBackup(BillingStoreSnapshot snapshot,
                                                                 std::filesystem::path path);
    // "lumbrisk_billing_backup_yyyyMMdd_HHmmss.json" for now.
    static std::string manualBackupFileName();
    static QCoro::Task<std::filesystem::path> createRestoreSafetyBackup(
        BillingStoreSnapshot snapshot);

    static QCoro::Task<std::optional<BillingAutoBackupInfo>> latestAutoBackupInfo();
    static QCoro::Task<std::optional<std::filesystem::path>> latestAutoBackupFile();

    // Throws FormatException for a file that is no backup; file errors pass on.
    static QCoro::Task<BillingBackupPreview> previewFile(std::filesystem::path path);
    static BillingBackupPreview previewRaw(const std::string& text, const std::string& fileName);
    // The worker's entry: the request holds "path" and "fileName".
    static BillingBackupPreview _previewBackupFileSync(
        const std::map<std::string, std::string>& request);

    // Documents folder / "lumbrisk_billing_backups", created when missing.
    static std::filesystem::path _backupFolder();
    static void _trimAutoBackups(const std::filesystem::path& folder);
    static std::string _dateKey(const Timestamp& time);        // yyyyMMdd
    static std::string _fileTimestamp(const Timestamp& time);  // yyyyMMdd_HHmmss
};

}  // namespace lumbrisk
