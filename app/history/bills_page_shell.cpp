/*
 * Builds the Bills page widget and ties it to the running dashboard. Callbacks for permission,
 * commits, dates and messages go into one inputs struct that the view takes over. From then on
 * data flows the other way, as each change of the dashboard controller pushes a fresh snapshot
 * into the page's controller. The callbacks hold the context, controller, records, store and clock
 * by reference, so these must outlive the page.
 */
#include "history/bills_page_shell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "core/clock.h"
#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/billing_dashboard_records.h"
#include "dashboard/dashboard_app_ports.h"
#include "dashboard/dashboard_page_factory.h"
#include "dashboard/dashboard_ports.h"
#include "history/bills_page_view.h"
#include "rules/dashboard_helpers.h"
#include "startup/app_context.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace lumbrisk {

namespace {

// setLists tells changed lists by their storage, so the snapshot's own lists are handed on as they
// are, not filtered or rebuilt here.
BillsHistoryLists _listsOf(const BillingDashboardController& controller) {
    const BillingStoreSnapshot& snapshot = controller.storeSnapshot();
    return {snapshot.bills, snapshot.salesReturns, snapshot.gtcTransfers, snapshot.collections,
            controller.slotNames()};
}

// Empty drafts are dropped and the rest sorted by slot, since the page compares the whole vector
// with the one it has: a stable order keeps an unchanged set from looking new. Filled drafts in
// slots 7 and 2 and an empty one in 5 give 2, 7.
std::vector<BillsActiveDraft> _activeDrafts(const BillingDashboardController& controller) {
    std::vector<BillsActiveDraft> drafts;
    for (const auto& [slot, draft] : controller.drafts()) {
        if (!draft.isEmpty()) {
            drafts.push_back(
                {slot, static_cast<std::int64_t>(draft.items().size()), draft.total()});
        }
    }
    std::sort(drafts.begin(), drafts.end(),
              [](const BillsActiveDraft& a, const BillsActiveDraft& b) { return a.slot < b.slot; });
    return drafts;
}

}  // namespace

QWidget* makeDashboardBillsPage(ShellContext& context) {
    // Bill and party commits go through the records, so without them there is no page and the
    // caller has to expect null.
    if (!context.records) {
        return nullptr;
    }
    BillingDashboardController& controller = context.controller;
    BillingDashboardRecords& records = *context.records;
    DashboardPorts ports = context.app.dashboardPorts.ports();
    DashboardStorePort& store = ports.store;
    DashboardUiPort& ui = context.ui;
    const Clock& clock = ports.clock;
    const auto now = [&clock] { return Timestamp(clock.nowMicros(), false); };

    BillsPageInputs inputs;
    inputs.activeDate = controller.activeBillingDate();
    BillsPagePorts& page = inputs.ports;
    page.guide = context.showGuideIfEnabled;
    page.requireStaffPermission = [&controller](std::string key, std::string reason) {
        return controller._requireStaffPermission(std::move(key), std::move(reason));
    };
    page.updateBill = [&records](BillingBill bill) -> QCoro::Task<bool> {
        auto updating = records._updateBill(std::move(bill));
        const DashboardCommitResult result = co_await updating;
        co_return result.ok();
    };
    page.upsertParty = [&records](BillingParty party) -> QCoro::Task<void> {
        auto adding = records._upsertParty(std::move(party));
        co_await adding;
    };
    // Reprint, sales return and exchange of a saved bill belong to other
    // parts of Billing Mode; their operations plug in here:
    //   page.reprintBill = [..](BillingBill bill) { return <reprint>(bill); };
    //   page.openSalesReturn / page.openSalesExchange likewise.
    page.openBilling = [&context] { context.selectSection(BillingDashboardSection::billing); };
    // The pointer clears itself when the screen is destroyed, so a message from an operation that
    // ends later is dropped.
    page.showSnackBar = [screen = QPointer<QWidget>(context.screen)](const std::string& text) {
        if (screen) {
            showSnackBar(screen, qtext(text));
        }
    };
    page.now = now;
    page.dates.guide = context.showGuideIfEnabled;
    page.dates.now = now;
    // The span is worked out at each call from the current time, not from the time the page was
    // built.
    page.dates.pickDate = [&ui, now](std::string helpText, Timestamp initial) {
        const HistoryDatePickerSpan span = HistoryDatePickerSpan::of(now(), initial);
        return ui.pickBillingDate({span.first, span.last, span.initial, std::move(helpText)});
    };
    inputs.newId = [&store] { return store.newId(); };
    inputs.showOverlay = [&context](const std::string& text) {
        context.showOverlayMessage(qtext(text));
    };
    // This desktop has no share sheet: the text goes to the clipboard.
    inputs.share = [](const std::string& text, const std::string&) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(qtext(text));
        }
    };

    // No parent is given here, so the caller takes the widget over.
    auto* view = new BillsPageView(std::move(inputs));
    BillsPageController& bills = view->controller();
    // Parties go in silently; the other setters first compare with what they hold.
    const auto handInputs = [&bills, &controller] {
        const BillingStoreSnapshot& snapshot = controller.storeSnapshot();
        bills.setParties(snapshot.parties);
        bills.setActiveDay(billsActiveDaySummary(snapshot, controller.activeBillingDate()));
        bills.setActiveDrafts(_activeDrafts(controller));
        bills.setActiveDate(controller.activeBillingDate());
        bills.setLists(_listsOf(controller));
    };
    handInputs();
    // With the view as context the connection ends when the view does, so the lambda cannot run
    // after the view through which `bills` was reached is gone.
    QObject::connect(&controller, &BillingDashboardController::changed, view, handInputs);
    return view;
}

}  // namespace lumbrisk
