#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/timestamp.h"
#include "rules/record_view.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

// The balance of one purchase invoice: what was paid at entry, what supplier
// payments allocate to it and what credit-adjustment returns took off.
struct PurchaseSettlement {
    BillingPurchase purchase;
    double allocatedPayments = 0;
    double creditReturns = 0;

    // What is still owed on the invoice, never below 0; not rounded.
    double due() const;
    // "Settled", "Part settled" or "Due".
    std::string status() const;
    // Owed and due on a calendar day before that of `date` (local days).
    bool overdue(const Timestamp& date) const;
};

// What the store owes a supplier in all and per invoice, and whether a new
// supplier payment may be saved. Only the save check rounds.
class PurchaseSettlementService {
public:
    // The supplier's purchase dues less every payment to it and every
    // credit-adjustment return of it, never below 0. A payment left
    // unallocated lowers this but no invoice balance.
    static double payable(std::string_view supplierId, const RecordView<BillingPurchase>& purchases,
                          const RecordView<BillingSupplierPayment>& supplierPayments,
                          const RecordView<BillingPurchaseReturn>& purchaseReturns);

    static PurchaseSettlement invoice(const BillingPurchase& purchase,
                                      const RecordView<BillingSupplierPayment>& supplierPayments,
                                      const RecordView<BillingPurchaseReturn>& purchaseReturns);

    // The part of the payment no invoice takes, never below 0.
    static double unallocated(const BillingSupplierPayment& payment);

    // Null when the payment may be saved, else the first problem as a
    // message. The amount is held against the payable, and each allocation
    // against its invoice's due, both rounded to two decimals.
    // `supplierPayments` does not hold the new payment.
    static std::optional<std::string> validate(
        const BillingSupplierPayment& payment, const RecordView<BillingPurchase>& purchases,
        const RecordView<BillingSupplierPayment>& supplierPayments,
        const RecordView<BillingPurchaseReturn>& purchaseReturns);
};

}  // namespace lumbrisk
