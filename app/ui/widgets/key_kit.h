#pragma once

#include <QKeyEvent>
#include <functional>

class QAbstractItemView;
class QListWidget;
class QModelIndex;
class QWidget;

namespace lumbrisk {

struct KeyReading;

// Keys that work the same on every screen, so a cashier who never touches
// the mouse reaches every control.

// Enter or keypad Enter with no other modifier held.
bool isPlainEnter(const QKeyEvent& event);

// Installs, once per application, the watch that makes Enter and keypad
// Enter on a focused button do what Space does: click it once (a checkable
// button or chip toggles once). Qt's own push buttons take Enter only inside
// a dialog, and other buttons never. The key is taken by the button, so a
// dialog's default button does not fire as well; a held key clicks once.
// Enter typed in a field is left alone: a dialog that must not confirm on a
// scanner's Enter keeps its buttons out of Qt's default-button handling.
// A scanner's Enter presses no button and answers no PIN field, on any
// screen: it is taken, and the scan is named (nameScanNotTaken).
void installEnterClicksFocusedButton();

// Whether `reading`, a plain Enter, ends a scanner's run typed on a control
// that takes no text (a button, a check box, a list, a card, the window):
// a run shaped like a code there, or naming a product's code. Such an Enter
// presses nothing.
bool endsScanOnControl(const KeyReading& reading);

// Names a scan that nothing on `where`'s screen takes: the counter is not
// open, or it is under the screen shown.
void nameScanNotTaken(QWidget* where);

// Marks `dialog` as one that settles money (a payment, a bill's save, a
// refund). There a button takes Enter only once the user has chosen it with
// Tab, Shift+Tab or the mouse, never while it holds the focus the dialog
// opened with: a scanner's Enter that arrives as the dialog opens pays
// nothing. Space and clicks are not affected.
void takeEnterOnlyOnChosenButtons(QWidget* dialog);

// Makes the rows of `view` answer the keys as a tap does: Enter, keypad
// Enter and Space on the current row run `choose` with it, and Delete runs
// `remove` when given (what the row's delete button does). Only without
// Ctrl, Alt or Meta, so the page's shortcuts still fire. The key is taken:
// a dialog's default button does not fire as well, and Space does not just
// highlight the row. A held key acts once.
void answerRowKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
                   std::function<void(const QModelIndex&)> remove = {});

// Shows the row a focused list's keys rest on as chosen when none is: Qt
// makes the first row current as the list takes the keys without selecting
// it, so the one row a search leaves could never be chosen by keys.
void highlightKeyedRow(QListWidget* list);

// Installs, once per application, the watch that opens every menu with its
// first enabled item active, so Enter takes it at once and Down goes on to
// the second.
void installMenuFirstItemActive();

}  // namespace lumbrisk
