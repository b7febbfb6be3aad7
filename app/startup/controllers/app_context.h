#pragma once

namespace lumbrisk {

class AppConversionTrackingService;
class AppearanceService;
class BillingBackupService;
class BillingStoreService;
class DashboardAppPorts;
class DeviceService;
class InventoryService;
class PrinterService;
class SecretStore;
class SecurityService;
class SettingsStore;
class StoreService;
class TokenStoreService;
class WindowsFirebaseRestService;
class WindowsPrintService;
struct StartupScreenFactory;

// The services of the running program: made once at start-up (AppServices,
// startup/app_services.h)
// and handed down to every screen and controller, which keep the references
// they need. Nothing of it is process-wide: a test makes its own AppServices
// over a temporary folder, and two of them never meet.
struct AppContext {
    SettingsStore& settings;
    SecretStore& secrets;
    BillingStoreService& store;
    BillingBackupService& backups;
    WindowsPrintService& printTransport;
    PrinterService& printer;
    WindowsFirebaseRestService& cloud;
    DeviceService& device;
    AppConversionTrackingService& usage;
    SecurityService& security;
    StoreService& storeAccount;
    AppearanceService& appearance;
    // What the start-up road leads to; tests put their own screens in.
    StartupScreenFactory& screens;
    // Token mode's store and price list (in the documents folder).
    TokenStoreService& tokenStore;
    InventoryService& inventory;
    // Billing Mode's ports over the services above, for the whole run.
    DashboardAppPorts& dashboardPorts;
};

}  // namespace lumbrisk
