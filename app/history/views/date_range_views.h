#pragma once

#include <QFrame>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "history/core/history_date_range.h"

class QLabel;
class QPushButton;
class QHBoxLayout;

namespace lumbrisk {

// What the filter card shows: its title, the From and To button labels, the
// summary chips and whether Clear is offered.
struct DateRangeFilterCardContent {
    std::string title;
    std::string fromLabel;
    std::string toLabel;
    std::vector<std::string> chips;
    bool offerClear = false;
};

// The date filter card of the Logs, Stock and Reports pages: a calendar icon,
// the title and a "Clear" text button when offered; the From and To buttons
// side by side (labels on one line, cut with an ellipsis); the summary chips
// in a wrapping row. It holds no state: the page hands it new content and
// the three actions do the work.
class DateRangeFilterCard : public QFrame {
    Q_OBJECT
public:
    DateRangeFilterCard(DateRangeFilterCardContent content, std::function<void()> onPickFrom,
                        std::function<void()> onPickTo, std::function<void()> onClear,
                        QWidget* parent = nullptr);

    void setContent(DateRangeFilterCardContent content);
    const DateRangeFilterCardContent& content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _showLabels();

    DateRangeFilterCardContent _content;
    bool _chipsMade = false;
    QLabel* _title = nullptr;
    QPushButton* _clear = nullptr;
    QPushButton* _from = nullptr;
    QPushButton* _to = nullptr;
    QWidget* _chips = nullptr;
};

// The banner over every log screen: a calendar icon and "Date range: " with
// the range text, across the full width.
class ActiveDateLogBanner : public QFrame {
    Q_OBJECT
public:
    explicit ActiveDateLogBanner(const std::string& rangeText, QWidget* parent = nullptr);
    void setRangeText(const std::string& rangeText);

private:
    QLabel* _text = nullptr;
};

// The Bills page's picker of both dates: two calendars over `span`, opened on
// start..last, centred and at most 620 by 680. It answers the first and last
// day in order, or nothing when dismissed.
QCoro::Task<std::optional<std::pair<Timestamp, Timestamp>>> pickHistoryDateRange(
    QWidget* context, HistoryDatePickerSpan span, Timestamp start, Timestamp last);

}  // namespace lumbrisk
