#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "dashboard/core/admin_pin_rules.h"
#include "dashboard/core/staff_permissions.h"

namespace lumbrisk {

class BillingDashboardController;

// ---- What the Admin Control dialogs are asked and what they answer.

// The Admin Control dialog's inputs.
struct AdminSettingsRequest {
    std::int64_t pendingPartyDeletionRequests = 0;
    bool enabled = false;
    std::string storedPin;  // "" when no PIN is set
    StaffPermissionMap permissions;
};

// What Save answers: the switch, the typed PIN (trimmed, "" when left empty
// or dropped) and the permission map.
struct AdminSettingsResult {
    bool enabled = false;
    SecretText pin;
    StaffPermissionMap permissions;
};

// The Save button's check of the Admin Control dialog.
struct AdminSettingsSaveCheck {
    std::optional<std::string> error;  // shown as an overlay message; the dialog stays
    SecretText pin;                    // the PIN text to hand on when there is no error
};

// The Reset Admin PIN dialog's inputs. `submit` takes the four fields as
// typed and answers nothing on success (the dialog closes with true) or the
// error text to show (the dialog stays).
struct AdminPinResetRequest {
    std::string email;  // may be ""
    std::function<QCoro::Task<std::optional<std::string>>(
        std::string email, SecretText password, SecretText newPin, SecretText confirmation)>
        submit;
};

// The dialogs of Admin Control, as the flows reach them.
class AdminControlUiPort {
public:
    virtual ~AdminControlUiPort() = default;
    // The Admin Control dialog; nothing on Cancel or when it goes.
    virtual QCoro::Task<std::optional<AdminSettingsResult>> editAdminSettings(
        AdminSettingsRequest request) = 0;
    // The Reset Admin PIN dialog; true after a successful submit.
    virtual QCoro::Task<bool> resetAdminPin(AdminPinResetRequest request) = 0;
};

// The owner account check of a reset.
struct OwnerAccountCheck {
    bool ok = false;
    std::optional<std::string> message;  // the failure text to show
};

class AdminAccountPort {
public:
    virtual ~AdminAccountPort() = default;
    // The signed-in owner's e-mail, trimmed, or nothing (also on failure).
    virtual QCoro::Task<std::optional<std::string>> signedInEmail() = 0;
    // Trims both, signs the owner in and checks that the account owns this
    // store.
    virtual QCoro::Task<OwnerAccountCheck> verifyStoreAccountCredentials(std::string email,
                                                                         SecretText password) = 0;
};

// Admin Control on the dashboard: the Admin Control dialog and the saving
// of the admin settings, the check of an admin PIN entry (with the lock-out
// after repeated wrong PINs and the rehash of a PIN stored as plain digits)
// and the reset of a forgotten PIN with the owner's password.
//
// Made by the screen right after the dashboard, as its child; while it
// lives, the dashboard's admin PIN prompt checks entries and resets through
// it. Operations check after every wait that they still live.
class DashboardAdminControl : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kAdminPinTooShortText = "Admin PIN must be at least 4 digits.";

    DashboardAdminControl(BillingDashboardController& dashboard, AdminControlUiPort& ui,
                          AdminAccountPort& account);
    ~DashboardAdminControl() override;

    // The dashboard's admin entry: after the admin PIN when Admin Control is
    // on, the Admin Control dialog; its answer is saved.
    QCoro::Task<void> _openAdminSettingsDialog();
    // Writes the three settings in order, then installs them on the
    // dashboard and clears the section unlocks. `successMessage`: nothing
    // for the default message, "" for none. A failure is shown as an overlay
    // message and answers false; nothing on the dashboard changes.
    QCoro::Task<bool> _saveAdminSettings(bool enabled, SecretText pin,
                                         StaffPermissionMap permissions,
                                         std::optional<std::string> successMessage);
    // The prompt's Unlock: the trimmed entry against the stored PIN.
    QCoro::Task<AdminPinCheck> _verifyAdminPin(SecretText entry);
    // The prompt's reset button: true when the PIN was reset.
    QCoro::Task<bool> _recoverAdminPinWithOwnerPassword();
    // The reset dialog's submit: the form checks (no cloud call when one
    // fails), the owner account check, then the new PIN and the log entry.
    QCoro::Task<std::optional<std::string>> _submitAdminPinReset(std::string email,
                                                                 SecretText password,
                                                                 SecretText newPin,
                                                                 SecretText confirmation);
    // Puts the security entry in front of the product change log and
    // commits; throws when the commit fails.
    QCoro::Task<void> _addSecurityChangeLog(std::string details);

    // Save's check in the Admin Control dialog. With the switch on, a typed
    // PIN must be valid, or, when none is typed, one must be stored. With
    // the switch off an invalid typed text is dropped, never stored.
    static AdminSettingsSaveCheck _checkAdminSettingsSave(bool enabled, std::string_view typedPin,
                                                          std::string_view storedPin);
    // The reset form's checks in order; nothing when all pass.
    static std::optional<std::string> _adminPinResetFormError(std::string_view email,
                                                              std::string_view password,
                                                              std::string_view newPin,
                                                              std::string_view confirmation);

    // The run's lock-out, read from the settings store on its first use.
    AdminPinLockout& lockout();

    // Forwarders that stay safe after this object goes (they answer a
    // refusal then), for the dialogs' callbacks.
    static QCoro::Task<AdminPinCheck> _verifyVia(QPointer<DashboardAdminControl> self,
                                                 SecretText entry);
    static QCoro::Task<bool> _recoverVia(QPointer<DashboardAdminControl> self);

private:
    static QCoro::Task<std::optional<std::string>> _submitVia(QPointer<DashboardAdminControl> self,
                                                              std::string email,
                                                              SecretText password,
                                                              SecretText newPin,
                                                              SecretText confirmation);
    // Replaces a PIN stored as plain digits by its hash, unless the stored
    // value changed meanwhile. A failure keeps the old value.
    QCoro::Task<void> _rehashLegacyPin(SecretText pin, std::string legacy);
    // Writes the lock-out for the next run; a failed write is logged (this
    // run's lock-out holds either way).
    QCoro::Task<void> _storeLockout();

    BillingDashboardController& _dashboard;
    AdminControlUiPort& _ui;
    AdminAccountPort& _account;
};

}  // namespace lumbrisk
