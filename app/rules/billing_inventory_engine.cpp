/*
 * Plans what a sale takes from stock and applies that plan to the product list. planSale indexes
 * the products by id, has each line planned by its frozen deductions or by the behaviour of its
 * product, and sums the deductions of the lines without issues per source. Each sum is then
 * compared with the counter stock left after reservations. applyCounterDeductions is a second step
 * that reads the requirements of a finished plan, so planSale has to run first. Quantities are
 * rounded with r6 at each step, so sums over many lines don't drift.
 */
#include "rules/billing_inventory_engine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "rules/billing_inventory_units.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

// A requirement may exceed the free stock by this much and still pass.
constexpr double kStockTolerance = 0.000001;

BillingInventoryIssue issue(BillingInventoryIssueCode code, std::string message) {
    return BillingInventoryIssue{code, std::move(message)};
}

// Shared by the frozen and the recipe path, so a source that isn't tracked gives the same code and
// wording in both.
BillingInventoryIssue notStockTracked(const BillingProduct& source) {
    return issue(BillingInventoryIssueCode::sourceNotStockTracked,
                 source.name + " does not track its own stock.");
}

// A missing, zero or negative purchase price gives no value instead of 0. The deduction then
// carries an unknown cost, which a profit calculation can tell apart from a free item.
std::optional<double> unitCostOf(const BillingProduct& source) {
    if (source.purchasePrice && *source.purchasePrice > 0) {
        return source.purchasePrice;
    }
    return std::nullopt;
}

const BillingProduct* find(const std::unordered_map<std::string, const BillingProduct*>& index,
                           const std::string& id) {
    const auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace

BillingInventoryPlan BillingInventoryEngine::planSale(
    const std::vector<BillingInventorySaleLine>& lines, const RecordView<BillingProduct>& products,
    const BillingStockReservations& reservedStockByProductId) {
    // The index holds pointers to the records behind `products`, not copies, and is used only
    // within this call. When two products share an id, the later one replaces the earlier.
    ProductIndex productsById;
    productsById.reserve(products.size());
    for (const BillingProduct& product : products) {
        productsById[product.id] = &product;
    }

    BillingInventoryPlan plan;
    plan.linePlans.reserve(lines.size());
    // Sources in the order they were first met, with their summed need.
    std::vector<std::pair<std::string, double>> required;
    // Maps a source id to its position in `required`, so adding to a sum is one look-up while the
    // vector keeps the order of first sight.
    std::unordered_map<std::string, std::size_t> requiredIndex;
    for (const auto& line : lines) {
        BillingInventoryLinePlan linePlan = _planLine(line, productsById);
        plan.issues.insert(plan.issues.end(), linePlan.issues.begin(), linePlan.issues.end());
        // One issue keeps the whole line out of the sums, including its good deductions. Those
        // deductions still travel in the line plan.
        if (linePlan.issues.empty()) {
            for (const auto& deduction : linePlan.deductions) {
                // required.size() is the slot the new entry will get, so the push below must
                // follow directly. For a source already met, try_emplace changes nothing and
                // returns the old slot.
                const auto [it, inserted] =
                    requiredIndex.try_emplace(deduction.sourceProductId, required.size());
                if (inserted) {
                    required.emplace_back(deduction.sourceProductId, 0.0);
                }
                double& sum = required[it->second].second;
                // Both the product and the running sum are rounded. Two lines needing 0.1 and 0.2
                // give 0.3, not 0.30000000000000004.
                sum = r6(sum + r6(deduction.stockQuantityPerSaleUnit * line.quantity));
            }
        }
        plan.linePlans.push_back(std::move(linePlan));
    }

    for (const auto& [sourceId, quantity] : required) {
        const BillingProduct* source = find(productsById, sourceId);
        // Recipe and frozen sources were already looked up in this index. A tracked line takes its
        // id from its own product copy, so only such an id can be absent here, and it then gets no
        // requirement.
        if (!source) {
            continue;
        }
        const auto reserved = reservedStockByProductId.find(source->id);
        const double reservedQuantity =
            reserved == reservedStockByProductId.end() ? 0.0 : reserved->second;
        // With 10 on the counter and 2.5 reserved, 7.5 is available, so a need of 8 raises the
        // shortfall issue below. The requirement is recorded in either case.
        const double available = r6(source->counterStock - r6(reservedQuantity));
        plan.requirements.push_back({source->id, source->name, quantity, available});
        if (quantity > available + kStockTolerance) {
            plan.issues.push_back(issue(BillingInventoryIssueCode::insufficientStock,
                                        source->name + " needs " + numberText(quantity) +
                                            " stock units but only " + numberText(available) +
                                            " are available."));
        }
    }

    std::vector<std::pair<std::string, BillingInventorySourceRequirement>> keyed;
    keyed.reserve(plan.requirements.size());
    for (auto& requirement : plan.requirements) {
        // The lower-case name is computed once per requirement instead of in each comparison.
        // std::move is only a cast here: the pair is built after toLower has read the name.
        keyed.emplace_back(toLower(requirement.productName), std::move(requirement));
    }
    // Being stable, the sort leaves sources whose names differ only in case in the order they were
    // first met.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return compareCodeUnits(a.first, b.first) < 0;
    });
    plan.requirements.clear();
    for (auto& entry : keyed) {
        plan.requirements.push_back(std::move(entry.second));
    }
    return plan;
}

RecordList<BillingProduct> BillingInventoryEngine::applyCounterDeductions(
    const BillingInventoryPlan& plan, const RecordList<BillingProduct>& products) {
    // Only the requirements are read here, not the issues of the plan. A caller that wants to
    // refuse a short sale has to check plan.issues before calling.
    std::unordered_map<std::string, double> requirementById;
    for (const auto& requirement : plan.requirements) {
        requirementById[requirement.productId] = requirement.requiredQuantity;
    }
    // The list shares every untouched record (and chunk) with `products`, so
    // the save writes only the reduced ones.
    RecordList<BillingProduct> result = products;
    for (std::size_t i = 0; i < products.size(); ++i) {
        const auto& product = products[i];
        // An empty entry in the list is passed over and stays as it is.
        const auto it = product ? requirementById.find(product->id) : requirementById.end();
        // A requirement can be zero, since frozen deductions may be zero. Such a product is
        // skipped and keeps its shared record.
        if (it == requirementById.end() || !(it->second > 0)) {
            continue;
        }
        // The record is shared with `products`, so the change goes into a fresh copy. Writing
        // through the old record would alter the caller's list as well.
        auto reduced = std::make_shared<BillingProduct>(*product);
        reduced->counterStock = r6(product->counterStock - it->second);
        result[i] = std::move(reduced);
    }
    return result;
}

BillingInventoryLinePlan BillingInventoryEngine::_planLine(const BillingInventorySaleLine& line,
                                                           const ProductIndex& productsById) {
    // Tested first, because planSale multiplies by this quantity. Zero, negative, infinite and NaN
    // quantities all end here.
    if (!(std::isfinite(line.quantity) && line.quantity > 0)) {
        BillingInventoryLinePlan plan{line.lineId, {}, {}};
        plan.issues.push_back(issue(BillingInventoryIssueCode::invalidSaleQuantity,
                                    "Sale quantity must be greater than zero."));
        return plan;
    }
    // Frozen deductions win over the product's present recipe, but each source must still exist
    // and be tracked in the current products.
    if (!line.frozenDeductions.empty()) {
        BillingInventoryLinePlan plan{line.lineId, {}, {}};
        for (const auto& deduction : line.frozenDeductions) {
            const BillingProduct* source = find(productsById, deduction.sourceProductId);
            if (!source) {
                plan.issues.push_back(issue(BillingInventoryIssueCode::missingSource,
                                            "Frozen stock source is missing."));
            } else if (source->inventoryBehavior != BillingInventoryBehavior::tracked) {
                plan.issues.push_back(notStockTracked(*source));
            } else if (!(std::isfinite(deduction.stockQuantityPerSaleUnit) &&
                         deduction.stockQuantityPerSaleUnit >= 0)) {
                plan.issues.push_back(issue(BillingInventoryIssueCode::invalidComponent,
                                            "Frozen stock quantity is invalid."));
            } else {
                // Zero is accepted here, whereas a recipe component has to come out above zero.
                plan.deductions.push_back(deduction);
            }
        }
        return plan;
    }
    switch (line.product.inventoryBehavior) {
        case BillingInventoryBehavior::tracked:
            return _planTrackedLine(line);
        case BillingInventoryBehavior::nonStock:
            return BillingInventoryLinePlan{line.lineId, {}, {}};
        case BillingInventoryBehavior::recipe:
        // A product with a single source takes the recipe path too; _legacyComponents turns that
        // source into a recipe of one component.
        case BillingInventoryBehavior::deductFromSource:
            return _planRecipeLine(line, productsById);
    }
    // Reached only by a behaviour value that none of the cases names.
    return BillingInventoryLinePlan{line.lineId, {}, {}};
}

// A tracked product is its own source: one sale unit takes one stock unit, at the purchase price
// held by the line's product copy.
BillingInventoryLinePlan BillingInventoryEngine::_planTrackedLine(
    const BillingInventorySaleLine& line) {
    const BillingProduct& product = line.product;
    BillingFrozenStockDeduction deduction;
    deduction.sourceProductId = product.id;
    deduction.sourceName = product.name;
    deduction.stockQuantityPerSaleUnit = 1;
    deduction.ingredientQuantityPerSaleUnit = 1;
    deduction.ingredientUnit = product.unit;
    deduction.unitCostPerStockUnitAtSale = unitCostOf(product);
    return BillingInventoryLinePlan{line.lineId, {std::move(deduction)}, {}};
}

BillingInventoryLinePlan BillingInventoryEngine::_planRecipeLine(
    const BillingInventorySaleLine& line, const ProductIndex& productsById) {
    const BillingProduct& product = line.product;
    BillingInventoryLinePlan plan{line.lineId, {}, {}};
    // The old single-source fields count only when the component list is empty; the two are not
    // merged.
    const std::vector<BillingRecipeComponent> components =
        product.recipeComponents.empty() ? _legacyComponents(product) : product.recipeComponents;
    if (components.empty()) {
        plan.issues.push_back(issue(BillingInventoryIssueCode::emptyRecipe,
                                    product.name + " has no stock source or recipe."));
        return plan;
    }
    for (const auto& component : components) {
        const std::string sourceId = trim(component.sourceProductId);
        const std::string unit = trim(component.unit);
        const double quantity = component.quantityPerSaleUnit;
        // Each component is checked on its own, and a bad one is skipped with `continue`, so one
        // pass can report several issues for a line.
        if (sourceId.empty() || !(std::isfinite(quantity) && quantity > 0) || unit.empty()) {
            plan.issues.push_back(issue(BillingInventoryIssueCode::invalidComponent,
                                        "Recipe component is incomplete or invalid."));
            continue;
        }
        // Tested before the look-up, so the message names the self-reference rather than a problem
        // with stock tracking.
        if (sourceId == product.id) {
            plan.issues.push_back(
                issue(BillingInventoryIssueCode::selfReference,
                      "An item cannot deduct stock from itself as a recipe source."));
            continue;
        }
        const BillingProduct* source = find(productsById, sourceId);
        if (!source) {
            plan.issues.push_back(
                issue(BillingInventoryIssueCode::missingSource, "Recipe source is missing."));
            continue;
        }
        if (source->inventoryBehavior != BillingInventoryBehavior::tracked) {
            plan.issues.push_back(notStockTracked(*source));
            continue;
        }
        // With a pack size, the source's stock is counted in packs and the component is converted
        // to the pack's unit. Otherwise it is converted to the source's own unit.
        const bool packed = source->packSize > 0;
        const std::string& stockUnit = packed ? source->packUnit : source->unit;
        const auto converted = BillingInventoryUnits::convert(component.unit, stockUnit, quantity);
        if (!converted) {
            plan.issues.push_back(issue(BillingInventoryIssueCode::incompatibleUnits,
                                        component.unit + " cannot be converted to " + stockUnit +
                                            " for " + source->name + "."));
            continue;
        }
        // For 250 gram from a source packed as 5 kg, convert gives 0.25 and the division gives
        // 0.05 packs per sale unit.
        const double perSaleUnit = packed ? r6(*converted / source->packSize) : r6(*converted);
        // Rounding can turn a tiny amount into zero: 0.0001 gram of a source stocked in kg is
        // 0.0000001, which r6 makes 0. It is reported here instead of being sold without a
        // deduction.
        if (!(std::isfinite(perSaleUnit) && perSaleUnit > 0)) {
            plan.issues.push_back(issue(BillingInventoryIssueCode::invalidComponent,
                                        "Recipe component produces an invalid stock deduction."));
            continue;
        }
        BillingFrozenStockDeduction deduction;
        deduction.sourceProductId = source->id;
        deduction.sourceName = source->name;
        // Two measures are kept: the stock units to deduct, and the ingredient amount in the
        // recipe's own unit.
        deduction.stockQuantityPerSaleUnit = perSaleUnit;
        deduction.ingredientQuantityPerSaleUnit = quantity;
        deduction.ingredientUnit = BillingInventoryUnits::normalize(component.unit);
        deduction.unitCostPerStockUnitAtSale = unitCostOf(*source);
        plan.deductions.push_back(std::move(deduction));
    }
    return plan;
}

// Builds a one-component recipe from the single-source fields, measured in the sold product's own
// unit. Without a source id or a quantity above zero the list is empty, which the caller reports
// as an empty recipe.
std::vector<BillingRecipeComponent> BillingInventoryEngine::_legacyComponents(
    const BillingProduct& product) {
    if (trim(product.stockSourceProductId).empty() || !(product.stockDeductionQuantity > 0)) {
        return {};
    }
    return {BillingRecipeComponent{product.stockSourceProductId, product.stockDeductionQuantity,
                                   product.unit}};
}

}  // namespace lumbrisk
