#include "startup/controllers/change_pin_controller.h"

#include "ui/base/qt_text.h"

namespace lumbrisk {

ChangePinController::ChangePinController(std::shared_ptr<PinSecurity> security, QObject* parent)
    : ScreenController(parent), _security(std::move(security)) {}

QCoro::Task<void> ChangePinController::_changePin() {
    if (busy()) {
        co_return;
    }
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        setError(QString());
        const std::string current = trimmedUtf8(currentPin);
        const std::string pin = trimmedUtf8(newPin);
        const std::string confirmation = trimmedUtf8(confirmPin);
        if (current.empty()) {
            refuse(QStringLiteral("Current PIN cannot be empty"), currentInput);
            co_return;
        }
        if (pin.empty()) {
            refuse(kEmptyPinText, newPinInput);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(pin)) {
            refuse(kBadPinText, newPinInput);
            co_return;
        }
        if (confirmation != pin) {
            refuse(kPinsDifferText, confirmInput);
            co_return;
        }
        bool done = false;
        {
            const BusyScope working(this);
            // The current PIN is not format-tested: a wrong one counts as a failed attempt.
            done = co_await guard(security->changePin(current, pin));
        }
        if (done) {
            emit pinChanged();
        } else {
            refuse(QStringLiteral("Incorrect PIN"), currentInput);
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        refuse(pinErrorText(std::current_exception()), currentInput);
    }
}

}  // namespace lumbrisk
