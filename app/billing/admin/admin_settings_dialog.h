#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/views/billing_widget_kit.h"
#include "dashboard/controller/dashboard_admin_control.h"
#include "ui/widgets/form_field.h"

class QPushButton;

namespace lumbrisk {

// "Admin Control": the owner verification notice, the "Require admin PIN"
// switch with the PIN field, and one card per staff permission group.
// Save checks the PIN (a refusal shows as an overlay message and the dialog
// stays); Cancel keeps everything as it was. The notice's button closes the
// dialog without saving and runs `openOwnerVerification`.
class AdminSettingsDialog : public QDialog {
    Q_OBJECT
public:
    AdminSettingsDialog(AdminSettingsRequest request, std::function<void()> openOwnerVerification,
                        BillingOverlayCallback overlay, QWidget* parent = nullptr);

    QCheckBox* enabledSwitch() const { return _enabledSwitch; }
    FormField* pinField() const { return _pin; }
    // The switch of a permission key, or nothing.
    QCheckBox* permissionSwitch(const std::string& key) const;
    const StaffPermissionMap& permissions() const { return _permissions; }
    const std::optional<AdminSettingsResult>& answer() const { return _result; }
    // The answer, handed on: the dialog keeps no copy of the PIN.
    std::optional<AdminSettingsResult> takeAnswer() { return std::exchange(_result, std::nullopt); }

    void _save();
    // "Recommended": the switches back to the table defaults.
    void _restoreRecommended();

private:
    void _refreshPermissionSwitches();

    AdminSettingsRequest _request;
    std::function<void()> _openOwnerVerification;
    BillingOverlayCallback _overlay;
    bool _enabled = false;
    StaffPermissionMap _permissions;
    QCheckBox* _enabledSwitch = nullptr;
    FormField* _pin = nullptr;
    std::vector<std::pair<std::string, QCheckBox*>> _switches;
    std::optional<AdminSettingsResult> _result;
};

// Admin Control's dialogs over the Billing Mode screen, as the dashboard's
// Admin Control asks them; nothing (or false) without a screen.
class AdminControlWidgetUi final : public AdminControlUiPort {
public:
    AdminControlWidgetUi(QWidget* screen, BillingOverlayCallback overlay,
                         std::function<void()> openOwnerVerification);

    QCoro::Task<std::optional<AdminSettingsResult>> editAdminSettings(
        AdminSettingsRequest request) override;
    QCoro::Task<bool> resetAdminPin(AdminPinResetRequest request) override;

private:
    QPointer<QWidget> _screen;
    BillingOverlayCallback _overlay;
    std::function<void()> _openOwnerVerification;
};

}  // namespace lumbrisk
