#pragma once

#include <memory>

#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/views/dashboard_widget_ui.h"

namespace lumbrisk {

class AppConversionTrackingService;
class BillingBackupService;
class BillingStoreService;
class SettingsStore;
class StoreService;

// The dashboard controller's ports over the program's services. Made once
// for the program's run, not per Billing Mode screen: a write or a load that
// is still running when its screen closes finishes against ports that are
// still there. The business-date state of the run lives here too.
class DashboardAppPorts {
public:
    DashboardAppPorts(BillingStoreService& store, BillingBackupService& backups,
                      SettingsStore& settings, StoreService& account,
                      AppConversionTrackingService& usage);
    ~DashboardAppPorts();
    DashboardAppPorts(const DashboardAppPorts&) = delete;
    DashboardAppPorts& operator=(const DashboardAppPorts&) = delete;

    DashboardPorts ports();
    // The screen port; the open Billing Mode screen sets itself and its
    // dialogs on it.
    DashboardWidgetUi& ui() { return _ui; }

private:
    struct Owned;
    std::unique_ptr<Owned> _owned;
    DashboardWidgetUi _ui;
    BillingRunState _run;
};

}  // namespace lumbrisk
