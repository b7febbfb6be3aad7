#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <QCoro/QCoroTask>

#include "tokens/core/token_price_list.h"

namespace lumbrisk {

class SettingsStore;

// A file refused for import before anything of it was read (too large, or
// no regular file); the message is the one the user sees.
class PriceListImportRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Token mode's price list in "inventory.json" in the documents folder, the
// copy kept before "delete all" with its 24-hour restore window, and the
// export and import files. Bad content never fails (it reads as an empty
// list or prices of 0); file system errors are thrown as std::runtime_error.
// Every file is replaced whole, atomically; the last write wins.
class InventoryService {
public:
    InventoryService(SettingsStore& settings, std::filesystem::path documentsFolder,
                     std::filesystem::path temporaryFolder);

    // The file's list. Only when there is no file yet (the first start after
    // the version that kept the list in the settings) the list stored under
    // "liquorPrices" (or an empty one), which is then written to the file; an
    // existing file without a product is an empty list, so what the owner
    // deleted never comes back. A file that exists but cannot be read as a
    // price list is kept aside, never overwritten, and gives an empty list;
    // it stays in its place until the new file replaces it, so a kill
    // between the two never leaves no file (and the older list back).
    QCoro::Task<TokenPriceList> load();
    // Replaces "inventory.json" (keeping an unreadable one aside first).
    QCoro::Task<void> save(TokenPriceList list);
    // Where an unreadable "inventory.json" was kept, for the screens to name
    // until the owner has seen it (keptAsideSeen); a later one replaces it.
    const std::optional<std::filesystem::path>& keptAside() const { return _keptAside; }
    void keptAsideSeen() { _keptAside.reset(); }

    // Writes "inventory_backup.json", then its time under
    // "inventoryBackupTime"; a new backup replaces the previous one.
    QCoro::Task<void> backup(TokenPriceList list);
    // Whether a backup within its window exists; an expired one is removed.
    QCoro::Task<bool> hasRecoverableBackup();
    // The backed-up list, removing the backup; none when there is no backup
    // within the window (an expired one is removed; a missing file leaves
    // the stored time alone).
    QCoro::Task<std::optional<TokenPriceList>> restoreBackup();
    // The same without removing the backup, so that it stays until the list
    // it gave is saved.
    QCoro::Task<std::optional<TokenPriceList>> recoverableBackup();
    // Forgets the backup time and deletes the backup file.
    QCoro::Task<void> clearBackup();

    // Writes the list to "lumbrisk_inventory_<local time>.json" in the
    // temporary folder and gives its path.
    QCoro::Task<std::filesystem::path> exportToFile(TokenPriceList list);
    // The list in the file at `path`; empty when there is no such file.
    // Throws PriceListImportRefused for a file over
    // TokenPriceListFormat::kImportSizeLimit or anything but a regular file
    // (a named pipe is never opened).
    QCoro::Task<TokenPriceList> importFromFile(std::filesystem::path path);

    // A file in the documents folder.
    std::filesystem::path _file(std::string_view name) const;

private:
    enum class Window { None, Within, Expired };
    Window _backupWindow() const;
    QCoro::Task<void> _clearBackup();
    void _writePriceList(const TokenPriceList& list);

    SettingsStore& _settings;
    std::filesystem::path _documents;
    std::filesystem::path _temporary;
    std::optional<std::filesystem::path> _keptAside;
};

}  // namespace lumbrisk
