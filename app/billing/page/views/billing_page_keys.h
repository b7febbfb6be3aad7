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

// Where the Billing page's keys go. A scanner types a code and its Enter
// into whatever has the focus; on a button that Enter would press it. So the
// page sends the characters typed on anything but a field to the product
// field, and an Enter that ends such typing goes there with them.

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

    // A key reached the page, as the road read it.
    void noteKey(const KeyVisit& visit);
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
    void _becomeIdle();

    QTimer _idle;
    bool _run = false;
};

// A scan typed somewhere other than the product field while the counter
// takes the keys: into a dialog or menu shown over the Billing page, or into
// another field of the page. It goes where a person's typing would go,
// unless that place is a button: a field that takes text keeps it (a PIN, a
// search, a code field, a name), and its Enter is the field's own. Typed on
// a button, a check box, a list, a drop-down, a menu, a question without a
// field or into an amount field, the run is the next entry: its characters
// are taken back out of where they went, and it is handed to the counter
// with its Enter (waiting behind the question and landing after it). A key
// pressed on its own, and a run typed at a person's pace or with a held key,
// stay where they were typed.
class ScanGuard {
public:
    // `handOn` gets the run's key presses and its Enter, in order, the
    // widget they were typed into, and how many characters of the run before
    // them went elsewhere (the product field, as a question came up).
    using HandOn =
        std::function<void(std::vector<std::unique_ptr<QKeyEvent>>, QWidget*, int typedElsewhere)>;
    explicit ScanGuard(HandOn handOn);
    ~ScanGuard();
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

    // A key on its way: true when it ended a scan meant for the bill (the
    // Enter is taken).
    bool take(const KeyVisit& visit);

    // A field that keeps a scan only when it answers there (a search of
    // packs keeps a pack's code, while another product's code is the next
    // entry): `answers` tells, for the code typed.
    static void keepScansThatAnswer(QWidget* field, std::function<bool(const QString&)> answers);

private:
    struct Run;
    HandOn _handOn;
    std::unique_ptr<Run> _run;
};

}  // namespace lumbrisk
