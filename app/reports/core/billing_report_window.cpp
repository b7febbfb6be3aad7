/*
 * Turns the optional From and To dates and the active date into one window of whole days, and
 * formats dates for the reports. resolve cuts each input to its date before deriving anything, so
 * the label, the single-day test and the exclusive end all rest on the same cut values.
 */
#include "reports/core/billing_report_window.h"

#include <array>
#include <cstdio>

#include "dashboard/core/dashboard_formats.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {

BillingReportWindow BillingReportWindow::resolve(const std::optional<Timestamp>& from,
                                                 const std::optional<Timestamp>& to,
                                                 const Timestamp& activeDate) {
    BillingReportWindow window;
    window.activeDate = BillingDashboardKit::_dateOnly(activeDate);
    window.start = from ? BillingDashboardKit::_dateOnly(*from) : window.activeDate;
    // With From 5 March and no To, lastDay is also 5 March. With only To set, the window starts at
    // the active date instead.
    if (to) {
        window.lastDay = BillingDashboardKit::_dateOnly(*to);
    } else {
        window.lastDay = window.start;
    }
    window.end = window.lastDay.addSeconds(86400);
    window.hasRangeFilter = from.has_value() || to.has_value();
    return window;
}

std::string BillingReportWindow::rangeLabel() const {
    if (hasRangeFilter) {
        return BillingReportDates::_formatDateOnly(start) + " - " +
               BillingReportDates::_formatDateOnly(lastDay);
    }
    return BillingReportDates::_formatDateOnly(activeDate) + " active date";
}

bool BillingReportWindow::isSingleDay() const {
    return dateKey(start) == dateKey(lastDay);
}

std::string BillingReportDates::_formatDateOnly(const Timestamp& date) {
    return DashboardFormats::_formatDateOnly(date);
}

Timestamp BillingReportDates::_dateWithCurrentTime(const Timestamp& date, const Timestamp& now) {
    const DateTimeFields day = date.fields();
    // now is converted to local time before its fields are read, while the date's own fields are
    // taken unconverted.
    const DateTimeFields time = now.toLocal().fields();
    return Timestamp::local(day.year, day.month, day.day, time.hour, time.minute, time.second,
                            time.millisecond, time.microsecond);
}

}  // namespace lumbrisk
