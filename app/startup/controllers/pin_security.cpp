/*
 * Passes the PIN operations on to SecurityService, so the controllers depend on a class whose
 * single operations can be overridden. The forwarding methods are plain functions, not coroutines:
 * they move their arguments on and return the service's own task, which the caller awaits.
 */
#include "startup/controllers/pin_security.h"

#include "startup/controllers/app_context.h"

namespace lumbrisk {

QCoro::Task<bool> PinSecurity::setupPin(SecretText pin) {
    return _service.setupPin(std::move(pin));
}

QCoro::Task<PinAttemptResult> PinSecurity::getPinAttemptStatus() {
    return _service.getPinAttemptStatus();
}

QCoro::Task<PinAttemptResult> PinSecurity::verifyPinAttempt(SecretText pin) {
    return _service.verifyPinAttempt(std::move(pin));
}

QCoro::Task<bool> PinSecurity::changePin(SecretText currentPin, SecretText newPin) {
    return _service.changePin(std::move(currentPin), std::move(newPin));
}

QCoro::Task<PinRecoveryResult> PinSecurity::resetPinWithStoreCredentials(std::string email,
                                                                         SecretText password,
                                                                         SecretText newPin) {
    return _service.resetPinWithStoreCredentials(std::move(email), std::move(password),
                                                 std::move(newPin));
}

QCoro::Task<std::optional<std::string>> PinSecurity::sendPasswordResetForStoreEmail(
    std::string email) {
    return _service.sendPasswordResetForStoreEmail(std::move(email));
}

QCoro::Task<std::optional<std::string>> PinSecurity::getSignedInEmailAsync() {
    return _service.getSignedInEmailAsync();
}

// The result refers to `app.security` and does not own it, so `app` must outlive each holder of
// the pointer.
std::shared_ptr<PinSecurity> productionPinSecurity(AppContext& app) {
    return std::make_shared<PinSecurity>(app.security);
}

// Rethrows the error to learn its type, so `error` must not be null. A std::runtime_error("disk
// full") gives "Error: disk full"; a thrown value outside std::exception gives the fixed text.
QString pinErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error: unknown error");
    }
}

}  // namespace lumbrisk
