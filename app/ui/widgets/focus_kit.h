#pragma once

#include <vector>

class QObject;
class QWidget;

namespace lumbrisk {

// Where the keyboard focus goes when a page or dialog opens, and where it
// returns when it would otherwise be lost: the page's first field. A cashier
// works the whole day from the keyboard, so a first key typed into nowhere
// is a lost sale line.

// Marks `field` as the first field of the page or dialog holding it (the
// product field of the Billing page, for one).
void markFirstField(QWidget* field);

// True for a widget that takes typed input: an editable line edit, a spin
// box, a combo box, a text edit or an item view.
bool isInputField(const QWidget* widget);

// The first field of `root`: the marked field when it can take the focus,
// else the first input field in the tab order; nothing when `root` has no
// input field.
QWidget* firstField(QWidget* root);

// The first widget of `root` in the tab order that takes the focus, a
// field or a button: where the focus goes on a page without fields, so it
// still shows somewhere.
QWidget* firstControl(QWidget* root);

// Scrolls every scroll area that holds `widget` until it is in sight. A
// scroll area does it by itself only when the focus moves within it; a Tab
// that comes in from outside (from the dialog's buttons round to the first
// field) would otherwise leave the focused field out of sight.
void scrollIntoView(QWidget* widget);

// Focuses the first field of `root`; true when there was one to focus.
bool focusFirstField(QWidget* root);

// The same after the current frame, when the widgets are laid out and
// shown; nothing happens when `root` has gone or is hidden by then.
void focusFirstFieldAfterFrame(QWidget* root);

// Installs, once per application, the watch that gives every dialog its
// first field when it opens, unless the dialog has already put the focus
// into one of its own fields. A dialog without an input field keeps the
// focus Qt gives it where that shows; where it does not (on the dialog
// itself, or on a scroll area, which draws no focus frame), the focus goes
// to the button Enter presses there, else to the first control, so a key
// never acts unseen.
void installDialogFirstFieldFocus();

// Puts the focus in `dialog` as it opens: the field it chose, else its
// first field, else the button Enter presses there, else its first control.
void giveDialogItsFocus(QWidget* dialog);

// Installs, once per application, the watch that lets Tab pass through a
// scroll area that holds fields: the area itself shows no focus, so a Tab
// that stops on it looks lost. Tab goes on to its first field, Shift+Tab
// back to the widget before it. An area with nothing to focus keeps the
// focus, so its content still scrolls from the keyboard. A field that Tab
// reaches inside a scroll area is scrolled into view, also when the Tab
// came from outside it (from a dialog's buttons round to its first field);
// so is one the program focuses (the page's first control after a dialog),
// but not one the mouse chose.
void installScrollAreaTabPassThrough();

// Puts the widgets of `part` that take the focus back where `part` sits in
// the tab order. Qt appends a widget added to a shown window at the end of
// the window's tab order, so a part rebuilt in place would be reached only
// after everything else, and a scroll area holding it would pass Tab on
// without entering it. (Lists kept by item, KeyedRowColumn, place their own
// rows.) Call it once the part is in its parent. They go after the nearest
// widget before the parent that takes the focus (or the parent itself when
// it does, as a scroll area does), in their own order; nothing moves when
// there is none.
void placeInTabOrder(QWidget* part);

// Sets the tab order of a page made of `parts` in one go, whatever part was
// drawn anew last: right after `mark` (a hidden widget of the page that
// takes the focus, made before the parts, so it keeps the page's place),
// the widgets of each part that take the focus, part after part, each
// part's in their present order. A scroll area that is not a field leaves
// the chain: it shows no focus of its own, and Tab goes straight to the
// controls it holds.
void setTabChain(QWidget* mark, const std::vector<QWidget*>& parts);

}  // namespace lumbrisk
