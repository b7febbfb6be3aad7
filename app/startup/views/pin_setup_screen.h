/*
 * Declares a form widget with two PIN fields whose values live in a controller; _sync brings the
 * fields, the error line and the button in line with it.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "startup/controllers/pin_setup_controller.h"

class QPushButton;

namespace lumbrisk {

class ErrorLine;
class FormField;

// The full screen where the owner chooses the app PIN once.
class PinSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit PinSetupScreen(std::function<void()> onSetupComplete,
                            std::shared_ptr<PinSecurity> security, QWidget* parent = nullptr);

    PinSetupController* controller() const { return _controller; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _sync();
    void _focusInput(int input);

    PinSetupController* _controller;
    // Turns true on the first show and is not reset, so the focus is placed once.
    bool _focusedOnce = false;
    FormField* _pin;
    FormField* _confirm;
    ErrorLine* _error;
    QPushButton* _submit;
};

}  // namespace lumbrisk
