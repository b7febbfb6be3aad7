/*
 * Builds the date range controls of the history pages: a filter card, a banner with the range as
 * text, and a coroutine that asks for both ends of a range in one dialog. The card keeps the
 * content it was last given, so a resize can cut the full labels again for the new button widths.
 * The picker turns timestamps into calendar days for its two calendars, keeps those in order
 * through their change signals, and turns the selected days back into timestamps when Save is
 * pressed.
 */
#include "history/views/date_range_views.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/ringed_calendar.h"

namespace lumbrisk {

namespace {

// Goes through local time first, because the calendar day depends on the time zone: a moment late
// in the UTC evening can already be the next day here.
QDate _qdate(const Timestamp& day) {
    const DateTimeFields fields = day.toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

// The way back from _qdate. Only the day survives the round trip, so the time of day of the
// original timestamp is lost.
Timestamp _day(const QDate& date) {
    return Timestamp::local(date.year(), date.month(), date.day());
}

// The Ignored policy keeps a long label from asking for width. The equal stretches in the row then
// decide, and each button gets half of it. The text has to be set through _elide to fit.
QPushButton* _dateButton(const QString& name, const QString& icon) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setIcon(glyphIcon(icon));
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return button;
}

// Holds back the icon and 28 more pixels from the text: a button 200 wide with a 16 pixel icon
// leaves 156. A button narrower than that leaves 0, not a negative width. The uncut text stays in
// the tooltip and in the "fullText" property.
void _elide(QPushButton* button, const std::string& label) {
    const QString text = qtext(label);
    const int room = std::max(0, button->width() - button->iconSize().width() - 28);
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, room));
    button->setToolTip(text);
    button->setProperty("fullText", text);
}

}  // namespace

DateRangeFilterCard::DateRangeFilterCard(DateRangeFilterCardContent content,
                                         std::function<void()> onPickFrom,
                                         std::function<void()> onPickTo,
                                         std::function<void()> onClear, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("dateRangeFilterCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(QStringLiteral("🗓")).pixmap(18, 18));
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("dateRangeFilterTitle"));
    _title->setWordWrap(true);
    _clear = new QPushButton(QStringLiteral("Clear"));
    _clear->setObjectName(QStringLiteral("dateRangeFilterClear"));
    _clear->setFlat(true);
    head->addWidget(icon);
    head->addWidget(_title, 1);
    head->addWidget(_clear);
    column->addLayout(head);

    auto* buttons = new QHBoxLayout;
    _from = _dateButton(QStringLiteral("dateRangeFromButton"), QStringLiteral("🗓"));
    _to = _dateButton(QStringLiteral("dateRangeToButton"), QStringLiteral("🗓"));
    buttons->addWidget(_from, 1);
    buttons->addWidget(_to, 1);
    column->addLayout(buttons);

    _chips = new QWidget;
    _chips->setObjectName(QStringLiteral("dateRangeFilterChips"));
    new FlowLayout(_chips, 6);
    column->addWidget(_chips);

    // Each action may be left empty, and calling an empty std::function throws, so the three
    // handlers test theirs first.
    connect(_from, &QPushButton::clicked, this, [action = std::move(onPickFrom)] {
        if (action) {
            action();
        }
    });
    connect(_to, &QPushButton::clicked, this, [action = std::move(onPickTo)] {
        if (action) {
            action();
        }
    });
    connect(_clear, &QPushButton::clicked, this, [action = std::move(onClear)] {
        if (action) {
            action();
        }
    });
    // Comes last because setContent writes to the title, the Clear button, both date buttons and
    // the chip row.
    setContent(std::move(content));
}

void DateRangeFilterCard::setContent(DateRangeFilterCardContent content) {
    // Handed again on every redraw of its page (each search keystroke): the
    // chips are made again only when their texts changed.
    const bool sameChips = _chipsMade && content.chips == _content.chips;
    // Has to follow the comparison above, which needs the old chips. _chipsMade starts false, so
    // the first call goes through the building branch even when there are no chips.
    _content = std::move(content);
    _title->setText(qtext(_content.title));
    _clear->setVisible(_content.offerClear);
    if (!sameChips) {
        auto* flow = _chips->layout();
        // takeAt hands over the layout item, which does not own its widget, so both are deleted
        // here.
        while (QLayoutItem* item = flow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const std::string& chip : _content.chips) {
            auto* label = new QLabel(qtext(chip));
            label->setObjectName(QStringLiteral("billsTotalChip"));
            flow->addWidget(label);
        }
        _chipsMade = true;
    }
    // A hidden row takes no height or spacing in the column, so a card without chips ends right
    // under its buttons.
    _chips->setVisible(!_content.chips.empty());
    _showLabels();
}

// The buttons have their new widths by now, so the labels are cut again. A wider card shows more
// of them.
void DateRangeFilterCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    _showLabels();
}

// Starts from the full labels in _content, not from the texts on the buttons, which may already be
// cut.
void DateRangeFilterCard::_showLabels() {
    _elide(_from, _content.fromLabel);
    _elide(_to, _content.toLabel);
}

ActiveDateLogBanner::ActiveDateLogBanner(const std::string& rangeText, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("activeDateLogBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(QStringLiteral("🗓")).pixmap(18, 18));
    _text = new QLabel;
    _text->setObjectName(QStringLiteral("activeDateLogBannerText"));
    _text->setWordWrap(true);
    row->addWidget(icon);
    row->addWidget(_text, 1);
    setRangeText(rangeText);
}

void ActiveDateLogBanner::setRangeText(const std::string& rangeText) {
    _text->setText(QStringLiteral("Date range: ") + qtext(rangeText));
}

// Shows the dialog and suspends until it is finished. The span and both dates are taken by value,
// so they live in the coroutine's frame and not with the caller.
QCoro::Task<std::optional<std::pair<Timestamp, Timestamp>>> pickHistoryDateRange(
    QWidget* context, HistoryDatePickerSpan span, Timestamp start, Timestamp last) {
    auto* dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("historyRangePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Select date range"));
    dialog->setMaximumSize(620, 680);
    auto* column = new QVBoxLayout(dialog);
    auto* calendars = new QHBoxLayout;
    // Makes one headed calendar and adds it to the row. Both calendars get the same span, so a day
    // chosen in one can also be set in the other.
    const auto calendar = [&](const QString& name, const QString& heading, const Timestamp& day) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(heading);
        label->setObjectName(name + QStringLiteral("Heading"));
        auto* picker = new RingedCalendar;
        picker->setObjectName(name);
        picker->setGridVisible(false);
        picker->setDateRange(_qdate(span.first), _qdate(span.last));
        picker->setSelectedDate(_qdate(day));
        // Digits typed on the calendar pick no date (a scan would set one).
        picker->setDateEditEnabled(false);
        box->addWidget(label);
        box->addWidget(picker);
        calendars->addLayout(box);
        return picker;
    };
    QCalendarWidget* first =
        calendar(QStringLiteral("rangeStartCalendar"), QStringLiteral("From"), span.clamp(start));
    QCalendarWidget* second =
        calendar(QStringLiteral("rangeEndCalendar"), QStringLiteral("To"), span.clamp(last));
    column->addLayout(calendars);
    // The range never runs backwards: moving one end past the other moves
    // the other along.
    QObject::connect(first, &QCalendarWidget::selectionChanged, dialog, [first, second] {
        // Setting the other calendar fires its own handler, which finds the dates in order and
        // stops there. With 5 to 10 selected, moving From to 12 sets To to 12, and 12 < 12 is
        // false.
        if (second->selectedDate() < first->selectedDate()) {
            second->setSelectedDate(first->selectedDate());
        }
    });
    QObject::connect(second, &QCalendarWidget::selectionChanged, dialog, [first, second] {
        if (second->selectedDate() < first->selectedDate()) {
            first->setSelectedDate(second->selectedDate());
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("confirmButton"));
    save->setProperty("role", QStringLiteral("primary"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    // The calendars are children of a dialog that deletes itself on closing, so they may be gone
    // when the coroutine resumes. The accepted handler reads them while they exist and leaves the
    // days in storage that it shares with the coroutine.
    auto chosen = std::make_shared<std::optional<std::pair<Timestamp, Timestamp>>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [first, second, chosen] {
        *chosen = std::pair{_day(first->selectedDate()), _day(second->selectedDate())};
    });
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // An empty result also differs from Accepted, so a dialog that ended without a result counts
    // as dismissed, just like Cancel.
    if (result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    auto answer = *chosen;
    co_return answer;
}

}  // namespace lumbrisk
