#include "ui/widgets/keyed_rows.h"

#include <QApplication>
#include <QEvent>
#include <QLayoutItem>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace lumbrisk {

namespace {

// The row (in `body`) or copy (in `column`) that holds `widget`, or null.
QWidget* rowHolding(const QWidget* column, const QWidget* body, QWidget* widget) {
    while (widget && widget->parentWidget() != column && widget->parentWidget() != body) {
        widget = widget->parentWidget();
    }
    return widget;
}

// Which rows keep their place in the tab order: the longest run of rows
// that stay in their earlier order (`earlier` rising; -1 for a new row).
// The others are put in place anew.
std::vector<char> keptInOrder(const std::vector<int>& earlier) {
    std::vector<char> kept(earlier.size(), 0);
    // Mostly nothing moved: every row keeps its place.
    int last = -1;
    bool rising = true;
    for (std::size_t i = 0; i < earlier.size() && rising; ++i) {
        if (earlier[i] >= 0) {
            rising = earlier[i] > last;
            last = earlier[i];
            kept[i] = 1;
        }
    }
    if (rising) {
        return kept;
    }
    std::fill(kept.begin(), kept.end(), 0);
    // tails[k]: the row ending the best rising run of length k + 1 so far.
    std::vector<std::size_t> tails;
    std::vector<std::ptrdiff_t> before(earlier.size(), -1);
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        if (earlier[i] < 0) {
            continue;
        }
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), earlier[i],
            [&earlier](std::size_t row, int value) { return earlier[row] < value; });
        if (at != tails.begin()) {
            before[i] = static_cast<std::ptrdiff_t>(*(at - 1));
        }
        if (at == tails.end()) {
            tails.push_back(i);
        } else {
            *at = i;
        }
    }
    for (std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); i >= 0;
         i = before[static_cast<std::size_t>(i)]) {
        kept[static_cast<std::size_t>(i)] = 1;
    }
    return kept;
}

struct RowHints {
    QSize hint;
    QSize least;
    QSize most;
};

// What a layout would read of `item`'s widget. A widget not shown yet
// reads as empty to its layout item, and a row just changed may not have
// told its item yet (it does so once its own layout has run): either is
// read directly (`fresh`), as the item would read it.
RowHints hintsOf(const QWidgetItemV2& item, const QWidget* widget, bool fresh = false) {
    if (!widget->isHidden() && !fresh) {
        return {item.sizeHint(), item.minimumSize(), item.maximumSize()};
    }
    const QSizePolicy policy = widget->sizePolicy();
    QSize hint = widget->sizeHint().expandedTo(widget->minimumSizeHint());
    hint = hint.boundedTo(widget->maximumSize()).expandedTo(widget->minimumSize());
    hint = hint.expandedTo(QSize(0, 0));
    QSize least(
        (policy.horizontalPolicy() & QSizePolicy::ShrinkFlag) ? widget->minimumSizeHint().width()
                                                              : hint.width(),
        (policy.verticalPolicy() & QSizePolicy::ShrinkFlag) ? widget->minimumSizeHint().height()
                                                            : hint.height());
    least = least.boundedTo(widget->maximumSize());
    if (widget->minimumWidth() > 0) {
        least.setWidth(widget->minimumWidth());
    }
    if (widget->minimumHeight() > 0) {
        least.setHeight(widget->minimumHeight());
    }
    least = least.expandedTo(QSize(0, 0));
    QSize most = widget->maximumSize();
    if (most.width() == QWIDGETSIZE_MAX && !(policy.horizontalPolicy() & QSizePolicy::GrowFlag)) {
        most.setWidth(hint.width());
    }
    if (most.height() == QWIDGETSIZE_MAX && !(policy.verticalPolicy() & QSizePolicy::GrowFlag)) {
        most.setHeight(hint.height());
    }
    return {hint, least, most};
}

int within(int value, int least, int most) {
    return std::clamp(value, least, std::max(least, most));
}

// Rows of new items made after the event, at a time.
constexpr std::size_t kFillRows = 12;

// The scroll area whose view shows `widget`, if any.
QScrollArea* scrollAreaOf(const QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up);
            area && area->widget() &&
            (area->widget() == widget || area->widget()->isAncestorOf(widget))) {
            return area;
        }
    }
    return nullptr;
}

}  // namespace

KeyedRowColumn::KeyedRowColumn(QWidget* parent) : QWidget(parent) {
    // Made with the column, it sits where the column sits in the tab order.
    _tabAnchor = new QWidget(this);
    _tabAnchor->setObjectName(QStringLiteral("rowsTabAnchor"));
    _tabAnchor->setFocusPolicy(Qt::TabFocus);
    _tabAnchor->setFixedSize(0, 0);
    _tabAnchor->hide();
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("rowsBody"));
    // A row asking for another size asks its parent, the body.
    _body->installEventFilter(this);
    _copy.aside = true;
    _fillTimer = new QTimer(this);
    _fillTimer->setObjectName(QStringLiteral("rowsFillTimer"));
    _fillTimer->setSingleShot(true);
    _fillTimer->setInterval(0);
    connect(_fillTimer, &QTimer::timeout, this, [this] { _fillSome(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

KeyedRowColumn::~KeyedRowColumn() = default;

QWidget* KeyedRowColumn::rowAt(int index) const {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    if (!_rows[static_cast<std::size_t>(index)].widget) {
        // Asked for, the rows still to be made are made now (the pinned
        // item's own row as well, standing aside).
        auto* self = const_cast<KeyedRowColumn*>(this);
        self->_fillAll();
        if (!_rows[static_cast<std::size_t>(index)].widget) {
            self->_makeRows({static_cast<std::size_t>(index)});
        }
    }
    return _rows[static_cast<std::size_t>(index)].widget;
}

QWidget* KeyedRowColumn::_madeRow(std::size_t index) const {
    return index < _rows.size() ? _rows[index].widget : nullptr;
}

bool KeyedRowColumn::filling() const {
    return _pending > 0;
}

int KeyedRowColumn::indexOf(const QWidget* row) const {
    const auto found = std::find_if(_rows.begin(), _rows.end(),
                                    [row](const Row& one) { return one.widget == row; });
    return found == _rows.end() ? -1 : static_cast<int>(found - _rows.begin());
}

std::vector<QWidget*> KeyedRowColumn::shownRows() const {
    const_cast<KeyedRowColumn*>(this)->_fillAll();
    std::vector<QWidget*> shown;
    shown.reserve(_rows.size() + 1);
    if (_pinned) {
        shown.push_back(_copy.widget);
    }
    for (const Row& row : _rows) {
        if (!row.aside) {
            shown.push_back(row.widget);
        }
    }
    return shown;
}

int KeyedRowColumn::reachOf(int count) const {
    int shown = 0;
    int reach = 0;
    if (_copy.widget && !_copy.aside && shown < count) {
        reach = _bodyAt - _flow.spacing;
        ++shown;
    }
    for (auto row = _rows.begin(); row != _rows.end() && shown < count; ++row) {
        // A row standing aside, or one of no length, takes no place.
        if (row->end > row->start) {
            reach = row->end - _flow.spacing;
            ++shown;
        }
    }
    return reach;
}

void KeyedRowColumn::setFlow(const RowFlow& flow) {
    _flow = flow;
    setSizePolicy(flow.axis == Qt::Vertical
                      ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed)
                      : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    for (Row& row : _rows) {
        if (row.widget) {
            _measure(row);
        }
    }
    if (_copy.widget) {
        _measure(_copy);
    }
    _placeFrom(0);
    _fitHint();
}

void KeyedRowColumn::setSpacing(int spacing) {
    RowFlow flow = _flow;
    flow.spacing = spacing;
    setFlow(flow);
}

QSize KeyedRowColumn::sizeHint() const {
    return _hint;
}

QSize KeyedRowColumn::minimumSizeHint() const {
    return _minimumHint;
}

void KeyedRowColumn::_adopt(Row& row) {
    QWidget* parent = &row == &_copy ? static_cast<QWidget*>(this) : _body;
    if (row.widget->parentWidget() != parent) {
        row.widget->setParent(parent);
    }
    // Measured in the program's style, also while the column is hidden.
    row.widget->ensurePolished();
    row.item = std::make_unique<QWidgetItemV2>(row.widget);
}

void KeyedRowColumn::_setCopy(QWidget* copy) {
    if (QWidget* old = _copy.widget) {
        // Its focus goes to the new copy, if it had it.
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !isAncestorOf(focused)) {
            focused = window()->focusWidget();
        }
        _copyHadFocus = focused && (focused == old || old->isAncestorOf(focused));
        _copy.item.reset();
        old->hide();
        old->deleteLater();
    }
    _copy = Row{};
    _copy.widget = copy;
    _copy.aside = true;
    _adopt(_copy);
    // First among the column's children, as it shows first.
    copy->lower();
}

bool KeyedRowColumn::_measure(Row& row, bool fresh) {
    QSize size(0, 0);
    row.hintAcross = 0;
    row.leastAcross = 0;
    if (!row.aside) {
        const RowHints hints = hintsOf(*row.item, row.widget, fresh);
        const bool vertical = _flow.axis == Qt::Vertical;
        row.hintAcross = vertical ? hints.hint.width() : hints.hint.height();
        row.leastAcross = vertical ? hints.least.width() : hints.least.height();
        if (vertical) {
            const int across = within(width(), hints.least.width(), hints.most.width());
            const int length = row.widget->hasHeightForWidth() ? row.widget->heightForWidth(across)
                                                               : hints.hint.height();
            size = QSize(across, within(length, hints.least.height(), hints.most.height()));
        } else {
            const int across = height() > 0 ? height() : hints.hint.height();
            size = QSize(hints.hint.width(),
                         within(across, hints.least.height(), hints.most.height()));
        }
    }
    const bool changed = size != row.size;
    row.size = size;
    return changed;
}

void KeyedRowColumn::_placeRow(Row& row, QRect place) {
    if (row.aside || !row.widget) {
        return;
    }
    // The rows sit in the body, which starts under the copy: the copy
    // coming or going moves the body, not every row.
    if (&row != &_copy) {
        place.translate(_flow.axis == Qt::Vertical ? QPoint(0, -_bodyAt) : QPoint(-_bodyAt, 0));
    }
    if (row.place != place || row.widget->geometry() != place) {
        row.place = place;
        row.widget->setGeometry(place);
    }
}

void KeyedRowColumn::_fitBody() {
    const bool vertical = _flow.axis == Qt::Vertical;
    const int end = _rows.empty() ? _bodyAt : std::max(_bodyAt, _rows.back().end);
    const QRect place = vertical ? QRect(0, _bodyAt, width(), end - _bodyAt)
                                 : QRect(_bodyAt, 0, end - _bodyAt, height());
    if (_body->geometry() != place) {
        _body->setGeometry(place);
    }
}

void KeyedRowColumn::_placeFrom(std::size_t index) {
    const bool vertical = _flow.axis == Qt::Vertical;
    const int spacing = _flow.spacing;
    const auto length = [vertical](const Row& row) {
        return vertical ? row.size.height() : row.size.width();
    };
    int copyEnd = 0;
    if (_copy.widget && !_copy.aside) {
        _placeRow(_copy, QRect(QPoint(0, 0), _copy.size));
        copyEnd = length(_copy) + spacing;
    }
    if (copyEnd != _bodyAt) {
        // The rows above `index` keep their places in the body; where they
        // are in the column moves with it.
        const int by = copyEnd - _bodyAt;
        for (std::size_t i = 0; i < index && i < _rows.size(); ++i) {
            _rows[i].start += by;
            _rows[i].end += by;
        }
        _bodyAt = copyEnd;
    }
    if (!vertical || _flow.cellsPerLine <= 1) {
        int position = index == 0 ? copyEnd : _rows[index - 1].end;
        for (std::size_t i = index; i < _rows.size(); ++i) {
            Row& row = _rows[i];
            row.start = position;
            if (const int rowLength = length(row); rowLength > 0) {
                _placeRow(row, vertical ? QRect(QPoint(0, position), row.size)
                                        : QRect(QPoint(position, 0), row.size));
                position += rowLength + spacing;
            }
            row.end = position;
        }
        _fitBody();
        return;
    }
    // Lines of cells, placed whole from the top (a board of a few dozen
    // tiles, not a long list).
    const int cells = _flow.cellsPerLine;
    const int across = width();
    int y = copyEnd;
    bool first = true;
    std::size_t i = 0;
    while (i < _rows.size()) {
        Row& row = _rows[i];
        if (row.aside) {
            row.start = row.end = y;
            ++i;
            continue;
        }
        if (row.wholeLine) {
            y += first ? 0 : _flow.wholeLineGap;
            row.start = y;
            _placeRow(row, QRect(0, y, across, row.size.height()));
            y += row.size.height() + spacing;
            row.end = y;
            first = false;
            ++i;
            continue;
        }
        // The line's cells: up to `cells` shown rows before a whole-line row.
        int tallest = 0;
        int inLine = 0;
        std::size_t j = i;
        for (; j < _rows.size() && inLine < cells && !_rows[j].wholeLine; ++j) {
            _rows[j].start = _rows[j].end = y;
            if (!_rows[j].aside) {
                ++inLine;
                tallest = std::max(tallest, _rows[j].size.height());
            }
        }
        const int shared = _flow.evenCells ? cells : inLine;
        const int cellWidth = std::max(0, across - (shared - 1) * spacing) / std::max(1, shared);
        int x = 0;
        int placed = 0;
        for (std::size_t k = i; k < j; ++k) {
            Row& cell = _rows[k];
            if (cell.aside) {
                continue;
            }
            // The last cell of a full line takes what the division left.
            const int w = ++placed == shared ? across - x : cellWidth;
            cell.end = y + tallest + spacing;
            _placeRow(cell, QRect(x, y, w, cell.size.height()));
            x += w + spacing;
        }
        y += tallest + spacing;
        first = false;
        i = j;
    }
    _fitBody();
}

void KeyedRowColumn::_fitHint() {
    const bool vertical = _flow.axis == Qt::Vertical;
    const bool lines = vertical && _flow.cellsPerLine > 1;
    int across = 0;
    int leastAcross = 0;
    int cellHint = 0;
    int cellLeast = 0;
    const auto take = [&](const Row& row) {
        if (row.aside || !row.widget) {
            return;
        }
        if (lines && !row.wholeLine) {
            cellHint = std::max(cellHint, row.hintAcross);
            cellLeast = std::max(cellLeast, row.leastAcross);
            return;
        }
        across = std::max(across, row.hintAcross);
        leastAcross = std::max(leastAcross, row.leastAcross);
    };
    take(_copy);
    for (const Row& row : _rows) {
        take(row);
    }
    if (lines && cellHint > 0) {
        const int cells = _flow.cellsPerLine;
        across = std::max(across, cells * cellHint + (cells - 1) * _flow.spacing);
        leastAcross = std::max(leastAcross, cellLeast);
    }
    int end = 0;
    if (!_rows.empty()) {
        end = _rows.back().end;
    } else if (_copy.widget && !_copy.aside) {
        end = (vertical ? _copy.size.height() : _copy.size.width()) + _flow.spacing;
    }
    const int total = end > 0 ? end - _flow.spacing : 0;
    const QSize hint = vertical ? QSize(across, total) : QSize(total, across);
    const QSize least = vertical ? QSize(leastAcross, total) : QSize(total, leastAcross);
    if (hint != _hint || least != _minimumHint) {
        _hint = hint;
        _minimumHint = least;
        updateGeometry();
    }
}

void KeyedRowColumn::_remeasure() {
    std::size_t first = _rows.size();
    if (_copy.widget && _measure(_copy)) {
        first = 0;
    }
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        if (_rows[i].widget && _measure(_rows[i])) {
            first = std::min(first, i);
        }
    }
    if (first < _rows.size() || (first == 0 && _copy.widget)) {
        _placeFrom(first);
    }
    _fitHint();
}

bool KeyedRowColumn::event(QEvent* event) {
    // A row asks for another size (its texts changed, a panel opened).
    if (event->type() == QEvent::LayoutRequest) {
        _remeasure();
        return true;
    }
    return QWidget::event(event);
}

bool KeyedRowColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _body && event->type() == QEvent::LayoutRequest) {
        _remeasure();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void KeyedRowColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool vertical = _flow.axis == Qt::Vertical;
    if (vertical ? event->size().width() != event->oldSize().width()
                 : event->size().height() != event->oldSize().height()) {
        _remeasure();
        _placeFrom(0);
    }
}

void KeyedRowColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hidden, the column heard nothing of its rows' sizes.
    _remeasure();
    _watchView();
    _makeInView();
}

std::vector<QWidget*> KeyedRowColumn::_stopsOf(QWidget* row) {
    const auto stop = [row](const QWidget* widget) {
        // A widget that hands its focus to a widget around it (the field
        // inside a spin box) goes with that widget.
        const QWidget* proxy = widget->focusProxy();
        return widget->focusPolicy() != Qt::NoFocus && !widget->isWindow() &&
               !(proxy && proxy->isAncestorOf(widget) &&
                 (proxy == row || row->isAncestorOf(proxy)));
    };
    std::vector<QWidget*> stops;
    if (stop(row)) {
        stops.push_back(row);
    }
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (stop(child)) {
            stops.push_back(child);
        }
    }
    return stops;
}

std::vector<QWidget*> KeyedRowColumn::_visibleStopsOf(QWidget* row) {
    std::vector<QWidget*> stops = _stopsOf(row);
    std::erase_if(stops,
                  [row](const QWidget* stop) { return stop != row && !stop->isVisibleTo(row); });
    return stops;
}

void KeyedRowColumn::_chainAfter(QWidget* anchor, Row& row) {
    for (QWidget* stop : row.stops) {
        QWidget::setTabOrder(anchor, stop);
        anchor = stop;
    }
    row.lastStop = row.stops.empty() ? nullptr : row.stops.back();
}

void KeyedRowColumn::_chainRows(const std::vector<char>& needsChain, bool copyNeedsChain) {
    if (!copyNeedsChain && std::find(needsChain.begin(), needsChain.end(), 1) == needsChain.end()) {
        return;
    }
    // Each run of rows to put in place goes after the last control before
    // it, the rows of the run from the last to the first: each then takes
    // the place right after that control, ahead of the row put there just
    // before. (Put in place first to last, each row's controls would be
    // looked for behind the rows moved before it, a walk that grows with
    // every row.)
    QWidget* last = _tabAnchor;
    if (_copy.widget) {
        if (copyNeedsChain) {
            _copy.stops = _stopsOf(_copy.widget);
            _chainAfter(_tabAnchor, _copy);
        }
        if (_copy.lastStop) {
            last = _copy.lastStop;
        }
    }
    // A row whose last control went (it rebuilt its inside) is put in
    // place again as well.
    const auto needs = [&](std::size_t i) {
        return _rows[i].widget &&
               (needsChain[i] || (!_rows[i].stops.empty() && !_rows[i].lastStop));
    };
    std::size_t i = 0;
    while (i < _rows.size()) {
        if (!needs(i)) {
            if (_rows[i].lastStop) {
                last = _rows[i].lastStop;
            }
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < _rows.size() && needs(j)) {
            _rows[j].stops = _stopsOf(_rows[j].widget);
            ++j;
        }
        for (std::size_t k = j; k-- > i;) {
            _chainAfter(last, _rows[k]);
        }
        for (std::size_t k = i; k < j; ++k) {
            if (_rows[k].lastStop) {
                last = _rows[k].lastStop;
            }
        }
        i = j;
    }
}

void KeyedRowColumn::_show(Showing showing) {
    // Where the focus is: the item whose row (or the copy showing it) holds
    // it, and which of the row's controls. While a dialog is up, the
    // window's own focus widget is the one it gives the focus back to.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) {
        focused = window()->focusWidget();
    }
    int focusItem = -1;
    int focusStop = 0;
    if (_copyHadFocus) {
        focusItem = _pinned.value_or(-1);
    } else if (QWidget* holder =
                   focused && isAncestorOf(focused) ? rowHolding(this, _body, focused) : nullptr) {
        focusItem = holder == _copy.widget ? _pinned.value_or(-1) : indexOf(holder);
        const std::vector<QWidget*> stops = _visibleStopsOf(holder);
        const auto found = std::find(stops.begin(), stops.end(), focused);
        focusStop = found == stops.end() ? 0 : static_cast<int>(found - stops.begin());
    }
    _copyHadFocus = false;

    const std::size_t count = showing.rows.size();
    std::optional<int> estimate;
    std::vector<int> replaced(count, -1);
    for (const auto& [earlier, replacement] : showing.dropped) {
        if (replacement >= 0) {
            replaced[static_cast<std::size_t>(replacement)] = earlier;
        }
    }
    // Mostly every row stays where it was (some changed in place): then
    // they are not moved to a new list.
    bool inPlace = showing.dropped.empty() && count == _rows.size();
    for (std::size_t i = 0; i < count && inPlace; ++i) {
        inPlace = showing.earlier[i] == static_cast<int>(i);
    }
    std::vector<Row> rows(inPlace ? 0 : count);
    std::vector<char> needsChain = keptInOrder(showing.earlier);
    // The first row that changed, and the first that moves or changes its
    // room (a row changed in place may keep its size: nothing moves then).
    std::size_t firstChange = count;
    std::size_t firstMove = count;
    std::vector<char> asideChanged(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        Row& row = inPlace ? _rows[i] : rows[i];
        const int earlier = showing.earlier[i];
        if (!inPlace && earlier >= 0) {
            row = std::move(_rows[static_cast<std::size_t>(earlier)]);
        } else if (!inPlace && replaced[i] >= 0) {
            // Made below, or later if it shows only further down: till then
            // it takes the room of the row it replaces, so the rows under
            // it stay where they are.
            row.size = _rows[static_cast<std::size_t>(replaced[i])].size;
        } else if (!inPlace) {
            if (!estimate) {
                estimate = _estimate();
            }
            row.size = QSize(width(), *estimate);
        }
        needsChain[i] = needsChain[i] ? 0 : 1;
        const bool wholeLine = showing.wholeLine[i] != 0;
        const bool aside = showing.pinned == static_cast<int>(i);
        if (showing.fates[i] == Fate::made || earlier != static_cast<int>(i) ||
            row.wholeLine != wholeLine || row.aside != aside) {
            firstMove = std::min(firstMove, i);
        }
        if (showing.fates[i] != Fate::kept || i >= firstMove) {
            firstChange = std::min(firstChange, i);
        }
        asideChanged[i] = row.aside != aside ? 1 : 0;
        row.wholeLine = wholeLine;
        row.aside = aside;
    }
    // The rows that go: out at once, deleted after the current event.
    int focusTarget = -1;
    bool focusItemGone = false;
    for (const auto& [earlier, replacement] : showing.dropped) {
        Row& gone = _rows[static_cast<std::size_t>(earlier)];
        if (earlier == focusItem) {
            focusItemGone = true;
            focusTarget =
                replacement >= 0 ? replacement : std::min(focusItem, static_cast<int>(count) - 1);
        }
        if (gone.widget) {
            gone.item.reset();
            gone.widget->hide();
            gone.widget->deleteLater();
        }
        firstMove = std::min(firstMove, std::min(count, static_cast<std::size_t>(earlier)));
    }
    const bool countChanged = count != _rows.size();
    firstMove = std::min(firstMove, std::min(count, _rows.size()));
    firstChange = std::min(firstChange, firstMove);
    if (!inPlace) {
        _rows = std::move(rows);
    }
    const bool pinChanged = showing.pinned.has_value() != _pinned.has_value();
    _pinned = showing.pinned;
    if (!focusItemGone && focusItem >= 0) {
        for (std::size_t i = 0; i < count; ++i) {
            if (showing.earlier[i] == focusItem) {
                focusTarget = static_cast<int>(i);
                break;
            }
        }
    }

    // Sizes, then places, then the new rows show: each row is set where it
    // goes once, and no row shows where it does not stay.
    std::vector<QWidget*> toShow;
    bool copyMoved = pinChanged;
    int position = 0;
    if (_copy.widget) {
        _copy.aside = !_pinned;
        if (_copy.aside != _copy.widget->isHidden()) {
            if (_copy.aside) {
                _copy.widget->hide();
            } else {
                toShow.push_back(_copy.widget);
            }
        }
        copyMoved = _measure(_copy, showing.copyFate == Fate::changed) || copyMoved;
        if (!_copy.aside) {
            position = _copy.size.height() + _flow.spacing;
        }
    }
    if (firstChange > 0 && firstChange <= _rows.size()) {
        position = _rows[firstChange - 1].end;
    }
    // Rows of new items are made down to a screenful below the view; the
    // rest wait.
    const std::optional<int> madeTo = _madeAtLeastTo();
    bool markedTail = false;
    for (std::size_t i = firstChange; i < count; ++i) {
        Row& row = _rows[i];
        bool madeNow = false;
        // The pinned item's own row stands aside: it is made when it shows.
        if (!row.widget && !row.aside && (!madeTo || position < *madeTo)) {
            if (!markedTail) {
                _markTail();
                markedTail = true;
            }
            row.widget = _makeRow(i);
            _adopt(row);
            madeNow = true;
            needsChain[i] = 1;
        }
        if (row.widget) {
            if (madeNow || asideChanged[i]) {
                if (row.aside && !row.widget->isHidden()) {
                    row.widget->hide();
                } else if (!row.aside && row.widget->isHidden()) {
                    toShow.push_back(row.widget);
                }
            }
            if (madeNow || showing.fates[i] != Fate::kept || asideChanged[i]) {
                if (_measure(row, showing.fates[i] == Fate::changed)) {
                    firstMove = std::min(firstMove, i);
                }
            }
        } else {
            row.size = row.aside ? QSize(0, 0) : QSize(width(), row.size.height());
        }
        const int length = row.size.height();
        position += length > 0 ? length + _flow.spacing : 0;
    }
    _pending = static_cast<std::size_t>(std::count_if(
        _rows.begin(), _rows.end(), [](const Row& row) { return !row.widget && !row.aside; }));
    const bool moved = copyMoved || countChanged || firstMove < count;
    if (moved) {
        _placeFrom(copyMoved ? 0 : firstMove);
    }
    for (QWidget* widget : toShow) {
        widget->show();
    }

    // A changed row (or copy) whose controls changed puts them in place as well.
    for (std::size_t i = 0; i < count; ++i) {
        if (!needsChain[i] && showing.fates[i] == Fate::changed &&
            _stopsOf(_rows[i].widget) != _rows[i].stops) {
            needsChain[i] = 1;
        }
    }
    const bool copyNeedsChain =
        showing.copyFate == Fate::made ||
        (showing.copyFate == Fate::changed && _stopsOf(_copy.widget) != _copy.stops);
    _chainRows(needsChain, copyNeedsChain);
    if (moved) {
        _fitHint();
    }
    if (_pending > 0) {
        _fillTimer->start();
    }

    // The focus stays with its item: in the copy while the item is pinned,
    // else in the item's own row; a row that went hands it to the row of
    // the same item, else to the row now in its place.
    _refocus(focusTarget, focusStop);
}

std::optional<int> KeyedRowColumn::_madeAtLeastTo() const {
    // Only a shown column down a scroll area knows what shows.
    if (!_flow.madeLate || _flow.axis != Qt::Vertical || _flow.cellsPerLine > 1 || !isVisible()) {
        return std::nullopt;
    }
    QScrollArea* area = scrollAreaOf(this);
    if (!area) {
        return std::nullopt;
    }
    const QWidget* view = area->viewport();
    const int top = mapFrom(view, QPoint(0, 0)).y();
    return top + 2 * std::max(view->height(), 1);
}

int KeyedRowColumn::_estimate() const {
    // The rows made so far tell what a row takes.
    long long sum = 0;
    int made = 0;
    for (const Row& row : _rows) {
        if (row.widget && !row.aside && row.size.height() > 0) {
            sum += row.size.height();
            ++made;
        }
    }
    return made > 0 ? static_cast<int>(sum / made) : 40;
}

void KeyedRowColumn::_markTail() {
    // A widget joins the tab order at the end of its window's; when a row's
    // controls move to their place, Qt looks back from each for the control
    // before it, past every widget that takes no focus. Rows made one after
    // another leave their labels and frames behind at that end, so without
    // a mark each new row would look back past all of them.
    delete _tailMark;
    _tailMark = new QWidget(this);
    _tailMark->setObjectName(QStringLiteral("rowsTailMark"));
    _tailMark->setFocusPolicy(Qt::TabFocus);
    _tailMark->setFixedSize(0, 0);
    _tailMark->hide();
}

void KeyedRowColumn::_makeRows(const std::vector<std::size_t>& indices) {
    if (!indices.empty()) {
        _markTail();
    }
    std::vector<char> needsChain(_rows.size(), 0);
    std::vector<QWidget*> toShow;
    std::size_t first = _rows.size();
    for (const std::size_t i : indices) {
        Row& row = _rows[i];
        if (row.widget) {
            continue;
        }
        row.widget = _makeRow(i);
        _adopt(row);
        if (row.aside) {
            row.widget->hide();
        } else {
            toShow.push_back(row.widget);
        }
        _measure(row);
        needsChain[i] = 1;
        first = std::min(first, i);
        if (!row.aside) {
            --_pending;
        }
    }
    if (first == _rows.size()) {
        return;
    }
    _placeFrom(first);
    for (QWidget* widget : toShow) {
        widget->show();
    }
    _chainRows(needsChain, false);
    _fitHint();
}

void KeyedRowColumn::_fillSome() {
    std::vector<std::size_t> next;
    for (std::size_t i = 0; i < _rows.size() && next.size() < kFillRows; ++i) {
        if (!_rows[i].widget && !_rows[i].aside) {
            next.push_back(i);
        }
    }
    _makeRows(next);
    if (_pending > 0) {
        _fillTimer->start();
    }
}

void KeyedRowColumn::_fillAll() {
    if (_pending == 0) {
        return;
    }
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        if (!_rows[i].widget && !_rows[i].aside) {
            all.push_back(i);
        }
    }
    _fillTimer->stop();
    _makeRows(all);
}

void KeyedRowColumn::_makeInView() {
    if (_pending == 0) {
        return;
    }
    const std::optional<int> madeTo = _madeAtLeastTo();
    if (!madeTo) {
        _fillAll();
        return;
    }
    // The view came down to rows still to be made: those it reaches, now.
    std::vector<std::size_t> reached;
    for (std::size_t i = 0; i < _rows.size() && _rows[i].start < *madeTo; ++i) {
        if (!_rows[i].widget && !_rows[i].aside) {
            reached.push_back(i);
        }
    }
    _makeRows(reached);
}

void KeyedRowColumn::_watchView() {
    QScrollArea* area = scrollAreaOf(this);
    QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    if (bar == _watchedBar) {
        return;
    }
    if (_watchedBar) {
        disconnect(_watchedBar, nullptr, this, nullptr);
    }
    _watchedBar = bar;
    if (bar) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { _makeInView(); });
    }
}

void KeyedRowColumn::_refocus(int target, int stop) {
    if (target < 0 || target >= count()) {
        return;
    }
    QWidget* holder =
        _pinned == target ? _copy.widget : _rows[static_cast<std::size_t>(target)].widget;
    if (!holder || holder->isHidden()) {
        return;
    }
    QWidget* now = QApplication::focusWidget();
    if (!now || !isAncestorOf(now)) {
        now = window()->focusWidget();
    }
    if (now && (now == holder || holder->isAncestorOf(now)) && now->isVisibleTo(holder)) {
        return;
    }
    const std::vector<QWidget*> stops = _visibleStopsOf(holder);
    if (!stops.empty()) {
        stops[static_cast<std::size_t>(std::clamp(stop, 0, static_cast<int>(stops.size()) - 1))]
            ->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace lumbrisk
