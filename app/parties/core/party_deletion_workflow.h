#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// A refused step of an owner approval (party deletion or opening stock).
// `what()` is the text shown to the user unchanged.
class OwnerApprovalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The ids one deletion code covers: trimmed, no empty ids, the first of
// equal ids kept (case-sensitive), sorted by UTF-16 code units.
std::vector<std::string> normalizePartyIds(const std::vector<std::string>& ids);

// Removes the verified parties and their deletion requests from `current`
// and puts one "party_deleted" entry per party (in id order, all at `now`)
// in front of the product logs. Refuses with an OwnerApprovalError when the
// ids are 0 or more than 100 after normalising, or when any party or its
// request is missing, repeated or different between `reviewed` (the copy the
// owner looked at) and `current`. Every other list is `current`'s.
BillingStoreSnapshot applyVerifiedPartyDeletion(const BillingStoreSnapshot& current,
                                                const std::vector<std::string>& ids,
                                                const BillingStoreSnapshot& reviewed,
                                                const Timestamp& now);
// The same at the current local time.
BillingStoreSnapshot applyVerifiedPartyDeletion(const BillingStoreSnapshot& current,
                                                const std::vector<std::string>& ids,
                                                const BillingStoreSnapshot& reviewed);

}  // namespace lumbrisk
