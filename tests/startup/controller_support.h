#pragma once

#include <QTemporaryDir>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "platform/secret_store.h"
#include "platform/settings_store.h"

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

// Settings and secret stores in a temporary folder, installed as the
// process-wide ones for the lifetime of the object.
class TempStores {
public:
    TempStores();
    ~TempStores();
    SettingsStore& settings() { return *_settings; }
    std::filesystem::path folder() const { return _dir.path().toStdString(); }

private:
    QTemporaryDir _dir;
    std::unique_ptr<SettingsStore> _settings;
    std::unique_ptr<SecretStore> _secrets;
};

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
