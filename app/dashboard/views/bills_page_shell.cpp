/*
 * Builds the saved-bills page and ties it to the dashboard in both directions. What the page asks
 * for goes out through the callbacks in its inputs, to the controller, the records, the print
 * slots or the shell. What the page shows comes in through one lambda, run once at creation and
 * again on each `changed` signal. The callbacks hold the controller, records and context by
 * reference, so these must outlive the view, while the screen and the print slots are held in
 * QPointer and tested before use.
 */
#include "dashboard/views/bills_page_shell.h"

#include <QGuiApplication>
#include <algorithm>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/controller/dashboard_slot_prints.h"
#include "dashboard/kit/shell_context.h"
#include "dashboard/views/dashboard_app_ports.h"
#include "dashboard/views/dashboard_flow_services.h"
#include "history/views/bills_page_view.h"
#include "rules/dashboard_helpers.h"
#include "startup/controllers/app_context.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/share_sheet.h"

namespace lumbrisk {

namespace {

// The values are matched by position, so their order here has to follow the order
// BillsHistoryLists takes them in.
BillsHistoryLists _listsOf(const BillingDashboardController& controller) {
    const BillingStoreSnapshot& snapshot = controller.storeSnapshot();
    return {snapshot.bills, snapshot.salesReturns, snapshot.gtcTransfers, snapshot.collections,
            controller.slotNames()};
}

// Drafts that report themselves empty are left out, and the rest come back in slot order whatever
// order the controller keeps them in: slots 3, 1 and an empty 2 give 1, 3.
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

// The active day's strip reads every record list of the store: it is worked
// out again only when one of them, or the active date, changed.
class ActiveDaySummary {
public:
    // The reference points into this object and its value is replaced by the next call that works
    // the summary out again, so callers should use it at once.
    const BillingDayCloseSummary& of(const BillingStoreSnapshot& snapshot,
                                     const Timestamp& activeDate) {
        using S = BillingStoreSnapshot;
        // The test for a missing summary comes first because a fresh `_read` could match an empty
        // store. A list the summary reads but that is not named here would leave the strip stale;
        // a change to the parties alone keeps the old summary.
        if (!_summary || !(_activeDate == activeDate) ||
            !sameLists(snapshot, _read, &S::bills, &S::collections, &S::expenses,
                       &S::purchaseReturns, &S::purchases, &S::salesReturns, &S::supplierPayments,
                       &S::dayCloses)) {
            _summary = billsActiveDaySummary(snapshot, activeDate);
            _activeDate = activeDate;
            _read = snapshot;
        }
        return *_summary;
    }

private:
    std::optional<BillingDayCloseSummary> _summary;
    Timestamp _activeDate;
    // The store the summary was worked out from (its lists share storage).
    BillingStoreSnapshot _read;
};

}  // namespace

// Returns null when the context has no records, so the caller has to test the result. The view is
// made without a parent being passed, which leaves its ownership to the caller.
QWidget* makeDashboardBillsPage(ShellContext& context) {
    if (!context.records) {
        return nullptr;
    }
    BillingDashboardController& controller = context.controller;
    BillingDashboardRecords& records = *context.records;
    // `ports` ends with this function, but the lambdas below keep references reached through it,
    // so the store and the clock must live outside it for as long as the page does.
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
    // `records` is used only before the co_await. A coroutine lambda's captures live in the lambda
    // object, not in the coroutine's frame, so reading them after a suspension would need that
    // object to be still alive.
    page.updateBill = [&records](BillingBill bill) -> QCoro::Task<bool> {
        auto updating = records._updateBill(std::move(bill));
        const DashboardCommitResult result = co_await updating;
        // The page learns only whether the commit succeeded; the rest of the result stops here.
        co_return result.ok();
    };
    page.upsertParty = [&records](BillingParty party) -> QCoro::Task<void> {
        auto adding = records._upsertParty(std::move(party));
        co_await adding;
    };
    // Reprint, sales return and exchange of a saved bill run in Billing Mode's
    // own flows, one at a time there.
    page.reprintBill = [prints = QPointer<DashboardSlotPrints>(context.slotPrints)](
                           BillingBill bill) -> QCoro::Task<void> {
        // With the print slots gone, the task ends normally with nothing printed and no error for
        // the page.
        if (prints) {
            auto printing = prints->_reprintSavedBill(std::move(bill));
            co_await printing;
        }
    };
    // The task completes as soon as the call returns, so awaiting it does not wait for the user to
    // finish the return. The exchange hook below works the same way.
    page.openSalesReturn = [&context](BillingBill bill) -> QCoro::Task<void> {
        openSalesReturn(context, std::move(bill));
        co_return;
    };
    page.openSalesExchange = [&context](BillingBill bill) -> QCoro::Task<void> {
        openSalesExchange(context, std::move(bill));
        co_return;
    };
    page.openBilling = [&context] { context.selectSection(BillingDashboardSection::billing); };
    page.showSnackBar = [screen = QPointer<QWidget>(context.screen)](const std::string& text) {
        if (screen) {
            showSnackBar(screen, qtext(text));
        }
    };
    page.now = now;
    page.dates.guide = context.showGuideIfEnabled;
    page.dates.now = now;
    // The span is worked out from the clock at each call, so a page left open past midnight offers
    // dates by the new day. The picker opens on the span's own initial date, not directly on the
    // one asked for.
    page.dates.pickDate = [&ui, now](std::string helpText, Timestamp initial) {
        const HistoryDatePickerSpan span = HistoryDatePickerSpan::of(now(), initial);
        return ui.pickBillingDate({span.first, span.last, span.initial, std::move(helpText)});
    };
    inputs.newId = [&store] { return store.newId(); };
    inputs.showOverlay = [&context](const std::string& text) {
        context.showOverlayMessage(qtext(text));
    };
    inputs.share = [screen = QPointer<QWidget>(context.screen)](const std::string& text,
                                                                const std::string& subject) {
        if (screen) {
            shareText(screen, qtext(text), qtext(subject));
        }
    };

    auto* view = new BillsPageView(std::move(inputs));
    BillsPageController& bills = view->controller();
    // connect() stores a copy of this lambda, and the shared pointer gives that copy the same
    // cache as the direct call below. The first `changed` signal can therefore reuse the summary
    // already worked out.
    const auto handInputs = [&bills, &controller, day = std::make_shared<ActiveDaySummary>()] {
        const BillingStoreSnapshot& snapshot = controller.storeSnapshot();
        bills.setParties(snapshot.parties);
        bills.setActiveDay(day->of(snapshot, controller.activeBillingDate()));
        bills.setActiveDrafts(_activeDrafts(controller));
        bills.setActiveDate(controller.activeBillingDate());
        bills.setLists(_listsOf(controller));
    };
    handInputs();
    // The view is the connection's context object: when it is destroyed the connection ends, so
    // `bills`, which is reached through the view, is not called afterwards.
    QObject::connect(&controller, &BillingDashboardController::changed, view, handInputs);
    return view;
}

}  // namespace lumbrisk
