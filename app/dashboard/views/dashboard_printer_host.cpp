/*
 * Connects the printer settings sheet to the dashboard's controller, print service and settings
 * store. The sheet's two host callbacks come back into the printer choice and the guarded save
 * below, which ask for a staff permission where one is needed, wait, and go on only if the screen
 * is still there. Both copy the pointers they need out of the context before their first wait,
 * because the context may be gone when they resume. A saved change reaches the dashboard by being
 * loaded again from the store, not by being handed over.
 */
#include "dashboard/views/dashboard_printer_host.h"

#include <QPointer>
#include <QWidget>

#include "core/clock.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/core/dashboard_printer_rules.h"
#include "dashboard/kit/shell_context.h"
#include "platform/folders.h"
#include "printing/service/billing_printer_settings_store.h"
#include "printing_ui/views/printer_settings_sheet.h"
#include "rules/dashboard_helpers.h"
#include "startup/controllers/app_context.h"
#include "tokens/views/token_view_kit.h"

namespace lumbrisk {

QCoro::Task<void> openDashboardPrinterSettings(ShellContext& context,
                                               ReceiptDesignerLauncher designer) {
    PrinterSettingsSheetSetup setup;
    setup.settings = context.controller.printerSettings();
    // The sheet is modal over the screen and goes with it, so its callbacks
    // may hold the context.
    ShellContext* shell = &context;
    setup.host.selectPrinter = [shell] { return selectDashboardPrinter(*shell); };
    setup.host.saveSettings = [shell](BillingPrinterSettings settings) {
        return saveDashboardPrinterSettings(*shell, std::move(settings));
    };
    setup.transport = &context.app.printTransport;
    setup.clock = &clock();
    setup.applicationSupport = Folders::applicationSupport();
    setup.designerLauncher = std::move(designer);
    auto sheet = openPrinterSettingsSheet(context.screen, std::move(setup));
    co_await sheet;
}

QCoro::Task<void> selectDashboardPrinter(ShellContext& context) {
    const QPointer<QWidget> screen(context.screen);
    BillingDashboardController* controller = &context.controller;
    PrinterService* printer = &context.app.printer;
    auto asking = controller->_requireStaffPermission(
        std::string(BillingStaffPermission::selectPrinter), "select printer");
    const bool allowed = co_await asking;
    // The permission question may outlast the screen, and the printer choice needs a live screen
    // to open over.
    if (!allowed || !screen) {
        co_return;
    }
    auto choosing = selectWindowsPrinter(screen, *printer);
    co_await choosing;
    if (screen) {
        emit controller->changed();  // the top bar shows the printer's state
    }
}

QCoro::Task<bool> saveDashboardPrinterSettings(ShellContext& context,
                                               BillingPrinterSettings settings) {
    const QPointer<QWidget> screen(context.screen);
    BillingDashboardController* controller = &context.controller;
    DashboardUiPort* ui = &context.ui;
    SettingsStore* store = &context.app.settings;
    // The new settings are compared with those the controller holds now, so this must run before
    // the load below replaces them; a change that needs no admin goes straight to the write.
    if (printerSettingsChangeNeedsAdmin(controller->printerSettings(), settings)) {
        auto asking = controller->_requireStaffPermission(
            std::string(BillingStaffPermission::editPrinterDetails),
            "change protected printer settings");
        const bool allowed = co_await asking;
        if (!allowed || !screen) {
            co_return false;
        }
    }
    auto saving = saveBillingPrinterSettings(std::move(settings), *store);
    const bool stored = co_await saving;
    // With the screen gone there is nobody to tell and no dashboard to refresh, but the caller
    // still learns whether the write succeeded.
    if (!screen) {
        co_return stored;
    }
    if (!stored) {
        ui->showSnackBar("Printer settings could not be saved.");
        co_return false;
    }
    // The dashboard takes the stored value as it reads it back.
    auto loading = controller->_loadPrinterSettings();
    co_await loading;
    if (screen) {
        ui->showSnackBar("Printer settings saved");
    }
    co_return true;
}

}  // namespace lumbrisk
