/*
 * Connects the store setup form to the account, network, legal and tracking services by forwarding
 * calls to their static functions. The object has no state of its own, so one shared instance
 * serves the callers of productionSetupActions.
 */
#include "startup/production_setup_actions.h"

#include "account/app_conversion_tracking_service.h"
#include "account/network_service.h"
#include "account/store_service.h"
#include "startup/legal_links.h"

namespace lumbrisk {
namespace {

class ProductionSetupActions final : public StoreSetupActions {
public:
    QCoro::Task<StoreSetupResult> loginStore(std::string email,
                                             std::optional<std::string> linkedStoreId,
                                             std::string password) override {
        const StoreAuthResult result = co_await StoreService::loginStore(
            std::move(email), std::move(linkedStoreId), std::move(password));
        // The form needs success and an optional error text, so nothing else from the account
        // result passes this point.
        co_return StoreSetupResult{result.ok, result.error};
    }

    QCoro::Task<StoreSetupResult> createStore(std::string email, std::string password,
                                              StoreRegionalProfile profile,
                                              std::string storeName) override {
        const StoreAuthResult result = co_await StoreService::createStore(
            std::move(email), std::move(password), std::move(profile), std::move(storeName));
        co_return StoreSetupResult{result.ok, result.error};
    }

    void openLegal(QWidget* context, bool privacy) override {
        LegalLinks::open(context,
                         privacy ? LegalLinks::privacyPolicy() : LegalLinks::termsAndConditions());
    }

    void track(std::string eventName, std::string source,
               std::optional<std::string> status) override {
        TrackOptions options;
        options.status = std::move(status);
        // Not awaited: the service swallows its own failures.
        AppConversionTrackingService::track(std::move(eventName), std::move(source),
                                            std::move(options));
    }

    // Returns the service's own task instead of awaiting it, so this function needs no coroutine
    // frame.
    QCoro::Task<bool> hasInternet() override { return NetworkService::hasInternet(); }

    QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email) override {
        return StoreService::sendPasswordReset(std::move(email));
    }
};

}  // namespace

// The static local is built on the first call and reused afterwards. Its own reference keeps the
// object alive when callers drop theirs.
std::shared_ptr<StoreSetupActions> productionSetupActions() {
    static const std::shared_ptr<StoreSetupActions> actions =
        std::make_shared<ProductionSetupActions>();
    return actions;
}

}  // namespace lumbrisk
