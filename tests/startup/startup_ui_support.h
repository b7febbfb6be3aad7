#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "controller_support.h"

namespace lumbrisk::testing {

// The first visible widget of that name under `root`.
template <typename T = QWidget>
T* findVisible(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// The visible top-level dialog of that name.
template <typename T = QDialog>
T* openDialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && d->objectName() == name) {
            return d;
        }
    }
    return nullptr;
}

template <typename T = QDialog>
T* waitForDialog(const QString& name, int timeoutMs = 3000) {
    T* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = openDialog<T>(name)) != nullptr; }, timeoutMs);
    return found;
}

}  // namespace lumbrisk::testing
