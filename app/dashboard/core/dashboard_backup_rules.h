#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrisk {

// Where a manual backup goes, decided from the name the save dialog gave.
struct ManualBackupTarget {
    enum class Kind {
        none,     // blank: nothing to do, nothing to say
        refused,  // ".json" was added and that file exists: not replaced
        write,    // write `path`, replacing a file the user named in full
    };
    Kind kind = Kind::none;
    std::string path;
};

// The save dialog's `chosen` path, ".json" appended when it does not end so
// (in any case). A file is replaced only when its full name was chosen: with
// the extension added by us, an existing file refuses the target.
ManualBackupTarget manualBackupTarget(std::string_view chosen,
                                      const std::function<bool(const std::string&)>& exists);

inline constexpr std::string_view kBackupExistsText =
    "That .json backup already exists. Select its full name to confirm replacement, or choose "
    "another name.";

// The auto backup panel's line for a found backup: "<when> | 12 bills | 40 products".
std::string autoBackupLine(std::string_view when, std::int64_t bills, std::int64_t products);

// The restore preview's line under the file name: "manual | v1", then
// " | <when>" when the file has a generation time.
std::string backupPreviewMeta(std::string_view source, std::int64_t version,
                              const std::optional<std::string>& when);

// A restore over a store that could not be loaded (the recovery page) has
// no current data to copy: the database file itself is moved aside, never
// deleted. What the preview and the sheet say of it, for the file named
// `databaseFileName`.
std::string unreadableDatabaseKeptText(std::string_view databaseFileName);
// The preview's warning in that case.
std::string restoreOverUnreadableWarning(std::string_view databaseFileName);
// The result: "Restored <file>." and where the unreadable database was kept.
std::string restoredText(std::string_view fileName,
                         const std::optional<std::string>& keptAsideName);

// The slot selected after a restore: the selected one while it lies within 1
// to `slotCount`, else 1 (also for the transfer slot 0 and the purchase
// table -1).
std::int64_t slotAfterRestore(std::int64_t selected, std::int64_t slotCount);

}  // namespace lumbrisk
