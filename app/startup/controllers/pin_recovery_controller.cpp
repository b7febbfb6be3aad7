/*
 * Resets a PIN after the store owner's e-mail and password are checked, or asks for a password
 * reset e-mail. Neither request starts while the other is running. Each reads the public text
 * fields, awaits PinSecurity through guard() and reports by a signal or by an error text. If the
 * controller goes during a wait, ControllerGone ends the coroutine before any member is touched
 * again.
 */
#include "startup/controllers/pin_recovery_controller.h"

#include "ui/base/qt_text.h"
#include "ui/base/secret_qt_text.h"

namespace lumbrisk {

PinRecoveryController::PinRecoveryController(std::shared_ptr<PinSecurity> security, QObject* parent)
    : ScreenController(parent), _security(std::move(security)) {}

PinRecoveryController::~PinRecoveryController() {
    _wipeSecrets();
}

// Emits nothing, so the destructor can use it as well; _recoverPin() emits changed() itself after
// a reply.
void PinRecoveryController::_wipeSecrets() {
    wipeSecret(password);
    wipeSecret(newPin);
    wipeSecret(confirmPin);
}

QString PinRecoveryController::accountLine() const {
    return QStringLiteral("Account: ") +
           (_rememberedEmail.isEmpty() ? QStringLiteral("Not available") : _rememberedEmail);
}

void PinRecoveryController::togglePasswordHidden() {
    _passwordHidden = !_passwordHidden;
    emit changed();
}

QCoro::Task<void> PinRecoveryController::_loadSignedInEmail() {
    // The local copy keeps the service object alive through the wait, even if this controller is
    // destroyed meanwhile.
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        const std::optional<std::string> signedIn =
            co_await guard(security->getSignedInEmailAsync());
        // With nobody signed in this becomes empty, and accountLine() then says "Not available".
        _rememberedEmail = signedIn ? qtext(*signedIn) : QString();
        // What the user typed meanwhile is kept.
        if (signedIn && trimmedUtf8(email).empty()) {
            email = _rememberedEmail;
            emit emailFilled();
        }
        emit changed();
    } catch (...) {
    }
}

QCoro::Task<void> PinRecoveryController::_recoverPin() {
    if (busy() || _sending) {
        co_return;
    }
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        setError(QString());
        const std::string ownerEmail = trimmedUtf8(email);
        // Both PIN entries are trimmed before they are compared, so "1234 " and "1234" match. The
        // password is passed on untrimmed.
        SecretText pin = secretUtf8(newPin).trimmed();
        if (ownerEmail.empty() || ownerEmail.find('@') == std::string::npos) {
            refuse(QStringLiteral("Enter the store owner email address."), emailInput);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(pin.view())) {
            refuse(kBadPinText, newPinInput);
            co_return;
        }
        if (secretUtf8(confirmPin).trimmed().view() != pin.view()) {
            refuse(kPinsDifferText, confirmInput);
            co_return;
        }
        PinRecoveryResult result;
        {
            // The inner block ends the busy state before the outcome is reported, so a handler of
            // recovered() finds the controller idle.
            const BusyScope working(this);
            result = co_await guard(security->resetPinWithStoreCredentials(
                ownerEmail, secretUtf8(password), std::move(pin)));
        }
        // A reply of either kind empties the secrets. The refusals above return earlier and keep
        // the entries for correction.
        _wipeSecrets();
        emit changed();
        if (result.ok) {
            emit recovered();
        } else {
            // The owner's account was not proven: the password is typed again.
            refuse(result.message ? qtext(*result.message) : QStringLiteral("Unable to reset PIN."),
                   passwordInput);
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        _wipeSecrets();
        refuse(pinErrorText(std::current_exception()), passwordInput);
    }
}

QCoro::Task<void> PinRecoveryController::_sendPasswordResetEmail() {
    if (busy() || _sending) {
        co_return;
    }
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        std::optional<std::string> failure;
        {
            setError(QString());
            const FlagScope sendingNow(this, _sending, true);
            failure = co_await guard(security->sendPasswordResetForStoreEmail(utf8(email)));
        }
        // A value is the text of a failure; an absent one means the request went through.
        if (failure) {
            refuse(qtext(*failure), emailInput);
        } else {
            emit message(QStringLiteral(
                "Reset email sent. If you do not see it, check your spam/junk folder or add our "
                "email to your contacts."));
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        setError(pinErrorText(std::current_exception()));
    }
}

}  // namespace lumbrisk
