/*
 * Builds the tokens, reports and products pages from the shell context and ties them to the
 * dashboard. The callbacks given to the pages hold the context, the controller or the store by
 * reference, so these must outlive the pages. The reports and products pages receive their data
 * once while being built and again on each changed signal, over connections that end with the
 * page. Both come back as null when the context has no records, so callers must check.
 */
#include "dashboard/dashboard_section_pages.h"

#include "async/detach.h"
#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/dashboard_app_ports.h"
#include "dashboard/dashboard_page_factory.h"
#include "dashboard/dashboard_reports_commits.h"
#include "platform/folders.h"
#include "products/products_page_controller.h"
#include "products/products_page_view.h"
#include "reports/reports_page_view.h"
#include "startup/app_context.h"
#include "tokens/tokens_page.h"

namespace lumbrisk {

QWidget* makeDashboardTokensPage(ShellContext& context) {
    BillingDashboardController& controller = context.controller;
    TokensPageDependencies dependencies;
    dependencies.tokenStore = &context.app.tokenStore;
    dependencies.printer = &context.app.printer;
    // Asks the controller each time it is called, so the page sees current printer settings
    // without listening to the changed signal. guideModeOn works the same way.
    dependencies.basePrintProfile = [&controller]() -> std::optional<BillingPrintProfile> {
        return controller.printerSettings().printProfile();
    };
    dependencies.guideModeOn = [&controller] { return controller.guideMode(); };
    // The tokens page keeps its guide texts as QString and the shell as std::string, so each text
    // and point is converted.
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
    // The id callback below keeps this reference after the function has returned, so the store
    // must last as long as the page.
    DashboardStorePort& store = ports.store;
    // Created without a parent because the page needs it as a dependency before the page itself
    // exists; setParent hands it over afterwards.
    auto* commits = new DashboardReportsCommits(controller, *context.records, context.showGuide);
    ReportsPage* page = createReportsPage(
        {*commits, &context.app.printer, ports.clock, [&store] { return store.newId(); }});
    // Owned by the page, and gone only after the page's controller is.
    commits->setParent(page);
    const auto handInputs = [page, &controller] {
        page->setInputs(controller.storeSnapshot(), controller.activeBillingDate(),
                        controller.printerSettings().printProfile(), controller.guideMode());
    };
    // The signal only announces later changes, so the first inputs are handed over directly.
    handInputs();
    // The page is the connection's context object: Qt ends the connection when the page is
    // destroyed, so the raw page pointer in handInputs is not used after that.
    QObject::connect(&controller, &BillingDashboardController::changed, page, handInputs);
    return page;
}

QWidget* makeDashboardProductsPage(ShellContext& context) {
    if (!context.records) {
        return nullptr;
    }
    BillingDashboardController& controller = context.controller;
    DashboardPorts ports = context.app.dashboardPorts.ports();
    DashboardStorePort& store = ports.store;
    // The page gets only the raw pointer from commits.get(). What keeps the object alive after
    // this function returns is the copy captured by the changed connection below, so that capture
    // must stay although the lambda does not use it.
    auto commits = std::make_shared<DashboardProductCommits>(*context.records);
    // Copies record by record, which is why the changed handler below avoids calling it without
    // need.
    const auto productsOf = [](const RecordList<BillingProduct>& products) {
        return ProductList(products.begin(), products.end());
    };

    ProductsPageInputs inputs;
    inputs.products = productsOf(controller.storeSnapshot().products);
    inputs.preset = controller.businessPreset();
    inputs.guideMode = controller.guideMode();
    inputs.ports.commits = commits.get();
    inputs.ports.showGuide = [&context](const ProductsGuideInfo& guide) {
        context.showGuide(GuideInfo{guide.title, guide.summary, guide.points});
    };
    inputs.ports.requireStaffPermission = [&controller](std::string key, std::string reason) {
        return controller._requireStaffPermission(std::move(key), std::move(reason));
    };
    // The save is a task; detaching it lets the page go on without waiting for the result.
    inputs.ports.saveBusinessPreset = [&controller](std::string preset) {
        detach(controller._saveBusinessPreset(std::move(preset)));
    };
    inputs.showOverlayMessage = [&context](const std::string& text) {
        context.showOverlayMessage(QString::fromStdString(text));
    };
    inputs.newId = [&store] { return store.newId(); };
    inputs.ports.showSnackBar = [&context](std::string text) { context.ui.showSnackBar(text); };
    inputs.ports.showOverlayMessage = [&context](std::string text) {
        context.showOverlayMessage(QString::fromStdString(text));
    };
    inputs.ports.temporaryFolder = [] { return Folders::temporary(); };
    inputs.ports.now = [] { return Timestamp::now(); };
    ProductsPageView* page = createProductsPage(std::move(inputs));

    // A new catalogue only when the products changed: building its search
    // index is the page's one costly step.
    auto shown = std::make_shared<RecordList<BillingProduct>>(controller.storeSnapshot().products);
    QObject::connect(&controller, &BillingDashboardController::changed, page,
                     [page, &controller, commits, shown, productsOf] {
                         const auto& products = controller.storeSnapshot().products;
                         // Compares the storage and not the records, so the test is cheap however
                         // long the list is. shown is a shared pointer because this lambda is not
                         // mutable and still has to remember the list it handed over last.
                         if (!products.sharesStorageWith(*shown)) {
                             *shown = products;
                             page->setProducts(productsOf(products));
                         }
                         // Preset and guide mode are handed over on each change, whether or not
                         // the products differ.
                         page->setPreset(controller.businessPreset());
                         page->setGuideMode(controller.guideMode());
                     });
    return page;
}

}  // namespace lumbrisk
