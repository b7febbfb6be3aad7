/*
 * Keeps the store's lists, the active date and the page's filter, and derives the report data from
 * them in `rebuild`. Changing the store, dates or category does not touch that data, so the
 * figures and tables stay as the last build left them until the next one. `rebuild` must run
 * before the card, key figures, tables or drawer rows are read, because they use the built data
 * without checking that it exists.
 */
#include "reports/core/reports_page_model.h"

#include <algorithm>
#include <utility>

#include "reports/core/billing_report_window.h"

namespace lumbrisk {

void ReportsPageModel::setStore(BillingStoreSnapshot snapshot, const Timestamp& activeDate) {
    _snapshot = std::move(snapshot);
    _activeDate = activeDate.dateOnly();
}

void ReportsPageModel::rebuild(const Timestamp& now) {
    BillingReportInputs inputs = BillingReportInputs::listsOf(_snapshot);
    inputs.activeDate = _activeDate;
    inputs.from = _from;
    inputs.to = _to;
    inputs.soldItemsCategory = _category;
    inputs.now = now;
    _data = BillingReportTables::build(inputs);
    // Takes back the category the build settled on, so the Clear button and the next build go by
    // the one in effect.
    _category = _data->soldItemsCategory;
}

void ReportsPageModel::clearFilter() {
    _from.reset();
    _to.reset();
    _category = "All";
}

ReportsDatePickRequest ReportsPageModel::pickRequest(const Timestamp& initial, const Timestamp& now,
                                                     std::string helpText) {
    // Converted to local time before the time of day is dropped, so the day is the local calendar
    // day.
    const Timestamp today = now.toLocal().dateOnly();
    const Timestamp first = Timestamp::local(today.fields().year - 2, 1, 1);
    // For a today of 5 March 2026 the span starts on 1 January 2024; an older date opens there and
    // a later one opens at today. `first` always precedes `today`, as `std::clamp` requires.
    const Timestamp start = std::clamp(initial.toLocal().dateOnly(), first, today);
    return {first, today, start, std::move(helpText)};
}

ReportsDatePickRequest ReportsPageModel::fromPickRequest(const Timestamp& now) const {
    return pickRequest(_from.value_or(_activeDate), now, "Select report filter from date");
}

ReportsDatePickRequest ReportsPageModel::toPickRequest(const Timestamp& now) const {
    // Without a To the picker opens at the From, so the end of a range is picked starting from its
    // beginning.
    return pickRequest(_to.value_or(_from.value_or(_activeDate)), now,
                       "Select report filter to date");
}

void ReportsPageModel::applyFromDate(const Timestamp& picked) {
    _from = picked.dateOnly();
    // The date picked last wins: a From of 10 March with a To of 5 March makes both 10 March. An
    // unset To stays unset.
    if (_to && *_to < *_from) {
        _to = _from;
    }
}

void ReportsPageModel::applyToDate(const Timestamp& picked) {
    _to = picked.dateOnly();
    if (_from && *_from > *_to) {
        _from = _to;
    }
}

ReportsDateRangeCardData ReportsPageModel::rangeCard() const {
    ReportsDateRangeCardData card;
    card.heading = _data->window.rangeLabel();
    // The button texts come from the current filter, but the heading comes from the last build, so
    // the two match only after a rebuild.
    card.fromText = _from ? BillingReportDates::_formatDateOnly(*_from) : std::string("From");
    card.toText = _to ? BillingReportDates::_formatDateOnly(*_to) : std::string("To");
    card.showClear = _from || _to || _category != "All";
    const BillingReportFigures& f = _data->figures;
    card.chips.push_back(std::to_string(f.billCount) + " bills");
    card.chips.push_back("Paid " + std::to_string(f.paidBillCount));
    // Bills and Paid show even at 0; these counts appear only above 0, in the order of the calls.
    const auto counted = [&](const char* label, std::int64_t count) {
        if (count > 0) {
            card.chips.push_back(label + std::to_string(count));
        }
    };
    counted("Credit ", f.creditBillCount);
    counted("Collections ", f.collectionCount);
    counted("Expenses ", f.expenseCount);
    counted("Returns ", f.salesReturnCount);
    counted("Purchases ", f.purchaseCount);
    counted("Purchase returns ", f.purchaseReturnCount);
    if (_data->staff.activeShift) {
        card.chips.push_back("Shift " + _data->staff.activeShift->staffName);
    }
    if (_data->savedDayClose) {
        card.chips.push_back("Closed");
    }
    return card;
}

ReportKpiInputs ReportsPageModel::keyFigures() const {
    const BillingReportFigures& f = _data->figures;
    return {
        _data->window.rangeLabel(), f.netSales,   f.totalReceived, f.outstandingCredit, f.billCount,
        f.creditBillCount,          f.averageBill};
}

const ReportArtifact& ReportsPageModel::table(ReportTableId id) const {
    // The id is used as an index, so the enum must keep the order of the built tables; `at` throws
    // if there is no such table.
    return _data->tables.at(static_cast<std::size_t>(id));
}

std::optional<BillingShiftCashDrawerRow> ReportsPageModel::drawerRowFor(
    const BillingStaffShift& shift) const {
    for (const BillingShiftCashDrawerRow& row : _data->staff.shiftRows) {
        // Matched by id alone; the row is returned as a copy, which a later rebuild does not
        // change.
        if (row.shift.id == shift.id) {
            return row;
        }
    }
    return std::nullopt;
}

double ReportsPageModel::expectedClosingCash(const BillingStaffShift& shift) const {
    const std::optional<BillingShiftCashDrawerRow> row = drawerRowFor(shift);
    return row ? row->expectedClosingCash() : shift.openingCash;
}

}  // namespace lumbrisk
