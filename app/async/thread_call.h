#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

// What a call that gives nothing answers when it finished in time.
template <typename R>
using CallValue = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

enum class CallThread {
    // A thread of the program's worker pool (not Qt's global pool, which
    // QtGui keeps for its paints): short work of bounded length.
    pool,
    // A thread of its own that nobody waits to join: calls that may hang
    // (a spooler or a printer list that never answers).
    own,
};

// Where a call's work is started: it takes the job and runs it once on some
// other thread (a pool, a thread of its own, a worker's queue).
using CallStarter = std::function<void(std::function<void()> job)>;

namespace async_detail {

void startOnPool(std::function<void()> job);
void startOnOwnThread(std::function<void()> job);
CallStarter starterFor(CallThread where);

template <typename F>
struct CallState {
    using R = std::invoke_result_t<F&>;
    explicit CallState(F f) : fn(std::move(f)) {}
    std::optional<F> fn;
    std::optional<CallValue<R>> value;
    std::exception_ptr error;
    // Lives on the awaiting thread: the thread posts the resumption to it,
    // the time limit runs on it, and it goes (deleteLater) once the thread
    // has answered. Awaiting thread only.
    QObject* relay = nullptr;
    // When set, the caller resumes only while this lives (see onExecutor).
    std::optional<std::weak_ptr<const void>> owner;
    std::coroutine_handle<> handle;
    bool finished = false;  // awaiting thread only
    bool resumed = false;   // awaiting thread only
};

// The awaitable of one call. Copies share the call: g++ 12 awaits a copy of
// a named awaiter.
template <typename F>
class ThreadCall {
public:
    using R = std::invoke_result_t<F&>;

    ThreadCall(F fn, CallStarter start, std::optional<std::chrono::milliseconds> limit,
               std::optional<std::weak_ptr<const void>> owner = std::nullopt)
        : _state(std::make_shared<CallState<F>>(std::move(fn))),
          _start(std::move(start)),
          _limit(limit) {
        _state->owner = std::move(owner);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        auto state = _state;
        state->handle = handle;
        state->relay = new QObject;
        QObject* relay = state->relay;
        if (_limit) {
            // A coarse timer may fire up to 5% early: the limit is a promise.
            QTimer::singleShot(*_limit, Qt::PreciseTimer, relay, [state] {
                if (!std::exchange(state->resumed, true)) {
                    state->handle.resume();
                }
            });
        }
        auto job = [state]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    (*state->fn)();
                    state->value.emplace();
                } else {
                    state->value.emplace((*state->fn)());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            // The work's captures (buffers, copies) go here, not on the
            // awaiting thread.
            state->fn.reset();
            QObject* target = state->relay;
            QMetaObject::invokeMethod(
                target,
                [state = std::move(state)] {
                    state->finished = true;
                    // Runs inside the relay's own event: it goes later.
                    std::exchange(state->relay, nullptr)->deleteLater();
                    if (state->owner && state->owner->expired()) {
                        return;  // its owner went: the caller stays suspended for good
                    }
                    if (!std::exchange(state->resumed, true)) {
                        state->handle.resume();
                    }
                },
                Qt::QueuedConnection);
        };
        _start(std::move(job));
    }

    // With a limit: nothing when the limit ran out first.
    std::optional<CallValue<R>> resumeLimited() {
        if (!_state->finished) {
            return std::nullopt;
        }
        return resumeValue();
    }

    CallValue<R> resumeValue() {
        if (_state->error) {
            std::rethrow_exception(_state->error);
        }
        return std::move(*_state->value);
    }

    void await_resume() const noexcept {}

private:
    std::shared_ptr<CallState<F>> _state;
    CallStarter _start;
    std::optional<std::chrono::milliseconds> _limit;
};

// onExecutor's coroutine; `owner` as there.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> callThrough(CallStarter start, F fn,
                                                  std::optional<std::weak_ptr<const void>> owner) {
    using R = std::invoke_result_t<F&>;
    ThreadCall<F> call(std::move(fn), std::move(start), std::nullopt, std::move(owner));
    co_await call;
    if constexpr (std::is_void_v<R>) {
        call.resumeValue();
    } else {
        co_return call.resumeValue();
    }
}

}  // namespace async_detail

// Runs `fn()` through `start` (for example a worker's own queue) and resumes
// the calling coroutine on its own thread (which runs a Qt event loop) with
// the result, or with the exception that `fn` threw.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> onExecutor(CallStarter start, F fn) {
    return async_detail::callThrough(std::move(start), std::move(fn), std::nullopt);
}

// The same for the object `owner` whose worker runs `fn`: the caller resumes
// only while `owner` lives. An owner that ends its worker and goes leaves
// every caller still waiting on it suspended for good, so none resumes into
// an object that went with it. The owner lets go on the callers' thread,
// once its worker has joined.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> onExecutor(CallStarter start, F fn,
                                                 std::weak_ptr<const void> owner) {
    return async_detail::callThrough(std::move(start), std::move(fn),
                                     std::optional<std::weak_ptr<const void>>(std::move(owner)));
}

// Runs `fn()` on a pool thread and resumes the calling coroutine on its own
// thread (which runs a Qt event loop) with the result, or with the exception
// that `fn` threw. `fn` runs on another thread: it must own what it uses (take
// arguments by value) and touch nothing the calling thread changes meanwhile.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> onWorker(F fn) {
    return onExecutor(async_detail::starterFor(CallThread::pool), std::move(fn));
}

// Lets `value` go on a pool thread, so freeing a large list or index is no
// pause of the calling thread. Nobody waits for it: what `value` holds must
// be safe to free there (shared immutable records, containers it owns).
template <typename T>
void releaseOnWorker(T value) {
    auto held = std::make_shared<T>(std::move(value));
    async_detail::startOnPool([held = std::move(held)]() mutable { held.reset(); });
}

// Runs `fn()` on a thread of the chosen kind and waits at most `limit`:
// nothing when the limit ran out first. The thread then goes on to its end and
// its answer (result or exception) is dropped; it keeps what `fn` owns alive
// until then, so `fn` may outlive the caller and whoever made it.
template <typename F>
QCoro::Task<std::optional<CallValue<std::invoke_result_t<F&>>>> onThreadWithin(
    F fn, std::chrono::milliseconds limit, CallThread where) {
    async_detail::ThreadCall<F> call(std::move(fn), async_detail::starterFor(where), limit);
    co_await call;
    co_return call.resumeLimited();
}

// A worker call with a time limit.
template <typename F>
QCoro::Task<std::optional<CallValue<std::invoke_result_t<F&>>>> onWorker(
    F fn, std::chrono::milliseconds limit) {
    return onThreadWithin(std::move(fn), limit, CallThread::pool);
}

// A call that may hang, on a thread of its own, with a time limit.
template <typename F>
QCoro::Task<std::optional<CallValue<std::invoke_result_t<F&>>>> onOwnThread(
    F fn, std::chrono::milliseconds limit) {
    return onThreadWithin(std::move(fn), limit, CallThread::own);
}

}  // namespace lumbrisk
