/*
 * Works out which product's stock a sale reduces and by how much. A sold line uses the deductions
 * frozen on it if it has any, and otherwise resolves a source product, converts the sold unit to
 * the source's pack unit and divides by the pack size. A new product entry runs the same
 * calculation for one unit and passes the result to the inventory planner, whose answer is what
 * gets frozen. The functions keep no state; the product map they share holds pointers into the
 * caller's records.
 */
#include "dashboard/core/dashboard_stock_units.h"

#include <cmath>

#include "core/text.h"
#include "rules/billing_inventory_engine.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

bool isBlank(std::string_view text) {
    return trim(text).empty();
}

const BillingProduct* productWithId(const DashboardProductsById& productsById,
                                    const std::string& id) {
    const auto it = productsById.find(id);
    return it == productsById.end() ? nullptr : it->second;
}

}  // namespace

// The map stores addresses, not copies, so it is valid only while the records behind the view stay
// alive and in place.
DashboardProductsById DashboardStockUnits::_productsById(
    const RecordView<BillingProduct>& products) {
    DashboardProductsById byId;
    byId.reserve(products.size());
    for (const BillingProduct& product : products) {
        byId[product.id] = &product;
    }
    return byId;
}

std::optional<double> DashboardStockUnits::_stockUnitGramFactor(std::string_view unit) {
    const std::string canonical = BillingDashboardKit::_normalizeStockUnit(unit);
    if (canonical == "kg") {
        return 1000.0;
    }
    if (canonical == "gram") {
        return 1.0;
    }
    return std::nullopt;
}

std::optional<double> DashboardStockUnits::_convertStockQuantity(std::string_view fromUnit,
                                                                 std::string_view toUnit,
                                                                 double quantity) {
    const std::string from = BillingDashboardKit::_normalizeStockUnit(fromUnit);
    const std::string to = BillingDashboardKit::_normalizeStockUnit(toUnit);
    // Equal units are settled before the weight factors are looked up, which lets ml to ml through
    // although ml has no factor.
    if (from == to) {
        return quantity;
    }
    const auto fromFactor = _stockUnitGramFactor(from);
    const auto toFactor = _stockUnitGramFactor(to);
    if (!fromFactor || !toFactor) {
        return std::nullopt;
    }
    // Goes through grams: 250 gram to kg is 250 * 1 / 1000 = 0.25.
    return quantity * *fromFactor / *toFactor;
}

bool DashboardStockUnits::_isWeightUnit(std::string_view unit) {
    return _stockUnitGramFactor(unit).has_value();
}

// Must accept the same pairs that _convertStockQuantity can convert, or a pack could be allowed
// whose quantity then has no conversion.
bool DashboardStockUnits::_canDeductUnitFromPack(std::string_view unit, std::string_view packUnit) {
    if (BillingDashboardKit::_normalizeStockUnit(unit) ==
        BillingDashboardKit::_normalizeStockUnit(packUnit)) {
        return true;
    }
    return _isWeightUnit(unit) && _isWeightUnit(packUnit);
}

bool DashboardStockUnits::_isStockManagedProduct(const BillingProduct& product) {
    return product.inventoryBehavior == BillingInventoryBehavior::tracked &&
           product.stockMode != "loose" && !BillingDashboardKit::_isKitchenKotProduct(product);
}

StockDeduction DashboardStockUnits::_stockDeductionForSoldProduct(
    std::string_view sourceId, const DashboardProductsById& productsById,
    const BillingProduct& product, double quantity,
    std::optional<double> overrideDeductionPerUnit) {
    std::string resolvedId;
    if (!isBlank(sourceId)) {
        resolvedId = std::string(sourceId);
    } else if (!isBlank(product.stockSourceProductId)) {
        resolvedId = product.stockSourceProductId;
    } else {
        resolvedId = product.id;
    }
    // When the id is unknown, the sold product acts as its own source, and the result carries that
    // product's id, not the unknown one. The stock test is made on the source, so a loose product
    // can still draw from a tracked pack.
    const BillingProduct* found = productWithId(productsById, resolvedId);
    const BillingProduct& source = found ? *found : product;
    if (!_isStockManagedProduct(source)) {
        return {};
    }
    // The override is taken as source stock units per unit sold, with no unit conversion or pack
    // division. Zero is accepted and gives a zero quantity with the product id still set; a
    // negative, infinite or NaN value is ignored and the product's own setting applies.
    if (overrideDeductionPerUnit && std::isfinite(*overrideDeductionPerUnit) &&
        *overrideDeductionPerUnit >= 0) {
        return {source.id, *overrideDeductionPerUnit * quantity};
    }
    const double per = product.stockDeductionQuantity;
    // Written as a negated test so that NaN is caught along with zero and negative values.
    if (!(per > 0)) {
        // No deduction set: one stock unit of the source per unit sold.
        return {source.id, quantity};
    }
    // Selling 4 of an item that takes 250 gram from a 5 kg pack: 250 gram is 0.25 kg, 0.25 / 5 is
    // 0.05 pack, times 4 is 0.2 pack. If the units don't convert, the number is used as it stands;
    // without a positive pack size the division is skipped.
    const double perInPackUnit =
        _convertStockQuantity(product.unit, source.packUnit, per).value_or(per);
    const double deduction =
        source.packSize > 0 ? perInPackUnit / source.packSize * quantity : perInPackUnit * quantity;
    return {source.id, deduction};
}

std::vector<StockDeduction> DashboardStockUnits::_stockDeductionsForSoldLine(
    const std::vector<BillingFrozenStockDeduction>& frozenDeductions,
    std::optional<double> overrideDeductionPerUnit, std::string_view sourceId,
    const DashboardProductsById& productsById, const BillingProduct* product, double quantity) {
    std::vector<StockDeduction> out;
    // Having any frozen entry settles the matter: even if each one is skipped, the empty list is
    // returned and the product's current settings are not consulted.
    if (!frozenDeductions.empty()) {
        for (const auto& frozen : frozenDeductions) {
            if (frozen.sourceProductId.empty() || !(frozen.stockQuantityPerSaleUnit > 0)) {
                continue;
            }
            out.push_back({frozen.sourceProductId, frozen.stockQuantityPerSaleUnit * quantity});
        }
        return out;
    }
    if (!product) {
        return out;
    }
    StockDeduction deduction = _stockDeductionForSoldProduct(sourceId, productsById, *product,
                                                             quantity, overrideDeductionPerUnit);
    // A source without stock comes back with an empty id, and a zero override with zero quantity;
    // neither should become an entry.
    if (!deduction.productId.empty() && deduction.quantity > 0) {
        out.push_back(std::move(deduction));
    }
    return out;
}

std::vector<BillingFrozenStockDeduction> DashboardStockUnits::_stockDeductionsForProductEntry(
    const BillingProduct& product, const RecordView<BillingProduct>& products,
    std::string_view sourceId) {
    const DashboardProductsById productsById = _productsById(products);
    // Quantity 1 makes the result a per-unit figure, which is what a frozen deduction stores and
    // later multiplies by the sold quantity.
    const StockDeduction perUnit =
        _stockDeductionForSoldProduct(sourceId, productsById, product, 1);

    std::vector<BillingFrozenStockDeduction> candidates;
    // A candidate is offered only for an explicitly given source and a product without a recipe.
    // In other cases the planner gets an empty list.
    if (!isBlank(sourceId) && product.recipeComponents.empty() && !perUnit.productId.empty() &&
        perUnit.quantity > 0) {
        // This can be null when the sold product stood in for an unknown source and is not in
        // products itself; the name is then empty and the cost unset.
        const BillingProduct* source = productWithId(productsById, perUnit.productId);
        BillingFrozenStockDeduction frozen;
        frozen.sourceProductId = perUnit.productId;
        frozen.sourceName = source ? source->name : "";
        frozen.stockQuantityPerSaleUnit = perUnit.quantity;
        // Two measures of the same draw are kept: with 250 gram from a 5 kg pack, this is 250 in
        // the product's unit, while stockQuantityPerSaleUnit is 0.05 in the source's stock unit.
        frozen.ingredientQuantityPerSaleUnit =
            product.stockDeductionQuantity > 0 ? product.stockDeductionQuantity : 1;
        frozen.ingredientUnit = product.unit;
        frozen.unitCostPerStockUnitAtSale = source ? source->purchasePrice : std::nullopt;
        candidates.push_back(std::move(frozen));
    }

    const BillingInventoryPlan plan = BillingInventoryEngine::planSale(
        {BillingInventorySaleLine{"entry", product, 1, std::move(candidates)}}, products);
    // The plan was asked for one line, so the front one is this entry's; the empty test must come
    // before front(). Returning nothing on an issue means no partial set of deductions is frozen.
    if (plan.linePlans.empty() || !plan.linePlans.front().issues.empty()) {
        return {};
    }
    return plan.linePlans.front().deductions;
}

}  // namespace lumbrisk
