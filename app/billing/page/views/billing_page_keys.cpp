#include "billing/page/views/billing_page_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <algorithm>

#include "async/object_awaiters.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

namespace {

// The modifiers held, the keypad flag aside (both Enter keys and the keypad
// arrows count alike).
Qt::KeyboardModifiers heldModifiers(Qt::KeyboardModifiers modifiers) {
    return modifiers &
           (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The drop-down or spin box that `widget` is, or whose text field it is.
template <typename Outer>
const Outer* outerOf(const QWidget* widget) {
    if (const auto* outer = qobject_cast<const Outer*>(widget)) {
        return outer;
    }
    return widget ? qobject_cast<const Outer*>(widget->parentWidget()) : nullptr;
}

}  // namespace

bool keepsTypedText(const QWidget* widget) {
    // A list takes letters only to jump in itself (the suggestions): they
    // belong in the product field.
    return isInputField(widget) && !qobject_cast<const QAbstractItemView*>(widget);
}

bool usesOwnKey(const QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = heldModifiers(modifiers);
    const bool altArrow = held == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down);
    if (outerOf<QComboBox>(widget)) {
        return altArrow || (held == Qt::NoModifier && key == Qt::Key_F4);
    }
    if (outerOf<QAbstractSpinBox>(widget)) {
        return altArrow;
    }
    return false;
}

EntryTyping::EntryTyping(QObject* parent) : QObject(parent) {
    _idle.setObjectName(QStringLiteral("billingEntryIdleTimer"));
    _idle.setSingleShot(true);
    _idle.setInterval(kIdleAfter);
    connect(&_idle, &QTimer::timeout, this, [this] { _becomeIdle(); });
}

void EntryTyping::_becomeIdle() {
    // A pause ends the typing: an Enter after it is the cashier's own.
    _idle.stop();
    emit becameIdle();
}

void EntryTyping::noteKey(const KeyVisit& visit) {
    const QKeyEvent& key = *visit.event;
    if (key.type() != QEvent::KeyPress || isModifierKey(key.key())) {
        return;
    }
    if (!isPlainEnter(key)) {
        _idle.start();
        return;
    }
    // The wait counts from the key before the Enter; an Enter on its own,
    // after a person's pause, ends the typing now.
    if (!visit.reading.scannerPace && !key.isAutoRepeat()) {
        _becomeIdle();
    }
}

QCoro::Task<void> EntryTyping::untilIdle() {
    if (idle()) {
        co_return;
    }
    auto waiting = signalOrDestroyed(this, &EntryTyping::becameIdle);
    co_await waiting;
}

namespace {

// What finds a run typed into a search field that keeps only those.
class ScanAnswers final : public QObject {
public:
    ScanAnswers(QWidget* field, std::function<bool(const QString&)> finds)
        : QObject(field), finds(std::move(finds)) {
        setObjectName(QStringLiteral("scanAnswers"));
    }
    std::function<bool(const QString&)> finds;
};

}  // namespace

ScanGuard::ScanGuard(HandOn handOn) : _handOn(std::move(handOn)) {}

void ScanGuard::keepScansThatAnswer(QWidget* field, std::function<bool(const QString&)> finds) {
    if (field) {
        delete field->findChild<ScanAnswers*>(QStringLiteral("scanAnswers"),
                                              Qt::FindDirectChildrenOnly);
        new ScanAnswers(field, std::move(finds));
    }
}

KeyDestination ScanGuard::destinationOf(const KeyVisit& visit, const PlaceOf& placeOf) const {
    const KeyReading& reading = visit.reading;
    // Only a run that could be a scan is looked up.
    const bool looked = reading.runSoFar && !reading.runSoFar->secret() && reading.endsScan();
    const QString text = looked ? reading.runSoFar->text().trimmed() : QString();
    const bool names = looked && KeyRoad::namesCode(text);
    return destinationOfRun(reading, [&](QWidget* widget) {
        KeyWhere where{placeOf(widget)};
        where.namesCode = names;
        if (looked && widget) {
            const auto* search = widget->findChild<ScanAnswers*>(QStringLiteral("scanAnswers"),
                                                                 Qt::FindDirectChildrenOnly);
            where.placeFinds = search && search->finds(text);
        }
        return where;
    });
}

bool ScanGuard::take(const KeyVisit& visit, const PlaceOf& placeOf) {
    const QKeyEvent& key = *visit.event;
    if (!visit.firstStop || !isPlainEnter(key) ||
        (visit.type() != QEvent::ShortcutOverride && !visit.isPress())) {
        return false;
    }
    const KeyReading& reading = visit.reading;
    if (!reading.endsScan() || destinationOf(visit, placeOf) != KeyDestination::nextEntry) {
        return false;
    }
    if (visit.type() == QEvent::ShortcutOverride) {
        // Nothing may take the Enter that ends a run meant for the bill as a
        // shortcut first (an open list picks its row there).
        return true;
    }
    if (reading.target == KeyTarget::dropDownList) {
        // An open list goes without taking the highlighted row, as a click
        // beside it would.
        reading.typedInto->window()->hide();
    }
    reading.runSoFar->putBack();
    // A copy: handing on may close the dialog, and this with it.
    const auto handOn = _handOn;
    handOn(reading.runSoFar, reading.typedInto);
    return true;
}

}  // namespace lumbrisk
