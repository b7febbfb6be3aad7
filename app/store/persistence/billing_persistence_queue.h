#pragma once

#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

#include "async/async_lock.h"

namespace lumbrisk {

// The dashboard's one write queue. Every write of the store runs through it,
// one at a time in the order of the calls. It counts the full saves and draft
// mutations that finished without failure (`generation`); a drafts-only write
// is refused with BillingStoreConflictException when that count moved between
// its call and its turn, because it was built on drafts that a newer write
// has replaced.
//
// The queue lock is taken before the store lock; an action must not call the
// queue again (it would wait for itself).
class BillingPersistenceQueue {
public:
    using Action = std::function<QCoro::Task<void>()>;

    // A full commit (ends in BillingStoreService::save).
    QCoro::Task<void> full(Action action);
    // A drafts-only write (ends in BillingStoreService::saveDraftsAndKotLogs).
    QCoro::Task<void> draft(Action action);
    // A drafts-only write that changes a draft and counts like a full commit.
    QCoro::Task<void> draftMutation(Action action);

    std::int64_t generation() const { return _generation; }

private:
    QCoro::Task<void> _draft(Action action, bool counts);

    AsyncLock _lock;
    std::int64_t _generation = 0;
};

}  // namespace lumbrisk
