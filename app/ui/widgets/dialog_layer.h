#pragma once

#include <QEvent>

class QDialog;
class QWidget;

namespace lumbrisk {

// Every dialog, question, sheet and file chooser is drawn inside the window
// it is over: a child of that window, over a scrim that dims the window and
// takes its taps, never a window of the window system. So the keys never
// move from one window of ours to another while a scanner types (the window
// system hands them over only a moment after a new window shows, and keys
// typed meanwhile land on the window under it), and what an offscreen test
// sees is what the window does.
//
// A drawn dialog is a "layer" of its window: what the keys, the focus and
// the messages treat as a window of its own. What lies under the top layer
// takes no focus, no keys and no taps while it shows (it is disabled, so a
// field of the page asking for the focus cannot take the keys from the
// dialog), Tab stays inside the dialog, and the focus goes back to where it
// was once the dialog closes.

// Where a dialog stands in its window.
enum class DialogPlacement {
    centred,  // in the middle, with its title above it where it has no
              // title of its own
    bottom,   // at the foot of the window, as a bottom sheet
    fill,     // over the whole window (a sheet that dims the window itself)
};
void setDialogPlacement(QDialog* dialog, DialogPlacement placement);

// The one way a dialog is shown over a window: drawn inside it, over its
// layer at the moment (the top dialog of the window, or the window), taking
// the focus. A dialog without a parent is shown over the active window; only
// with no window at all is it a window of its own, application-modal. A file
// dialog is Qt's own, not the platform's. Once the dialog hides it is handed
// back to the parent it had, as it was; when that parent goes first, the
// dialog goes with it.
void showInWindow(QDialog* dialog);

// Sets a drawn dialog aside (hidden with its scrim, still open) while a
// screen pushed from it shows in its window, and puts it back over the
// window. What it covered takes the keys and taps meanwhile.
void setDialogAside(QWidget* dialog, bool aside);

// The layer `widget` is in: the dialog drawn in its window that holds it, or
// its window.
QWidget* layerOf(const QWidget* widget);
// A window, or a dialog drawn in one.
bool isLayer(const QWidget* widget);
// Whether `widget` is a dialog drawn in its window, shown there now.
bool isDrawnDialog(const QWidget* widget);
// The layer a layer shows over: for a drawn dialog, the layer of the widget
// it was opened from; for a window (a menu, a drop-down's list), the layer
// of its parent. Nothing for a main window.
QWidget* layerBelow(const QWidget* layer);
// The widget a drawn dialog was opened from (the parent it had), while it
// lives.
QWidget* openerOf(const QWidget* dialog);

// The dialog answering over `layer` now, if any: the top one of the dialogs
// drawn over it (one opened from a dialog is over that dialog), or an
// application-modal one. A message goes over it, a dialog opened now is its
// child, the focus of what is under it is not touched.
QWidget* dialogAnsweringOver(const QWidget* layer);

// Whether `type` is a tap, a pointer's move, a wheel turn or a touch: what a
// layer over a window keeps from what lies under it.
bool isPointerInput(QEvent::Type type);

// The layer the keys go to now: that of the focused widget, else the active
// window.
QWidget* activeLayer();

}  // namespace lumbrisk
