/*
 * Finds a replacement when the control holding the keyboard focus disappears. The keeper records
 * where the watched control stands, because a deleted one can no longer be asked; its hiding or
 * destruction queues a check, which ends the watch or moves focus and watch to the nearest
 * control. The keeper deletes itself when its task is over, so whoever holds a pointer to it must
 * expect it to go.
 */
#include "ui/widgets/focus_keeper.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {

namespace {

QRect placeInWindow(const QWidget* widget) {
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

}  // namespace

QWidget* nearestControlThatStays(QWidget* page, const QRect& place, bool field,
                                 const QWidget* gone) {
    if (!page) {
        return nullptr;
    }
    // The gap between the two rectangles first, then between their centres.
    const auto gap = [&place](const QRect& r) {
        // Zero where the two overlap on that axis. A control in the same row that starts at 120,
        // beside a place ending at 99, has dx 21 and a gap of 441; the centres decide only between
        // equal gaps.
        const qint64 dx = std::max({0, place.left() - r.right(), r.left() - place.right()});
        const qint64 dy = std::max({0, place.top() - r.bottom(), r.top() - place.bottom()});
        const QPoint centres = place.center() - r.center();
        return std::pair(dx * dx + dy * dy, qint64(QPoint::dotProduct(centres, centres)));
    };
    QWidget* best = nullptr;
    std::pair<qint64, qint64> bestGap;
    bool bestField = false;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w);
        if (w == gone || !w->isVisible() || !w->isEnabled() ||
            (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() ||
            (area && !isInputField(w))) {
            continue;
        }
        const bool isField = field && isInputField(w);
        const auto distance = gap(placeInWindow(w));
        // When a field is wanted, any field beats any other control however near; distance counts
        // only within the same kind.
        if (!best || (isField && !bestField) || (isField == bestField && distance < bestGap)) {
            best = w;
            bestGap = distance;
            bestField = isField;
        }
    }
    return best;
}

FocusKeeper::FocusKeeper(QObject* parent, QWidget* page, QWidget* control,
                         std::function<QWidget*()> currentPage, std::function<void()> lost)
    : QObject(parent), _page(page), _currentPage(std::move(currentPage)), _lost(std::move(lost)) {
    setObjectName(QStringLiteral("focusKeeper"));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Moved on by the user: to a control that takes the keys, while
        // this one stays.
        if (old && old == _control.data() && now && now != old && now->isVisible() &&
            (now->focusPolicy() & Qt::TabFocus) && old->isVisible()) {
            deleteLater();
        }
    });
    _watch(control);
}

// Moves the watch to `control`, which must not be null. The old filter and connection go first, so
// a control given up earlier cannot start a check.
void FocusKeeper::_watch(QWidget* control) {
    if (_control) {
        _control->removeEventFilter(this);
    }
    disconnect(_destroyed);
    _control = control;
    _place = placeInWindow(control);
    _field = isInputField(control);
    control->installEventFilter(this);
    _destroyed = connect(control, &QObject::destroyed, this, [this] { _checkAfterFrame(); });
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _control && event->type() == QEvent::Hide) {
        _checkAfterFrame();
    }
    return QObject::eventFilter(watched, event);
}

void FocusKeeper::_checkAfterFrame() {
    // Waits for the event loop, so a control hidden and shown again in one redraw keeps its watch.
    // If a second check is queued, it finds the newly watched control visible and does nothing.
    QTimer::singleShot(0, this, [this] {
        if (_control && _control->isVisible()) {
            return;  // shown again: still watched
        }
        if (!_page || !_page->isVisible() || (_currentPage && _currentPage() != _page)) {
            deleteLater();
            return;
        }
        if (dialogAnsweringOver(_page) || QApplication::activePopupWidget()) {
            // A dialog has the keys; it gives them back itself.
            deleteLater();
            return;
        }
        QWidget* nearest = nearestControlThatStays(_page, _place, _field, _control);
        if (!nearest) {
            // The deletion is deferred to the event loop, so the members are still there for the
            // call below.
            deleteLater();
            if (_lost) {
                _lost();
            }
            return;
        }
        // The next redraw of the work may take this one too: watched in turn.
        _watch(nearest);
        // The watch has already moved, so the focus change made here does not count as the user
        // leaving the watched control.
        nearest->setFocus(Qt::OtherFocusReason);
        scrollIntoView(nearest);
    });
}

}  // namespace lumbrisk
