/*
 * Asks for the admin PIN, or for a new one, in dialogs that a coroutine can await as a yes or no.
 * The two ask functions at the end build a dialog, show it and turn its finish code into a bool.
 * Inside a dialog, a button or Enter starts a detached coroutine that reads the fields, sets
 * `_busy`, awaits a callback from the request or a worker job, and then closes the dialog or shows
 * an error. `_busy` keeps a second run out, and each run checks a QPointer after its wait before
 * it touches the dialog again.
 */
#include "billing/admin/admin_pin_dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "async/detach.h"
#include "async/thread_call.h"
#include "billing/views/dialog_parts.h"
#include "core/log.h"
#include "dashboard/core/admin_pin_rules.h"
#include "ui/base/qt_text.h"
#include "ui/base/secret_qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/secret_field.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// The label starts without a parent; adding it to a dialog's layout gives it one, which then owns
// it.
QLabel* pinTextLabel(const QString& objectName, const QString& text, const char* role = nullptr) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    if (role != nullptr) {
        setRole(label, role);
    }
    return label;
}

// Digits only, any length, shown as bullets, wiped once it goes.
FormField* adminPinField(const QString& objectName, const QString& label, const QString& glyph,
                         const QString& hint = QString()) {
    auto* field = new FormField(objectName, label, glyph);
    field->keepSecret();
    QLineEdit* edit = field->edit();
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The pattern also matches an empty field, so the entry can be cleared. The validator belongs
    // to the line edit and goes with it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (!hint.isEmpty()) {
        edit->setPlaceholderText(hint);
    }
    return field;
}

// Rethrows the error to get at its text. Anything not derived from std::exception is logged with
// `what` alone. It uses no dialog member, so a coroutine can call it after its dialog has gone.
void logDialogFailure(const char* what, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logLine(std::string("Admin dialog: ") + what + ": " + e.what());
    } catch (...) {
        logLine(std::string("Admin dialog: ") + what);
    }
}

}  // namespace

// ---- Admin PIN Required

AdminPinDialog::AdminPinDialog(AdminPinRequest request, QWidget* parent)
    : QDialog(parent), _request(std::move(request)) {
    setObjectName(QStringLiteral("adminPinDialog"));
    setWindowTitle(QStringLiteral("Admin PIN Required"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pinTextLabel(QStringLiteral("dialogTitle"), windowTitle()));
    // The reason completes a sentence: "open the reports" becomes "Required to open the reports.",
    // so it should start with a verb and carry no full stop.
    layout->addWidget(pinTextLabel(QStringLiteral("adminPinReason"),
                                   qtext("Required to " + _request.reason + ".")));
    _pin = adminPinField(QStringLiteral("adminPinField"), QStringLiteral("Admin PIN"),
                         QStringLiteral("lock"));
    layout->addWidget(_pin);
    _error = new ErrorLine(QStringLiteral("adminPinError"));
    layout->addWidget(_error);
    _reset = dialogButton(QStringLiteral("adminPinResetButton"),
                          QStringLiteral("Forgot Admin PIN? Reset with owner password"));
    setRole(_reset, "outlined");
    layout->addWidget(_reset);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    _unlock = dialogButton(QStringLiteral("unlockButton"), QStringLiteral("Unlock"), true);
    actions->addWidget(_cancel);
    actions->addWidget(_unlock);
    layout->addLayout(actions);
    setMinimumWidth(380);

    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The button and Enter both start `_verify`; when both arrive, the second finds `_busy` set
    // and ends at once.
    connect(_unlock, &QPushButton::clicked, this, [this] { detach(_verify()); });
    connect(_pin->edit(), &QLineEdit::returnPressed, this, [this] { detach(_verify()); });
    connect(_reset, &QPushButton::clicked, this, [this] { detach(_recoverPin()); });
    // Typing clears the old message. `textEdited` is not emitted for changes made by code, only
    // for the user's own edits.
    connect(_pin->edit(), &QLineEdit::textEdited, this, [this] { _error->showError(QString()); });
    wipeSecretFieldsWhenFinished(this);
    _pin->focusSoon();
}

// The PIN field stays enabled, so Enter can still start `_verify` while busy; the `_busy` test
// there turns it away. The reset button carries the waiting text for both the PIN check and the
// reset.
void AdminPinDialog::_setBusy(bool busy) {
    _busy = busy;
    _cancel->setEnabled(!busy);
    _unlock->setEnabled(!busy);
    _reset->setEnabled(!busy);
    _reset->setText(busy ? QStringLiteral("Please wait...")
                         : QStringLiteral("Forgot Admin PIN? Reset with owner password"));
}

QCoro::Task<void> AdminPinDialog::_verify() {
    if (_busy) {
        co_return;
    }
    // The event loop runs during the wait, so the dialog can be destroyed before this coroutine
    // resumes. The pointer is tested before any member is used again.
    QPointer<AdminPinDialog> self(this);
    // The check takes the one copy of the entry there is; it wipes it.
    SecretText entry = secretUtf8(_pin->edit()->text());
    _setBusy(true);
    AdminPinCheck check;
    try {
        // A `verify` callback takes precedence; `storedPin` is compared only when there is none.
        if (_request.verify) {
            auto checking = _request.verify(std::move(entry));
            check = co_await checking;
        } else {
            // Copied out of the request because the job runs on another thread and may outlast the
            // dialog: it has to own both strings it compares.
            const std::string stored = _request.storedPin;
            auto matching = onWorker([entry = std::move(entry), stored] {
                return AdminPinRules::_adminPinMatches(entry.view(), stored);
            });
            const bool matches = co_await matching;
            check = matches ? AdminPinCheck{AdminPinCheck::Outcome::accepted, ""}
                            : AdminPinCheck{AdminPinCheck::Outcome::wrong, "Wrong PIN"};
        }
    } catch (...) {
        // A check that throws counts as a wrong PIN, so a failure cannot unlock. The dialog may
        // already be gone here, so this block uses only locals and a free function.
        logDialogFailure("the PIN could not be checked", std::current_exception());
        check = AdminPinCheck{AdminPinCheck::Outcome::wrong, "Wrong PIN"};
    }
    if (!self) {
        co_return;
    }
    _setBusy(false);
    // Checked: the field keeps nothing of it; a wrong PIN is typed anew.
    wipeSecretField(_pin->edit());
    if (check.outcome == AdminPinCheck::Outcome::accepted) {
        // Closing can delete the dialog (`askAdminPin` sets WA_DeleteOnClose), so no member is
        // used after this.
        accept();
        co_return;
    }
    _error->showError(qtext(check.message));
    _pin->focusSoon();
}

QCoro::Task<void> AdminPinDialog::_recoverPin() {
    // Without a `reset` callback the button does nothing.
    if (_busy || !_request.reset) {
        co_return;
    }
    QPointer<AdminPinDialog> self(this);
    _error->showError(QString());
    _setBusy(true);
    // Stays false when the callback throws, so a failed reset and a cancelled one both leave the
    // dialog open for another try.
    bool reset = false;
    try {
        auto resetting = _request.reset();
        reset = co_await resetting;
    } catch (...) {
        logDialogFailure("the PIN reset failed", std::current_exception());
    }
    if (!self) {
        co_return;
    }
    _setBusy(false);
    if (reset) {
        // A completed reset counts as unlocking: `askAdminPin` answers true without the new PIN
        // being typed here.
        accept();
    }
}

// ---- Reset Admin PIN

AdminPinRecoveryDialog::AdminPinRecoveryDialog(AdminPinResetRequest request, QWidget* parent)
    : QDialog(parent), _request(std::move(request)) {
    setObjectName(QStringLiteral("adminPinRecoveryDialog"));
    setWindowTitle(QStringLiteral("Reset Admin PIN"));
    setMaximumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pinTextLabel(QStringLiteral("dialogTitle"), windowTitle()));
    layout->addWidget(
        pinTextLabel(QStringLiteral("recoveryIntro"),
                     QStringLiteral("Verify the store owner account, then set a new Admin PIN.")));
    // Empty or whitespace only counts as blank: "" and "  " ask for the email by hand, while " a"
    // is shown as the account.
    const bool blank = _request.email.find_first_not_of(" \t\r\n") == std::string::npos;
    layout->addWidget(pinTextLabel(
        QStringLiteral("recoveryAccount"),
        blank ? QStringLiteral("Account session was not found. Enter the owner email manually.")
              : qtext("Account: " + _request.email),
        "muted"));
    _email = new FormField(QStringLiteral("ownerEmailField"), QStringLiteral("Store owner email"),
                           QStringLiteral("store"));
    // Filled in but still editable; `_submit` reads the field, not the request.
    _email->edit()->setText(qtext(_request.email));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _password = new FormField(QStringLiteral("ownerPasswordField"),
                              QStringLiteral("Store account password"), QStringLiteral("key"));
    _eye = _password->addPasswordToggle();
    _password->setPasswordHidden(true);
    _eye->setToolTip(QStringLiteral("Show password"));
    _newPin = adminPinField(QStringLiteral("newAdminPinField"), QStringLiteral("New Admin PIN"),
                            QStringLiteral("shield"));
    _confirm = adminPinField(QStringLiteral("confirmAdminPinField"),
                             QStringLiteral("Confirm Admin PIN"), QStringLiteral("lockOpen"));
    for (FormField* field : {_email, _password, _newPin, _confirm}) {
        layout->addWidget(field);
    }
    _error = pinTextLabel(QStringLiteral("recoveryError"), QString(), "error");
    // Hidden, it takes no room in the layout until `_showError` has a text for it.
    _error->hide();
    layout->addWidget(_error);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    _submitButton = dialogButton(QStringLiteral("resetAdminPinButton"),
                                 QStringLiteral("Reset Admin PIN"), true);
    actions->addWidget(_cancel);
    actions->addWidget(_submitButton);
    layout->addLayout(actions);

    connect(_eye, &QAction::triggered, this, [this] {
        _passwordHidden = !_passwordHidden;
        _password->setPasswordHidden(_passwordHidden);
        // The tip names what the next click will do, not the present state.
        _eye->setToolTip(_passwordHidden ? QStringLiteral("Show password")
                                         : QStringLiteral("Hide password"));
    });
    // Enter walks from email to password to new PIN to confirmation, and in the last field it
    // submits.
    connect(_email->edit(), &QLineEdit::returnPressed, this,
            [this] { _password->edit()->setFocus(); });
    connect(_password->edit(), &QLineEdit::returnPressed, this,
            [this] { _newPin->edit()->setFocus(); });
    connect(_newPin->edit(), &QLineEdit::returnPressed, this,
            [this] { _confirm->edit()->setFocus(); });
    connect(_confirm->edit(), &QLineEdit::returnPressed, this, [this] { detach(_submit()); });
    connect(_submitButton, &QPushButton::clicked, this, [this] { detach(_submit()); });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    wipeSecretFieldsWhenFinished(this);
}

// The fields are locked as well, so what is on screen stays what was submitted until the answer
// comes.
void AdminPinRecoveryDialog::_setBusy(bool busy) {
    _busy = busy;
    for (FormField* field : {_email, _password, _newPin, _confirm}) {
        field->edit()->setEnabled(!busy);
    }
    _eye->setEnabled(!busy);
    _cancel->setEnabled(!busy);
    _submitButton->setEnabled(!busy);
    _submitButton->setText(busy ? QStringLiteral("Please wait...")
                                : QStringLiteral("Reset Admin PIN"));
}

// An empty text hides the line, which is how `_submit` clears an earlier refusal.
void AdminPinRecoveryDialog::_showError(const std::string& text) {
    _error->setText(qtext(text));
    _error->setVisible(!text.empty());
}

QCoro::Task<void> AdminPinRecoveryDialog::_submit() {
    if (_busy) {
        co_return;
    }
    QPointer<AdminPinRecoveryDialog> self(this);
    const std::string email = utf8(_email->edit()->text());
    // Taken before any wait, so the form check and the callback work on the same values. The three
    // secrets are later moved into the callback and must not be read after that.
    SecretText password = secretUtf8(_password->edit()->text());
    SecretText newPin = secretUtf8(_newPin->edit()->text());
    SecretText confirmation = secretUtf8(_confirm->edit()->text());
    // The form's own checks first: a refusal never reaches the cloud.
    if (auto error = DashboardAdminControl::_adminPinResetFormError(
            email, password.view(), newPin.view(), confirmation.view())) {
        // The form is not busy yet and nothing has been wiped, so the user can correct the entries
        // in place.
        _showError(*error);
        co_return;
    }
    _showError("");
    _setBusy(true);
    // Nothing means success and a text means refusal, so each failure has to put a text here.
    std::optional<std::string> error;
    try {
        auto submitting =
            _request.submit(email, std::move(password), std::move(newPin), std::move(confirmation));
        error = co_await submitting;
    } catch (...) {
        logDialogFailure("the reset failed", std::current_exception());
        // Without this text an exception would leave `error` empty and be taken for a finished
        // reset.
        error = "Unable to verify store account.";
    }
    if (!self) {
        co_return;
    }
    // Checked: the password and the PINs are typed anew after a refusal.
    for (FormField* field : {_password, _newPin, _confirm}) {
        // The email is left out of the wipe, so only the secrets have to be entered again.
        wipeSecretField(field->edit());
    }
    if (!error) {
        accept();
        co_return;
    }
    // Reached only after a refusal. On success the dialog closes while still busy, so no second
    // reset can start from it.
    _setBusy(false);
    _showError(*error);
}

QCoro::Task<bool> askAdminPin(QWidget* parent, AdminPinRequest request) {
    auto* dialog = new AdminPinDialog(std::move(request), parent);
    // The dialog deletes itself once closed, so after the wait only the finish code is used, not
    // `dialog`.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // It comes up on its own (a manual item asks for it as its Enter is
    // taken): a PIN typed as it shows, before the window system gives it
    // the keys, reaches its field rather than being thrown away at the
    // window under it.
    showInWindow(dialog);
    auto finishing = dialogFinished(dialog);
    const std::optional<int> result = co_await finishing;
    // True for an accepted dialog only: no result gives false, Rejected (0) gives false and
    // Accepted (1) gives true.
    co_return result&&* result == QDialog::Accepted;
}

// Works as `askAdminPin` does: true means that `submit` reported no error, while Cancel or a wait
// that ends without a code gives false.
QCoro::Task<bool> askAdminPinReset(QWidget* parent, AdminPinResetRequest request) {
    auto* dialog = new AdminPinRecoveryDialog(std::move(request), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Not dismissed by a tap outside: only Cancel or a reset closes it.
    showInWindow(dialog);
    auto finishing = dialogFinished(dialog);
    const std::optional<int> result = co_await finishing;
    co_return result&&* result == QDialog::Accepted;
}

}  // namespace lumbrisk
