/*
 * Totals one business day's money and turns the result into a day-close record.
 * BillingDayCloseService::buildSummary walks the day's documents once and sorts their amounts into
 * cash, UPI and credit totals. The summary's methods derive cash in, cash out and expected closing
 * cash from those totals on each call, so nothing derived is stored there. toRecord then freezes
 * the totals beside the counted cash and the difference between the two.
 */
#include "rules/billing_day_close_service.h"

#include <limits>
#include <utility>

#include "core/money.h"
#include "core/numeric.h"
#include "core/text.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

// Two decimals, never a negative zero (it would be stored as -0.0).
double money(double value) {
    // Adding 0.0 turns -0.0 into 0.0 and changes no other value, so the sum looks idle but must
    // stay. A tiny negative remainder such as -0.001 is the kind of input that rounds to -0.0.
    return r2(value) + 0.0;
}

}  // namespace

double BillingDayCloseSummary::cashIn() const {
    return money(cashSales + cashCollections);
}

double BillingDayCloseSummary::cashOut() const {
    return money(cashPurchasePayments + cashSupplierPayments + cashExpenses);
}

double BillingDayCloseSummary::expectedClosingCash() const {
    // Only cash moves this figure; UPI and credit sales stay out. Opening 500, cash sales 1200 and
    // cash expenses 300 give 500 + 1200 - 300 = 1400.
    return money(openingCash + cashIn() - cashOut());
}

double BillingDayCloseSummary::upiIn() const {
    return money(upiSales + upiCollections);
}

double BillingDayCloseSummary::upiOut() const {
    return money(upiPurchasePayments + upiSupplierPayments + upiExpenses);
}

double BillingDayCloseSummary::netUpiMovement() const {
    // There is no opening UPI balance, so this is the day's movement, negative when more went out
    // than came in.
    return money(upiIn() - upiOut());
}

double BillingDayCloseSummary::expenseTotal() const {
    return money(cashExpenses + upiExpenses);
}

double BillingDayCloseSummary::totalSales() const {
    // Sales net of the day's returns, since buildSummary has already taken those off each part.
    // Collections are left out and show up in cashIn() and upiIn() instead.
    return money(cashSales + upiSales + creditSales);
}

BillingDayCloseSummary BillingDayCloseSummary::copyWithOpeningCash(double value) const {
    BillingDayCloseSummary copy = *this;
    // The clamp keeps a negative opening amount out. The expected closing cash follows the new
    // value by itself, because it is computed on demand.
    copy.openingCash = money(safeClamp(value, 0.0, std::numeric_limits<double>::infinity()));
    return copy;
}

BillingDayClose BillingDayCloseSummary::toRecord(const Timestamp& closedAt, std::string id,
                                                 std::string_view note, double countedCash) const {
    // A negative count is taken as 0, and so is NaN, for which the comparison is false.
    const double counted = money(countedCash > 0 ? countedCash : 0.0);
    const double expected = expectedClosingCash();
    BillingDayClose record;
    record.id = std::move(id);
    record.businessDate = businessDate;
    record.closedAt = closedAt;
    record.openingCash = openingCash;
    record.expectedClosingCash = expected;
    record.countedCash = counted;
    // Positive when the drawer holds more than expected, negative when short: counted 1390 against
    // expected 1400 gives -10.
    record.difference = money(counted - expected);
    record.cashSales = cashSales;
    record.upiSales = upiSales;
    record.creditSales = creditSales;
    record.cashCollections = cashCollections;
    record.upiCollections = upiCollections;
    record.cashPurchasePayments = cashPurchasePayments;
    record.upiPurchasePayments = upiPurchasePayments;
    record.cashSupplierPayments = cashSupplierPayments;
    record.upiSupplierPayments = upiSupplierPayments;
    record.cashExpenses = cashExpenses;
    record.upiExpenses = upiExpenses;
    record.paidBillCount = paidBillCount;
    record.creditBillCount = creditBillCount;
    record.purchaseCount = purchaseCount;
    record.collectionCount = collectionCount;
    record.expenseCount = expenseCount;
    record.supplierPaymentCount = supplierPaymentCount;
    record.note = trim(note);
    return record;
}

BillingDayCloseSummary BillingDayCloseService::buildSummary(
    const BillingDayCloseDocuments& documents, const Timestamp& businessDate, double openingCash) {
    // The day ends at the next local midnight, so a day with a clock change
    // (23 or 25 hours) neither loses its last hour nor takes the next day's
    // first hour.
    const Timestamp start = BillingDashboardKit::_dateOnly(businessDate);
    const Timestamp end = start.addCalendarDays(1);
    // Half-open range: a document stamped exactly at the closing midnight belongs to the next day,
    // so no document falls into two days.
    const auto inDay = [&](const Timestamp& time) { return start <= time && time < end; };

    // Sums run unrounded and are rounded once at the end, so rounding errors don't build up per
    // document.
    double cashSales = 0, upiSales = 0, creditSales = 0;
    double cashCollections = 0, upiCollections = 0;
    double cashPurchasePayments = 0, upiPurchasePayments = 0;
    double cashSupplierPayments = 0, upiSupplierPayments = 0;
    double cashExpenses = 0, upiExpenses = 0;
    BillingDayCloseSummary summary;

    for (const auto& bill : documents.bills) {
        if (!inDay(bill.createdAt)) {
            continue;
        }
        if (bill.status == "paid") {
            ++summary.paidBillCount;
        } else if (bill.status == "unpaid") {
            ++summary.creditBillCount;
            creditSales += billingBillDueAmount(bill);
        }
        // Runs for unpaid bills too, so a part payment lands in cash or UPI while the remaining
        // due goes to credit.
        cashSales += bill.cashPaid;
        upiSales += bill.upiPaid;
    }
    for (const auto& salesReturn : documents.salesReturns) {
        if (!inDay(salesReturn.date)) {
            continue;
        }
        // What was not paid back as money came off a credit bill's due.
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(salesReturn);
        // The return's own date decides the day, whatever day the goods were sold, so these totals
        // can drop below zero. A return settled as 100 cash and 150 off the due lowers cash sales
        // by 100 and credit sales by 150.
        creditSales -= settlement.dueSettled;
        cashSales -= settlement.cashRefund;
        upiSales -= settlement.upiRefund;
        cashSales += salesReturn.cashReceived;
        upiSales += salesReturn.upiReceived;
    }
    // Any mode other than "upi" counts as cash, here and in the three loops below that choose by
    // payment mode. The count rises even when nothing was paid.
    for (const auto& purchase : documents.purchases) {
        if (!inDay(purchase.date)) {
            continue;
        }
        (purchase.paymentMode == "upi" ? upiPurchasePayments : cashPurchasePayments) +=
            purchase.paidAmount;
        ++summary.purchaseCount;
    }
    for (const auto& purchaseReturn : documents.purchaseReturns) {
        // A credit adjustment is skipped whole, so its refund fields never touch the money totals.
        if (!inDay(purchaseReturn.date) || purchaseReturn.refundMode == "credit_adjustment") {
            continue;
        }
        // Refunds reduce purchase payments rather than count as money in. A 200 cash refund on a
        // day without purchases leaves -200, which raises the expected cash by 200.
        upiPurchasePayments -= purchaseReturn.upiRefund;
        cashPurchasePayments -= purchaseReturn.cashRefund;
    }
    for (const auto& collection : documents.collections) {
        if (!inDay(collection.date)) {
            continue;
        }
        (collection.paymentMode == "upi" ? upiCollections : cashCollections) += collection.amount;
        ++summary.collectionCount;
    }
    for (const auto& expense : documents.expenses) {
        if (!inDay(expense.date)) {
            continue;
        }
        (expense.paymentMode == "upi" ? upiExpenses : cashExpenses) += expense.amount;
        ++summary.expenseCount;
    }
    for (const auto& payment : documents.supplierPayments) {
        if (!inDay(payment.date)) {
            continue;
        }
        (payment.paymentMode == "upi" ? upiSupplierPayments : cashSupplierPayments) +=
            payment.amount;
        ++summary.supplierPaymentCount;
    }

    // The day's start is stored, not the time passed in, so any time within the day yields the
    // same business date.
    summary.businessDate = start;
    summary.openingCash = money(openingCash > 0 ? openingCash : 0.0);
    summary.cashSales = money(cashSales);
    summary.upiSales = money(upiSales);
    summary.creditSales = money(creditSales);
    summary.cashCollections = money(cashCollections);
    summary.upiCollections = money(upiCollections);
    summary.cashPurchasePayments = money(cashPurchasePayments);
    summary.upiPurchasePayments = money(upiPurchasePayments);
    summary.cashSupplierPayments = money(cashSupplierPayments);
    summary.upiSupplierPayments = money(upiSupplierPayments);
    summary.cashExpenses = money(cashExpenses);
    summary.upiExpenses = money(upiExpenses);
    return summary;
}

}  // namespace lumbrisk
