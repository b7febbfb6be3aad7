/*
 * Shows a form that checks the store account and sets a new PIN, while a controller holds the
 * values and does the work. Edits in the fields are mirrored into the controller, and its signals
 * come back to redraw the form, fill in the email, move the focus, show a message or close the
 * dialog. show() opens the dialog and waits for its result; recoverPinOver() does so on top of
 * another dialog and copes with that dialog being destroyed meanwhile.
 */
#include "startup/views/pin_recovery_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "startup/views/pin_dialog_parts.h"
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

PinRecoveryDialog::PinRecoveryDialog(std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("pinRecoveryDialog"));
    setWindowTitle(QStringLiteral("Forgot PIN?"));
    setMinimumWidth(420);
    _controller = new PinRecoveryController(std::move(security), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pinDialogTitle(QStringLiteral("Forgot PIN?")));
    auto* text = new QLabel(QStringLiteral("Verify your store account password to set a new PIN."));
    text->setObjectName(QStringLiteral("recoveryText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    _account = new QLabel;
    _account->setObjectName(QStringLiteral("recoveryAccount"));
    setRole(_account, "small");
    layout->addWidget(_account);
    _email = new FormField(QStringLiteral("recoveryEmail"), QStringLiteral("Store owner email"),
                           QStringLiteral("\u2709"));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _password = new FormField(QStringLiteral("recoveryPassword"), QStringLiteral("Store Password"),
                              QStringLiteral("key"));
    _newPin = makePinField(QStringLiteral("recoveryNewPin"), QStringLiteral("New PIN"), QString());
    _confirmPin = makePinField(QStringLiteral("recoveryConfirmPin"),
                               QStringLiteral("Confirm New PIN"), QString());
    layout->addWidget(_email);
    layout->addWidget(_password);
    layout->addWidget(_newPin);
    layout->addWidget(_confirmPin);
    _error = new ErrorLine(QStringLiteral("recoveryError"));
    layout->addWidget(_error);
    auto* actions = new QHBoxLayout;
    _resetPassword = new QPushButton(QStringLiteral("Reset Password"));
    _resetPassword->setObjectName(QStringLiteral("recoveryResetPassword"));
    _cancel = new QPushButton(QStringLiteral("Cancel"));
    _cancel->setObjectName(QStringLiteral("recoveryCancel"));
    _resetPin = new QPushButton(QStringLiteral("Reset PIN"));
    _resetPin->setObjectName(QStringLiteral("recoveryResetPin"));
    for (QPushButton* b : {_resetPassword, _cancel, _resetPin}) {
        // Without this, Enter in a field would click one of these buttons, since QDialog makes its
        // push buttons auto-default.
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    // Index 1 puts the stretch after Reset Password, so that button stays left while Cancel and
    // Reset PIN move to the right.
    actions->insertStretch(1);
    layout->addLayout(actions);

    connect(_password->addPasswordToggle(), &QAction::triggered, _controller,
            &PinRecoveryController::togglePasswordHidden);
    connect(_email->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->email = t; });
    connect(_password->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->password, t); });
    connect(_newPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->newPin, t); });
    connect(_confirmPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->confirmPin, t); });
    connect(_resetPin, &QPushButton::clicked, this, [this] { detach(_controller->_recoverPin()); });
    connect(_resetPassword, &QPushButton::clicked, this,
            [this] { detach(_controller->_sendPasswordResetEmail()); });
    connect(_cancel, &QPushButton::clicked, this, &PinRecoveryDialog::reject);
    connect(_controller, &PinRecoveryController::changed, this, &PinRecoveryDialog::_sync);
    // The email has its own signal because _sync leaves that field alone. Filling the field fires
    // textChanged, which only writes the same text back to the controller.
    connect(_controller, &PinRecoveryController::emailFilled, this,
            [this] { syncText(_email->edit(), _controller->email); });
    connect(_controller, &PinRecoveryController::recovered, this, [this] { accept(); });
    connect(_controller, &PinRecoveryController::focusRequested, this, [this](int input) {
        switch (input) {
            case PinRecoveryController::emailInput:
                _email->focusSoon();
                break;
            case PinRecoveryController::passwordInput:
                _password->focusSoon();
                break;
            case PinRecoveryController::newPinInput:
                _newPin->focusSoon();
                break;
            default:
                _confirmPin->focusSoon();
                break;
        }
    });
    connect(_controller, &PinRecoveryController::message, this,
            [this](const QString& text) { showSnackBar(snackHost(this), text, 4000); });
    wipeSecretFieldsWhenFinished(this);
    _sync();
    _email->focusSoon();
    // Started last: a QCoro task runs at once up to its first suspension, so the connections above
    // must already be there to catch its signals.
    detach(_controller->_loadSignedInEmail());
}

// Cancel, Escape and the window's close button all end up here, so none of them closes the dialog
// during a reset or while the email is being sent. A successful reset closes through accept(),
// which this check does not hold back.
void PinRecoveryDialog::reject() {
    if (!_controller->busy() && !_controller->sending()) {
        QDialog::reject();
    }
}

// Redraws the form from the controller and can run any number of times. The secrets are copied
// from the controller to the fields, so a value it clears disappears from the screen too.
void PinRecoveryDialog::_sync() {
    const PinRecoveryController& c = *_controller;
    _account->setText(c.accountLine());
    syncSecretField(_password->edit(), c.password);
    syncSecretField(_newPin->edit(), c.newPin);
    syncSecretField(_confirmPin->edit(), c.confirmPin);
    _password->setPasswordHidden(c.passwordHidden());
    _error->showError(c.error());
    // Only a PIN reset locks the fields. While just the reset email is being sent, busy() is false
    // and they stay editable.
    for (QWidget* w : std::initializer_list<QWidget*>{_email, _password, _newPin, _confirmPin}) {
        w->setEnabled(!c.busy());
    }
    const bool working = c.busy() || c.sending();
    _cancel->setEnabled(!working);
    setBusyButton(_resetPin, c.busy(), QStringLiteral("Reset PIN"), QString());
    setBusyButton(_resetPassword, c.sending(), QStringLiteral("Reset Password"), QString());
    // Set after setBusyButton so that `working` decides for both buttons. With busy() false and
    // sending() true, Reset PIN would otherwise not be held back by its own flag.
    _resetPin->setEnabled(!working);
    _resetPassword->setEnabled(!working);
}

QCoro::Task<bool> PinRecoveryDialog::show(QWidget* context, std::shared_ptr<PinSecurity> security) {
    QPointer<PinRecoveryDialog> dialog(new PinRecoveryDialog(std::move(security), context));
    // The dialog deletes itself once closed, so the answer is taken from the awaited result and
    // not read from the dialog afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(dialog);
    const std::optional<int> result = co_await dialogFinished(dialog);
    // An empty result compares unequal to Accepted and so counts as not reset.
    co_return result == QDialog::Accepted;
}

QCoro::Task<bool> recoverPinOver(QDialog* owner, std::shared_ptr<PinSecurity> security,
                                 bool& recovering) {
    // The owner can be destroyed while this coroutine is suspended; the guarded pointer then turns
    // null.
    const QPointer<QDialog> self(owner);
    // Set before the first suspension, so a caller that tests the flag already sees it on a second
    // click.
    recovering = true;
    bool reset = false;
    try {
        reset = co_await PinRecoveryDialog::show(owner, std::move(security));
    } catch (...) {
        // Closed without a reset.
    }
    // `recovering` is a member of the owner, so once the owner is gone the write below would touch
    // freed memory.
    if (!self) {
        co_return false;
    }
    recovering = false;
    co_return reset;
}

}  // namespace lumbrisk
