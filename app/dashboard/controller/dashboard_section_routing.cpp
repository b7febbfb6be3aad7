/*
 * Decides whether a section change may happen and performs it, in an order that matters: old
 * unlocks end, the guide shows, the permission is settled, the history load starts, and only then
 * the section changes.
 */
#include "dashboard/controller/dashboard_section_routing.h"

#include <string>

#include "async/detach.h"
#include "dashboard/controller/billing_dashboard_controller.h"

namespace lumbrisk {

QCoro::Task<void> selectBottomIndex(QPointer<BillingDashboardController> dashboard, int index,
                                    std::function<void(const GuideInfo&)> showGuide) {
    if (!dashboard || !DashboardSections::isValid(index) || dashboard->isAdminPromptOpen()) {
        co_return;
    }
    // Runs before the permission check, so the old unlocks are gone even if the prompt is then
    // refused. Picking the current section again keeps them.
    if (index != dashboard->selectedSectionIndex()) {
        dashboard->sectionAccess().clear();
    }
    if (dashboard->guideMode() && showGuide) {
        showGuide(DashboardSections::_bottomNavGuide(index));
    }
    const DashboardSection& section = DashboardSections::at(index);
    std::optional<std::string> unlock;
    if (section.permissionKey) {
        const std::string key(*section.permissionKey);
        if (!dashboard->_staffPermissionAllowed(key) &&
            !dashboard->sectionAccess().allows(key, index)) {
            auto asking = dashboard->_requireAdminAccess(std::string(section.reason));
            const bool granted = co_await asking;
            // The dashboard can go while the prompt is open, so the pointer is tested again.
            if (!granted || !dashboard) {
                co_return;
            }
            unlock = key;
        }
    }
    if (section.needsHistory && !dashboard->historyLoaded()) {
        // Detached, so the section opens without waiting for the load.
        detach(dashboard->_warmLoadBillingHistory());
    }
    dashboard->_selectSection(index);
    // After the change: entering a different section ends the unlocks.
    if (unlock) {
        dashboard->sectionAccess().grant(*unlock, index);
    }
}

}  // namespace lumbrisk
