#pragma once

#include <QObject>
#include <QTimer>
#include <Qt>
#include <chrono>

#include <qcoro/qcorotask.h>

class QKeyEvent;
class QWidget;

namespace lumbrisk {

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
// without any key: a scanner sends a key every few milliseconds, a person
// one every hundred or two.
class EntryTyping : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kIdleAfter{500};

    explicit EntryTyping(QObject* parent = nullptr);

    // A key reached the page.
    void noteKey();
    bool idle() const { return !_idle.isActive(); }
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
    QTimer _idle;
    bool _run = false;
};

}  // namespace lumbrisk
