/*
 * Declares the setup view, which holds widgets and layout state while the form values and tasks
 * live in its controller. The constructor builds everything once through the _build methods; after
 * that _sync, _focusInput and _applyWidth only adjust existing widgets. The widget pointers are
 * plain because Qt's parent-child tree owns them.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "startup/controllers/store_setup_controller.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace lumbrisk {

class ErrorBox;
class FormField;
class StoreRegionFields;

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
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildNewStoreTab();
    QWidget* _buildLoginTab();
    QWidget* _buildSetupShell(QWidget* form, const QString& name);
    QWidget* _buildBrandPanel(bool wide);
    QWidget* _buildFormHeading(const QString& glyph, const QString& title,
                               const QString& explanation);
    QWidget* _buildBusinessProfileSelector();
    QWidget* _buildLegalLinks(const QString& prefix, bool withAgreement);
    void _applyWidth();
    void _sync();
    QWidget* _input(int input) const;
    void _focusInput(int input);

    // Set in the constructor's body before the pages are built; their handlers use it unchecked.
    StoreSetupController* _controller;
    // Kept beside the controller's share for opening the legal pages.
    std::shared_ptr<StoreSetupActions> _actions;
    // Holds the last result of _applyWidth, not a setting.
    bool _wide = true;
    // Stops later show events from moving the focus again.
    bool _focusedOnce = false;
    QPushButton* _newStoreTabButton = nullptr;
    QPushButton* _loginTabButton = nullptr;
    QStackedWidget* _tabs = nullptr;
    // One panel per page in each list; exactly one list is visible at a time.
    std::vector<QWidget*> _wideBrands;
    std::vector<QWidget*> _compactBrands;
    // Inputs _sync disables during a task; the two submit buttons are handled separately.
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
    ErrorBox* _newStoreError = nullptr;
    ErrorBox* _loginError = nullptr;
    QPushButton* _createStore = nullptr;
    QPushButton* _loginSubmit = nullptr;
};

}  // namespace lumbrisk
