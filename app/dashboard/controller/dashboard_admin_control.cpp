/*
 * Checks a typed admin PIN against the stored value under a lock-out, saves the admin switch, PIN
 * and staff permissions, and resets a forgotten PIN after an owner account check. The settings
 * dialog and the reset both end in _saveAdminSettings, which writes the settings store first and
 * then the dashboard's fields that later PIN checks read. Hashing and comparing go through
 * onWorker, and a QPointer taken before a wait tells afterwards whether this object still exists.
 * The lock-out lives in the dashboard's run port, changed in memory first and then stored. Dialog
 * callbacks enter through static forwarders that hold such a pointer.
 */
#include "dashboard/controller/dashboard_admin_control.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "async/thread_call.h"
#include "core/clock.h"
#include "core/text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_record_commons.h"

namespace lumbrisk {

using dashboard_records::inFront;
using dashboard_records::kAdminEnabledKey;
using dashboard_records::kAdminPinKey;
using dashboard_records::kStaffPermissionsKey;
using dashboard_records::logFailure;

namespace {

constexpr const char* kWrongPinText = "Wrong PIN";
constexpr const char* kUnverifiedText = "Unable to verify store account.";
constexpr const char* kAdminSettingsUnsavedText =
    "Admin settings could not be saved. Please try again.";

// Rethrows the held exception to recover its type: a SettingsWriteError brings its own text for
// the user, anything else gets the fallback. The pointer must not be null, which holds when it
// comes from std::current_exception inside a handler.
std::string failureText(const std::exception_ptr& error, const std::string& fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const SettingsWriteError& e) {
        return e.what();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

// The dashboard becomes the QObject parent and so deletes this object. The two ports are kept as
// references and must outlive it.
DashboardAdminControl::DashboardAdminControl(BillingDashboardController& dashboard,
                                             AdminControlUiPort& ui, AdminAccountPort& account)
    : QObject(&dashboard), _dashboard(dashboard), _ui(ui), _account(account) {
    _dashboard._adminControl = this;
}

DashboardAdminControl::~DashboardAdminControl() = default;

AdminSettingsSaveCheck DashboardAdminControl::_checkAdminSettingsSave(bool enabled,
                                                                      std::string_view typedPin,
                                                                      std::string_view storedPin) {
    SecretText pin = SecretText(typedPin).trimmed();
    const bool valid = AdminPinRules::_isValidAdminPin(pin.view());
    // With the switch on, typed "12" is refused even if a PIN is stored, because a typed text has
    // to be valid. Typed "" with a PIN stored passes, and typed "" with a blank stored value is
    // refused.
    if (enabled && ((!pin.empty() && !valid) || (pin.empty() && trim(storedPin).empty()))) {
        return {std::string(kAdminPinTooShortText), SecretText()};
    }
    // An empty PIN here means "keep the stored one". With the switch off, typed "12" ends here as
    // no error and an empty PIN, so _saveAdminSettings leaves the stored value alone.
    return {std::nullopt, valid ? std::move(pin) : SecretText()};
}

std::optional<std::string> DashboardAdminControl::_adminPinResetFormError(
    std::string_view email, std::string_view password, std::string_view newPin,
    std::string_view confirmation) {
    const std::string address = trim(email);
    // A shape check to catch slips before the account is asked: "owner" fails for want of an @, "
    // a@b " passes once trimmed. Whether the address is the owner's is for
    // verifyStoreAccountCredentials to decide.
    if (address.empty() || address.find('@') == std::string::npos) {
        return "Enter the store owner email address.";
    }
    if (SecretText(password).trimmed().empty()) {
        return "Enter the store account password.";
    }
    const SecretText pin = SecretText(newPin).trimmed();
    if (!AdminPinRules::_isValidAdminPin(pin.view())) {
        return "New Admin PIN must be at least 4 digits.";
    }
    // Both sides are trimmed, so " 4321 " and "4321" count as the same PIN.
    if (SecretText(confirmation).trimmed().view() != pin.view()) {
        return "Admin PIN confirmation does not match.";
    }
    return std::nullopt;
}

QCoro::Task<void> DashboardAdminControl::_openAdminSettingsDialog() {
    QPointer<DashboardAdminControl> self(this);
    // The PIN is asked for when Admin Control is on; while it is off the dialog opens straight
    // away.
    if (_dashboard._adminEnabled) {
        auto asking = _dashboard._requireAdminAccess("change admin control settings");
        const bool granted = co_await asking;
        if (!granted || !self) {
            co_return;
        }
    }
    // Filled after the PIN prompt has been waited for, so the dialog shows the dashboard's values
    // as they are now and not as they were before the prompt.
    AdminSettingsRequest request;
    request.pendingPartyDeletionRequests =
        static_cast<std::int64_t>(_dashboard._storeSnapshot.partyDeletionRequests.size());
    request.enabled = _dashboard._adminEnabled;
    request.storedPin = _dashboard._adminPin;
    request.permissions = _dashboard._staffPermissions;
    auto editing = _ui.editAdminSettings(std::move(request));
    std::optional<AdminSettingsResult> result = co_await editing;
    if (!result || !self) {
        co_return;
    }
    auto saving = _saveAdminSettings(result->enabled, std::move(result->pin),
                                     std::move(result->permissions), std::nullopt);
    co_await saving;
}

QCoro::Task<bool> DashboardAdminControl::_saveAdminSettings(
    bool enabled, SecretText pin, StaffPermissionMap permissions,
    std::optional<std::string> successMessage) {
    QPointer<DashboardAdminControl> self(this);
    // Both ports are taken as local references before the first wait. The writes below go on even
    // if this object goes meanwhile, and then nothing may be reached through its members.
    DashboardSettingsPort& settings = _dashboard._ports.settings;
    DashboardUiPort& ui = _dashboard._ports.ui;
    const StaffPermissionMap normalized = StaffPermissions::_normalizeStaffPermissions(permissions);
    // Starts from the PIN in force, so an empty or invalid typed text writes the same value back
    // and a change of switch or permissions does not lose the PIN.
    std::string storedPin = _dashboard._adminPin;
    try {
        // Only a valid PIN ever becomes the stored one.
        SecretText typed = pin.trimmed();
        pin.wipe();
        if (AdminPinRules::_isValidAdminPin(typed.view())) {
            // The holder moves into the worker's lambda, so no copy of the typed PIN stays in this
            // coroutine while the hash is computed.
            auto hashing = onWorker(
                [typed = std::move(typed)] { return AdminPinRules::_hashAdminPin(typed.view()); });
            storedPin = co_await hashing;
        }
        auto writingEnabled = settings.setBool(kAdminEnabledKey, enabled);
        co_await writingEnabled;
        auto writingPin = settings.setString(kAdminPinKey, storedPin);
        co_await writingPin;
        auto writingPermissions = settings.setString(
            kStaffPermissionsKey, StaffPermissions::_encodeStaffPermissions(normalized));
        co_await writingPermissions;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logFailure("admin settings could not be saved", error);
        if (self) {
            ui.showOverlayMessage(failureText(error, kAdminSettingsUnsavedText));
        }
        co_return false;
    }
    // The settings are already written, so the save succeeded even though there is no dashboard
    // left to update.
    if (!self) {
        co_return true;
    }
    // Installed after the last write has succeeded; a throw above skips this block and leaves the
    // dashboard on its former values.
    _dashboard._adminEnabled = enabled;
    _dashboard._adminPin = storedPin;
    _dashboard._staffPermissions = normalized;
    // Sections unlocked under the former PIN or permissions must be asked for again.
    _dashboard._sectionAccess.clear();
    _dashboard._rebuild();
    const std::string message = successMessage
                                    ? *successMessage
                                    : (enabled ? "Admin control enabled." : "Admin control off.");
    if (!message.empty()) {
        ui.showSnackBar(message);
    }
    co_return true;
}

AdminPinLockout& DashboardAdminControl::lockout() {
    std::optional<AdminPinLockout>& held = _dashboard._ports.run.adminPinLockout;
    // Filled on first use and kept in the run port, not in this object, so a later instance using
    // the same run port continues the same count. Missing keys read as 0: no failures, no lock.
    if (!held) {
        const DashboardSettingsPort& settings = _dashboard._ports.settings;
        const AdminPinLockout::Stored stored{
            settings.getInt(AdminPinLockout::kFailedAttemptsKey).value_or(0),
            settings.getInt(AdminPinLockout::kLockoutLevelKey).value_or(0),
            settings.getInt(AdminPinLockout::kLockoutUntilKey).value_or(0)};
        const Clock& time = _dashboard._ports.clock;
        // Both clocks are needed: the stored end of a lock is wall time, which still means
        // something after a restart, while checks during the run use the monotonic clock, which a
        // change of the system time does not move.
        held = AdminPinLockout::fromStored(stored, time.nowMicros(), time.monotonicMicros());
    }
    return *held;
}

QCoro::Task<void> DashboardAdminControl::_storeLockout() {
    const Clock& time = _dashboard._ports.clock;
    // The values are worked out before the wait, so the write holds the lock-out as it stood at
    // this call.
    const AdminPinLockout::Stored stored =
        lockout().toStored(time.nowMicros(), time.monotonicMicros());
    DashboardSettingsPort& settings = _dashboard._ports.settings;
    try {
        // One write: a kill at the fifth wrong PIN keeps either the four
        // failures or the lock, never "no failures and no lock".
        std::vector<std::pair<std::string, std::int64_t>> values{
            {AdminPinLockout::kFailedAttemptsKey, stored.failures},
            {AdminPinLockout::kLockoutLevelKey, stored.level},
            {AdminPinLockout::kLockoutUntilKey, stored.lockedUntilMillis}};
        auto writing = settings.setInts(std::move(values));
        co_await writing;
    } catch (...) {
        logFailure("admin PIN lock-out could not be saved", std::current_exception());
    }
}

QCoro::Task<AdminPinCheck> DashboardAdminControl::_verifyAdminPin(SecretText entry) {
    QPointer<DashboardAdminControl> self(this);
    const Clock& time = _dashboard._ports.clock;
    // Comes before the entry is looked at: during a lock even the right PIN is refused, and the
    // attempt is not counted.
    if (const auto left = lockout().remaining(time.monotonicMicros())) {
        co_return AdminPinCheck{AdminPinCheck::Outcome::locked, AdminPinLockout::lockedText(*left)};
    }
    SecretText pin = entry.trimmed();
    entry.wipe();
    // A copy, because the worker compares against it and _rehashLegacyPin later uses it to tell
    // whether the PIN was changed in the meantime.
    const std::string stored = _dashboard._adminPin;
    const bool legacy = AdminPinRules::_isLegacyStoredPin(stored);
    bool matches = false;
    try {
        // The check takes its own holder; a plain stored PIN keeps one here
        // for its rehash.
        auto checking = onWorker([pin = legacy ? pin.copy() : std::move(pin), stored] {
            return AdminPinRules::_adminPinMatches(pin.view(), stored);
        });
        matches = co_await checking;
    } catch (...) {
        // matches stays false after a throw, so a check that could not run refuses the entry and
        // counts as a failed attempt.
        logFailure("admin PIN could not be checked", std::current_exception());
    }
    // Without this object the lock-out cannot be reached, so the answer is a refusal and nothing
    // is counted.
    if (!self) {
        co_return AdminPinCheck{AdminPinCheck::Outcome::wrong, kWrongPinText};
    }
    if (!matches) {
        // A length comes back when this failure starts a lock, and the user then sees the lock
        // text instead of "Wrong PIN". The in-memory count changes before the write is awaited, so
        // a second entry made meanwhile already meets it.
        const std::optional<std::int64_t> length = lockout().recordFailure(time.monotonicMicros());
        auto storing = _storeLockout();
        co_await storing;
        if (length) {
            co_return AdminPinCheck{AdminPinCheck::Outcome::locked,
                                    AdminPinLockout::lockedText(*length)};
        }
        co_return AdminPinCheck{AdminPinCheck::Outcome::wrong, kWrongPinText};
    }
    // Asked before recordSuccess changes the lock-out; a right PIN with nothing to clear then
    // costs no settings write.
    const bool hadFailures = !lockout().isClear();
    lockout().recordSuccess();
    if (hadFailures) {
        auto storing = _storeLockout();
        co_await storing;
    }
    // The PIN was right, so the answer stays accepted; the rehash is skipped because it needs the
    // dashboard.
    if (!self) {
        co_return AdminPinCheck{AdminPinCheck::Outcome::accepted, ""};
    }
    // pin still holds the digits here because the legacy branch gave the worker a copy; otherwise
    // it was moved away.
    if (legacy) {
        auto rehashing = _rehashLegacyPin(std::move(pin), stored);
        co_await rehashing;
    }
    co_return AdminPinCheck{AdminPinCheck::Outcome::accepted, ""};
}

QCoro::Task<void> DashboardAdminControl::_rehashLegacyPin(SecretText pin, std::string legacy) {
    QPointer<DashboardAdminControl> self(this);
    DashboardSettingsPort& settings = _dashboard._ports.settings;
    try {
        auto hashing =
            onWorker([pin = std::move(pin)] { return AdminPinRules::_hashAdminPin(pin.view()); });
        const std::string hashed = co_await hashing;
        if (!self || _dashboard._adminPin != legacy) {
            co_return;  // a save replaced it meanwhile
        }
        auto writing = settings.setString(kAdminPinKey, hashed);
        co_await writing;
        // Asked again after the write: a save that finished during it has installed a newer PIN,
        // which must not be overwritten by the hash of the old one.
        if (self && _dashboard._adminPin == legacy) {
            _dashboard._adminPin = hashed;
        }
    } catch (...) {
        // The plain PIN still unlocks; the next right entry tries again.
        logFailure("admin PIN could not be rehashed", std::current_exception());
    }
}

QCoro::Task<bool> DashboardAdminControl::_recoverAdminPinWithOwnerPassword() {
    QPointer<DashboardAdminControl> self(this);
    std::optional<std::string> email;
    try {
        auto reading = _account.signedInEmail();
        email = co_await reading;
    } catch (...) {
        // An unreadable address does not stop the reset; the dialog opens with an empty e-mail
        // field for the owner to fill in.
        email.reset();
    }
    if (!self) {
        co_return false;
    }
    AdminPinResetRequest request;
    request.email = email.value_or("");
    // The lambda is no coroutine itself: it passes its pointer by value to _submitVia, whose frame
    // keeps its own copy. The dialog may therefore drop the callback while a submit is still
    // waiting.
    request.submit = [self](std::string address, SecretText password, SecretText newPin,
                            SecretText confirmation) {
        return _submitVia(self, std::move(address), std::move(password), std::move(newPin),
                          std::move(confirmation));
    };
    auto asking = _ui.resetAdminPin(std::move(request));
    const bool reset = co_await asking;
    if (!reset || !self) {
        co_return false;
    }
    _dashboard._ports.ui.showSnackBar("Admin PIN reset. Retry the action with your new PIN.");
    co_return true;
}

QCoro::Task<std::optional<std::string>> DashboardAdminControl::_submitAdminPinReset(
    std::string email, SecretText password, SecretText newPin, SecretText confirmation) {
    if (auto error =
            _adminPinResetFormError(email, password.view(), newPin.view(), confirmation.view())) {
        co_return error;
    }
    confirmation.wipe();
    QPointer<DashboardAdminControl> self(this);
    const std::string address = trim(email);
    SecretText pin = newPin.trimmed();
    newPin.wipe();
    OwnerAccountCheck check;
    try {
        auto verifying = _account.verifyStoreAccountCredentials(address, std::move(password));
        check = co_await verifying;
    } catch (...) {
        logFailure("store account could not be verified", std::current_exception());
        check = OwnerAccountCheck{false, std::nullopt};
    }
    if (!check.ok) {
        // A missing or empty failure text is replaced, since an answer without text would leave
        // the dialog nothing to show.
        std::optional<std::string> message =
            check.message && !check.message->empty() ? *check.message : kUnverifiedText;
        co_return message;
    }
    if (!self) {
        co_return std::nullopt;
    }
    auto saving =
        _saveAdminSettings(true, std::move(pin), _dashboard._staffPermissions, std::string());
    const bool saved = co_await saving;
    if (!saved) {
        std::optional<std::string> message = kAdminSettingsUnsavedText;
        co_return message;
    }
    if (!self) {
        co_return std::nullopt;
    }
    try {
        auto logging = _addSecurityChangeLog(
            "Admin PIN was reset after owner password verification for " + address + ".");
        co_await logging;
    } catch (...) {
        // The new PIN is in force; only the log entry is missing.
        logFailure("admin PIN reset log could not be saved", std::current_exception());
        std::optional<std::string> message =
            "Admin PIN was reset, but the change log could not be saved.";
        co_return message;
    }
    co_return std::nullopt;
}

QCoro::Task<void> DashboardAdminControl::_addSecurityChangeLog(std::string details) {
    // The entry uses the product change log, with productName carrying its title, as no product is
    // involved.
    auto log = std::make_shared<BillingProductLog>();
    log->id = _dashboard._ports.store.newId();
    log->time = _dashboard._activeDateTimeNow();
    log->action = "security_changed";
    log->productName = "Admin PIN reset";
    log->details = std::move(details);
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    BillingStoreSnapshot::Changes changes;
    changes.productLogs = inFront(snapshot.productLogs, std::move(log));
    // Commits a copy of the current snapshot in which the product logs are replaced; a throw
    // passes to the caller, which reports it.
    auto committing = _dashboard._saveBillingStore(snapshot.copyWith(std::move(changes)));
    co_await committing;
}

// The pointer is a by-value parameter, so it lives in the coroutine frame and can be tested when
// the body runs, even if the object went after the callback was made.
QCoro::Task<AdminPinCheck> DashboardAdminControl::_verifyVia(QPointer<DashboardAdminControl> self,
                                                             SecretText entry) {
    if (!self) {
        co_return AdminPinCheck{AdminPinCheck::Outcome::wrong, kWrongPinText};
    }
    auto checking = self->_verifyAdminPin(std::move(entry));
    AdminPinCheck check = co_await checking;
    co_return check;
}

QCoro::Task<bool> DashboardAdminControl::_recoverVia(QPointer<DashboardAdminControl> self) {
    if (!self) {
        co_return false;
    }
    auto recovering = self->_recoverAdminPinWithOwnerPassword();
    const bool reset = co_await recovering;
    co_return reset;
}

QCoro::Task<std::optional<std::string>> DashboardAdminControl::_submitVia(
    QPointer<DashboardAdminControl> self, std::string email, SecretText password, SecretText newPin,
    SecretText confirmation) {
    if (!self) {
        std::optional<std::string> gone = kUnverifiedText;
        co_return gone;
    }
    auto submitting = self->_submitAdminPinReset(std::move(email), std::move(password),
                                                 std::move(newPin), std::move(confirmation));
    std::optional<std::string> answer = co_await submitting;
    co_return answer;
}

}  // namespace lumbrisk
