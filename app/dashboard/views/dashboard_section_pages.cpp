/*
 * Builds Billing Mode's tokens, reports, products and stock pages and the purchase history screen,
 * and wires each to the dashboard through ports and callbacks. Data flows in from the controller:
 * the reports, products and stock pages are filled once and again on each changed() signal, while
 * the tokens page asks through callbacks and the purchase history keeps what it opened with.
 * Actions flow out to record commits, permission questions, prints and dialogs. Callbacks hold the
 * controller or context by reference, so both must outlive the pages. Work that waits uses
 * QPointers or shared pointers, because a page or the screen may close meanwhile.
 */
#include "dashboard/views/dashboard_section_pages.h"

#include "account/windows_firebase_rest_service.h"
#include "async/detach.h"
#include "core/log.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_owner_approvals.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard/kit/shell_context.h"
#include "dashboard/views/dashboard_app_ports.h"
#include "dashboard/views/dashboard_owner_verification.h"
#include "dashboard/views/dashboard_reports_commits.h"
#include "parties/core/party_deletion_workflow.h"
#include "platform/folders.h"
#include "products/controller/products_page_controller.h"
#include "products/views/opening_stock_screen.h"
#include "products/views/products_page_view.h"
#include "products/views/quick_barcode_assign_dialog.h"
#include "reports/views/reports_page_view.h"
#include "startup/controllers/app_context.h"
#include "stock/views/stock_page_view.h"
#include "tokens/views/tokens_page.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/navigator.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace lumbrisk {

QWidget* makeDashboardTokensPage(ShellContext& context) {
    BillingDashboardController& controller = context.controller;
    TokensPageDependencies dependencies;
    dependencies.tokenStore = &context.app.tokenStore;
    dependencies.printer = &context.app.printer;
    // Read at each call, not copied here, so a profile changed in the printer settings applies
    // without rebuilding the page.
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
    // Without record commits there is nothing to save through, so no page is made; the caller must
    // expect null.
    if (!context.records) {
        return nullptr;
    }
    BillingDashboardController& controller = context.controller;
    DashboardPorts ports = context.app.dashboardPorts.ports();
    DashboardStorePort& store = ports.store;
    // Starts without a parent, because the page takes this port when it is created and can only
    // become its owner afterwards.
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
    // Naming the page as receiver ends the connection when the page is destroyed, so the raw page
    // pointer in handInputs is never used after that.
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
    // The page receives only a raw pointer. Ownership lies with the copies in the barcode callback
    // and in the changed() connection below; that second lambda captures commits solely to keep it
    // alive, so the capture must stay although its body does not use it.
    auto commits = std::make_shared<DashboardProductCommits>(*context.records);
    // Copies every product into the list type the page takes, which is why the refresh below
    // avoids it when it can.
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
    inputs.ports.saveBusinessPreset = [&context](std::string preset) {
        // A failed commit leaves the preset as it was: say why, as the
        // record commits do, while the screen is still shown.
        const QPointer<QWidget> screen(context.screen);
        ShellContext* shell = &context;
        // Detached, so the page does not wait for the outcome; the error handler is the only way a
        // failure is seen. It logs in any case and reads the context only while the screen lives.
        detach(context.controller._saveBusinessPreset(std::move(preset)),
               [screen, shell](std::exception_ptr error) {
                   const std::string text = async_detail::errorText(error);
                   logLine("Business preset not changed: " + text);
                   if (screen) {
                       shell->showOverlayMessage(QString::fromStdString(text));
                   }
               });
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
    // The dialog opens over the page, which exists only once the inputs are made.
    auto pageShown = std::make_shared<QPointer<QWidget>>();
    inputs.ports.openQuickBarcodeAssign =
        [&context, commits, pageShown](QuickBarcodeAssignRequest request) -> QCoro::Task<int> {
        // The page was closed before the request ran, so no barcode was assigned.
        if (!*pageShown) {
            co_return 0;
        }
        QuickBarcodeAssignPorts ports;
        ports.upsertProduct = [commits](BillingProduct product) {
            return commits->upsertProduct(std::move(product));
        };
        // Messages go over the dialog, where the scanner user looks; a
        // refused save is told there too.
        auto dialogShown = std::make_shared<QPointer<QWidget>>();
        // Before the dialog has opened and after it has closed the text goes over the screen
        // instead.
        ports.showOverlayMessage = [&context, dialogShown](const std::string& text) {
            if (*dialogShown) {
                showOverlayMessage(dialogShown->data(), qtext(text));
            } else {
                context.showOverlayMessage(qtext(text));
            }
        };
        auto opened = [dialogShown](QWidget* dialog) { *dialogShown = dialog; };
        auto asking = QuickBarcodeAssignDialog::ask(pageShown->data(), std::move(request),
                                                    std::move(ports), std::move(opened));
        // Captured values live in the callback object, not in the coroutine's frame, and that
        // object may go with the page during the wait; nothing captured is read after this point.
        const int assigned = co_await asking;
        co_return assigned;
    };
    ProductsPageView* page = createProductsPage(std::move(inputs));
    *pageShown = page;

    // A new catalogue only when the products changed: building its search
    // index is the page's one costly step.
    auto shown = std::make_shared<RecordList<BillingProduct>>(controller.storeSnapshot().products);
    QObject::connect(&controller, &BillingDashboardController::changed, page,
                     [page, &controller, commits, shown, productsOf] {
                         const auto& products = controller.storeSnapshot().products;
                         // Compares storage, not contents. While the snapshot's list still shares
                         // its storage with the kept copy, nothing in it has changed and the
                         // catalogue is left alone; the preset and guide mode are set each time.
                         if (!products.sharesStorageWith(*shown)) {
                             *shown = products;
                             page->setProducts(productsOf(products));
                         }
                         page->setPreset(controller.businessPreset());
                         page->setGuideMode(controller.guideMode());
                     });
    return page;
}

namespace {

// The Stock page as the print service sees it: shown while the page lives.
class StockPagePrintContext final : public PrintCallerContext {
public:
    explicit StockPagePrintContext(QWidget* screen) : _screen(screen) {}
    // Set after construction because the page's own ports already hold this object; until then the
    // print service is told that nothing is shown.
    void setPage(QWidget* page) { _page = page; }
    // Asks whether the page exists, not whether it is visible, so a page covered by another still
    // counts as shown.
    bool isShown() const override { return !_page.isNull(); }
    void showSnackBar(const std::string& text) override {
        // The text appears on the screen but belongs to the page, so it is dropped once either has
        // gone.
        if (_page && _screen) {
            lumbrisk::showSnackBar(_screen, qtext(text));
        }
    }

private:
    QPointer<QWidget> _screen;
    QPointer<QWidget> _page;
};

// The shared date filter picker, as days.
QCoro::Task<std::optional<Timestamp>> pickStockDate(QPointer<QWidget> screen, std::string help,
                                                    Timestamp initial) {
    if (!screen) {
        co_return std::nullopt;
    }
    // The picker works on calendar days, so the timestamp is turned into local time first; a UTC
    // day could be off by one near midnight. The chosen day goes back as a local timestamp in the
    // same way.
    const DateTimeFields day = initial.toLocal().fields();
    auto picking =
        showBillingDateFilterPicker(screen, qtext(help), QDate(day.year, day.month, day.day));
    const std::optional<QDate> picked = co_await picking;
    std::optional<Timestamp> out;
    if (picked) {
        out = Timestamp::local(picked->year(), picked->month(), picked->day());
    }
    co_return out;
}

// The prints keep the page's print context alive while they run, so a page
// left meanwhile is told apart from one still shown.
QCoro::Task<bool> printStockReport(PrinterService& printer,
                                   std::shared_ptr<StockPagePrintContext> print,
                                   std::optional<BillingPrintProfile> profile, std::string period,
                                   std::vector<BillingStockPrintRow> rows, std::string title) {
    auto printing = printer.printBillingStockReport(*print, std::move(profile), std::move(period),
                                                    std::move(rows), std::move(title));
    const bool printed = co_await printing;
    co_return printed;
}

QCoro::Task<bool> printStockLedger(PrinterService& printer,
                                   std::shared_ptr<StockPagePrintContext> print,
                                   StockLedgerPrintRequest r) {
    // The coroutine's frame owns r, so its fields can be moved out, and print, which the service
    // uses by reference while it runs.
    auto printing = printer.printBillingLedger(
        *print, std::move(r.subtitle), std::move(r.closingText), std::move(r.periodText),
        std::move(r.profile), std::move(r.rows), std::move(r.title), std::move(r.debitLabel),
        std::move(r.creditLabel));
    const bool printed = co_await printing;
    co_return printed;
}

// The approval the opening stock screen runs; fails once Billing Mode has
// gone.
QCoro::Task<void> approveOpeningStockVia(QPointer<DashboardOwnerApprovals> approvals,
                                         Timestamp requestTime, std::vector<OpeningStockLine> lines,
                                         std::string challengeId, std::string code) {
    // Checked when the approval runs, not when the port is made; the exception travels through the
    // task to the opening stock screen that awaits it.
    if (!approvals) {
        throw OwnerApprovalError(DashboardOwnerApprovals::kBillingClosed);
    }
    auto approving = approvals->approveOpeningStock(requestTime, std::move(lines),
                                                    std::move(challengeId), std::move(code));
    co_await approving;
}

// The Stock page's opening stock tile: Admin Control and its PIN, then the
// screen over a full copy of the store with the open bills as drafts, so a
// product on an open bill is not offered.
QCoro::Task<void> openOpeningStock(ShellContext& context) {
    const QPointer<QWidget> screen = context.screen;
    BillingDashboardController& controller = context.controller;
    // Copied because it is called after waits, when the context may not be read without a check.
    const auto overlay = context.showOverlayMessage;
    if (!controller.adminEnabled()) {
        overlay(QStringLiteral("Enable and save Admin Control before entering opening stock."));
        co_return;
    }
    auto gate = controller._requireAdminAccess("prepare opening stock");
    const bool allowed = co_await gate;
    // The PIN question may outlast the screen; from here on the context and controller are read
    // only after such a check.
    if (!allowed || !screen) {
        co_return;
    }
    try {
        auto taking = controller._safeSnapshotForSave(controller.storeSnapshot());
        BillingStoreSnapshot snapshot = co_await taking;
        if (!screen) {
            co_return;
        }
        // The slot is not carried over: only the drafts themselves are added to the local
        // snapshot, and the store is not touched.
        for (const auto& [slot, draft] : controller.drafts()) {
            snapshot.drafts.push_back(std::make_shared<const BillingDraft>(draft.toStoredDraft()));
        }
        Navigator* navigator = Navigator::of(screen);
        if (!navigator) {
            co_return;
        }
        // The context may be read again here, because no wait lies between this and the last
        // screen check.
        WindowsFirebaseRestService& cloud = context.app.cloud;
        const QPointer<DashboardOwnerApprovals> approvals(&dashboardOwnerApprovals(context));
        OpeningStockScreenPorts ports;
        ports.callFunction = [&cloud](std::string name, Json data) {
            return cloud.callFunction(std::move(name), std::move(data));
        };
        ports.approve = [approvals](Timestamp requestTime, std::vector<OpeningStockLine> lines,
                                    std::string challengeId, std::string code) {
            return approveOpeningStockVia(approvals, requestTime, std::move(lines),
                                          std::move(challengeId), std::move(code));
        };
        ports.review = [screen](std::string text) {
            return reviewOpeningStock(screen, std::move(text));
        };
        ports.now = [] { return Timestamp::now(); };
        // Shared with the screen's callback, so the answer can still be read here after the
        // opening stock screen itself has been destroyed.
        auto approved = std::make_shared<bool>(false);
        auto* page = new OpeningStockScreen(std::move(snapshot), std::move(ports),
                                            [approved] { *approved = true; });
        auto showing = navigator->pushAndWait(page);
        co_await showing;
        if (*approved && screen) {
            overlay(QStringLiteral("Opening stock entered and owner approval recorded."));
        }
    } catch (const std::exception& failure) {
        // A failure while copying the store or showing the screen ends up here and is told only if
        // there is still a screen to tell it on.
        if (screen) {
            overlay(QStringLiteral("Opening stock was not completed: ") +
                    QString::fromStdString(failure.what()));
        }
    }
}

StockPageInputs stockPageInputs(BillingDashboardController& controller) {
    // Filled by position, and used both for the first fill and for each refresh, so the two cannot
    // drift apart.
    return {controller.storeSnapshot(),     controller.drafts(),
            controller.activeBillingDate(), controller.slotNames(),
            controller.guideMode(),         controller.printerSettings().printProfile()};
}

// The ports over the dashboard: its guide hook, permission gate, print
// service and date picker. The page fills its own dialogs and file write.
StockPagePorts stockPagePorts(ShellContext& context,
                              const std::shared_ptr<StockPagePrintContext>& print) {
    BillingDashboardController& controller = context.controller;
    PrinterService& printer = context.app.printer;
    StockPagePorts ports;
    ports.guide = context.showGuideIfEnabled;
    ports.showGuide = context.showGuide;
    ports.requireStaffPermission = [&controller](std::string key, std::string reason) {
        return controller._requireStaffPermission(std::move(key), std::move(reason));
    };
    // Captures print by value, so a print in progress holds its own share of the context and sees
    // isShown() turn false when the page goes.
    ports.printStockReport = [&printer, print](
                                 std::optional<BillingPrintProfile> profile, std::string period,
                                 std::vector<BillingStockPrintRow> rows, std::string title) {
        return printStockReport(printer, print, std::move(profile), std::move(period),
                                std::move(rows), std::move(title));
    };
    ports.printLedger = [&printer, print](StockLedgerPrintRequest request) {
        return printStockLedger(printer, print, std::move(request));
    };
    const QPointer<QWidget> screen = context.screen;
    ports.dateFilter.pickDate = [screen](std::string help, Timestamp initial) {
        return pickStockDate(screen, std::move(help), initial);
    };
    ports.dateFilter.now = [] { return Timestamp::now(); };
    // Runs detached because the tile does not wait; openOpeningStock tells the user the result
    // itself.
    ports.onOpeningStock = [&context] { detach(openOpeningStock(context)); };
    return ports;
}

}  // namespace

QWidget* makeDashboardStockPage(ShellContext& context) {
    BillingDashboardController& controller = context.controller;
    auto print = std::make_shared<StockPagePrintContext>(context.screen);
    auto* page =
        new StockPageView(stockPageInputs(controller), stockPagePorts(context, print), false);
    // The page's ports need the print context first, and the print context needs the page, so the
    // loop is closed here.
    print->setPage(page);
    QObject::connect(&controller, &BillingDashboardController::changed, page,
                     [page, &controller] { page->setInputs(stockPageInputs(controller)); });
    return page;
}

QWidget* makePurchaseHistoryPage(ShellContext& context) {
    auto print = std::make_shared<StockPagePrintContext>(context.screen);
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("purchaseHistoryScreen"));
    // Layouts reparent the widgets added to them, so everything made here without a parent ends up
    // owned by screen and goes with it.
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barLayout = new QHBoxLayout(bar);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    auto* title = new QLabel(QStringLiteral("Purchase History"));
    title->setObjectName(QStringLiteral("appBarTitle"));
    barLayout->addWidget(back);
    barLayout->addWidget(title, 1);
    layout->addWidget(bar);
    // The lists of the moment it opens: later commits do not rebuild it.
    auto* page = new StockPageView(stockPageInputs(context.controller),
                                   stockPagePorts(context, print), true);
    // The inner page, not the surrounding screen, decides whether a print still counts as shown.
    print->setPage(page);
    layout->addWidget(page, 1);
    QObject::connect(back, &QToolButton::clicked, screen, [screen] {
        // Looked up at the click, since the screen is not on any navigator yet while it is being
        // built.
        if (Navigator* navigator = Navigator::of(screen)) {
            navigator->back();
        }
    });
    bindBackKey(screen, back);
    return screen;
}

}  // namespace lumbrisk
