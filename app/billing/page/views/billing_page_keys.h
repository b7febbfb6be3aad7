#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <Qt>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QKeyEvent;
class QWidget;

namespace lumbrisk {

struct KeyVisit;

// A scanner sends a key every few milliseconds; a person, even a fast one,
// one every hundred or so. Keys closer than this belong to one scan.
inline constexpr std::int64_t kScannerKeyGapMs = 50;
// A run of typed characters this long or longer, at scanner speed and ended
// by Enter, is a scan.
inline constexpr std::size_t kScanMinLength = 3;

// Where the Billing page's keys go. A scanner types a code and its Enter
// into whatever has the focus; on a button that Enter would press it. So the
// page sends the characters typed on anything but a field to the product
// field, and an Enter that ends such typing goes there with them.

// A key that types a character into a text field: it carries text and no
// Ctrl, Alt or Meta.
bool typesText(const QKeyEvent& event);

// A key that only changes what the next key means (Shift, Caps Lock, ...).
bool isModifierKey(int key);

// Whether `widget` keeps the characters typed into it: an editable text
// field, a drop-down or a spin box (they use letters and digits themselves).
bool keepsTypedText(const QWidget* widget);

// Whether a focused `widget` uses this key itself, so the page's shortcut
// gives way: a drop-down opens its list on F4 and Alt+Up/Down, a spin box
// steps on Alt+Up/Down.
bool usesOwnKey(const QWidget* widget, int key, Qt::KeyboardModifiers modifiers);

// Whether the cashier is typing into the Billing page, and whether the keys
// since the last Enter went to the product field. "Idle" is a short while
// without any key, counted from the last key before an Enter: the Enter
// that ends a scan is part of it, and the next code may follow at once. An
// Enter that comes at a person's pace after the key before it ends the
// typing there and then (a question of that entry shows at once).
class EntryTyping : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kIdleAfter{500};

    explicit EntryTyping(QObject* parent = nullptr);

    // A key reached the page.
    void noteKey(const QKeyEvent& key);
    bool idle() const { return !_idle.isActive(); }
    // Whether the last key noted came at a scanner's pace after the one
    // before it.
    bool lastKeyAtScannerPace() const { return _lastAtScannerPace; }
    // Ends once no key has reached the page for kIdleAfter (at once when
    // none has lately), or when this goes.
    QCoro::Task<void> untilIdle();

    // Characters went to the product field: an Enter now ends them.
    void beginRun() { _run = true; }
    // Enter, another key, a click or a pause ended them.
    void endRun() { _run = false; }
    bool inRun() const { return _run; }

    // The wait, for a test to step (it may lengthen it so that only its own
    // steps end it).
    QTimer& idleTimer() { return _idle; }

signals:
    void becameIdle();

private:
    void _becomeIdle();

    QTimer _idle;
    bool _run = false;
    std::optional<std::int64_t> _lastKeyAt;
    bool _lastAtScannerPace = false;
};

// Keys typed into a dialog or menu shown over the Billing page (a question,
// the payment, the close question, a drop-down's list). A run of characters
// at scanner speed that ends in Enter is the next entry, not an answer: the
// characters are taken back out of the field they went into, and the run is
// handed to the product field with its Enter (the entry waits behind the
// question and lands after it). A key pressed on its own, and a run typed at
// a person's pace, stay the dialog's.
class ScanGuard {
public:
    // `handOn` gets the run's key presses and its Enter, in order, and the
    // widget they were typed into.
    using HandOn = std::function<void(std::vector<std::unique_ptr<QKeyEvent>>, QWidget*)>;
    explicit ScanGuard(HandOn handOn);
    ~ScanGuard();
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

    // A key on its way in a window over the page: true when it ended a scan
    // (the Enter is taken).
    bool take(const KeyVisit& visit);

private:
    struct Run;
    HandOn _handOn;
    std::unique_ptr<Run> _run;
};

}  // namespace lumbrisk
