#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

namespace async_detail {
// Logs an error that reached the top of a detached task, and stops a debug
// build there: such an error is a fault of the code, not of the input.
void reportUnhandled(std::exception_ptr error) noexcept;
// The error's own text, or "unknown error".
std::string errorText(std::exception_ptr error);

template <typename T>
QCoro::Task<void> runDetached(QCoro::Task<T> task,
                              std::function<void(std::exception_ptr)> onError) {
    try {
        co_await task;
    } catch (...) {
        auto error = std::current_exception();
        if (!onError) {
            reportUnhandled(error);
            co_return;
        }
        try {
            onError(error);
        } catch (...) {
            reportUnhandled(std::current_exception());
        }
    }
}
}  // namespace async_detail

// Starts `task`, which nobody awaits, and lets it run to its end. An error it
// throws goes to `onError` (for example to show it); without `onError`, or
// when `onError` throws itself, the error is a fault: it is logged, and a
// debug build stops there. Nothing reaches the event loop or ends the
// process. The task may outlive its caller: it must own what it uses, and a
// coroutine that resumes after its screen may be gone checks a QPointer first.
template <typename T>
void detach(QCoro::Task<T> task, std::function<void(std::exception_ptr)> onError = {}) {
    // QCoro keeps a started coroutine alive until it ends, even when its
    // task object goes.
    async_detail::runDetached(std::move(task), std::move(onError));
}

}  // namespace lumbrisk
