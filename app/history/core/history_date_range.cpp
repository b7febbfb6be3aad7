/*
 * Turns the dates picked on a history page into the stretch of time its records are filtered by,
 * and holds the pickers to the days they may offer. Dates are cut to local midnight by `_day`
 * before they are stored, so their time of day has no effect. A picker opens on an initial date
 * from here and its result comes back through a setter. `contains` and `rangeText` then work out
 * the effective dates afresh on each call, so a new active date or a cleared filter takes effect
 * at once.
 */
#include "history/core/history_date_range.h"

#include <algorithm>

#include "dashboard/core/dashboard_formats.h"

namespace lumbrisk {

namespace {

Timestamp _day(const Timestamp& value) {
    return value.toLocal().dateOnly();
}

constexpr std::int64_t kDaySeconds = 86400;

}  // namespace

HistoryDatePickerSpan HistoryDatePickerSpan::of(const Timestamp& now, const Timestamp& initial) {
    // `last` and `first` must be filled before `clamp` runs, because `clamp` reads both. With now
    // at 05 Mar 2026 the span starts on 01 Jan 2024, so an initial date in 2022 becomes 01 Jan
    // 2024.
    HistoryDatePickerSpan span;
    span.last = _day(now);
    span.first = Timestamp::local(span.last.fields().year - 2, 1, 1);
    span.initial = span.clamp(initial);
    return span;
}

Timestamp HistoryDatePickerSpan::clamp(const Timestamp& date) const {
    // first <= last always holds: first is in a year before last's.
    return std::clamp(_day(date), first, last);
}

HistoryDateFilterTexts HistoryDateFilterTexts::bills() {
    return {GuideInfo{"Bills Date Filter",
                      "Filters paid bills, credit bills, collection bills and GTC records by date "
                      "range.",
                      {"Without a From/To filter, Bills shows only the active billing date.",
                       "Use this to check older bills or a custom date range.",
                       "Totals above the list update according to the selected range."}},
            "", ""};
}

HistoryDateFilterTexts HistoryDateFilterTexts::logs() {
    return {GuideInfo{"Logs Date Filter",
                      "Filters audit logs by active date or selected date range.",
                      {"Logs are usually reviewed for the active billing date.",
                       "Use From/To to inspect older changes.",
                       "Counts on this screen follow the selected date filter."}},
            "Select log filter from date", "Select log filter to date"};
}

HistoryDateFilterTexts HistoryDateFilterTexts::stock() {
    return {GuideInfo{"Stock Date Filter",
                      "Filters stock report and purchase history for a selected date range.",
                      {"Stock report calculates opening, received, sale and closing for the range.",
                       "Purchase history shows purchases inside the same selected date range.",
                       "Without filter it uses the active billing date."}},
            "Select stock report from date", "Select stock report to date"};
}

HistoryDateRange::HistoryDateRange(const Timestamp& activeDate) : _activeDate(_day(activeDate)) {}

// With a To alone, the From side stays on the active date: active 05 Mar and To 07 Mar cover three
// days.
Timestamp HistoryDateRange::_effectiveFrom() const {
    return _day(_from.value_or(_activeDate));
}

Timestamp HistoryDateRange::_effectiveTo() const {
    return _day(_to.value_or(_from.value_or(_activeDate)));
}

Timestamp HistoryDateRange::end() const {
    return _effectiveTo().addSeconds(kDaySeconds);
}

// The end is exclusive. With both dates on 05 Mar, 23:59:59 that day is inside and 00:00 on 06 Mar
// is not.
bool HistoryDateRange::contains(const Timestamp& time) const {
    return time >= _effectiveFrom() && time < end();
}

std::string HistoryDateRange::rangeText() const {
    if (!hasDates()) {
        return DashboardFormats::_formatDateOnly(_activeDate) + " active date";
    }
    return DashboardFormats::_formatDateOnly(_effectiveFrom()) + " - " +
           DashboardFormats::_formatDateOnly(_effectiveTo());
}

std::string HistoryDateRange::fromLabel() const {
    return _from ? DashboardFormats::_formatDateOnly(*_from) : std::string("From");
}

std::string HistoryDateRange::toLabel() const {
    return _to ? DashboardFormats::_formatDateOnly(*_to) : std::string("To");
}

// Leaves picked dates alone, so the new day shows only on a side that still falls back to it.
void HistoryDateRange::setActiveDate(const Timestamp& activeDate) {
    _activeDate = _day(activeDate);
}

Timestamp HistoryDateRange::fromPickInitial() const {
    return _from.value_or(_activeDate);
}

Timestamp HistoryDateRange::toPickInitial() const {
    return _to.value_or(_from.value_or(_activeDate));
}

// Picking From 07 Mar while To is 05 Mar makes both 07 Mar; equal days are left as they are.
void HistoryDateRange::setFrom(const Timestamp& picked) {
    _from = _day(picked);
    if (_to && *_to < *_from) {
        _to = _from;
    }
}

void HistoryDateRange::setTo(const Timestamp& picked) {
    _to = _day(picked);
    if (_from && *_to < *_from) {
        _from = _to;
    }
}

void HistoryDateRange::clear() {
    _from.reset();
    _to.reset();
}

std::pair<Timestamp, Timestamp> HistoryDateRange::rangePickInitial(
    const HistoryDatePickerSpan& span) const {
    return {span.clamp(_effectiveFrom()), span.clamp(_effectiveTo())};
}

// Stores both days as given and moves neither, unlike `setFrom` and `setTo`, so the caller must
// pass them in order.
void HistoryDateRange::setRange(const Timestamp& start, const Timestamp& last) {
    _from = _day(start);
    _to = _day(last);
}

}  // namespace lumbrisk
