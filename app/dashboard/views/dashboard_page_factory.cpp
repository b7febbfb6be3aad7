/*
 * Ties the dashboard shell to its section pages, guides, tools and dialogs. Two tables keyed by
 * section index supply page creators and guide texts, and two functions fill structs of callbacks
 * that the shell can call with its context or screen. Page creation looks up the creator and falls
 * back to a plain titled page. The tool callbacks mostly start a coroutine and detach it, so they
 * return to the caller without waiting for the flow to finish.
 */
#include "dashboard/views/dashboard_page_factory.h"

#include "async/detach.h"
#include "billing/admin/admin_pin_dialogs.h"
#include "billing/page/views/billing_page.h"
#include "billing/page/views/checkout_widget_ui.h"
#include "billing/page/views/purchase_slot_view.h"
#include "billing/views/payment_dialogs.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "dashboard/views/bills_page_shell.h"
#include "dashboard/views/dashboard_alerts_sheet.h"
#include "dashboard/views/dashboard_backup_sheet.h"
#include "dashboard/views/dashboard_flow_services.h"
#include "dashboard/views/dashboard_owner_verification.h"
#include "dashboard/views/dashboard_parties_page.h"
#include "dashboard/views/dashboard_printer_host.h"
#include "dashboard/views/dashboard_section_pages.h"
#include "dashboard/views/dashboard_slot_dialogs.h"
#include "dashboard/views/logs_page_shell.h"
#include "designer/views/designer_launchers.h"
#include "history/controller/bills_page_controller.h"
#include "history/core/logs_page.h"
#include "parties/core/party_list_rules.h"
#include "products/controller/products_page_controller.h"
#include "reports/core/report_action_forms.h"
#include "rules/dashboard_helpers.h"
#include "stock/core/stock_page_texts.h"
#include "tokens/views/tokens_page.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lumbrisk {

// The table is built on the first call and shared by later ones, so the returned reference stays
// valid for the rest of the program.
const DashboardPageCreators& dashboardPageCreators() {
    // One line per section page of this build.
    static const DashboardPageCreators creators{
        {BillingDashboardSection::tokens, makeDashboardTokensPage},
        {BillingDashboardSection::reportsAndExpenses, makeDashboardReportsPage},
        {BillingDashboardSection::products, makeDashboardProductsPage},
        {BillingDashboardSection::stock, makeDashboardStockPage},
        {BillingDashboardSection::partiesAndLedgers, makeDashboardPartiesPage},
        {BillingDashboardSection::billsAndReturns, makeDashboardBillsPage},
        {BillingDashboardSection::logs, makeDashboardLogsPage},
        {BillingDashboardSection::billing, [](ShellContext& c) { return new BillingPage(c); }},
    };
    return creators;
}

const DashboardPageGuides& dashboardPageGuides() {
    // Converts a guide type that has title, summary and points members into the shell's GuideInfo.
    // It holds no state, and the table's lambdas capture it by value because the static table
    // outlives this local.
    const auto from = [](auto guide) {
        return GuideInfo{guide.title, guide.summary, guide.points};
    };
    static const DashboardPageGuides guides{
        {BillingDashboardSection::billing, &BillingPageController::pageGuide},
        {BillingDashboardSection::billsAndReturns, &BillsPageController::pageGuide},
        {BillingDashboardSection::partiesAndLedgers, [from] { return from(PartiesGuide::page()); }},
        {BillingDashboardSection::products, [from] { return from(ProductsGuides::page()); }},
        {BillingDashboardSection::stock, &StockPageTexts::stockGuide},
        {BillingDashboardSection::logs, &LogsPageTexts::pageGuide},
        {BillingDashboardSection::tokens,
         [] {
             // This guide holds QString texts, so from() does not fit: the title, the summary and
             // each point are converted to std::string one by one.
             const TokensPageGuide guide = tokensPageGuide();
             std::vector<std::string> points;
             for (const QString& point : guide.points) {
                 points.push_back(point.toStdString());
             }
             return GuideInfo{guide.title.toStdString(), guide.summary.toStdString(),
                              std::move(points)};
         }},
        {BillingDashboardSection::reportsAndExpenses,
         [from] { return from(ReportsGuides::reports()); }},
    };
    return guides;
}

// Returns a fresh set of callbacks on each call. They hold no context of their own; the shell
// passes it in when a tool is used.
DashboardTools dashboardTools() {
    // One line per tool of this build, e.g.
    //   tools.openPrinterSettings = [](ShellContext& c) { openPrinterSettingsSheet(c); };
    DashboardTools tools;
    // The receipt designer's launcher is handed along, so the settings flow gets it as an argument
    // instead of naming it itself.
    tools.openPrinterSettings = [](ShellContext& c) {
        detach(openDashboardPrinterSettings(c, openReceiptDesigner));
    };
    tools.openBackupRestore = [](ShellContext& c) {
        detach(openDashboardBackupSheet(c, desktopBackupSheetFiles()));
    };
    // Goes straight to the restore flow, without the backup sheet that openBackupRestore shows
    // first.
    tools.openRestoreTools = [](ShellContext& c) {
        detach(restoreDashboardBackup(c, desktopBackupSheetFiles()));
    };
    tools.openQuickPurchase = [](ShellContext& c) { detach(openQuickPurchaseEntry(c)); };
    // Assigned directly because openAdminSettings already checks for the flow and detaches it.
    tools.openAdminSettings = openAdminSettings;
    tools.openOwnerVerification = [](ShellContext& c) {
        detach(openDashboardOwnerVerification(c));
    };
    // Without a checkout in the context there is nothing to count, so the result is 0; openAlerts
    // then opens no sheet either.
    tools.alertCount = [](ShellContext& c) {
        return c.checkout ? static_cast<int>(c.checkout->_billingAlertCount()) : 0;
    };
    tools.openAlerts = [](ShellContext& c) {
        if (c.checkout) {
            // The alerts are read when the sheet is opened. The callback refers to the context
            // itself, which therefore has to outlive the sheet.
            showBillingAlertsSheet(c.screen, c.checkout->_billingAlerts(),
                                   [&c] { detach(openDashboardOwnerVerification(c)); });
        }
    };
    return tools;
}

DashboardDialogHooks dashboardDialogs() {
    // One line per dialog of this build.
    DashboardDialogHooks dialogs;
    dialogs.askAdminPin = askAdminPin;
    dialogs.askSlotName = askDashboardSlotName;
    dialogs.pickSlotTarget = pickDashboardSlotTarget;
    dialogs.editSlotSettings = editDashboardSlotSettings;
    dialogs.editItemDiscount = askDashboardItemDiscount;
    // This lambda is a coroutine without captures: all it needs after a suspension lies in its
    // parameters and locals, so it does not depend on the std::function that holds it.
    dialogs.askWaiterTip = [](QWidget* screen,
                              WaiterTipRequest request) -> QCoro::Task<std::optional<double>> {
        // The screen may be destroyed while the dialog waits for an answer. The guard then reads
        // null and the message is dropped instead of being shown on a deleted widget.
        QPointer<QWidget> guard(screen);
        auto asking =
            askWaiterTip(screen,
                         WaiterTipInputs{request.total, request.currentTip,
                                         std::move(request.title), std::move(request.actionLabel)},
                         [guard](const QString& text) {
                             if (guard) {
                                 showOverlayMessage(guard, text);
                             }
                         });
        std::optional<double> tip = co_await asking;
        co_return tip;
    };
    return dialogs;
}

QWidget* createDashboardPage(const DashboardPageCreators& creators, int index,
                             ShellContext& context) {
    if (const auto found = creators.find(index); found != creators.end() && found->second) {
        if (QWidget* page = found->second(context)) {
            return page;
        }
    }
    return makeStandInPage(index);
}

QWidget* makeStandInPage(int index) {
    // The index goes to the section table unchecked, so callers must pass one that the table
    // accepts.
    const DashboardSection& section = DashboardSections::at(index);
    // Made without a parent; the caller has to take ownership. The card and the label get their
    // parents when they are added to the layouts.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("standInPage"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("standInCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    // The length is passed explicitly, so the title need not end in a null character.
    auto* title = new QLabel(
        QString::fromUtf8(section.title.data(), static_cast<qsizetype>(section.title.size())));
    title->setObjectName(QStringLiteral("standInTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    outer->addWidget(card);
    // The stretch takes the spare height, which keeps the card at the top of the page.
    outer->addStretch();
    return page;
}

}  // namespace lumbrisk
