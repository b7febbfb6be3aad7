/*
 * Keeps the flag and the waiting handles in a state that the copies and the suspended waiters
 * share.
 */
#include "async/completion.h"

namespace lumbrisk {

Completion::Completion() : _state(std::make_shared<State>()) {}

void Completion::complete() {
    if (_state->done) {
        return;
    }
    // Set before the waiters are posted: a later `wait()` then returns without suspending, and a
    // second `complete()` does nothing.
    _state->done = true;
    for (const auto handle : std::exchange(_state->waiters, {})) {
        async_detail::resumeLater(_state->relay.get(), handle);
    }
}

QCoro::Task<void> Completion::wait() const {
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    // A waiting coroutine keeps the state, and with it the relay, alive.
    Awaiter awaiter{_state};
    co_await awaiter;
}

}  // namespace lumbrisk
