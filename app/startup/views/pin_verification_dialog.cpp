/*
 * Asks for the PIN and answers whether access is granted, either by a verified PIN or by a
 * completed PIN recovery. The field is mirrored into a controller, whose signals redraw the
 * dialog, return the focus or accept it. The forgot button opens the recovery dialog on top, and a
 * successful reset accepts this dialog as well. Both ways end in accept(), so show() need only
 * compare the result.
 */
#include "startup/views/pin_verification_dialog.h"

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

// The pointer is copied into _security before the body moves the parameter into the controller;
// _recoverPin needs it later.
PinVerificationDialog::PinVerificationDialog(std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QDialog(parent), _security(security) {
    setObjectName(QStringLiteral("pinVerificationDialog"));
    setWindowTitle(QStringLiteral("Enter PIN"));
    setMinimumWidth(380);
    _controller = new PinVerificationController(std::move(security), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pinDialogTitle(QStringLiteral("Enter PIN")));
    auto* line = new QLabel(QStringLiteral("Please verify your PIN to proceed"));
    line->setObjectName(QStringLiteral("pinPromptText"));
    layout->addWidget(line);
    _pin = makePinField(QStringLiteral("pinField"), QStringLiteral("PIN"), QString());
    layout->addWidget(_pin);
    _forgot = new QPushButton(glyphIcon(QStringLiteral("\u21BA")),
                              QStringLiteral("Forgot PIN? Reset with owner password"));
    _forgot->setObjectName(QStringLiteral("forgotPinButton"));
    // As none of the three buttons is auto-default, Enter in the field reaches only the
    // returnPressed handler and does not also click a button.
    _forgot->setAutoDefault(false);
    layout->addWidget(_forgot);
    _error = new ErrorLine(QStringLiteral("pinError"));
    layout->addWidget(_error);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(QStringLiteral("Cancel"));
    _cancel->setObjectName(QStringLiteral("pinCancel"));
    _cancel->setAutoDefault(false);
    _verify = new QPushButton(QStringLiteral("Verify"));
    _verify->setObjectName(QStringLiteral("pinVerify"));
    _verify->setAutoDefault(false);
    actions->addWidget(_cancel);
    actions->addWidget(_verify);
    layout->addLayout(actions);

    connect(_pin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { mirrorSecret(_controller->pin, text); });
    // Enter does not pass through the Verify button, so its disabled state gives no protection
    // here and busy() is tested instead.
    connect(_pin->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            detach(_controller->_verifyPin());
        }
    });
    connect(_verify, &QPushButton::clicked, this, [this] { detach(_controller->_verifyPin()); });
    connect(_cancel, &QPushButton::clicked, this, &PinVerificationDialog::reject);
    connect(_forgot, &QPushButton::clicked, this, [this] { detach(_recoverPin()); });
    connect(_controller, &PinVerificationController::changed, this, &PinVerificationDialog::_sync);
    connect(_controller, &PinVerificationController::verified, this, [this] { accept(); });
    // After a refusal the next PIN is typed into the field, enabled again by then.
    connect(_controller, &PinVerificationController::focusRequested, this,
            [this] { _pin->focusSoon(); });
    wipeSecretFieldsWhenFinished(this);
    _sync();
    _pin->focusSoon();
    // Runs last, because the task may emit signals before it first suspends and the connections
    // must be in place by then.
    detach(_controller->_loadAttemptStatus());
}

// While a check is running, Cancel, Escape and the window's close button have no effect; the
// dialog stays open until the controller is done.
void PinVerificationDialog::reject() {
    if (!_controller->busy()) {
        QDialog::reject();
    }
}

// Mirrors the controller into the widgets; during a check the field and all three buttons are off,
// including the way into recovery.
void PinVerificationDialog::_sync() {
    const bool busy = _controller->busy();
    syncSecretField(_pin->edit(), _controller->pin);
    _error->showError(_controller->error());
    for (QWidget* w : std::initializer_list<QWidget*>{_pin, _forgot, _cancel, _verify}) {
        w->setEnabled(!busy);
    }
    setBusyButton(_verify, busy, QStringLiteral("Verify"), QString());
}

// Does nothing during a PIN check or while a recovery dialog is already open, so two recoveries
// cannot overlap.
QCoro::Task<void> PinVerificationDialog::_recoverPin() {
    if (_controller->busy() || _recovering) {
        co_return;
    }
    // _security is passed as a copy, so recovery can be opened again after a cancelled attempt. A
    // true answer also means this dialog still exists; after false no member is touched, since the
    // dialog may be gone.
    auto recovery = recoverPinOver(this, _security, _recovering);
    if (co_await recovery) {
        // The reset stored the new PIN and cleared the lockout: access is granted.
        showSnackBar(snackHost(this), QStringLiteral("PIN reset successful. Access granted."),
                     4000);
        // Finishes with the same result as a verified PIN, so the caller of show() sees no
        // difference.
        accept();
    }
}

QCoro::Task<bool> PinVerificationDialog::show(QWidget* context,
                                              std::shared_ptr<PinSecurity> security) {
    QPointer<PinVerificationDialog> dialog(new PinVerificationDialog(std::move(security), context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(dialog);
    const std::optional<int> result = co_await dialogFinished(dialog);
    // Cancel and an empty result both give false.
    co_return result == QDialog::Accepted;
}

}  // namespace lumbrisk
