#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace lumbrisk::year {

// Runs the event loop until `task` ends; its result, or what it threw.
//
// Unlike the tests' runner it arms no guard timer: a year makes about a
// million such calls, and a pile of pending 60 s timers slows every later
// timer Qt inserts. The test command's time limit guards a hang instead.
template <typename T>
T settle(QCoro::Task<T> task) {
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
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

}  // namespace lumbrisk::year
