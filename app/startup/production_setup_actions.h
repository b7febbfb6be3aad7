#pragma once

#include <memory>

#include "startup/store_setup_actions.h"

namespace lumbrisk {

// StoreService, NetworkService, LegalLinks and AppConversionTrackingService.
std::shared_ptr<StoreSetupActions> productionSetupActions();

}  // namespace lumbrisk
