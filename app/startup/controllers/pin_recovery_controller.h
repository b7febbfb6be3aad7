#pragma once

#include <QString>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/controllers/pin_security.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// The recovery dialog's state: the owner's e-mail and password, a new PIN.
class PinRecoveryController : public ScreenController {
    Q_OBJECT
public:
    enum Input : int { emailInput, passwordInput, newPinInput, confirmInput };

    explicit PinRecoveryController(std::shared_ptr<PinSecurity> security,
                                   QObject* parent = nullptr);
    // The typed PINs and password are wiped once checked and when it goes.
    ~PinRecoveryController() override;

    QString email;
    QString password;
    QString newPin;
    QString confirmPin;

    bool sending() const { return _sending; }
    bool passwordHidden() const { return _passwordHidden; }
    const QString& rememberedEmail() const { return _rememberedEmail; }
    // "Account: " and the signed-in owner's e-mail, or "Not available".
    QString accountLine() const;
    void togglePasswordHidden();

    QCoro::Task<void> _loadSignedInEmail();
    QCoro::Task<void> _recoverPin();
    QCoro::Task<void> _sendPasswordResetEmail();

signals:
    // The e-mail field was filled with the signed-in owner's e-mail.
    void emailFilled();
    void recovered();
    void message(const QString& text);

private:
    void _wipeSecrets();
    std::shared_ptr<PinSecurity> _security;
    bool _sending = false;
    bool _passwordHidden = true;
    QString _rememberedEmail;
};

}  // namespace lumbrisk
