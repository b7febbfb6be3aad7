/*
 * Checks a typed PIN through PinSecurity and turns the answer into verified() or a refusal text.
 * The count of attempts and the lockout come from the service's results; nothing is counted here.
 * _loadAttemptStatus() can show an existing lockout before the first try, but it does not block
 * _verifyPin().
 */
#include "startup/controllers/pin_verification_controller.h"

#include <algorithm>
#include <cstdint>

#include "ui/base/qt_text.h"
#include "ui/base/secret_qt_text.h"

namespace lumbrisk {

PinVerificationController::PinVerificationController(std::shared_ptr<PinSecurity> security,
                                                     QObject* parent)
    : ScreenController(parent), _security(std::move(security)) {}

PinVerificationController::~PinVerificationController() {
    wipeSecret(pin);
}

QString PinVerificationController::_lockoutMessage(std::chrono::microseconds remaining) {
    // The cast drops fractions of a second, and the minimum of 1 keeps zero or negative times from
    // giving "0 minutes".
    const std::int64_t seconds = std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(remaining).count());
    // Rounds up to whole minutes: 60 s gives 119 / 60 = 1, 61 s gives 120 / 60 = 2.
    const std::int64_t minutes = (seconds + 59) / 60;
    return QStringLiteral("Too many failed attempts. Try again in %1 %2.")
        .arg(minutes)
        .arg(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
}

QCoro::Task<void> PinVerificationController::_loadAttemptStatus() {
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        const PinAttemptResult status = co_await guard(security->getPinAttemptStatus());
        if (status.lockedOut) {
            setError(_lockoutMessage(status.lockoutRemaining));
        }
    } catch (...) {
        // The prompt still works; Verify reports what goes wrong.
    }
}

QCoro::Task<void> PinVerificationController::_verifyPin() {
    if (busy()) {
        co_return;
    }
    const std::shared_ptr<PinSecurity> security = _security;
    // The field is emptied or keeps its text; either way the next PIN is typed there.
    const auto refusePin = [this](const QString& text) { refuse(text, pinInput); };
    try {
        setError(QString());
        // Blanks around the PIN do not count, so an entry of spaces alone is refused as empty.
        SecretText entered = secretUtf8(pin).trimmed();
        if (entered.empty()) {
            refusePin(kEmptyPinText);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(entered.view())) {
            refusePin(kBadPinText);
            co_return;
        }
        PinAttemptResult result;
        {
            const BusyScope working(this);
            result = co_await guard(security->verifyPinAttempt(std::move(entered)));
        }
        // Wiped before the result is looked at, so the entry is gone before verified() is emitted.
        wipeSecret(pin);
        if (result.success) {
            // Lockout is tested before the count, so a locked-out result shows the waiting time
            // and not the attempts left.
            emit verified();
        } else if (result.lockedOut) {
            refusePin(_lockoutMessage(result.lockoutRemaining));
        } else {
            refusePin(QStringLiteral("Incorrect PIN (%1 attempts remaining)")
                          .arg(result.remainingAttempts));
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        wipeSecret(pin);
        refusePin(pinErrorText(std::current_exception()));
    }
}

}  // namespace lumbrisk
