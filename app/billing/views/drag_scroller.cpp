/*
 * Turns a held left button into scrolling by filtering the mouse events of the viewport and the
 * watched widgets. A left press stores the pointer and the bar's value, a move past the drag
 * distance sets the bar from those two, and the release clears the press. Presses and moves still
 * pass on to the widgets; only a release that ends a drag is kept from them.
 */
#include "billing/views/drag_scroller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>

namespace lumbrisk {

MouseDragScroller::MouseDragScroller(QAbstractScrollArea* area, Qt::Orientation orientation)
    : QObject(area), _area(area), _orientation(orientation) {
    setObjectName(QStringLiteral("mouseDragScroller"));
    area->viewport()->installEventFilter(this);
}

// Covers the children that exist at the time of the call; a widget added later needs a call of its
// own.
void MouseDragScroller::watchTree(QWidget* root) {
    root->installEventFilter(this);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

bool MouseDragScroller::eventFilter(QObject* watched, QEvent* event) {
    // Only the mouse is looked at: other events also come while the area
    // is being destroyed (its children leaving), when it is no scroll area
    // any more and must not be touched as one.
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease;
    if (!mouse || !_area) {
        return QObject::eventFilter(watched, event);
    }
    QScrollBar* bar =
        _orientation == Qt::Vertical ? _area->verticalScrollBar() : _area->horizontalScrollBar();
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Global coordinates, because the content moves under the pointer while it scrolls
                // and local ones would shift with it.
                _pressedAt = mouse->globalPosition();
                _startValue = bar->value();
                _dragging = false;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!_pressedAt || !(mouse->buttons() & Qt::LeftButton)) {
                break;
            }
            const QPointF moved = mouse->globalPosition() - *_pressedAt;
            const double along = _orientation == Qt::Vertical ? moved.y() : moved.x();
            // With nothing to scroll no drag starts, so the release still reaches the tile.
            if (!_dragging && std::abs(along) > QApplication::startDragDistance() &&
                bar->maximum() > bar->minimum()) {
                _dragging = true;
            }
            if (_dragging) {
                // Counted from the press, not from the last move, so rounding does not add up:
                // with the bar at 100 at the press, a pointer 40 higher gives along = -40 and the
                // value 140.
                bar->setValue(_startValue - static_cast<int>(std::lround(along)));
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const bool dragged = _dragging;
            _pressedAt.reset();
            _dragging = false;
            // A drag is no tap: the release stays away from the tile.
            if (dragged) {
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumbrisk
