#pragma once

#include <memory>

#include "startup/controllers/store_setup_actions.h"

namespace lumbrisk {

struct AppContext;

// StoreService, NetworkService, LegalLinks and AppConversionTrackingService
// of `app`, which must outlive the actions.
std::shared_ptr<StoreSetupActions> productionSetupActions(AppContext& app);

}  // namespace lumbrisk
