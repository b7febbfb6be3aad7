/*
 * Supplies the cloud addresses and key in force. current() answers the override that gInstalled
 * points to, or else one copy of the build's macros, made on first use and then kept.
 */
#include "account/account_config.h"

#include "account/account_build_config.h"

namespace lumbrisk {
namespace {

const AccountConfig* gInstalled = nullptr;

}  // namespace

AccountConfig AccountConfig::fromBuild() {
    AccountConfig config;
    config.identityServiceUrl = LUMBRISK_IDENTITY_SERVICE_URL;
    config.tokenServiceUrl = LUMBRISK_TOKEN_SERVICE_URL;
    config.functionsBaseUrl = LUMBRISK_FUNCTIONS_BASE_URL;
    config.connectivityProbeUrl = LUMBRISK_CONNECTIVITY_PROBE_URL;
    config.identityApiKey = LUMBRISK_IDENTITY_API_KEY;
    config.productWebAddress = LUMBRISK_PRODUCT_WEB_ADDRESS;
    return config;
}

const AccountConfig& AccountConfig::current() {
    if (gInstalled) {
        return *gInstalled;
    }
    static const AccountConfig build = fromBuild();
    return build;
}

ScopedAccountConfig::ScopedAccountConfig(AccountConfig config)
    : _previous(gInstalled), _config(std::move(config)) {
    gInstalled = &_config;
}

ScopedAccountConfig::~ScopedAccountConfig() {
    // Puts back the pointer found at construction, so nested overrides must end in reverse order;
    // otherwise gInstalled would point at a config already destroyed.
    gInstalled = _previous;
}

}  // namespace lumbrisk
