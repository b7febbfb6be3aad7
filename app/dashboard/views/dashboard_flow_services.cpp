/*
 * Connects Billing Mode's admin and sales-adjustment flows to the dashboard. Construction builds
 * the account and dialog ports, attach() creates the two flows on top of them and stores their
 * pointers in the shell's context, and the free functions at the end start a flow through those
 * pointers. Such an entry does nothing while its pointer is null, so attach() has to run first.
 * The account port turns exceptions from the security calls into plain results.
 */
#include "dashboard/views/dashboard_flow_services.h"

#include <exception>
#include <utility>

#include "account/security_service.h"
#include "async/detach.h"
#include "core/log.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_sales_adjustments.h"
#include "dashboard/kit/shell_context.h"
#include "startup/controllers/app_context.h"

namespace lumbrisk {

OwnerAccountCalls OwnerAccountCalls::of(SecurityService& security) {
    OwnerAccountCalls calls;
    calls.signedInEmail = [&security] { return security.getSignedInEmailAsync(); };
    calls.verifyStoreAccountCredentials = [&security](std::string email, SecretText password) {
        return security.verifyStoreAccountCredentials(std::move(email), std::move(password));
    };
    return calls;
}

QCoro::Task<std::optional<std::string>> SecurityAdminAccount::signedInEmail() {
    std::optional<std::string> email;
    // A missing call, a throw on starting and a throw while waiting all end in the same empty
    // result; the caller cannot tell them apart.
    try {
        if (!_calls.signedInEmail) {
            co_return email;
        }
        auto reading = _calls.signedInEmail();
        email = co_await reading;
    } catch (...) {
        email.reset();
    }
    co_return email;
}

QCoro::Task<OwnerAccountCheck> SecurityAdminAccount::verifyStoreAccountCredentials(
    std::string email, SecretText password) {
    // Starts as a failure, so a missing call can return it as it stands.
    OwnerAccountCheck check{false, std::string(kUnverifiedText)};
    try {
        if (!_calls.verifyStoreAccountCredentials) {
            co_return check;
        }
        auto verifying =
            _calls.verifyStoreAccountCredentials(std::move(email), std::move(password));
        const PinRecoveryResult result = co_await verifying;
        check.ok = result.ok;
        check.message = result.message;
    } catch (const std::exception& error) {
        // The cause goes to the log only; the caller gets the fixed text.
        logLine(std::string("Admin PIN reset: owner account check failed: ") + error.what());
        // Sets both fields anew: ok may already be true if copying the message was what threw.
        check = OwnerAccountCheck{false, std::string(kUnverifiedText)};
    } catch (...) {
        check = OwnerAccountCheck{false, std::string(kUnverifiedText)};
    }
    co_return check;
}

// The screen and overlay serve both dialog ports, so overlay is passed twice and not moved.
DashboardFlowServices::DashboardFlowServices(AppContext& app, QWidget* screen,
                                             BillingOverlayCallback overlay,
                                             std::function<void()> openOwnerVerification)
    : _account(OwnerAccountCalls::of(app.security)),
      _adminUi(screen, overlay, std::move(openOwnerVerification)),
      _salesUi(screen, overlay) {}

void DashboardFlowServices::attach(BillingDashboardController& dashboard, ShellContext& context) {
    context.adminControl = new DashboardAdminControl(dashboard, _adminUi, _account);
    context.salesAdjustments = new DashboardSalesAdjustments(dashboard, _salesUi);
}

// The flow runs detached: this returns without waiting for its end.
void openSalesReturn(ShellContext& context, BillingBill bill) {
    if (context.salesAdjustments) {
        detach(context.salesAdjustments->_openSalesReturn(std::move(bill)));
    }
}

void openSalesExchange(ShellContext& context, BillingBill bill) {
    if (context.salesAdjustments) {
        detach(context.salesAdjustments->_openSalesExchange(std::move(bill)));
    }
}

void openAdminSettings(ShellContext& context) {
    if (context.adminControl) {
        detach(context.adminControl->_openAdminSettingsDialog());
    }
}

}  // namespace lumbrisk
