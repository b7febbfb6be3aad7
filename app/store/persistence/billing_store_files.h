#pragma once

#include <filesystem>
#include <optional>

namespace lumbrisk {

// The files of the store's database beside the database itself: its SQLite
// journal files, the whole file a restore writes before it goes in place,
// and the record of that step.

// "<database>.restoring": where a restore writes the new store; it takes the
// database's place with one rename once it is whole.
std::filesystem::path restoreWritePath(const std::filesystem::path& database);

// Removes the file and its -wal, -shm and -journal. Throws std::filesystem::filesystem_error.
void removeDatabaseFiles(const std::filesystem::path& database);

// Puts the whole file `replacement` at the database's place, keeping the
// database and its journal files aside (see platform/unreadable_file.h).
// Gives where the old one was kept, when there was one.
std::optional<std::filesystem::path> replaceDatabaseKeepingAside(
    const std::filesystem::path& database, const std::filesystem::path& replacement);

// Call before the database is opened: finishes a restore a kill cut short
// once its new file was whole, removes the new file of one cut short before
// (the old store then stays in place), and keeps aside journal files found
// without their database, which SQLite would otherwise take for the journal
// of the new, empty file it makes. Gives where those journal files went
// (their kept names are that path with "-wal" or "-shm"), when any was
// found. Throws std::filesystem::filesystem_error.
std::optional<std::filesystem::path> settleDatabaseFiles(const std::filesystem::path& database);

// Takes every permission from group and others on the database, its
// journal files and its folder (business data is the owner's alone); a file
// this user may only read stays so. The journal files SQLite makes later
// take the database's mode. Errors are ignored.
void keepDatabaseOwnerOnly(const std::filesystem::path& database);

}  // namespace lumbrisk
