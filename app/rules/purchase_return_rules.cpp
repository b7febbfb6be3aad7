/*
 * Works out how much of each purchase line has already gone back and checks a new return against
 * the rest. Quantities are kept as key and amount pairs, with keys from lineKey. validate starts
 * from the stored returns and adds its own lines as they pass, so the lines of one return also
 * count against each other.
 */
#include "rules/purchase_return_rules.h"

#include <algorithm>
#include <cmath>

namespace lumbrisk {
namespace {

constexpr double kQuantityTolerance = PurchaseReturnRules::kQuantityTolerance;

constexpr const char* kNoMatch = "A return line does not match the original purchase.";

// The pointer leads into the list itself. Do not keep it while entries are added, as that may move
// them.
double* entryOf(PurchaseReturnedQuantities& map, const std::string& key) {
    for (auto& [entryKey, quantity] : map) {
        if (entryKey == key) {
            return &quantity;
        }
    }
    return nullptr;
}

double& entryOrZero(PurchaseReturnedQuantities& map, const std::string& key) {
    if (double* quantity = entryOf(map, key)) {
        return *quantity;
    }
    map.emplace_back(key, 0.0);
    return map.back().second;
}

// Reads without adding an entry, unlike entryOrZero.
double valueOf(PurchaseReturnedQuantities& map, const std::string& key) {
    const double* quantity = entryOf(map, key);
    return quantity ? *quantity : 0.0;
}

}  // namespace

// The first line of purchase "p1" without a line id gets "legacy:p1:0". Such a key depends on the
// position, so reordering the items would change it.
std::string PurchaseReturnRules::lineKey(const BillingPurchase& purchase, std::size_t position) {
    const std::string& lineId = purchase.items.at(position).lineId;
    if (!lineId.empty()) {
        return lineId;
    }
    return "legacy:" + purchase.id + ":" + std::to_string(position);
}

// Numbers are compared exactly, so a return line must carry the purchase line's rate and taxes
// unchanged.
bool PurchaseReturnRules::sameLegacyLine(const BillingPurchaseItem& line,
                                         const BillingPurchaseReturnItem& returnLine) {
    return line.productId == returnLine.productId && line.rate == returnLine.rate &&
           line.taxCategory == returnLine.taxCategory && line.taxRate == returnLine.taxRate &&
           line.cessRate == returnLine.cessRate && line.taxIncluded == returnLine.taxIncluded;
}

PurchaseReturnedQuantities PurchaseReturnRules::returned(
    const BillingPurchase& purchase, const RecordView<BillingPurchaseReturn>& returns) {
    std::vector<const BillingPurchaseReturnItem*> lines;
    for (const BillingPurchaseReturn& purchaseReturn : returns) {
        if (purchaseReturn.originalPurchaseId == purchase.id) {
            for (const auto& line : purchaseReturn.items) {
                lines.push_back(&line);
            }
        }
    }

    PurchaseReturnedQuantities map;
    // Returns that name their line are booked first, so that returns without a line id fill only
    // the room left over. In one mixed pass the result would depend on the order of the returns.
    for (const auto* line : lines) {
        if (!line->purchaseLineId.empty()) {
            entryOrZero(map, line->purchaseLineId) += line->quantity;
        }
    }
    for (const auto* line : lines) {
        if (!line->purchaseLineId.empty()) {
            continue;
        }
        double remaining = line->quantity;
        for (std::size_t i = 0; i < purchase.items.size() && remaining > 0; ++i) {
            const BillingPurchaseItem& purchaseLine = purchase.items[i];
            if (!sameLegacyLine(purchaseLine, *line)) {
                continue;
            }
            const std::string key = lineKey(purchase, i);
            double& entry = entryOrZero(map, key);
            // For matching lines of 5 and 3 with 4 already booked on the first, an older return of
            // 3 puts 1 on the first line and 2 on the second. The floor of 0 keeps an overbooked
            // line from giving a negative share. Whatever fits on no line is left out of the
            // result.
            const double free = std::max(purchaseLine.quantity - entry, 0.0);
            const double taken = std::min(remaining, free);
            entry += taken;
            remaining -= taken;
        }
    }
    return map;
}

double PurchaseReturnRules::returnedFor(const BillingPurchase& purchase,
                                        const BillingPurchaseItem& line,
                                        const RecordView<BillingPurchaseReturn>& returns) {
    for (std::size_t i = 0; i < purchase.items.size(); ++i) {
        // Compares addresses, so the argument must be an element of purchase.items; a copy of it
        // gives 0. This tells apart two lines with equal contents.
        if (&purchase.items[i] == &line) {
            PurchaseReturnedQuantities map = returned(purchase, returns);
            return valueOf(map, lineKey(purchase, i));
        }
    }
    return 0;
}

std::optional<std::string> PurchaseReturnRules::validate(
    const BillingPurchaseReturn& purchaseReturn, const RecordView<BillingPurchase>& storedPurchases,
    const RecordView<BillingPurchaseReturn>& storedReturns) {
    const BillingPurchase* purchase = nullptr;
    for (const BillingPurchase& stored : storedPurchases) {
        if (stored.id == purchaseReturn.originalPurchaseId) {
            purchase = &stored;
            break;
        }
    }
    if (!purchase) {
        return "Original purchase is unavailable.";
    }
    if (purchaseReturn.supplierId != purchase->supplierId || purchaseReturn.items.empty()) {
        return "Review the supplier and return items.";
    }

    PurchaseReturnedQuantities map = returned(*purchase, storedReturns);
    for (const auto& line : purchaseReturn.items) {
        // An empty id must stop here, or it would match the first purchase line that has no id.
        if (line.purchaseLineId.empty()) {
            return kNoMatch;
        }
        std::size_t position = purchase->items.size();
        for (std::size_t i = 0; i < purchase->items.size(); ++i) {
            if (purchase->items[i].lineId == line.purchaseLineId) {
                position = i;
                break;
            }
        }
        if (position == purchase->items.size()) {
            return kNoMatch;
        }
        const BillingPurchaseItem& purchaseLine = purchase->items[position];
        if (!sameLegacyLine(purchaseLine, line)) {
            return kNoMatch;
        }
        if (!(std::isfinite(line.quantity) && line.quantity > 0)) {
            return kNoMatch;
        }
        const std::string key = lineKey(*purchase, position);
        const double total = valueOf(map, key) + line.quantity;
        // If 6 of 10 went back earlier, return lines of 3 and 2 for the same purchase line reach
        // 9, which passes, and then 11, which is refused. The tolerance absorbs rounding in the
        // sums.
        if (total > purchaseLine.quantity + kQuantityTolerance) {
            return "Return quantity exceeds the remaining purchased quantity.";
        }
        entryOrZero(map, key) = total;
    }
    return std::nullopt;
}

}  // namespace lumbrisk
