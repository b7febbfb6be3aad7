#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace lumbrisk {

// A file the program cannot read is never written over or deleted: before
// anything takes its place it is kept as "<file>.unreadable-" and the local
// time with "-" for ":" (settings.json.unreadable-2026-03-05T14-07-09.045),
// with "-2", "-3", ... when a copy of that name is already kept. Files that
// belong to it (a database's "-wal" and "-shm", named by `sideSuffixes`) go
// with it under the same new name, so it can still be opened where it lies.
//
// Every step is a link, a rename or an unlink, in an order that a kill at
// any instant cannot turn into a loss: the kept copy is whole (hard links to
// every file of it) before any original goes, and a side file never lies at
// the file's place without the file. Where the file system has no hard
// links (FAT, exFAT) the originals are renamed (a file about to be replaced
// is copied instead, linkUnreadableFileAside), the file before its side
// files: a kill between leaves side files without their file, which
// keepOrphanedSideFilesAside keeps aside (a replacement's record finishes
// them instead). A kept copy keeps the file's mode.

// The name it is kept under; no copy kept before, nor a side file of one, is
// in its place.
std::filesystem::path unreadableAsidePath(
    const std::filesystem::path& file, std::initializer_list<std::string_view> sideSuffixes = {});

// Keeps `file` and those of its side files that exist at its
// unreadableAsidePath, removes them from their place (the file first, its
// side files after it) and logs "<what> could not be read (<file name>);
// kept as <path>". Gives the path. Throws std::filesystem::filesystem_error
// when the copy cannot be made whole, after removing what it had made: the
// originals then stay as they were.
std::filesystem::path keepUnreadableFileAside(
    const std::filesystem::path& file, std::string_view what,
    std::initializer_list<std::string_view> sideSuffixes = {});

// keepUnreadableFileAside for a file without side files that is about to be
// replaced by a rename (writeFileAtomically): the file stays in its place
// too, so a kill before the replacement leaves it there rather than nothing.
// Without hard links the kept copy is a copy of its bytes, written whole
// (synced, then renamed to its name) before this returns.
std::filesystem::path linkUnreadableFileAside(const std::filesystem::path& file,
                                              std::string_view what);

// Puts `replacement` (a whole file of the same folder, without side files)
// in the place of `file` with one rename, after keeping `file` and its side
// files aside as keepUnreadableFileAside does and removing those side files.
// Once the kept copy is whole the steps are recorded beside `file`
// (replacementRecordPath), so a kill at any later instant is finished by
// completeInterruptedReplacement. Gives where `file` was kept, when it
// existed. Throws std::filesystem::filesystem_error when the kept copy
// cannot be made (nothing changed then) or a later step fails.
std::optional<std::filesystem::path> replaceKeepingAside(
    const std::filesystem::path& file, const std::filesystem::path& replacement,
    std::string_view what, std::initializer_list<std::string_view> sideSuffixes);

// Tests: every hard link fails as on a file system without them.
void refuseHardLinksForTesting(bool refused);

// "<file>.replacing": the record of a replacement under way.
std::filesystem::path replacementRecordPath(const std::filesystem::path& file);

// Call before anything opens `file`: finishes a replacement that a kill cut
// short once its replacement was whole (the replacement goes in place, the
// old file is kept aside). Gives where the old file was kept, when it did
// one. Throws std::filesystem::filesystem_error when a step fails; the
// record stays for the next try.
std::optional<std::filesystem::path> completeInterruptedReplacement(
    const std::filesystem::path& file, std::string_view what,
    std::initializer_list<std::string_view> sideSuffixes);

// Side files found without their file (a database's journal without the
// database) are never handed to what opens the file: they are renamed to
// the side file names of an unreadableAsidePath of `file`, which is given.
// Nothing when `file` exists or none of its side files does.
std::optional<std::filesystem::path> keepOrphanedSideFilesAside(
    const std::filesystem::path& file, std::string_view what,
    std::initializer_list<std::string_view> sideSuffixes);

}  // namespace lumbrisk
