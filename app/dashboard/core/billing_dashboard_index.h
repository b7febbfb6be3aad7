#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/timestamp.h"
#include "dashboard/core/insertion_ordered_map.h"
#include "rules/record_view.h"
#include "store/records/billing_party.h"
#include "store/records/billing_store_snapshot.h"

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
    std::set<std::string> logDateKeys() const;

    double borrowerOutstandingFor(const BillingParty& party) const;
    bool hasLogsForDate(const Timestamp& date) const;

    // Per key (those of plus, then minus, then adjustments): plus - minus -
    // adjustment, raised to 0.
    static BillingAmountsById _positiveBalanceMap(const BillingAmountsById& adjustments,
                                                  const BillingAmountsById& plus,
                                                  const BillingAmountsById& minus);
    // Trimmed bill id -> what its returns set against the bill's due: per
    // return, the part not paid back as cash or UPI (exchanges and returns
    // without a bill id or a total above 0 are left out).
    static BillingAmountsById _salesReturnTotalByOriginalBillId(
        const RecordView<BillingSalesReturn>& salesReturns);

    // A calendar day in the zone of the time stamps it was taken from.
    struct LogDay {
        int year = 0;
        int month = 0;
        int day = 0;
        auto operator<=>(const LogDay&) const = default;
    };

private:
    friend class BillingDashboardIndexBuilder;
    // What the walk of one snapshot gathered, handed on to the build for the
    // next snapshot so that it takes in only the records put in front since.
    struct Carried;

    RecordList<BillingProduct> _topSoldProducts;
    BillingAmountsById _borrowerOutstandingByParty;
    BillingAmountsById _supplierPurchaseTotalByParty;
    BillingAmountsById _supplierPayableByParty;
    std::shared_ptr<const std::set<LogDay>> _logDays;
    // Only the build of the index that the state was last finished for may
    // take it over (the generation says which); any other build starts anew.
    std::shared_ptr<Carried> _carried;
    std::uint64_t _generation = 0;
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
    // The same index, built on what `previous` gathered: each list that only
    // gained records in front since is taken in for those records alone, any
    // other list is walked whole. A commit then costs its own records, not
    // the history. Falls back to a whole walk when `previous` was not the
    // last index built on its state, or another build is using it.
    BillingDashboardIndexBuilder(BillingStoreSnapshot snapshot,
                                 const BillingDashboardIndex& previous);
    ~BillingDashboardIndexBuilder();
    BillingDashboardIndexBuilder(const BillingDashboardIndexBuilder&) = delete;
    BillingDashboardIndexBuilder& operator=(const BillingDashboardIndexBuilder&) = delete;

    // Walks the next bills, stopping after every 500th; true when a stop
    // came before the last bill, so the caller should yield and call again.
    bool walkBills();
    // Walks what is left and takes the rest of the store into account.
    BillingDashboardIndex finish() &&;

private:
    BillingStoreSnapshot _snapshot;
    std::shared_ptr<BillingDashboardIndex::Carried> _state;
    std::size_t _billsToWalk = 0;  // the new bills, in front of the list
    std::size_t _walked = 0;       // walked so far, oldest first
    bool _finished = false;
};

}  // namespace lumbrisk
