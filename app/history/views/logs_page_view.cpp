/*
 * Builds the Logs page and the log screens its cards open. The page keeps the lists it was given
 * and a date filter; _refresh selects from the lists by the filter's range and writes the result
 * into the filter card and the log cards, so the two stay in step. Opening a card hands that
 * stored selection to a dialog, which lays it out as groups of entries with the helpers above the
 * classes. An entry that carries details becomes a button that opens them over the dialog.
 */
#include "history/views/logs_page_view.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "async/detach.h"
#include "dashboard/kit/dashboard_kit.h"
#include "history/views/date_range_views.h"
#include "history/views/history_details_dialog.h"
#include "history/views/history_view_parts.h"
#include "ui/base/qt_text.h"

namespace lumbrisk {

namespace {

// Widest the scrolled column gets, on the page and in the log screen alike; a wider window leaves
// the rest of the room empty.
constexpr int kBodyMaxWidth = 1280;

// Gives the colour as style sheet text: 0x0A64C8 becomes "#0a64c8". Bits above the low 24 are
// ignored.
QString _hex(std::uint32_t colour) {
    return QColor::fromRgb(colour).name();
}

// The accent, faint, for the square behind an icon and a count badge.
QString _faint(std::uint32_t colour) {
    // The fourth figure is the alpha out of 255, so 40 is about 16 % opaque: 0x336699 gives
    // "rgba(51, 102, 153, 40)".
    const QColor c = QColor::fromRgb(colour);
    return QStringLiteral("rgba(%1, %2, %3, 40)").arg(c.red()).arg(c.green()).arg(c.blue());
}

QLabel* _wrapped(const std::string& text, const QString& name) {
    QLabel* label = historyLabel(qtext(text), name);
    label->setWordWrap(true);
    return label;
}

// An accent of 0 means none, so black cannot be used as an accent here.
QLabel* _icon(const std::string& icon, std::uint32_t accent) {
    QLabel* label = historyLabel(qtext(icon), QStringLiteral("logIcon"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(32, 32);
    // No accent of its own: the dashboard's accent from the style sheet.
    if (accent != 0) {
        label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                                 .arg(_hex(accent), _faint(accent)));
    }
    return label;
}

// Lets clicks on a card's labels reach the card.
void _passClicks(QWidget* parent) {
    // The search goes through the whole tree below `parent` but finds only children that exist
    // already. Call this after the last label is added and the nested layouts are attached, since
    // a label gets its parent only then.
    for (QWidget* child : parent->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Builds one entry: icon on the left, and on the right the title with the amount, the pill, the
// lines and the name and figure rows. Empty parts add no widget. `dialog` is not the parent of the
// result; it is the context of the click connection and the parent of the details dialog.
QWidget* _entryWidget(const LogEntryTexts& entry, QWidget* dialog) {
    // Only an entry with details is a button, so one without them takes no click. The same test
    // further down makes the cast back to QPushButton valid.
    QWidget* frame = entry.details ? static_cast<QWidget*>(new QPushButton) : new QFrame;
    frame->setObjectName(QStringLiteral("logEntry"));
    frame->setMinimumHeight(56);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(_icon(entry.icon, entry.accent), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    QLabel* title = historyLabel(qtext(entry.title), QStringLiteral("logEntryTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // A label that does not wrap asks for the full width of its text. An explicit minimum of 1
    // overrides that, so a long title is cut off instead of widening the entry and squeezing out
    // the amount.
    title->setMinimumWidth(1);
    head->addWidget(title, 1);
    if (!entry.amount.empty()) {
        QLabel* amount = historyLabel(qtext(entry.amount), QStringLiteral("logEntryAmount"));
        amount->setFont(bold);
        // An accent of 0 is turned into "no colour" here, as historyTint would otherwise paint the
        // amount black.
        historyTint(amount, entry.accent ? std::optional(entry.accent) : std::nullopt);
        head->addWidget(amount);
    }
    column->addLayout(head);
    if (!entry.pill.empty()) {
        QLabel* pill = historyLabel(qtext(entry.pill), QStringLiteral("logEntryPill"));
        pill->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; "
                                           "padding: 0 6px;")
                                .arg(_hex(entry.accent)));
        column->addWidget(pill, 0, Qt::AlignLeft);
    }
    for (const std::string& line : entry.lines) {
        column->addWidget(_wrapped(line, QStringLiteral("logEntryLine")));
    }
    for (const auto& [name, figure] : entry.rows) {
        auto* rowLine = new QHBoxLayout;
        rowLine->addWidget(historyLabel(qtext(name), QStringLiteral("logEntryRowName")), 1);
        QLabel* value = historyLabel(qtext(figure), QStringLiteral("logEntryRowFigure"));
        historyTint(value, entry.accent);
        rowLine->addWidget(value);
        column->addLayout(rowLine);
    }
    // Attaching the column gives its labels `frame` as their parent, which _passClicks below
    // depends on.
    row->addLayout(column, 1);
    if (entry.details) {
        auto* button = qobject_cast<QPushButton*>(frame);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        _passClicks(button);
        // The lambda holds its own copy of the details, so it does not depend on `entry`, a
        // reference, after this function returns. With `dialog` as context the connection ends
        // when the dialog is destroyed.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, details = *entry.details] {
            HistoryDetailsDialog::open(dialog, details);
        });
    }
    return frame;
}

QWidget* _emptyState(const std::string& icon, const std::string& title,
                     const std::string& message) {
    return makeInlineEmptyState(qtext(icon), qtext(title), qtext(message));
}

// Builds one group. Without a title the whole head is left out, icon, badge and description
// included, and the entries follow directly.
QWidget* _group(const LogEntryGroup& group, QWidget* dialog) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("logGroup"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    if (!group.title.empty()) {
        auto* head = new QHBoxLayout;
        head->addWidget(_icon(group.icon, group.accent));
        QLabel* title = historyLabel(qtext(group.title), QStringLiteral("logGroupTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(title, 1);
        QLabel* badge = historyLabel(qtext(group.badge), QStringLiteral("logGroupBadge"));
        historyTint(badge, group.accent);
        head->addWidget(badge);
        column->addLayout(head);
        column->addWidget(_wrapped(group.description, QStringLiteral("logGroupDescription")));
    }
    // A group without entries shows its own empty state only if it has a text for it; with no
    // emptyTitle it adds nothing.
    if (group.entries.empty() && !group.emptyTitle.empty()) {
        column->addWidget(_emptyState(group.icon, group.emptyTitle, group.emptyMessage));
    }
    for (const LogEntryTexts& entry : group.entries) {
        column->addWidget(_entryWidget(entry, dialog));
    }
    return box;
}

}  // namespace

// Reads from _content throughout, because the parameter `content` has been moved from by the time
// the body runs.
LogScreenDialog::LogScreenDialog(LogScreenContent content, QWidget* parent)
    : QDialog(parent), _content(std::move(content)) {
    setObjectName(qtext(_content.name));
    setWindowTitle(qtext(_content.title));
    resize(760, 640);
    auto* outer = new QVBoxLayout(this);
    QLabel* title = historyLabel(qtext(_content.title), QStringLiteral("logScreenTitle"));
    QFont large = title->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.25);
    title->setFont(large);
    outer->addWidget(title);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setMaximumWidth(kBodyMaxWidth);
    auto* column = new QVBoxLayout(body);
    column->addWidget(new ActiveDateLogBanner(_content.rangeLabel));
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("logPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* panelColumn = new QVBoxLayout(panel);
    // The first header line is set in bold as the lead; the others keep the normal font.
    for (std::size_t i = 0; i < _content.headerLines.size(); ++i) {
        QLabel* line = _wrapped(_content.headerLines[i], QStringLiteral("logHeaderLine"));
        if (i == 0) {
            QFont bold = line->font();
            bold.setBold(true);
            line->setFont(bold);
        }
        panelColumn->addWidget(line);
    }
    // The empty state for the whole screen replaces all groups, while the header lines above it
    // stay.
    if (_content.empty) {
        panelColumn->addWidget(
            _emptyState(_content.emptyIcon, _content.emptyTitle, _content.emptyMessage));
    } else {
        for (const LogEntryGroup& group : _content.groups) {
            panelColumn->addWidget(_group(group, this));
        }
    }
    column->addWidget(panel);
    column->addStretch(1);
    // The body is handed over once its layout is in place; a layout added after setWidget would
    // leave the body invisible.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    // The Close button has the reject role, so the box emits rejected() and not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

// The returned pointer is valid only until the dialog closes, as it then deletes itself; a caller
// that keeps it needs a QPointer.
LogScreenDialog* LogScreenDialog::open(QWidget* parent, LogScreenContent content) {
    auto* dialog = new LogScreenDialog(std::move(content), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The static open() hides the base class method of the same name, so the call has to name
    // QDialog. It shows the dialog window-modal and returns at once.
    dialog->QDialog::open();
    return dialog;
}

LogsPageView::LogsPageView(LogsPageInputs inputs, QWidget* parent)
    : QWidget(parent), _guide(std::move(inputs.guide)) {
    setObjectName(QStringLiteral("logsPage"));
    // Created before the filter card, whose callbacks use it, and owned by the page as its parent.
    _dates = new HistoryDateFilter(HistoryDateFilterTexts::logs(), std::move(inputs.dates),
                                   inputs.activeDate, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("logsPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setMaximumWidth(kBodyMaxWidth);
    auto* column = new QVBoxLayout(body);

    // The card starts with empty content, which the _refresh at the end of the constructor fills
    // in. The two pickers are coroutines, so they are detached and the click returns without
    // waiting for a date.
    _filterCard = new DateRangeFilterCard(
        {}, [this] { detach(_dates->_pickFromDate()); }, [this] { detach(_dates->_pickToDate()); },
        [this] { _dates->_clearFilter(); });
    _filterCard->setObjectName(QStringLiteral("logsDateCard"));
    column->addWidget(_filterCard);

    // The index ties the parts together: _cards[i] belongs to kLogKinds[i], and _refresh walks
    // both in the same order.
    for (std::size_t i = 0; i < std::size(kLogKinds); ++i) {
        const LogKind kind = kLogKinds[i];
        // Name, icon, accent and title are taken once, with an empty range label. The badge and
        // the description are created blank, for _refresh to fill.
        const LogCardTexts texts = LogsPageTexts::card(kind, {});
        auto* card = new QPushButton;
        card->setObjectName(qtext(texts.name));
        card->setFlat(true);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(72);
        auto* row = new QHBoxLayout(card);
        row->addWidget(_icon(texts.icon, texts.accent));
        auto* text = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        QLabel* title = historyLabel(qtext(texts.title), QStringLiteral("logCardTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(title);
        _cards[i].badge = historyLabel({}, QStringLiteral("logCardCount"));
        _cards[i].badge->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 0 6px;")
                .arg(_hex(texts.accent), _faint(texts.accent)));
        head->addWidget(_cards[i].badge);
        head->addStretch(1);
        text->addLayout(head);
        _cards[i].description = _wrapped({}, QStringLiteral("logCardDescription"));
        text->addWidget(_cards[i].description);
        row->addLayout(text, 1);
        row->addWidget(historyLabel(QStringLiteral("›"), QStringLiteral("logCardChevron")));
        _passClicks(card);
        // `kind` is captured by value, since it is local to this turn of the loop.
        connect(card, &QPushButton::clicked, this, [this, kind] { openLog(kind); });
        column->addWidget(card);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    connect(_dates, &HistoryDateFilter::changed, this, &LogsPageView::_refresh);
    // Has to come last: _refresh writes through _filterCard and the label pointers in _cards,
    // which are null until the code above has set them.
    _refresh();
}

void LogsPageView::setLists(LogsPageLists lists) {
    _lists = std::move(lists);
    _refresh();
}

void LogsPageView::setActiveDate(const Timestamp& activeDate) {
    _dates->setActiveDate(activeDate);
    _refresh();
}

// The guide hook may be unset. If it is set it is asked first, and when it returns true the tap is
// used up and no screen opens. Otherwise the screen is built from the selection of the last
// _refresh.
void LogsPageView::openLog(LogKind kind) {
    const std::string rangeLabel = _dates->range().rangeText();
    if (_guide && _guide(LogsPageTexts::card(kind, rangeLabel).guide)) {
        return;
    }
    LogScreenDialog::open(this, LogScreens::screen(kind, _selection, _lists.slotNames, rangeLabel));
}

// Recomputes the selection first, because the chips and the counts below are read from it. Any new
// way to change the lists or the dates has to end here, or the cards and the next opened log show
// old records.
void LogsPageView::_refresh() {
    const HistoryDateRange& range = _dates->range();
    _selection = LogsSelection::select(_lists, range);
    const std::string rangeLabel = range.rangeText();
    _filterCard->setContent(
        {rangeLabel, range.fromLabel(), range.toLabel(), _selection.chips(), range.hasDates()});
    for (std::size_t i = 0; i < std::size(kLogKinds); ++i) {
        const LogKind kind = kLogKinds[i];
        _cards[i].badge->setText(qtext(LogsPageTexts::countText(_selection.count(kind))));
        _cards[i].description->setText(qtext(LogsPageTexts::card(kind, rangeLabel).description));
    }
}

}  // namespace lumbrisk
