// The dashboard controller's gates: staff permissions, the admin PIN, closed
// days and the slots a bill action may use.
#include "dashboard/controller/billing_dashboard_controller.h"

#include <exception>
#include <utility>

#include "core/text.h"
#include "dashboard/controller/billing_dashboard_controller_busy_flag.h"
#include "dashboard/controller/dashboard_admin_control.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "dashboard/controller/day_close_lookup.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_formats.h"
#include "rules/billing_staff_shift_report_service.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {

using dashboard_records::logFailure;

namespace {

// Decides whether an action may go on, asking for the admin PIN where needed. A staff permission
// is looked up first in the permission table, then among the unlocks held in _sectionAccess, and
// only then by a prompt, whose success is recorded for that key and section. The closed-day gate
// reads the day closes and passes its question on to the permission gate. Callers must stop on
// false or nullopt, whether or not a message was shown.
constexpr const char* kDayTablesUnreadableText =
    "Closed days and staff shifts could not be read. Nothing was changed. Please try again.";

}  // namespace

// With admin control off everything is allowed. With it on, a key missing from the table counts as
// refused.
bool BillingDashboardController::_staffPermissionAllowed(std::string_view key) const {
    if (!_adminEnabled) {
        return true;
    }
    const bool* allowed = _staffPermissions.find(std::string(key));
    return allowed && *allowed;
}

QCoro::Task<bool> BillingDashboardController::_requireStaffPermission(std::string key,
                                                                      std::string reason) {
    if (_staffPermissionAllowed(key)) {
        co_return true;
    }
    if (_sectionAccess.allows(key, _selectedSectionIndex)) {
        // An unlock holds for one key in one section, so the same action elsewhere asks again.
        co_return true;
    }
    QPointer<BillingDashboardController> self(this);
    auto asking = _requireAdminAccess(std::move(reason));
    const bool granted = co_await asking;
    if (granted && self) {
        _sectionAccess.grant(key, _selectedSectionIndex);
    }
    co_return granted&& self;
}

// A second request while a prompt is open is refused at once instead of queued. With admin control
// off no PIN is asked, and a blank PIN refuses, since there is nothing to check an entry against.
QCoro::Task<bool> BillingDashboardController::_requireAdminAccess(std::string reason) {
    if (_isAdminPromptOpen) {
        co_return false;
    }
    if (!_adminEnabled) {
        co_return true;
    }
    DashboardUiPort& ui = _ports.ui;
    if (trim(_adminPin).empty()) {
        ui.showSnackBar("Set an admin PIN first.");
        co_return false;
    }
    // Taken before the prompt and compared afterwards: 4 before and 5 after refuse even a correct
    // PIN.
    const std::int64_t epoch = _sectionAccess.grantEpoch();
    BusyFlag prompt(this, &BillingDashboardController::_isAdminPromptOpen);
    QPointer<BillingDashboardController> self(this);
    AdminPinRequest request{std::move(reason), _adminPin, {}, {}};
    // The callbacks hold a guarded pointer because the admin control may be destroyed while the
    // prompt is open. Without an admin control both stay empty.
    if (_adminControl) {
        QPointer<DashboardAdminControl> admin(
            static_cast<DashboardAdminControl*>(_adminControl.data()));
        request.verify = [admin](SecretText entry) {
            return DashboardAdminControl::_verifyVia(admin, std::move(entry));
        };
        request.reset = [admin] { return DashboardAdminControl::_recoverVia(admin); };
    }
    auto asking = ui.askAdminPin(std::move(request));
    const bool accepted = co_await asking;
    // A clearing of the unlocks while the prompt was open (the app left the
    // foreground, the admin settings were saved) voids the answer.
    co_return accepted&& self&& _sectionAccess.grantEpoch() == epoch;
}

// Serves the snapshot once the history is loaded and the store before that. Nullopt means that
// reading failed, which callers must not confuse with empty tables.
QCoro::Task<std::optional<DashboardStorePort::DayClosesAndShifts>>
BillingDashboardController::_dayClosesAndStaffShifts() {
    if (_historyLoaded) {
        DashboardStorePort::DayClosesAndShifts tables;
        tables.dayCloses = _storeSnapshot.dayCloses;
        tables.staffShifts = _storeSnapshot.staffShifts;
        co_return tables;
    }
    // Before the history is in, the snapshot holds neither table: read the
    // two small ones rather than decide on nothing.
    QPointer<BillingDashboardController> self(this);
    DashboardStorePort& store = _ports.store;
    DashboardUiPort& ui = _ports.ui;
    try {
        auto reading = store.loadDayClosesAndStaffShifts();
        DashboardStorePort::DayClosesAndShifts tables = co_await reading;
        co_return tables;
    } catch (...) {
        logFailure("day closes and staff shifts could not be read", std::current_exception());
    }
    if (self) {
        ui.showOverlayMessage(kDayTablesUnreadableText);
    }
    co_return std::nullopt;
}

// The outer optional is empty when the tables could not be read; the inner one is empty when no
// shift is active.
QCoro::Task<std::optional<std::optional<BillingStaffShift>>>
BillingDashboardController::_activeStaffShift() {
    auto reading = _dayClosesAndStaffShifts();
    const std::optional<DashboardStorePort::DayClosesAndShifts> tables = co_await reading;
    if (!tables) {
        co_return std::nullopt;
    }
    std::optional<std::optional<BillingStaffShift>> shift(
        BillingStaffShiftReportService::activeShift(tables->staffShifts));
    co_return shift;
}

// An open day passes without a prompt, while unreadable tables refuse, because the day might be
// closed.
QCoro::Task<bool> BillingDashboardController::_requireClosedDayUnlock(Timestamp date,
                                                                      std::string actionLabel) {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    auto reading = _dayClosesAndStaffShifts();
    const std::optional<DashboardStorePort::DayClosesAndShifts> tables = co_await reading;
    if (!tables || !self) {
        co_return false;
    }
    const std::shared_ptr<const BillingDayClose> closed = dayCloseOf(tables->dayCloses, date);
    if (!closed) {
        co_return true;
    }
    const std::string day = DashboardFormats::_formatDateOnly(closed->businessDate);
    // This must come before the permission check, which allows everything while admin control is
    // off and would open the closed day.
    if (!_adminEnabled) {
        ui.showSnackBar("Closed day " + day +
                        " is locked. Turn on Admin Control to unlock corrections.");
        co_return false;
    }
    auto asking = _requireStaffPermission(std::string(BillingStaffPermission::unlockClosedDay),
                                          actionLabel + " on closed day " + day);
    const bool allowed = co_await asking;
    if (!allowed && self) {
        ui.showSnackBar("Closed day " + day + " is locked.");
    }
    co_return allowed;
}

// Slot numbers below 1 are refused with a message, so the caller needs none of its own.
bool BillingDashboardController::_billActionSlotAllowed(std::int64_t slot) {
    if (slot >= 1) {
        return true;
    }
    _ports.ui.showOverlayMessage(
        "Select a " + BusinessPresets::_businessPresetSlotTerm(_businessPreset) + " first.");
    return false;
}

}  // namespace lumbrisk
