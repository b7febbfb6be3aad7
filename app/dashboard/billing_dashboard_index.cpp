/*
 * Turns one store snapshot into the dashboard's best sellers, party balances and log days. The
 * bills are walked first, in turns, into a working record of quantities sold, open credit and log
 * days; finish() walks whatever is left, adds the figures from the other lists and moves the index
 * out. That record stays inside the finished index, so a later build can continue from it when
 * bills were merely put in front and the sales returns are the same list. Return totals must exist
 * before the first bill is walked, as they reduce its open amount.
 */
#include "dashboard/billing_dashboard_index.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "dashboard/dashboard_formats.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

// A new key is set even when value is 0, so a party whose bills are settled still gets an entry.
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

}  // namespace

BillingDashboardIndex BillingDashboardIndex::fromStore(const BillingStoreSnapshot& snapshot) {
    BillingDashboardIndexBuilder builder(snapshot);
    return std::move(builder).finish();
}

double BillingDashboardIndex::borrowerOutstandingFor(const BillingParty& party) const {
    return _borrowerOutstandingByParty.valueOr(party.id, 0.0);
}

bool BillingDashboardIndex::hasLogsForDate(const Timestamp& date) const {
    return _logDateKeys.count(DashboardFormats::_dateKey(date)) > 0;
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
            // The three maps are read together, so a key found in several of them needs one visit.
            // With 500 in plus, 200 in minus and 50 in adjustments the balance is 250; a value of
            // 0.004 rounds to nothing and is stored as 0, while a balance that is kept stays
            // unrounded.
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
        // The negated test also drops a NaN total, which a test for total <= 0 would let through.
        if (billId.empty() || !(salesReturn.total > 0)) {
            continue;
        }
        addTo(totals, billId, salesReturn.total);
    }
    return totals;
}

BillingDashboardIndexBuilder::BillingDashboardIndexBuilder(BillingStoreSnapshot snapshot)
    : _snapshot(std::move(snapshot)) {
    _walk.returnsByBill =
        BillingDashboardIndex::_salesReturnTotalByOriginalBillId(_snapshot.salesReturns);
    _billsToWalk = _snapshot.bills.size();
}

BillingDashboardIndexBuilder::BillingDashboardIndexBuilder(BillingStoreSnapshot snapshot,
                                                           const BillingDashboardIndex& previous)
    : BillingDashboardIndexBuilder(std::move(snapshot)) {
    // Each early return from here on leaves the full walk that the delegated constructor set up.
    // The returns list has to be the same one, because a changed return would alter the open
    // amount of bills already summed in credit.
    const auto& walked = previous._billWalk;
    if (!walked || !_snapshot.salesReturns.sharesStorageWith(walked->salesReturns)) {
        return;
    }
    const std::optional<std::size_t> added = _snapshot.bills.addedInFrontOf(walked->bills);
    if (!added) {
        return;
    }
    // A borrower met for the first time would take a later place among the
    // balances than a full walk gives it.
    const RecordList<BillingBill>& bills = _snapshot.bills;
    for (std::size_t i = 0; i < *added; ++i) {
        const auto& bill = bills[i];
        if (bill && bill->status == "unpaid" && hasText(bill->partyId) &&
            !walked->credit.contains(*bill->partyId)) {
            return;
        }
    }
    // These are copies, as the previous index keeps its walk. returnsByBill was already computed
    // from the same returns. If 1000 bills were walked before and 2 now stand in front, added is 2
    // and the walk covers indexes 0 and 1.
    _walk.soldByName = walked->soldByName;
    _walk.nameKeys = walked->nameKeys;
    _walk.credit = walked->credit;
    _walk.logDateKeys = walked->logDateKeys;
    _billsToWalk = *added;
}

bool BillingDashboardIndexBuilder::walkBills() {
    const auto& bills = _snapshot.bills;
    while (_nextBill < _billsToWalk) {
        const std::size_t i = _nextBill++;
        if (bills[i]) {
            _walkBill(*bills[i]);
        }
        // The index is tested after its bill was walked, so of 1200 bills the first turn covers 0
        // to 500, the second 501 to 1000 and the last the rest. With 501 bills the last condition
        // prevents a stop that would have nothing after it.
        if (i > 0 && i % kBillsPerTurn == 0 && _nextBill < _billsToWalk) {
            return true;
        }
    }
    return false;
}

void BillingDashboardIndexBuilder::_walkBill(const BillingBill& bill) {
    for (const BillingBillItem& line : bill.items) {
        // The key is worked out once per distinct spelling and then looked up: " Tea" and "TEA "
        // are two entries with the one key "tea".
        auto known = _walk.nameKeys.find(line.productName);
        if (known == _walk.nameKeys.end()) {
            known = _walk.nameKeys.emplace(line.productName, toLower(trim(line.productName))).first;
        }
        if (known->second.empty()) {
            continue;
        }
        _walk.soldByName[known->second] += line.quantity;
    }
    if (bill.status == "unpaid" && hasText(bill.partyId)) {
        const double open = bill.total - billingBillReceivedAmount(bill) -
                            _walk.returnsByBill.valueOr(bill.id, 0.0);
        // Raised to 0 per bill, so an overpaid bill does not lower what the party owes on another:
        // 100 with 120 received and 50 with nothing received give 50.
        addTo(_walk.credit, *bill.partyId, open > 0 ? open : 0.0);
    }
    if (!bill.paymentSwapLogs.empty()) {
        _walk.logDateKeys.insert(DashboardFormats::_dateKey(bill.createdAt));
        for (const BillingPaymentSwapLog& swap : bill.paymentSwapLogs) {
            _walk.logDateKeys.insert(DashboardFormats::_dateKey(swap.time));
        }
    }
}

void BillingDashboardIndexBuilder::_addLogDay(const Timestamp& time) {
    _index._logDateKeys.insert(DashboardFormats::_dateKey(time));
}

BillingDashboardIndex BillingDashboardIndexBuilder::finish() && {
    while (walkBills()) {
    }
    // A copy, because the walk's own set is kept for the next build. The days added below come
    // from lists that build reads again, so they must stay out of it; otherwise a day would remain
    // after its log entry had gone.
    _index._logDateKeys = _walk.logDateKeys;

    BillingAmountsById collected;
    for (const BillingCollection& collection :
         RecordView<BillingCollection>(_snapshot.collections)) {
        if (!collection.borrowerId.empty()) {
            addTo(collected, collection.borrowerId, collection.amount);
        }
    }
    for (const BillingSalesReturn& salesReturn :
         RecordView<BillingSalesReturn>(_snapshot.salesReturns)) {
        _addLogDay(salesReturn.date);
    }

    BillingAmountsById purchased;
    BillingAmountsById unpaid;
    for (const BillingPurchase& purchase : RecordView<BillingPurchase>(_snapshot.purchases)) {
        if (purchase.supplierId.empty()) {
            continue;
        }
        addTo(purchased, purchase.supplierId, purchase.total());
        addTo(unpaid, purchase.supplierId, purchase.dueAmount());
    }
    BillingAmountsById paid;
    for (const BillingSupplierPayment& payment :
         RecordView<BillingSupplierPayment>(_snapshot.supplierPayments)) {
        if (!payment.supplierId.empty()) {
            addTo(paid, payment.supplierId, payment.amount);
        }
    }
    BillingAmountsById returned;
    for (const BillingPurchaseReturn& purchaseReturn :
         RecordView<BillingPurchaseReturn>(_snapshot.purchaseReturns)) {
        if (!purchaseReturn.supplierId.empty() &&
            purchaseReturn.refundMode == "credit_adjustment") {
            addTo(returned, purchaseReturn.supplierId, purchaseReturn.total());
        }
    }

    for (const BillingGtcTransfer& transfer :
         RecordView<BillingGtcTransfer>(_snapshot.gtcTransfers)) {
        _addLogDay(transfer.date);
    }
    for (const BillingKotCancelLog& log :
         RecordView<BillingKotCancelLog>(_snapshot.kotCancelLogs)) {
        _addLogDay(log.time);
    }
    for (const BillingProductLog& log : RecordView<BillingProductLog>(_snapshot.productLogs)) {
        _addLogDay(log.time);
    }

    // Most sold first, then by lower-case name, then in stored order; only
    // the first eight are needed.
    struct Ranked {
        double sold;
        std::string lowerName;
        std::size_t position;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(_snapshot.products.size());
    for (std::size_t i = 0; i < _snapshot.products.size(); ++i) {
        const auto& product = _snapshot.products[i];
        if (!product) {
            continue;
        }
        // Lower-casing leaves white space as it is, so the trimmed lower-case
        // key is the trimmed lower-case name.
        std::string lowerName = toLower(product->name);
        const auto sold = _walk.soldByName.find(trim(lowerName));
        const double quantity = sold == _walk.soldByName.end() ? 0.0 : sold->second;
        // NaN compares false with everything, which would break the strict ordering
        // std::partial_sort relies on, so it ranks as 0. Products without sales stay in the list
        // and can fill the last places.
        ranked.push_back({std::isnan(quantity) ? 0.0 : quantity, std::move(lowerName), i});
    }
    const auto before = [](const Ranked& a, const Ranked& b) {
        if (a.sold != b.sold) {
            return a.sold > b.sold;
        }
        const int byName = compareCodeUnits(a.lowerName, b.lowerName);
        if (byName != 0) {
            return byName < 0;
        }
        // std::partial_sort is not stable; the position settles full ties.
        return a.position < b.position;
    };
    const std::size_t keep = std::min(ranked.size(), BillingDashboardIndex::kTopSoldLimit);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep),
                      ranked.end(), before);
    for (std::size_t i = 0; i < keep; ++i) {
        _index._topSoldProducts.push_back(_snapshot.products[ranked[i].position]);
    }

    // No adjustments here: sales returns were already taken off bill by bill in _walkBill.
    _index._borrowerOutstandingByParty =
        BillingDashboardIndex::_positiveBalanceMap({}, _walk.credit, collected);
    _index._supplierPurchaseTotalByParty = std::move(purchased);
    _index._supplierPayableByParty =
        BillingDashboardIndex::_positiveBalanceMap(returned, unpaid, paid);
    // The lists are recorded with the walk so the next builder can tell what it covered. The
    // record is then moved, so nothing may read _walk after that.
    _walk.bills = _snapshot.bills;
    _walk.salesReturns = _snapshot.salesReturns;
    _index._billWalk = std::make_shared<const BillingDashboardIndex::BillWalk>(std::move(_walk));
    return std::move(_index);
}

}  // namespace lumbrisk
