#pragma once

#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// Each list of `fresh` whose records equal those of `held`, in the same
// order, is replaced by `held`'s: a reload that found a list unchanged keeps
// the storage in hand, so whatever compares storage (the pages' catalogues,
// the store's skipped writes) sees nothing new.
void keepUnchangedLists(BillingStoreSnapshot& fresh, const BillingStoreSnapshot& held);

}  // namespace lumbrisk
