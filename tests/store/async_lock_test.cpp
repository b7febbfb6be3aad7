/*
 * Checks that a lock awaited by coroutines is granted in request order, stays taken while a
 * hand-over is pending, refuses its own holder a second turn, and is released when a guarded body
 * throws. A task here runs as soon as it is called, up to its first suspension, so the order of
 * the calls is the order of the queue. The tests park tasks behind a guard, release it, and drive
 * the event loop until the tasks finish.
 */
#include "async/async_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using testing::runTask;
using testing::spinEventLoop;

// The name is passed by value because the task may still be suspended when the caller's argument
// is gone. The lock and the log are references and must outlive it.
QCoro::Task<void> takeAndRecord(AsyncLock& lock, std::vector<std::string>& log, std::string name) {
    auto guard = co_await lock.lock();
    log.push_back(name);
}

// Holds the lock until `gate` opens.
QCoro::Task<void> holdUntil(AsyncLock& lock, AsyncLock& gate, std::vector<std::string>& log,
                            std::string name) {
    auto guard = co_await lock.lock();
    log.push_back(name + " in");
    auto open = co_await gate.lock();
    log.push_back(name + " out");
}

TEST(AsyncLock, WaitersGetTheLockInTheOrderTheyAsked) {
    AsyncLock lock;
    AsyncLock gate;
    std::vector<std::string> log;
    auto gateGuard =
        runTask([&]() -> QCoro::Task<AsyncLock::Guard> { co_return co_await gate.lock(); }());
    auto holder = holdUntil(lock, gate, log, "holder");
    auto first = takeAndRecord(lock, log, "first");
    auto second = takeAndRecord(lock, log, "second");
    auto third = takeAndRecord(lock, log, "third");
    spinEventLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"holder in"}));
    EXPECT_EQ(lock.waiting(), 3u);

    gateGuard.unlock();
    // Running the third task alone is enough: it can finish only after the holder, first and
    // second have each given up the lock.
    runTask(std::move(third));
    EXPECT_EQ(log,
              (std::vector<std::string>{"holder in", "holder out", "first", "second", "third"}));
    EXPECT_FALSE(lock.isLocked());
}

TEST(AsyncLock, AReleasedLockGoesToTheWaiterNotToALaterCaller) {
    AsyncLock lock;
    std::vector<std::string> log;
    auto guard =
        runTask([&]() -> QCoro::Task<AsyncLock::Guard> { co_return co_await lock.lock(); }());
    auto waiter = takeAndRecord(lock, log, "waiter");
    guard.unlock();
    // The hand-over is posted; a caller arriving before it runs must queue.
    EXPECT_TRUE(lock.isLocked());
    auto late = takeAndRecord(lock, log, "late");
    runTask(std::move(late));
    EXPECT_EQ(log, (std::vector<std::string>{"waiter", "late"}));
}

TEST(AsyncLock, IsNotReentrant) {
    AsyncLock lock;
    auto guard =
        runTask([&]() -> QCoro::Task<AsyncLock::Guard> { co_return co_await lock.lock(); }());
    bool second = false;
    // A named lambda: the coroutine refers to its captures after this line.
    auto body = [&]() -> QCoro::Task<void> {
        auto inner = co_await lock.lock();
        second = true;
    };
    auto again = body();
    spinEventLoop();
    EXPECT_FALSE(second);  // the holder asking again would wait for itself
    guard.unlock();
    runTask(std::move(again));
    EXPECT_TRUE(second);
}

TEST(AsyncLock, SynchronizedReleasesTheLockWhenTheBodyFails) {
    AsyncLock lock;
    EXPECT_THROW(runTask(lock.synchronized([]() -> QCoro::Task<int> {
                     throw std::runtime_error("boom");
                     // Unreachable, but it makes the lambda a coroutine, so the exception comes
                     // out of the awaited task and not out of the plain call.
                     co_return 1;
                 })),
                 std::runtime_error);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(runTask(lock.synchronized([]() -> QCoro::Task<int> { co_return 7; })), 7);
}

}  // namespace
}  // namespace lumbrisk
