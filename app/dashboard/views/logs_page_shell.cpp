/*
 * Creates the logs page and keeps it in step with the dashboard. The page gets its date, guide and
 * date picker at construction; the lists follow right after, and both date and lists are handed
 * over again on each change of the controller.
 */
#include "dashboard/views/logs_page_shell.h"

#include "core/clock.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/kit/shell_context.h"
#include "dashboard/views/dashboard_app_ports.h"
#include "history/views/logs_page_view.h"
#include "startup/controllers/app_context.h"

namespace lumbrisk {

namespace {

// The fields are filled by position, so this order must match the declaration of LogsPageLists.
LogsPageLists _logsListsOf(const BillingDashboardController& controller) {
    const BillingStoreSnapshot& snapshot = controller.storeSnapshot();
    return {controller.slotNames(),   snapshot.bills,        snapshot.salesReturns,
            snapshot.purchaseReturns, snapshot.gtcTransfers, snapshot.kotCancelLogs,
            snapshot.productLogs};
}

}  // namespace

QWidget* makeDashboardLogsPage(ShellContext& context) {
    BillingDashboardController& controller = context.controller;
    DashboardPorts ports = context.app.dashboardPorts.ports();
    DashboardUiPort& ui = context.ui;
    const Clock& clock = ports.clock;
    const auto now = [&clock] { return Timestamp(clock.nowMicros(), false); };

    LogsPageInputs inputs;
    inputs.activeDate = controller.activeBillingDate();
    inputs.guide = context.showGuideIfEnabled;
    inputs.dates.guide = context.showGuideIfEnabled;
    inputs.dates.now = now;
    // The span is worked out from the clock at each opening, so a page left open past midnight
    // still uses the current time.
    inputs.dates.pickDate = [&ui, now](std::string helpText, Timestamp initial) {
        const HistoryDatePickerSpan span = HistoryDatePickerSpan::of(now(), initial);
        return ui.pickBillingDate({span.first, span.last, span.initial, std::move(helpText)});
    };

    auto* view = new LogsPageView(std::move(inputs));
    const auto handInputs = [view, &controller] {
        view->setActiveDate(controller.activeBillingDate());
        view->setLists(_logsListsOf(controller));
    };
    // The signal reports only later changes, so the first hand-over is made directly. With the
    // view as context, the connection ends when the view is destroyed.
    handInputs();
    QObject::connect(&controller, &BillingDashboardController::changed, view, handInputs);
    return view;
}

}  // namespace lumbrisk
