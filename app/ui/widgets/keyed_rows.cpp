#include "ui/widgets/keyed_rows.h"

#include <QApplication>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets/focus_kit.h"

namespace lumbrisk {

namespace {

// The widgets of a row that Tab reaches, in the order the row made them
// (rows of one list are made alike, so a position means the same control).
std::vector<QWidget*> tabStops(QWidget* row) {
    std::vector<QWidget*> stops;
    if (row->focusPolicy() & Qt::TabFocus) {
        stops.push_back(row);
    }
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus) {
            stops.push_back(child);
        }
    }
    return stops;
}

}  // namespace

KeyedRowColumn::KeyedRowColumn(QWidget* parent) : QWidget(parent) {
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    // Each row takes its own height, also while the column has not yet
    // been given its new one: a layout pass at the old height would stretch
    // or squeeze every row, and move and lay out each one again.
    _layout->setAlignment(Qt::AlignTop);
}

QWidget* KeyedRowColumn::rowAt(int index) const {
    return index >= 0 && index < count() ? _rows[static_cast<std::size_t>(index)] : nullptr;
}

int KeyedRowColumn::indexOf(const QWidget* row) const {
    const auto found = std::find(_rows.begin(), _rows.end(), row);
    return found == _rows.end() ? -1 : static_cast<int>(found - _rows.begin());
}

QWidget* KeyedRowColumn::_tabAnchor() {
    // The column's own rows may sit before it in the chain (placed there
    // after a widget before the column): they are passed over.
    QWidget* anchor = previousInFocusChain();
    while (anchor && !anchor->isWindow() &&
           (anchor->focusPolicy() == Qt::NoFocus || isAncestorOf(anchor))) {
        anchor = anchor->previousInFocusChain();
    }
    return anchor && !anchor->isWindow() ? anchor : nullptr;
}

void KeyedRowColumn::_place(std::vector<QWidget*> wanted, const std::vector<char>& fresh,
                            const std::vector<std::pair<QWidget*, int>>& dropped) {
    // Where the focus goes when its row leaves: the same control of the row
    // that takes its place, else of the row that moves up into its place.
    // While a dialog is up, the window's own focus widget is the one it
    // gives the focus back to when the dialog closes.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) {
        focused = window()->focusWidget();
    }
    int focusRow = -1;
    int focusStop = 0;
    if (focused && isAncestorOf(focused)) {
        for (const auto& [row, replacement] : dropped) {
            if (row != focused && !row->isAncestorOf(focused)) {
                continue;
            }
            const std::vector<QWidget*> stops = tabStops(row);
            focusStop =
                static_cast<int>(std::find(stops.begin(), stops.end(), focused) - stops.begin());
            focusRow = replacement;
            if (focusRow < 0) {
                focusRow = std::min(indexOf(row), static_cast<int>(wanted.size()) - 1);
            }
            break;
        }
    }

    // The rows change places in one step: a layout pass in between (a new
    // row not shown yet takes no room) would move every row under it twice.
    _layout->setEnabled(false);
    for (const auto& dropping : dropped) {
        QWidget* row = dropping.first;
        _layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // New rows are measured in the program's style and shown now rather than
    // after the current event; shown before they join the layout, so that
    // showing one does not measure the whole column again.
    const bool shown = isVisible();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        QWidget* row = wanted[i];
        if (!fresh[i]) {
            continue;
        }
        row->setParent(this);
        row->ensurePolished();
        if (shown && !row->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            row->show();
        }
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const int at = static_cast<int>(i);
        QLayoutItem* item = _layout->itemAt(at);
        if (item && item->widget() == wanted[i]) {
            continue;
        }
        if (!fresh[i]) {
            _layout->removeWidget(wanted[i]);
        }
        _layout->insertWidget(at, wanted[i]);
    }
    _rows = std::move(wanted);
    _layout->setEnabled(true);
    // Placed before anything paints them.
    if (shown) {
        _layout->activate();
    }

    // Qt puts a widget added to a window at the end of its tab order.
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        if (!fresh[i] || tabStops(_rows[i]).empty()) {
            continue;
        }
        bool placed = false;
        for (std::size_t above = i; above-- > 0 && !placed;) {
            placed = placeInTabOrderAfter(_rows[i], _rows[above]);
        }
        if (!placed) {
            if (QWidget* anchor = _tabAnchor()) {
                placeInTabOrderAfter(_rows[i], anchor);
            }
        }
    }

    if (focusRow >= 0) {
        QWidget* row = _rows[static_cast<std::size_t>(focusRow)];
        const std::vector<QWidget*> stops = tabStops(row);
        if (!stops.empty()) {
            const auto stop = static_cast<std::size_t>(
                std::clamp(focusStop, 0, static_cast<int>(stops.size()) - 1));
            stops[stop]->setFocus(Qt::OtherFocusReason);
        }
    }
}

}  // namespace lumbrisk
