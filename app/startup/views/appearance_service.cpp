/*
 * Loads the light/dark flag from the settings store and, on a real change, updates memory,
 * listeners and store in that order.
 */
#include "startup/views/appearance_service.h"

#include "platform/settings_store.h"

namespace lumbrisk {

AppearanceService::AppearanceService(SettingsStore& settings, QObject* parent)
    : QObject(parent), _settings(settings) {}

QCoro::Task<void> AppearanceService::load() {
    _lightMode = _settings.getBool(kLightModeKey).value_or(false);
    co_return;
}

QCoro::Task<void> AppearanceService::setLightMode(bool value) {
    if (value == _lightMode) {
        co_return;
    }
    // Set before the signal so listeners read the new value.
    _lightMode = value;
    emit changed();
    _settings.setBool(kLightModeKey, value);
}

}  // namespace lumbrisk
