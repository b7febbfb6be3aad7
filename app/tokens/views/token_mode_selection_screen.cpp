/*
 * Lets the user into token mode through one of two buttons, which both lead to the same HomePage
 * and differ only in the messages shown on the way. A click awaits the PIN check, marks the page
 * busy, pushes the home page and stays suspended until the navigator's wait ends, when the buttons
 * come back. Separately, a guide that is recorded once finished starts after construction. Both
 * run as detached coroutines, so each holds a QPointer to the page and tests it after an await
 * before touching a member.
 */
#include "tokens/views/token_mode_selection_screen.h"

#include <QTimer>
#include <QVBoxLayout>

#include "async/completion.h"
#include "async/detach.h"
#include "platform/settings_store.h"
#include "tokens/views/token_home_screen.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// Stored in the settings: changing this text would show the guide again to users who have already
// been through it.
constexpr const char* kStartupGuideShownKey = "startupGuideShown";
const QString kPleaseWait = QStringLiteral("Please wait...");

}  // namespace

TokenModeSelectionScreen::TokenModeSelectionScreen(TokenModeEnvironment environment,
                                                   QWidget* parent)
    : TokenPage(QStringLiteral("tokenModeSelectionScreen"), QStringLiteral("Token Mode"),
                QStringLiteral("Back"), parent),
      _environment(std::move(environment)) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(16);
    layout->addWidget(makeBrandMark(QStringLiteral("tokenModeLogo"), 180), 0, Qt::AlignHCenter);
    _tokenMode = new QPushButton(QStringLiteral("Token Mode (No Printer)"));
    _tokenMode->setObjectName(QStringLiteral("tokenModeButton"));
    setRole(_tokenMode, "primary");
    setTextColourGlyph(_tokenMode, QStringLiteral("\u2261"));
    _tokenMode->setMinimumHeight(48);
    _tokenOff = new QPushButton(QStringLiteral("Token OFF (No Printer)"));
    _tokenOff->setObjectName(QStringLiteral("tokenOffButton"));
    setTextColourGlyph(_tokenOff, QStringLiteral("lockOpen"));
    _tokenOff->setMinimumHeight(48);
    layout->addWidget(_tokenMode);
    layout->addWidget(_tokenOff);
    // No field to type into: the first choice takes the focus, and a
    // focused choice goes on with Enter as well as Space.
    markFirstField(_tokenMode);
    _tokenMode->setAutoDefault(true);
    _tokenOff->setAutoDefault(true);
    body()->addWidget(makeTokenScroll(column, 520, QMargins(24, 24, 24, 24), true), 1);

    _busyLayer = new BusyLayer(kPleaseWait, this);

    connect(_tokenMode, &QPushButton::clicked, this, [this] { detach(_enterPinAndProceed(true)); });
    connect(_tokenOff, &QPushButton::clicked, this, [this] { detach(_enterPinAndProceed(false)); });
    // Queued, so the guide's coroutine starts from the event loop, once the constructor has
    // returned and the caller has had the chance to place the page.
    QMetaObject::invokeMethod(
        this, [this] { detach(_maybeShowGuidance()); }, Qt::QueuedConnection);
}

void TokenModeSelectionScreen::_setBusy(bool busy, const QString& message) {
    _busy = busy;
    _busyLayer->setText(message);
    _tokenMode->setEnabled(!busy);
    _tokenOff->setEnabled(!busy);
    _busyLayer->setBusy(busy);
}

QCoro::Task<void> TokenModeSelectionScreen::_enterPinAndProceed(bool firstChoice) {
    QPointer<TokenModeSelectionScreen> self(this);
    // Without a PIN callback neither choice opens anything; the check is not skipped.
    if (_busy || !_environment.verifyPin) {
        co_return;
    }
    const bool verified = co_await _environment.verifyPin(this);
    if (!verified || !self) {
        co_return;
    }
    _setBusy(true, firstChoice ? QStringLiteral("Preparing printer mode...")
                               : QStringLiteral("Opening token mode..."));
    try {
        if (firstChoice) {
            showSnackBar(this,
                         QStringLiteral("PC token mode opens without Bluetooth printing. Windows "
                                        "printer support is separate."),
                         4000);
        }
        Navigator* navigator = Navigator::of(this);
        if (navigator) {
            // The environment is copied, not moved, because the page needs its callbacks again
            // when the user comes back and picks once more.
            co_await navigator->pushAndWait(new HomePage(_environment));
        }
    } catch (...) {
        // The failure may arrive after the page went, so the buttons are released only on a living
        // page; the exception then goes on to the caller.
        if (self) {
            _setBusy(false, kPleaseWait);
        }
        throw;
    }
    if (self) {
        _setBusy(false, kPleaseWait);
        // Back from the token home: the choices were disabled while the
        // navigator looked for a field, so the focus is given here.
        focusFirstFieldAfterFrame(this);
    }
}

QCoro::Task<void> TokenModeSelectionScreen::_maybeShowGuidance() {
    QPointer<TokenModeSelectionScreen> self(this);
    SettingsStore* settings = _environment.settings;
    if (!settings || settings->getBool(kStartupGuideShownKey).value_or(false) ||
        !_environment.showGuide) {
        co_return;
    }
    Completion waited;
    // The timer has no context object: it fires even if the page is destroyed, so the coroutine
    // resumes and can end at the check below.
    QTimer::singleShot(250, [waited]() mutable { waited.complete(); });
    co_await waited.wait();
    if (!self) {
        co_return;
    }
    // The first text of each step must equal the object name given to that button in the
    // constructor.
    std::vector<TokenGuideStep> steps = {
        {QStringLiteral("tokenModeButton"), QStringLiteral("Token Mode"),
         QStringLiteral("Use this for token billing on this PC build.")},
        {QStringLiteral("tokenOffButton"), QStringLiteral("Token OFF (No Printer)"),
         QStringLiteral("Use this for manual billing without printer.")},
    };
    auto guiding = _environment.showGuide(this, std::move(steps));
    co_await std::move(guiding);
    // Reached only when the guide ended without an exception. The local pointer is used because
    // the page, and _environment with it, may be gone.
    settings->setBool(kStartupGuideShownKey, true);
    if (self) {
        focusFirstFieldAfterFrame(this);
    }
}

}  // namespace lumbrisk
