#pragma once

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "account/security_service.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "startup/app_context.h"

#include "support/task_runner.h"

namespace lumbrisk::testing {

// Keeps a running task's value in `out` once it completes, without waiting
// for it. (A coroutine lambda's captures would die with the lambda object.)
template <typename T>
QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>& out) {
    out.emplace(co_await std::move(task));
}

inline QCoro::Task<void> markDone(QCoro::Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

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

// Holds fake service calls until released, to look at a screen while busy.
class Gate {
public:
    void hold() { _holding = true; }
    void release() {
        _holding = false;
        std::vector<std::coroutine_handle<>> waiting;
        waiting.swap(_waiting);
        for (std::coroutine_handle<> handle : waiting) {
            QTimer::singleShot(0, [handle] { handle.resume(); });
        }
    }
    bool holding() const { return _holding; }
    std::size_t waiting() const { return _waiting.size(); }

    auto wait() {
        struct Awaiter {
            Gate* gate;
            bool await_ready() const noexcept { return !gate->_holding; }
            void await_suspend(std::coroutine_handle<> handle) { gate->_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool _holding = false;
    std::vector<std::coroutine_handle<>> _waiting;
};

}  // namespace lumbrisk::testing
