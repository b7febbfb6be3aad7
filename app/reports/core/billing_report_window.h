#pragma once

#include <optional>
#include <string>

#include "core/timestamp.h"

namespace lumbrisk {

// The whole business days a report covers: from local midnight of the first
// day to local midnight of the last day plus 86,400 seconds, end excluded.
struct BillingReportWindow {
    Timestamp start;    // local midnight of From, else of the active date
    Timestamp lastDay;  // local midnight of To, else of From, else of the active date
    Timestamp end;      // lastDay + 86,400 s, exclusive
    Timestamp activeDate;
    bool hasRangeFilter = false;  // From or To was chosen

    // An unset From is the active business date; an unset To is the From
    // date. A To before the start gives a window that holds nothing.
    static BillingReportWindow resolve(const std::optional<Timestamp>& from,
                                       const std::optional<Timestamp>& to,
                                       const Timestamp& activeDate);

    bool contains(const Timestamp& time) const { return time >= start && time < end; }
    // "05 Mar 2026 - 07 Mar 2026", or "05 Mar 2026 active date" without a
    // chosen range.
    std::string rangeLabel() const;
    bool isSingleDay() const;
};

// Date texts of the reports.
class BillingReportDates {
public:
    // Two-digit day, English three-letter month, four-digit year: 05 Mar 2026.
    static std::string _formatDateOnly(const Timestamp& date);
    // The date's calendar day at the given current time of day (local).
    static Timestamp _dateWithCurrentTime(const Timestamp& date, const Timestamp& now);
};

}  // namespace lumbrisk
