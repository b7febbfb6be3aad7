#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "core/timestamp.h"
#include "dashboard/insertion_ordered_map.h"
#include "rules/record_view.h"
#include "store/billing_party.h"
#include "store/billing_store_snapshot.h"

namespace lumbrisk {

// Party (or bill) id -> amount, in the order the ids were first met.
using BillingAmountsById = InsertionOrderedMap<std::string, double>;

// The figures several dashboard views need that are too slow to walk the
// whole store for on every rebuild: best sellers, what each borrower owes,
// what each supplier sold and is owed, and the days with audit log entries.
// Built from one snapshot and replaced with it; never edited.
class BillingDashboardIndex {
public:
    static constexpr std::size_t kTopSoldLimit = 8;

    // No products, no balances, no log days: the index before a store loads.
    static BillingDashboardIndex empty() { return {}; }
    // Walks the whole snapshot at once. The dashboard builds through
    // BillingDashboardIndexBuilder instead, to give the event loop a turn.
    static BillingDashboardIndex fromStore(const BillingStoreSnapshot& snapshot);

    // At most eight products, most sold first; ties by lower-case name.
    const RecordList<BillingProduct>& topSoldProducts() const { return _topSoldProducts; }
    // Never below zero; every key met while building stays, also at 0.
    const BillingAmountsById& borrowerOutstandingByParty() const {
        return _borrowerOutstandingByParty;
    }
    const BillingAmountsById& supplierPurchaseTotalByParty() const {
        return _supplierPurchaseTotalByParty;
    }
    const BillingAmountsById& supplierPayableByParty() const { return _supplierPayableByParty; }
    // yyyy-MM-dd of every day with an audit log entry.
    const std::set<std::string>& logDateKeys() const { return _logDateKeys; }

    double borrowerOutstandingFor(const BillingParty& party) const;
    bool hasLogsForDate(const Timestamp& date) const;

    // Per key (those of plus, then minus, then adjustments): plus - minus -
    // adjustment, raised to 0.
    static BillingAmountsById _positiveBalanceMap(const BillingAmountsById& adjustments,
                                                  const BillingAmountsById& plus,
                                                  const BillingAmountsById& minus);
    // Trimmed bill id -> the sum of the totals of its returns (exchanges by
    // their return total); returns without a bill id or a total above 0 are
    // left out.
    static BillingAmountsById _salesReturnTotalByOriginalBillId(
        const RecordView<BillingSalesReturn>& salesReturns);

private:
    friend class BillingDashboardIndexBuilder;

    // What walking the bills gave, kept so that the index of the next
    // snapshot, when it only gained bills in front, walks just those.
    struct BillWalk {
        RecordList<BillingBill> bills;
        RecordList<BillingSalesReturn> salesReturns;
        BillingAmountsById returnsByBill;
        std::unordered_map<std::string, double> soldByName;
        std::unordered_map<std::string, std::string> nameKeys;
        BillingAmountsById credit;
        std::set<std::string> logDateKeys;
    };

    RecordList<BillingProduct> _topSoldProducts;
    BillingAmountsById _borrowerOutstandingByParty;
    BillingAmountsById _supplierPurchaseTotalByParty;
    BillingAmountsById _supplierPayableByParty;
    std::set<std::string> _logDateKeys;
    std::shared_ptr<const BillWalk> _billWalk;
};

// Builds the index in steps so the caller can yield between them:
//
//     BillingDashboardIndexBuilder builder(snapshot);
//     while (builder.walkBills()) { /* let the event loop run */ }
//     index = std::move(builder).finish();
class BillingDashboardIndexBuilder {
public:
    static constexpr std::size_t kBillsPerTurn = 500;

    // Keeps its own copy of the snapshot's lists (shared records), so the
    // caller's snapshot may change while the build waits.
    explicit BillingDashboardIndexBuilder(BillingStoreSnapshot snapshot);
    // The same index, walking only the bills put in front of those
    // `previous` was built from when that is all that changed for the walk
    // (the same sales returns, no borrower met for the first time); else
    // every bill. A save then costs the new bills, not the whole history.
    BillingDashboardIndexBuilder(BillingStoreSnapshot snapshot,
                                 const BillingDashboardIndex& previous);

    // Walks the next bills, stopping after every 500th; true when a stop
    // came before the last bill, so the caller should yield and call again.
    bool walkBills();
    // Walks what is left and takes the rest of the store into account.
    BillingDashboardIndex finish() &&;

private:
    void _walkBill(const BillingBill& bill);
    void _addLogDay(const Timestamp& time);

    BillingStoreSnapshot _snapshot;
    BillingDashboardIndex::BillWalk _walk;  // returnsByBill, soldByName (trimmed
                                            // lower-case name), nameKeys (line
                                            // name -> its key), credit, log days
    std::size_t _nextBill = 0;
    std::size_t _billsToWalk = 0;
    BillingDashboardIndex _index;
};

}  // namespace lumbrisk
