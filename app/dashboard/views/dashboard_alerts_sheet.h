#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "dashboard/core/dashboard_alerts.h"

namespace lumbrisk {

// The alerts sheet over `screen`: the alerts of the moment it opened (not
// refreshed while open), the owner verification notice for deletion
// requests, and the Counter and Godown folder cards, collapsed at first.
// The notice's action closes the sheet, then runs `openOwnerVerification`.
// Returns at once; the sheet goes with `screen`.
void showBillingAlertsSheet(QWidget* screen, std::vector<BillingAlert> alerts,
                            std::function<void()> openOwnerVerification);

}  // namespace lumbrisk
