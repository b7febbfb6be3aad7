#pragma once

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include "ui/widgets/dialog_layer.h"

namespace lumbrisk::testing {

// What a person sees as windows now: each top-level widget, and after it each
// dialog drawn inside it (dialogs are drawn in their window, not windows of
// their own), bottom first.
inline QWidgetList shownLayers() {
    QWidgetList layers;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        layers.push_back(top);
        for (QDialog* dialog : top->findChildren<QDialog*>()) {
            if (isDrawnDialog(dialog)) {
                layers.push_back(dialog);
            }
        }
    }
    return layers;
}

// The dialog that answers now: the top dialog drawn in the active window (or
// an application-modal one); none when the window itself has the keys.
inline QWidget* answeringDialog() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    QWidget* active = QApplication::activeWindow();
    return active ? dialogAnsweringOver(active) : nullptr;
}

// Whether `dialog` was opened from `from` or a widget inside it, or from a
// dialog opened so (a dialog drawn in its window is the window's child, not
// its opener's).
inline bool openedWithin(const QWidget* dialog, const QWidget* from) {
    const QWidget* opener = isDrawnDialog(dialog) ? openerOf(dialog) : dialog->parentWidget();
    for (int depth = 0; opener && depth < 16; ++depth) {
        if (opener == from || from->isAncestorOf(opener)) {
            return true;
        }
        const QWidget* layer = layerOf(opener);
        opener = isDrawnDialog(layer) ? openerOf(layer) : nullptr;
    }
    return false;
}

// The dialogs named `name` (any, when empty) opened from `from` or from a
// widget inside it, drawn in their window or not shown yet.
template <typename T = QDialog>
QList<T*> dialogsFrom(const QWidget* from, const QString& name = QString()) {
    QList<T*> found;
    for (QWidget* layer : shownLayers()) {
        auto* dialog = qobject_cast<T*>(layer);
        if (dialog && isDrawnDialog(dialog) && (name.isEmpty() || dialog->objectName() == name) &&
            openedWithin(dialog, from)) {
            found.push_back(dialog);
        }
    }
    for (T* child : from->template findChildren<T*>(name)) {
        if (!found.contains(child)) {
            found.push_back(child);
        }
    }
    return found;
}

template <typename T = QDialog>
T* dialogFrom(const QWidget* from, const QString& name = QString()) {
    const QList<T*> found = dialogsFrom<T>(from, name);
    return found.isEmpty() ? nullptr : found.front();
}

}  // namespace lumbrisk::testing
