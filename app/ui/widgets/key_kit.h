#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QDialog;
#include <QKeyEvent>
class QListWidget;
class QMouseEvent;
class QModelIndex;
class QWidget;

namespace lumbrisk {

struct KeyVisit;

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

// Shows `question` over its parent's window without Qt blocking that window
// for it: the window system hands the keys to the question only a moment
// after it shows, and a key it sends to the window meanwhile (or after a
// click on the window gave the keys back) would be thrown away by Qt's modal
// block before anything sees it. The road's question stage hands such a key
// to the question as typed there instead; taps on the window do nothing
// while the question shows, as under a modal one.
void showQuestionKeepingKeys(QDialog* question);
// The question shown keeping the keys of `window` that is up now, if any:
// for what a modal dialog would be asked (a message goes over it, a dialog
// it opens is its child).
QDialog* questionKeepingKeysOver(const QWidget* window);

// Why a window holds its keys: the key that comes meanwhile waits, and then
// acts in the order typed.
enum class HoldReason {
    // A screen is being put up (from the mode card's click to Billing Mode's
    // product field taking the keys): a scanner that starts as the cashier
    // opens a mode sends its first code before the new screen exists.
    opening,
    // An entry made before the products were in waits for its lookup; what
    // is typed after it follows it.
    lookups,
    // A key that may not act while a line of a bill is being written (a
    // section or tool key) waits for the write, and what is typed after it
    // waits behind it.
    lineWrite,
};

// Holds the keys typed into a window, and the taps on it, while anything
// holds them, and hands them on as typed once nothing does. One hold per
// window, on its key road, with named reasons: each is begun and ended in
// pairs by its owner (a later screen may take a reason over), and the keys
// go on when the last one ends. A key handed on that begins a reason anew
// (a section key that puts a page up) stops the hand-over there; the rest
// wait for that reason too, in order. Taps wait with the keys, so a slot
// tapped while the keys typed before it wait does not overtake them.
class KeyHold final : public QObject {
    Q_OBJECT

public:
    // Holds the keys of `window` for `reason` on behalf of `owner` (who now
    // answers for it, if another began it); gives the window's hold.
    static KeyHold& begin(QWidget* window, HoldReason reason, QObject* owner);
    // The hold of `window` while it holds anything, if any.
    static KeyHold* of(QWidget* window);
    ~KeyHold() override;

    bool holds(HoldReason reason) const;
    QObject* owner(HoldReason reason) const;
    // Ends `reason` when `owner` answers for it; once no reason is left the
    // held keys and taps go on, in order, to whatever has the keys then.
    void end(HoldReason reason, const QObject* owner);
    // Holds `key` now, as typed (a handler that found it may not act yet).
    void hold(const KeyVisit& visit);
    // Called as the first key is held, from inside that key's way (the
    // screen may hurry to be ready for it and end its reason there).
    void setOnFirstKey(std::function<void()> onFirstKey) { _onFirstKey = std::move(onFirstKey); }
    // Ends every reason and drops what was held (the screen that was to take
    // the keys went).
    void discard();
    std::size_t heldCount() const { return _held.size(); }

    // A property set on a widget that takes a window's taps for a while (a
    // layer shown over a screen while it may not be touched): a held tap
    // that would land on it waits until it goes, and then lands on what it
    // covered.
    static constexpr const char* kTapsWaitBehind = "keyHoldTapsWaitBehind";

private:
    explicit KeyHold(QWidget* window);
    struct Held;
    struct Reason {
        HoldReason reason;
        QPointer<QObject> owner;
    };
    bool _holding() const;
    bool _take(KeyVisit& visit);
    bool _takeTap(QWidget* window, QMouseEvent* tap);
    void _handOn();
    // Whether a layer that makes taps wait covers a held tap's place now;
    // the hand-over then waits for the layer to go.
    bool _tapWaits(const Held& held);
    void _tapsGoOn();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> _window;
    std::vector<Reason> _reasons;
    std::function<void()> _onFirstKey;
    std::vector<std::unique_ptr<Held>> _held;
    bool _handingOn = false;
    bool _firstKeySeen = false;
    // Turns waited for a field to take the keys while handing them on.
    static constexpr int kFocusTurns = 20;
    int _waitsForFocus = 0;
    // The layer a held tap waits behind.
    QPointer<QWidget> _tapsWaitFor;
};

}  // namespace lumbrisk
