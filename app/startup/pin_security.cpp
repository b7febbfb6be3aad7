/*
 * Passes each PIN operation on to the SecurityService function of the same name, and turns a
 * caught exception into text that can be shown.
 */
#include "startup/pin_security.h"

namespace lumbrisk {

// Not a coroutine itself: the string is moved into the call and the service's own task is
// returned, so the caller awaits that task directly.
QCoro::Task<bool> PinSecurity::setupPin(std::string pin) {
    return SecurityService::setupPin(std::move(pin));
}

QCoro::Task<PinAttemptResult> PinSecurity::getPinAttemptStatus() {
    return SecurityService::getPinAttemptStatus();
}

QCoro::Task<PinAttemptResult> PinSecurity::verifyPinAttempt(std::string pin) {
    return SecurityService::verifyPinAttempt(std::move(pin));
}

QCoro::Task<bool> PinSecurity::changePin(std::string currentPin, std::string newPin) {
    return SecurityService::changePin(std::move(currentPin), std::move(newPin));
}

QCoro::Task<PinRecoveryResult> PinSecurity::resetPinWithStoreCredentials(std::string email,
                                                                         std::string password,
                                                                         std::string newPin) {
    return SecurityService::resetPinWithStoreCredentials(std::move(email), std::move(password),
                                                         std::move(newPin));
}

QCoro::Task<std::optional<std::string>> PinSecurity::sendPasswordResetForStoreEmail(
    std::string email) {
    return SecurityService::sendPasswordResetForStoreEmail(std::move(email));
}

QCoro::Task<std::optional<std::string>> PinSecurity::getSignedInEmailAsync() {
    return SecurityService::getSignedInEmailAsync();
}

std::shared_ptr<PinSecurity> productionPinSecurity() {
    // Built on the first call and kept until the program exits, so later calls share the same
    // object.
    static const std::shared_ptr<PinSecurity> security = std::make_shared<PinSecurity>();
    return security;
}

// `error` must hold an exception, since rethrowing a null pointer is undefined.
QString pinErrorText(std::exception_ptr error) {
    try {
        // Rethrowing lets the handlers below pick by type; a std::runtime_error("timeout") gives
        // "Error: timeout".
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        // Reached for thrown values not derived from std::exception, such as an int, which have no
        // what() to read.
        return QStringLiteral("Error: unknown error");
    }
}

}  // namespace lumbrisk
