/*
 * Replaces one slot's draft in the stored list, or adds it, as a single step of the write queue:
 * read, build, persist, then report.
 */
#include "store/persistence/billing_draft_addition.h"

#include <utility>

namespace lumbrisk {

std::shared_ptr<const BillingDraft> BillingDraftAddition::currentDraft(
    const RecordList<BillingDraft>& drafts, std::int64_t slotNumber) {
    for (const auto& draft : drafts) {
        // Null entries are skipped and the first match wins, as in `withDraft`, so the draft a
        // builder sees is the one that gets replaced.
        if (draft && draft->slotNumber == slotNumber) {
            return draft;
        }
    }
    return nullptr;
}

RecordList<BillingDraft> BillingDraftAddition::withDraft(
    const RecordList<BillingDraft>& drafts, std::int64_t slotNumber,
    std::shared_ptr<const BillingDraft> draft) {
    RecordList<BillingDraft> result = drafts;
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        if (drafts[i] && drafts[i]->slotNumber == slotNumber) {
            // With drafts for slots 3, 5 and 5 and slot 5 wanted, index 1 is replaced and index 2
            // stays.
            result[i] = std::move(draft);
            return result;
        }
    }
    result.push_back(std::move(draft));
    return result;
}

QCoro::Task<void> commitBillingDraftAddition(
    BillingPersistenceQueue& queue, std::int64_t slotNumber,
    std::function<RecordList<BillingDraft>()> readDrafts,
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> buildDraft,
    std::function<QCoro::Task<void>(RecordList<BillingDraft>)> persistDrafts,
    std::function<void(std::shared_ptr<const BillingDraft>)> onCommitted) {
    // The parameters live in this frame until the mutation has finished, so
    // the action may refer to them.
    auto mutation = queue.draftMutation([&]() -> QCoro::Task<void> {
        const RecordList<BillingDraft> drafts = readDrafts();
        auto draft = std::make_shared<const BillingDraft>(
            buildDraft(BillingDraftAddition::currentDraft(drafts, slotNumber)));
        auto persisting = persistDrafts(BillingDraftAddition::withDraft(drafts, slotNumber, draft));
        co_await persisting;
        // Runs with the queue's lock still held and before the generation goes up, which happens
        // once this action has finished.
        onCommitted(std::move(draft));
    });
    co_await mutation;
}

}  // namespace lumbrisk
