/*
 * Runs the store setup screen: logging in to a store, requesting a password reset and registering
 * a new store. The three requests share _submitting, so one starts only when none is running. Each
 * checks its fields first, then asks hasInternet(), and only then makes the account call, with
 * busy set for that call alone. Login and password reset report to one error text, registration to
 * another. A successful login or registration ends in the completion callback.
 */
#include "startup/controllers/store_setup_controller.h"

#include <exception>

#include "account/store_service.h"
#include "ui/base/qt_text.h"
#include "ui/base/secret_qt_text.h"

namespace lumbrisk {
namespace {

const QString kInvalidEmail = QStringLiteral("Enter a valid email address.");
const QString kOffline =
    QStringLiteral("No internet connection. Please connect to internet and try again.");

}  // namespace

StoreSetupController::StoreSetupController(std::shared_ptr<StoreSetupActions> actions,
                                           std::function<void()> onComplete,
                                           std::optional<std::string> linkedStoreId,
                                           QObject* parent)
    : ScreenController(parent),
      _actions(std::move(actions)),
      _onComplete(std::move(onComplete)),
      _linkedStoreId(std::move(linkedStoreId)) {
    setObjectName(QStringLiteral("storeSetupController"));
    // A failing usage event must not keep the controller from being constructed.
    try {
        _actions->track("store_setup_viewed", "startup_gate", std::nullopt);
    } catch (...) {
    }
}

StoreSetupController::~StoreSetupController() {
    _wipePasswords();
}

void StoreSetupController::_wipePasswords() {
    wipeSecret(newPassword);
    wipeSecret(confirmPassword);
    wipeSecret(loginPassword);
}

void StoreSetupController::toggleNewPasswordHidden() {
    _hideNewPassword = !_hideNewPassword;
    emit changed();
}

void StoreSetupController::toggleConfirmPasswordHidden() {
    _hideConfirmPassword = !_hideConfirmPassword;
    emit changed();
}

void StoreSetupController::toggleLoginPasswordHidden() {
    _hideLoginPassword = !_hideLoginPassword;
    emit changed();
}

// An empty preset is ignored, so the current choice stays and changed() is not emitted.
void StoreSetupController::setBusinessPreset(const std::string& preset) {
    if (preset.empty()) {
        return;
    }
    businessPreset = preset;
    emit changed();
}

void StoreSetupController::_setNewStoreError(const QString& text) {
    _newStoreError = text;
    emit changed();
}

void StoreSetupController::_setLoginError(const QString& text) {
    _loginError = text;
    emit changed();
}

// Swallows what track() throws, so that the refusal being reported still reaches its last step,
// moving the focus.
void StoreSetupController::_trackRegistrationFailure(const std::string& status) {
    try {
        _actions->track("store_registration_failed", "new_store", status);
    } catch (...) {
    }
}

// A plain shape check: exactly one "@", not in first place, and a dot inside the domain. Callers
// pass trimmed text, as blanks are not looked for here.
bool StoreSetupController::_isValidEmail(std::string_view email) {
    const std::size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0 ||
        email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    // After the "@": a dot with at least one character on each side.
    const std::string_view domain = email.substr(at + 1);
    // Starts at the second character and stops before the last one. "b.c" passes at i = 1, while
    // ".c" and "b." have no position to test. Writing i + 1 instead of size() - 1 keeps an empty
    // domain from wrapping around.
    for (std::size_t i = 1; i + 1 < domain.size(); ++i) {
        if (domain[i] == '.') {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> StoreSetupController::_submitLogin() {
    if (_submitting) {
        co_return;
    }
    // Held until the coroutine ends, so it also covers the connectivity check, when busy is not
    // set yet. A second submit in that time returns at once.
    const FlagScope running(this, _submitting, false);
    const std::shared_ptr<StoreSetupActions> actions = _actions;
    // Captures `this`, so it may run only while the controller exists. That is why ControllerGone
    // has its own empty handler ahead of the general one.
    const auto refuseLogin = [this](const QString& text, Input input) {
        _setLoginError(text);
        requestFocus(input);
    };
    try {
        _setLoginError(QString());
        const std::string email = trimmedUtf8(loginEmail);
        // Taken before the first wait, so the login uses the password as it was on submit. It is
        // not trimmed: spaces count as part of it.
        SecretText password = secretUtf8(loginPassword);
        if (!_isValidEmail(email)) {
            refuseLogin(kInvalidEmail, loginEmailInput);
            co_return;
        }
        if (password.empty()) {
            refuseLogin(QStringLiteral("Password cannot be empty."), loginPasswordInput);
            co_return;
        }
        // Asked only after the fields pass, so a malformed entry is refused without waiting.
        const bool online = co_await guard(actions->hasInternet());
        if (!online) {
            refuseLogin(kOffline, loginSubmitInput);
            co_return;
        }
        StoreSetupResult result;
        {
            // The block ends busy before the result is shown or the callback runs.
            const BusyScope working(this);
            result =
                co_await guard(actions->loginStore(email, _linkedStoreId, std::move(password)));
        }
        // Checked: a refused password is typed anew.
        wipeSecret(loginPassword);
        // Tells the view that the password field was just emptied.
        emit changed();
        if (result.ok) {
            if (_onComplete) {
                _onComplete();
            }
        } else {
            // Most refusals are a wrong password: it is typed again.
            refuseLogin(result.error ? qtext(*result.error) : QStringLiteral("Unable to log in."),
                        loginPasswordInput);
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        refuseLogin(QStringLiteral("Unable to log in."), loginSubmitInput);
    }
}

QCoro::Task<void> StoreSetupController::_forgotPassword() {
    if (_submitting) {
        co_return;
    }
    // The same flag as in the other two requests, so a reset cannot overlap a login or a
    // registration.
    const FlagScope running(this, _submitting, false);
    const std::shared_ptr<StoreSetupActions> actions = _actions;
    try {
        _setLoginError(QString());
        const std::string email = trimmedUtf8(loginEmail);
        if (!_isValidEmail(email)) {
            _setLoginError(kInvalidEmail);
            requestFocus(loginEmailInput);
            co_return;
        }
        const bool online = co_await guard(actions->hasInternet());
        if (!online) {
            _setLoginError(kOffline);
            co_return;
        }
        std::optional<std::string> failure;
        {
            const BusyScope working(this);
            failure = co_await guard(actions->sendPasswordReset(email));
        }
        // An empty text counts as success, just like an absent one.
        if (failure && !failure->empty()) {
            _setLoginError(qtext(*failure));
            requestFocus(loginEmailInput);
        } else {
            emit message(QStringLiteral(
                "Password reset email sent. If you do not see it, check your spam/junk folder or "
                "add our email to your contacts."));
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        _setLoginError(QStringLiteral("Unable to send reset email."));
    }
}

QCoro::Task<void> StoreSetupController::_submitNewStore() {
    if (_submitting) {
        co_return;
    }
    const FlagScope running(this, _submitting, false);
    const std::shared_ptr<StoreSetupActions> actions = _actions;
    // Each refusal shows `text` to the user, records `status` in the usage event and moves the
    // focus. The two strings are separate, so the wording can change without changing what is
    // recorded.
    const auto refuseNewStore = [this](const QString& text, const std::string& status,
                                       Input input) {
        _setNewStoreError(text);
        _trackRegistrationFailure(status);
        requestFocus(input);
    };
    try {
        _setNewStoreError(QString());
        const std::string name = trimmedUtf8(storeName);
        const std::string email = trimmedUtf8(newEmail);
        SecretText password = secretUtf8(newPassword);
        // The checks run in order and stop at the first failure, so one attempt shows and records
        // one reason.
        if (!StoreService::isValidStoreName(name)) {
            refuseNewStore(QStringLiteral("Use English letters/numbers only (min 3 chars)."),
                           "invalid_store_name", storeNameInput);
            co_return;
        }
        if (!_isValidEmail(email)) {
            refuseNewStore(kInvalidEmail, "invalid_email", newEmailInput);
            co_return;
        }
        // Six characters of any kind, spaces included, are enough.
        if (newPassword.toStdU32String().size() < 6) {
            // The length is counted in code points, not in QString's UTF-16 units: three emoji
            // outside the basic plane take six units but count as three, and are refused.
            refuseNewStore(QStringLiteral("Password must be at least 6 characters."),
                           "weak_password", newPasswordInput);
            co_return;
        }
        // Neither password is trimmed, so a trailing space in just one of them is a mismatch.
        if (secretUtf8(confirmPassword).view() != password.view()) {
            refuseNewStore(QStringLiteral("Passwords do not match."), "password_mismatch",
                           confirmPasswordInput);
            co_return;
        }
        if (!agreed) {
            refuseNewStore(
                QStringLiteral("Please accept the Terms & Conditions and Privacy Policy."),
                "policies_not_accepted", agreementInput);
            co_return;
        }
        const bool online = co_await guard(actions->hasInternet());
        if (!online) {
            refuseNewStore(kOffline, "offline", createStoreInput);
            co_return;
        }
        // Recorded once the field checks and the connectivity check have passed; earlier refusals
        // record only a failure.
        actions->track("store_registration_started", "new_store", std::nullopt);
        StoreRegionalProfile profile = regionalProfile;
        // The preset chosen on the screen replaces whatever the regional profile carries. This is
        // done on a copy, so regionalProfile itself stays unchanged.
        profile.businessPreset = businessPreset;
        StoreSetupResult result;
        {
            const BusyScope working(this);
            result = co_await guard(
                actions->createStore(email, std::move(password), std::move(profile), name));
        }
        if (result.ok) {
            if (_onComplete) {
                _onComplete();
            }
            // Returns here because the code below handles refusals only.
            co_return;
        }
        // A refused registration is mostly a name already taken, and the name
        // is the field to change.
        refuseNewStore(
            result.error ? qtext(*result.error) : QStringLiteral("Unable to create store."),
            "account_or_store_creation_failed", storeNameInput);
    } catch (const ControllerGone&) {
    } catch (...) {
        // An exception names no field to correct, so the focus goes to the create button.
        _setNewStoreError(QStringLiteral("Unable to create store."));
        requestFocus(createStoreInput);
    }
}

// Matches the id exactly, including case. An unknown or empty id gets the general shop text at the
// end.
QString StoreSetupController::_businessProfileDescription(std::string_view presetId) {
    if (presetId == "restaurant") {
        return QStringLiteral("Table sections, KOT, token, counter stock and purchase workflow.");
    }
    if (presetId == "liquor") {
        return QStringLiteral("Bottle, peg and loose ml stock deduction with billing and reports.");
    }
    if (presetId == "kirana") {
        return QStringLiteral("Weight and liquid stock with kg, gram and ml product setup.");
    }
    if (presetId == "clothing") {
        return QStringLiteral("Piece-based stock, clean product fields and fast billing.");
    }
    if (presetId == "hardware") {
        return QStringLiteral("Retail and bulk billing with stock and supplier ledger.");
    }
    if (presetId == "pharmacy") {
        return QStringLiteral("Barcode billing, stock alerts and customer credit.");
    }
    if (presetId == "wholesale") {
        return QStringLiteral("Bulk sales, credit ledger, purchases and reports.");
    }
    if (presetId == "services") {
        return QStringLiteral("Simple billing, collections, expenses and reports.");
    }
    return QStringLiteral(
        "For general, clothing, hardware and pharmacy shops: products, stock, credit and "
        "reports.");
}

QString StoreSetupController::_businessProfileIcon(std::string_view presetId) {
    // Drawn by glyphIcon: fork and knife, cocktail glass, shopping cart,
    // clothes hanger, tools, medicine, warehouse, wrench; a storefront else.
    for (const char* id : {"restaurant", "liquor", "kirana", "clothing", "hardware", "pharmacy",
                           "wholesale", "services"}) {
        // `presetId` is a string_view, so this compares characters and not pointers. The matching
        // id is itself returned as the icon name, so a new preset with its own icon must be added
        // to this list, and to the descriptions above for its own text.
        if (presetId == id) {
            return QString::fromLatin1(id);
        }
    }
    return QStringLiteral("store");
}

}  // namespace lumbrisk
