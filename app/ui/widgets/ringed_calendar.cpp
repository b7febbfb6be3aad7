#include "ui/widgets/ringed_calendar.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>

#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// A frame `width` thick just inside `rect`, drawn without smoothing so its
// pixels are the colour itself.
void frame(QPainter& painter, const QRect& rect, int width, const QColor& colour) {
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), colour);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), colour);
}

}  // namespace

RingedCalendar::RingedCalendar(QWidget* parent) : QCalendarWidget(parent) {
    // The day grid takes the focus for the calendar; its focus changes
    // redraw the chosen day.
    if (auto* grid = findChild<QAbstractItemView*>()) {
        _grid = grid;
        grid->installEventFilter(this);
    }
}

bool RingedCalendar::_focused() const {
    return _grid ? _grid->hasFocus() : hasFocus();
}

void RingedCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    if (date != selectedDate()) {
        return;
    }
    if (!_focused()) {
        _ringed = QRect();
        return;
    }
    const ThemeColors& colours = currentTheme();
    painter->save();
    frame(*painter, rect, 2, colours.focusRing);
    frame(*painter, rect.adjusted(2, 2, -2, -2), 2, colours.onPrimary);
    painter->restore();
    _ringed = rect;
}

bool RingedCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _grid &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (auto* grid = qobject_cast<QAbstractItemView*>(_grid)) {
            grid->viewport()->update();
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

}  // namespace lumbrisk
