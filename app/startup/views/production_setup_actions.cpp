/*
 * Connects the store setup's action interface to the app's real services. Account calls go to the
 * store account service, and their results are cut down to the success flag and the error. Legal
 * pages, usage events and the internet check are passed on to their own services. Callers get the
 * object through the factory at the end and see only the interface.
 */
#include "startup/views/production_setup_actions.h"

#include "account/app_conversion_tracking_service.h"
#include "account/network_service.h"
#include "account/store_service.h"
#include "async/detach.h"
#include "startup/controllers/app_context.h"
#include "startup/views/legal_links.h"

namespace lumbrisk {
namespace {

class ProductionSetupActions final : public StoreSetupActions {
public:
    explicit ProductionSetupActions(AppContext& app) : _app(app) {}

    QCoro::Task<StoreSetupResult> loginStore(std::string email,
                                             std::optional<std::string> linkedStoreId,
                                             SecretText password) override {
        // The arguments are moved on, so the password is not copied a second time here.
        const StoreAuthResult result = co_await _app.storeAccount.loginStore(
            std::move(email), std::move(linkedStoreId), std::move(password));
        co_return StoreSetupResult{result.ok, result.error};
    }

    QCoro::Task<StoreSetupResult> createStore(std::string email, SecretText password,
                                              StoreRegionalProfile profile,
                                              std::string storeName) override {
        const StoreAuthResult result = co_await _app.storeAccount.createStore(
            std::move(email), std::move(password), std::move(profile), std::move(storeName));
        co_return StoreSetupResult{result.ok, result.error};
    }

    void openLegal(QWidget* context, bool privacy) override {
        LegalLinks::open(context,
                         privacy ? LegalLinks::privacyPolicy() : LegalLinks::termsAndConditions());
    }

    void track(std::string eventName, std::string source,
               std::optional<std::string> status) override {
        // Only the status is filled in; the other options keep their defaults.
        TrackOptions options;
        options.status = std::move(status);
        // Not awaited: the service swallows its own failures.
        detach(_app.usage.track(std::move(eventName), std::move(source), std::move(options)));
    }

    // Not a coroutine itself: it hands the service's task straight to the caller, as
    // sendPasswordReset does.
    QCoro::Task<bool> hasInternet() override { return NetworkService::hasInternet(); }

    QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email) override {
        return _app.storeAccount.sendPasswordReset(std::move(email));
    }

private:
    // Held by reference, so the app context must outlive this object and its running tasks.
    AppContext& _app;
};

}  // namespace

// Shared ownership covers the actions object only and does not keep `app` alive.
std::shared_ptr<StoreSetupActions> productionSetupActions(AppContext& app) {
    return std::make_shared<ProductionSetupActions>(app);
}

}  // namespace lumbrisk
