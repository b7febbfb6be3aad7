/*
 * Fills a TokenModeEnvironment with pointers to the app's services and with functions that lead
 * back into the start-up dialogs, links and restart. The session check and the logout wait on
 * tasks first and then restart to the app's home, provided the screen that asked still exists.
 */
#include "startup/views/token_mode_wiring.h"

#include <QPointer>

#include "account/store_service.h"
#include "startup/controllers/app_context.h"
#include "startup/controllers/pin_security.h"
#include "startup/views/change_pin_dialog.h"
#include "startup/views/guide_overlay.h"
#include "startup/views/legal_links.h"
#include "startup/views/pin_verification_dialog.h"
#include "startup/views/startup_flow.h"

namespace lumbrisk {
namespace {

// Ready answers true; any other state restarts the road while the screen
// is still there, and answers false.
QCoro::Task<bool> checkTokenSession(AppContext& app, QWidget* context) {
    // The screen may be destroyed during the wait; the QPointer then turns null, where the raw
    // pointer would dangle.
    const QPointer<QWidget> screen(context);
    const StartupState state = co_await resolveStartupState(app);
    if (!screen) {
        co_return false;
    }
    if (state == StartupState::ready) {
        co_return true;
    }
    restartToAppHome(app, screen);
    co_return false;
}

QCoro::Task<void> logoutAndRestart(AppContext& app, QWidget* context) {
    const QPointer<QWidget> screen(context);
    // The restart comes after the logout has finished, so it works on the logged-out state.
    co_await app.storeAccount.logout();
    if (screen) {
        restartToAppHome(app, screen);
    }
}

// Takes the steps by value, so they live in the coroutine's frame however long the guide runs.
QCoro::Task<void> showTokenGuide(QWidget* context, std::vector<TokenGuideStep> steps) {
    std::vector<GuideStep> guide;
    for (auto& step : steps) {
        guide.push_back(GuideStep{step.targetKey, step.title, step.text});
    }
    auto showing = GuideOverlay::show(context, std::move(guide));
    co_await std::move(showing);
}

}  // namespace

// The pointers and the captured reference all lead into app, which therefore has to outlive the
// environment and any task started from it.
TokenModeEnvironment tokenModeEnvironment(AppContext& app) {
    TokenModeEnvironment environment;
    environment.tokenStore = &app.tokenStore;
    environment.inventory = &app.inventory;
    environment.printer = &app.printer;
    environment.settings = &app.settings;
    environment.verifyPin = [&app](QWidget* context) {
        return PinVerificationDialog::show(context, productionPinSecurity(app));
    };
    environment.checkSession = [&app](QWidget* context) { return checkTokenSession(app, context); };
    environment.showGuide = showTokenGuide;
    environment.changePin = [&app](QWidget* context) {
        return ChangePinDialog::show(context, productionPinSecurity(app));
    };
    environment.openPrivacyPolicy = [](QWidget* context) {
        LegalLinks::open(context, LegalLinks::privacyPolicy());
    };
    environment.openTermsAndConditions = [](QWidget* context) {
        LegalLinks::open(context, LegalLinks::termsAndConditions());
    };
    environment.openAccountDeletion = [](QWidget* context) {
        LegalLinks::open(context, LegalLinks::accountDeletion());
    };
    environment.logout = [&app](QWidget* context) { return logoutAndRestart(app, context); };
    return environment;
}

}  // namespace lumbrisk
