/*
 * Derives the checkout's stock alerts and pending quantities from one shared tally of the open
 * bills, which every query here first updates from the dashboard's store snapshot and drafts.
 */
#include "dashboard/controller/dashboard_checkout.h"

#include "dashboard/controller/billing_dashboard_controller.h"

namespace lumbrisk {

OpenBillStockTally& DashboardCheckout::_freshTally() const {
    _tally.update(_dashboard._storeSnapshot, _dashboard._drafts);
    return _tally;
}

PendingStockByProduct DashboardCheckout::_pendingCounterDeductionByProduct() const {
    return _freshTally().pendingCounterDeduction();
}

PendingStockByProduct DashboardCheckout::_pendingGtcQuantityByProduct() const {
    return _freshTally().pendingTransfer();
}

std::vector<BillingAlert> DashboardCheckout::_billingAlerts() const {
    // Holding the reference lets both maps below come from one update instead of two.
    const OpenBillStockTally& tally = _freshTally();
    return billingAlerts(_dashboard._storeSnapshot, tally.pendingCounterDeduction(),
                         tally.pendingTransfer());
}

std::size_t DashboardCheckout::_billingAlertCount() const {
    return _freshTally().alertCount();
}

}  // namespace lumbrisk
