#include "ui/widgets/key_kit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace lumbrisk {

namespace {

constexpr const char* kGuardedProperty = "enterOnlyOnChosenButtons";
constexpr const char* kChosenProperty = "chosenByUser";

class EnterClicksFocusedButton final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn) {
            _noteChoice(watched, static_cast<QFocusEvent*>(event)->reason());
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus()) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isPlainEnter(*key)) {
            return false;
        }
        const QWidget* window = button->window();
        if (window && window->property(kGuardedProperty).toBool() &&
            !button->property(kChosenProperty).toBool()) {
            return false;
        }
        if (type == QEvent::ShortcutOverride) {
            // The focused button takes the key before any window shortcut.
            event->accept();
            return true;
        }
        // Space clicks on release and never repeats; a held Enter clicks once.
        if (!key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }

private:
    static void _noteChoice(QObject* watched, Qt::FocusReason reason) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::MouseFocusReason)) {
            button->setProperty(kChosenProperty, true);
        }
    }
};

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

class RowKeys final : public QObject {
public:
    RowKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
            std::function<void(const QModelIndex&)> remove)
        : QObject(view), _view(view), _choose(std::move(choose)), _remove(std::move(remove)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched != _view || (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = _view->currentIndex();
        const auto* action = _actionFor(*key);
        if (!action || !*action || !current.isValid()) {
            return false;
        }
        if (type == QEvent::ShortcutOverride) {
            // The row takes its key before any window shortcut.
            event->accept();
            return true;
        }
        if (!key->isAutoRepeat()) {
            // A copy: the action may close the view's dialog and this watch
            // with it.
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
    static QPointer<EnterClicksFocusedButton> installed;
    installOnce(installed);
}

void takeEnterOnlyOnChosenButtons(QWidget* dialog) {
    if (dialog) {
        dialog->setProperty(kGuardedProperty, true);
    }
}

void answerRowKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
                   std::function<void(const QModelIndex&)> remove) {
    if (view) {
        view->installEventFilter(new RowKeys(view, std::move(choose), std::move(remove)));
    }
}

void installMenuFirstItemActive() {
    static QPointer<MenuFirstItemActive> installed;
    installOnce(installed);
}

KeyHold::KeyHold(QWidget* window, std::function<void()> onFirstKey)
    : _window(window), _onFirstKey(std::move(onFirstKey)) {
    qApp->installEventFilter(this);
}

KeyHold::~KeyHold() {
    release();
}

bool KeyHold::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    auto* target = qobject_cast<QWidget*>(watched);
    if (!_window || !target || target->window() != _window) {
        return QObject::eventFilter(watched, event);
    }
    // A shortcut of the screen going away must not fire either.
    if (type != QEvent::ShortcutOverride) {
        _keys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event)->clone()));
        if (_keys.size() == 1 && _onFirstKey) {
            // The call may hand this very key on: nothing here is touched
            // after it.
            const std::function<void()> call = _onFirstKey;
            call();
        }
    }
    event->accept();
    return true;
}

void KeyHold::discard() {
    _keys.clear();
    release();
}

void KeyHold::release() {
    if (!_holding) {
        return;
    }
    _holding = false;
    qApp->removeEventFilter(this);

    // Sent one by one, so a key the new screen gets meanwhile from the window
    // system cannot pass the ones held before it.
    for (const auto& key : _keys) {
        if (!_window) {
            break;
        }
        QWidget* focused = QApplication::focusWidget();
        QWidget* target = focused && focused->window() == _window ? focused : _window.data();
        std::unique_ptr<QKeyEvent> copy(key->clone());
        QCoreApplication::sendEvent(target, copy.get());
    }
    _keys.clear();
}

}  // namespace lumbrisk
