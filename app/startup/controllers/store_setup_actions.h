#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "core/secret_text.h"

#include "account/store_regional_profile.h"

class QWidget;

namespace lumbrisk {

struct StoreSetupResult {
    bool ok = false;
    std::optional<std::string> error;  // absent on success
};

// Everything the store setup screen reaches outside itself: the account
// operations, the connectivity check, the legal pages and the usage events.
// The screen uses the production set; tests put their own in place.
class StoreSetupActions {
public:
    virtual ~StoreSetupActions() = default;

    virtual QCoro::Task<StoreSetupResult> loginStore(std::string email,
                                                     std::optional<std::string> linkedStoreId,
                                                     SecretText password) = 0;
    virtual QCoro::Task<StoreSetupResult> createStore(std::string email, SecretText password,
                                                      StoreRegionalProfile profile,
                                                      std::string storeName) = 0;
    // Opens the privacy policy (true) or the terms and conditions.
    virtual void openLegal(QWidget* context, bool privacy) = 0;
    // Sends a usage event without waiting; failures are ignored.
    virtual void track(std::string eventName, std::string source,
                       std::optional<std::string> status) = 0;
    virtual QCoro::Task<bool> hasInternet() = 0;
    // Nothing on success, else the text to show.
    virtual QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email) = 0;
};

}  // namespace lumbrisk
