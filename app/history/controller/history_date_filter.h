#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

#include "history/core/history_date_range.h"

namespace lumbrisk {

// What the date actions of a page reach outside: the dashboard's guide hook,
// its shared single-date picker and, for the Bills page, a range picker.
struct HistoryDateFilterPorts {
    // In guide mode shows the entry and answers true; the action then stops.
    std::function<bool(const GuideInfo&)> guide;
    // The shared single-date picker: the help text and the date it opens on;
    // the picked day, or nothing when dismissed. It holds the date within
    // the picker's span itself.
    std::function<QCoro::Task<std::optional<Timestamp>>(std::string helpText, Timestamp initial)>
        pickDate;
    // The range picker: the span it offers and the range it opens on; the
    // chosen first and last day, or nothing when dismissed.
    std::function<QCoro::Task<std::optional<std::pair<Timestamp, Timestamp>>>(
        HistoryDatePickerSpan span, Timestamp start, Timestamp last)>
        pickRange;
    // The current local time (the picker's "today").
    std::function<Timestamp()> now;
};

// One page's From and To dates with their actions: pick From, pick To,
// pick both at once, Clear. Every action asks the guide hook first; a
// dismissed picker changes nothing; a picker that answers after the page
// (and with it this object) went is ignored. `changed` follows every change.
class HistoryDateFilter : public QObject {
    Q_OBJECT
public:
    HistoryDateFilter(HistoryDateFilterTexts texts, HistoryDateFilterPorts ports,
                      const Timestamp& activeDate, QObject* parent = nullptr);

    const HistoryDateRange& range() const { return _range; }
    const HistoryDateFilterTexts& texts() const { return _texts; }
    // A new business date from the dashboard; the chosen dates stay.
    void setActiveDate(const Timestamp& activeDate);

    QCoro::Task<void> _pickFromDate();
    QCoro::Task<void> _pickToDate();
    // The Bills page's picker of both dates.
    QCoro::Task<void> _pickHistoryRange();
    void _clearFilter();

signals:
    void changed();

private:
    enum class Side { from, to };
    QCoro::Task<void> _pickOneDate(Side side);
    bool _guideStops() const;

    HistoryDateFilterTexts _texts;
    HistoryDateFilterPorts _ports;
    HistoryDateRange _range;
};

}  // namespace lumbrisk
