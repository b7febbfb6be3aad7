#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/controllers/pin_security.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// The PIN prompt's state: attempts counted by the service, lockout texts.
class PinVerificationController : public ScreenController {
    Q_OBJECT
public:
    enum Input : int { pinInput };

    explicit PinVerificationController(std::shared_ptr<PinSecurity> security,
                                       QObject* parent = nullptr);
    ~PinVerificationController() override;

    // Wiped once checked.
    QString pin;

    QCoro::Task<void> _loadAttemptStatus();
    QCoro::Task<void> _verifyPin();

    // "Too many failed attempts. Try again in N minute(s)." for the time left.
    static QString _lockoutMessage(std::chrono::microseconds remaining);

signals:
    void verified();

private:
    std::shared_ptr<PinSecurity> _security;
};

}  // namespace lumbrisk
