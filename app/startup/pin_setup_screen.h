/*
 * Declares the PIN setup screen and its controller, split so that the controller holds the input,
 * error and busy state while the screen owns the widgets and redraws on the changed signal.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "startup/pin_dialogs.h"

class QPushButton;

namespace lumbrisk {

// The state of the PIN setup screen.
class PinSetupController : public QObject {
    Q_OBJECT
public:
    PinSetupController(std::shared_ptr<PinSecurity> security, std::function<void()> onSetupComplete,
                       QObject* parent = nullptr);

    // Raw field text, kept up to date by the screen; writing it emits no signal, and _setupPin
    // reads it when it starts.
    QString pin;
    QString confirmPin;
    const QString& error() const { return _error; }
    bool busy() const { return _busy; }

    QCoro::Task<void> _setupPin();

signals:
    void changed();
    void message(const QString& text);

private:
    void _setError(const QString& text);

    std::shared_ptr<PinSecurity> _security;
    std::function<void()> _onSetupComplete;
    QString _error;
    bool _busy = false;
};

// The full screen where the owner chooses the app PIN once.
class PinSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit PinSetupScreen(std::function<void()> onSetupComplete,
                            std::shared_ptr<PinSecurity> security, QWidget* parent = nullptr);

    PinSetupController* controller() const { return _controller; }

private:
    void _sync();

    // Created in the constructor with the screen as QObject parent, so it needs no delete.
    PinSetupController* _controller;
    FormField* _pin;
    FormField* _confirm;
    ErrorLine* _error;
    QPushButton* _submit;
};

}  // namespace lumbrisk
