#include "ui/widgets/key_kit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

namespace {

constexpr const char* kGuardedProperty = "enterOnlyOnChosenButtons";
constexpr const char* kChosenProperty = "chosenByUser";

// Notes which buttons the user chose (Tab, Shift+Tab or the mouse): a
// dialog that settles money lets only those take Enter. It watches the focus
// only; the Enter itself takes the key road.
class ChosenButtonWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (button && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                           reason == Qt::MouseFocusReason)) {
                button->setProperty(kChosenProperty, true);
            }
        }
        return false;
    }
};

bool clickFocusedButtonOnEnter(KeyVisit& visit) {
    auto* button = qobject_cast<QAbstractButton*>(visit.receiver);
    if (!button || !button->hasFocus() || !isPlainEnter(*visit.event) ||
        visit.type() == QEvent::KeyRelease) {
        return false;
    }
    const QWidget* window = button->window();
    if (window && window->property(kGuardedProperty).toBool() &&
        !button->property(kChosenProperty).toBool()) {
        return false;
    }
    // On the shortcut check the focused button takes the key before any
    // window shortcut. Space clicks on release and never repeats; a held
    // Enter clicks once.
    if (visit.isPress() && !visit.event->isAutoRepeat()) {
        button->click();
    }
    return true;
}

QAction* firstActive(const QMenu& menu) {
    const auto actions = menu.actions();
    for (QAction* action : actions) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            return action;
        }
    }
    return nullptr;
}

class MenuFirstItemActive final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* menu = qobject_cast<QMenu*>(watched);
            if (menu && !menu->activeAction()) {
                if (QAction* first = firstActive(*menu)) {
                    menu->setActiveAction(first);
                }
            }
        }
        return false;
    }
};

// What a view's rows do on their keys; found on the view by the road's row
// stage.
class RowKeys final : public QObject {
public:
    RowKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
            std::function<void(const QModelIndex&)> remove)
        : QObject(view), _view(view), _choose(std::move(choose)), _remove(std::move(remove)) {
        setObjectName(QStringLiteral("rowKeys"));
    }

    bool handle(KeyVisit& visit) const {
        const QEvent::Type type = visit.type();
        if (visit.receiver != _view || type == QEvent::KeyRelease) {
            return false;
        }
        const QModelIndex current = _view->currentIndex();
        const auto* action = _actionFor(*visit.event);
        if (!action || !*action || !current.isValid()) {
            return false;
        }
        // On the shortcut check the row takes its key before any window
        // shortcut.
        if (type == QEvent::KeyPress && !visit.event->isAutoRepeat()) {
            // A copy: the action may close the view's dialog and this with it.
            const std::function<void(const QModelIndex&)> run = *action;
            run(current);
        }
        return true;
    }

private:
    const std::function<void(const QModelIndex&)>* _actionFor(const QKeyEvent& key) const {
        const Qt::KeyboardModifiers held =
            key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (held != Qt::NoModifier) {
            return nullptr;
        }
        switch (key.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                return &_choose;
            case Qt::Key_Delete:
                return &_remove;
            default:
                return nullptr;
        }
    }

    QAbstractItemView* _view;
    std::function<void(const QModelIndex&)> _choose;
    std::function<void(const QModelIndex&)> _remove;
};

// The road's row stage, the same in every window, added once.
void addRowStage() {
    static QPointer<QObject> rows;
    if (!rows && qApp) {
        rows = new QObject(qApp);
        KeyRoad::addEverywhere(KeyStage::focusedRow, "rows", rows, [](KeyVisit& visit) {
            const auto* keys = visit.receiver->findChild<RowKeys*>(QStringLiteral("rowKeys"),
                                                                   Qt::FindDirectChildrenOnly);
            return keys && keys->handle(visit);
        });
    }
}

template <typename Filter>
void installOnce(QPointer<Filter>& installed) {
    if (installed || !qApp) {
        return;
    }
    installed = new Filter(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace

bool isPlainEnter(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier)) == Qt::NoModifier;
}

void installEnterClicksFocusedButton() {
    static QPointer<ChosenButtonWatch> installed;
    if (installed || !qApp) {
        return;
    }
    installOnce(installed);
    KeyRoad::addEverywhere(KeyStage::buttonEnter, "buttonEnter", installed,
                           clickFocusedButtonOnEnter);
}

void takeEnterOnlyOnChosenButtons(QWidget* dialog) {
    if (dialog) {
        dialog->setProperty(kGuardedProperty, true);
    }
}

void answerRowKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
                   std::function<void(const QModelIndex&)> remove) {
    if (view) {
        addRowStage();
        delete view->findChild<RowKeys*>(QStringLiteral("rowKeys"), Qt::FindDirectChildrenOnly);
        new RowKeys(view, std::move(choose), std::move(remove));
    }
}

void highlightKeyedRow(QListWidget* list) {
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (item && list->hasFocus() && list->selectedItems().isEmpty()) {
        item->setSelected(true);
    }
}

void installMenuFirstItemActive() {
    static QPointer<MenuFirstItemActive> installed;
    installOnce(installed);
}

namespace {

constexpr const char* kKeepsKeysOfWindowBelow = "questionKeepingKeys";

}  // namespace

QDialog* questionKeepingKeysOver(const QWidget* window) {
    if (!window) {
        return nullptr;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* question = qobject_cast<QDialog*>(top);
        if (question && question->isVisible() &&
            question->property(kKeepsKeysOfWindowBelow).toBool() && question->parentWidget() &&
            question->parentWidget()->window() == window->window()) {
            return question;
        }
    }
    return nullptr;
}

void showQuestionKeepingKeys(QDialog* question) {
    QWidget* under = question->parentWidget() ? question->parentWidget()->window() : nullptr;
    question->setProperty(kKeepsKeysOfWindowBelow, true);
    question->setWindowModality(Qt::NonModal);
    question->show();
    question->raise();
    question->activateWindow();
    if (!under) {
        return;
    }
    const QPointer<QDialog> shown(question);
    KeyRoad::add(
        KeyStage::questionAbove, "questionAbove", under,
        [shown, under](KeyVisit& visit) {
            if (!shown || !shown->isVisible() || visit.window != under) {
                return false;
            }
            if (visit.firstStop) {
                // Where the question puts the keys as it takes them: its
                // first field, unless it chose a control of its own.
                if (!shown->focusWidget()) {
                    focusFirstField(shown);
                }
                QWidget* target = shown->focusWidget() ? shown->focusWidget() : shown.data();
                KeyRoad::send(target, *visit.event, visit.reading);
            }
            return true;
        },
        KeyReach::window, question);
    KeyRoad::addTapHold(
        under, [shown](QWidget*, QMouseEvent*) { return shown && shown->isVisible(); }, question);
}

// A key or a tap held, as it came. A tap keeps the widget it landed on and
// where on it it landed.
struct KeyHold::Held {
    std::unique_ptr<QKeyEvent> key;
    KeyReading reading;
    std::unique_ptr<QMouseEvent> tap;
    QPointer<QWidget> tapped;
    QPoint local;
};

KeyHold::KeyHold(QWidget* window) : QObject(window), _window(window) {
    setObjectName(QStringLiteral("keyHold"));
    KeyRoad::add(
        KeyStage::openingHold, "keyHold", window, [this](KeyVisit& visit) { return _take(visit); },
        KeyReach::window, this);
    KeyRoad::addTapHold(
        window, [this](QWidget* top, QMouseEvent* tap) { return _takeTap(top, tap); }, this);
}

KeyHold::~KeyHold() = default;

KeyHold& KeyHold::begin(QWidget* window, HoldReason reason, QObject* owner) {
    QWidget* top = window->window();
    auto* hold = top->findChild<KeyHold*>(QStringLiteral("keyHold"), Qt::FindDirectChildrenOnly);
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
    if (!window) {
        return nullptr;
    }
    auto* hold = window->window()->findChild<KeyHold*>(QStringLiteral("keyHold"),
                                                       Qt::FindDirectChildrenOnly);
    return hold && hold->_holding() ? hold : nullptr;
}

bool KeyHold::_holding() const {
    return std::any_of(_reasons.begin(), _reasons.end(),
                       [](const Reason& each) { return !each.owner.isNull(); }) ||
           !_held.empty();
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
    _held.push_back(std::move(held));
    return true;
}

bool KeyHold::_tapWaits(const Held& held) {
    // A layer that makes taps wait covers the place now (raised by a key
    // handed on before the tap, for its write): the tap waits for it.
    QWidget* tapped = held.tapped;
    if (!tapped || !_window) {
        return false;
    }
    QWidget* now = _window->childAt(tapped->mapTo(_window, held.local));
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
            std::unique_ptr<Held> next = std::move(_held.front());
            _held.erase(_held.begin());
            // To what was tapped, as the window would hand it on; a control
            // that went or hid meanwhile takes nothing.
            QWidget* tapped = next->tapped;
            if (tapped && tapped->isVisible()) {
                QMouseEvent tap(next->tap->type(), QPointF(next->local),
                                next->tap->globalPosition(), next->tap->button(),
                                next->tap->buttons(), next->tap->modifiers());
                if (tap.type() == QEvent::MouseButtonPress &&
                    (tapped->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
                    tapped->setFocus(Qt::MouseFocusReason);
                }
                QCoreApplication::sendEvent(tapped, &tap);
            }
            continue;
        }
        std::unique_ptr<Held> next = std::move(_held.front());
        _held.erase(_held.begin());
        QWidget* focused = QApplication::focusWidget();
        if ((!focused || focused->window() != _window) && _waitsForFocus < kFocusTurns) {
            // A key handed on just changed the screen: its first field takes
            // the keys a turn later, and the rest wait for it.
            _held.insert(_held.begin(), std::move(next));
            ++_waitsForFocus;
            _handingOn = false;
            QTimer::singleShot(0, this, [this] { _handOn(); });
            return;
        }
        _waitsForFocus = 0;
        QWidget* target = focused && focused->window() == _window ? focused : _window.data();
        KeyRoad::send(target, *next->key, next->reading);
    }
    if (!self) {
        return;
    }
    _handingOn = false;
    if (_held.empty() && _reasons.empty()) {
        _firstKeySeen = false;
        deleteLater();
        // Not found again while it goes.
        setObjectName(QString());
    }
}

}  // namespace lumbrisk
