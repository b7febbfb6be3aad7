/*
 * Builds the program's services, binds them into one AppContext and supplies the factory that
 * makes the first screens from it. Leftover temporary files are cleared while the first service is
 * being initialised, so the sweep is over before a service can open or write a file. The context
 * is made from the finished services, and the screen factory is filled in last because its
 * functions capture that context. Reordering the members of Owned changes both the construction
 * and the destruction order.
 */
#include "startup/entry/app_services.h"

#include "account/app_conversion_tracking_service.h"
#include "account/device_service.h"
#include "account/security_service.h"
#include "account/store_service.h"
#include "account/windows_firebase_rest_service.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "dashboard/views/dashboard_app_ports.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"
#include "printing_ui/core/printer_sheet_rules.h"
#include "products/core/product_catalogue_exchange.h"
#include "startup/views/appearance_service.h"
#include "startup/views/pin_setup_screen.h"
#include "startup/views/production_setup_actions.h"
#include "startup/views/store_setup_screen.h"
#include "startup/views/token_mode_wiring.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"
#include "tokens/core/token_price_list.h"
#include "tokens/storage/inventory_service.h"
#include "tokens/storage/token_store_service.h"
#include "tokens/views/token_mode_selection_screen.h"

namespace lumbrisk {
namespace {

// A write cut short by a kill leaves its temporary file beside its target.
// Before anything writes, those of our files go from every folder the
// program writes to: all of them in the settings folder, which is ours
// alone; elsewhere only the temporary names of files we write there, never
// a file of the user's.
void removeStaleWrites(const std::filesystem::path& settingsFolder) {
    removeStaleTemporaryFiles(settingsFolder);
    removeStaleTemporaryFiles(BillingBackupService::_backupFolderPath(),
                              BillingBackupService::_isBackupFileName);
    // Documents holds the price list (and a copy of an unreadable one kept
    // aside where links are refused), and a manual backup when the user
    // saved one there.
    removeStaleTemporaryFiles(Folders::documents(), [](std::string_view name) {
        return TokenPriceListFormat::isOwnFileName(name) ||
               name.starts_with(std::string(TokenPriceListFormat::kFileName) + ".unreadable-") ||
               BillingBackupService::_isBackupFileName(name);
    });
    // The exports handed on from the temporary folder.
    removeStaleTemporaryFiles(Folders::temporary(), [](std::string_view name) {
        return TokenPriceListFormat::isOwnFileName(name) ||
               ProductCatalogueExchange::isExportFileName(name);
    });
    removeStaleTemporaryFiles(
        Folders::applicationSupport() / std::string(PrinterSheetRules::kPrintAssetsFolder),
        [](std::string_view name) {
            // A name counts as ours only if the logo name rebuilt from its own extension gives
            // exactly that name back; other names are left alone.
            return PrinterSheetRules::logoFileName(PrinterSheetRules::fileExtension(name)) == name;
        });
}

}  // namespace

// The functions hold `app` by reference and build a new screen at each call, so the factory must
// not be used after the context has gone. The caller gets a raw pointer and has to give the widget
// an owner.
StartupScreenFactory defaultStartupScreens(AppContext& app) {
    return StartupScreenFactory{
        [&app](std::function<void()> onComplete) -> QWidget* {
            return new StoreSetupScreen(productionSetupActions(app), std::move(onComplete), 0);
        },
        [&app](std::function<void()> onSetupComplete) -> QWidget* {
            return new PinSetupScreen(std::move(onSetupComplete), productionPinSecurity(app));
        },
        [&app]() -> QWidget* { return new BillingDashboardScreen(app); },
        [&app]() -> QWidget* { return new TokenModeSelectionScreen(tokenModeEnvironment(app)); },
    };
}

struct AppServices::Owned {
    explicit Owned(const std::filesystem::path& folder)
        : settings((removeStaleWrites(folder), folder / SettingsStore::kFileName)),
          secrets(folder / SecretStore::kFileName),
          store(settings),
          backups(settings),
          printTransport(printConfig(settings)),
          printer(printTransport),
          cloud(settings, secrets),
          device(settings),
          usage(settings, cloud, device),
          security(settings, cloud),
          storeAccount(settings, cloud, usage, device),
          appearance(settings),
          tokenStore(settings, Folders::documents()),
          inventory(settings, Folders::documents(), Folders::temporary()),
          dashboardPorts(store, backups, settings, storeAccount, usage) {}

    // Static because it runs while Owned is still being built, so it may use only the settings
    // handed to it. The config keeps a pointer to them, which is why `settings` has to stay
    // declared above `printTransport`.
    static WindowsPrintService::Config printConfig(SettingsStore& settings) {
        WindowsPrintService::Config config;
        config.settings = &settings;
        return config;
    }

    // C++ initialises members in this order, whatever the initialiser list says. A new service
    // must stand below each one its constructor is given.
    SettingsStore settings;
    SecretStore secrets;
    BillingStoreService store;
    BillingBackupService backups;
    WindowsPrintService printTransport;
    PrinterService printer;
    WindowsFirebaseRestService cloud;
    DeviceService device;
    AppConversionTrackingService usage;
    SecurityService security;
    StoreService storeAccount;
    AppearanceService appearance;
    // Left out of the initialiser list: it stays empty until the context exists.
    StartupScreenFactory screens;
    TokenStoreService tokenStore;
    InventoryService inventory;
    DashboardAppPorts dashboardPorts;
};

AppServices::AppServices(const std::filesystem::path& settingsFolder)
    : _owned(std::make_unique<Owned>(settingsFolder)) {
    Owned& o = *_owned;
    // The braces fill the context by position, so this order has to follow AppContext's own.
    _context.reset(new AppContext{o.settings, o.secrets, o.store, o.backups, o.printTransport,
                                  o.printer, o.cloud, o.device, o.usage, o.security, o.storeAccount,
                                  o.appearance, o.screens, o.tokenStore, o.inventory,
                                  o.dashboardPorts});
    o.screens = defaultStartupScreens(*_context);
}

// Defaulted here, where Owned is a complete type and can be deleted. The context is declared after
// the services, so it goes before them.
AppServices::~AppServices() = default;

}  // namespace lumbrisk
