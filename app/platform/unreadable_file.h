#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace lumbrisk {

// A file the program cannot read is never written over or deleted: before
// anything takes its place it is renamed to "<file>.unreadable-" and the
// local time with "-" for ":" (settings.json.unreadable-2026-03-05T14-07-09.045),
// with "-2", "-3", ... when a copy of that name is already kept. Files that
// belong to it (a database's "-wal" and "-shm", named by `sideSuffixes`) go
// with it under the same new name, so it can still be opened where it lies.

// The name it is kept under; no copy kept before, nor a side file of one, is
// in its place.
std::filesystem::path unreadableAsidePath(
    const std::filesystem::path& file, std::initializer_list<std::string_view> sideSuffixes = {});

// Renames `file` and those of its side files that exist to its
// unreadableAsidePath and logs "<what> could not be read (<file name>); kept
// as <path>". Gives the path. Throws std::filesystem::filesystem_error when a
// rename fails, after putting back what it had moved: the file never lies
// apart from its side files.
std::filesystem::path keepUnreadableFileAside(
    const std::filesystem::path& file, std::string_view what,
    std::initializer_list<std::string_view> sideSuffixes = {});

}  // namespace lumbrisk
