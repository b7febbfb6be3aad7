/*
 * Shows the form for choosing a PIN and typing it a second time, and leaves the work to a
 * controller. Each edit is mirrored into the controller, and Enter in the confirm field or the
 * button starts the setup. The controller's signals then redraw the form, move the focus or show a
 * message. The completion callback is handed to the controller, so the screen neither calls it nor
 * closes itself.
 */
#include "startup/views/pin_setup_screen.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "ui/base/secret_qt_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/secret_field.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

PinSetupScreen::PinSetupScreen(std::function<void()> onSetupComplete,
                               std::shared_ptr<PinSecurity> security, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pinSetupScreen"));
    _controller = new PinSetupController(std::move(security), std::move(onSetupComplete), this);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("pinSetupCard"));
    setRole(card, "card");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(
        glyphIcon(QStringLiteral("shieldCheck"), currentTheme().primary, 56).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Welcome to LUMBRISK"));
    title->setObjectName(QStringLiteral("pinSetupTitle"));
    title->setAlignment(Qt::AlignCenter);
    setRole(title, "screenTitle");
    auto* line = new QLabel(QStringLiteral("Set up a 4-digit PIN to secure your app"));
    line->setObjectName(QStringLiteral("pinSetupText"));
    line->setAlignment(Qt::AlignCenter);
    _pin = makePinField(QStringLiteral("setupPinField"), QStringLiteral("Enter 4-digit PIN"),
                        QStringLiteral("0000"));
    _confirm = makePinField(QStringLiteral("setupConfirmPinField"), QStringLiteral("Confirm PIN"),
                            QStringLiteral("0000"));
    _error = new ErrorLine(QStringLiteral("setupPinError"));
    _submit =
        makePrimaryButton(QStringLiteral("setPinButton"), QStringLiteral("Set PIN"), 44, false);
    auto* footnote = new QLabel(
        QStringLiteral("Forgot PIN? Use \"Forgot PIN?\" and verify your store account."));
    footnote->setObjectName(QStringLiteral("pinSetupFootnote"));
    footnote->setWordWrap(true);
    footnote->setAlignment(Qt::AlignCenter);
    setRole(footnote, "footnote");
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
    // The card is built completely first and then wrapped, so the outer layout holds just the
    // scroll frame, with no margins of its own.
    outer->addWidget(new ResponsiveScrollFrame(card, 420, QMargins(20, 24, 20, 24), true));

    connect(_pin->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->pin, t); });
    connect(_confirm->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { mirrorSecret(_controller->confirmPin, t); });
    // Enter submits from the confirm field only; in the first field it starts nothing. It bypasses
    // the button and its disabled state, hence the separate busy check.
    connect(_confirm->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            detach(_controller->_setupPin());
        }
    });
    connect(_submit, &QPushButton::clicked, this, [this] { detach(_controller->_setupPin()); });
    connect(_controller, &PinSetupController::changed, this, &PinSetupScreen::_sync);
    connect(_controller, &PinSetupController::focusRequested, this, &PinSetupScreen::_focusInput);
    connect(_controller, &PinSetupController::message, this,
            [this](const QString& text) { showSnackBar(this, text, 4000); });
    // Brings the form in line with the controller's initial state before the first change signal
    // arrives.
    _sync();
}

// The first focus waits for the first show, as the screen is not yet visible in its constructor.
// Later shows, for example after the screen was hidden, leave the focus where it is.
void PinSetupScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_focusedOnce) {
        _focusedOnce = true;
        _pin->focusSoon();
    }
}

// Every value other than confirmInput leads to the first PIN field.
void PinSetupScreen::_focusInput(int input) {
    (input == PinSetupController::confirmInput ? _confirm : _pin)->focusSoon();
}

// Copies the controller's state into the widgets. Writing the secrets back is what empties the
// fields when the controller clears its values; both fields are locked while a setup is running.
void PinSetupScreen::_sync() {
    const bool busy = _controller->busy();
    syncSecretField(_pin->edit(), _controller->pin);
    syncSecretField(_confirm->edit(), _controller->confirmPin);
    _error->showError(_controller->error());
    _pin->setEnabled(!busy);
    _confirm->setEnabled(!busy);
    setBusyButton(_submit, busy, QStringLiteral("Set PIN"), QString());
}

}  // namespace lumbrisk
