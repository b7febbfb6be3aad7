#pragma once

// The development cloud (scripts/dev-cloud.sh) as the integration tests reach
// it: the program's account settings pointed at the loopback emulators, and
// fresh names so a cloud left running between runs does not get in the way.
// The target needs LUMBRISK_DEV_CLOUD_AUTH_URL and LUMBRISK_DEV_CLOUD_FUNCTIONS_URL
// (tests/CMakeLists.txt: lumbrisk_use_dev_cloud).

#include <cstdint>
#include <random>
#include <string>

#include "account/account_config.h"

namespace lumbrisk::testing {

inline AccountConfig devCloudConfig() {
    AccountConfig config;
    config.identityServiceUrl = LUMBRISK_DEV_CLOUD_AUTH_URL "identitytoolkit.googleapis.com/";
    config.tokenServiceUrl = LUMBRISK_DEV_CLOUD_AUTH_URL "securetoken.googleapis.com/";
    config.functionsBaseUrl = LUMBRISK_DEV_CLOUD_FUNCTIONS_URL;
    config.connectivityProbeUrl = LUMBRISK_DEV_CLOUD_AUTH_URL;
    config.identityApiKey = "lumbrisk-dev-cloud-key";
    config.productWebAddress = "https://lumbrisk.example";
    return config;
}

// `prefix` followed by `count` random lowercase letters.
inline std::string uniqueName(const std::string& prefix, int count = 10) {
    static std::mt19937_64 random{std::random_device{}()};
    std::string letters = prefix;
    std::uint64_t n = random();
    for (int i = 0; i < count; ++i, n /= 26) {
        letters.push_back(static_cast<char>('a' + n % 26));
    }
    return letters;
}

}  // namespace lumbrisk::testing
