/*
 * Decides which billing database file to use and moves old preferences to the current settings
 * folder. The choice looks at the database folders first, then at three settings files, and throws
 * with a message for the user wherever going on could hide existing data behind an empty store. It
 * changes nothing on disk. The migration relies on that choice having been made first: it sets
 * blank settings files aside and writes the merged file only when no current one exists.
 */
#include "startup/views/windows_billing_location.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "core/json.h"
#include "core/text.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "platform/unreadable_file.h"
#include "platform/whole_file.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {
namespace fs = std::filesystem;

namespace {

constexpr const char* kR1 =
    "Both legacy and Lumbrisk billing databases exist. No store was selected. Contact support; "
    "do not delete either database.";
constexpr const char* kR2 =
    "Database recovery files exist without their database. Restore/review is required before "
    "continuing.";
constexpr const char* kR3 = "Saved preferences cannot be inspected safely.";
constexpr const char* kR4 = "Saved preferences are unreadable. No new billing store was created.";
constexpr const char* kR5 = "Legacy billing data is unreadable. No new billing store was created.";
constexpr const char* kR6 =
    "Existing database is unreadable. Recovery is required; no new store was created.";
constexpr const char* kR7 =
    "Legacy billing data conflicts with the current preferences. Recovery review is required.";
constexpr const char* kR8 =
    "Historical billing recovery data exists. Review it before creating a new store.";
constexpr const char* kR9 =
    "Existing billing files need recovery review. No empty store was created.";

// The live store as JSON text inside the settings, and the copy kept from before the move to
// SQLite. The copy alone does not count as store data, but it does block a new store.
constexpr const char* kStoreKey = "billingStoreV1";
constexpr const char* kKeptCopyKey = "billingStoreV1BeforeSqliteMigration";

// The names of a folder's direct entries; a missing folder lists as empty.
std::set<std::string> listFolder(const fs::path& folder) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        // Some libraries report a missing path as an error as well as through the type, so that
        // one error is accepted. Any other means the folder may hold data that cannot be seen.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            throw StartupFileSystemError("Billing directory cannot be inspected safely.");
        }
        return {};
    }
    // A file or a dangling link in the folder's place ends here too, since the status above did
    // not follow links.
    if (!fs::is_directory(folder, ec)) {
        throw StartupFileSystemError("Billing directory cannot be inspected safely.");
    }
    std::set<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.insert(it->path().filename().string());
    }
    // A listing that broke off halfway could miss a database, so it is refused rather than
    // returned in part.
    if (ec) {
        throw StartupFileSystemError("Billing directory cannot be inspected safely.");
    }
    return names;
}

// Saved preferences that cannot be read, for whatever reason, are one error.
std::string readSettingsText(const fs::path& file) {
    try {
        return readWholeFile(file);
    } catch (const FileReadError&) {
        throw StartupFileSystemError(kR3, file);
    }
}

// A settings file that is empty or all NUL bytes, as a power cut can leave
// one: it holds nothing to protect, so it counts as no file at all, and the
// merge keeps it aside as the settings store keeps an unreadable file.
bool isBlankSettingsText(std::string_view text) {
    return text.find_first_not_of('\0') == std::string_view::npos;
}

// Whether the file can be a store of ours: an SQLite database that is either
// new (schema version 0, no schema yet) or versioned. A version-0 file whose
// schema changed holds another program's tables. Read from the header alone,
// so the file is never touched; a schema still only in the write-ahead log
// is caught when the store opens it.
bool isOwnSqliteFile(const fs::path& file) {
    // The closing NUL is part of the 16-byte signature and has to match too.
    static constexpr std::array<char, 16> kHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                     'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::ifstream in(file, std::ios::binary);
    std::array<char, 100> head{};
    in.read(head.data(), head.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got < kHeader.size() || !std::equal(kHeader.begin(), kHeader.end(), head.begin())) {
        return false;
    }
    if (got < head.size()) {
        return true;  // too short to tell more; the store's open decides
    }
    // The header stores its numbers with the highest byte first, so bytes 0, 0, 0, 5 give 5 on any
    // machine.
    const auto word = [&head](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<unsigned char>(head[at + i]);
        }
        return value;
    };
    const std::uint32_t schemaCookie = word(40);
    const std::uint32_t userVersion = word(60);
    // Version 0 with cookie 0 is a new file and passes, version 3 passes with any cookie, and
    // version 0 with cookie 7 is refused.
    return userVersion != 0 || schemaCookie == 0;
}

}  // namespace

fs::path WindowsBillingPaths::legacyDatabaseFolder(const fs::path& localAppData) {
    return localAppData / "Mirabo Billing" / "databases";
}
fs::path WindowsBillingPaths::currentDatabaseFolder(const fs::path& localAppData) {
    return localAppData / "Lumbrisk" / "databases";
}
fs::path WindowsBillingPaths::installedProgramFolder(const fs::path& localAppData) {
    return localAppData / "Programs" / "Mirabo Billing" / "app";
}
fs::path WindowsBillingPaths::historicalDatabaseFolder(const fs::path& localAppData) {
    return installedProgramFolder(localAppData) / "databases";
}
// Index 0 and 1 are the older folders and anything else is the current one. The order matters to
// the callers, since a later folder wins over an earlier one.
fs::path WindowsBillingPaths::settingsFolder(const fs::path& appData, int index) {
    switch (index) {
        case 0:
            return appData / "com.example" / "mirabo";
        case 1:
            return appData / "Mirabo" / "Mirabo Billing";
        default:
            return appData / "Lumbrisk" / "Lumbrisk";
    }
}

// Returns the path to open, which need not exist yet. The order of the checks matters: the ones
// near the end assume that no database was found and that every settings file present was
// readable.
WindowsBillingLocation selectWindowsBillingLocation(const fs::path& localAppData,
                                                    const fs::path& appData) {
    using P = WindowsBillingPaths;
    const fs::path legacyFolder = P::legacyDatabaseFolder(localAppData);
    const fs::path currentFolder = P::currentDatabaseFolder(localAppData);
    const auto legacyListing = listFolder(legacyFolder);
    const auto currentListing = listFolder(currentFolder);
    const bool legacyPresent = legacyListing.count(P::kLegacyDatabaseFile) != 0;
    const bool currentPresent = currentListing.count(P::kCurrentDatabaseFile) != 0;
    if (legacyPresent && currentPresent) {
        throw StartupFormatError(kR1);
    }
    // Side files (write-ahead log, shared memory, journal) without their
    // database mean a database went missing.
    const std::pair<const std::set<std::string>*, std::string> folders[] = {
        {&legacyListing, P::kLegacyDatabaseFile}, {&currentListing, P::kCurrentDatabaseFile}};
    for (const auto& [listing, file] : folders) {
        if (listing->count(file) == 0) {
            for (const auto& name : *listing) {
                // Any name that starts with the database's file name counts, not just the known
                // side files.
                if (startsWith(name, file)) {
                    throw StartupFormatError(
                        kR2, (listing == &legacyListing ? legacyFolder : currentFolder) / name);
                }
            }
        }
    }

    bool legacySettingsFound = false;
    bool currentSettingsFound = false;
    std::optional<std::string> currentStoreValue;
    std::optional<std::string> legacyStoreValue;
    bool storeDataFound = false;
    bool keptCopyFound = false;
    for (int index = 0; index < 3; ++index) {
        const bool legacy = index < 2;
        const fs::path file = P::settingsFolder(appData, index) / SettingsStore::kFileName;
        std::error_code ec;
        const auto status = fs::symlink_status(file, ec);
        // Tested before the error code, because a missing file may set that as well. A missing
        // file is normal here; any other failure stops the start.
        if (status.type() == fs::file_type::not_found) {
            continue;
        }
        if (ec || !fs::is_regular_file(file, ec)) {
            throw StartupFileSystemError(kR3, file);
        }
        const std::string text = readSettingsText(file);
        if (isBlankSettingsText(text)) {
            continue;
        }
        const auto json = parseJsonPaddedWithNuls(text);
        if (!json || !json->is_object()) {
            throw StartupFormatError(kR4, file);
        }
        if (legacy) {
            legacySettingsFound = true;
        }
        const Json& kept = jsonField(*json, kKeptCopyKey);
        // Anything but null and the empty string counts as a kept copy, even a value of the wrong
        // type.
        if (!kept.is_null() && !(kept.is_string() && kept.get<std::string>().empty())) {
            keptCopyFound = true;
        }
        const Json& value = jsonField(*json, kStoreKey);
        if (legacy) {
            if (value.is_string() && !value.get<std::string>().empty()) {
                // When both older files hold a store, the one from index 1 replaces the one from
                // index 0, in the same order as the merge.
                legacyStoreValue = value.get<std::string>();
            }
        } else {
            currentSettingsFound = true;
            // An empty string is kept here, unlike for the older files, so that it still differs
            // from a legacy value in the later comparison.
            if (value.is_string()) {
                currentStoreValue = value.get<std::string>();
            }
        }
        if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
            continue;
        }
        if (!value.is_string()) {
            throw StartupFormatError(kR5, file);
        }
        const auto store = parseJson(value.get<std::string>());
        if (!store || !store->is_object()) {
            throw StartupFormatError(kR5, file);
        }
        // Reading never fails; it proves the value has the store's form.
        (void)BillingStoreSnapshot::fromJson(*store);
        // Set for a store found in any of the three files, the current one included.
        storeDataFound = true;
    }

    // An existing database wins over store data in the settings, but only after the loop above has
    // accepted each settings file.
    if (legacyPresent || currentPresent) {
        const fs::path chosen = legacyPresent ? legacyFolder / P::kLegacyDatabaseFile
                                              : currentFolder / P::kCurrentDatabaseFile;
        if (!isOwnSqliteFile(chosen)) {
            throw StartupFormatError(kR6, chosen);
        }
        return {chosen};
    }
    // A current file without the store value counts as a conflict too, since an empty optional
    // differs from any text. A current file that carries the same text passes.
    if (legacyStoreValue && currentSettingsFound && currentStoreValue != legacyStoreValue) {
        throw StartupFormatError(kR7);
    }
    // Even a single entry in the old program folder's database folder is enough to stop.
    if (!listFolder(P::historicalDatabaseFolder(localAppData)).empty()) {
        throw StartupFormatError(kR8);
    }
    if (!storeDataFound && keptCopyFound) {
        throw StartupFormatError(kR8);
    }
    // No database and no store data, yet one of the folders holds something unexplained, so a new
    // store is not started beside it.
    if (!storeDataFound && (!legacyListing.empty() || !currentListing.empty())) {
        throw StartupFormatError(kR9);
    }
    // Signs of earlier use keep the store at the legacy path, even if the store data came from the
    // current settings. Only a PC without them gets the new path.
    if (legacySettingsFound || storeDataFound) {
        return {legacyFolder / P::kLegacyDatabaseFile};
    }
    return {currentFolder / P::kCurrentDatabaseFile};
}

// Merges the two older settings files into the current one. hasSqliteStore tells whether a
// database already holds the store, in which case the store's JSON copies are left behind.
void migrateWindowsPreferences(bool hasSqliteStore, const fs::path& appData) {
    std::error_code ec;
    // Blank files were passed over by the choice of the database: they go
    // aside first, so a blank current file is merged into like a missing one.
    for (int index = 0; index < 3; ++index) {
        const fs::path file =
            WindowsBillingPaths::settingsFolder(appData, index) / SettingsStore::kFileName;
        if (fs::symlink_status(file, ec).type() == fs::file_type::regular &&
            isBlankSettingsText(readSettingsText(file))) {
            keepUnreadableFileAside(file, "A settings file");
        }
    }
    const fs::path target =
        WindowsBillingPaths::settingsFolder(appData, 2) / SettingsStore::kFileName;
    // An existing current file is never merged into, and if its presence cannot be determined
    // nothing is written over it.
    if (fs::exists(target, ec) || ec) {
        return;
    }
    Json merged = Json::object();
    for (int index = 0; index < 2; ++index) {
        const fs::path source =
            WindowsBillingPaths::settingsFolder(appData, index) / SettingsStore::kFileName;
        if (!fs::exists(source, ec)) {
            continue;
        }
        const auto json = parseJsonPaddedWithNuls(readSettingsText(source));
        if (!json || !json->is_object()) {
            throw StartupFormatError("Saved preferences are not a JSON object.", source);
        }
        // Keys are copied one by one, so for a key in both files the value from index 1 replaces
        // that from index 0, while keys found in only one are all kept.
        for (const auto& [key, value] : json->items()) {
            if (hasSqliteStore && (key == kStoreKey || key == kKeptCopyKey)) {
                continue;
            }
            merged[key] = value;
        }
    }
    // With nothing to carry over no file is created, so a new PC does not get an empty settings
    // file.
    if (merged.empty()) {
        return;
    }
    // The current folder may not exist yet on the first run after the move.
    fs::create_directories(target.parent_path());
    writeFileAtomically(target, writeJson(merged), true);
}

}  // namespace lumbrisk
