/*
 * Passes one lock from coroutine to coroutine: a free lock is taken in `await_ready` without
 * suspending, a taken one queues the caller's handle, and a release either clears the flag or
 * posts the front waiter's resumption.
 */
#include "async/async_lock.h"

#include "async/completion.h"

namespace lumbrisk {

AsyncLock::AsyncLock() : _context(std::make_unique<QObject>()) {}

AsyncLock::~AsyncLock() = default;

bool AsyncLock::Awaiter::await_ready() noexcept {
    if (_lock->_locked) {
        return false;
    }
    _lock->_locked = true;
    return true;
}

void AsyncLock::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    _lock->_waiters.push_back(handle);
}

void AsyncLock::_release() {
    if (_waiters.empty()) {
        _locked = false;
        return;
    }
    // The lock stays taken: it now belongs to the first waiter.
    const auto next = _waiters.front();
    _waiters.pop_front();
    async_detail::resumeLater(_context.get(), next);
}

}  // namespace lumbrisk
