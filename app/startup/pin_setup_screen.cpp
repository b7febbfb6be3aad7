/*
 * Lets the owner choose an app PIN on a full-screen card and stores it through PinSecurity. The
 * screen copies edits of the two fields into the controller, which checks them, runs the
 * asynchronous store and reports by signals: changed makes the screen re-read the error and busy
 * state, message shows a snack bar. After a successful store the completion callback runs last.
 * The controller is a child of the screen, so both can disappear while the store is pending, and
 * the coroutine has to allow for that.
 */
#include "startup/pin_setup_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "startup/form_parts.h"
#include "ui/dialogs.h"
#include "ui/layout_parts.h"

namespace lumbrisk {

PinSetupController::PinSetupController(std::shared_ptr<PinSecurity> security,
                                       std::function<void()> onSetupComplete, QObject* parent)
    : QObject(parent),
      _security(std::move(security)),
      _onSetupComplete(std::move(onSetupComplete)) {}

// An empty text clears the error. The signal goes out even when the text is unchanged, and
// _setupPin relies on that to publish a new busy state together with the error.
void PinSetupController::_setError(const QString& text) {
    _error = text;
    emit changed();
}

// The first failing check ends the call before storage is touched: an empty first field with 1234
// in the second gives the empty message, not the mismatch one.
QCoro::Task<void> PinSetupController::_setupPin() {
    if (_busy) {
        co_return;
    }
    // Both locals live in the coroutine frame: self tells after the await whether the controller
    // still exists, and the shared_ptr copy keeps the PIN service alive until its call returns.
    const QPointer<PinSetupController> self(this);
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        _setError(QString());
        const std::string entered = trimmedUtf8(pin);
        const std::string confirmation = trimmedUtf8(confirmPin);
        if (entered.empty()) {
            _setError(QStringLiteral("PIN cannot be empty"));
            co_return;
        }
        if (!SecurityService::isValidPinFormat(entered)) {
            _setError(QStringLiteral("PIN must be exactly 4 digits"));
            co_return;
        }
        if (confirmation != entered) {
            _setError(QStringLiteral("New PINs do not match"));
            co_return;
        }
        _busy = true;
        emit changed();
        bool stored = false;
        // The exception is kept instead of being handled in the inner catch, so success and
        // failure both pass the self test below before a member is touched.
        std::exception_ptr failure;
        try {
            stored = co_await security->setupPin(entered);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        // No signal here: the three branches below emit changed themselves, so the screen sees the
        // new busy state and the outcome in one redraw.
        _busy = false;
        if (failure) {
            _setError(pinErrorText(failure));
        } else if (stored) {
            emit changed();
            emit message(QStringLiteral("PIN set successfully!"));
            // Comes last because the callback may take this screen down; no member is used after
            // it returns.
            if (_onSetupComplete) {
                _onSetupComplete();
            }
        } else {
            _setError(QStringLiteral("Failed to set PIN"));
        }
    } catch (...) {
        if (self) {
            _busy = false;
            _setError(pinErrorText(std::current_exception()));
        }
    }
}

PinSetupScreen::PinSetupScreen(std::function<void()> onSetupComplete,
                               std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pinSetupScreen"));
    // Made first, as the connections and the closing _sync use it.
    _controller = new PinSetupController(std::move(security), std::move(onSetupComplete), this);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("pinSetupCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#pinSetupCard { border: 1px solid #34414D; border-radius: 10px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(
        glyphIcon(QStringLiteral("shieldCheck"), QColor::fromRgba(0xFF14B8A6), 56).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Welcome to LUMBRISK"));
    title->setObjectName(QStringLiteral("pinSetupTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800;"));
    auto* line = new QLabel(QStringLiteral("Set up a 4-digit PIN to secure your app"));
    line->setObjectName(QStringLiteral("pinSetupText"));
    line->setAlignment(Qt::AlignCenter);
    _pin = makePinField(QStringLiteral("setupPinField"), QStringLiteral("Enter 4-digit PIN"),
                        QStringLiteral("0000"));
    _confirm = makePinField(QStringLiteral("setupConfirmPinField"), QStringLiteral("Confirm PIN"),
                            QStringLiteral("0000"));
    _error = new ErrorLine(QStringLiteral("setupPinError"));
    _submit = new QPushButton(QStringLiteral("Set PIN"));
    _submit->setObjectName(QStringLiteral("setPinButton"));
    _submit->setMinimumHeight(44);
    _submit->setStyleSheet(QStringLiteral(
        "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 8px; "
        "font-weight: bold; } QPushButton:disabled { background: #5A8F89; }"));
    auto* footnote = new QLabel(
        QStringLiteral("Forgot PIN? Use \"Forgot PIN?\" and verify your store account."));
    footnote->setObjectName(QStringLiteral("pinSetupFootnote"));
    footnote->setWordWrap(true);
    footnote->setAlignment(Qt::AlignCenter);
    footnote->setStyleSheet(QStringLiteral("color: #D8452F; font-size: 12px;"));
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(line);
    layout->addWidget(_pin);
    layout->addWidget(_confirm);
    layout->addWidget(_error);
    layout->addWidget(_submit);
    layout->addWidget(footnote);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ResponsiveScrollFrame(card, 420, QMargins(20, 24, 20, 24), true));

    connect(_pin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->pin = t; });
    connect(_confirm->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { _controller->confirmPin = t; });
    connect(_confirm->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            _controller->_setupPin();
        }
    });
    connect(_submit, &QPushButton::clicked, this, [this] { _controller->_setupPin(); });
    connect(_controller, &PinSetupController::changed, this, &PinSetupScreen::_sync);
    connect(_controller, &PinSetupController::message, this,
            [this](const QString& text) { showSnackBar(this, text, 4000); });
    _sync();
}

// Copies in one direction, from controller to widgets. The PIN texts are not written back, so
// typed digits stay in place after a refused attempt.
void PinSetupScreen::_sync() {
    const bool busy = _controller->busy();
    _error->showError(_controller->error());
    _pin->setEnabled(!busy);
    _confirm->setEnabled(!busy);
    setBusyButton(_submit, busy, QStringLiteral("Set PIN"), QString());
}

}  // namespace lumbrisk
