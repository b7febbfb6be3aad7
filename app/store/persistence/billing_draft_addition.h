#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "store/persistence/billing_persistence_queue.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// The list work of a draft addition: which stored draft a slot has, and the
// drafts list with the slot's new draft in place.
class BillingDraftAddition {
public:
    // The first stored draft of the slot, or null when the slot has none.
    static std::shared_ptr<const BillingDraft> currentDraft(const RecordList<BillingDraft>& drafts,
                                                            std::int64_t slotNumber);

    // A copy of `drafts` with `draft` in place of the slot's first draft, or
    // appended when the slot has none. Order and the other drafts are kept.
    static RecordList<BillingDraft> withDraft(const RecordList<BillingDraft>& drafts,
                                              std::int64_t slotNumber,
                                              std::shared_ptr<const BillingDraft> draft);
};

// The one way a change to an open bill reaches the stored drafts: inside the
// queue's drafts mutation, reads the stored drafts, builds the slot's new
// draft from its current one (null when the slot has none), stores the whole
// new list and then hands the new draft to the screen. Finishes when the
// mutation has, or with the error that stopped it: a conflict when another
// write counted since the call, or the builder's or the persist step's
// error, and then `onCommitted` is not called.
//
// `persistDrafts` runs inside the queue's lock, so it must write to the store
// directly, not through the queue.
QCoro::Task<void> commitBillingDraftAddition(
    BillingPersistenceQueue& queue, std::int64_t slotNumber,
    std::function<RecordList<BillingDraft>()> readDrafts,
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> buildDraft,
    std::function<QCoro::Task<void>(RecordList<BillingDraft>)> persistDrafts,
    std::function<void(std::shared_ptr<const BillingDraft>)> onCommitted);

}  // namespace lumbrisk
