#pragma once

#include <optional>
#include <string>

namespace lumbrisk {

class SettingsStore;

// This installation's identities, made once and kept in the settings store.
class DeviceService {
public:
    // The identities live in `settings`, which must outlive this.
    explicit DeviceService(SettingsStore& settings) : _settings(settings) {}

    // The stored "deviceId", made and stored on first use. A settings store
    // that refuses the write throws std::runtime_error.
    std::string getDeviceId();
    // The stored "deviceId", or nothing; never makes one.
    std::optional<std::string> getLegacyDeviceId() const;
    // The stored "mirabo_analytics_client_id", made and stored on first use.
    std::string _analyticsClientId();

    // Microseconds since the epoch followed by a random 32-bit number.
    static std::string _generateId();
    // Microseconds since the epoch, ".", a secure random number below 2^31.
    static std::string _generateAnalyticsClientId();

    static constexpr const char* kDeviceIdKey = "deviceId";
    static constexpr const char* kAnalyticsClientIdKey = "mirabo_analytics_client_id";

private:
    SettingsStore& _settings;
};

// The dashboard's device profile; on this platform one constant profile.
struct DeviceCapabilityProfile {
    bool lowEndDevice = false;
    int recommendedSlotCount = 20;
    int maxSlotCount = 20;
    std::string label = "Standard device profile";

    bool operator==(const DeviceCapabilityProfile&) const = default;
};

class DeviceCapabilityService {
public:
    DeviceCapabilityService() = delete;
    static DeviceCapabilityProfile loadProfile() { return {}; }
};

}  // namespace lumbrisk
