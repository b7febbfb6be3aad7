#include "ui/widgets/key_kit.h"

#include <QAbstractButton>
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

void installMenuFirstItemActive() {
    static QPointer<MenuFirstItemActive> installed;
    installOnce(installed);
}

}  // namespace lumbrisk
