#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumbrisk {

// Where this PC keeps its business database.
struct WindowsBillingLocation {
    std::filesystem::path databasePath;
};

// A refusal of the start-up checks. `file()` names the one file at fault
// when there is one (empty otherwise), for the user to take to support.
class StartupRefusal : public std::runtime_error {
public:
    explicit StartupRefusal(const std::string& message, std::filesystem::path file = {})
        : std::runtime_error(message), _file(std::move(file)) {}
    const std::filesystem::path& file() const { return _file; }

private:
    std::filesystem::path _file;
};

// A stored file that does not have the expected form.
class StartupFormatError : public StartupRefusal {
public:
    using StartupRefusal::StartupRefusal;
};

// A path that cannot be inspected safely.
class StartupFileSystemError : public StartupRefusal {
public:
    using StartupRefusal::StartupRefusal;
};

// Chooses the database file from what lies in the two folders, or refuses
// (throws one of the errors above) when existing data could be damaged by
// going on. Reads only; creates, moves and deletes nothing. A settings file
// that is empty or holds only NUL bytes (what a power cut can leave) counts
// as no file.
WindowsBillingLocation selectWindowsBillingLocation(const std::filesystem::path& localAppData,
                                                    const std::filesystem::path& appData);

// Merges the settings files of the two older settings folders into the
// current one, once: nothing happens when the current file exists or the
// merged object would be empty. With `hasSqliteStore`, the settings-held
// store keys are left behind. The file is written through a temporary file.
// First, each of the three settings files that is empty or all NUL bytes is
// kept aside as the settings store keeps an unreadable file
// ("settings.json.unreadable-<time>", logged).
void migrateWindowsPreferences(bool hasSqliteStore, const std::filesystem::path& appData);

// The folders and files the choice looks at.
struct WindowsBillingPaths {
    static std::filesystem::path legacyDatabaseFolder(const std::filesystem::path& localAppData);
    static std::filesystem::path currentDatabaseFolder(const std::filesystem::path& localAppData);
    static std::filesystem::path installedProgramFolder(const std::filesystem::path& localAppData);
    // The older desktop SQLite layer kept its databases here when the
    // program ran from the installed folder.
    static std::filesystem::path historicalDatabaseFolder(
        const std::filesystem::path& localAppData);
    // The three settings folders, legacy ones first.
    static std::filesystem::path settingsFolder(const std::filesystem::path& appData, int index);

    static constexpr const char* kLegacyDatabaseFile = "mirabo_billing.db";
    static constexpr const char* kCurrentDatabaseFile = "lumbrisk_billing.db";
};

}  // namespace lumbrisk
