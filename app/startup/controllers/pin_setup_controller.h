#pragma once

#include <QString>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/controllers/pin_security.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// The state of the PIN setup screen.
class PinSetupController : public ScreenController {
    Q_OBJECT
public:
    enum Input : int { pinInput, confirmInput };

    PinSetupController(std::shared_ptr<PinSecurity> security, std::function<void()> onSetupComplete,
                       QObject* parent = nullptr);
    // The typed PINs and password are wiped once checked and when it goes.
    ~PinSetupController() override;

    QString pin;
    QString confirmPin;

    QCoro::Task<void> _setupPin();

signals:
    void message(const QString& text);

private:
    void _wipeEntries();
    std::shared_ptr<PinSecurity> _security;
    std::function<void()> _onSetupComplete;
};

}  // namespace lumbrisk
