/*
 * Records a widget's place under a root as a list of steps and walks such a list back down to a
 * widget, holding no pointers in between. Both directions count siblings in children() order
 * through the same filter, so a change to one must be made in the other. The focus helpers can
 * supply the widget to record and give the keys to the one found again.
 */
#include "ui/widgets/widget_path.h"

#include <QWidget>
#include <algorithm>

namespace lumbrisk {
namespace {

bool sameKind(const QWidget* widget, const WidgetPathStep& step) {
    return widget->metaObject()->className() == step.className &&
           widget->objectName() == step.objectName;
}

}  // namespace

WidgetPath widgetPathOf(const QWidget* root, const QWidget* widget) {
    WidgetPath path;
    if (!root || !widget || widget == root || !root->isAncestorOf(widget)) {
        return path;
    }
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        WidgetPathStep step{w->metaObject()->className(), w->objectName(), 0};
        // Only matches ahead of w count: the second of two unnamed QPushButtons gets index 1.
        for (const QObject* sibling : w->parentWidget()->children()) {
            if (sibling == w) {
                break;
            }
            const auto* other = qobject_cast<const QWidget*>(sibling);
            if (other && !other->isWindow() && sameKind(other, step)) {
                ++step.index;
            }
        }
        path.push_back(std::move(step));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

QWidget* widgetAtPath(QWidget* root, const WidgetPath& path) {
    if (!root || path.empty()) {
        return nullptr;
    }
    QWidget* at = root;
    for (const WidgetPathStep& step : path) {
        QWidget* found = nullptr;
        int index = 0;
        for (QObject* child : at->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget->isWindow() || !sameKind(widget, step)) {
                continue;
            }
            // Compares before counting, so index 1 passes over the first match and takes the
            // second.
            if (index++ == step.index) {
                found = widget;
                break;
            }
        }
        if (!found) {
            return nullptr;
        }
        at = found;
    }
    return at;
}

QWidget* focusedWidgetIn(QWidget* root) {
    if (!root) {
        return nullptr;
    }
    QWidget* focused = root->window()->focusWidget();
    return focused && root->isAncestorOf(focused) ? focused : nullptr;
}

bool focusIfAble(QWidget* widget) {
    if (!widget || !widget->isVisible() || !widget->isEnabled() ||
        widget->focusPolicy() == Qt::NoFocus) {
        return false;
    }
    // In an inactive window the focus takes effect only once that window becomes active.
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace lumbrisk
