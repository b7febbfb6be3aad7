#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <QCoro/QCoroTask>

namespace lumbrisk::testing {

// Runs the event loop until `task` finishes and gives its result, or rethrows
// what it threw. (QCoro::waitFor alone never returns when the task throws.)
// Fails after 60 s rather than hanging the run.
template <typename T>
T run(QCoro::Task<T> task) {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto wait = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                value.emplace(true);
            } else {
                value.emplace(co_await task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto waiting = wait();
    if (!done) {
        // A timer of this call's own, gone when it returns: a single shot
        // armed on the loop stayed registered for its whole minute, and a
        // long run of calls piled up thousands of them, slowing every timer
        // Qt inserts after.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(std::chrono::seconds(60));
        loop.exec();
    }
    if (!done) {
        throw std::runtime_error("The task did not finish within 60 s.");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

}  // namespace lumbrisk::testing
