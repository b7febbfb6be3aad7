#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "account/security_service.h"

namespace lumbrisk {

struct AppContext;

// The PIN operations the PIN screens use. Each one is SecurityService's;
// tests replace single operations.
class PinSecurity {
public:
    // `service` must outlive this.
    explicit PinSecurity(SecurityService& service) : _service(service) {}
    virtual ~PinSecurity() = default;

    virtual QCoro::Task<bool> setupPin(SecretText pin);
    virtual QCoro::Task<PinAttemptResult> getPinAttemptStatus();
    virtual QCoro::Task<PinAttemptResult> verifyPinAttempt(SecretText pin);
    virtual QCoro::Task<bool> changePin(SecretText currentPin, SecretText newPin);
    virtual QCoro::Task<PinRecoveryResult> resetPinWithStoreCredentials(std::string email,
                                                                        SecretText password,
                                                                        SecretText newPin);
    virtual QCoro::Task<std::optional<std::string>> sendPasswordResetForStoreEmail(
        std::string email);
    virtual QCoro::Task<std::optional<std::string>> getSignedInEmailAsync();

private:
    SecurityService& _service;
};

// The PIN operations of `app`'s security service.
std::shared_ptr<PinSecurity> productionPinSecurity(AppContext& app);

// "Error: " and the text of what a service threw.
QString pinErrorText(std::exception_ptr error);

// The texts the PIN checks share.
inline const QString kEmptyPinText = QStringLiteral("PIN cannot be empty");
inline const QString kBadPinText = QStringLiteral("PIN must be exactly 4 digits");
inline const QString kPinsDifferText = QStringLiteral("New PINs do not match");

}  // namespace lumbrisk
