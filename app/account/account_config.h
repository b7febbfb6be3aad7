#pragma once

#include <string>

namespace lumbrisk {

// The running build's version text and number, sent with usage events and
// compared with the remote update policy.
inline constexpr const char* kAppVersionText = "2.1.18+99";
inline constexpr int kAppBuildNumber = 99;

// The cloud addresses and key fixed in the build (CMake cache variables);
// tests put their own in place with ScopedAccountConfig.
struct AccountConfig {
    std::string identityServiceUrl;    // "v1/accounts:..." follow below it
    std::string tokenServiceUrl;       // "v1/token" follows below it
    std::string functionsBaseUrl;      // a function's name follows directly
    std::string connectivityProbeUrl;  // GET answers 200 or 204 when online
    std::string identityApiKey;        // query parameter `key` of identity requests
    std::string productWebAddress;
    // Multiplies every network time limit; tests shrink it so that a stalled
    // answer times out in milliseconds.
    double timeLimitScale = 1.0;

    // The build's own values.
    static AccountConfig fromBuild();
    // The values in force: the build's, or those a test installed.
    static const AccountConfig& current();
};

// Installs `config` for the lifetime of this object.
class ScopedAccountConfig {
public:
    explicit ScopedAccountConfig(AccountConfig config);
    ~ScopedAccountConfig();
    ScopedAccountConfig(const ScopedAccountConfig&) = delete;
    ScopedAccountConfig& operator=(const ScopedAccountConfig&) = delete;

private:
    const AccountConfig* _previous;
    AccountConfig _config;
};

}  // namespace lumbrisk
