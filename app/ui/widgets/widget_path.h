#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class QWidget;

namespace lumbrisk {

// Where a widget sits under a root, level by level: its class, its object
// name and its place among the siblings of that class and name. A part
// rebuilt in the same shape (a page redrawn after a change) holds the
// matching widget at the same path, so the focus can follow it.
struct WidgetPathStep {
    QByteArray className;
    QString objectName;
    int index = 0;
};
using WidgetPath = std::vector<WidgetPathStep>;

// The path of `widget` under `root`; empty when it is not inside `root`
// (or is `root` itself).
WidgetPath widgetPathOf(const QWidget* root, const QWidget* widget);

// The widget at `path` under `root`; nothing when the shape differs.
QWidget* widgetAtPath(QWidget* root, const WidgetPath& path);

// The widget of `root`'s window that holds the keys, or would once the
// window is active again (a dialog over it may have them now), when it is
// inside `root`; else nothing.
QWidget* focusedWidgetIn(QWidget* root);

// Gives the keys to `widget` when it is shown, enabled and takes the focus;
// true when it did.
bool focusIfAble(QWidget* widget);

}  // namespace lumbrisk
