/*
 * Runs store writes one after another under a lock and refuses a drafts-only write that a counted
 * write overtook while it waited.
 */
#include "store/persistence/billing_persistence_queue.h"

#include "store/persistence/billing_store_service.h"

namespace lumbrisk {

QCoro::Task<void> BillingPersistenceQueue::full(Action action) {
    auto guard = co_await _lock.lock();
    auto running = action();
    co_await running;
    ++_generation;
}

QCoro::Task<void> BillingPersistenceQueue::draft(Action action) {
    return _draft(std::move(action), false);
}

QCoro::Task<void> BillingPersistenceQueue::draftMutation(Action action) {
    return _draft(std::move(action), true);
}

QCoro::Task<void> BillingPersistenceQueue::_draft(Action action, bool counts) {
    // Noted at the call, before waiting: the coroutine runs this far at once.
    const std::int64_t noted = _generation;
    auto guard = co_await _lock.lock();
    // If 4 was noted and a full save finishes during the wait, the count is 5 and this write stops
    // before its action runs.
    if (_generation != noted) {
        throw BillingStoreConflictException();
    }
    auto running = action();
    co_await running;
    if (counts) {
        ++_generation;
    }
}

}  // namespace lumbrisk
