#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class QWidget;

namespace lumbrisk {

struct KeyVisit;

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
// tapped while the keys typed before it wait does not overtake them. A held
// tap keeps what it meant: a widget that names its meaning (kTapMeans: a
// slot tile, a section's button, a bill's line, a tool) is looked for by it
// at the tap's turn, also on a page drawn
// anew meanwhile; another one by its place in the window. A tap that finds
// nothing to act on at its turn makes the entries of the keys held after it
// named as they land (namesEntries), so they are not handed on silently.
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
    // Holds a tap on `window` now, as it came, with what it meant.
    void holdTap(QWidget* window, QMouseEvent* tap);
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
    // A property naming what a tap on a widget means ("slot:2", a section,
    // a bill's line, a tool): a held tap goes at its turn to the shown
    // widget of the same meaning (to the same part of it, for a tap on a
    // part).
    static constexpr const char* kTapMeans = "keyHoldTapMeans";
    // Whether the keys being handed on in `window` now came after a held
    // tap that could no longer act: an entry they make is named as it lands.
    static bool namesEntries(const QWidget* window);
    // Whether `window` is handing on what it held (no reason left) and still
    // holds a key pressed or a tap: input that came after the key being
    // handed on now.
    static bool holdsInput(const QWidget* window);
    // Completes once `window` no longer holds input to hand on (at once when
    // it holds none): what the keys and taps after an entry make is known.
    static QCoro::Task<void> inputHandedOn(QPointer<QWidget> window);

signals:
    // A hand-on of the held keys stopped: all went, or the rest wait again.
    void handedOn();

public:
private:
    explicit KeyHold(QWidget* window);
    struct Held;
    struct Reason {
        HoldReason reason;
        QPointer<QObject> owner;
    };
    // The window's hold object, holding or not (none while it goes).
    static KeyHold* _found(const QWidget* window);
    // A reason whose owner is still there.
    bool _hasReason() const;
    bool _holding() const;
    bool _take(KeyVisit& visit);
    bool _takeTap(QWidget* window, QMouseEvent* tap);
    void _handOn();
    // Whether a layer that makes taps wait covers a held tap's place now;
    // the hand-over then waits for the layer to go.
    bool _tapWaits(const Held& held);
    // The widget a held tap goes to now, and where on it; nothing when what
    // it meant is not on screen.
    QWidget* _tapTarget(const Held& held, QPoint& local) const;
    void _setNamesEntries(bool names);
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
    // Turns waited for what a held tap meant to be drawn.
    int _waitsForTapTarget = 0;
    // The layer a held tap waits behind.
    QPointer<QWidget> _tapsWaitFor;
};

}  // namespace lumbrisk
