/*
 * Gives a dashboard one owner-approvals object, made on first request. The lookup searches the
 * controller's object tree; when nothing is found, a host object is created under the controller
 * that keeps the dialog port together with the approvals using it. Opening the verification goes
 * through the same lookup and so works on the same instance.
 */
#include "dashboard/views/dashboard_owner_verification.h"

#include <QPointer>

#include "account/windows_firebase_rest_service.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_owner_approvals.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard/kit/shell_context.h"
#include "dashboard/views/dashboard_app_ports.h"
#include "parties/views/party_deletion_dialogs.h"
#include "startup/controllers/app_context.h"

namespace lumbrisk {
namespace {

// Holds the dialogs' port for the approvals, its child; both go with the
// dashboard.
class OwnerApprovalsHost final : public QObject {
public:
    OwnerApprovalsHost(ShellContext& context)
        : QObject(&context.controller),
          _ui(context.screen,
              [screen = QPointer<QWidget>(context.screen)](const std::string& text) {
                  if (screen) {
                      showOverlayMessage(screen, QString::fromStdString(text));
                  }
              }) {
        WindowsFirebaseRestService& cloud = context.app.cloud;
        approvals = new DashboardOwnerApprovals(
            context.controller, _ui, context.app.dashboardPorts.ports().clock,
            [&cloud](std::string name, Json data) {
                return cloud.callFunction(std::move(name), std::move(data));
            });
        // Puts the approvals below the host, two levels under the controller.
        approvals->setParent(this);
    }

    DashboardOwnerApprovals* approvals = nullptr;

private:
    WidgetOwnerApprovalUi _ui;
};

}  // namespace

DashboardOwnerApprovals& dashboardOwnerApprovals(ShellContext& context) {
    // findChild searches recursively by default, which is needed here: a search of direct children
    // would miss the approvals and build a second host on each call.
    if (auto* existing = context.controller.findChild<DashboardOwnerApprovals*>()) {
        return *existing;
    }
    return *(new OwnerApprovalsHost(context))->approvals;
}

// The context is used only before the wait, not after it.
QCoro::Task<void> openDashboardOwnerVerification(ShellContext& context) {
    auto opening = dashboardOwnerApprovals(context)._openOwnerVerification();
    co_await opening;
}

}  // namespace lumbrisk
