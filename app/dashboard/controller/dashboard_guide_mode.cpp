/*
 * Stores the guide mode switch first, then changes the screen state and announces it.
 */
#include "dashboard/controller/billing_dashboard_controller.h"

namespace lumbrisk {

QCoro::Task<void> BillingDashboardController::_setGuideMode(bool on) {
    QPointer<BillingDashboardController> self(this);
    DashboardSettingsPort& settings = _ports.settings;
    auto writing = settings.setBool("billingGuideMode", on);
    co_await writing;
    // The controller may be destroyed during the write, so members are used only after this check.
    if (!self) {
        co_return;
    }
    _guideMode = on;
    _rebuild();
    _ports.ui.showSnackBar(on ? "Guide Mode ON. Tap buttons to learn what they do."
                              : "Guide Mode OFF. Buttons will work normally.");
}

}  // namespace lumbrisk
