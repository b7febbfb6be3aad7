#pragma once

#include <QDialog>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/controllers/pin_verification_controller.h"

class QPushButton;

namespace lumbrisk {

class ErrorLine;
class FormField;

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

}  // namespace lumbrisk
