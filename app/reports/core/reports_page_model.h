#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "reports/core/billing_report_tables.h"
#include "reports/core/report_page_panels.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// The fourteen tables of the Reports page, in the order the build makes them.
enum class ReportTableId {
    dayClose,
    paymentMix,
    creditControl,
    discountReport,
    accountingSnapshot,
    expenses,
    taxSummary,
    profitStockValue,
    staffShift,
    staffSales,
    shiftCashDrawer,
    businessPulse,
    soldItems,
    gtcMovement,
};

// A date picker: the days it offers, the day it opens at (moved into the
// span) and its help text. All three dates are local midnights.
struct ReportsDatePickRequest {
    Timestamp first;
    Timestamp last;
    Timestamp initial;
    std::string helpText;

    bool operator==(const ReportsDatePickRequest&) const = default;
};

// The date range card: heading, From and To button texts, the Clear button
// and the summary chips.
struct ReportsDateRangeCardData {
    std::string heading;
    std::string fromText;
    std::string toText;
    bool showClear = false;
    std::vector<std::string> chips;

    bool operator==(const ReportsDateRangeCardData&) const = default;
};

// The Reports page's view model: the store's lists, the active business date
// and the page's own state (From, To, focus, sold-items category), with
// everything one build derives from them. Plain C++; the controller runs the
// actions and the view draws what this holds.
class ReportsPageModel {
public:
    // The dashboard's current lists and active business date; the state stays.
    void setStore(BillingStoreSnapshot snapshot, const Timestamp& activeDate);
    // Computes every figure and table again. `now` is the wall-clock time
    // (open shifts count up to the active date at this time of day). A
    // chosen category the window has no line of falls back to "All".
    void rebuild(const Timestamp& now);

    // Valid once `rebuild` ran.
    const BillingReportData& data() const { return *_data; }
    const Timestamp& activeDate() const { return _activeDate; }
    const std::optional<Timestamp>& from() const { return _from; }
    const std::optional<Timestamp>& to() const { return _to; }
    ReportFocus focus() const { return _focus; }
    const std::string& category() const { return _category; }

    void setFocus(ReportFocus focus) { _focus = focus; }
    void setCategory(std::string category) { _category = std::move(category); }
    // Unsets both dates and the category.
    void clearFilter();

    // The days a picker offers: 1 January of the year before last up to today.
    static ReportsDatePickRequest pickRequest(const Timestamp& initial, const Timestamp& now,
                                              std::string helpText);
    ReportsDatePickRequest fromPickRequest(const Timestamp& now) const;
    ReportsDatePickRequest toPickRequest(const Timestamp& now) const;
    // A picked From after the To moves the To along, and the other way round.
    void applyFromDate(const Timestamp& picked);
    void applyToDate(const Timestamp& picked);

    ReportsDateRangeCardData rangeCard() const;
    ReportKpiInputs keyFigures() const;
    const ReportArtifact& table(ReportTableId id) const;
    // The window is one business day: only then can it be closed.
    bool singleDay() const { return _data->window.isSingleDay(); }

    const std::optional<BillingStaffShift>& activeShift() const { return _data->staff.activeShift; }
    // The window's cash-drawer row of a shift, when it has one.
    std::optional<BillingShiftCashDrawerRow> drawerRowFor(const BillingStaffShift& shift) const;
    // The row's expected closing cash, else the shift's opening cash.
    double expectedClosingCash(const BillingStaffShift& shift) const;

private:
    BillingStoreSnapshot _snapshot;
    Timestamp _activeDate;
    std::optional<Timestamp> _from;
    std::optional<Timestamp> _to;
    ReportFocus _focus = ReportFocus::overview;
    std::string _category = "All";
    std::optional<BillingReportData> _data;
};

}  // namespace lumbrisk
