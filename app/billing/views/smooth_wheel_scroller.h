#pragma once

#include <QAbstractScrollArea>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QTimer>

#include "billing/core/smooth_scroll_glide.h"

namespace lumbrisk {

// Turns each mouse-wheel step on a scroll area into a glide (see
// SmoothScrollGlide): the step moves the pending target and one easing step
// runs per frame. On a horizontal area, a wheel step with only a vertical
// part scrolls the row by that amount; a step with a horizontal part is left
// to the area. Owned by the area; the glide ends with it.
class SmoothWheelScroller : public QObject {
    Q_OBJECT
public:
    // One notch of an ordinary mouse wheel moves the target by this much.
    static constexpr double kNotchPixels = 100;
    // The step runs after the frame the last jump brought (about 60 a second).
    static constexpr int kFrameMilliseconds = 16;

    SmoothWheelScroller(QAbstractScrollArea* area, Qt::Orientation orientation,
                        const QString& label);
    ~SmoothWheelScroller() override;

    // Hands one wheel step of `delta` pixels along the axis to the glide.
    void pointerScroll(double delta);
    // Stops a glide where it is.
    void clearTarget() { _glide.clearTarget(); }
    // Runs the waiting frame's step at once; false when none waits. Tests
    // step the glide frame by frame with it instead of waiting on the clock.
    bool stepFrame();
    const SmoothScrollGlide& glide() const { return _glide; }
    QString label() const { return _label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* _bar() const;
    void _scheduleWheelFrame();
    void _advanceWheelScroll();

    QPointer<QAbstractScrollArea> _area;
    Qt::Orientation _orientation;
    QString _label;
    SmoothScrollGlide _glide;
    QTimer _frame;
    double _offset = 0;  // the exact offset; the bar holds it rounded
};

}  // namespace lumbrisk
