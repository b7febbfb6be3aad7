#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <filesystem>

namespace lumbrisk {

struct AppContext;
class AppServices;

// The text of the fixed error screen shown when the store's location or the
// settings merge cannot be settled safely.
inline constexpr const char* kStorageCheckText =
    "Your saved store needs a storage check before Lumbrisk can open. Existing or conflicting "
    "data could not be selected safely. No billing database was moved or reset. Please contact "
    "support; do not delete either store or reinstall to clear this warning.";
// Put before the path of the file at fault, shown under that text when the
// refusal names one.
inline constexpr const char* kStorageCheckFileLabel = "File to check: ";

// Chooses the database, merges older settings, makes the program's services,
// loads the appearance and shows the root screen inside `host`, or the fixed
// error screen when one of the first steps fails. Returns once the root or
// the error screen is up, with the services (they live as long as `host`), or
// null after the error screen.
QCoro::Task<AppServices*> runStartup(QWidget* host);

// Starts runStartup without waiting; nothing it throws escapes.
void startApplication(QWidget* host);

// The first step on its own: throws on any refusal; gives the database file
// (its folder made owner-only).
std::filesystem::path initializeDesktopDatabaseFactory();
// The second step on its own, before the settings are read.
void migrateWindowsSettingsIfNeeded(const std::filesystem::path& databasePath);

// The root application: the navigator of every screen, starting at the
// router, with the theme following the appearance setting.
class LumbriskApp : public QWidget {
    Q_OBJECT
public:
    explicit LumbriskApp(AppContext& app, QWidget* parent = nullptr);
};

}  // namespace lumbrisk
