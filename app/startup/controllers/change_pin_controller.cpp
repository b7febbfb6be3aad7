/*
 * Checks the three typed PIN entries, passes the change to PinSecurity and reports either
 * pinChanged or an error tied to one input. Entries refused by the checks stay for correction;
 * once changePin has answered, right or wrong, they are wiped.
 */
#include "startup/controllers/change_pin_controller.h"

#include "ui/base/qt_text.h"
#include "ui/base/secret_qt_text.h"

namespace lumbrisk {

ChangePinController::ChangePinController(std::shared_ptr<PinSecurity> security, QObject* parent)
    : ScreenController(parent), _security(std::move(security)) {}

ChangePinController::~ChangePinController() {
    _wipeEntries();
}

void ChangePinController::_wipeEntries() {
    wipeSecret(currentPin);
    wipeSecret(newPin);
    wipeSecret(confirmPin);
}

QCoro::Task<void> ChangePinController::_changePin() {
    if (busy()) {
        co_return;
    }
    // This local copy keeps the PinSecurity object alive across the await, even if the controller
    // and its own pointer go first.
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        setError(QString());
        SecretText current = secretUtf8(currentPin).trimmed();
        SecretText pin = secretUtf8(newPin).trimmed();
        if (current.empty()) {
            refuse(QStringLiteral("Current PIN cannot be empty"), currentInput);
            co_return;
        }
        if (pin.empty()) {
            refuse(kEmptyPinText, newPinInput);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(pin.view())) {
            refuse(kBadPinText, newPinInput);
            co_return;
        }
        // Both sides are trimmed before comparing, so spaces around an entry make no difference.
        if (secretUtf8(confirmPin).trimmed().view() != pin.view()) {
            refuse(kPinsDifferText, confirmInput);
            co_return;
        }
        bool done = false;
        {
            // The inner block ends the busy state before the signals below, so their listeners do
            // not find the controller still busy.
            const BusyScope working(this);
            // The current PIN is not format-tested: a wrong one counts as a failed attempt.
            done = co_await guard(security->changePin(std::move(current), std::move(pin)));
        }
        _wipeEntries();
        emit changed();
        if (done) {
            emit pinChanged();
        } else {
            refuse(QStringLiteral("Incorrect PIN"), currentInput);
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        _wipeEntries();
        refuse(pinErrorText(std::current_exception()), currentInput);
    }
}

}  // namespace lumbrisk
