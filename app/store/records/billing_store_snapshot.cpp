/*
 * Turns the snapshot into JSON and back, bounds the next bill number, and makes changed copies.
 * Both JSON directions walk the lists through forEachList, so keys and order come from one place.
 * The revision and hasFullHistory are not written, so a snapshot read back has their defaults, 0
 * and true.
 */
#include "store/records/billing_store_snapshot.h"

#include <algorithm>
#include <type_traits>

#include "store/records/billing_json.h"

namespace lumbrisk {

Json BillingStoreSnapshot::toJson() const {
    Json out = Json::object();
    forEachList([&](const char* key, const auto& list) {
        Json array = Json::array();
        for (const auto& record : list) {
            array.push_back(record->toJson());
        }
        out[key] = std::move(array);
    });
    out["nextBillNumber"] = nextBillNumber;
    return out;
}

BillingStoreSnapshot BillingStoreSnapshot::fromJson(const Json& map) {
    BillingStoreSnapshot snapshot;
    snapshot.forEachList([&](const char* key, auto& list) {
        using Record = typename std::decay_t<decltype(list)>::value_type::element_type;
        const Json& value = jsonField(map, key);
        // A list that is not an array stays empty, and elements that are not objects are dropped,
        // so damaged input can load with fewer records.
        if (!value.is_array()) {
            return;
        }
        list.reserve(value.size());
        for (const auto& element : value) {
            if (element.is_object()) {
                list.push_back(std::make_shared<const Record>(Record::fromJson(element)));
            }
        }
    });
    // Taken as read, not checked against the bills; boundedNextBillNumber is a separate call.
    snapshot.nextBillNumber = BillingJson::_readInt(jsonField(map, "nextBillNumber"), 1);
    return snapshot;
}

std::int64_t BillingStoreSnapshot::boundedNextBillNumber(std::int64_t read,
                                                         const RecordList<BillingBill>& bills) {
    // Starting at 0 makes an empty list give a lowest next number of 1.
    std::int64_t highest = 0;
    for (const auto& bill : bills) {
        highest = std::max(highest, bill->billNumber);
    }
    return boundedNextBillNumber(read, highest);
}

std::int64_t BillingStoreSnapshot::boundedNextBillNumber(std::int64_t read,
                                                         std::int64_t highestBillNumber) {
    // No + 1 on a number that a file may have set to the largest.
    const std::int64_t lowest = highestBillNumber >= kLastBillNumber
                                    ? kLastBillNumber + 1
                                    : std::max<std::int64_t>(highestBillNumber, 0) + 1;
    if (read > kLastBillNumber) {
        return lowest;
    }
    // With bills up to 41, reading 7 gives 42 and reading 50 stays 50. The inner max keeps the
    // upper bound from falling below lowest, which std::clamp requires, when the last number is
    // already used.
    return std::clamp(read, lowest, std::max(lowest, kLastBillNumber));
}

bool BillingStoreSnapshot::hasBusinessData() const {
    bool any = false;
    forEachList([&](const char*, const auto& list) {
        using Record =
            std::remove_const_t<typename std::decay_t<decltype(list)>::value_type::element_type>;
        // Chosen at compile time, so only drafts need an items member here.
        if constexpr (std::is_same_v<Record, BillingDraft>) {
            for (const auto& draft : list) {
                any = any || !draft->items.empty();
            }
        } else {
            any = any || !list.empty();
        }
    });
    return any;
}

BillingStoreSnapshot BillingStoreSnapshot::copyWith(Changes c) const {
    // Copying shares each list's storage, so lists left out of the changes still pass sameLists
    // against the original.
    BillingStoreSnapshot out = *this;
    auto take = [](auto& field, auto& change) {
        // An empty list given as a change still replaces the old one; only nullopt keeps it.
        if (change) {
            field = std::move(*change);
        }
    };
    // A list added to the snapshot needs a line here too, or its change is silently ignored.
    take(out.products, c.products);
    take(out.parties, c.parties);
    take(out.partyDeletionRequests, c.partyDeletionRequests);
    take(out.bills, c.bills);
    take(out.salesReturns, c.salesReturns);
    take(out.drafts, c.drafts);
    take(out.purchases, c.purchases);
    take(out.purchaseReturns, c.purchaseReturns);
    take(out.collections, c.collections);
    take(out.expenses, c.expenses);
    take(out.supplierPayments, c.supplierPayments);
    take(out.dayCloses, c.dayCloses);
    take(out.staffShifts, c.staffShifts);
    take(out.gtcTransfers, c.gtcTransfers);
    take(out.stockMovements, c.stockMovements);
    take(out.kotCancelLogs, c.kotCancelLogs);
    take(out.productLogs, c.productLogs);
    take(out.nextBillNumber, c.nextBillNumber);
    take(out.persistenceRevision, c.persistenceRevision);
    return out;
}

}  // namespace lumbrisk
