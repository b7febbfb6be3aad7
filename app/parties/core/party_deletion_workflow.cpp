/*
 * Builds the store snapshot that follows a verified deletion of parties. The ids are normalised,
 * then each party and its request are compared between the reviewed snapshot and the current one.
 * Only when all of them agree is a new snapshot made, without those parties and requests and with
 * their log entries in front. A single mismatch throws, so either all ids are deleted or none, and
 * both input snapshots stay unchanged.
 */
#include "parties/core/party_deletion_workflow.h"

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_set>

#include "core/json.h"
#include "core/text.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

constexpr std::size_t kMaxParties = 100;
constexpr const char* kCountText = "Select 1 to 100 parties.";
constexpr const char* kChangedText = "The party or request changed. Close and review again.";

// The one record of `list` whose key is `id`; nothing when there is none or
// more than one.
template <typename R, typename Key>
std::shared_ptr<const R> onlyOne(const RecordList<R>& list, const std::string& id, Key key) {
    std::shared_ptr<const R> found;
    for (const auto& record : list) {
        if (record && key(*record) == id) {
            if (found) {
                return nullptr;
            }
            found = record;
        }
    }
    return found;
}

// Keeps the order of the remaining records. Empty entries have no key to compare and are carried
// over as they are.
template <typename R, typename Key>
RecordList<R> withoutIds(const RecordList<R>& list, const std::set<std::string>& ids, Key key) {
    RecordList<R> out;
    for (const auto& record : list) {
        if (!record || !ids.contains(key(*record))) {
            out.push_back(record);
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> normalizePartyIds(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& id : ids) {
        std::string trimmed = trim(id);
        // The set takes a copy and reports whether the id was new, so blanks and repeats are
        // dropped before the move: " b", "a", "b" and "" end as "a", "b".
        if (!trimmed.empty() && seen.insert(trimmed).second) {
            out.push_back(std::move(trimmed));
        }
    }
    // Sorting makes the result independent of the order of selection, so the same set of ids gives
    // the same sequence.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return compareCodeUnits(a, b) < 0;
    });
    return out;
}

BillingStoreSnapshot applyVerifiedPartyDeletion(const BillingStoreSnapshot& current,
                                                const std::vector<std::string>& ids,
                                                const BillingStoreSnapshot& reviewed,
                                                const Timestamp& now) {
    const std::vector<std::string> normalized = normalizePartyIds(ids);
    // The limit applies to the normalised ids: 101 entries with one repeat count as 100 and pass,
    // while a list of blanks counts as empty and throws.
    if (normalized.empty() || normalized.size() > kMaxParties) {
        throw OwnerApprovalError(kCountText);
    }
    const auto requestKey = [](const BillingPartyDeletionRequest& r) { return r.partyId; };
    const auto partyKey = [](const BillingParty& p) { return p.id; };

    std::vector<BillingProductLog> entries;
    entries.reserve(normalized.size());
    for (std::size_t number = 0; number < normalized.size(); ++number) {
        const std::string& id = normalized[number];
        // All four lookups must find exactly one record. The null tests stand first in the
        // condition below, so nothing is dereferenced when a lookup came back empty.
        const auto reviewedRequest = onlyOne(reviewed.partyDeletionRequests, id, requestKey);
        const auto request = onlyOne(current.partyDeletionRequests, id, requestKey);
        const auto reviewedParty = onlyOne(reviewed.parties, id, partyKey);
        const auto party = onlyOne(current.parties, id, partyKey);
        // A request filed again carries a new time, so its JSON form differs.
        if (!reviewedRequest || !request || !reviewedParty || !party ||
            writeJson(reviewedRequest->toJson()) != writeJson(request->toJson()) ||
            *reviewedParty != *party) {
            throw OwnerApprovalError(kChangedText);
        }
        BillingProductLog entry;
        // All entries share one time, so the position keeps their ids apart: at 5000 microseconds
        // two parties get party-delete-5000-0 and party-delete-5000-1.
        entry.id = "party-delete-" + std::to_string(now.micros()) + "-" + std::to_string(number);
        entry.time = now;
        entry.action = "party_deleted";
        entry.productId = request->partyId;
        entry.productName = request->partyName;
        entry.details = "Owner email OTP verified. Requested by " + request->requestedBy +
                        ". Reason: " + request->reason;
        entries.push_back(std::move(entry));
    }

    const std::set<std::string> removed(normalized.begin(), normalized.end());
    // Starts from the current snapshot, not the reviewed one, so changes made to other records
    // since the review are kept.
    BillingStoreSnapshot next = current;
    next.parties = withoutIds(current.parties, removed, partyKey);
    next.partyDeletionRequests = withoutIds(current.partyDeletionRequests, removed, requestKey);
    std::vector<std::shared_ptr<const BillingProductLog>> shared;
    for (BillingProductLog& entry : entries) {
        shared.push_back(std::make_shared<const BillingProductLog>(std::move(entry)));
    }
    // The new entries go in front of the existing log, in the sorted order of their ids.
    next.productLogs.insert(next.productLogs.begin(), shared.begin(), shared.end());
    return next;
}

BillingStoreSnapshot applyVerifiedPartyDeletion(const BillingStoreSnapshot& current,
                                                const std::vector<std::string>& ids,
                                                const BillingStoreSnapshot& reviewed) {
    // The clock is read once for the whole call, so all log entries of one deletion carry the same
    // local time.
    return applyVerifiedPartyDeletion(current, ids, reviewed, Timestamp::now().toLocal());
}

}  // namespace lumbrisk
