/*
 * Builds the PIN change form and ties its three secret fields to a controller that holds the typed
 * values, the busy state and the error. Typing flows from the fields into the controller; the
 * controller's changed signal flows back through _sync, which updates the fields, shows the error
 * and locks the form while busy. A finished change or a successful recovery closes the dialog and
 * leaves a snack bar on its host.
 */
#include "startup/views/change_pin_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "startup/views/pin_dialog_parts.h"
#include "startup/views/pin_recovery_dialog.h"
#include "ui/base/secret_qt_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/secret_field.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

ChangePinDialog::ChangePinDialog(std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QDialog(parent), _security(security) {
    setObjectName(QStringLiteral("changePinDialog"));
    setWindowTitle(QStringLiteral("Change PIN"));
    setMinimumWidth(380);
    // The initialiser list has already copied the pointer into _security for the recovery path, so
    // the parameter can be moved from here.
    _controller = new ChangePinController(std::move(security), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pinDialogTitle(QStringLiteral("Change PIN")));
    _current =
        makePinField(QStringLiteral("changeCurrentPin"), QStringLiteral("Current PIN"), QString());
    layout->addWidget(_current);
    _forgot = new QPushButton(QStringLiteral("Forgot current PIN?"));
    _forgot->setObjectName(QStringLiteral("forgotCurrentPinButton"));
    _forgot->setFlat(true);
    _forgot->setAutoDefault(false);
    layout->addWidget(_forgot, 0, Qt::AlignRight);
    _newPin = makePinField(QStringLiteral("changeNewPin"), QStringLiteral("New PIN"), QString());
    _confirmPin = makePinField(QStringLiteral("changeConfirmPin"),
                               QStringLiteral("Confirm New PIN"), QString());
    layout->addWidget(_newPin);
    layout->addWidget(_confirmPin);
    _error = new ErrorLine(QStringLiteral("changePinError"));
    layout->addWidget(_error);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(QStringLiteral("Cancel"));
    _cancel->setObjectName(QStringLiteral("changeCancel"));
    _save = new QPushButton(QStringLiteral("Save"));
    _save->setObjectName(QStringLiteral("changeSave"));
    for (QPushButton* b : {_cancel, _save}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a PIN
        // field would then click one of them.
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    layout->addLayout(actions);

    connect(_current->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->currentPin, t); });
    connect(_newPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->newPin, t); });
    connect(_confirmPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->confirmPin, t); });
    connect(_save, &QPushButton::clicked, this, [this] { detach(_controller->_changePin()); });
    connect(_cancel, &QPushButton::clicked, this, &ChangePinDialog::reject);
    connect(_forgot, &QPushButton::clicked, this, [this] { detach(_recoverPin()); });
    connect(_controller, &ChangePinController::changed, this, &ChangePinDialog::_sync);
    connect(_controller, &ChangePinController::focusRequested, this, [this](int input) {
        if (input == ChangePinController::currentInput) {
            _current->focusSoon();
        } else if (input == ChangePinController::newPinInput) {
            _newPin->focusSoon();
        } else {
            // Any other value lands here, so an input added to the controller needs its own branch
            // above.
            _confirmPin->focusSoon();
        }
    });
    connect(_controller, &ChangePinController::pinChanged, this, [this] {
        // The host is looked up while the dialog is still open, because the message is shown after
        // accept() has closed it.
        QWidget* host = snackHost(this);
        accept();
        showSnackBar(host, QStringLiteral("PIN changed successfully"), 4000);
    });
    wipeSecretFieldsWhenFinished(this);
    _sync();
    _current->focusSoon();
}

// Escape, Cancel and the window's close button all arrive here, so none of them can dismiss the
// dialog while the controller is busy. accept() does not pass through this check.
void ChangePinDialog::reject() {
    if (!_controller->busy()) {
        QDialog::reject();
    }
}

void ChangePinDialog::_sync() {
    const bool busy = _controller->busy();
    syncSecretField(_current->edit(), _controller->currentPin);
    syncSecretField(_newPin->edit(), _controller->newPin);
    syncSecretField(_confirmPin->edit(), _controller->confirmPin);
    _error->showError(_controller->error());
    for (QWidget* w :
         std::initializer_list<QWidget*>{_current, _forgot, _newPin, _confirmPin, _cancel, _save}) {
        // Cancel is disabled with the rest, in line with reject() refusing to close while busy.
        w->setEnabled(!busy);
    }
    setBusyButton(_save, busy, QStringLiteral("Save"), QString());
}

QCoro::Task<void> ChangePinDialog::_recoverPin() {
    // This method is public, so it checks for itself instead of relying on the disabled button. A
    // second call during a recovery returns without opening anything.
    if (_controller->busy() || _recovering) {
        co_return;
    }
    auto recovery = recoverPinOver(this, _security, _recovering);
    // A false result leaves this dialog open, so the user can still type the current PIN.
    if (co_await recovery) {
        QWidget* host = snackHost(this);
        accept();
        showSnackBar(host, QStringLiteral("PIN reset successful."), 4000);
    }
}

// The task completes when the dialog has finished and carries no result. The dialog deletes itself
// on close, and the QPointer then becomes null instead of dangling.
QCoro::Task<void> ChangePinDialog::show(QWidget* context, std::shared_ptr<PinSecurity> security) {
    QPointer<ChangePinDialog> dialog(new ChangePinDialog(std::move(security), context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(dialog);
    co_await dialogFinished(dialog);
}

}  // namespace lumbrisk
