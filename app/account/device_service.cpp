/*
 * Gives this installation two lasting identities, one for the device and one for analytics. Both
 * go through storedOrMade, which prefers the settings store and calls the matching generator only
 * when nothing usable is there.
 */
#include "account/device_service.h"

#include <sodium.h>

#include <random>
#include <stdexcept>

#include "core/clock.h"
#include "platform/settings_store.h"

namespace lumbrisk {
namespace {

std::string storedOrMade(SettingsStore& settings, const char* key, std::string (*make)()) {
    // An empty stored value counts as missing and is replaced.
    if (auto stored = settings.getString(key); stored && !stored->empty()) {
        return *stored;
    }
    std::string made = make();
    // Returning an unsaved identity would let it differ at the next call, so a refused write
    // throws.
    if (!settings.setString(key, made)) {
        throw std::runtime_error("Unable to save the device identity.");
    }
    return made;
}

}  // namespace

std::string DeviceService::_generateId() {
    // An ordinary generator is enough: the time stamp already separates devices.
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::uint32_t> distribution;
    return std::to_string(clock().nowMicros()) + std::to_string(distribution(generator));
}

std::string DeviceService::_generateAnalyticsClientId() {
    // sodium_init answers 1 when already initialised, so repeated calls are fine and only a
    // negative result is a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("The secure random source is not available.");
    }
    return std::to_string(clock().nowMicros()) + "." +
           std::to_string(randombytes_uniform(2147483648U));
}

std::string DeviceService::getDeviceId() {
    return storedOrMade(_settings, kDeviceIdKey, &_generateId);
}

std::optional<std::string> DeviceService::getLegacyDeviceId() const {
    return _settings.getString(kDeviceIdKey);
}

std::string DeviceService::_analyticsClientId() {
    return storedOrMade(_settings, kAnalyticsClientIdKey, &_generateAnalyticsClientId);
}

}  // namespace lumbrisk
