#include "dashboard/dashboard_section_pages.h"

#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/dashboard_app_ports.h"
#include "dashboard/dashboard_page_factory.h"
#include "dashboard/dashboard_reports_commits.h"
#include "reports/reports_page_view.h"
#include "startup/app_context.h"
#include "tokens/tokens_page.h"

namespace lumbrisk {

QWidget* makeDashboardTokensPage(ShellContext& context) {
    BillingDashboardController& controller = context.controller;
    TokensPageDependencies dependencies;
    dependencies.tokenStore = &context.app.tokenStore;
    dependencies.printer = &context.app.printer;
    dependencies.basePrintProfile = [&controller]() -> std::optional<BillingPrintProfile> {
        return controller.printerSettings().printProfile();
    };
    dependencies.guideModeOn = [&controller] { return controller.guideMode(); };
    dependencies.showGuide = [&context](const TokensPageGuide& guide) {
        std::vector<std::string> points;
        points.reserve(static_cast<std::size_t>(guide.points.size()));
        for (const QString& point : guide.points) {
            points.push_back(point.toStdString());
        }
        context.showGuide(
            GuideInfo{guide.title.toStdString(), guide.summary.toStdString(), std::move(points)});
    };
    return makeTokensPage(std::move(dependencies));
}

QWidget* makeDashboardReportsPage(ShellContext& context) {
    if (!context.records) {
        return nullptr;
    }
    BillingDashboardController& controller = context.controller;
    DashboardPorts ports = context.app.dashboardPorts.ports();
    DashboardStorePort& store = ports.store;
    auto* commits = new DashboardReportsCommits(controller, *context.records, context.showGuide);
    ReportsPage* page = createReportsPage(
        {*commits, &context.app.printer, ports.clock, [&store] { return store.newId(); }});
    // Owned by the page, and gone only after the page's controller is.
    commits->setParent(page);
    const auto handInputs = [page, &controller] {
        page->setInputs(controller.storeSnapshot(), controller.activeBillingDate(),
                        controller.printerSettings().printProfile(), controller.guideMode());
    };
    handInputs();
    QObject::connect(&controller, &BillingDashboardController::changed, page, handInputs);
    return page;
}

}  // namespace lumbrisk
