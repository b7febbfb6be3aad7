/*
 * Swaps the process-wide settings and secret stores for two file-backed ones, and clears both
 * pointers before the stores they point to are destroyed.
 */
#include "controller_support.h"

namespace lumbrisk::testing {

TempStores::TempStores() {
    const std::filesystem::path dir(_dir.path().toStdString());
    _settings = std::make_unique<SettingsStore>(dir / "settings.json");
    _secrets = std::make_unique<SecretStore>(dir / "secrets.json");
    SettingsStore::setInstanceForTesting(_settings.get());
    SecretStore::setInstanceForTesting(_secrets.get());
}

TempStores::~TempStores() {
    SettingsStore::setInstanceForTesting(nullptr);
    SecretStore::setInstanceForTesting(nullptr);
}

}  // namespace lumbrisk::testing
