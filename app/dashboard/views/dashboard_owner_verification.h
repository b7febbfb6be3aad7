#pragma once

#include <qcoro/qcorotask.h>

namespace lumbrisk {

struct ShellContext;
class DashboardOwnerApprovals;

// The screen's owner approvals over the program's cloud client and the
// owner dialogs on the screen; made on first use as part of the dashboard
// and gone with it.
DashboardOwnerApprovals& dashboardOwnerApprovals(ShellContext& context);

// "Open Owner Verification" (tools, alerts, Admin Control, help).
QCoro::Task<void> openDashboardOwnerVerification(ShellContext& context);

}  // namespace lumbrisk
