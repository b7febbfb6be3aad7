#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace lumbrisk {

// The one road every key takes before any widget sees it.
//
// A key typed at the counter may be a scanner's, a cashier's shortcut, an
// answer to a question or the end of a name, and which of them it is depends
// on where it lands first. So no feature watches keys for itself: each
// window has one road, and the features register a handler on it at a fixed
// stage. The road asks them in the order below, and the first that takes
// the key ends its way; a key nobody takes goes on to the focused widget as
// usual (and, unaccepted, up through its parents, the road asking again at
// each of them).
//
// The order, fixed here and nowhere else:
//   1. openingHold   Keys held while the window holds them (KeyHold: a screen
//                    being put up, an entry waiting for the products, a line
//                    being written): they wait, and then act in order.
//   2. questionAbove A question shown over a window takes the keys the window
//                    system still sends to that window (before the question
//                    has the keys, or after a click gave them back), as if
//                    typed into the question.
//   3. scanGuard     A run typed at scanner speed where the counter takes the
//                    keys (a dialog or menu over the Billing page, a field of
//                    the page) goes where a person's typing would go unless
//                    that place is a button (keepsRun): a run typed on a
//                    button, a list, a menu or into an amount is the next
//                    entry, never an answer.
//   4. guideOverlay  The guide's mark takes the keys of its window, except a
//                    scan's.
//   5. billingPage   The Billing page, as separate named handlers: the
//                    typing watch, its shortcuts, the product field's own
//                    keys, Escape (which only clears the entry there),
//                    characters typed off a field (with the Enter that ends
//                    them) going to the product field.
//   6. focusedRow    A focused row of a list answers Enter and Space as a tap,
//                    Delete as its delete.
//   7. buttonEnter   Enter on a focused button clicks it.
//   8. backKey       Escape that no widget took does what the screen's back
//                    arrow (or a form's Cancel) does.
//   9. sectionKeys   Billing Mode's section and tool keys, also over a screen
//                    pushed above it.
enum class KeyStage : int {
    openingHold = 1,
    questionAbove,
    scanGuard,
    guideOverlay,
    billingPage,
    focusedRow,
    buttonEnter,
    backKey,
    sectionKeys,
};

// A scanner sends a key every few milliseconds; a person, even a fast one,
// one every hundred or so. Keys closer than this belong to one run.
inline constexpr std::int64_t kScannerKeyGapMs = 50;
// A held key repeats at most this often (keyboards repeat every 20 to 40
// ms); a "repeat" closer to the key before it is a new key.
inline constexpr std::int64_t kFastestRepeatMs = 10;
// A run of typed characters this long or longer, at scanner speed and ended
// by Enter, is a scan.
inline constexpr std::size_t kScanMinLength = 3;

// Marks a field where a scanned code is meant (a supplier's invoice
// number, a search of products): a scan typed there stays there.
inline constexpr const char* kTakesScans = "takesScans";
// A field where a money amount, a quantity, a rate or a discount is typed
// says so with the input method hint Qt::ImhFormattedNumbersOnly
// (markAmountField): a scan that lands there was meant for the bill.
void markAmountField(QWidget* field);

// What a key was typed into, as far as a scanner's run is concerned.
enum class KeyTarget {
    other,        // the window itself, a label, a card, the coach mark
    secretField,  // a PIN or password field
    codeField,    // a field marked kTakesScans
    textField,    // any other editable text
    amountField,  // a field marked with markAmountField
    spinBox,
    dropDown,      // a closed drop-down
    dropDownList,  // the open list of a drop-down
    button,
    checkBox,  // a check box or a radio button
    list,
    menu,
};
KeyTarget keyTargetOf(const QWidget* widget);

// Whether a run typed into a widget of this kind stays there (a person's
// typing would): text fields keep it; a scan typed on a button, a list, a
// menu or into an amount is meant for the bill.
bool keepsRun(KeyTarget target);

// A key that types a character into a text field: it carries text and no
// Ctrl, Alt or Meta.
bool typesText(const QKeyEvent& event);
// A key that only changes what the next key means (Shift, Caps Lock, ...).
bool isModifierKey(int key);

// One key as the road read it at its entrance, once: every handler gets
// this reading and none keeps a clock of its own.
struct KeyReading {
    // When it was typed (KeyRoad::stampOf) and the gap since the key before
    // (-1 for the first); modifier keys are not counted.
    std::int64_t stamp = 0;
    std::int64_t gap = -1;
    bool autoRepeat = false;
    bool text = false;
    // Within kScannerKeyGapMs of the key before.
    bool scannerPace = false;
    // The characters of the run this key belongs to: typed one after the
    // other at scanner pace. A character counts itself; an Enter carries the
    // run it ends; any other key none.
    int run = 0;
    // A character of the run was auto-repeated: a person holding a key.
    bool runRepeated = false;
    // Where it was typed (the focused widget, or the window), and its kind.
    QPointer<QWidget> typedInto;
    KeyTarget target = KeyTarget::other;

    // A plain Enter that ends a scanner's run.
    bool endsScan() const;
};

// One key on its way: the widget it is being delivered to now (the focused
// widget first, then each parent it passes up to while unaccepted) and the
// window it was typed into.
struct KeyVisit {
    QWidget* receiver = nullptr;
    QWidget* window = nullptr;
    QKeyEvent* event = nullptr;
    KeyReading reading;

    QEvent::Type type() const;
    bool isPress() const { return type() == QEvent::KeyPress; }
    // Where the key was typed: the focused widget, or the window itself when
    // nothing in it has the focus. False while it passes up through parents.
    bool typedHere() const;
    // The key's first stop (where it was typed); not one of the parents it
    // passes up to.
    bool firstStop = true;
};

// Answers true when it took the key (it is then accepted and goes no
// further).
using KeyHandler = std::function<bool(KeyVisit&)>;

// Whether a handler also sees the keys of the dialogs and menus shown over
// its window (the scan guard does).
enum class KeyReach { window, windowAndAbove };

// The roads of all windows. A window's road is the handlers whose scope
// widget is in that window when the key comes (a screen is made before it
// is put in its window, and may move to another).
class KeyRoad final {
public:
    KeyRoad() = delete;

    // Adds `handler` at `stage` on the road of the window `scope` is in; it
    // leaves the road when `owner` (by default `scope`) goes. Within a
    // stage, handlers are asked in the order they were added.
    static void add(KeyStage stage, const char* name, QWidget* scope, KeyHandler handler,
                    KeyReach reach = KeyReach::window, QObject* owner = nullptr);

    // Adds `handler` at `stage` on every window's road (a focused button's
    // Enter, rows and back keys, which are the same on every screen); it
    // leaves when `owner` goes.
    static void addEverywhere(KeyStage stage, const char* name, QObject* owner, KeyHandler handler);

    // Sends `key` on to `target` as typed there, with the timing it was read
    // with when it was typed (a key handed to the product field, a held key
    // let go, a key typed into a window under a question): it is not read
    // again, only where it goes now.
    static void send(QWidget* target, const QKeyEvent& key, const KeyReading& reading);

    // The handlers on the road of `window` now, in the order they are asked:
    // their stage and name.
    static std::vector<std::pair<KeyStage, QString>> roadOf(const QWidget* window);

    // Taps (mouse presses, releases, double clicks) on a window may be held
    // too, behind the keys held there: `handler` sees each tap on the window
    // `scope` is in and answers true when it took it.
    using TapHandler = std::function<bool(QWidget* receiver, QMouseEvent* tap)>;
    static void addTapHold(QWidget* scope, TapHandler handler, QObject* owner);

    // When a key was typed, in milliseconds on one steady scale: the window
    // system's time stamp where the key has one, else the road's clock.
    static std::int64_t stampOf(const QKeyEvent& event);
    // The clock behind keys without a time stamp (those a program sends); a
    // test sets its own and steps it, and then it times every key, also
    // those stamped by the window system (which a test drives with the
    // wall clock's time). Empty: the steady clock.
    static void setClockForTesting(std::function<std::int64_t()> clock);
    static std::int64_t nowMs();
};

}  // namespace lumbrisk
