#pragma once

#include <QObject>
#include <QRect>

class QApplication;
class QWidget;

namespace lumbrisk {

// ---- Wheel over scrolling forms ----

// Combo and spin boxes inside a scroll area take the mouse wheel only while
// they have the focus; otherwise the wheel scrolls the form under them, so
// scrolling past a field never changes its value. They no longer take the
// focus from the wheel either (a click or Tab gives it). Installed once on
// the application, it covers every form, sheet and dialog.
void installFormWheelGuard(QApplication& application);

// ---- Windows on small screens ----

// The frame rectangle of a window of `frame` moved and cut to lie inside
// `available`: a window that fits keeps its size and is only moved in.
QRect fitFrameInto(const QRect& frame, const QRect& available);

// Shrinks and moves the top-level `window` so that its frame (title bar
// included, where the window manager has added one) lies inside `available`.
// Dialogs keep their buttons in view by scrolling their content.
void fitWindowInto(QWidget* window, const QRect& available);

// Every dialog, as it is shown and once its frame is known, is fitted into
// the available area of its screen. Installed once on the application.
void installDialogScreenFit(QApplication& application);

// ---- Style refresh ----

// Polishes `widget` and everything inside it again, so rules that match a
// changed property of a container (`QWidget#bar[compact="true"] QLabel`)
// reach its children.
void repolishTree(QWidget* widget);

}  // namespace lumbrisk
