#pragma once

#include <QDialog>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/controllers/pin_recovery_controller.h"

class QLabel;
class QPushButton;

namespace lumbrisk {

class ErrorLine;
class FormField;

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

// Opens the recovery dialog over another PIN dialog. `recovering`, a member
// of `owner`, is set while it is open and cleared when it closes. True only
// after a successful reset, and only while `owner` still exists.
QCoro::Task<bool> recoverPinOver(QDialog* owner, std::shared_ptr<PinSecurity> security,
                                 bool& recovering);

}  // namespace lumbrisk
