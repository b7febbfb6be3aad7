/*
 * Checks a new PIN typed twice, stores it through PinSecurity and then runs the completion
 * callback. Local checks come first and keep the entries; once the service has answered or thrown,
 * both entries are wiped.
 */
#include "startup/controllers/pin_setup_controller.h"

#include "ui/base/qt_text.h"
#include "ui/base/secret_qt_text.h"

namespace lumbrisk {

PinSetupController::PinSetupController(std::shared_ptr<PinSecurity> security,
                                       std::function<void()> onSetupComplete, QObject* parent)
    : ScreenController(parent),
      _security(std::move(security)),
      _onSetupComplete(std::move(onSetupComplete)) {}

PinSetupController::~PinSetupController() {
    // Wiped directly, because _wipeEntries() would also emit changed() during destruction.
    wipeSecret(pin);
    wipeSecret(confirmPin);
}

QCoro::Task<void> PinSetupController::_setupPin() {
    if (busy()) {
        co_return;
    }
    const std::shared_ptr<PinSecurity> security = _security;
    try {
        setError(QString());
        SecretText entered = secretUtf8(pin).trimmed();
        if (entered.empty()) {
            refuse(kEmptyPinText, pinInput);
            co_return;
        }
        if (!SecurityService::isValidPinFormat(entered.view())) {
            refuse(kBadPinText, pinInput);
            co_return;
        }
        // This comparison has to come before the call below, which moves `entered` away.
        if (secretUtf8(confirmPin).trimmed().view() != entered.view()) {
            refuse(kPinsDifferText, confirmInput);
            co_return;
        }
        bool stored = false;
        {
            // Busy ends with this block, before the message and the callback run.
            const BusyScope working(this);
            stored = co_await guard(security->setupPin(std::move(entered)));
        }
        _wipeEntries();
        if (stored) {
            emit message(QStringLiteral("PIN set successfully!"));
            // The callback comes last: once it returns, nothing here touches the controller again.
            if (_onSetupComplete) {
                _onSetupComplete();
            }
        } else {
            refuse(QStringLiteral("Failed to set PIN"), pinInput);
        }
    } catch (const ControllerGone&) {
    } catch (...) {
        _wipeEntries();
        refuse(pinErrorText(std::current_exception()), pinInput);
    }
}

void PinSetupController::_wipeEntries() {
    wipeSecret(pin);
    wipeSecret(confirmPin);
    emit changed();
}

}  // namespace lumbrisk
