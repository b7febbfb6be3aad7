#pragma once

#include <QPointer>

#include "dashboard/controller/billing_dashboard_controller.h"

namespace lumbrisk {

// Sets a running flag for the length of an operation and clears it on every
// way out, while the dashboard lives.
class BillingDashboardController::BusyFlag {
public:
    BusyFlag(BillingDashboardController* owner, bool BillingDashboardController::*flag)
        : _owner(owner), _flag(flag) {
        owner->*flag = true;
        owner->_rebuild();
    }
    ~BusyFlag() {
        if (_owner) {
            _owner.data()->*_flag = false;
            _owner->_rebuild();
        }
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    QPointer<BillingDashboardController> _owner;
    bool BillingDashboardController::*_flag;
};

}  // namespace lumbrisk
