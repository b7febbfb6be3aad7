/*
 * Wheel events on the viewport reach eventFilter, which turns them into a signed pixel distance
 * for pointerScroll. That hands the distance to _glide and, if told to, arms the single-shot
 * _frame timer. Each timeout runs _advanceWheelScroll, which moves the bar by one step and arms
 * the timer again while the glide asks for more. _offset keeps the fraction that the integer
 * scroll bar cannot hold.
 */
#include "billing/views/smooth_wheel_scroller.h"

#include <QWheelEvent>
#include <cmath>

namespace lumbrisk {

SmoothWheelScroller::SmoothWheelScroller(QAbstractScrollArea* area, Qt::Orientation orientation,
                                         const QString& label)
    : QObject(area), _area(area), _orientation(orientation), _label(label) {
    setObjectName(QStringLiteral("smoothWheelScroller"));
    // Single shot, so the timer falls silent by itself once no further step is requested.
    _frame.setSingleShot(true);
    _frame.setInterval(kFrameMilliseconds);
    connect(&_frame, &QTimer::timeout, this, [this] { _advanceWheelScroll(); });
    area->viewport()->installEventFilter(this);
}

SmoothWheelScroller::~SmoothWheelScroller() {
    _glide.dispose();
    _frame.stop();
}

QScrollBar* SmoothWheelScroller::_bar() const {
    if (!_area) {
        return nullptr;
    }
    return _orientation == Qt::Vertical ? _area->verticalScrollBar() : _area->horizontalScrollBar();
}

void SmoothWheelScroller::pointerScroll(double delta) {
    QScrollBar* bar = _bar();
    if (!bar) {
        return;
    }
    // A bar moved by other means (dragged, jumped) is where the glide starts.
    if (std::lround(_offset) != bar->value()) {
        _offset = bar->value();
    }
    if (_glide.pointerScroll(delta, _offset, bar->minimum(), bar->maximum())) {
        _scheduleWheelFrame();
    }
}

void SmoothWheelScroller::_scheduleWheelFrame() {
    if (!_glide.disposed()) {
        // Starting a waiting timer restarts its interval, so at most one frame is pending.
        _frame.start();
    }
}

bool SmoothWheelScroller::stepFrame() {
    if (!_frame.isActive()) {
        return false;
    }
    // Stopped before the step, because the step may arm the next frame and a later stop would
    // cancel it.
    _frame.stop();
    _advanceWheelScroll();
    return true;
}

void SmoothWheelScroller::_advanceWheelScroll() {
    QScrollBar* bar = _bar();
    if (!bar) {
        return;
    }
    // The bar can also move between frames: an _offset of 40.4 matches a bar at 40 and keeps its
    // fraction, while a bar at 90 replaces it.
    if (std::lround(_offset) != bar->value()) {
        _offset = bar->value();
    }
    const std::optional<double> next = _glide.advance(_offset, bar->minimum(), bar->maximum());
    if (next) {
        _offset = *next;
        bar->setValue(static_cast<int>(std::lround(_offset)));
    }
    if (_glide.takeStepRequest()) {
        _scheduleWheelFrame();
    }
}

bool SmoothWheelScroller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !_area || watched != _area->viewport()) {
        return QObject::eventFilter(watched, event);
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QPoint angle = wheel->angleDelta();
    const QPoint pixels = wheel->pixelDelta();
    double delta = 0;
    if (_orientation == Qt::Horizontal) {
        // A step with a horizontal part belongs to the row itself.
        if (angle.x() != 0 || pixels.x() != 0 || angle.y() == 0) {
            return false;
        }
        // A notch is 120 units and positive means away from the user, so an angle of -120 gives
        // +100 pixels.
        delta = -angle.y() / 120.0 * kNotchPixels;
    } else {
        if (!pixels.isNull()) {
            delta = -pixels.y();
        } else {
            delta = -angle.y() / 120.0 * kNotchPixels;
        }
    }
    QScrollBar* bar = _bar();
    // With nothing to scroll, the event goes on to its normal handling.
    if (!bar || bar->maximum() <= bar->minimum()) {
        return false;
    }
    pointerScroll(delta);
    wheel->accept();
    return true;
}

}  // namespace lumbrisk
