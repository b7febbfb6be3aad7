/*
 * Asks for a party's deletion and lets the owner decide on it, in two dialogs that are awaited as
 * coroutines. The first turns a manager's name and reason into a request and deletes nothing. The
 * second lists the waiting requests, where one can be dropped with Keep, or ticked ones can be
 * sent for a one-time code and then deleted with it. Its operations pass through _run, which locks
 * the dialog while one is under way, and _refresh derives the controls' state from _busy,
 * _challenge and _selection. Since a dialog may be destroyed during a wait, code after a co_await
 * checks a QPointer before touching it. A notice frame and a small port class open and report on
 * this review.
 */
#include "parties/views/party_deletion_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "async/detach.h"
#include "core/text.h"
#include "parties/approvals/party_deletion_otp_service.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {
namespace {

QLabel* deletionLabel(const QString& text, const char* objectName) {
    auto* result = new QLabel(text);
    result->setObjectName(QString::fromLatin1(objectName));
    result->setWordWrap(true);
    return result;
}

QLabel* title(const QString& text) {
    QLabel* result = deletionLabel(text, "dialogTitle");
    QFont font = result->font();
    font.setBold(true);
    result->setFont(font);
    return result;
}

// A filled button differs from a plain one only in its dynamic property "role", set to "primary";
// no colours are set here.
QPushButton* button(const QString& text, const char* objectName, bool filled = false) {
    auto* result = new QPushButton(controlText(text));
    result->setObjectName(QString::fromLatin1(objectName));
    if (filled) {
        result->setProperty("role", "primary");
    }
    return result;
}

// A field with a counter that follows it ("12/100").
QLineEdit* countedField(QVBoxLayout* layout, const QString& caption, const char* objectName,
                        int limit) {
    // The label's and counter's object names are built from the field's: "managerField" gives
    // "managerFieldLabel" and "managerFieldCounter". The temporary string lives until the call
    // returns, by which time the name has been copied into a QString.
    layout->addWidget(deletionLabel(caption, (std::string(objectName) + "Label").c_str()));
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    // The limit and the counter both count UTF-16 units, so they agree; a character outside the
    // basic plane, such as many emoji, counts as two.
    edit->setMaxLength(limit);
    layout->addWidget(edit);
    QLabel* counter = deletionLabel(QStringLiteral("0/%1").arg(limit),
                                    (std::string(objectName) + "Counter").c_str());
    counter->setAlignment(Qt::AlignRight);
    layout->addWidget(counter);
    // The counter is the connection's context object, so Qt drops the connection when the counter
    // is destroyed and the captured pointer is not used after that.
    QObject::connect(edit, &QLineEdit::textChanged, counter, [counter, limit](const QString& text) {
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(limit));
    });
    return edit;
}

using RequestCode = decltype(OwnerPartyVerificationRequest::requestCode);

// Adapts the code request, which returns a challenge, to the result-less operation that _run
// takes. The challenge goes out through the shared `out`, which stays empty if the request throws.
// Parameters are taken by value so that they live in the coroutine's frame across the wait.
QCoro::Task<void> requestInto(RequestCode request, std::vector<std::string> ids,
                              std::shared_ptr<std::optional<PartyDeletionOtpChallenge>> out) {
    auto requesting = request(std::move(ids));
    *out = co_await requesting;
}

}  // namespace

// ---- Request dialog

PartyDeletionRequestDialog::PartyDeletionRequestDialog(BillingParty party, QWidget* parent)
    : QDialog(parent), _party(std::move(party)) {
    setObjectName(QStringLiteral("partyDeletionRequestDialog"));
    setWindowTitle(QStringLiteral("Request Party Deletion"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title(windowTitle()));
    layout->addWidget(
        deletionLabel(qtext(_party.name + " will be sent to Owner Verification. Nothing is "
                                          "deleted now."),
                      "requestIntro"));
    _manager = countedField(layout, QStringLiteral("Manager name"), "managerField", 100);
    _reason = countedField(layout, QStringLiteral("Reason for deletion"), "reasonField", 200);
    _error = new ErrorLine(QStringLiteral("requestError"));
    layout->addWidget(_error);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* cancel = button(QStringLiteral("Cancel"), "cancelButton");
    QPushButton* send = button(QStringLiteral("Send for verification"), "sendButton", true);
    // As the default button it also answers Enter pressed in either text field.
    send->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(send);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, &PartyDeletionRequestDialog::send);
}

// Builds the request from the party and the two trimmed texts, then accepts. Text of blanks alone
// counts as missing, so the error shows and the dialog stays open.
void PartyDeletionRequestDialog::send() {
    const std::string manager = trim(_manager->text().toStdString());
    const std::string reason = trim(_reason->text().toStdString());
    if (manager.empty() || reason.empty()) {
        _error->showError(QStringLiteral("Enter manager name and deletion reason."));
        return;
    }
    BillingPartyDeletionRequest request;
    request.partyId = _party.id;
    request.partyName = _party.name;
    request.partyType = _party.type;
    request.requestedBy = manager;
    request.reason = reason;
    // The time is that of the successful press, not of the dialog's opening.
    request.requestedAt = Timestamp::now().toLocal();
    // Must be set before accept(), since ask() reads the request after the dialog has finished.
    _request = std::move(request);
    accept();
}

QCoro::Task<std::optional<BillingPartyDeletionRequest>> PartyDeletionRequestDialog::ask(
    QWidget* parent, BillingParty party) {
    if (!parent) {
        co_return std::nullopt;  // the screen is gone
    }
    // The dialog is a child of `parent` and goes with it if the screen closes during the wait. The
    // QPointer then turns null, and ask() returns no answer instead of reading a destroyed dialog.
    QPointer<PartyDeletionRequestDialog> dialog(
        new PartyDeletionRequestDialog(std::move(party), parent));
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> code = co_await std::move(finished);
    std::optional<BillingPartyDeletionRequest> answer;
    if (dialog) {
        // Only an accepted finish yields a request; Cancel, Escape and a wait that ended without a
        // result code all give an empty answer.
        if (code && *code == QDialog::Accepted) {
            answer = dialog->request();
        }
        // Deletion is left to the event loop, because this coroutine may have been resumed from
        // within the dialog's own finishing signal.
        dialog->deleteLater();
    }
    co_return answer;
}

// ---- Owner dialog

OwnerPartyVerificationDialog::OwnerPartyVerificationDialog(OwnerPartyVerificationRequest request,
                                                           QWidget* parent)
    : QDialog(parent), _ports(std::move(request)), _requests(_ports.requests) {
    setObjectName(QStringLiteral("ownerPartyVerificationDialog"));
    setWindowTitle(QStringLiteral("Owner Verification"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title(windowTitle()));
    layout->addWidget(deletionLabel(
        QStringLiteral("Keep removes only the deletion request. Permanent deletion removes the "
                       "selected parties from the party list. Saved bills, purchases, payments "
                       "and audit history remain; the deleted party will no longer be available "
                       "in the party ledger selector."),
        "ownerIntro"));
    _empty = deletionLabel(QStringLiteral("No parties awaiting owner review."), "ownerEmpty");
    layout->addWidget(_empty);

    auto* rows = new QWidget;
    _rowsLayout = new QVBoxLayout(rows);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ownerRequests"));
    // Lets the scroll area stretch the rows' widget to its width and follow its height as rows are
    // added or removed.
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);

    _codeBox = new QWidget;
    auto* codeLayout = new QVBoxLayout(_codeBox);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    _codeText = deletionLabel({}, "otpSentText");
    codeLayout->addWidget(_codeText);
    codeLayout->addWidget(deletionLabel(QStringLiteral("Six-digit OTP"), "otpFieldLabel"));
    _code = new QLineEdit;
    _code->setObjectName(QStringLiteral("otpField"));
    _code->setMaxLength(6);
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    // The pattern accepts zero to six digits because a validator also judges half-typed text. That
    // exactly six are present is checked in _refresh, which enables the verify button.
    _code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), _code));
    codeLayout->addWidget(_code);
    QLabel* hint = deletionLabel(QStringLiteral("Email not found? Check your Spam or Junk folder."),
                                 "otpHint");
    codeLayout->addWidget(hint);
    _change = button(QStringLiteral("Change selection / generate a new OTP"), "changeSelection");
    codeLayout->addWidget(_change);
    layout->addWidget(_codeBox);

    _error = new ErrorLine(QStringLiteral("ownerError"));
    layout->addWidget(_error);
    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("ownerProgress"));
    // An empty range makes the bar a running busy indicator, as the operations report no progress
    // figure.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _close = button(QStringLiteral("Close"), "closeButton");
    // Made without text; _refresh fills in the caption with the current count.
    _generate = button({}, "generateOtp", true);
    _verify = button(QStringLiteral("Verify & permanently delete"), "verifyDelete", true);
    actions->addWidget(_close);
    actions->addWidget(_generate);
    actions->addWidget(_verify);
    layout->addLayout(actions);

    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    // The click handlers cannot await, so the coroutine is detached to run on by itself. Its
    // failures are caught in _run and shown on the error line.
    connect(_generate, &QPushButton::clicked, this, [this] { detach(generateOtp()); });
    connect(_verify, &QPushButton::clicked, this, [this] { detach(verifyAndDelete()); });
    connect(_change, &QPushButton::clicked, this, &OwnerPartyVerificationDialog::changeSelection);
    // Every keystroke runs _refresh, so the verify button becomes usable at the sixth digit and
    // unusable again when one is removed.
    connect(_code, &QLineEdit::textChanged, this, &OwnerPartyVerificationDialog::_refresh);
    // The order matters: _refresh sets the state of the row controls that _rebuildRows makes, and
    // _focusFirstRow looks at whether the first tick is enabled.
    _rebuildRows();
    _refresh();
    _focusFirstRow();
}

// Tells where the code went and how long it holds, with seconds rounded up to whole minutes: 300
// gives 359 / 60 = 5, and 301 gives 360 / 60 = 6.
std::string OwnerPartyVerificationDialog::challengeText(const PartyDeletionOtpChallenge& challenge,
                                                        std::size_t partyCount) {
    const std::int64_t minutes = (challenge.expiresInSeconds + 59) / 60;
    return "A six-digit OTP was sent to " + challenge.maskedEmail + ". Valid for " +
           std::to_string(minutes) + " minutes for these " + std::to_string(partyCount) +
           " selected parties only.";
}

// Remakes the rows from _requests. Ticks are restored from _selection, so the selection outlives
// the widgets; _rowControls is emptied as well, because its pointers refer to the deleted ones.
void OwnerPartyVerificationDialog::_rebuildRows() {
    while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
        // The closing stretch is a layout item without a widget, so widget() is null there and the
        // delete does nothing. The layout item needs its own delete, since takeAt gives up
        // ownership.
        delete item->widget();
        delete item;
    }
    _rowControls.clear();
    for (const auto& request : _requests) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("ownerRequestRow"));
        auto* line = new QHBoxLayout(row);
        auto* tick = new QCheckBox;
        tick->setObjectName(QStringLiteral("ownerRequestTick"));
        // A tick without text: room around its box for the focus ring.
        tick->setStyleSheet(QStringLiteral("QCheckBox { padding: 3px; }"));
        // Set before the toggled signal is connected below, so restoring a tick does not run
        // setTicked in the middle of the rebuild.
        tick->setChecked(std::find(_selection.begin(), _selection.end(), request.partyId) !=
                         _selection.end());
        line->addWidget(tick);
        auto* texts = new QVBoxLayout;
        texts->addWidget(title(qtext(request.partyName)));
        // The balance port is optional; without it the subtitle shows nothing after the bullet.
        const std::string balance =
            _ports.balanceLabel ? _ports.balanceLabel(request.partyId) : std::string();
        texts->addWidget(
            deletionLabel(qtext(request.partyType + " \u2022 " + balance + "\nRequested by " +
                                request.requestedBy + "\n" + request.reason),
                          "ownerRequestSubtitle"));
        line->addLayout(texts, 1);
        QPushButton* keepButton = button(QStringLiteral("Keep"), "ownerKeep");
        line->addWidget(keepButton);
        // The handlers keep their own copy of the id, because a reference into _requests would not
        // survive keep() erasing entries.
        const std::string id = request.partyId;
        connect(tick, &QCheckBox::toggled, this, [this, id](bool on) { setTicked(id, on); });
        connect(keepButton, &QPushButton::clicked, this, [this, id] { detach(keep(id)); });
        _rowsLayout->addWidget(row);
        _rowControls.emplace_back(tick, keepButton);
    }
    // Takes up the spare height so that a few rows stay at the top. The next rebuild removes it
    // together with the rows.
    _rowsLayout->addStretch();
    // Rows made anew come in the tab order where they stand, before the
    // dialog's buttons.
    placeInTabOrder(_rowsLayout->parentWidget());
}

void OwnerPartyVerificationDialog::_focusFirstRow() {
    // The review starts on its first row's tick; with no rows (or locked
    // ones) on Close, so the focus always shows.
    const bool rowFree = !_rowControls.empty() && _rowControls.front().first->isEnabled();
    // _refresh enables or disables all rows together, so the first tick speaks for the rest. A
    // disabled widget cannot take the focus, hence the fallback to Close.
    QWidget* target = rowFree ? static_cast<QWidget*>(_rowControls.front().first) : _close;
    target->setFocus(Qt::OtherFocusReason);
}

// Brings every control in line with the current state and changes none of that state, so it can be
// called after any change. There are three situations: choosing (rows and Generate usable), code
// sent (rows locked, code box and Verify shown) and busy (all input disabled, progress shown).
void OwnerPartyVerificationDialog::_refresh() {
    // Rows stay locked for as long as a challenge exists, because the code was issued for the ids
    // in _codeIds and the ticks on screen must go on matching them.
    const bool locked = _busy || _challenge.has_value();
    for (auto& [tick, keepButton] : _rowControls) {
        tick->setEnabled(!locked);
        keepButton->setEnabled(!locked);
    }
    _empty->setVisible(_requests.empty());
    _codeBox->setVisible(_challenge.has_value());
    if (_challenge) {
        // Counts _codeIds, the ids the code was requested for, rather than the ticks.
        _codeText->setText(qtext(challengeText(*_challenge, _codeIds.size())));
    }
    _code->setEnabled(!_busy);
    _change->setEnabled(!_busy);
    _progress->setVisible(_busy);
    _close->setEnabled(!_busy);
    const std::size_t count = _selection.size();
    _generate->setText(QStringLiteral("Generate OTP (%1/100)").arg(count));
    _generate->setVisible(!_challenge);
    // Needs at least one tick and no more than the service's limit. Ticking beyond the limit is
    // possible, but the button stays disabled until enough ticks are removed.
    _generate->setEnabled(!_busy && count >= 1 && count <= PartyDeletionOtpService::kMaxParties);
    _verify->setVisible(_challenge.has_value());
    _verify->setEnabled(!_busy && _code->text().size() == 6);
}

// Keeps _selection free of duplicates and in the order of ticking: ticking a listed id or
// unticking an absent one changes nothing. While busy or while a code is out the call is ignored,
// as the rows are locked then.
void OwnerPartyVerificationDialog::setTicked(const std::string& partyId, bool ticked) {
    if (_busy || _challenge) {
        return;
    }
    const auto found = std::find(_selection.begin(), _selection.end(), partyId);
    if (ticked && found == _selection.end()) {
        _selection.push_back(partyId);
    } else if (!ticked && found != _selection.end()) {
        _selection.erase(found);
    }
    _refresh();
}

// Runs one operation at a time with the dialog locked, and tells whether it succeeded while the
// dialog still exists. A second call during a run returns false at once without starting its
// operation. Exceptions end here: they become text on the error line and a false result.
// `operation` is taken by value, so its captures stay alive in this frame during the wait.
QCoro::Task<bool> OwnerPartyVerificationDialog::_run(std::function<QCoro::Task<void>()> operation) {
    if (_busy) {
        co_return false;
    }
    QPointer<OwnerPartyVerificationDialog> self(this);
    _busy = true;
    // Removes the message of an earlier attempt before the new one starts.
    _error->showError({});
    _refresh();
    bool ok = true;
    std::string failure;
    try {
        auto running = operation();
        co_await running;
    } catch (...) {
        // Only the outcome and the message are noted here; the widgets are touched below, after
        // the check that the dialog is still there.
        ok = false;
        failure = PartyDeletionOtpService::errorMessage(std::current_exception());
    }
    // If the dialog was destroyed during the wait, its members must not be touched. Otherwise the
    // lock is released after success and failure alike, or the dialog could no longer be closed.
    if (self) {
        _busy = false;
        if (!ok) {
            _error->showError(qtext(failure));
        }
        _refresh();
    }
    // A finished operation still counts as false if the dialog has gone, so callers do not carry
    // on with it.
    co_return ok&& self;
}

// Drops one deletion request through the port and, once that has worked, removes its row. While a
// code is out it does nothing, since the code may cover this very party.
QCoro::Task<void> OwnerPartyVerificationDialog::keep(std::string partyId) {
    if (_challenge) {
        co_return;
    }
    QPointer<OwnerPartyVerificationDialog> self(this);
    // The port is copied into the operation together with the id, so the operation does not reach
    // into the dialog while it runs.
    auto keeping = _ports.keep;
    auto running = _run([keeping, partyId]() { return keeping(partyId); });
    const bool kept = co_await running;
    if (!kept || !self) {
        co_return;
    }
    // The id leaves the selection as well; otherwise a party without a row would still count as
    // ticked and be sent with the next code request.
    std::erase_if(_requests, [&](const auto& r) { return r.partyId == partyId; });
    std::erase(_selection, partyId);
    _rebuildRows();
    _refresh();
    // The pressed Keep went with its row.
    _focusFirstRow();
}

// Requests a code for the ticked parties and, once it is issued, moves the dialog to its code
// step. The ids are fixed before the wait and kept in _codeIds, so the later deletion names the
// same parties as the code request.
QCoro::Task<void> OwnerPartyVerificationDialog::generateOtp() {
    QPointer<OwnerPartyVerificationDialog> self(this);
    const std::vector<std::string> ids = PartyDeletionOtpService::normalizePartyIds(_selection);
    auto requestCode = _ports.requestCode;
    auto answer = std::make_shared<std::optional<PartyDeletionOtpChallenge>>();
    auto running =
        _run([requestCode, ids, answer]() { return requestInto(requestCode, ids, answer); });
    const bool issued = co_await running;
    // Stops if the request failed or was turned away as busy, if the dialog has gone, or if no
    // challenge was delivered. The dialog then stays at the selection step.
    if (!issued || !self || !*answer) {
        co_return;
    }
    _codeIds = ids;
    _challenge = **answer;
    _refresh();
    // Comes after _refresh, which makes the code box visible; until then the field could not show
    // the focus.
    _code->setFocus();
}

// Goes back from the code step to the selection. The ticks are kept, so the user can adjust them
// and request another code.
void OwnerPartyVerificationDialog::changeSelection() {
    if (_busy) {
        return;
    }
    // Reset before the field is cleared: clearing typed digits emits textChanged, which runs
    // _refresh, and that should already find no challenge.
    _challenge.reset();
    _codeIds.clear();
    _code->clear();
    _error->showError({});
    _refresh();
    // The pressed button went with the code box: back to the rows.
    _focusFirstRow();
}

// Sends the challenge's id, the typed code and the ids it was issued for to the deletion port. The
// dialog closes as accepted only on success; after a failure the challenge and the typed digits
// remain, with the error shown, so the code can be corrected.
QCoro::Task<void> OwnerPartyVerificationDialog::verifyAndDelete() {
    if (!_challenge) {
        co_return;
    }
    QPointer<OwnerPartyVerificationDialog> self(this);
    auto deleting = _ports.deleteParties;
    // The values are copied before the wait, so the operation depends neither on the dialog's
    // fields nor on its lifetime.
    const std::string challengeId = _challenge->challengeId;
    const std::string code = _code->text().toStdString();
    const std::vector<std::string> ids = _codeIds;
    auto running =
        _run([deleting, challengeId, code, ids]() { return deleting(challengeId, code, ids); });
    const bool deleted = co_await running;
    if (deleted && self) {
        accept();
    }
}

// Escape, the window's close button and Close all end up here. During an operation they are
// ignored, so the dialog stays to show its outcome.
void OwnerPartyVerificationDialog::reject() {
    if (!_busy) {
        QDialog::reject();
    }
}

QCoro::Task<std::optional<bool>> OwnerPartyVerificationDialog::ask(
    QWidget* parent, OwnerPartyVerificationRequest request) {
    QPointer<OwnerPartyVerificationDialog> dialog(
        new OwnerPartyVerificationDialog(std::move(request), parent));
    dialog->resize(620, 640);
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> code = co_await std::move(finished);
    // The answer is true after a completed deletion and empty otherwise, never false. Keeping
    // requests and then closing therefore also gives an empty answer.
    std::optional<bool> answer;
    if (dialog) {
        if (code && *code == QDialog::Accepted) {
            answer = true;
        }
        dialog->deleteLater();
    }
    co_return answer;
}

// ---- Notice

OwnerVerificationNotice::OwnerVerificationNotice(std::int64_t pendingCount,
                                                 std::function<void()> open, bool saveHint,
                                                 QWidget* parent)
    : QFrame(parent) {
    const bool pending = pendingCount > 0;
    setObjectName(QStringLiteral("ownerVerificationNotice"));
    // Exposes the state as a dynamic property on the frame; the colours below are chosen directly
    // in code and do not depend on it.
    setProperty("pending", pending);
    // The two states' frames are fixed colours: amber while requests wait,
    // teal otherwise. Their fills are light in both themes, so the texts
    // take a dark ink of the frame's colour, not the theme's text colour
    // (light in the dark theme).
    const QString border = pending ? QStringLiteral("#946000") : QStringLiteral("#17695C");
    const QString fill = pending ? QStringLiteral("#FFF3D6") : QStringLiteral("#E8F4F1");
    const QString ink = pending ? QStringLiteral("#3D2800") : QStringLiteral("#0B3A32");
    // The selectors start from this frame's object name, so the rules reach its own labels and
    // buttons and not those elsewhere. The three-argument arg() fills the places in one pass: %1
    // the border, %2 the fill, %3 the ink.
    setStyleSheet(
        QStringLiteral("#ownerVerificationNotice { border: 1px solid %1; background: %2; "
                       "border-radius: 8px; }"
                       "#ownerVerificationNotice QLabel { color: %3; background: "
                       "transparent; }"
                       "#ownerVerificationNotice QPushButton { color: %3; background: %2; "
                       "border: 1px solid %1; border-radius: 6px; padding: 6px 12px; }"
                       "#ownerVerificationNotice QPushButton:focus { border: 2px solid "
                       "%3; }"
                       "#ownerVerificationNotice QPushButton:disabled { color: %1; }")
            .arg(border, fill, ink));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        title(pending ? QStringLiteral("Owner Verification \u2014 %1 pending").arg(pendingCount)
                      : QStringLiteral("Owner Verification")));
    layout->addWidget(
        deletionLabel(pending ? QStringLiteral("Party deletion requests need review. Nothing "
                                               "has been deleted. Keep the parties or "
                                               "approve removal with email OTP.")
                              : QStringLiteral("No pending deletion requests. Review and "
                                               "approve party removal here."),
                      "noticeText"));
    if (saveHint) {
        layout->addWidget(
            deletionLabel(QStringLiteral("Save any Admin Control changes before opening review."),
                          "noticeSaveHint"));
    }
    QPushButton* openButton =
        button(QStringLiteral("Open Owner Verification"), "openOwnerVerification");
    // Without a callback the button is still shown, but disabled and unconnected, so an empty
    // function is never called.
    openButton->setEnabled(static_cast<bool>(open));
    if (open) {
        connect(openButton, &QPushButton::clicked, this, [open] { open(); });
    }
    layout->addWidget(openButton);
}

// ---- Widget port

void WidgetOwnerApprovalUi::showOverlayMessage(const std::string& text) {
    // Without an overlay callback the message is dropped silently.
    if (_showOverlay) {
        _showOverlay(text);
    }
}

void WidgetOwnerApprovalUi::showSnackBar(const std::string& text, int milliseconds) {
    if (_screen) {
        // The namespace is spelled out because this method has the same name and would hide the
        // free function.
        lumbrisk::showSnackBar(_screen, qtext(text), milliseconds);
    }
}

QCoro::Task<std::optional<bool>> WidgetOwnerApprovalUi::verifyOwnerParties(
    OwnerPartyVerificationRequest request) {
    // With the screen gone there is nothing to show the dialog over, and the caller gets the same
    // empty answer as for a closed review.
    if (!_screen) {
        co_return std::nullopt;
    }
    auto asking = OwnerPartyVerificationDialog::ask(_screen, std::move(request));
    co_return co_await std::move(asking);
}

}  // namespace lumbrisk
