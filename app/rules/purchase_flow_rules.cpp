/*
 * Checks a purchase in a fixed order and returns the first problem: supplier, due date, repeated
 * invoice number, item lines, paid amount. The paid amount comes last because it is compared with
 * a total that makes sense only once the lines have valid numbers. A separate comparison tells
 * whether two purchases are the same submission by comparing their written JSON.
 */
#include "rules/purchase_flow_rules.h"

#include <cmath>
#include <stdexcept>

#include "core/json.h"
#include "core/text.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

// Paid amounts may exceed the total by this much (rounding of typed money).
constexpr double kPaidTolerance = 0.000001;

// Both the due date check and the yearly invoice check go through this fallback, so a purchase
// without an invoice date is judged by its own date.
Timestamp invoiceDateOf(const BillingPurchase& purchase) {
    return purchase.invoiceDate ? *purchase.invoiceDate : purchase.date;
}

bool isPercent(double value) {
    return std::isfinite(value) && value >= 0 && value <= 100;
}

// The line total is checked as well because a finite quantity and rate can overflow when
// multiplied. Tax and cess may be 0, but quantity and rate may not.
bool hasValidNumbers(const BillingPurchaseItem& line) {
    return std::isfinite(line.quantity) && line.quantity > 0 && std::isfinite(line.rate) &&
           line.rate > 0 && std::isfinite(line.total()) && isPercent(line.taxRate) &&
           isPercent(line.cessRate);
}

// The written form with the date cut to its calendar day ("2026-3-5").
std::string submissionText(const BillingPurchase& purchase) {
    // Comparing the whole written record means a field added to toJson takes part without a change
    // here. Overwriting the date lets a purchase sent at 09:00 and again at 17:00 compare as
    // equal.
    Json json = purchase.toJson();
    const DateTimeFields day = purchase.date.fields();
    json["date"] =
        std::to_string(day.year) + "-" + std::to_string(day.month) + "-" + std::to_string(day.day);
    return writeJson(json);
}

}  // namespace

std::optional<std::string> PurchaseFlowRules::validate(
    const BillingPurchase& purchase, const RecordView<BillingPurchase>& storedPurchases,
    const RecordView<BillingParty>& parties, const RecordView<BillingProduct>& products) {
    bool supplierFound = false;
    for (const BillingParty& party : parties) {
        // The type must match too, so a party of another kind with this id is not accepted.
        if (party.id == purchase.supplierId && party.type == "supplier") {
            supplierFound = true;
            break;
        }
    }
    if (!supplierFound) {
        return "Select an existing supplier.";
    }

    const Timestamp invoiceDate = invoiceDateOf(purchase);
    // Days are compared and not moments, so a due date on the invoice day passes even at an
    // earlier hour.
    if (purchase.dueDate && BillingDashboardKit::_dateOnly(*purchase.dueDate) <
                                BillingDashboardKit::_dateOnly(invoiceDate)) {
        return "Due date cannot be before the invoice date.";
    }

    const std::string key = invoiceKey(purchase.invoiceNumber);
    // A blank invoice number skips the check, so a supplier may have several purchases without
    // one.
    if (!key.empty()) {
        const int year = invoiceDate.fields().year;
        for (const BillingPurchase& stored : storedPurchases) {
            // Leaving out the purchase's own id keeps it from being its own duplicate. Another
            // supplier, or the same one in another year, may reuse the number; "inv  7" and "INV
            // 7" count as equal.
            if (stored.id != purchase.id && stored.supplierId == purchase.supplierId &&
                invoiceDateOf(stored).fields().year == year &&
                invoiceKey(stored.invoiceNumber) == key) {
                return "This supplier invoice is already recorded for this year. Open purchase "
                       "history before entering it again.";
            }
        }
    }

    if (purchase.items.empty()) {
        return "Add at least one purchase item.";
    }
    for (const auto& line : purchase.items) {
        bool available = false;
        for (const BillingProduct& product : products) {
            if (product.id == line.productId && product.isPurchasable) {
                available = true;
                break;
            }
        }
        if (!available) {
            return "A purchase product is no longer available. Review the items.";
        }
        if (!hasValidNumbers(line)) {
            return "Enter valid purchase quantities, prices and taxes.";
        }
    }

    const double paid = purchase.paidAmount;
    // With a total of 100, a paid amount of 100.0000005 passes and 100.01 does not.
    if (!std::isfinite(paid) || paid < 0 || paid > purchase.total() + kPaidTolerance) {
        return "Paid amount must be between zero and the purchase total.";
    }
    return std::nullopt;
}

std::string PurchaseFlowRules::invoiceKey(std::string_view invoiceNumber) {
    return toUpper(collapseWhiteSpace(invoiceNumber));
}

bool PurchaseFlowRules::sameSubmission(const BillingPurchase& a, const BillingPurchase& b) {
    try {
        return submissionText(a) == submissionText(b);
    } catch (const std::domain_error&) {
        // A value that cannot be written (not a finite number) was never
        // saved, so it cannot be the stored submission.
        return false;
    }
}

}  // namespace lumbrisk
