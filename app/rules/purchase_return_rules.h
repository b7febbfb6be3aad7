#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/record_view.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

// Line key -> quantity already returned, in insertion order.
using PurchaseReturnedQuantities = std::vector<std::pair<std::string, double>>;

// What of a purchase has gone back to the supplier, and whether a new
// return may be saved. Returns name their purchase line by id; older ones
// are matched to lines by product, rate and tax.
class PurchaseReturnRules {
public:
    // A return may exceed the purchased quantity by this much (rounding of
    // typed quantities). The return screen holds entries to the same limit.
    static constexpr double kQuantityTolerance = 0.0000001;

    // The line's id, or "legacy:<purchase id>:<position>" for a line without
    // one. The position must exist.
    static std::string lineKey(const BillingPurchase& purchase, std::size_t position);

    // Same product, rate, tax category, tax and cess rates and tax-included
    // flag (numbers compared exactly).
    static bool sameLegacyLine(const BillingPurchaseItem& line,
                               const BillingPurchaseReturnItem& returnLine);

    // Over the returns against the purchase: returned quantity per line key.
    // Lines that name their purchase line count first; older lines then
    // fill the matching purchase lines in order, and what finds no room is
    // dropped. Lines with nothing returned may be missing.
    static PurchaseReturnedQuantities returned(const BillingPurchase& purchase,
                                               const RecordView<BillingPurchaseReturn>& returns);

    // The quantity returned of `line`, which must be one of the purchase's
    // own line objects (an equal copy gives 0).
    static double returnedFor(const BillingPurchase& purchase, const BillingPurchaseItem& line,
                              const RecordView<BillingPurchaseReturn>& returns);

    // Null when the return may be saved, else the first problem as a
    // message. `storedReturns` does not hold the new return.
    static std::optional<std::string> validate(
        const BillingPurchaseReturn& purchaseReturn,
        const RecordView<BillingPurchase>& storedPurchases,
        const RecordView<BillingPurchaseReturn>& storedReturns);
};

}  // namespace lumbrisk
