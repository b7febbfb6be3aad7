#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
#include <QKeyEvent>
class QListWidget;
class QModelIndex;
class QWidget;

namespace lumbrisk {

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
void installEnterClicksFocusedButton();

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

// Holds the keys typed into a window while the screen that is to take them
// is being put up, and hands them on as typed once it is there: a scanner
// that starts as the cashier opens a mode sends its first code before the
// new screen exists, and the screen going away would otherwise swallow it
// (or press its focused button with the code's Enter). One hold per window,
// on its key road: the screen that starts it (the mode card's click) and the
// screen that ends it (Billing Mode, once its product field takes the keys)
// share it, so no key passes another between them.
class KeyHold final : public QObject {
    Q_OBJECT

public:
    // Starts holding the keys of `window`, or gives the hold already running
    // there; `owner` is the screen that now answers for it (the later
    // screen takes it over).
    static KeyHold& begin(QWidget* window, QObject* owner);
    // The hold running in `window`, if any.
    static KeyHold* of(QWidget* window);

    QObject* owner() const { return _owner; }
    // Called as the first key is held, from inside that key's way (the
    // screen may hurry to be ready for it and release the hold there).
    void setOnFirstKey(std::function<void()> onFirstKey) { _onFirstKey = std::move(onFirstKey); }
    // Ends the hold and sends the held keys, in order, to whatever has the
    // keys in the window then; the hold goes once it is done.
    void release();
    // Ends the hold and drops what it held (the screen that was to take the
    // keys went).
    void discard();
    std::size_t heldCount() const { return _keys.size(); }

private:
    explicit KeyHold(QWidget* window);
    bool _take(const QKeyEvent& key);

    QPointer<QWidget> _window;
    QPointer<QObject> _owner;
    std::function<void()> _onFirstKey;
    std::vector<std::unique_ptr<QKeyEvent>> _keys;
    bool _holding = true;
};

}  // namespace lumbrisk
