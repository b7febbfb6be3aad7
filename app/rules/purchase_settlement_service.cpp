/*
 * Works out a purchase invoice's balance and a supplier's payable by scanning the given record
 * lists on each call, and checks a new supplier payment against both. In validate, payable caps
 * the whole payment and invoice supplies the balance that caps each allocation. Nothing is kept
 * between calls, so a result is only as current as the lists passed in. Amounts stay unrounded
 * until validate turns them into limits.
 */
#include "rules/purchase_settlement_service.h"

#include <cmath>
#include <utility>

#include "core/money.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

// Balances and amounts within this of each other count as equal.
constexpr double kTolerance = 0.000001;

// The allocations as a map reads them: one entry per purchase id, in the
// place of its first appearance, with its last amount.
BillingInvoiceAllocations distinctAllocations(const BillingInvoiceAllocations& allocations) {
    BillingInvoiceAllocations result;
    for (const auto& [purchaseId, amount] : allocations) {
        bool found = false;
        for (auto& entry : result) {
            if (entry.first == purchaseId) {
                // A repeated id overwrites instead of adding: A 5, B 3, A 2 becomes A 2, B 3,
                // which sums to 5.
                entry.second = amount;
                found = true;
                break;
            }
        }
        if (!found) {
            result.emplace_back(purchaseId, amount);
        }
    }
    return result;
}

// Must agree with distinctAllocations on repeated ids, so the scan runs on past a match and the
// last amount wins. A payment that does not name the purchase gives 0.
double allocationTo(const BillingSupplierPayment& payment, const std::string& purchaseId) {
    double amount = 0;
    for (const auto& [id, value] : payment.invoiceAllocations) {
        if (id == purchaseId) {
            amount = value;
        }
    }
    return amount;
}

}  // namespace

double PurchaseSettlement::due() const {
    // With a total of 100, 30 paid at entry, 50 allocated and 40 credited, the sum is -20 and the
    // result 0.
    return maxZero(purchase.total() - (purchase.paidAmount + allocatedPayments) - creditReturns);
}

std::string PurchaseSettlement::status() const {
    // A remainder of up to 0.000001, as double arithmetic can leave, still counts as settled.
    if (!(due() > kTolerance)) {
        return "Settled";
    }
    return purchase.paidAmount + allocatedPayments + creditReturns > 0 ? "Part settled" : "Due";
}

bool PurchaseSettlement::overdue(const Timestamp& date) const {
    // A purchase without a due date is not overdue. One due on the 10th turns overdue on the 11th,
    // whatever the time of day.
    return due() > kTolerance && purchase.dueDate &&
           BillingDashboardKit::_dateOnly(*purchase.dueDate) < BillingDashboardKit::_dateOnly(date);
}

double PurchaseSettlementService::payable(
    std::string_view supplierId, const RecordView<BillingPurchase>& purchases,
    const RecordView<BillingSupplierPayment>& supplierPayments,
    const RecordView<BillingPurchaseReturn>& purchaseReturns) {
    double dues = 0;
    for (const BillingPurchase& purchase : purchases) {
        if (purchase.supplierId == supplierId) {
            dues += purchase.dueAmount();
        }
    }
    double paid = 0;
    for (const BillingSupplierPayment& payment : supplierPayments) {
        if (payment.supplierId == supplierId) {
            paid += payment.amount;
        }
    }
    double credited = 0;
    for (const BillingPurchaseReturn& purchaseReturn : purchaseReturns) {
        // Returns with another refund mode leave the payable as it is.
        if (purchaseReturn.supplierId == supplierId &&
            purchaseReturn.refundMode == "credit_adjustment") {
            credited += purchaseReturn.total();
        }
    }
    // The floor applies to the supplier's total, not per invoice, so money paid beyond one
    // invoice's balance still offsets the others.
    return maxZero(dues - paid - credited);
}

PurchaseSettlement PurchaseSettlementService::invoice(
    const BillingPurchase& purchase, const RecordView<BillingSupplierPayment>& supplierPayments,
    const RecordView<BillingPurchaseReturn>& purchaseReturns) {
    PurchaseSettlement settlement{purchase, 0, 0};
    for (const BillingSupplierPayment& payment : supplierPayments) {
        // The supplier must match as well as the id, so a payment to someone else that names this
        // purchase does not lower its balance.
        if (payment.supplierId == purchase.supplierId) {
            settlement.allocatedPayments += allocationTo(payment, purchase.id);
        }
    }
    for (const BillingPurchaseReturn& purchaseReturn : purchaseReturns) {
        if (purchaseReturn.originalPurchaseId == purchase.id &&
            purchaseReturn.supplierId == purchase.supplierId &&
            purchaseReturn.refundMode == "credit_adjustment") {
            settlement.creditReturns += purchaseReturn.total();
        }
    }
    return settlement;
}

double PurchaseSettlementService::unallocated(const BillingSupplierPayment& payment) {
    double allocated = 0;
    // Repeated ids are collapsed first so that this sum matches what invoice counts for each
    // purchase.
    for (const auto& entry : distinctAllocations(payment.invoiceAllocations)) {
        allocated += entry.second;
    }
    return maxZero(payment.amount - allocated);
}

std::optional<std::string> PurchaseSettlementService::validate(
    const BillingSupplierPayment& payment, const RecordView<BillingPurchase>& purchases,
    const RecordView<BillingSupplierPayment>& supplierPayments,
    const RecordView<BillingPurchaseReturn>& purchaseReturns) {
    // Infinity would pass the test for more than 0, hence the separate finite check.
    if (!(std::isfinite(payment.amount) && payment.amount > 0)) {
        return "Enter a valid payment amount.";
    }
    // The payment screen shows and prefills the payable and the invoice
    // balances rounded to two decimals, so those figures are the limits: a
    // prefilled 10.01 against a payable of 10.005 (held as 10.00499…) passes.
    if (payment.amount >
        r2(payable(payment.supplierId, purchases, supplierPayments, purchaseReturns)) +
            kTolerance) {
        return "Payment exceeds the current supplier payable. Review the amount.";
    }
    double allocatedSum = 0;
    for (const auto& [purchaseId, amount] : distinctAllocations(payment.invoiceAllocations)) {
        if (!(std::isfinite(amount) && amount > 0)) {
            return "Enter valid invoice allocations.";
        }
        const BillingPurchase* invoicePurchase = nullptr;
        // Matches are counted, not just found: with two purchases under one id the balance to
        // check against would be ambiguous, so only exactly one is accepted.
        int matches = 0;
        for (const BillingPurchase& purchase : purchases) {
            if (purchase.id == purchaseId && purchase.supplierId == payment.supplierId) {
                invoicePurchase = &purchase;
                ++matches;
            }
        }
        if (matches != 1) {
            return "An allocated invoice is no longer available.";
        }
        const double due = invoice(*invoicePurchase, supplierPayments, purchaseReturns).due();
        if (amount > r2(due) + kTolerance) {
            return "Allocation exceeds the invoice balance. Review the allocation.";
        }
        allocatedSum += amount;
    }
    // Each allocation can fit its own invoice while together they exceed the payment: 60 and 60
    // out of 100 is refused here. A smaller sum is fine, and unallocated reports the rest.
    if (allocatedSum > payment.amount + kTolerance) {
        return "Invoice allocations exceed the payment amount.";
    }
    return std::nullopt;
}

}  // namespace lumbrisk
