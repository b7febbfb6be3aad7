/*
 * Pairs a form of widgets with a controller that holds the typed PINs and carries out the change;
 * the dialog passes text, focus and busy state between the two.
 */
#pragma once

#include <QDialog>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/controllers/change_pin_controller.h"

class QPushButton;

namespace lumbrisk {

class ErrorLine;
class FormField;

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

    // Kept beside the controller's own pointer because _recoverPin needs it too.
    std::shared_ptr<PinSecurity> _security;
    ChangePinController* _controller;
    // Tested by _recoverPin so that two recoveries cannot overlap.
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
