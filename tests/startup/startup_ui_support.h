/*
 * Gives startup UI tests a set of program services rooted in a temporary directory, and lookups
 * that find widgets and dialogs by object name. The lookups count only what is visible, and
 * waitForDialog repeats openDialog until it finds one or the time runs out.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <filesystem>
#include <memory>

#include "account/security_service.h"
#include "controller_support.h"
#include "startup/entry/app_services.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {

// The program's services over a temporary settings folder.
class TempStores {
public:
    TempStores();
    ~TempStores();
    AppContext& app() { return _services->context(); }
    SettingsStore& settings() { return app().settings; }
    SecurityService& security() { return app().security; }
    std::filesystem::path folder() const { return _dir.path().toStdString(); }

private:
    // Declared before _services: the constructor needs its path, and the directory must outlast
    // the services that use it.
    QTemporaryDir _dir;
    std::unique_ptr<AppServices> _services;
};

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
    for (QWidget* w : lumbrisk::testing::shownLayers()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && d->objectName() == name) {
            return d;
        }
    }
    return nullptr;
}

// Gives null when no such dialog shows within timeoutMs; the wait's own result is dropped because
// the pointer already tells it.
template <typename T = QDialog>
T* waitForDialog(const QString& name, int timeoutMs = 3000) {
    T* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = openDialog<T>(name)) != nullptr; }, timeoutMs);
    return found;
}

}  // namespace lumbrisk::testing
