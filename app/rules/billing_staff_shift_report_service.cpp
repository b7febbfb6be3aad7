#include "rules/billing_staff_shift_report_service.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/money.h"
#include "core/text.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

// Two decimals; a negative zero becomes 0.
double money(double value) {
    return r2(value) + 0.0;
}

bool inSpan(const Timestamp& time, const Timestamp& start, const Timestamp& end) {
    return !(time < start) && time < end;
}

}  // namespace

double BillingShiftCashDrawerRow::cashIn() const {
    return money(cashSales + cashCollections + cashPurchaseRefunds);
}

double BillingShiftCashDrawerRow::cashOut() const {
    return money(cashRefunds + cashPurchasePayments + cashSupplierPayments + cashExpenses);
}

double BillingShiftCashDrawerRow::expectedClosingCash() const {
    return money(shift.openingCash + cashIn() - cashOut());
}

std::optional<double> BillingShiftCashDrawerRow::difference() const {
    if (!shift.closingCash) {
        return std::nullopt;
    }
    return money(*shift.closingCash - expectedClosingCash());
}

double BillingShiftCashDrawerRow::netUpiMovement() const {
    return money(upiSales + upiCollections - upiRefunds + upiPurchaseRefunds - upiPurchasePayments -
                 upiSupplierPayments - upiExpenses);
}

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

BillingStaffShiftReportSummary BillingStaffShiftReportService::buildSummary(
    const BillingStaffShiftDocuments& documents, const Timestamp& from, const Timestamp& to,
    const Timestamp& now) {
    BillingStaffShiftReportSummary summary;
    summary.staffRows = _buildStaffRows(documents, from, to);
    summary.shiftRows = _buildShiftRows(documents, from, to, now);
    summary.activeShift = activeShift(documents.shifts);
    return summary;
}

std::string BillingStaffShiftReportService::_staffNameForBill(
    const BillingBill& bill, const RecordView<BillingStaffShift>& shifts) {
    std::string name = trim(bill.staffName);
    if (!name.empty()) {
        return name;
    }
    if (!trim(bill.staffShiftId).empty()) {
        for (const BillingStaffShift& shift : shifts) {
            if (shift.id == bill.staffShiftId) {
                return shift.staffName;
            }
        }
    }
    if (const BillingStaffShift* shift = _shiftForTime(shifts, bill.createdAt)) {
        return shift->staffName;
    }
    return "Unassigned";
}

const BillingStaffShift* BillingStaffShiftReportService::_shiftForTime(
    const RecordView<BillingStaffShift>& shifts, const Timestamp& time) {
    for (const BillingStaffShift& shift : shifts) {
        if (!(time < shift.openedAt) && (!shift.closedAt || time < *shift.closedAt)) {
            return &shift;
        }
    }
    return nullptr;
}

std::vector<BillingStaffSalesRow> BillingStaffShiftReportService::_buildStaffRows(
    const BillingStaffShiftDocuments& documents, const Timestamp& from, const Timestamp& to) {
    const RecordView<BillingStaffShift>& shifts = documents.shifts;
    std::unordered_map<std::string, const BillingBill*> billsById;
    billsById.reserve(documents.bills.size());
    for (const BillingBill& bill : documents.bills) {
        billsById[bill.id] = &bill;
    }
    // Accumulators in order of first appearance.
    std::vector<_StaffSalesAccumulator> accumulators;
    std::unordered_map<std::string, std::size_t> byName;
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
        const auto original = billsById.find(salesReturn.originalBillId);
        _StaffSalesAccumulator& staff = accumulatorOf(
            original == billsById.end() ? std::string("Unassigned")
                                        : _staffNameForBill(*original->second, shifts));
        staff.returns += salesReturn.total;
        staff.gross += salesReturn.exchangeTotal;
        staff.cash += salesReturn.cashReceived - salesReturn.cashRefund;
        staff.upi += salesReturn.upiReceived - salesReturn.upiRefund;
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
        row.grossSales = money(staff.gross);
        row.returnAmount = money(staff.returns);
        row.netSales = money(staff.gross - staff.returns);
        row.cashAmount = money(staff.cash);
        row.upiAmount = money(staff.upi);
        keyed.push_back({toLower(staff.staffName), std::move(row)});
    }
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
    std::vector<const BillingStaffShift*> newestFirst = documents.shifts.pointers();
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const auto* a, const auto* b) { return b->openedAt < a->openedAt; });

    std::vector<BillingShiftCashDrawerRow> rows;
    for (const auto& shift : newestFirst) {
        if (!inSpan(shift->openedAt, from, to)) {
            continue;
        }
        const Timestamp start = shift->openedAt;
        const Timestamp end = shift->closedAt ? *shift->closedAt : now;
        const auto inShift = [&](const Timestamp& time) { return inSpan(time, start, end); };

        double cashSales = 0, upiSales = 0, cashCollections = 0, upiCollections = 0;
        double cashRefunds = 0, upiRefunds = 0, cashPurchasePayments = 0;
        double cashPurchaseRefunds = 0, upiPurchaseRefunds = 0, cashSupplierPayments = 0;
        double cashExpenses = 0, upiPurchasePayments = 0, upiSupplierPayments = 0;
        double upiExpenses = 0;
        for (const auto& bill : documents.bills) {
            if (inShift(bill.createdAt)) {
                cashSales += bill.cashPaid;
                upiSales += bill.upiPaid;
            }
        }
        for (const auto& salesReturn : documents.salesReturns) {
            if (inShift(salesReturn.date)) {
                cashSales += salesReturn.cashReceived;
                upiSales += salesReturn.upiReceived;
                cashRefunds += salesReturn.cashRefund;
                upiRefunds += salesReturn.upiRefund;
            }
        }
        for (const auto& collection : documents.collections) {
            if (inShift(collection.date)) {
                (collection.paymentMode == "upi" ? upiCollections : cashCollections) +=
                    collection.amount;
            }
        }
        for (const auto& purchase : documents.purchases) {
            if (inShift(purchase.date)) {
                (purchase.paymentMode == "upi" ? upiPurchasePayments : cashPurchasePayments) +=
                    purchase.paidAmount;
            }
        }
        for (const auto& purchaseReturn : documents.purchaseReturns) {
            if (inShift(purchaseReturn.date) && purchaseReturn.refundMode != "credit_adjustment") {
                cashPurchaseRefunds += purchaseReturn.cashRefund;
                upiPurchaseRefunds += purchaseReturn.upiRefund;
            }
        }
        for (const auto& payment : documents.supplierPayments) {
            if (inShift(payment.date)) {
                (payment.paymentMode == "upi" ? upiSupplierPayments : cashSupplierPayments) +=
                    payment.amount;
            }
        }
        for (const auto& expense : documents.expenses) {
            if (inShift(expense.date)) {
                (expense.paymentMode == "upi" ? upiExpenses : cashExpenses) += expense.amount;
            }
        }

        BillingShiftCashDrawerRow row;
        row.shift = *shift;
        row.cashSales = money(cashSales);
        row.upiSales = money(upiSales);
        row.cashCollections = money(cashCollections);
        row.upiCollections = money(upiCollections);
        row.cashRefunds = money(cashRefunds);
        row.upiRefunds = money(upiRefunds);
        row.cashPurchasePayments = money(cashPurchasePayments);
        row.cashPurchaseRefunds = money(cashPurchaseRefunds);
        row.upiPurchaseRefunds = money(upiPurchaseRefunds);
        row.cashSupplierPayments = money(cashSupplierPayments);
        row.cashExpenses = money(cashExpenses);
        row.upiPurchasePayments = money(upiPurchasePayments);
        row.upiSupplierPayments = money(upiSupplierPayments);
        row.upiExpenses = money(upiExpenses);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace lumbrisk
