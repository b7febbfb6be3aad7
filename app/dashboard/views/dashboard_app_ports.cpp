/*
 * Adapts the program's services to the ports that the dashboard controller works through. Two
 * small adapters here pass on the store name and the billing milestones; the store, settings and
 * printing adapters come from elsewhere. The constructor builds all five in one Owned object, and
 * ports() hands them over together with the screen port, the clock and the run's state.
 */
#include "dashboard/views/dashboard_app_ports.h"

#include "account/app_conversion_tracking_service.h"
#include "account/store_service.h"
#include "async/detach.h"
#include "core/clock.h"
#include "dashboard/controller/dashboard_service_ports.h"

namespace lumbrisk {

namespace {

class StoreAccountCloudPort final : public DashboardCloudPort {
public:
    explicit StoreAccountCloudPort(StoreService& account) : _account(account) {}
    QCoro::Task<std::optional<std::string>> storeName() override {
        auto reading = _account.getStoreName();
        std::optional<std::string> name = co_await reading;
        co_return name;
    }

private:
    StoreService& _account;
};

class TrackingUsagePort final : public DashboardUsagePort {
public:
    explicit TrackingUsagePort(AppConversionTrackingService& tracking) : _tracking(tracking) {}
    void trackBillingMilestone(const std::string& milestone) override {
        // Usage events never hold up or fail a sale.
        detach(_tracking.trackBillingMilestone(milestone), [](std::exception_ptr) {});
    }

private:
    AppConversionTrackingService& _tracking;
};

}  // namespace

// Kept behind a pointer, so the header gets by with forward declarations of the services. The two
// adapters above hold plain references, so the services have to outlive this object.
struct DashboardAppPorts::Owned {
    Owned(BillingStoreService& storeService, BillingBackupService& backups,
          SettingsStore& settingsStore, StoreService& account,
          AppConversionTrackingService& tracking)
        : store(storeService, backups),
          settings(settingsStore),
          printing(settingsStore),
          cloud(account),
          usage(tracking) {}

    BillingStoreServicePort store;
    SettingsStorePort settings;
    // Works over the same SettingsStore as `settings` above.
    SettingsPrintingPort printing;
    StoreAccountCloudPort cloud;
    TrackingUsagePort usage;
};

DashboardAppPorts::DashboardAppPorts(BillingStoreService& store, BillingBackupService& backups,
                                     SettingsStore& settings, StoreService& account,
                                     AppConversionTrackingService& usage)
    : _owned(std::make_unique<Owned>(store, backups, settings, account, usage)) {}

// Defined here because the unique_ptr can delete Owned only where its full type is known, and the
// header just declares it.
DashboardAppPorts::~DashboardAppPorts() = default;

DashboardPorts DashboardAppPorts::ports() {
    return DashboardPorts{_owned->store,    _owned->settings,
                          _owned->printing, _owned->cloud,
                          _owned->usage,    _ui,
                          clock(),          _run};
}

}  // namespace lumbrisk
