/*
 * Checks that adding a draft to one slot changes only that slot's entry in the stored list, and
 * that a failed or refused addition changes nothing. The first tests call the two list helpers
 * directly; the others go through commitBillingDraftAddition on a real persistence queue, with an
 * in-memory list as the store. The fixture's callbacks log build, persist and committed, so a test
 * can compare the steps that ran and their order. DraftGate holds a queued step at an await, which
 * lets two operations overlap in a known order.
 */
#include "store/persistence/billing_draft_addition.h"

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

// Makes a new object on each call, so comparing pointers tells drafts apart even when their fields
// match.
std::shared_ptr<const BillingDraft> draft(std::int64_t slot, double tip = 0) {
    auto d = std::make_shared<BillingDraft>();
    d->slotNumber = slot;
    d->waiterTip = tip;
    return d;
}

TEST(BillingDraftAdditionListTest, ReplacesTheSlotsFirstDraftInPlace) {
    // Slot 5 occurs twice, with tips 0 and 9: lookup and replacement must both take index 2 and
    // leave index 3 as it is.
    const RecordList<BillingDraft> drafts{draft(2), draft(-1), draft(5), draft(5, 9)};
    EXPECT_EQ(BillingDraftAddition::currentDraft(drafts, 5), drafts[2]);
    EXPECT_EQ(BillingDraftAddition::currentDraft(drafts, 3), nullptr);

    const auto replacement = draft(5, 1);
    const auto updated = BillingDraftAddition::withDraft(drafts, 5, replacement);
    EXPECT_EQ(updated, (RecordList<BillingDraft>{drafts[0], drafts[1], replacement, drafts[3]}));
    EXPECT_EQ(drafts[2]->waiterTip, 0);  // the input list is unchanged
}

TEST(BillingDraftAdditionListTest, AppendsForASlotWithoutADraft) {
    const RecordList<BillingDraft> drafts{draft(1), draft(0)};
    const auto added = draft(4);
    EXPECT_EQ(BillingDraftAddition::withDraft(drafts, 4, added),
              (RecordList<BillingDraft>{drafts[0], drafts[1], added}));
    EXPECT_EQ(BillingDraftAddition::withDraft({}, 1, added), (RecordList<BillingDraft>{added}));
}

// A gate that a persist step waits at until the test opens it.
class DraftGate {
public:
    // Starts closed: runTask takes the lock before the constructor returns, so a pass() awaited
    // later suspends until open().
    DraftGate() {
        _held = runTask(
            [this]() -> QCoro::Task<AsyncLock::Guard> { co_return co_await _lock.lock(); }());
    }
    void open() { _held.unlock(); }
    QCoro::Task<void> pass() { auto through = co_await _lock.lock(); }

private:
    // Declared before _held, so it exists when the guard is taken and is destroyed after it.
    AsyncLock _lock;
    AsyncLock::Guard _held;
};

class CommitBillingDraftAdditionTest : public ::testing::Test {
protected:
    // Adds a line's worth of tip to the slot's draft (a new draft when the
    // slot has none); `seen` records what the builder was given.
    QCoro::Task<void> add(std::int64_t slot, DraftGate* gate = nullptr, bool failBuild = false,
                          bool failPersist = false) {
        return commitBillingDraftAddition(
            queue, slot, [this] { return stored; },
            [this, slot, failBuild](std::shared_ptr<const BillingDraft> current) {
                log.push_back("build");
                seen.push_back(current);
                if (failBuild) {
                    throw BillingStoreConflictException();
                }
                BillingDraft next = current ? *current : BillingDraft{};
                next.slotNumber = slot;
                next.waiterTip += 1;
                return next;
            },
            [this, gate, failPersist](RecordList<BillingDraft> drafts) -> QCoro::Task<void> {
                log.push_back("persist");
                if (gate) {
                    auto passing = gate->pass();
                    co_await passing;
                }
                if (failPersist) {
                    throw std::runtime_error("disk full");
                }
                // Comes after the gate and the throw, so a failed persist leaves the old list in
                // place.
                stored = std::move(drafts);
            },
            [this](std::shared_ptr<const BillingDraft> committed) {
                log.push_back("committed");
                shown = std::move(committed);
            });
    }

    BillingPersistenceQueue queue;
    RecordList<BillingDraft> stored{draft(1, 5), draft(-1)};
    std::vector<std::shared_ptr<const BillingDraft>> seen;
    std::shared_ptr<const BillingDraft> shown;
    std::vector<std::string> log;
};

TEST_F(CommitBillingDraftAdditionTest, ReplacesTheSlotsDraftInPlace) {
    const auto before = stored;
    runTask(add(1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], before[0]);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->waiterTip, 6);
    EXPECT_EQ(stored[1], before[1]);
    EXPECT_EQ(shown, stored[0]);
    EXPECT_EQ(queue.generation(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"build", "persist", "committed"}));
}

TEST_F(CommitBillingDraftAdditionTest, AppendsForASlotWithoutADraft) {
    runTask(add(3));
    EXPECT_EQ(seen, (std::vector<std::shared_ptr<const BillingDraft>>{nullptr}));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]->slotNumber, 3);
    EXPECT_EQ(shown, stored[2]);
}

TEST_F(CommitBillingDraftAdditionTest, FailedBuildOrPersistChangesNothing) {
    const auto before = stored;
    // The first call throws in build and does not reach persist; the second builds, then throws in
    // persist. Hence the log reads build, build, persist, with no committed.
    EXPECT_THROW(runTask(add(1, nullptr, true)), BillingStoreConflictException);
    EXPECT_THROW(runTask(add(1, nullptr, false, true)), std::runtime_error);
    EXPECT_EQ(stored, before);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(queue.generation(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"build", "build", "persist"}));
    // The queue goes on.
    runTask(add(1));
    EXPECT_EQ(queue.generation(), 1);
}

// The full save is queued first and waits at the gate, so the addition is called at generation 0.
// Its turn comes at generation 1, and it is refused before build, which the empty log shows.
TEST_F(CommitBillingDraftAdditionTest, RefusedWhenAFullSaveCountedSinceTheCall) {
    DraftGate gate;
    auto full = queue.full([&]() -> QCoro::Task<void> {
        auto passing = gate.pass();
        co_await passing;
    });
    auto addition = add(1);
    gate.open();
    runTask(std::move(full));
    EXPECT_THROW(runTask(std::move(addition)), BillingStoreConflictException);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(queue.generation(), 1);
}

TEST_F(CommitBillingDraftAdditionTest, HoldsTheQueueFromReadToCommitted) {
    DraftGate gate;
    auto addition = add(2, &gate);
    auto full = queue.full([&]() -> QCoro::Task<void> {
        log.push_back("full save");
        co_return;
    });
    // Gives the waiting full save a chance to run; its absence from the log shows that the
    // addition still holds the queue.
    spinEventLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"build", "persist"}));
    gate.open();
    runTask(std::move(addition));
    runTask(std::move(full));
    EXPECT_EQ(log, (std::vector<std::string>{"build", "persist", "committed", "full save"}));
    EXPECT_EQ(queue.generation(), 2);
}

}  // namespace
}  // namespace lumbrisk
