#include <gtest/gtest.h>

#include <coroutine>
#include <string>

#include <qcoro/qcorotask.h>

#include "support/task_runner.h"

// Keeps the kit's statement of the g++ 12 co_await rule (app/async/async.h)
// honest: counts constructions and destructions of a value that holds no
// memory, so a second destruction shows as a count instead of a double free.

namespace lumbrisk {
namespace {

struct Counts {
    int made = 0;
    int destroyed = 0;
};
Counts counts;

struct Tracked {
    int value = 1;
    Tracked() { ++counts.made; }
    Tracked(const Tracked& other) : value(other.value) { ++counts.made; }
    Tracked(Tracked&& other) noexcept : value(other.value) { ++counts.made; }
    ~Tracked() { ++counts.destroyed; }
};

// An aggregate with a member that has a destructor.
struct Holder {
    Tracked tracked;
    int extra;
};

struct ReadyAwaiter {
    Tracked tracked;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) {}
    int await_resume() const { return tracked.value; }
};

template <typename F>
QCoro::Task<int> callLater(F fn) {
    co_return fn();
}
QCoro::Task<int> takeHolder(Holder holder) {
    co_return holder.tracked.value;
}
QCoro::Task<int> takeTracked(Tracked tracked) {
    co_return tracked.value;
}
ReadyAwaiter makeAwaiter() {
    return ReadyAwaiter{};
}

// Made extra destructions in `body`: 0 when every value was destroyed once.
template <typename Body>
int extraDestructions(Body body) {
    counts = {};
    testing::run(body());
    return counts.destroyed - counts.made;
}

TEST(CoroutineRules, NamedValuesAndCallResultsAreDestroyedOnce) {
    // What the kit's rule says is safe to write inline or after naming.
    EXPECT_EQ(0, extraDestructions([]() -> QCoro::Task<void> {
                  Tracked tracked;
                  auto fn = [tracked] { return tracked.value; };
                  co_await callLater(std::move(fn));
              }));
    EXPECT_EQ(0, extraDestructions([]() -> QCoro::Task<void> {
                  auto task = callLater([tracked = Tracked()] { return tracked.value; });
                  co_await task;
              }));
    EXPECT_EQ(0, extraDestructions([]() -> QCoro::Task<void> {
                  Holder holder{Tracked(), 1};
                  co_await takeHolder(holder);
              }));
    EXPECT_EQ(0, extraDestructions([]() -> QCoro::Task<void> {
                  ReadyAwaiter awaiter{};
                  co_await awaiter;
              }));
    EXPECT_EQ(0, extraDestructions([]() -> QCoro::Task<void> {
                  co_await takeTracked(Tracked());  // made by a constructor
                  co_await makeAwaiter();           // a call's result
                  co_await callLater([] { return 1; });
                  int local = 2;
                  co_await callLater([local, &local2 = local] { return local + local2; });
              }));
}

// The forms the rule forbids. With g++ 12 each destroys its value twice; once
// this test fails on a newer compiler, the rule and its naming can go.
TEST(CoroutineRules, AggregateTemporariesInsideCoAwaitAreDestroyedTwiceByGcc12) {
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    const int expected = 1;
#else
    const int expected = 0;
#endif
    EXPECT_EQ(expected, extraDestructions([]() -> QCoro::Task<void> {
                  Tracked tracked;
                  co_await callLater([tracked] { return tracked.value; });
              }));
    EXPECT_EQ(expected, extraDestructions([]() -> QCoro::Task<void> {
                  co_await takeHolder(Holder{Tracked(), 1});
              }));
    EXPECT_EQ(expected, extraDestructions([]() -> QCoro::Task<void> { co_await ReadyAwaiter{}; }));
}

}  // namespace
}  // namespace lumbrisk
