#include "dashboard/core/billing_dashboard_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

void addTo(BillingAmountsById& amounts, const std::string& key, double value) {
    if (double* existing = amounts.find(key)) {
        *existing += value;
    } else {
        amounts.set(key, value);
    }
}

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

using LogDay = BillingDashboardIndex::LogDay;

LogDay logDayOf(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    return {f.year, f.month, f.day};
}

// The day of a time stamp, remembering the bounds of the last day asked
// for: records come grouped by day, so most answers need no calendar work.
class LogDayCache {
public:
    LogDay operator()(const Timestamp& time) {
        if (time.isUtc() == _utc && _start <= time.micros() && time.micros() < _end) {
            return _day;
        }
        _day = logDayOf(time);
        const Timestamp start = time.dateOnly();
        _utc = time.isUtc();
        _start = start.micros();
        _end = start.addCalendarDays(1).micros();
        if (!(_start <= time.micros() && time.micros() < _end)) {
            _end = _start;  // a day the calendar cannot bound: never reuse it
        }
        return _day;
    }

private:
    bool _utc = false;
    std::int64_t _start = 0;
    std::int64_t _end = 0;
    LogDay _day;
};

// Amounts per key, summed in the order the records were taken in, with the
// keys in the order a walk of the stored list (newest first) meets them.
struct OrderedSums {
    std::unordered_map<std::string, double> sums;
    std::vector<std::string> order;

    void clear() {
        sums.clear();
        order.clear();
    }
    BillingAmountsById map() const {
        BillingAmountsById out;
        for (const std::string& key : order) {
            out.set(key, sums.at(key));
        }
        return out;
    }
};

// Puts the keys of newly added records (newest first) in front of the keys
// met before; a key already known moves up to where the new records meet it.
void putKeysInFront(std::vector<std::string>& order, const std::vector<std::string>& newestFirst) {
    if (newestFirst.empty()) {
        return;
    }
    std::vector<std::string> merged;
    std::unordered_set<std::string> seen;
    merged.reserve(order.size() + newestFirst.size());
    for (const std::string& key : newestFirst) {
        if (seen.insert(key).second) {
            merged.push_back(key);
        }
    }
    for (std::string& key : order) {
        if (!seen.contains(key)) {
            merged.push_back(std::move(key));
        }
    }
    order = std::move(merged);
}

// Takes in the records a list gained in front of what was taken in before
// (all of them when the list was not built on it), oldest first, and keeps
// the list for the next time. `reset` runs first when the list is walked
// whole.
template <typename R, typename Reset, typename Take>
void takeInAdded(RecordList<R>& taken, const RecordList<R>& now, Reset reset, Take take) {
    std::optional<std::size_t> added = now.addedInFrontOf(taken);
    if (!added) {
        reset();
        added = now.size();
    }
    for (std::size_t i = *added; i-- > 0;) {
        if (now[i]) {
            take(*now[i]);
        }
    }
    taken = now;
}

}  // namespace

struct BillingDashboardIndex::Carried {
    // A build may run on a worker while the next one starts on the UI thread.
    std::atomic<std::uint64_t> generation = 0;
    std::atomic<bool> inUse = false;  // a build is changing it

    // The lists as last taken in.
    RecordList<BillingBill> bills;
    RecordList<BillingSalesReturn> salesReturns;
    RecordList<BillingCollection> collections;
    RecordList<BillingPurchase> purchases;
    RecordList<BillingSupplierPayment> supplierPayments;
    RecordList<BillingPurchaseReturn> purchaseReturns;
    RecordList<BillingGtcTransfer> gtcTransfers;
    RecordList<BillingKotCancelLog> kotCancelLogs;
    RecordList<BillingProductLog> productLogs;

    // Sold quantity per trimmed lower-case line name; line name -> its key.
    std::unordered_map<std::string, double> soldByName;
    std::unordered_map<std::string, std::string> nameKeys;
    // Product name -> its lower case and that trimmed (its key among the
    // sold names), so ranking the products maps no name seen before again.
    struct LowerName {
        std::string lower;
        std::string key;
    };
    std::unordered_map<std::string, LowerName> lowerNames;

    // Trimmed bill id -> what its returns settled of its due.
    std::unordered_map<std::string, double> settledByBill;
    // Each borrower's credit bills in the order taken in, with what each
    // still owes; the credit is their sum in that order, so a return on an
    // old bill changes one entry and sums its borrower's bills again.
    struct Borrower {
        std::vector<double> open;
        double credit = 0;
    };
    struct CreditSlot {
        std::shared_ptr<const BillingBill> bill;
        std::size_t position = 0;
    };
    std::unordered_map<std::string, Borrower> borrowers;
    std::vector<std::string> borrowerOrder;
    std::unordered_map<std::string, std::vector<CreditSlot>> creditSlotsByBill;

    OrderedSums collected;
    OrderedSums purchased;
    OrderedSums unpaid;
    OrderedSums paid;
    OrderedSums returned;

    // Log days per source, and their union as last handed out.
    std::set<LogDay> swapDays;
    std::set<LogDay> returnDays;
    std::set<LogDay> transferDays;
    std::set<LogDay> kotDays;
    std::set<LogDay> productLogDays;
    std::shared_ptr<const std::set<LogDay>> logDays;
    bool logDaysChanged = true;
    LogDayCache dayOf;

    double openOf(const BillingBill& bill) const {
        const auto settled = settledByBill.find(bill.id);
        const double open = bill.total - billingBillReceivedAmount(bill) -
                            (settled == settledByBill.end() ? 0.0 : settled->second);
        return open > 0 ? open : 0.0;
    }
    void resetBills() {
        soldByName.clear();
        borrowers.clear();
        borrowerOrder.clear();
        creditSlotsByBill.clear();
        swapDays.clear();
        logDaysChanged = true;
        bills = {};
    }
    void addDay(std::set<LogDay>& days, const Timestamp& time) {
        if (days.insert(dayOf(time)).second) {
            logDaysChanged = true;
        }
    }
    void walkBill(const std::shared_ptr<const BillingBill>& record) {
        const BillingBill& bill = *record;
        for (const BillingBillItem& line : bill.items) {
            auto known = nameKeys.find(line.productName);
            if (known == nameKeys.end()) {
                known = nameKeys.emplace(line.productName, toLower(trim(line.productName))).first;
            }
            if (known->second.empty()) {
                continue;
            }
            soldByName[known->second] += line.quantity;
        }
        if (bill.status == "unpaid" && hasText(bill.partyId)) {
            Borrower& borrower = borrowers[*bill.partyId];
            const double open = openOf(bill);
            creditSlotsByBill[bill.id].push_back({record, borrower.open.size()});
            borrower.open.push_back(open);
            borrower.credit += open;
        }
        if (!bill.paymentSwapLogs.empty()) {
            addDay(swapDays, bill.createdAt);
            for (const BillingPaymentSwapLog& swap : bill.paymentSwapLogs) {
                addDay(swapDays, swap.time);
            }
        }
    }
};

BillingDashboardIndex BillingDashboardIndex::fromStore(const BillingStoreSnapshot& snapshot) {
    BillingDashboardIndexBuilder builder(snapshot);
    return std::move(builder).finish();
}

double BillingDashboardIndex::borrowerOutstandingFor(const BillingParty& party) const {
    return _borrowerOutstandingByParty.valueOr(party.id, 0.0);
}

bool BillingDashboardIndex::hasLogsForDate(const Timestamp& date) const {
    return _logDays && _logDays->contains(logDayOf(date));
}

std::set<std::string> BillingDashboardIndex::logDateKeys() const {
    std::set<std::string> keys;
    if (_logDays) {
        for (const LogDay& day : *_logDays) {
            char key[48];
            std::snprintf(key, sizeof key, "%04d-%02d-%02d", day.year, day.month, day.day);
            keys.insert(key);
        }
    }
    return keys;
}

BillingAmountsById BillingDashboardIndex::_positiveBalanceMap(const BillingAmountsById& adjustments,
                                                              const BillingAmountsById& plus,
                                                              const BillingAmountsById& minus) {
    BillingAmountsById balances;
    auto addKeys = [&](const BillingAmountsById& source) {
        for (const auto& [key, unused] : source) {
            if (balances.contains(key)) {
                continue;
            }
            const double value =
                plus.valueOr(key, 0.0) - minus.valueOr(key, 0.0) - adjustments.valueOr(key, 0.0);
            // Sums of two-decimal amounts leave residues such as 1e-13 where
            // everything was settled: what rounds to no paisa is nothing owed.
            balances.set(key, r2(value) > 0 ? value : 0.0);
        }
    };
    addKeys(plus);
    addKeys(minus);
    addKeys(adjustments);
    return balances;
}

BillingAmountsById BillingDashboardIndex::_salesReturnTotalByOriginalBillId(
    const RecordView<BillingSalesReturn>& salesReturns) {
    BillingAmountsById totals;
    for (const BillingSalesReturn& salesReturn : salesReturns) {
        const std::string billId = trim(salesReturn.originalBillId);
        const double settled = billingSalesReturnSettlement(salesReturn).dueSettled;
        if (billId.empty() || !(settled > 0)) {
            continue;
        }
        addTo(totals, billId, settled);
    }
    return totals;
}

BillingDashboardIndexBuilder::BillingDashboardIndexBuilder(BillingStoreSnapshot snapshot)
    : BillingDashboardIndexBuilder(std::move(snapshot), BillingDashboardIndex::empty()) {}

BillingDashboardIndexBuilder::BillingDashboardIndexBuilder(BillingStoreSnapshot snapshot,
                                                           const BillingDashboardIndex& previous)
    : _snapshot(std::move(snapshot)) {
    const auto& carried = previous._carried;
    if (carried && !carried->inUse && carried->generation == previous._generation) {
        _state = carried;
    } else {
        _state = std::make_shared<BillingDashboardIndex::Carried>();
    }
    _state->inUse = true;
    BillingDashboardIndex::Carried& state = *_state;

    // Returns first: the bills' dues are taken net of them.
    std::vector<std::string> changedBorrowers;
    bool wholeReturns = false;
    takeInAdded(
        state.salesReturns, _snapshot.salesReturns,
        [&] {
            wholeReturns = true;
            state.settledByBill.clear();
            state.returnDays.clear();
            state.logDaysChanged = true;
        },
        [&](const BillingSalesReturn& salesReturn) {
            state.addDay(state.returnDays, salesReturn.date);
            const double settled = billingSalesReturnSettlement(salesReturn).dueSettled;
            const std::string billId = trim(salesReturn.originalBillId);
            if (billId.empty() || !(settled > 0)) {
                return;
            }
            state.settledByBill[billId] += settled;
            const auto slots = state.creditSlotsByBill.find(billId);
            if (slots == state.creditSlotsByBill.end()) {
                return;
            }
            for (const auto& slot : slots->second) {
                const std::string& partyId = *slot.bill->partyId;
                state.borrowers[partyId].open[slot.position] = state.openOf(*slot.bill);
                changedBorrowers.push_back(partyId);
            }
        });
    // Every due depends on the returns: with the returns walked whole, so
    // are the bills.
    std::optional<std::size_t> added = _snapshot.bills.addedInFrontOf(state.bills);
    if (wholeReturns || !added) {
        state.resetBills();
        changedBorrowers.clear();
        added = _snapshot.bills.size();
    }
    for (const std::string& partyId : changedBorrowers) {
        auto& borrower = state.borrowers[partyId];
        borrower.credit = 0;
        for (const double open : borrower.open) {
            borrower.credit += open;
        }
    }
    _billsToWalk = *added;
}

BillingDashboardIndexBuilder::~BillingDashboardIndexBuilder() {
    if (_state && !_finished) {
        // Half taken in: no index may build on it again.
        ++_state->generation;
        _state->inUse = false;
    }
}

bool BillingDashboardIndexBuilder::walkBills() {
    const auto& bills = _snapshot.bills;
    while (_walked < _billsToWalk) {
        const std::size_t walked = _walked++;
        // Oldest first, so that every sum adds in the same order whether
        // the bills are walked whole or only the new ones.
        const auto& bill = bills[_billsToWalk - 1 - walked];
        if (bill) {
            _state->walkBill(bill);
        }
        if (walked > 0 && walked % kBillsPerTurn == 0 && _walked < _billsToWalk) {
            return true;
        }
    }
    return false;
}

BillingDashboardIndex BillingDashboardIndexBuilder::finish() && {
    while (walkBills()) {
    }
    BillingDashboardIndex::Carried& state = *_state;
    const auto& bills = _snapshot.bills;

    // Borrowers met in the new bills come first, as a walk of the stored
    // list would meet them.
    std::vector<std::string> newBorrowers;
    for (std::size_t i = 0; i < _billsToWalk; ++i) {
        const auto& bill = bills[i];
        if (bill && bill->status == "unpaid" && hasText(bill->partyId)) {
            newBorrowers.push_back(*bill->partyId);
        }
    }
    putKeysInFront(state.borrowerOrder, newBorrowers);
    state.bills = bills;

    // Takes a list's new records into per-key sums; the keys of the new
    // records go in front of those met before.
    const auto sumsOf = [](auto& taken, const auto& now, auto&& take,
                           std::vector<OrderedSums*> sums) {
        std::vector<std::string> newestFirst;
        takeInAdded(
            taken, now,
            [&] {
                for (OrderedSums* each : sums) {
                    each->clear();
                }
            },
            [&](const auto& record) {
                if (const std::string* key = take(record)) {
                    newestFirst.push_back(*key);
                }
            });
        // Taken in oldest first: the newest record's key is the last one.
        std::reverse(newestFirst.begin(), newestFirst.end());
        for (OrderedSums* each : sums) {
            putKeysInFront(each->order, newestFirst);
        }
    };
    sumsOf(state.collections, _snapshot.collections,
           [&](const BillingCollection& collection) -> const std::string* {
               if (collection.borrowerId.empty()) {
                   return nullptr;
               }
               state.collected.sums[collection.borrowerId] += collection.amount;
               return &collection.borrowerId;
           },
           {&state.collected});
    sumsOf(state.purchases, _snapshot.purchases,
           [&](const BillingPurchase& purchase) -> const std::string* {
               if (purchase.supplierId.empty()) {
                   return nullptr;
               }
               state.purchased.sums[purchase.supplierId] += purchase.total();
               state.unpaid.sums[purchase.supplierId] += purchase.dueAmount();
               return &purchase.supplierId;
           },
           {&state.purchased, &state.unpaid});
    sumsOf(state.supplierPayments, _snapshot.supplierPayments,
           [&](const BillingSupplierPayment& payment) -> const std::string* {
               if (payment.supplierId.empty()) {
                   return nullptr;
               }
               state.paid.sums[payment.supplierId] += payment.amount;
               return &payment.supplierId;
           },
           {&state.paid});
    sumsOf(state.purchaseReturns, _snapshot.purchaseReturns,
           [&](const BillingPurchaseReturn& purchaseReturn) -> const std::string* {
               if (purchaseReturn.supplierId.empty() ||
                   purchaseReturn.refundMode != "credit_adjustment") {
                   return nullptr;
               }
               state.returned.sums[purchaseReturn.supplierId] += purchaseReturn.total();
               return &purchaseReturn.supplierId;
           },
           {&state.returned});

    const auto daysOf = [&state](auto& taken, const auto& now, std::set<LogDay>& days,
                                 auto&& timeOf) {
        takeInAdded(
            taken, now,
            [&] {
                days.clear();
                state.logDaysChanged = true;
            },
            [&](const auto& record) { state.addDay(days, timeOf(record)); });
    };
    daysOf(state.gtcTransfers, _snapshot.gtcTransfers, state.transferDays,
           [](const BillingGtcTransfer& transfer) { return transfer.date; });
    daysOf(state.kotCancelLogs, _snapshot.kotCancelLogs, state.kotDays,
           [](const BillingKotCancelLog& log) { return log.time; });
    daysOf(state.productLogs, _snapshot.productLogs, state.productLogDays,
           [](const BillingProductLog& log) { return log.time; });
    if (state.logDaysChanged || !state.logDays) {
        auto days = std::make_shared<std::set<LogDay>>(state.swapDays);
        for (const auto* source :
             {&state.returnDays, &state.transferDays, &state.kotDays, &state.productLogDays}) {
            days->insert(source->begin(), source->end());
        }
        state.logDays = std::move(days);
        state.logDaysChanged = false;
    }

    BillingDashboardIndex index;
    index._logDays = state.logDays;

    // Most sold first, then by lower-case name, then in stored order; only
    // the first eight are needed.
    struct Ranked {
        double sold;
        const std::string* lowerName;
        std::size_t position;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(_snapshot.products.size());
    for (std::size_t i = 0; i < _snapshot.products.size(); ++i) {
        const auto& product = _snapshot.products[i];
        if (!product) {
            continue;
        }
        auto lower = state.lowerNames.find(product->name);
        if (lower == state.lowerNames.end()) {
            // Lower-casing leaves white space as it is, so the trimmed
            // lower-case key is the trimmed lower-case name.
            std::string lowerName = toLower(product->name);
            std::string key = trim(lowerName);
            lower = state.lowerNames
                        .emplace(product->name,
                                 BillingDashboardIndex::Carried::LowerName{std::move(lowerName),
                                                                           std::move(key)})
                        .first;
        }
        const auto sold = state.soldByName.find(lower->second.key);
        const double quantity = sold == state.soldByName.end() ? 0.0 : sold->second;
        ranked.push_back({std::isnan(quantity) ? 0.0 : quantity, &lower->second.lower, i});
    }
    const auto before = [](const Ranked& a, const Ranked& b) {
        if (a.sold != b.sold) {
            return a.sold > b.sold;
        }
        const int byName = compareCodeUnits(*a.lowerName, *b.lowerName);
        if (byName != 0) {
            return byName < 0;
        }
        return a.position < b.position;
    };
    const std::size_t keep = std::min(ranked.size(), BillingDashboardIndex::kTopSoldLimit);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep),
                      ranked.end(), before);
    for (std::size_t i = 0; i < keep; ++i) {
        index._topSoldProducts.push_back(_snapshot.products[ranked[i].position]);
    }

    BillingAmountsById credit;
    for (const std::string& partyId : state.borrowerOrder) {
        credit.set(partyId, state.borrowers.at(partyId).credit);
    }
    index._borrowerOutstandingByParty =
        BillingDashboardIndex::_positiveBalanceMap({}, credit, state.collected.map());
    index._supplierPurchaseTotalByParty = state.purchased.map();
    index._supplierPayableByParty = BillingDashboardIndex::_positiveBalanceMap(
        state.returned.map(), state.unpaid.map(), state.paid.map());

    index._generation = ++state.generation;
    index._carried = _state;
    _finished = true;
    // Last: from here another build may take the state over.
    state.inUse = false;
    return index;
}

}  // namespace lumbrisk
