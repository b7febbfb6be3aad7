// The dashboard controller's business date: the active billing date, its
// picker, the closed-day lookups and the midnight refresh.
#include "dashboard/controller/billing_dashboard_controller.h"

#include <algorithm>
#include <utility>

#include "core/clock.h"
#include "dashboard/controller/day_close_lookup.h"
#include "dashboard/core/dashboard_formats.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

// Keeps the calendar day that bills are entered on and derives timestamps, closed-day answers and
// the past-date warning from it. The day lives in _activeBillingDate and, as text, under this
// settings key. At the first resolve of a run it becomes today unless a bill is still open; after
// that it moves only through the picker, which asks for permission, insists on no open bills and
// then saves. Midnight itself never moves it: the boundary timer redraws and arms itself again.
constexpr const char* kActiveDateKey = "billingActiveDate";

}  // namespace

// Reads the clock anew at each call, so two calls can fall on either side of midnight. Methods
// that need one steady day keep the result in a local.
Timestamp BillingDashboardController::_today() const {
    return BillingDashboardKit::_dateOnly(Timestamp(_ports.clock.nowMicros(), false));
}

// Text that does not parse gives nullopt, which _resolveActiveBillingDate turns into today.
std::optional<Timestamp> BillingDashboardController::_parseDateKey(
    const std::optional<std::string>& text) {
    const std::optional<Timestamp> parsed = Timestamp::parse(text.value_or(""));
    if (!parsed) {
        return std::nullopt;
    }
    return BillingDashboardKit::_dateOnly(*parsed);
}

// With stored 3 March and today 5 March, an open bill keeps 3 March. With no open bill the first
// call of the run gives 5 March and stores it, and later calls return whatever is stored without
// writing.
QCoro::Task<Timestamp> BillingDashboardController::_resolveActiveBillingDate(
    const BillDrafts& drafts) {
    DashboardSettingsPort& settings = _ports.settings;
    BillingRunState& run = _ports.run;
    const Timestamp today = _today();
    const std::optional<Timestamp> stored = _parseDateKey(settings.getString(kActiveDateKey));
    const bool busy = std::any_of(drafts.begin(), drafts.end(),
                                  [](const auto& entry) { return !entry.second.isEmpty(); });
    Timestamp result = today;
    if (!busy) {
        // A date picked since the first resolve must survive, so today is not forced on it again.
        if (run.billingDateResolvedThisRun) {
            const Timestamp kept = stored.value_or(today);
            co_return kept;
        }
    } else {
        result = stored.value_or(today);
    }
    auto writing = settings.setString(kActiveDateKey, DashboardFormats::_dateKey(result));
    co_await writing;
    // Set only once the write has finished: if it throws, the next call resolves from the start.
    run.billingDateResolvedThisRun = true;
    co_return result;
}

Timestamp BillingDashboardController::_activeDateTimeNow() const {
    return _dateWithCurrentTime(_activeBillingDate);
}

// Joins the calendar day of the date with the clock's time of day: 3 March and a clock at 5 March
// 14:20 give 3 March 14:20.
Timestamp BillingDashboardController::_dateWithCurrentTime(const Timestamp& date) const {
    const DateTimeFields day = date.toLocal().fields();
    const DateTimeFields now = Timestamp(_ports.clock.nowMicros(), false).fields();
    return Timestamp::local(day.year, day.month, day.day, now.hour, now.minute, now.second,
                            now.millisecond, now.microsecond);
}

std::shared_ptr<const BillingDayClose> BillingDashboardController::_closedDayFor(
    const Timestamp& date) const {
    return dayCloseOf(_storeSnapshot.dayCloses, date);
}

bool BillingDashboardController::_isBusinessDateClosed(const Timestamp& date) const {
    return _closedDayFor(date) != nullptr;
}

bool BillingDashboardController::_hasActiveDateLogs() const {
    return _index.hasLogsForDate(_activeBillingDate);
}

bool BillingDashboardController::_hasActiveBills() const {
    return std::any_of(_drafts.begin(), _drafts.end(),
                       [](const auto& entry) { return !entry.second.isEmpty(); });
}

QCoro::Task<void> BillingDashboardController::_openBillingDatePicker() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    auto asking = _requireStaffPermission(std::string(BillingStaffPermission::changeBillingDate),
                                          "change billing date");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return;
    }
    if (_hasActiveBills()) {
        ui.showSnackBar("Save all active bills before changing the billing date.");
        co_return;
    }
    const Timestamp today = _today();
    // In 2025 the picker runs from 1 January 2023 to today, and an active date outside that range
    // opens at the nearer end.
    const Timestamp first = Timestamp::local(today.fields().year - 2, 1, 1);
    Timestamp initial = _activeBillingDate;
    if (initial < first) {
        initial = first;
    } else if (initial > today) {
        initial = today;
    }
    BillingDatePickerRequest request{first, today, initial, "Select billing date"};
    auto picking = ui.pickBillingDate(std::move(request));
    const std::optional<Timestamp> picked = co_await picking;
    if (!picked || !self) {
        co_return;
    }
    auto saving = _saveActiveBillingDate(*picked);
    co_await saving;
    if (self) {
        ui.showSnackBar("Billing date set to " +
                        DashboardFormats::_formatDateOnly(BillingDashboardKit::_dateOnly(*picked)) +
                        ".");
    }
}

// Writes before touching memory, so a failed write throws while _activeBillingDate still matches
// the stored key.
QCoro::Task<void> BillingDashboardController::_saveActiveBillingDate(Timestamp date) {
    QPointer<BillingDashboardController> self(this);
    DashboardSettingsPort& settings = _ports.settings;
    const Timestamp day = BillingDashboardKit::_dateOnly(date);
    auto writing = settings.setString(kActiveDateKey, DashboardFormats::_dateKey(day));
    co_await writing;
    if (!self) {
        co_return;
    }
    _activeBillingDate = day;
    _rebuild();
}

// Gives a title and an explanation, or nullopt when the active date is today or later. The advice
// depends on open bills because the picker refuses while there are some.
std::optional<std::pair<std::string, std::string>>
BillingDashboardController::_pastBillingDateWarning() const {
    if (!(_activeBillingDate < _today())) {
        return std::nullopt;
    }
    const std::string today =
        DashboardFormats::_formatDateOnly(Timestamp(_ports.clock.nowMicros(), false));
    std::string second =
        _hasActiveBills()
            ? "Today is " + today +
                  ". New entries use the older date. Finish active bills before changing it."
            : "Today is " + today + ". New entries will use the older date until you change it.";
    return std::make_pair(
        "Older billing date active: " + DashboardFormats::_formatDateOnly(_activeBillingDate),
        std::move(second));
}

void BillingDashboardController::_scheduleBillingDateBoundaryRefresh() {
    _billingDateBoundaryTimer.stop();
    const Timestamp now(_ports.clock.nowMicros(), false);
    const Timestamp next = BillingDashboardKit::_dateOnly(now).addCalendarDays(1);
    const std::int64_t micros = next.micros() - now.micros();
    // Rounds up so the timer does not aim before midnight: 1500 microseconds become 2 ms. The wait
    // is at least 1 ms, and the 48-hour cap, 172800000 ms, fits an int.
    const std::int64_t ms = std::max<std::int64_t>(1, (micros + 999) / 1000);
    _billingDateBoundaryTimer.start(static_cast<int>(std::min<std::int64_t>(ms, 48LL * 3600000)));
}

void BillingDashboardController::_onBillingDateBoundary() {
    // The date stays; the "today" views and the past-date warning refresh.
    _rebuild();
    // The wait is worked out from the clock again, so a timer that fired slightly early just gets
    // another short wait to the same midnight.
    _scheduleBillingDateBoundaryRefresh();
}

}  // namespace lumbrisk
