#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

class QAbstractButton;
class QWidget;

namespace lumbrisk {

// Escape on a full screen does what the screen's back arrow does. Made
// where the arrow is made, so every screen with an arrow answers Escape the
// same way.
//
// A press of Escape (no modifier, not a held repeat) that no widget of the
// screen took reaches the screen and clicks the arrow: the arrow's own
// checks and questions hold, and a disabled or hidden arrow does nothing.
// Widgets that use Escape keep it: an open list or menu, a field that ends
// its edit with it, a dialog (a window of its own).
//
// `unsavedWork`, when given and true at the press, makes Escape ask first
// whether to leave without saving ("Keep editing" stays); the arrow itself
// keeps its own way. Escape is pressed by habit to close a list or end an
// edit, so it never drops typed work unasked.
void bindBackKey(QWidget* screen, QAbstractButton* arrow,
                 std::function<bool()> unsavedWork = nullptr);

// What Escape does on `screen`, for a key that leaves it on the way
// elsewhere (the section keys of Billing Mode over a pushed screen). True
// once the arrow was clicked; false when the user kept the screen, the
// arrow does not work now, or the screen has no bound arrow.
QCoro::Task<bool> leaveByBackKey(QWidget* screen);

class Navigator;

// The platform's back key (Alt+Left, the Back key) typed anywhere in the
// window of `scope` asks the top screen of `navigator`, as the screen's back
// arrow does: its arrow is clicked with all its checks and questions (Billing
// Mode asks before it closes). A screen without a bound arrow is left as
// the navigator's back action leaves it. A dialog over the window keeps the
// key (it is typed there).
void bindPlatformBackKey(QWidget* scope, Navigator* navigator);

}  // namespace lumbrisk
