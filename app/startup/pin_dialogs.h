#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "account/security_service.h"

class QLabel;
class QPushButton;

namespace lumbrisk {

struct AppContext;
class ErrorLine;
class FormField;

// The PIN operations the PIN screens use. Each one is SecurityService's;
// tests replace single operations.
class PinSecurity {
public:
    // `service` must outlive this.
    explicit PinSecurity(SecurityService& service) : _service(service) {}
    virtual ~PinSecurity() = default;

    virtual QCoro::Task<bool> setupPin(std::string pin);
    virtual QCoro::Task<PinAttemptResult> getPinAttemptStatus();
    virtual QCoro::Task<PinAttemptResult> verifyPinAttempt(std::string pin);
    virtual QCoro::Task<bool> changePin(std::string currentPin, std::string newPin);
    virtual QCoro::Task<PinRecoveryResult> resetPinWithStoreCredentials(std::string email,
                                                                        std::string password,
                                                                        std::string newPin);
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

// The PIN prompt's state: attempts counted by the service, lockout texts.
class PinVerificationController : public QObject {
    Q_OBJECT
public:
    explicit PinVerificationController(std::shared_ptr<PinSecurity> security,
                                       QObject* parent = nullptr);

    QString pin;
    const QString& error() const { return _error; }
    bool busy() const { return _busy; }

    QCoro::Task<void> _loadAttemptStatus();
    QCoro::Task<void> _verifyPin();

    // "Too many failed attempts. Try again in N minute(s)." for the time left.
    static QString _lockoutMessage(std::chrono::microseconds remaining);

signals:
    void changed();
    void verified();

private:
    void _setError(const QString& text);

    std::shared_ptr<PinSecurity> _security;
    QString _error;
    bool _busy = false;
};

// The recovery dialog's state: the owner's e-mail and password, a new PIN.
class PinRecoveryController : public QObject {
    Q_OBJECT
public:
    explicit PinRecoveryController(std::shared_ptr<PinSecurity> security,
                                   QObject* parent = nullptr);

    QString email;
    QString password;
    QString newPin;
    QString confirmPin;

    const QString& error() const { return _error; }
    bool busy() const { return _busy; }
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
    void changed();
    // The e-mail field was filled with the signed-in owner's e-mail.
    void emailFilled();
    void recovered();
    void message(const QString& text);

private:
    void _setError(const QString& text);

    std::shared_ptr<PinSecurity> _security;
    QString _error;
    bool _busy = false;
    bool _sending = false;
    bool _passwordHidden = true;
    QString _rememberedEmail;
};

// The change dialog's state.
class ChangePinController : public QObject {
    Q_OBJECT
public:
    explicit ChangePinController(std::shared_ptr<PinSecurity> security, QObject* parent = nullptr);

    QString currentPin;
    QString newPin;
    QString confirmPin;
    const QString& error() const { return _error; }
    bool busy() const { return _busy; }

    QCoro::Task<void> _changePin();

signals:
    void changed();
    void pinChanged();

private:
    void _setError(const QString& text);

    std::shared_ptr<PinSecurity> _security;
    QString _error;
    bool _busy = false;
};

// The PIN prompt. Answers true after a verified PIN or a PIN reset, false on
// Cancel. A click outside does not close it.
class PinVerificationDialog : public QDialog {
    Q_OBJECT
public:
    explicit PinVerificationDialog(std::shared_ptr<PinSecurity> security,
                                   QWidget* parent = nullptr);

    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<PinSecurity> security);

    PinVerificationController* controller() const { return _controller; }
    QCoro::Task<void> _recoverPin();

public slots:
    void reject() override;

private:
    void _sync();

    std::shared_ptr<PinSecurity> _security;
    PinVerificationController* _controller;
    bool _recovering = false;
    FormField* _pin;
    QPushButton* _forgot;
    ErrorLine* _error;
    QPushButton* _cancel;
    QPushButton* _verify;
};

// "Forgot PIN?": the owner proves the store's account and sets a new PIN.
// Answers true after a successful reset, false on Cancel.
class PinRecoveryDialog : public QDialog {
    Q_OBJECT
public:
    explicit PinRecoveryDialog(std::shared_ptr<PinSecurity> security, QWidget* parent = nullptr);

    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<PinSecurity> security);

    PinRecoveryController* controller() const { return _controller; }

public slots:
    void reject() override;

private:
    void _sync();

    PinRecoveryController* _controller;
    QLabel* _account;
    FormField* _email;
    FormField* _password;
    FormField* _newPin;
    FormField* _confirmPin;
    ErrorLine* _error;
    QPushButton* _resetPassword;
    QPushButton* _cancel;
    QPushButton* _resetPin;
};

// "Change PIN", opened from the token home's settings. Escape or Cancel
// closes it without a change.
class ChangePinDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePinDialog(std::shared_ptr<PinSecurity> security, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<PinSecurity> security);

    ChangePinController* controller() const { return _controller; }
    QCoro::Task<void> _recoverPin();

public slots:
    void reject() override;

private:
    void _sync();

    std::shared_ptr<PinSecurity> _security;
    ChangePinController* _controller;
    bool _recovering = false;
    FormField* _current;
    QPushButton* _forgot;
    FormField* _newPin;
    FormField* _confirmPin;
    ErrorLine* _error;
    QPushButton* _cancel;
    QPushButton* _save;
};

}  // namespace lumbrisk
