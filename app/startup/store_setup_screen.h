#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "account/store_regional_profile.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace lumbrisk {

struct AppContext;

class ErrorLine;
class FormField;
class StoreRegionFields;

struct StoreSetupResult {
    bool ok = false;
    std::optional<std::string> error;  // absent on success
};

// Everything the store setup screen reaches outside itself: the account
// operations, the connectivity check, the legal pages and the usage events.
// The screen uses the production set; tests put their own in place.
class StoreSetupActions {
public:
    virtual ~StoreSetupActions() = default;

    virtual QCoro::Task<StoreSetupResult> loginStore(std::string email,
                                                     std::optional<std::string> linkedStoreId,
                                                     std::string password) = 0;
    virtual QCoro::Task<StoreSetupResult> createStore(std::string email, std::string password,
                                                      StoreRegionalProfile profile,
                                                      std::string storeName) = 0;
    // Opens the privacy policy (true) or the terms and conditions.
    virtual void openLegal(QWidget* context, bool privacy) = 0;
    // Sends a usage event without waiting; failures are ignored.
    virtual void track(std::string eventName, std::string source,
                       std::optional<std::string> status) = 0;
    virtual QCoro::Task<bool> hasInternet() = 0;
    // Nothing on success, else the text to show.
    virtual QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email) = 0;
};

// StoreService, NetworkService, LegalLinks and AppConversionTrackingService
// of `app`, which must outlive the actions.
std::shared_ptr<StoreSetupActions> productionSetupActions(AppContext& app);

// The state and operations of the store setup screen. Inputs are written by
// the view as the user types; errors, busy and hide flags are read back
// after `changed`.
class StoreSetupController : public QObject {
    Q_OBJECT
public:
    StoreSetupController(std::shared_ptr<StoreSetupActions> actions,
                         std::function<void()> onComplete, std::optional<std::string> linkedStoreId,
                         QObject* parent = nullptr);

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
    bool busy() const { return _busy; }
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
    void changed();
    // A short message for the foot of the screen.
    void message(const QString& text);

private:
    void _setNewStoreError(const QString& text);
    void _setLoginError(const QString& text);
    void _setBusy(bool busy);
    void _trackRegistrationFailure(const std::string& status);

    std::shared_ptr<StoreSetupActions> _actions;
    std::function<void()> _onComplete;
    std::optional<std::string> _linkedStoreId;
    QString _newStoreError;
    QString _loginError;
    bool _busy = false;
    bool _submitting = false;
    bool _hideNewPassword = true;
    bool _hideConfirmPassword = true;
    bool _hideLoginPassword = true;
};

// The two-tab view: "New Store" registers a store with its owner account,
// "Login" links this PC to an existing store.
class StoreSetupView : public QWidget {
    Q_OBJECT
public:
    StoreSetupView(std::function<void()> onComplete, int initialTab,
                   std::optional<std::string> linkedStoreId,
                   std::shared_ptr<StoreSetupActions> actions, QWidget* parent = nullptr);

    StoreSetupController* controller() const { return _controller; }
    int currentTab() const;
    void setCurrentTab(int index);
    bool isWideLayout() const { return _wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildNewStoreTab();
    QWidget* _buildLoginTab();
    QWidget* _buildSetupShell(QWidget* form, const QString& name);
    QWidget* _buildBrandPanel(bool wide);
    QWidget* _buildFormHeading(const QString& glyph, const QString& title,
                               const QString& explanation);
    QPushButton* _buildPrimaryButton(const QString& objectName, const QString& label);
    QWidget* _buildErrorMessage(const QString& objectName, ErrorLine** line);
    QWidget* _buildBusinessProfileSelector();
    QWidget* _buildLegalLinks(const QString& prefix, bool withAgreement);
    void _applyWidth();
    void _sync();

    StoreSetupController* _controller;
    std::shared_ptr<StoreSetupActions> _actions;
    bool _wide = true;
    QPushButton* _newStoreTabButton = nullptr;
    QPushButton* _loginTabButton = nullptr;
    QStackedWidget* _tabs = nullptr;
    std::vector<QWidget*> _wideBrands;
    std::vector<QWidget*> _compactBrands;
    std::vector<QWidget*> _disabledWhileBusy;

    FormField* _storeName = nullptr;
    FormField* _newEmail = nullptr;
    FormField* _newPassword = nullptr;
    FormField* _confirmPassword = nullptr;
    FormField* _loginEmail = nullptr;
    FormField* _loginPassword = nullptr;
    QComboBox* _preset = nullptr;
    QLabel* _presetIcon = nullptr;
    QLabel* _presetHelper = nullptr;
    StoreRegionFields* _regionFields = nullptr;
    QCheckBox* _agreement = nullptr;
    ErrorLine* _newStoreError = nullptr;
    ErrorLine* _loginError = nullptr;
    QPushButton* _createStore = nullptr;
    QPushButton* _loginSubmit = nullptr;
};

// The first screen on a PC without a store.
class StoreSetupScreen : public QWidget {
    Q_OBJECT
public:
    StoreSetupScreen(std::shared_ptr<StoreSetupActions> actions, std::function<void()> onComplete,
                     int initialTab = 0, std::optional<std::string> linkedStoreId = std::nullopt,
                     QWidget* parent = nullptr);

    StoreSetupView* view() const { return _view; }

private:
    StoreSetupView* _view;
};

}  // namespace lumbrisk
