#include "ui/widgets/key_questions.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

namespace {

constexpr const char* kKeepsKeysOfWindowBelow = "dialogKeepingKeys";

// The dialog shown keeping the keys of `window` (directly over it), if any.
QDialog* keepingKeysOver(const QWidget* window) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog != window && dialog->isVisible() &&
            dialog->property(kKeepsKeysOfWindowBelow).toBool() && dialog->parentWidget() &&
            dialog->parentWidget()->window() == window) {
            return dialog;
        }
    }
    return nullptr;
}

// What a modal dialog keeps from the window under it besides the keys and
// the taps (which the road takes): the wheel, the pointer's moves and what
// they drive (hover, drags), and touches.
bool blockedUnderDialog(QEvent::Type type) {
    switch (type) {
        case QEvent::Wheel:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

// Watches the window under a dialog while the dialog shows; goes with it.
class PointerBlock final : public QObject {
public:
    PointerBlock(QDialog* dialog, QWindow* under) : QObject(dialog), _dialog(dialog) {
        setObjectName(QStringLiteral("pointerBlockUnderDialog"));
        under->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return _dialog && _dialog->isVisible() && blockedUnderDialog(event->type());
    }

private:
    QPointer<QDialog> _dialog;
};

}  // namespace

QWidget* dialogAnsweringOver(const QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* top = modal && modal->isVisible() ? modal : nullptr;
    const QWidget* from = top ? top : window ? window->window() : nullptr;
    // Up the chain: a dialog opened from a dialog is over it.
    for (int depth = 0; from && depth < 16; ++depth) {
        QDialog* above = keepingKeysOver(from);
        if (!above) {
            break;
        }
        top = above;
        from = above;
    }
    return top;
}

void showKeepingKeys(QDialog* dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        // The platform's own chooser would block the window under it.
        files->setOption(QFileDialog::DontUseNativeDialog, true);
    }
    if (!dialog->parentWidget()) {
        // Asked without a parent: over the window the user works in, as its
        // dialog (so it keeps that window's keys too).
        QWidget* active = QApplication::activeWindow();
        if (active && active != dialog) {
            dialog->setParent(active, dialog->windowFlags() | Qt::Dialog);
        }
    }
    QWidget* under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!under) {
        // No window to keep yet (before the first screen shows).
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        return;
    }
    dialog->setProperty(kKeepsKeysOfWindowBelow, true);
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    const QPointer<QDialog> shown(dialog);
    KeyRoad::add(
        KeyStage::questionAbove, "questionAbove", under,
        [shown, under](KeyVisit& visit) {
            if (!shown || !shown->isVisible() || visit.window != under) {
                return false;
            }
            if (visit.firstStop) {
                // Where the dialog puts the keys as it takes them: its first
                // field, unless it chose a control of its own.
                if (!shown->focusWidget()) {
                    focusFirstField(shown);
                }
                QWidget* target = shown->focusWidget() ? shown->focusWidget() : shown.data();
                KeyRoad::send(target, *visit.event, visit.reading);
            }
            return true;
        },
        KeyReach::window, dialog);
    KeyRoad::addTapHold(
        under, [shown](QWidget*, QMouseEvent*) { return shown && shown->isVisible(); }, dialog);
    if (QWindow* handle = under->windowHandle()) {
        new PointerBlock(dialog, handle);
    }
}

}  // namespace lumbrisk
