#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

namespace lumbrisk {

// The text of the fixed error screen shown when the store's location or the
// settings merge cannot be settled safely.
inline constexpr const char* kStorageCheckText =
    "Your saved store needs a storage check before Lumbrisk can open. Existing or conflicting "
    "data could not be selected safely. No billing database was moved or reset. Please contact "
    "support; do not delete either store or reinstall to clear this warning.";

// Chooses the database, merges older settings, loads the appearance and shows
// the root screen inside `host`, or the fixed error screen when one of the
// first steps fails. Returns once the root or the error screen is up.
QCoro::Task<void> runStartup(QWidget* host);

// Starts runStartup without waiting; nothing it throws escapes.
void startApplication(QWidget* host);

// The first step on its own: throws on any refusal.
void initializeDesktopDatabaseFactory();
// The second step on its own.
void migrateWindowsSettingsIfNeeded();

// The root application: the navigator of every screen, starting at the
// router, with the theme following the appearance setting.
class LumbriskApp : public QWidget {
    Q_OBJECT
public:
    explicit LumbriskApp(QWidget* parent = nullptr);
};

}  // namespace lumbrisk
