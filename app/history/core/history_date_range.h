#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/timestamp.h"
#include "dashboard/core/dashboard_sections.h"

namespace lumbrisk {

// The days a date picker of Billing Mode offers: from 1 January of the year
// two before today's up to today, with the date it opens on moved into
// that span (a future active date opens on today, one older than the span
// on its first day). All three are local midnights.
struct HistoryDatePickerSpan {
    Timestamp first;
    Timestamp last;
    Timestamp initial;

    static HistoryDatePickerSpan of(const Timestamp& now, const Timestamp& initial);
    // `date`'s day held within first..last.
    Timestamp clamp(const Timestamp& date) const;
};

// What one page's date actions say: the guide entry every action hands to
// the guide hook first, and the help texts of its From and To pickers. The
// Bills page picks both dates at once and has no help texts.
struct HistoryDateFilterTexts {
    GuideInfo guide;
    std::string fromHelp;
    std::string toHelp;

    static HistoryDateFilterTexts bills();
    static HistoryDateFilterTexts logs();
    static HistoryDateFilterTexts stock();
};

// The From/To rule of every dated history view. Both dates are optional and
// unset when a page opens; neither set shows the active business date alone.
// Only the day of each date counts, and the range holds whole days: from
// the first moment of the effective From up to (not including) the
// effective To plus 86,400 seconds. A To before the From's day gives a range
// that holds nothing.
class HistoryDateRange {
public:
    explicit HistoryDateRange(const Timestamp& activeDate = {});

    const std::optional<Timestamp>& from() const { return _from; }
    const std::optional<Timestamp>& to() const { return _to; }
    const Timestamp& activeDate() const { return _activeDate; }
    bool hasDates() const { return _from.has_value() || _to.has_value(); }

    // Local midnight of From, else of the active date.
    Timestamp _effectiveFrom() const;
    // Local midnight of To, else of From, else of the active date.
    Timestamp _effectiveTo() const;
    // The first moment after the range: effective To + 86,400 s.
    Timestamp end() const;
    bool contains(const Timestamp& time) const;

    // "05 Mar 2026 active date" with neither date set, else
    // "05 Mar 2026 - 07 Mar 2026" (also for one day).
    std::string rangeText() const;
    // The From or To button of the filter card: "From"/"To", or the date.
    std::string fromLabel() const;
    std::string toLabel() const;

    void setActiveDate(const Timestamp& activeDate);

    // The date the From picker opens on: From, else the active date; the To
    // picker: To, else From, else the active date.
    Timestamp fromPickInitial() const;
    Timestamp toPickInitial() const;
    // A picked From; a To before it moves to the same day.
    void setFrom(const Timestamp& picked);
    // A picked To; a From after it moves to the same day.
    void setTo(const Timestamp& picked);
    // Both dates unset: the active date shows again.
    void clear();

    // The Bills page's range picker: it opens on effective From..effective
    // To, each held within the picker's span, and sets both dates together.
    std::pair<Timestamp, Timestamp> rangePickInitial(const HistoryDatePickerSpan& span) const;
    void setRange(const Timestamp& start, const Timestamp& last);

private:
    Timestamp _activeDate;
    std::optional<Timestamp> _from;
    std::optional<Timestamp> _to;
};

}  // namespace lumbrisk
