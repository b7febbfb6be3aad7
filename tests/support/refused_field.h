#pragma once

// Driving a form's refusal from the keyboard in offscreen tests: the form's
// window active, a button pressed with Space where the focus sits, and what
// the refusal line under a field says.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "ui/widgets/field_refusal.h"

namespace lumbrisk::testing {

// Shows `window` and makes it the active one; false when it never became so.
inline bool showActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Tabs onto `button` and presses Space, as a cashier does, then lets the
// refusal's own events run.
inline void pressWithSpace(QAbstractButton* button) {
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QApplication::processEvents();
}

// The refusal shown under `field`, or nothing.
inline QString refusalUnder(const QWidget* field) {
    const auto* line = qobject_cast<const QLabel*>(fieldRefusalLine(field));
    return line ? line->text() : QString();
}

}  // namespace lumbrisk::testing
