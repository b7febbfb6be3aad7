#include "startup/controllers/pin_setup_controller.h"

#include "ui/base/qt_text.h"

namespace lumbrisk {

PinSetupController::PinSetupController(std::shared_ptr<PinSecurity> security,
                                       std::function<void()> onSetupComplete, QObject* parent)
    : ScreenController(parent),
      _security(std::move(security)),
      _onSetupComplete(std::move(onSetupComplete)) {}

QCoro::Task<void> PinSetupController::_setupPin() {
    if (busy()) {
        co_return;
    }
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        setError(QString());
        const std::string entered = trimmedUtf8(pin);
        const std::string confirmation = trimmedUtf8(confirmPin);
        if (entered.empty()) {
            refuse(kEmptyPinText, pinInput);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(entered)) {
            refuse(kBadPinText, pinInput);
            co_return;
        }
        if (confirmation != entered) {
            refuse(kPinsDifferText, confirmInput);
            co_return;
        }
        bool stored = false;
        {
            const BusyScope working(this);
            stored = co_await guard(security->setupPin(entered));
        }
        if (stored) {
            emit message(QStringLiteral("PIN set successfully!"));
            if (_onSetupComplete) {
                _onSetupComplete();
            }
        } else {
            refuse(QStringLiteral("Failed to set PIN"), pinInput);
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        refuse(pinErrorText(std::current_exception()), pinInput);
    }
}

}  // namespace lumbrisk
