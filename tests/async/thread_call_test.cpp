#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "async/thread_call.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using testing::run;

TEST(ThreadCall, WorkRunsElsewhereAndTheCallerResumesOnItsOwnThread) {
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    std::thread::id resumedOn;
    auto task = [&]() -> QCoro::Task<std::string> {
        auto working = onWorker([&worker] {
            worker = std::this_thread::get_id();
            return std::string(1000, 'x');
        });
        std::string text = co_await working;
        resumedOn = std::this_thread::get_id();
        co_return text;
    };
    EXPECT_EQ(run(task()).size(), 1000u);
    EXPECT_NE(worker, caller);
    EXPECT_EQ(resumedOn, caller);
}

// QtGui hands the rows of a large fill to Qt's global pool and waits for
// them on the painting thread: a worker busy there would hold up a paint.
TEST(ThreadCall, WorkersAreNoneOfQtsGlobalPool) {
    const auto onGlobalPool = [] {
        return QThreadPool::globalInstance()->contains(QThread::currentThread());
    };
    EXPECT_EQ(run(onWorker(onGlobalPool)), false);
    EXPECT_EQ(run(onWorker(onGlobalPool, 5s)), std::optional<bool>(false));
    std::promise<bool> released;
    std::future<bool> releasedOnGlobalPool = released.get_future();
    struct Held {
        explicit Held(std::promise<bool>* done) : done(done) {}
        Held(Held&& other) noexcept : done(std::exchange(other.done, nullptr)) {}
        std::promise<bool>* done;
        ~Held() {
            if (done) {
                done->set_value(QThreadPool::globalInstance()->contains(QThread::currentThread()));
            }
        }
    };
    releaseOnWorker(Held(&released));
    EXPECT_FALSE(releasedOnGlobalPool.get());
}

TEST(ThreadCall, AnExceptionOfTheWorkReachesTheCaller) {
    auto failing = onWorker([]() -> int { throw std::runtime_error("disk full"); });
    EXPECT_THROW(
        {
            try {
                run(std::move(failing));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "disk full");
                throw;
            }
        },
        std::runtime_error);
    bool ran = false;
    run(onWorker([&ran] { ran = true; }));
    EXPECT_TRUE(ran);
}

// A call that outlives its limit: the caller goes on with nothing, the work
// runs to its end on its thread and its late answer is dropped safely.
TEST(ThreadCall, ALimitThatRunsOutGivesNothingAndTheLateAnswerIsDropped) {
    for (const CallThread where : {CallThread::pool, CallThread::own}) {
        std::promise<void> release;
        auto released = release.get_future().share();
        auto owned = std::make_shared<int>(7);
        std::weak_ptr<int> watch = owned;
        const auto started = std::chrono::steady_clock::now();
        auto slow = onThreadWithin(
            [released, owned = std::move(owned)] {
                released.wait();
                return *owned;
            },
            30ms, where);
        EXPECT_EQ(run(std::move(slow)), std::nullopt);
        // Never early: the limit is a promise to the caller.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 30ms);
        // The work still holds what it owns, then lets it go on its end.
        EXPECT_FALSE(watch.expired());
        release.set_value();
        EXPECT_TRUE(testing::spinUntil([&] { return watch.expired(); }, 30s));
        testing::spinEventLoop();
    }
}

TEST(ThreadCall, WorkWithinItsLimitGivesItsValueOrItsError) {
    EXPECT_EQ(run(onOwnThread([] { return 42; }, 5s)), std::optional<int>(42));
    EXPECT_EQ(run(onWorker([] { return 5; }, 5s)), std::optional<int>(5));
    EXPECT_TRUE(run(onOwnThread([] {}, 5s)).has_value());
    auto failing = onOwnThread([]() -> int { throw std::invalid_argument("bad"); }, 5s);
    EXPECT_THROW(run(std::move(failing)), std::invalid_argument);
}

TEST(ThreadCall, OwnThreadCallsDoNotWaitForEachOther) {
    // Two calls that each wait for the other to have started: on a shared
    // single thread this could never finish.
    std::atomic<int> started{0};
    auto both = [&]() -> QCoro::Task<int> {
        auto meet = [&started] {
            ++started;
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (started.load() < 2 && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(1ms);
            }
            return started.load();
        };
        auto first = onOwnThread(meet, 10s);
        auto second = onOwnThread(meet, 10s);
        const auto a = co_await first;
        const auto b = co_await second;
        co_return a.value_or(0) + b.value_or(0);
    };
    EXPECT_EQ(run(both()), 4);
}

TEST(ThreadCall, AReleasedValueIsFreedOnAWorkerWithoutWaiting) {
    // Its destructor holds the worker until the caller has gone on, so the
    // release cannot have waited for it.
    struct Held {
        Held(std::shared_ptr<std::promise<std::thread::id>> freed, std::shared_future<void> went)
            : freedOn(std::move(freed)), callerWentOn(std::move(went)) {}
        // A moved-from value frees nothing.
        Held(Held&&) = default;
        std::shared_ptr<std::promise<std::thread::id>> freedOn;
        std::shared_future<void> callerWentOn;
        ~Held() {
            if (freedOn) {
                callerWentOn.wait();
                freedOn->set_value(std::this_thread::get_id());
            }
        }
    };
    auto freedOn = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> freed = freedOn->get_future();
    std::promise<void> wentOn;
    Held held{freedOn, wentOn.get_future().share()};
    releaseOnWorker(std::move(held));
    wentOn.set_value();
    EXPECT_NE(freed.get(), std::this_thread::get_id());
}

QCoro::Task<void> callNoting(CallStarter start, std::weak_ptr<const void> owner,
                             std::shared_ptr<bool> resumed) {
    auto call = onExecutor(
        std::move(start), [] { return 1; }, std::move(owner));
    co_await call;
    *resumed = true;
}

TEST(ThreadCall, ACallOfAnOwnerResumesOnlyWhileTheOwnerLives) {
    for (const bool ownerGoes : {false, true}) {
        SCOPED_TRACE(ownerGoes ? "the owner went" : "the owner stays");
        auto owner = std::make_shared<int>(0);
        auto resumed = std::make_shared<bool>(false);
        std::thread worker;
        auto task = callNoting([&worker](std::function<void()> job) { worker = std::thread(job); },
                               owner, resumed);
        // The work is done and its answer posted before the owner goes, as
        // an owner that joins its worker first does.
        worker.join();
        if (ownerGoes) {
            owner.reset();
        }
        testing::spinEventLoop();
        EXPECT_EQ(*resumed, !ownerGoes);
    }
}

}  // namespace
}  // namespace lumbrisk
