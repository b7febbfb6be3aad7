#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "account/store_regional_profile.h"
#include "startup/controllers/store_setup_actions.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// The state and operations of the store setup screen. Inputs are written by
// the view as the user types; errors, busy and hide flags are read back
// after `changed`.
class StoreSetupController : public ScreenController {
    Q_OBJECT
public:
    // Where the keyboard focus goes after a refusal (`focusRequested`).
    enum Input : int {
        storeNameInput,
        newEmailInput,
        newPasswordInput,
        confirmPasswordInput,
        agreementInput,
        createStoreInput,
        loginEmailInput,
        loginPasswordInput,
        loginSubmitInput,
    };

    StoreSetupController(std::shared_ptr<StoreSetupActions> actions,
                         std::function<void()> onComplete, std::optional<std::string> linkedStoreId,
                         QObject* parent = nullptr);
    // The login password is wiped once checked (a new store's are kept for
    // a retry after a refused name); every password when it goes.
    ~StoreSetupController() override;

    // Inputs, as typed.
    QString storeName;
    QString newEmail;
    QString newPassword;
    QString confirmPassword;
    QString loginEmail;
    QString loginPassword;
    bool agreed = false;
    std::string businessPreset = "general";
    // The profile last reported by the regional fields.
    StoreRegionalProfile regionalProfile;

    const QString& newStoreError() const { return _newStoreError; }
    const QString& loginError() const { return _loginError; }
    bool hideNewPassword() const { return _hideNewPassword; }
    bool hideConfirmPassword() const { return _hideConfirmPassword; }
    bool hideLoginPassword() const { return _hideLoginPassword; }
    void toggleNewPasswordHidden();
    void toggleConfirmPasswordHidden();
    void toggleLoginPasswordHidden();
    void setBusinessPreset(const std::string& preset);

    // Each runs to its end on its own; a press while a submission of either
    // tab is still running is ignored, so at most one account call runs.
    QCoro::Task<void> _submitLogin();
    QCoro::Task<void> _submitNewStore();
    QCoro::Task<void> _forgotPassword();

    static bool _isValidEmail(std::string_view trimmedEmail);

    // The description and icon glyph of a business preset id.
    static QString _businessProfileDescription(std::string_view presetId);
    static QString _businessProfileIcon(std::string_view presetId);

signals:
    // A short message for the foot of the screen.
    void message(const QString& text);

private:
    void _wipePasswords();
    void _setNewStoreError(const QString& text);
    void _setLoginError(const QString& text);
    void _trackRegistrationFailure(const std::string& status);

    std::shared_ptr<StoreSetupActions> _actions;
    std::function<void()> _onComplete;
    std::optional<std::string> _linkedStoreId;
    QString _newStoreError;
    QString _loginError;
    bool _submitting = false;
    bool _hideNewPassword = true;
    bool _hideConfirmPassword = true;
    bool _hideLoginPassword = true;
};

}  // namespace lumbrisk
