#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

#include "billing/admin/admin_settings_dialog.h"
#include "billing/sales_adjustments/sales_adjustment_dialogs.h"
#include "dashboard/controller/dashboard_admin_control.h"

namespace lumbrisk {

class BillingDashboardController;
class SecurityService;
struct AppContext;
struct PinRecoveryResult;
struct ShellContext;

// The two calls of the owner account that a PIN reset makes.
struct OwnerAccountCalls {
    std::function<QCoro::Task<std::optional<std::string>>()> signedInEmail;
    std::function<QCoro::Task<PinRecoveryResult>(std::string email, SecretText password)>
        verifyStoreAccountCredentials;
    // The program's security service; it must outlive the calls.
    static OwnerAccountCalls of(SecurityService& security);
};

// The owner account as Admin Control's PIN reset needs it. Nothing here
// throws: a failure is an absent e-mail, or a failed check with its text.
class SecurityAdminAccount final : public AdminAccountPort {
public:
    static constexpr const char* kUnverifiedText = "Unable to verify store account.";

    explicit SecurityAdminAccount(OwnerAccountCalls calls) : _calls(std::move(calls)) {}

    QCoro::Task<std::optional<std::string>> signedInEmail() override;
    QCoro::Task<OwnerAccountCheck> verifyStoreAccountCredentials(std::string email,
                                                                 SecretText password) override;

private:
    OwnerAccountCalls _calls;
};

// Billing Mode's Admin Control and its return and exchange flows with the
// ports they open dialogs and check the owner through. One per Billing Mode
// screen; it must outlive the dashboard controller (the flows are its
// children and reach these ports until they go).
class DashboardFlowServices {
public:
    DashboardFlowServices(AppContext& app, QWidget* screen, BillingOverlayCallback overlay,
                          std::function<void()> openOwnerVerification);

    // Makes DashboardAdminControl and DashboardSalesAdjustments as the
    // dashboard's children and hands them to the shell's context.
    void attach(BillingDashboardController& dashboard, ShellContext& context);

private:
    SecurityAdminAccount _account;
    AdminControlWidgetUi _adminUi;
    SalesAdjustmentWidgetUi _salesUi;
};

// The Bills page's return and exchange actions of a saved bill: the
// dashboard runs the whole flow (one at a time); nothing without the flows.
void openSalesReturn(ShellContext& context, BillingBill bill);
void openSalesExchange(ShellContext& context, BillingBill bill);
// The Admin Control entry of the app bar.
void openAdminSettings(ShellContext& context);

}  // namespace lumbrisk
