#pragma once

#include <QAbstractAnimation>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace lumbrisk::testing {

// Timers and animations stepped by the test instead of waited for, so a
// loaded machine cannot make a test look too early or too late.

// Runs a running timer's timeout at once, as if its time had passed, and
// stops it; false when it was not running.
inline bool fireTimer(QTimer* timer) {
    if (!timer || !timer->isActive()) {
        return false;
    }
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
    return true;
}

// Jumps every running animation under `root` to its end (endless ones
// aside), so a test sees where it settles without waiting for its frames.
inline void finishAnimations(QObject* root) {
    QList<QPointer<QAbstractAnimation>> running;
    for (QAbstractAnimation* animation : root->findChildren<QAbstractAnimation*>()) {
        if (!animation->group() && animation->state() == QAbstractAnimation::Running &&
            animation->totalDuration() >= 0) {
            running.append(animation);
        }
    }
    // A finished animation may end or delete another one.
    for (const QPointer<QAbstractAnimation>& animation : running) {
        if (animation && animation->state() == QAbstractAnimation::Running) {
            animation->setCurrentTime(animation->totalDuration());
        }
    }
}

}  // namespace lumbrisk::testing
