#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/record_view.h"
#include "store/records/billing_party.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

// Checks on a purchase invoice before it is saved.
class PurchaseFlowRules {
public:
    // Null when the purchase may be saved, else the first problem as a
    // message. `storedPurchases` does not hold the new purchase.
    static std::optional<std::string> validate(const BillingPurchase& purchase,
                                               const RecordView<BillingPurchase>& storedPurchases,
                                               const RecordView<BillingParty>& parties,
                                               const RecordView<BillingProduct>& products);

    // Trimmed, inner white space runs as one space, upper case.
    static std::string invoiceKey(std::string_view invoiceNumber);

    // Whether both are the same submission: equal in every field and line
    // (the invoice and due dates in full), with `date` on the same calendar
    // day whatever its time of day.
    static bool sameSubmission(const BillingPurchase& a, const BillingPurchase& b);
};

}  // namespace lumbrisk
