/*
 * Turns lists of bills, returns, payments and shifts into sales per staff name and a cash drawer
 * and UPI account per shift. The staff pass takes the bills and sales returns dated in the range
 * and settles a name for each, with a shift lookup as fallback. The shift pass takes the shifts
 * opened in the range and gives each the records timed inside it, found through position lists
 * sorted by time. Sums run unrounded and are rounded when a row is filled. The lookups hold
 * pointers and positions into the caller's lists, so those must stay unchanged during a call.
 */
#include "rules/billing_staff_shift_report_service.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/money.h"
#include "core/text.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

// Two decimals; a negative zero becomes 0.
double shiftMoney(double value) {
    // Adding positive zero turns -0.0 into +0.0 under IEEE rules and leaves other values as they
    // are.
    return r2(value) + 0.0;
}

// The start counts and the end does not, so a record stamped at the moment one span ends and the
// next begins falls in the second only.
bool inSpan(const Timestamp& time, const Timestamp& start, const Timestamp& end) {
    return !(time < start) && time < end;
}

// A list's positions ordered by the records' times, so the records of one
// shift are found by a search instead of a walk over the whole list.
class PositionsByTime {
public:
    // Stores positions, not records, so the index is valid only with the list it was built from,
    // in the same order.
    template <typename T, typename TimeOf>
    PositionsByTime(const RecordView<T>& records, TimeOf timeOf) {
        _entries.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            _entries.emplace_back(timeOf(records[i]).micros(), i);
        }
        // Pairs compare by time first and by position second, which is the order the searches in
        // within() rely on.
        std::sort(_entries.begin(), _entries.end());
    }

    // The positions of the records in [start, end), in list order, so sums
    // add up in the same order as a walk over the list would.
    std::vector<std::size_t> within(const Timestamp& start, const Timestamp& end) const {
        std::vector<std::size_t> positions;
        // A reversed or empty span holds nothing, for example an open shift whose opening time is
        // later than `now`.
        if (!(start < end)) {
            return positions;
        }
        using Entry = std::pair<std::int64_t, std::size_t>;
        // Position 0 is the smallest partner a time can have, so this search lands on the first
        // record at or after the start, and the next one stops before a record stamped exactly at
        // the end.
        const auto first =
            std::lower_bound(_entries.begin(), _entries.end(), Entry{start.micros(), 0});
        const auto last = std::lower_bound(first, _entries.end(), Entry{end.micros(), 0});
        positions.reserve(static_cast<std::size_t>(last - first));
        for (auto it = first; it != last; ++it) {
            positions.push_back(it->second);
        }
        // Back from time order to list order: entries (10, 2) and (20, 0) are collected as 2, 0
        // and returned as 0, 2. Floating-point sums can differ in the last digits when the order
        // of adding changes.
        std::sort(positions.begin(), positions.end());
        return positions;
    }

private:
    std::vector<std::pair<std::int64_t, std::size_t>> _entries;
};

}  // namespace

// Shifts found by id and by time without a walk over every shift per bill.
class BillingStaffShiftReportService::ShiftLookup {
public:
    // Keeps the addresses of the shift records, so the lookup must not outlive the list behind the
    // view.
    explicit ShiftLookup(const RecordView<BillingStaffShift>& shifts) {
        _byId.reserve(shifts.size());
        for (std::size_t i = 0; i < shifts.size(); ++i) {
            const BillingStaffShift& shift = shifts[i];
            _byId.try_emplace(shift.id, &shift);  // the first of a repeated id
            _byOpening.push_back({shift.openedAt.micros(), i, &shift});
        }
        // This sort has to come before the pass below, because the running latest end only makes
        // sense in order of opening. Equal openings fall back to list position.
        std::sort(_byOpening.begin(), _byOpening.end(), [](const Opening& a, const Opening& b) {
            return a.openedAt != b.openedAt ? a.openedAt < b.openedAt : a.position < b.position;
        });
        // The latest end among the shifts opened up to each one; an open
        // shift never ends.
        std::int64_t latestEnd = std::numeric_limits<std::int64_t>::min();
        // With A open from 8 to 12 and B from 9 to 10, both get 12: B's own end is earlier, but A
        // still covers times up to 12. Once an open shift is met, it and all later entries hold
        // the maximum value.
        for (Opening& opening : _byOpening) {
            const std::int64_t end = opening.shift->closedAt
                                         ? opening.shift->closedAt->micros()
                                         : std::numeric_limits<std::int64_t>::max();
            latestEnd = std::max(latestEnd, end);
            opening.latestEndSoFar = latestEnd;
        }
    }

    const BillingStaffShift* byId(const std::string& id) const {
        const auto found = _byId.find(id);
        return found == _byId.end() ? nullptr : found->second;
    }

    // Of the shifts open at `time`, the first in list order.
    const BillingStaffShift* atTime(const Timestamp& time) const {
        const std::int64_t t = time.micros();
        // Finds the first shift opened after `time`; everything before it opened at or before that
        // moment. The walk then goes backwards from there. For time 11 with A from 8 to 12 and B
        // from 9 to 10, it rejects B as closed and returns A.
        auto it = std::upper_bound(
            _byOpening.begin(), _byOpening.end(), t,
            [](std::int64_t value, const Opening& opening) { return value < opening.openedAt; });
        const Opening* best = nullptr;
        while (it != _byOpening.begin()) {
            --it;
            // The running maximum covers this entry and all earlier ones, so once it is not after
            // `time` the rest of the walk could find nothing. Stopping on this shift's own end
            // instead would miss a long shift opened earlier.
            if (it->latestEndSoFar <= t) {
                break;  // no shift opened this early is still open at `time`
            }
            const bool open = !it->shift->closedAt || t < it->shift->closedAt->micros();
            // Overlapping shifts are decided by list position, not by the latest opening, so the
            // walk has to go on after a first hit.
            if (open && (!best || it->position < best->position)) {
                best = &*it;
            }
        }
        return best ? best->shift : nullptr;
    }

private:
    struct Opening {
        std::int64_t openedAt;
        std::size_t position;
        const BillingStaffShift* shift;
        // Filled in only after sorting; until then the 0 has no meaning.
        std::int64_t latestEndSoFar = 0;
    };
    std::unordered_map<std::string, const BillingStaffShift*> _byId;
    std::vector<Opening> _byOpening;
};

// Adds fields that are already rounded; the outer rounding removes the binary residue of the sum.
double BillingShiftCashDrawerRow::cashIn() const {
    return shiftMoney(cashSales + cashCollections + cashPurchaseRefunds);
}

double BillingShiftCashDrawerRow::cashOut() const {
    return shiftMoney(cashRefunds + cashPurchasePayments + cashSupplierPayments + cashExpenses);
}

// An opening float of 500 with 1200 in and 300 out gives 1400. UPI amounts play no part, since
// they never pass through the drawer.
double BillingShiftCashDrawerRow::expectedClosingCash() const {
    return shiftMoney(shift.openingCash + cashIn() - cashOut());
}

// Counted less expected, so a shortage is negative: 1390 counted against 1400 expected gives -10.
std::optional<double> BillingShiftCashDrawerRow::difference() const {
    if (!shift.closingCash) {
        return std::nullopt;
    }
    return shiftMoney(*shift.closingCash - expectedClosingCash());
}

// A movement rather than a balance: there is no opening amount, and the result is negative when
// more was paid out than came in.
double BillingShiftCashDrawerRow::netUpiMovement() const {
    return shiftMoney(upiSales + upiCollections - upiRefunds + upiPurchaseRefunds -
                      upiPurchasePayments - upiSupplierPayments - upiExpenses);
}

// The comparison is strict, so of two open shifts with the same opening time the earlier in the
// list is kept. The shift is returned as a copy.
std::optional<BillingStaffShift> BillingStaffShiftReportService::activeShift(
    const RecordView<BillingStaffShift>& shifts) {
    const BillingStaffShift* active = nullptr;
    for (const BillingStaffShift& shift : shifts) {
        if (!shift.closedAt && (!active || active->openedAt < shift.openedAt)) {
            active = &shift;
        }
    }
    if (!active) {
        return std::nullopt;
    }
    return *active;
}

// The two row sets need not add up to the same totals. Staff rows cut records at `from` and `to`,
// while a shift opened before `to` keeps counting until it closes or until `now`. The active shift
// is looked for among all shifts, whatever the range.
BillingStaffShiftReportSummary BillingStaffShiftReportService::buildSummary(
    const BillingStaffShiftDocuments& documents, const Timestamp& from, const Timestamp& to,
    const Timestamp& now) {
    BillingStaffShiftReportSummary summary;
    summary.staffRows = _buildStaffRows(documents, from, to);
    summary.shiftRows = _buildShiftRows(documents, from, to, now);
    summary.activeShift = activeShift(documents.shifts);
    return summary;
}

// Tries the name on the bill, then the shift the bill refers to, then the shift open when the bill
// was created. An id that matches no shift falls through to the search by time, and "Unassigned"
// is the last resort.
std::string BillingStaffShiftReportService::_staffNameForBill(const BillingBill& bill,
                                                              const ShiftLookup& shifts) {
    std::string name = trim(bill.staffName);
    if (!name.empty()) {
        return name;
    }
    if (!trim(bill.staffShiftId).empty()) {
        if (const BillingStaffShift* shift = shifts.byId(bill.staffShiftId)) {
            return shift->staffName;
        }
    }
    if (const BillingStaffShift* shift = shifts.atTime(bill.createdAt)) {
        return shift->staffName;
    }
    return "Unassigned";
}

std::vector<BillingStaffSalesRow> BillingStaffShiftReportService::_buildStaffRows(
    const BillingStaffShiftDocuments& documents, const Timestamp& from, const Timestamp& to) {
    const ShiftLookup shifts(documents.shifts);
    // Only the bills that a return of the span names are looked up: a map
    // of those few, filled by one walk (the last bill of a repeated id wins).
    std::unordered_map<std::string_view, const BillingBill*> billsById;
    // The map's keys are views into the returns' own strings, so the return records must outlive
    // it. A null value marks a bill that is wanted but not found yet.
    for (const BillingSalesReturn& salesReturn : documents.salesReturns) {
        if (inSpan(salesReturn.date, from, to)) {
            billsById.try_emplace(salesReturn.originalBillId, nullptr);
        }
    }
    if (!billsById.empty()) {
        // Walks all bills without a date check, because a return in the range may belong to a bill
        // made before it.
        for (const BillingBill& bill : documents.bills) {
            if (const auto named = billsById.find(bill.id); named != billsById.end()) {
                named->second = &bill;
            }
        }
    }
    // Accumulators in order of first appearance.
    std::vector<_StaffSalesAccumulator> accumulators;
    std::unordered_map<std::string, std::size_t> byName;
    // The returned reference holds only until the next call, since a new name can make the vector
    // grow and move its elements. For the same reason the map stores indexes and not pointers.
    const auto accumulatorOf = [&](std::string name) -> _StaffSalesAccumulator& {
        const auto [it, inserted] = byName.try_emplace(name, accumulators.size());
        if (inserted) {
            accumulators.push_back(_StaffSalesAccumulator{std::move(name)});
        }
        return accumulators[it->second];
    };

    for (const BillingBill& bill : documents.bills) {
        if (!inSpan(bill.createdAt, from, to)) {
            continue;
        }
        _StaffSalesAccumulator& staff = accumulatorOf(_staffNameForBill(bill, shifts));
        ++staff.billCount;
        staff.gross += bill.total;
        // A bill with another status counts in billCount alone, so paid and credit counts may add
        // up to less than the bill count.
        if (bill.status == "paid") {
            ++staff.paidBillCount;
        } else if (bill.status == "unpaid") {
            ++staff.creditBillCount;
        }
        staff.cash += bill.cashPaid;
        staff.upi += bill.upiPaid;
    }
    for (const BillingSalesReturn& salesReturn : documents.salesReturns) {
        if (!inSpan(salesReturn.date, from, to)) {
            continue;
        }
        // A return is charged to the staff of the original bill, not to whoever was on shift when
        // it came back. If that bill is not in the list, the amounts go to "Unassigned" and are
        // not dropped.
        const auto original = billsById.find(salesReturn.originalBillId);
        _StaffSalesAccumulator& staff =
            accumulatorOf(original == billsById.end() || !original->second
                              ? std::string("Unassigned")
                              : _staffNameForBill(*original->second, shifts));
        staff.returns += salesReturn.total;
        // Goods given in exchange raise gross sales but add no bill to the count.
        staff.gross += salesReturn.exchangeTotal;
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(salesReturn);
        // Refunds lower the money attributed to the name, so cash can go negative: a return of an
        // older bill with 50 refunded and nothing received leaves -50.
        staff.cash += salesReturn.cashReceived - settlement.cashRefund;
        staff.upi += salesReturn.upiReceived - settlement.upiRefund;
    }

    struct Keyed {
        std::string lowerName;
        BillingStaffSalesRow row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(accumulators.size());
    for (const auto& staff : accumulators) {
        BillingStaffSalesRow row;
        row.staffName = staff.staffName;
        row.billCount = staff.billCount;
        row.paidBillCount = staff.paidBillCount;
        row.creditBillCount = staff.creditBillCount;
        row.grossSales = shiftMoney(staff.gross);
        row.returnAmount = shiftMoney(staff.returns);
        // Rounded once from the raw sums: 10.004 less 5.006 is 4.998 and shows as 5.00, while the
        // rounded parts would give 10.00 less 5.01, or 4.99. The net may thus differ by a paisa
        // from the two amounts beside it.
        row.netSales = shiftMoney(staff.gross - staff.returns);
        row.cashAmount = shiftMoney(staff.cash);
        row.upiAmount = shiftMoney(staff.upi);
        // The lowercase name is made once per row here, not again in each comparison of the sort.
        keyed.push_back({toLower(staff.staffName), std::move(row)});
    }
    // Highest net sales first, ties by lowercase name. Names that differ only in case stay in
    // order of first appearance, because the sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.row.netSales != b.row.netSales) {
            return a.row.netSales > b.row.netSales;
        }
        return compareCodeUnits(a.lowerName, b.lowerName) < 0;
    });
    std::vector<BillingStaffSalesRow> rows;
    rows.reserve(keyed.size());
    for (auto& entry : keyed) {
        rows.push_back(std::move(entry.row));
    }
    return rows;
}

std::vector<BillingShiftCashDrawerRow> BillingStaffShiftReportService::_buildShiftRows(
    const BillingStaffShiftDocuments& documents, const Timestamp& from, const Timestamp& to,
    const Timestamp& now) {
    // Sorts a separate vector of pointers, so the shift list itself keeps its order.
    std::vector<const BillingStaffShift*> newestFirst = documents.shifts.pointers();
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const auto* a, const auto* b) { return b->openedAt < a->openedAt; });

    // Each list is ordered by time once; a shift then takes its records by
    // a search.
    const PositionsByTime billTimes(documents.bills, [](const auto& r) { return r.createdAt; });
    const PositionsByTime salesReturnTimes(documents.salesReturns,
                                           [](const auto& r) { return r.date; });
    const PositionsByTime collectionTimes(documents.collections,
                                          [](const auto& r) { return r.date; });
    const PositionsByTime purchaseTimes(documents.purchases, [](const auto& r) { return r.date; });
    const PositionsByTime purchaseReturnTimes(documents.purchaseReturns,
                                              [](const auto& r) { return r.date; });
    const PositionsByTime supplierPaymentTimes(documents.supplierPayments,
                                               [](const auto& r) { return r.date; });
    const PositionsByTime expenseTimes(documents.expenses, [](const auto& r) { return r.date; });

    std::vector<BillingShiftCashDrawerRow> rows;
    for (const auto& shift : newestFirst) {
        // Only the opening time decides. A shift opened before `from` gets no row even if it ran
        // into the range.
        if (!inSpan(shift->openedAt, from, to)) {
            continue;
        }
        const Timestamp start = shift->openedAt;
        // The end is exclusive for an open shift too, so a record stamped exactly `now` is left
        // out.
        const Timestamp end = shift->closedAt ? *shift->closedAt : now;
        // The records of one list that fall in the shift, in list order.
        const auto inShift = [&](const auto& records, const PositionsByTime& times) {
            std::vector<const std::decay_t<decltype(records[0])>*> out;
            for (const std::size_t i : times.within(start, end)) {
                out.push_back(&records[i]);
            }
            return out;
        };

        double cashSales = 0, upiSales = 0, cashCollections = 0, upiCollections = 0;
        double cashRefunds = 0, upiRefunds = 0, cashPurchasePayments = 0;
        double cashPurchaseRefunds = 0, upiPurchaseRefunds = 0, cashSupplierPayments = 0;
        double cashExpenses = 0, upiPurchasePayments = 0, upiSupplierPayments = 0;
        double upiExpenses = 0;
        // Bills go to a shift purely by creation time here; the shift id on the bill, which the
        // staff rows consult, is not read.
        for (const auto* bill : inShift(documents.bills, billTimes)) {
            cashSales += bill->cashPaid;
            upiSales += bill->upiPaid;
        }
        for (const auto* salesReturn : inShift(documents.salesReturns, salesReturnTimes)) {
            // Money received on an exchange is a sale and the refund is booked separately below,
            // so one return can raise both sides of the drawer.
            cashSales += salesReturn->cashReceived;
            upiSales += salesReturn->upiReceived;
            const BillingSalesReturnSettlement settlement =
                billingSalesReturnSettlement(*salesReturn);
            cashRefunds += settlement.cashRefund;
            upiRefunds += settlement.upiRefund;
        }
        // Any mode other than "upi" counts as cash; the same holds for purchases, supplier
        // payments and expenses below.
        for (const auto* collection : inShift(documents.collections, collectionTimes)) {
            (collection->paymentMode == "upi" ? upiCollections : cashCollections) +=
                collection->amount;
        }
        for (const auto* purchase : inShift(documents.purchases, purchaseTimes)) {
            (purchase->paymentMode == "upi" ? upiPurchasePayments : cashPurchasePayments) +=
                purchase->paidAmount;
        }
        for (const auto* purchaseReturn : inShift(documents.purchaseReturns, purchaseReturnTimes)) {
            // A credit adjustment settles against the supplier's account, so it must not raise the
            // cash or UPI that came in.
            if (purchaseReturn->refundMode != "credit_adjustment") {
                cashPurchaseRefunds += purchaseReturn->cashRefund;
                upiPurchaseRefunds += purchaseReturn->upiRefund;
            }
        }
        for (const auto* payment : inShift(documents.supplierPayments, supplierPaymentTimes)) {
            (payment->paymentMode == "upi" ? upiSupplierPayments : cashSupplierPayments) +=
                payment->amount;
        }
        for (const auto* expense : inShift(documents.expenses, expenseTimes)) {
            (expense->paymentMode == "upi" ? upiExpenses : cashExpenses) += expense->amount;
        }

        BillingShiftCashDrawerRow row;
        row.shift = *shift;
        // Rounding happens before the row's own methods add the fields up, so cashIn() and
        // cashOut() agree with the amounts shown in the row.
        row.cashSales = shiftMoney(cashSales);
        row.upiSales = shiftMoney(upiSales);
        row.cashCollections = shiftMoney(cashCollections);
        row.upiCollections = shiftMoney(upiCollections);
        row.cashRefunds = shiftMoney(cashRefunds);
        row.upiRefunds = shiftMoney(upiRefunds);
        row.cashPurchasePayments = shiftMoney(cashPurchasePayments);
        row.cashPurchaseRefunds = shiftMoney(cashPurchaseRefunds);
        row.upiPurchaseRefunds = shiftMoney(upiPurchaseRefunds);
        row.cashSupplierPayments = shiftMoney(cashSupplierPayments);
        row.cashExpenses = shiftMoney(cashExpenses);
        row.upiPurchasePayments = shiftMoney(upiPurchasePayments);
        row.upiSupplierPayments = shiftMoney(upiSupplierPayments);
        row.upiExpenses = shiftMoney(upiExpenses);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace lumbrisk
