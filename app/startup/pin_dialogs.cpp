/*
 * Runs three PIN dialogs, for asking, recovering and changing a PIN, each paired with a controller
 * that holds the typed text, the error and the busy flag. A dialog copies its fields into the
 * controller as they change, and a button starts a controller coroutine that tests the input,
 * calls PinSecurity and answers by signals. On `changed` the dialog redraws itself in `_sync`; on
 * success it accepts, and its static `show` resumes. The prompt and the change dialog can open the
 * recovery dialog, and a successful recovery closes them too. A dialog may go during a call, so
 * the coroutines test a QPointer after the wait before touching members.
 */
#include "startup/pin_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "startup/app_context.h"
#include "startup/form_parts.h"
#include "ui/dialogs.h"

namespace lumbrisk {
namespace {

// Shared by the controllers so that the same refusal reads the same in each dialog.
const QString kEmptyPin = QStringLiteral("PIN cannot be empty");
const QString kBadPin = QStringLiteral("PIN must be exactly 4 digits");
const QString kPinsDiffer = QStringLiteral("New PINs do not match");

QLabel* dialogTitle(const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("dialogTitle"));
    return title;
}

// Where a snack bar goes once a dialog has closed: its opener's window.
QWidget* snackHost(QDialog* dialog) {
    // A dialog opened without a parent serves as its own host, so the result is not null.
    return dialog->parentWidget() ? dialog->parentWidget() : dialog;
}

// Writing an equal text back would still move the cursor to the end and drop the selection and
// undo history, so a redraw while the user types must leave the field alone.
void syncText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) {
        edit->setText(text);
    }
}

}  // namespace

// The methods of PinSecurity pass straight through to the service, moving their strings along. The
// controllers below make their account and PIN calls through this class; only the format test goes
// to SecurityService directly.
QCoro::Task<bool> PinSecurity::setupPin(std::string pin) {
    return _service.setupPin(std::move(pin));
}

QCoro::Task<PinAttemptResult> PinSecurity::getPinAttemptStatus() {
    return _service.getPinAttemptStatus();
}

QCoro::Task<PinAttemptResult> PinSecurity::verifyPinAttempt(std::string pin) {
    return _service.verifyPinAttempt(std::move(pin));
}

QCoro::Task<bool> PinSecurity::changePin(std::string currentPin, std::string newPin) {
    return _service.changePin(std::move(currentPin), std::move(newPin));
}

QCoro::Task<PinRecoveryResult> PinSecurity::resetPinWithStoreCredentials(std::string email,
                                                                         std::string password,
                                                                         std::string newPin) {
    return _service.resetPinWithStoreCredentials(std::move(email), std::move(password),
                                                 std::move(newPin));
}

// As the recovery controller reads it, no value means the email was sent, and a text is the reason
// it was not.
QCoro::Task<std::optional<std::string>> PinSecurity::sendPasswordResetForStoreEmail(
    std::string email) {
    return _service.sendPasswordResetForStoreEmail(std::move(email));
}

QCoro::Task<std::optional<std::string>> PinSecurity::getSignedInEmailAsync() {
    return _service.getSignedInEmailAsync();
}

std::shared_ptr<PinSecurity> productionPinSecurity(AppContext& app) {
    return std::make_shared<PinSecurity>(app.security);
}

// Rethrows the stored exception to learn its type. A standard exception gives its own message,
// read as UTF-8; anything else gets a fixed text, so the user sees a line in either case.
QString pinErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error: unknown error");
    }
}

// --- PIN prompt ---------------------------------------------------------------

PinVerificationController::PinVerificationController(std::shared_ptr<PinSecurity> security,
                                                     QObject* parent)
    : QObject(parent), _security(std::move(security)) {}

void PinVerificationController::_setError(const QString& text) {
    _error = text;
    emit changed();
}

QString PinVerificationController::_lockoutMessage(std::chrono::microseconds remaining) {
    // Cuts the time to whole seconds but keeps at least 1, then rounds up to minutes. With 0 left,
    // (1 + 59) / 60 gives "1 minute"; 61 seconds give 120 / 60, so "2 minutes"; 300 seconds give
    // 359 / 60, so "5 minutes".
    const std::int64_t seconds = std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(remaining).count());
    const std::int64_t minutes = (seconds + 59) / 60;
    return QStringLiteral("Too many failed attempts. Try again in %1 %2.")
        .arg(minutes)
        .arg(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
}

// Shows an existing lockout as soon as the prompt opens, before a PIN is tried. It does not set
// the busy flag, so the user can type and verify while it runs.
QCoro::Task<void> PinVerificationController::_loadAttemptStatus() {
    const QPointer<PinVerificationController> self(this);
    // A local share keeps the security object alive through the wait even if the controller is
    // deleted meanwhile.
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        const PinAttemptResult status = co_await security->getPinAttemptStatus();
        // When there is no lockout the error is left as it is, since a verification may have set
        // one in the meantime.
        if (self && status.lockedOut) {
            _setError(_lockoutMessage(status.lockoutRemaining));
        }
    } catch (...) {
        // The prompt still works; Verify reports what goes wrong.
    }
}

// Tests the input locally first, so an empty or misformed PIN never reaches the service. Then it
// makes one attempt and turns the result into a signal or an error text. A second call while one
// is running returns at once.
QCoro::Task<void> PinVerificationController::_verifyPin() {
    if (_busy) {
        co_return;
    }
    const QPointer<PinVerificationController> self(this);
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        // Clears the last error at once, so an old message does not stand beside a new attempt.
        _setError(QString());
        const std::string entered = trimmedUtf8(pin);
        if (entered.empty()) {
            _setError(kEmptyPin);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(entered)) {
            _setError(kBadPin);
            co_return;
        }
        _busy = true;
        emit changed();
        std::optional<PinAttemptResult> result;
        // The exception is kept as a value, so that the one test of `self` below covers both the
        // normal and the failed return before any member is touched.
        std::exception_ptr failure;
        try {
            result = co_await security->verifyPinAttempt(entered);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        // Lowered before any signal goes out, because the dialog reads this flag in `_sync` and
        // `reject`.
        _busy = false;
        if (failure) {
            _setError(pinErrorText(failure));
        } else if (result->success) {
            // Brings the dialog out of its busy look first; `verified` then closes it.
            emit changed();
            emit verified();
        } else if (result->lockedOut) {
            // Cleared before the error is set: `_setError` emits `changed`, and the dialog's
            // `_sync` then copies the empty PIN into the field. After a thrown failure the PIN is
            // kept, so the user can press Verify again.
            pin.clear();
            _setError(_lockoutMessage(result->lockoutRemaining));
        } else {
            pin.clear();
            _setError(QStringLiteral("Incorrect PIN (%1 attempts remaining)")
                          .arg(result->remainingAttempts));
        }
    } catch (...) {
        // Catches what is thrown outside the inner call. The flag has to be lowered here, as the
        // dialog refuses to close while it is up.
        if (self) {
            _busy = false;
            _setError(pinErrorText(std::current_exception()));
        }
    }
}

// The dialog keeps its own share of the security object, because `_recoverPin` hands it on to the
// recovery dialog. The controller is a child of the dialog and goes with it.
PinVerificationDialog::PinVerificationDialog(std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QDialog(parent), _security(security) {
    setObjectName(QStringLiteral("pinVerificationDialog"));
    setWindowTitle(QStringLiteral("Enter PIN"));
    setMinimumWidth(380);
    _controller = new PinVerificationController(std::move(security), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle(QStringLiteral("Enter PIN")));
    auto* line = new QLabel(QStringLiteral("Please verify your PIN to proceed"));
    line->setObjectName(QStringLiteral("pinPromptText"));
    layout->addWidget(line);
    _pin = makePinField(QStringLiteral("pinField"), QStringLiteral("PIN"), QString());
    layout->addWidget(_pin);
    _forgot = new QPushButton(glyphIcon(QStringLiteral("\u21BA")),
                              QStringLiteral("Forgot PIN? Reset with owner password"));
    _forgot->setObjectName(QStringLiteral("forgotPinButton"));
    // Qt makes buttons in a dialog auto-default. Left so, Enter in the PIN field would press one
    // of them in addition to the `returnPressed` handler below.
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
            [this](const QString& text) { _controller->pin = text; });
    connect(_pin->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            _controller->_verifyPin();
        }
    });
    connect(_verify, &QPushButton::clicked, this, [this] { _controller->_verifyPin(); });
    connect(_cancel, &QPushButton::clicked, this, &PinVerificationDialog::reject);
    connect(_forgot, &QPushButton::clicked, this, [this] { _recoverPin(); });
    connect(_controller, &PinVerificationController::changed, this, &PinVerificationDialog::_sync);
    // Accepting is what makes `show` give true.
    connect(_controller, &PinVerificationController::verified, this, [this] { accept(); });
    _sync();
    _pin->edit()->setFocus();
    // Started last, since it may report a lockout through `changed`, which has to be connected by
    // then.
    _controller->_loadAttemptStatus();
}

// Cancel, Escape and the window's close button all come through here, so the prompt cannot be
// dismissed while an attempt is running.
void PinVerificationDialog::reject() {
    if (!_controller->busy()) {
        QDialog::reject();
    }
}

void PinVerificationDialog::_sync() {
    const bool busy = _controller->busy();
    // The controller empties its PIN after a wrong attempt, and this line carries that to the
    // field. While the user types, both texts are equal and nothing is written.
    syncText(_pin->edit(), _controller->pin);
    _error->showError(_controller->error());
    for (QWidget* w : std::initializer_list<QWidget*>{_pin, _forgot, _cancel, _verify}) {
        w->setEnabled(!busy);
    }
    // The busy label is empty, so the button shows just the progress mark.
    setBusyButton(_verify, busy, QStringLiteral("Verify"), QString());
}

// Opens the recovery dialog over the prompt and waits for it. `_recovering` stops a second press
// from opening another one, and is lowered on every path where the prompt still exists.
QCoro::Task<void> PinVerificationDialog::_recoverPin() {
    if (_controller->busy() || _recovering) {
        co_return;
    }
    const QPointer<PinVerificationDialog> self(this);
    _recovering = true;
    try {
        const bool reset = co_await PinRecoveryDialog::show(this, _security);
        if (!self) {
            co_return;
        }
        _recovering = false;
        if (reset) {
            // The reset stored the new PIN and cleared the lockout: access is granted.
            showSnackBar(snackHost(this), QStringLiteral("PIN reset successful. Access granted."),
                         4000);
            // Closes the prompt as if the PIN had been verified, so its caller gets true.
            accept();
        }
    } catch (...) {
        if (self) {
            _recovering = false;
        }
    }
}

// Opens the prompt and resumes the caller when it closes: true after a correct PIN or a successful
// recovery, false after a cancel. `open` returns at once, so the wait happens in the coroutine and
// not in a nested event loop.
QCoro::Task<bool> PinVerificationDialog::show(QWidget* context,
                                              std::shared_ptr<PinSecurity> security) {
    QPointer<PinVerificationDialog> dialog(new PinVerificationDialog(std::move(security), context));
    // The dialog deletes itself when it closes, so callers have nothing to free.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    const std::optional<int> result = co_await dialogFinished(dialog);
    // If the dialog was destroyed before it finished, the result has no value and compares unequal
    // to Accepted, which gives false.
    co_return result == QDialog::Accepted;
}

// --- PIN recovery -------------------------------------------------------------

PinRecoveryController::PinRecoveryController(std::shared_ptr<PinSecurity> security, QObject* parent)
    : QObject(parent), _security(std::move(security)) {}

void PinRecoveryController::_setError(const QString& text) {
    _error = text;
    emit changed();
}

QString PinRecoveryController::accountLine() const {
    return QStringLiteral("Account: ") +
           (_rememberedEmail.isEmpty() ? QStringLiteral("Not available") : _rememberedEmail);
}

void PinRecoveryController::togglePasswordHidden() {
    _passwordHidden = !_passwordHidden;
    emit changed();
}

// Fetches the signed-in account's email for the account line and offers it as the default owner
// email. If this fails, the line stays at "Not available" and the user types the address.
QCoro::Task<void> PinRecoveryController::_loadSignedInEmail() {
    const QPointer<PinRecoveryController> self(this);
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        const std::optional<std::string> signedIn = co_await security->getSignedInEmailAsync();
        if (!self) {
            co_return;
        }
        _rememberedEmail = signedIn ? qtext(*signedIn) : QString();
        // What the user typed meanwhile is kept.
        if (signedIn && trimmedUtf8(email).empty()) {
            email = _rememberedEmail;
            // A signal of its own, because the dialog's `_sync` does not write to the email field.
            emit emailFilled();
        }
        emit changed();
    } catch (...) {
    }
}

// Checks the form in order and stops at the first refusal: email, then PIN format, then
// confirmation. Only then is the service asked to check the owner's password and set the PIN. It
// also refuses to start while a reset email is being sent, so the two calls do not overlap.
QCoro::Task<void> PinRecoveryController::_recoverPin() {
    if (_busy || _sending) {
        co_return;
    }
    const QPointer<PinRecoveryController> self(this);
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        _setError(QString());
        const std::string ownerEmail = trimmedUtf8(email);
        // The password goes on as typed, with outer spaces kept, while the email and both PINs are
        // trimmed.
        const std::string ownerPassword = utf8(password);
        const std::string pin = trimmedUtf8(newPin);
        const std::string confirmation = trimmedUtf8(confirmPin);
        // Only a rough test: "owner" is refused and "a@b" passes. Whether the account exists is
        // left to the service.
        if (ownerEmail.empty() || ownerEmail.find('@') == std::string::npos) {
            _setError(QStringLiteral("Enter the store owner email address."));
            co_return;
        }
        if (!SecurityService::isValidPinFormat(pin)) {
            _setError(kBadPin);
            co_return;
        }
        // Compared after trimming, so "1234" and "1234 " match while "1234" and "1243" do not.
        if (confirmation != pin) {
            _setError(kPinsDiffer);
            co_return;
        }
        _busy = true;
        emit changed();
        std::optional<PinRecoveryResult> result;
        std::exception_ptr failure;
        try {
            result =
                co_await security->resetPinWithStoreCredentials(ownerEmail, ownerPassword, pin);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        _busy = false;
        if (failure) {
            _setError(pinErrorText(failure));
        } else if (result->ok) {
            emit changed();
            emit recovered();
        } else {
            // The service's own reason is preferred; the fixed text stands in when it gives none.
            _setError(result->message ? qtext(*result->message)
                                      : QStringLiteral("Unable to reset PIN."));
        }
    } catch (...) {
        if (self) {
            _busy = false;
            _setError(pinErrorText(std::current_exception()));
        }
    }
}

// Asks for a password reset email to the address in the field. It uses its own flag, `_sending`,
// so that the dialog can mark the right button as working. The dialog stays open afterwards, as
// the user still needs the new password to reset the PIN.
QCoro::Task<void> PinRecoveryController::_sendPasswordResetEmail() {
    if (_busy || _sending) {
        co_return;
    }
    const QPointer<PinRecoveryController> self(this);
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        // Cleared directly, not through `_setError`, so that a single `changed` announces both the
        // empty error and the sending state.
        _error.clear();
        _sending = true;
        emit changed();
        std::optional<std::string> failure;
        std::exception_ptr thrown;
        try {
            failure = co_await security->sendPasswordResetForStoreEmail(utf8(email));
        } catch (...) {
            thrown = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        _sending = false;
        if (thrown) {
            _setError(pinErrorText(thrown));
        } else if (failure) {
            // Here a returned text is the failure; the branch without one is the success.
            _setError(qtext(*failure));
        } else {
            emit changed();
            emit message(QStringLiteral(
                "Reset email sent. If you do not see it, check your spam/junk folder or add our "
                "email to your contacts."));
        }
    } catch (...) {
        if (self) {
            _sending = false;
            _setError(pinErrorText(std::current_exception()));
        }
    }
}

// Builds the form and connects it to its controller. The security object is moved on, since unlike
// the other two dialogs this one opens no further dialog that needs it.
PinRecoveryDialog::PinRecoveryDialog(std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("pinRecoveryDialog"));
    setWindowTitle(QStringLiteral("Forgot PIN?"));
    setMinimumWidth(420);
    _controller = new PinRecoveryController(std::move(security), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle(QStringLiteral("Forgot PIN?")));
    auto* text = new QLabel(QStringLiteral("Verify your store account password to set a new PIN."));
    text->setObjectName(QStringLiteral("recoveryText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    _account = new QLabel;
    _account->setObjectName(QStringLiteral("recoveryAccount"));
    _account->setStyleSheet(QStringLiteral("font-size: 11px;"));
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
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    // Goes in after the first button, so Reset Password stays at the left while Cancel and Reset
    // PIN move to the right.
    actions->insertStretch(1);
    layout->addLayout(actions);

    // The eye button changes only the controller's flag; `changed` then leads to `_sync`, which
    // applies it to the field.
    connect(_password->addPasswordToggle(), &QAction::triggered, _controller,
            &PinRecoveryController::togglePasswordHidden);
    connect(_email->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->email = t; });
    connect(_password->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->password = t; });
    connect(_newPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->newPin = t; });
    connect(_confirmPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->confirmPin = t; });
    connect(_resetPin, &QPushButton::clicked, this, [this] { _controller->_recoverPin(); });
    connect(_resetPassword, &QPushButton::clicked, this,
            [this] { _controller->_sendPasswordResetEmail(); });
    connect(_cancel, &QPushButton::clicked, this, &PinRecoveryDialog::reject);
    connect(_controller, &PinRecoveryController::changed, this, &PinRecoveryDialog::_sync);
    connect(_controller, &PinRecoveryController::emailFilled, this,
            [this] { syncText(_email->edit(), _controller->email); });
    connect(_controller, &PinRecoveryController::recovered, this, [this] { accept(); });
    // The message appears on the opener's window, while this dialog stays open.
    connect(_controller, &PinRecoveryController::message, this,
            [this](const QString& text) { showSnackBar(snackHost(this), text, 4000); });
    _sync();
    _controller->_loadSignedInEmail();
}

void PinRecoveryDialog::reject() {
    // Neither a reset nor a running email request can be abandoned by closing the dialog.
    if (!_controller->busy() && !_controller->sending()) {
        QDialog::reject();
    }
}

void PinRecoveryDialog::_sync() {
    const PinRecoveryController& c = *_controller;
    _account->setText(c.accountLine());
    _password->setPasswordHidden(c.passwordHidden());
    _error->showError(c.error());
    // The fields are locked only during a PIN reset; while an email is being sent the user may go
    // on filling them in.
    for (QWidget* w : std::initializer_list<QWidget*>{_email, _password, _newPin, _confirmPin}) {
        w->setEnabled(!c.busy());
    }
    const bool working = c.busy() || c.sending();
    _cancel->setEnabled(!working);
    setBusyButton(_resetPin, c.busy(), QStringLiteral("Reset PIN"), QString());
    setBusyButton(_resetPassword, c.sending(), QStringLiteral("Reset Password"), QString());
    // Must follow the two calls above, which enable each button by its own flag alone. While an
    // email is being sent, `busy` is false and the first call enables Reset PIN; this line turns
    // it off again.
    _resetPin->setEnabled(!working);
    _resetPassword->setEnabled(!working);
}

QCoro::Task<bool> PinRecoveryDialog::show(QWidget* context, std::shared_ptr<PinSecurity> security) {
    QPointer<PinRecoveryDialog> dialog(new PinRecoveryDialog(std::move(security), context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    const std::optional<int> result = co_await dialogFinished(dialog);
    // True only when the PIN was reset; a cancel or a dialog destroyed early gives false.
    co_return result == QDialog::Accepted;
}

// --- Change PIN ---------------------------------------------------------------

ChangePinController::ChangePinController(std::shared_ptr<PinSecurity> security, QObject* parent)
    : QObject(parent), _security(std::move(security)) {}

void ChangePinController::_setError(const QString& text) {
    _error = text;
    emit changed();
}

// Changes the PIN after local checks, made in the order of the fields, with the first refusal
// shown. The service decides whether the current PIN is right: true leads to `pinChanged`, false
// to "Incorrect PIN". The typed texts are kept after a refusal, so one field can be corrected
// without retyping the rest.
QCoro::Task<void> ChangePinController::_changePin() {
    if (_busy) {
        co_return;
    }
    const QPointer<ChangePinController> self(this);
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        _setError(QString());
        const std::string current = trimmedUtf8(currentPin);
        const std::string pin = trimmedUtf8(newPin);
        const std::string confirmation = trimmedUtf8(confirmPin);
        if (current.empty()) {
            _setError(QStringLiteral("Current PIN cannot be empty"));
            co_return;
        }
        // Tested apart from the format, so that an empty field gets its own message.
        if (pin.empty()) {
            _setError(kEmptyPin);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(pin)) {
            _setError(kBadPin);
            co_return;
        }
        if (confirmation != pin) {
            _setError(kPinsDiffer);
            co_return;
        }
        _busy = true;
        emit changed();
        bool done = false;
        std::exception_ptr failure;
        try {
            // The current PIN is not format-tested: a wrong one counts as a failed attempt.
            done = co_await security->changePin(current, pin);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        _busy = false;
        if (failure) {
            _setError(pinErrorText(failure));
        } else if (done) {
            emit changed();
            emit pinChanged();
        } else {
            _setError(QStringLiteral("Incorrect PIN"));
        }
    } catch (...) {
        if (self) {
            _busy = false;
            _setError(pinErrorText(std::current_exception()));
        }
    }
}

// Builds the form around its controller and keeps a share of the security object for the recovery
// dialog that "Forgot current PIN?" opens.
ChangePinDialog::ChangePinDialog(std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QDialog(parent), _security(security) {
    setObjectName(QStringLiteral("changePinDialog"));
    setWindowTitle(QStringLiteral("Change PIN"));
    setMinimumWidth(380);
    _controller = new ChangePinController(std::move(security), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle(QStringLiteral("Change PIN")));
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
        // Without an auto-default button, Enter in a PIN field does not press Save or Cancel.
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    layout->addLayout(actions);

    connect(_current->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->currentPin = t; });
    connect(_newPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->newPin = t; });
    connect(_confirmPin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->confirmPin = t; });
    connect(_save, &QPushButton::clicked, this, [this] { _controller->_changePin(); });
    connect(_cancel, &QPushButton::clicked, this, &ChangePinDialog::reject);
    connect(_forgot, &QPushButton::clicked, this, [this] { _recoverPin(); });
    connect(_controller, &ChangePinController::changed, this, &ChangePinDialog::_sync);
    connect(_controller, &ChangePinController::pinChanged, this, [this] {
        // The host is looked up before the dialog closes, and the message is shown after, on the
        // window that stays.
        QWidget* host = snackHost(this);
        accept();
        showSnackBar(host, QStringLiteral("PIN changed successfully"), 4000);
    });
    _sync();
}

void ChangePinDialog::reject() {
    if (!_controller->busy()) {
        QDialog::reject();
    }
}

// Unlike the prompt, this does not write the PIN fields back, because the controller never changes
// their texts.
void ChangePinDialog::_sync() {
    const bool busy = _controller->busy();
    _error->showError(_controller->error());
    for (QWidget* w :
         std::initializer_list<QWidget*>{_current, _forgot, _newPin, _confirmPin, _cancel, _save}) {
        w->setEnabled(!busy);
    }
    setBusyButton(_save, busy, QStringLiteral("Save"), QString());
}

// Lets a user who has forgotten the current PIN set a new one with the store account. A successful
// reset has already stored the new PIN, so this dialog has nothing left to do and closes as well.
QCoro::Task<void> ChangePinDialog::_recoverPin() {
    if (_controller->busy() || _recovering) {
        co_return;
    }
    const QPointer<ChangePinDialog> self(this);
    _recovering = true;
    try {
        const bool reset = co_await PinRecoveryDialog::show(this, _security);
        if (!self) {
            co_return;
        }
        _recovering = false;
        if (reset) {
            QWidget* host = snackHost(this);
            accept();
            showSnackBar(host, QStringLiteral("PIN reset successful."), 4000);
        }
    } catch (...) {
        // The flag is lowered so that the button works again after a failure.
        if (self) {
            _recovering = false;
        }
    }
}

// Resumes the caller when the dialog has closed but gives no result; a change or a reset is told
// to the user by the snack bar alone.
QCoro::Task<void> ChangePinDialog::show(QWidget* context, std::shared_ptr<PinSecurity> security) {
    QPointer<ChangePinDialog> dialog(new ChangePinDialog(std::move(security), context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace lumbrisk
