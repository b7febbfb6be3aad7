#include "ui/widgets/key_questions.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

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
    QWidget* under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!under) {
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
}

}  // namespace lumbrisk
