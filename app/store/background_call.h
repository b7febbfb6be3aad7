#pragma once

#include <QObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

// Runs `fn()` on a short-lived thread of its own and resumes the awaiting
// coroutine on its own thread (which needs a Qt event loop) with the result,
// or with the exception that `fn` threw. `fn` must not touch anything the
// awaiting thread changes meanwhile.
template <typename F>
class BackgroundCall {
public:
    using R = std::invoke_result_t<F>;
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    // Copies share one call: g++ 12 awaits a copy of a named awaiter.
    explicit BackgroundCall(F fn) : _state(std::make_shared<State>(std::move(fn))) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        State* state = _state.get();
        state->context = std::make_unique<QObject>();
        QObject* context = state->context.get();
        state->thread = std::thread([state, context, handle] {
            try {
                if constexpr (std::is_void_v<R>) {
                    state->fn();
                    state->value.emplace();
                } else {
                    state->value.emplace(state->fn());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    R await_resume() {
        _state->thread.join();
        _state->context.reset();
        if (_state->error) {
            std::rethrow_exception(_state->error);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*_state->value);
        }
    }

private:
    struct State {
        explicit State(F f) : fn(std::move(f)) {}
        ~State() {
            if (thread.joinable()) {
                thread.join();
            }
        }
        F fn;
        std::optional<Value> value;
        std::exception_ptr error;
        std::unique_ptr<QObject> context;
        std::thread thread;
    };
    std::shared_ptr<State> _state;
};

// The call as a task: `auto work = inBackground(fn); co_await work;`.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> inBackground(F fn) {
    BackgroundCall<F> call(std::move(fn));
    co_return co_await call;
}

}  // namespace lumbrisk
