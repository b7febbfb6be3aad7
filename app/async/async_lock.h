#pragma once

#include <QObject>
#include <coroutine>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

// An awaitable lock for coroutines on one thread: first come, first served,
// and not reentrant (a holder that asks again waits for itself). A release
// hands the lock straight to the longest waiter, whose coroutine resumes on
// the next turn of the event loop, so nobody can barge in between.
//
//     auto guard = co_await lock.lock();   // held until `guard` goes
class AsyncLock {
public:
    // Holds the lock; releasing happens when the guard is destroyed or
    // `unlock()` is called, whichever comes first.
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncLock* lock) : _lock(lock) {}
        Guard(Guard&& other) noexcept : _lock(std::exchange(other._lock, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                unlock();
                _lock = std::exchange(other._lock, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { unlock(); }

        void unlock() {
            if (_lock) {
                std::exchange(_lock, nullptr)->_release();
            }
        }
        bool ownsLock() const { return _lock != nullptr; }

    private:
        AsyncLock* _lock = nullptr;
    };

    class Awaiter {
    public:
        explicit Awaiter(AsyncLock* lock) : _lock(lock) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        Guard await_resume() noexcept { return Guard(_lock); }

    private:
        AsyncLock* _lock;
    };

    AsyncLock();
    ~AsyncLock();
    AsyncLock(const AsyncLock&) = delete;
    AsyncLock& operator=(const AsyncLock&) = delete;

    [[nodiscard]] Awaiter lock() { return Awaiter(this); }
    bool isLocked() const { return _locked; }
    std::size_t waiting() const { return _waiters.size(); }

    // Runs `fn()` (which gives a QCoro::Task) while holding the lock.
    template <typename F>
    auto synchronized(F fn) -> std::invoke_result_t<F> {
        auto guard = co_await lock();
        auto task = fn();
        co_return co_await task;
    }

private:
    void _release();

    bool _locked = false;
    std::deque<std::coroutine_handle<>> _waiters;
    // Lives on the lock's thread; hand-overs are posted to it, and dropped
    // with it when the lock goes.
    std::unique_ptr<QObject> _context;
};

}  // namespace lumbrisk
