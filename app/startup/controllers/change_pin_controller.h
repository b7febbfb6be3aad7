#pragma once

#include <QString>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/controllers/pin_security.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// The change dialog's state.
class ChangePinController : public ScreenController {
    Q_OBJECT
public:
    enum Input : int { currentInput, newPinInput, confirmInput };

    explicit ChangePinController(std::shared_ptr<PinSecurity> security, QObject* parent = nullptr);
    // The typed PINs and password are wiped once checked and when it goes.
    ~ChangePinController() override;

    QString currentPin;
    QString newPin;
    QString confirmPin;

    QCoro::Task<void> _changePin();

signals:
    void pinChanged();

private:
    void _wipeEntries();
    std::shared_ptr<PinSecurity> _security;
};

}  // namespace lumbrisk
