/*
 * Compares a freshly read snapshot with the one in hand, list by list, and puts the held list back
 * wherever the records match. Each list is judged on its own, so one changed bill leaves `bills`
 * fresh while an untouched `products` still goes back to the held one. Only `fresh` is written.
 */
#include "store/records/unchanged_lists.h"

#include <algorithm>

namespace lumbrisk {

namespace {

template <typename R>
void keepWhenEqual(RecordList<R>& fresh, const RecordList<R>& held) {
    // The sizes must match before std::equal runs, since it steps through `held` without checking
    // for its end.
    if (fresh.sharesStorageWith(held) || fresh.size() != held.size()) {
        return;
    }
    // Two null entries count as equal; a null and a record do not.
    const bool equal =
        std::equal(fresh.begin(), fresh.end(), held.begin(),
                   [](const auto& a, const auto& b) { return a == b || (a && b && *a == *b); });
    if (equal) {
        fresh = held;
    }
}

}  // namespace

void keepUnchangedLists(BillingStoreSnapshot& fresh, const BillingStoreSnapshot& held) {
    keepWhenEqual(fresh.products, held.products);
    keepWhenEqual(fresh.parties, held.parties);
    keepWhenEqual(fresh.partyDeletionRequests, held.partyDeletionRequests);
    keepWhenEqual(fresh.bills, held.bills);
    keepWhenEqual(fresh.salesReturns, held.salesReturns);
    keepWhenEqual(fresh.drafts, held.drafts);
    keepWhenEqual(fresh.purchases, held.purchases);
    keepWhenEqual(fresh.purchaseReturns, held.purchaseReturns);
    keepWhenEqual(fresh.collections, held.collections);
    keepWhenEqual(fresh.expenses, held.expenses);
    keepWhenEqual(fresh.supplierPayments, held.supplierPayments);
    keepWhenEqual(fresh.dayCloses, held.dayCloses);
    keepWhenEqual(fresh.staffShifts, held.staffShifts);
    keepWhenEqual(fresh.gtcTransfers, held.gtcTransfers);
    keepWhenEqual(fresh.stockMovements, held.stockMovements);
    keepWhenEqual(fresh.kotCancelLogs, held.kotCancelLogs);
    keepWhenEqual(fresh.productLogs, held.productLogs);
}

}  // namespace lumbrisk
