#include "dashboard/controller/dashboard_checkout.h"

#include "core/text.h"
#include "dashboard/controller/billing_dashboard_controller.h"

namespace lumbrisk {

PendingStockByProduct DashboardCheckout::_pendingCounterDeductionByProduct() const {
    // All open bills planned together, as if saved one after another.
    std::vector<BillingInventorySaleLine> lines;
    for (const auto& [slot, draft] : _dashboard._drafts) {
        if (slot == 0 || slot == -1 || draft.items().empty()) {
            continue;
        }
        auto drafted = _inventoryLinesForDraft(draft);
        lines.insert(lines.end(), std::make_move_iterator(drafted.begin()),
                     std::make_move_iterator(drafted.end()));
    }
    PendingStockByProduct pending;
    if (lines.empty()) {
        return pending;
    }
    const BillingInventoryPlan plan =
        BillingInventoryEngine::planSale(lines, _dashboard._storeSnapshot.products, {});
    for (const BillingInventorySourceRequirement& requirement : plan.requirements) {
        pending[requirement.productId] = requirement.requiredQuantity;
    }
    return pending;
}

PendingStockByProduct DashboardCheckout::_pendingGtcQuantityByProduct() const {
    PendingStockByProduct pending;
    const BillDraft* transfer = _dashboard._drafts.find(0);
    if (!transfer || transfer->items().empty()) {
        return pending;
    }
    const RecordList<BillingProduct>& products = _dashboard._storeSnapshot.products;
    std::unordered_map<std::string, const BillingProduct*> byId;
    std::unordered_map<std::string, const BillingProduct*> byKey;
    for (const auto& product : products) {
        if (product) {
            byId[product->id] = product.get();
            byKey[toLower(trim(product->name)) + "|" + product->unit] = product.get();
        }
    }
    for (const BillItemRef& item : transfer->items()) {
        const BillingProduct* product = nullptr;
        if (auto found = byId.find(item->productId()); found != byId.end()) {
            product = found->second;
        } else if (auto keyed = byKey.find(toLower(trim(item->productName())) + "|" + item->unit());
                   keyed != byKey.end()) {
            product = keyed->second;
        }
        if (!product || !DashboardStockUnits::_isStockManagedProduct(*product)) {
            continue;
        }
        pending[product->id] += static_cast<double>(item->quantity());
    }
    return pending;
}

std::vector<BillingAlert> DashboardCheckout::_billingAlerts() const {
    return billingAlerts(_dashboard._storeSnapshot, _pendingCounterDeductionByProduct(),
                         _pendingGtcQuantityByProduct());
}

}  // namespace lumbrisk
