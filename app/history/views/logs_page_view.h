#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>

#include "history/controller/history_date_filter.h"
#include "history/core/logs_page.h"

class QLabel;

namespace lumbrisk {

class DateRangeFilterCard;

// What the Logs page is given besides the store's lists: the business date,
// the guide hook and the date actions' ports.
struct LogsPageInputs {
    Timestamp activeDate;
    std::function<bool(const GuideInfo&)> guide;
    HistoryDateFilterPorts dates;
};

// A log screen: the title with the count, the range banner, then one panel
// with the header lines and the entries, or the empty state. It shows what
// it was opened with; a tap on an entry with details opens them.
class LogScreenDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LogScreenDialog(LogScreenContent content, QWidget* parent = nullptr);
    // Opens the screen over `parent` without waiting; it deletes itself.
    static LogScreenDialog* open(QWidget* parent, LogScreenContent content);
    const LogScreenContent& content() const { return _content; }

private:
    LogScreenContent _content;
};

// The Logs section: the date filter card with its figures and one card per
// log with its count, each opening its log screen with the records of the
// range. Every change of the lists or the dates recomputes everything.
class LogsPageView final : public QWidget {
    Q_OBJECT
public:
    explicit LogsPageView(LogsPageInputs inputs, QWidget* parent = nullptr);

    void setLists(LogsPageLists lists);
    void setActiveDate(const Timestamp& activeDate);

    HistoryDateFilter& dates() { return *_dates; }
    const LogsSelection& selection() const { return _selection; }

    // A card's tap: its guide entry in guide mode, else its log screen.
    void openLog(LogKind kind);

private:
    struct Card {
        QLabel* badge = nullptr;
        QLabel* description = nullptr;
    };

    void _refresh();

    std::function<bool(const GuideInfo&)> _guide;
    HistoryDateFilter* _dates = nullptr;
    LogsPageLists _lists;
    LogsSelection _selection;
    DateRangeFilterCard* _filterCard = nullptr;
    std::array<Card, std::size(kLogKinds)> _cards;
};

}  // namespace lumbrisk
