#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

class QKeyEvent;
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
//   1. openingHold   A screen being put up holds what is typed for its first
//                    field (a scanner started as the cashier chose Billing
//                    Mode): one hold per window, from the click to the field.
//   2. scanGuard     A run typed at scanner speed while a dialog or menu shows
//                    over the Billing page is the next entry, never an answer:
//                    its Enter presses no button there.
//   3. guideOverlay  The guide's mark takes every key of its window.
//   4. billingPage   The Billing page: its shortcuts, the product field's own
//                    keys, characters typed off a field (with the Enter that
//                    ends them) going to the product field, and Escape, which
//                    only clears the entry there.
//   5. focusedRow    A focused row of a list answers Enter and Space as a tap,
//                    Delete as its delete.
//   6. buttonEnter   Enter on a focused button clicks it.
//   7. backKey       Escape that no widget took does what the screen's back
//                    arrow (or a form's Cancel) does.
//   8. sectionKeys   Billing Mode's section and tool keys, also over a screen
//                    pushed above it.
enum class KeyStage : int {
    openingHold = 1,
    scanGuard,
    guideOverlay,
    billingPage,
    focusedRow,
    buttonEnter,
    backKey,
    sectionKeys,
};

// Marks a field where a scanned code is meant (a supplier's invoice
// number): a scan typed there stays there instead of becoming the next
// entry of the bill.
inline constexpr const char* kTakesScans = "takesScans";

// One key on its way: the widget it is being delivered to now (the focused
// widget first, then each parent it passes up to while unaccepted) and the
// window it was typed into.
struct KeyVisit {
    QWidget* receiver = nullptr;
    QWidget* window = nullptr;
    QKeyEvent* event = nullptr;

    QEvent::Type type() const;
    bool isPress() const { return type() == QEvent::KeyPress; }
    // Where the key was typed: the focused widget, or the window itself when
    // nothing in it has the focus. False while it passes up through parents.
    bool typedHere() const;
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
    static void add(KeyStage stage, QWidget* scope, KeyHandler handler,
                    KeyReach reach = KeyReach::window, QObject* owner = nullptr);

    // Adds `handler` at `stage` on every window's road (a focused button's
    // Enter, rows and back keys, which are the same on every screen); it
    // leaves when `owner` goes.
    static void addEverywhere(KeyStage stage, QObject* owner, KeyHandler handler);

    // When a key was typed, in milliseconds on one steady scale: the window
    // system's time stamp where the key has one, else the road's clock.
    static std::int64_t stampOf(const QKeyEvent& event);
    // The clock behind keys without a time stamp (those a test sends); a
    // test sets its own and steps it. Empty: the steady clock.
    static void setClockForTesting(std::function<std::int64_t()> clock);
    static std::int64_t nowMs();
};

}  // namespace lumbrisk
