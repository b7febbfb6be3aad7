#include "ui/widgets/key_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "async/object_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/widget_path.h"

namespace lumbrisk {

// A key or a tap held, as it came. A tap keeps the widget it landed on and
// where on it it landed.
struct KeyHold::Held {
    std::unique_ptr<QKeyEvent> key;
    KeyReading reading;
    std::unique_ptr<QMouseEvent> tap;
    QPointer<QWidget> tapped;
    QPoint local;
    // What the tap meant: the meaning of the widget tapped (or of the one
    // it is part of) with the part's place in it (a line's "+"), and the
    // tapped widget's place in the window.
    QString means;
    WidgetPath partPath;
    WidgetPath path;
};

namespace {

constexpr const char* kNamesEntriesProperty = "keyHoldNamesEntries";

// The widget that gives `widget` its meaning for a tap (itself or the part
// it is in), if any.
QWidget* meaningOf(QWidget* widget, const QWidget* window) {
    for (QWidget* up = widget; up && up != window; up = up->parentWidget()) {
        if (!up->property(KeyHold::kTapMeans).toString().isEmpty()) {
            return up;
        }
    }
    return nullptr;
}

QWidget* shownWithMeaning(QWidget* window, const QString& means) {
    for (QWidget* each : window->findChildren<QWidget*>()) {
        if (each->isVisible() && each->property(KeyHold::kTapMeans).toString() == means) {
            return each;
        }
    }
    return nullptr;
}

}  // namespace

bool KeyHold::namesEntries(const QWidget* window) {
    return window && window->window()->property(kNamesEntriesProperty).toBool();
}

bool KeyHold::holdsInput(const QWidget* window) {
    const KeyHold* hold = _found(window);
    if (!hold || hold->_hasReason()) {
        // Still holding for a reason: what it holds follows whatever the
        // reason's owner does first (a name looked up puts its count after it).
        return false;
    }
    return std::any_of(hold->_held.begin(), hold->_held.end(), [](const auto& held) {
        return held->tap || (held->key && held->key->type() == QEvent::KeyPress);
    });
}

QCoro::Task<void> KeyHold::inputHandedOn(QPointer<QWidget> window) {
    while (window && holdsInput(window)) {
        auto stopping = signalOrDestroyed(_found(window), &KeyHold::handedOn);
        co_await stopping;
    }
}

void KeyHold::_setNamesEntries(bool names) {
    if (_window && namesEntries(_window) != names) {
        _window->setProperty(kNamesEntriesProperty, names ? QVariant(true) : QVariant());
    }
}

QWidget* KeyHold::_tapTarget(const Held& held, QPoint& local) const {
    QWidget* tapped = held.tapped;
    if (!held.means.isEmpty()) {
        // The widget tapped may have gone with its page, or show another
        // slot now: the one that means the same is the tap's.
        QWidget* meant = tapped ? meaningOf(tapped, _window) : nullptr;
        if (tapped && tapped->isVisible() && meant &&
            meant->property(kTapMeans).toString() == held.means) {
            local = held.local;
            return tapped;
        }
        QWidget* twin = shownWithMeaning(_window, held.means);
        QWidget* part = twin && !held.partPath.empty() ? widgetAtPath(twin, held.partPath) : twin;
        if (!part || !part->isVisible()) {
            return nullptr;
        }
        local = part->rect().contains(held.local) ? held.local : part->rect().center();
        return part;
    }
    if (tapped && tapped->isVisible()) {
        local = held.local;
        return tapped;
    }
    QWidget* twin = widgetAtPath(_window, held.path);
    if (twin && twin->isVisible()) {
        local = held.local;
        return twin;
    }
    return nullptr;
}

KeyHold::KeyHold(QWidget* window) : QObject(window), _window(window) {
    setObjectName(QStringLiteral("keyHold"));
    KeyRoad::add(
        KeyStage::openingHold, "keyHold", window, [this](KeyVisit& visit) { return _take(visit); },
        KeyReach::window, this);
    KeyRoad::addTapHold(
        window, [this](QWidget* top, QMouseEvent* tap) { return _takeTap(top, tap); }, this);
}

KeyHold::~KeyHold() {
    _setNamesEntries(false);
}

KeyHold& KeyHold::begin(QWidget* window, HoldReason reason, QObject* owner) {
    QWidget* top = window->window();
    KeyHold* hold = _found(top);
    if (!hold) {
        hold = new KeyHold(top);
    }
    const auto same = std::find_if(hold->_reasons.begin(), hold->_reasons.end(),
                                   [reason](const Reason& each) { return each.reason == reason; });
    if (same != hold->_reasons.end()) {
        // Taken over: one reason, one owner.
        same->owner = owner;
    } else {
        hold->_reasons.push_back(Reason{reason, owner});
    }
    return *hold;
}

KeyHold* KeyHold::of(QWidget* window) {
    KeyHold* hold = _found(window);
    return hold && hold->_holding() ? hold : nullptr;
}

KeyHold* KeyHold::_found(const QWidget* window) {
    return window ? window->window()->findChild<KeyHold*>(QStringLiteral("keyHold"),
                                                          Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool KeyHold::_hasReason() const {
    return std::any_of(_reasons.begin(), _reasons.end(),
                       [](const Reason& each) { return !each.owner.isNull(); });
}

bool KeyHold::_holding() const {
    return _hasReason() || !_held.empty();
}

bool KeyHold::holds(HoldReason reason) const {
    return owner(reason) != nullptr;
}

QObject* KeyHold::owner(HoldReason reason) const {
    for (const Reason& each : _reasons) {
        if (each.reason == reason) {
            return each.owner;
        }
    }
    return nullptr;
}

void KeyHold::end(HoldReason reason, const QObject* owner) {
    const auto same = std::find_if(_reasons.begin(), _reasons.end(), [&](const Reason& each) {
        return each.reason == reason && each.owner == owner;
    });
    if (same == _reasons.end()) {
        return;
    }
    _reasons.erase(same);
    _handOn();
}

void KeyHold::hold(const KeyVisit& visit) {
    auto held = std::make_unique<Held>();
    held->key.reset(visit.event->clone());
    held->reading = visit.reading;
    // A key being handed on that must wait again keeps its place before
    // the keys typed after it.
    const auto at = _handingOn ? _held.begin() : _held.end();
    _held.insert(at, std::move(held));
}

bool KeyHold::_take(KeyVisit& visit) {
    // Everything typed while the hold holds waits, also what comes while
    // the held keys are being handed on (it goes after them).
    _reasons.erase(std::remove_if(_reasons.begin(), _reasons.end(),
                                  [](const Reason& each) { return each.owner.isNull(); }),
                   _reasons.end());
    const bool waiting = !_reasons.empty() || (!_held.empty() && !_handingOn);
    if (!waiting) {
        return false;
    }
    // A shortcut of the screen going away must not fire either.
    if (visit.type() != QEvent::ShortcutOverride && visit.firstStop) {
        hold(visit);
        if (!_firstKeySeen && _onFirstKey) {
            _firstKeySeen = true;
            // The call may hand this very key on: nothing here is touched
            // after it.
            const std::function<void()> call = _onFirstKey;
            call();
        }
    }
    return true;
}

namespace {

bool makesTapsWait(const QWidget* widget) {
    return widget && widget->isVisible() && widget->property(KeyHold::kTapsWaitBehind).toBool();
}

}  // namespace

bool KeyHold::_takeTap(QWidget* window, QMouseEvent* tap) {
    if (_reasons.empty() && (_held.empty() || _handingOn)) {
        return false;
    }
    holdTap(window, tap);
    return true;
}

void KeyHold::holdTap(QWidget* window, QMouseEvent* tap) {
    const QPoint at = tap->position().toPoint();
    QWidget* tapped = window->childAt(at);
    if (makesTapsWait(tapped)) {
        // The layer is up for a write that the held keys wait for too: the
        // tap is meant for what it covers, once it goes.
        tapped->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QWidget* under = window->childAt(at);
        tapped->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        tapped = under;
    }
    auto held = std::make_unique<Held>();
    held->tapped = tapped ? tapped : window;
    held->local = held->tapped->mapFrom(window, at);
    held->tap.reset(tap->clone());
    if (const QWidget* meant = meaningOf(held->tapped, window)) {
        held->means = meant->property(kTapMeans).toString();
        held->partPath = widgetPathOf(meant, held->tapped);
    }
    held->path = widgetPathOf(window, held->tapped);
    _held.push_back(std::move(held));
}

bool KeyHold::_tapWaits(const Held& held) {
    // A layer that makes taps wait covers the place now (raised by a key
    // handed on before the tap, for its write): the tap waits for it.
    QPoint local;
    QWidget* tapped = _window ? _tapTarget(held, local) : nullptr;
    if (!tapped) {
        return false;
    }
    QWidget* now = _window->childAt(tapped->mapTo(_window, local));
    if (!makesTapsWait(now)) {
        return false;
    }
    _tapsWaitFor = now;
    _tapsWaitFor->installEventFilter(this);
    // A layer that goes with its screen ends the wait as well.
    connect(now, &QObject::destroyed, this, &KeyHold::_tapsGoOn, Qt::UniqueConnection);
    return true;
}

bool KeyHold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _tapsWaitFor && event->type() == QEvent::Hide) {
        _tapsWaitFor->removeEventFilter(this);
        disconnect(_tapsWaitFor, &QObject::destroyed, this, &KeyHold::_tapsGoOn);
        _tapsGoOn();
    }
    return false;
}

void KeyHold::_tapsGoOn() {
    _tapsWaitFor = nullptr;
    // Once whatever hid the layer has done its work.
    QTimer::singleShot(0, this, [this] { _handOn(); });
}

void KeyHold::discard() {
    _held.clear();
    _setNamesEntries(false);
    _reasons.clear();
    // Not found again while it goes.
    setObjectName(QString());
    deleteLater();
}

void KeyHold::_handOn() {
    if (_handingOn) {
        return;
    }
    QPointer<KeyHold> self(this);
    _handingOn = true;
    // One by one, each to whatever has the keys as it goes: a key handed on
    // may move them (a section key) or begin a reason again, and then the
    // rest wait for that.
    while (self && _window && !_held.empty() && _reasons.empty() && !_tapsWaitFor) {
        if (_held.front()->tap) {
            if (_tapWaits(*_held.front())) {
                break;
            }
            QPoint local;
            QWidget* tapped = _tapTarget(*_held.front(), local);
            if (!tapped && _waitsForTapTarget < kFocusTurns) {
                // A key handed on just put a page up: it is drawn a turn
                // later, and the rest wait for it.
                ++_waitsForTapTarget;
                _handingOn = false;
                QTimer::singleShot(0, this, [this] { _handOn(); });
                return;
            }
            _waitsForTapTarget = 0;
            std::unique_ptr<Held> next = std::move(_held.front());
            _held.erase(_held.begin());
            if (!tapped) {
                // What it meant is gone: whatever the keys after it make
                // lands where the cashier did not choose, and is named.
                _setNamesEntries(true);
                continue;
            }
            // To what it meant, as the window would hand it on.
            QMouseEvent tap(next->tap->type(), QPointF(local), tapped->mapToGlobal(QPointF(local)),
                            next->tap->button(), next->tap->buttons(), next->tap->modifiers());
            if (tap.type() == QEvent::MouseButtonPress &&
                (tapped->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
                tapped->setFocus(Qt::MouseFocusReason);
            }
            QCoreApplication::sendEvent(tapped, &tap);
            continue;
        }
        std::unique_ptr<Held> next = std::move(_held.front());
        _held.erase(_held.begin());
        QWidget* focused = QApplication::focusWidget();
        if ((!focused || layerOf(focused) != _window) && _waitsForFocus < kFocusTurns) {
            // A key handed on just changed the screen: its first field takes
            // the keys a turn later, and the rest wait for it.
            _held.insert(_held.begin(), std::move(next));
            ++_waitsForFocus;
            _handingOn = false;
            QTimer::singleShot(0, this, [this] { _handOn(); });
            return;
        }
        _waitsForFocus = 0;
        QWidget* target = focused && layerOf(focused) == _window ? focused : _window.data();
        KeyRoad::send(target, *next->key, next->reading);
    }
    if (!self) {
        return;
    }
    _handingOn = false;
    if (_held.empty()) {
        _setNamesEntries(false);
    }
    if (_held.empty() && _reasons.empty()) {
        _firstKeySeen = false;
        deleteLater();
        // Not found again while it goes.
        setObjectName(QString());
    }
    emit handedOn();
}

}  // namespace lumbrisk
