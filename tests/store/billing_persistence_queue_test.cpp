/*
 * Checks how a billing persistence queue orders full saves, drafts and draft mutations, and when
 * it turns a waiting draft away. A typical test starts an action that stops at a closed gate,
 * queues a draft behind it, then opens the gate and drains both tasks with runTask. The fixture's
 * log shows which actions really ran, and the generation count shows how many full saves or
 * mutations succeeded. The gate has to be opened before a task waiting at it is run to its end, or
 * that task cannot finish.
 */
#include "store/persistence/billing_persistence_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/async_lock.h"
#include "store/persistence/billing_store_service.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using testing::runTask;
using testing::spinEventLoop;

// A gate that test actions wait at until the test opens it.
class Gate {
public:
    // Taking the lock here makes pass() wait until open() releases it. runTask finishes within
    // this statement, so the temporary lambda outlives its coroutine.
    Gate() {
        _held = runTask(
            [this]() -> QCoro::Task<AsyncLock::Guard> { co_return co_await _lock.lock(); }());
    }
    void open() { _held.unlock(); }
    // The guard is released when this coroutine ends, so an opened gate stays open for later
    // callers.
    QCoro::Task<void> pass() { auto through = co_await _lock.lock(); }

private:
    AsyncLock _lock;
    AsyncLock::Guard _held;
};

class QueueTest : public ::testing::Test {
protected:
    // An action that logs its name, optionally waits at `gate`, then fails
    // when asked to.
    BillingPersistenceQueue::Action action(std::string name, Gate* gate = nullptr,
                                           bool fail = false) {
        // The coroutine reads its captures through the closure, even after waiting at the gate, so
        // the closure must stay alive until the task is done.
        return [this, name, gate, fail]() -> QCoro::Task<void> {
            log.push_back(name);
            if (gate) {
                auto passing = gate->pass();
                co_await passing;
            }
            if (fail) {
                throw std::runtime_error(name + " failed");
            }
        };
    }

    BillingPersistenceQueue queue;
    std::vector<std::string> log;
};

// The draft is called at count 0, and the full save then raises the count to 1, so the draft is
// refused without its action ever reaching the log.
TEST_F(QueueTest, DraftCalledDuringASuccessfulFullSaveIsRefused) {
    Gate gate;
    auto full = queue.full(action("full", &gate));
    auto draft = queue.draft(action("draft"));
    spinEventLoop();
    gate.open();
    runTask(std::move(full));
    EXPECT_THROW(runTask(std::move(draft)), BillingStoreConflictException);
    EXPECT_EQ(log, (std::vector<std::string>{"full"}));
    EXPECT_EQ(queue.generation(), 1);
}

TEST_F(QueueTest, DraftCalledDuringAFailedFullSaveRuns) {
    Gate gate;
    auto full = queue.full(action("full", &gate, true));
    auto draft = queue.draft(action("draft"));
    gate.open();
    EXPECT_THROW(runTask(std::move(full)), std::runtime_error);
    runTask(std::move(draft));
    EXPECT_EQ(log, (std::vector<std::string>{"full", "draft"}));
    EXPECT_EQ(queue.generation(), 0);
}

TEST_F(QueueTest, DraftsRunOneAtATimeInCallOrder) {
    Gate gate;
    auto first = queue.draft(action("first", &gate));
    auto second = queue.draft(action("second"));
    spinEventLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    gate.open();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(queue.generation(), 0);
}

TEST_F(QueueTest, DraftMutationCountsAndRefusesDraftsCalledBeforeItFinished) {
    Gate gate;
    auto mutation = queue.draftMutation(action("mutation", &gate));
    auto draft = queue.draft(action("draft"));
    gate.open();
    runTask(std::move(mutation));
    EXPECT_THROW(runTask(std::move(draft)), BillingStoreConflictException);
    EXPECT_EQ(queue.generation(), 1);
    // A draft called now sees the new count and runs.
    runTask(queue.draft(action("later")));
    EXPECT_EQ(log, (std::vector<std::string>{"mutation", "later"}));
}

// Both rounds share the fixture's queue, so a count of 0 after the second round shows that neither
// failure raised it.
TEST_F(QueueTest, FailedDraftOrMutationLeavesTheCountForThoseBehindIt) {
    for (const bool mutation : {false, true}) {
        SCOPED_TRACE(mutation ? "draftMutation" : "draft");
        log.clear();
        Gate gate;
        auto failing = mutation ? queue.draftMutation(action("failing", &gate, true))
                                : queue.draft(action("failing", &gate, true));
        auto next = queue.draft(action("next"));
        gate.open();
        EXPECT_THROW(runTask(std::move(failing)), std::runtime_error);
        runTask(std::move(next));
        EXPECT_EQ(log, (std::vector<std::string>{"failing", "next"}));
        EXPECT_EQ(queue.generation(), 0);
    }
}

}  // namespace
}  // namespace lumbrisk
