#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_admin_control.h"
#include "dashboard/controller/dashboard_ports.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/form_field.h"

namespace lumbrisk {

// "Admin PIN Required": the PIN field, the reset button and Cancel/Unlock.
// Unlock checks the entry through the request's `verify` (the dashboard's
// Admin Control: lock-out and rehash included); the reset button runs its
// `reset`. Accepted after a right PIN or a reset; rejected by Cancel.
class AdminPinDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminPinDialog(AdminPinRequest request, QWidget* parent = nullptr);

    FormField* pinField() const { return _pin; }
    bool isBusy() const { return _busy; }

private:
    QCoro::Task<void> _verify();
    QCoro::Task<void> _recoverPin();
    void _setBusy(bool busy);

    AdminPinRequest _request;
    FormField* _pin;
    ErrorLine* _error;
    QPushButton* _reset;
    QPushButton* _cancel;
    QPushButton* _unlock;
    bool _busy = false;
};

// "Reset Admin PIN": the owner's e-mail and password, the new PIN twice.
// Submit hands the four fields to the request's `submit`; its error stays
// on the dialog, which closes accepted once it answers none.
class AdminPinRecoveryDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminPinRecoveryDialog(AdminPinResetRequest request, QWidget* parent = nullptr);

    FormField* emailField() const { return _email; }
    FormField* passwordField() const { return _password; }
    FormField* newPinField() const { return _newPin; }
    FormField* confirmField() const { return _confirm; }
    QString errorText() const { return _error->text(); }
    bool isBusy() const { return _busy; }

    QCoro::Task<void> _submit();

private:
    void _setBusy(bool busy);
    void _showError(const std::string& text);

    AdminPinResetRequest _request;
    FormField* _email;
    FormField* _password;
    FormField* _newPin;
    FormField* _confirm;
    QAction* _eye;
    QLabel* _error;
    QPushButton* _cancel;
    QPushButton* _submitButton;
    bool _busy = false;
    bool _passwordHidden = true;
};

// The two dialogs as the dashboard's UI port asks them: true for a right PIN
// (or a reset), false for Cancel or when the dialog goes.
QCoro::Task<bool> askAdminPin(QWidget* parent, AdminPinRequest request);
QCoro::Task<bool> askAdminPinReset(QWidget* parent, AdminPinResetRequest request);

}  // namespace lumbrisk
