/*
 * Decides where a manual backup may be written, words the texts shown around backup and restore,
 * and picks the slot selected after a restore. Each function works from its arguments alone;
 * whether a path exists is asked through the callback given to manualBackupTarget.
 */
#include "dashboard/core/dashboard_backup_rules.h"

#include "core/text.h"

namespace lumbrisk {

ManualBackupTarget manualBackupTarget(std::string_view chosen,
                                      const std::function<bool(const std::string&)>& exists) {
    // Trimming serves only this test for blank; the path built below keeps the text as chosen.
    if (trim(chosen).empty()) {
        return {};
    }
    std::string path(chosen);
    // The test ignores case, so "shop.JSON" is written under that very name. `exists` is not asked
    // here, as a full name is itself the consent to replace.
    if (endsWith(toLower(path), ".json")) {
        return {ManualBackupTarget::Kind::write, std::move(path)};
    }
    path += ".json";
    // An empty callback counts as "no such file"; calling it would throw. A refused target still
    // carries the completed path, so "shop" comes back as "shop.json".
    if (exists && exists(path)) {
        return {ManualBackupTarget::Kind::refused, std::move(path)};
    }
    return {ManualBackupTarget::Kind::write, std::move(path)};
}

std::string autoBackupLine(std::string_view when, std::int64_t bills, std::int64_t products) {
    return std::string(when) + " | " + std::to_string(bills) + " bills | " +
           std::to_string(products) + " products";
}

std::string backupPreviewMeta(std::string_view source, std::int64_t version,
                              const std::optional<std::string>& when) {
    std::string meta = std::string(source) + " | v" + std::to_string(version);
    if (when) {
        meta += " | " + *when;
    }
    return meta;
}

std::string unreadableDatabaseKeptText(std::string_view databaseFileName) {
    return "The current database file cannot be read. It is not deleted: before the restore "
           "writes, it is renamed in its folder, with its -wal and -shm files, to " +
           std::string(databaseFileName) + ".unreadable- and the date and time.";
}

std::string restoreOverUnreadableWarning(std::string_view databaseFileName) {
    return "This will replace the current billing database. " +
           unreadableDatabaseKeptText(databaseFileName);
}

std::string restoredText(std::string_view fileName,
                         const std::optional<std::string>& keptAsideName) {
    std::string text = "Restored " + std::string(fileName) + ".";
    if (keptAsideName) {
        text += " The unreadable database was kept as " + *keptAsideName + ".";
    }
    return text;
}

std::int64_t slotAfterRestore(std::int64_t selected, std::int64_t slotCount) {
    // With 5 slots, 3 stays 3 and 6 becomes 1. A count of 0 also gives 1, so the result is never
    // below 1.
    return selected >= 1 && selected <= slotCount ? selected : 1;
}

}  // namespace lumbrisk
