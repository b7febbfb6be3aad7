/*
 * Holds the light-mode flag in memory and writes changes to the settings store; until load has
 * run, the flag is simply dark.
 */
#include "startup/appearance_service.h"

#include "platform/settings_store.h"

namespace lumbrisk {

AppearanceService& AppearanceService::instance() {
    static AppearanceService* service = new AppearanceService;
    return *service;
}

QCoro::Task<void> AppearanceService::load() {
    _lightMode = SettingsStore::instance().getBool(kLightModeKey).value_or(false);
    co_return;
}

QCoro::Task<void> AppearanceService::setLightMode(bool value) {
    if (value == _lightMode) {
        co_return;
    }
    _lightMode = value;
    // Listeners run before the store write and already read the new value.
    emit changed();
    SettingsStore::instance().setBool(kLightModeKey, value);
}

}  // namespace lumbrisk
