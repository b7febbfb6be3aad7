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

#include "ui/widgets/key_road.h"

class QKeyEvent;
class QWidget;

namespace lumbrisk {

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

// Whether the cashier is typing into the Billing page (what was typed is
// the road's run, KeyRun, kept there alone). "Idle" is a short while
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

    // The wait, for a test to step (it may lengthen it so that only its own
    // steps end it).
    QTimer& idleTimer() { return _idle; }

signals:
    void becameIdle();

private:
    void _becomeIdle();

    QTimer _idle;
};

// The scan guard: where the destination table (destinationOf) makes a run
// the counter's next entry, it takes the Enter that ends it, puts back what
// each widget held before the run and hands the run on (waiting behind the
// question and landing after it). It keeps nothing of its own: the run is
// the road's (joined there where a pause split a code), and whether a text
// names a product's code is the road's to ask (KeyRoad::setCodeNames).
class ScanGuard {
public:
    // `handOn` gets the run and the widget its Enter was typed into.
    using HandOn = std::function<void(std::shared_ptr<const KeyRun>, QWidget*)>;
    explicit ScanGuard(HandOn handOn);
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

    // Where a widget is, as far as the counter is concerned.
    using PlaceOf = std::function<KeyPlace(const QWidget*)>;
    // Where the run this key ends goes (destinationOfRun), with `placeOf`
    // telling where each widget it reached is.
    KeyDestination destinationOf(const KeyVisit& visit, const PlaceOf& placeOf) const;
    // A key on its way: true when it ended a run meant for the bill (the
    // Enter is taken).
    bool take(const KeyVisit& visit, const PlaceOf& placeOf);

    // A search field keeps any run its own search finds (a search of packs
    // by name, size, unit or code); another product's code typed there is
    // the next entry. `finds` tells, for the text typed.
    static void keepScansThatAnswer(QWidget* field, std::function<bool(const QString&)> finds);

private:
    HandOn _handOn;
};

}  // namespace lumbrisk
