#include "platform/unreadable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/timestamp.h"
#include "platform/atomic_file.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    return fs::path(path.string() + std::string(suffix));
}

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Makes the links, renames and unlinks made in `folder` so far durable.
void syncFolder(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The file and its side files that exist, each with its kept name.
std::vector<std::pair<fs::path, fs::path>> keptNames(
    const fs::path& file, const fs::path& aside,
    std::initializer_list<std::string_view> sideSuffixes) {
    std::vector<std::pair<fs::path, fs::path>> names{{file, aside}};
    for (const std::string_view suffix : sideSuffixes) {
        names.emplace_back(withSuffix(file, suffix), withSuffix(aside, suffix));
    }
    return names;
}

std::atomic<bool> gHardLinksRefused{false};

void hardLink(const fs::path& from, const fs::path& to) {
    if (gHardLinksRefused) {
        throw fs::filesystem_error("create_hard_link", from, to,
                                   std::make_error_code(std::errc::operation_not_permitted));
    }
    fs::create_hard_link(from, to);
}

// A file system without hard links (FAT, exFAT) answers so.
bool hardLinksRefused(const fs::filesystem_error& error) {
    const std::error_code code = error.code();
    return code == std::errc::operation_not_permitted ||
           code == std::errc::operation_not_supported || code == std::errc::function_not_supported;
}

enum class WithoutLinks { fail, rename };

// Links each original that exists to its kept name, unless a finished step
// before a kill already did. Where hard links are refused and `withoutLinks`
// allows, each is renamed instead, in the order of `names` (the file before
// its side files: a kill between leaves side files without their file,
// which are never opened as if whole). On failure what was linked goes and
// what was renamed goes back.
void keepAll(const std::vector<std::pair<fs::path, fs::path>>& names, WithoutLinks withoutLinks) {
    std::vector<fs::path> linked;
    std::vector<std::pair<fs::path, fs::path>> renamed;
    bool renaming = false;
    try {
        for (const auto& [original, kept] : names) {
            if (!taken(original) || taken(kept)) {
                continue;
            }
            if (!renaming) {
                try {
                    hardLink(original, kept);
                    linked.push_back(kept);
                    continue;
                } catch (const fs::filesystem_error& error) {
                    if (withoutLinks == WithoutLinks::fail || !hardLinksRefused(error)) {
                        throw;
                    }
                    renaming = true;
                }
            }
            fs::rename(original, kept);
            renamed.emplace_back(original, kept);
        }
    } catch (const fs::filesystem_error&) {
        std::error_code ignored;
        for (const auto& kept : linked) {
            fs::remove(kept, ignored);
        }
        for (auto back = renamed.rbegin(); back != renamed.rend(); ++back) {
            fs::rename(back->second, back->first, ignored);
        }
        throw;
    }
    syncFolder(folderOf(names.front().first));
}

// Keeps `file`'s bytes at `aside` as a file of its own, whole or not at all
// (written under a temporary name, synced, renamed), with the file's mode;
// `file` stays as it is.
void copyAside(const fs::path& file, const fs::path& aside) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw fs::filesystem_error("copy aside", file, aside,
                                   std::make_error_code(std::errc::io_error));
    }
    AtomicFileWriter copy(aside, true);
    std::vector<char> buffer(64 * 1024);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        copy.write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) {
        throw fs::filesystem_error("copy aside", file, aside,
                                   std::make_error_code(std::errc::io_error));
    }
    copy.commit();
    fs::permissions(aside, fs::status(file).permissions(), fs::perm_options::replace);
}

void logKept(std::string_view what, const fs::path& file, const fs::path& aside) {
    logLine(std::string(what) + " could not be read (" + file.filename().string() + "); kept as " +
            aside.string());
}

struct ReplacementRecord {
    fs::path replacement;
    fs::path aside;
};

std::optional<ReplacementRecord> readRecord(const fs::path& file) {
    std::ifstream in(replacementRecordPath(file));
    std::string replacement;
    std::string aside;
    if (!in || !std::getline(in, replacement) || !std::getline(in, aside) || replacement.empty() ||
        aside.empty()) {
        return std::nullopt;
    }
    const fs::path folder = folderOf(file);
    return ReplacementRecord{folder / replacement, folder / aside};
}

// The recorded steps, each one done again only when a kill came before it.
void finishReplacement(const fs::path& file, const ReplacementRecord& record,
                       std::initializer_list<std::string_view> sideSuffixes) {
    const fs::path folder = folderOf(file);
    if (taken(record.replacement)) {
        keepAll(keptNames(file, record.aside, sideSuffixes), WithoutLinks::rename);
        // The old journal must not meet the new file; the kept copy has it.
        for (const std::string_view suffix : sideSuffixes) {
            fs::remove(withSuffix(file, suffix));
        }
        syncFolder(folder);
        fs::rename(record.replacement, file);
        syncFolder(folder);
    }
    fs::remove(replacementRecordPath(file));
    syncFolder(folder);
}

}  // namespace

fs::path unreadableAsidePath(const fs::path& file,
                             std::initializer_list<std::string_view> sideSuffixes) {
    std::string stamp = Timestamp::now().toText();
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string base = file.string() + ".unreadable-" + stamp;
    const auto free = [&sideSuffixes](const fs::path& aside) {
        return !taken(aside) && std::none_of(sideSuffixes.begin(), sideSuffixes.end(),
                                             [&aside](std::string_view suffix) {
                                                 return taken(withSuffix(aside, suffix));
                                             });
    };
    fs::path aside = base;
    for (int n = 2; !free(aside); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

fs::path keepUnreadableFileAside(const fs::path& file, std::string_view what,
                                 std::initializer_list<std::string_view> sideSuffixes) {
    const fs::path aside = unreadableAsidePath(file, sideSuffixes);
    const auto names = keptNames(file, aside, sideSuffixes);
    keepAll(names, WithoutLinks::rename);
    // The file goes before its side files: a journal left alone at its place
    // is kept aside at the next start, a file without its journal would be
    // opened as if whole.
    for (const auto& [original, kept] : names) {
        std::error_code ignored;
        fs::remove(original, ignored);
    }
    syncFolder(folderOf(file));
    logKept(what, file, aside);
    return aside;
}

fs::path linkUnreadableFileAside(const fs::path& file, std::string_view what) {
    const fs::path aside = unreadableAsidePath(file);
    try {
        keepAll(keptNames(file, aside, {}), WithoutLinks::fail);
    } catch (const fs::filesystem_error& error) {
        if (!hardLinksRefused(error)) {
            throw;
        }
        // A rename would leave no file in its place until the new one comes:
        // a kill between, and the next start reads what a missing file
        // stands for (an older copy) and writes that back.
        copyAside(file, aside);
    }
    logKept(what, file, aside);
    return aside;
}

void refuseHardLinksForTesting(bool refused) {
    gHardLinksRefused = refused;
}

fs::path replacementRecordPath(const fs::path& file) {
    return withSuffix(file, ".replacing");
}

std::optional<fs::path> replaceKeepingAside(const fs::path& file, const fs::path& replacement,
                                            std::string_view what,
                                            std::initializer_list<std::string_view> sideSuffixes) {
    const bool existed = taken(file);
    const ReplacementRecord record{replacement, unreadableAsidePath(file, sideSuffixes)};
    // The kept copy is made whole before anything is recorded: a copy that
    // cannot be made leaves nothing to finish. Without hard links the
    // originals are renamed instead, after the record, so a kill between
    // two renames is finished at the next start.
    try {
        keepAll(keptNames(file, record.aside, sideSuffixes), WithoutLinks::fail);
    } catch (const fs::filesystem_error& error) {
        if (!hardLinksRefused(error)) {
            throw;
        }
    }
    writeFileAtomically(
        replacementRecordPath(file),
        replacement.filename().string() + "\n" + record.aside.filename().string() + "\n", true);
    finishReplacement(file, record, sideSuffixes);
    if (!existed) {
        return std::nullopt;
    }
    logKept(what, file, record.aside);
    return record.aside;
}

std::optional<fs::path> completeInterruptedReplacement(
    const fs::path& file, std::string_view what,
    std::initializer_list<std::string_view> sideSuffixes) {
    if (!taken(replacementRecordPath(file))) {
        return std::nullopt;
    }
    const auto record = readRecord(file);
    if (!record) {
        // Written whole or not at all: a record that does not read was not
        // ours to act on.
        return std::nullopt;
    }
    finishReplacement(file, *record, sideSuffixes);
    if (!taken(record->aside)) {
        return std::nullopt;
    }
    logKept(what, file, record->aside);
    return record->aside;
}

std::optional<fs::path> keepOrphanedSideFilesAside(
    const fs::path& file, std::string_view what,
    std::initializer_list<std::string_view> sideSuffixes) {
    if (taken(file) ||
        std::none_of(sideSuffixes.begin(), sideSuffixes.end(), [&file](std::string_view suffix) {
            return taken(withSuffix(file, suffix));
        })) {
        return std::nullopt;
    }
    const fs::path aside = unreadableAsidePath(file, sideSuffixes);
    std::string kept;
    for (const std::string_view suffix : sideSuffixes) {
        if (taken(withSuffix(file, suffix))) {
            fs::rename(withSuffix(file, suffix), withSuffix(aside, suffix));
            kept += (kept.empty() ? "" : ", ") + withSuffix(aside, suffix).string();
        }
    }
    syncFolder(folderOf(file));
    logLine(std::string(what) + " was missing beside its journal files (" +
            file.filename().string() + "); they are kept as " + kept);
    return aside;
}

}  // namespace lumbrisk
