#include "store/persistence/billing_store_files.h"

#include <string>

#include "platform/unreadable_file.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWhat = "A billing database";

fs::path withSuffix(const fs::path& path, const char* suffix) {
    return fs::path(path.string() + suffix);
}

}  // namespace

fs::path restoreWritePath(const fs::path& database) {
    return withSuffix(database, ".restoring");
}

void removeDatabaseFiles(const fs::path& database) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(withSuffix(database, suffix));
    }
}

std::optional<fs::path> replaceDatabaseKeepingAside(const fs::path& database,
                                                    const fs::path& replacement) {
    return replaceKeepingAside(database, replacement, kWhat, {"-wal", "-shm"});
}

std::optional<fs::path> settleDatabaseFiles(const fs::path& database) {
    completeInterruptedReplacement(database, kWhat, {"-wal", "-shm"});
    // What a restore cut short before its new file was whole had written
    // (with the rollback journal SQLite keeps while it makes the file).
    // Never opened, so one that cannot go harms nothing: the next restore
    // removes it first, or fails.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        fs::remove(withSuffix(restoreWritePath(database), suffix), ignored);
    }
    return keepOrphanedSideFilesAside(database, kWhat, {"-wal", "-shm"});
}

void keepDatabaseOwnerOnly(const fs::path& database) {
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    const auto takeFromOthers = [others](const fs::path& path, fs::file_type type) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (!ec && status.type() == type && (status.permissions() & others) != fs::perms::none) {
            fs::permissions(path, others, fs::perm_options::remove, ec);
        }
    };
    for (const char* suffix : {"", "-wal", "-shm"}) {
        takeFromOthers(withSuffix(database, suffix), fs::file_type::regular);
    }
    // The start could not make the folder private (another owner then, say);
    // once the store opens here, it can.
    const fs::path folder = database.parent_path();
    if (!folder.empty()) {
        takeFromOthers(folder, fs::file_type::directory);
    }
}

}  // namespace lumbrisk
