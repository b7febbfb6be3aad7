#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_inventory_models.h"
#include "store/records/billing_product.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// One line to be sold, as the stock planner sees it.
struct BillingInventorySaleLine {
    std::string lineId;  // the caller's key; its line plan carries it back
    BillingProduct product;
    double quantity = 0;  // in sale units
    // Deductions already fixed for the line; empty to derive them.
    std::vector<BillingFrozenStockDeduction> frozenDeductions;
};

struct BillingInventoryIssue {
    BillingInventoryIssueCode code = BillingInventoryIssueCode::invalidSaleQuantity;
    std::string message;
    bool operator==(const BillingInventoryIssue&) const = default;
};

// What one sale unit of a line takes from each source, and what is wrong
// with the line. A line may hold both (a frozen list keeps its good entries).
struct BillingInventoryLinePlan {
    std::string lineId;
    std::vector<BillingFrozenStockDeduction> deductions;
    std::vector<BillingInventoryIssue> issues;
};

// The summed need of one source product, in its stock units.
struct BillingInventorySourceRequirement {
    std::string productId;
    std::string productName;
    double requiredQuantity = 0;
    double availableQuantity = 0;  // counter stock less reservations; may be negative
};

struct BillingInventoryPlan {
    std::vector<BillingInventoryLinePlan> linePlans;              // one per sale line, in order
    std::vector<BillingInventorySourceRequirement> requirements;  // by name
    // The lines' issues in line order, then the stock shortfalls.
    std::vector<BillingInventoryIssue> issues;
};

// Product id -> stock units promised to other open bills.
using BillingStockReservations = std::unordered_map<std::string, double>;

// Turns the lines of a sale into stock deductions per source and checks them
// against the free counter stock. Pure: bad input becomes issues.
class BillingInventoryEngine {
public:
    static BillingInventoryPlan planSale(
        const std::vector<BillingInventorySaleLine>& lines,
        const RecordView<BillingProduct>& products,
        const BillingStockReservations& reservedStockByProductId = {});

    // The products in their order, each source of the plan with its counter
    // stock reduced by its requirement (possibly below zero). Products the
    // plan does not touch are the same records.
    static RecordList<BillingProduct> applyCounterDeductions(
        const BillingInventoryPlan& plan, const RecordList<BillingProduct>& products);

private:
    using ProductIndex = std::unordered_map<std::string, const BillingProduct*>;

    static BillingInventoryLinePlan _planLine(const BillingInventorySaleLine& line,
                                              const ProductIndex& productsById);
    static BillingInventoryLinePlan _planTrackedLine(const BillingInventorySaleLine& line);
    static BillingInventoryLinePlan _planRecipeLine(const BillingInventorySaleLine& line,
                                                    const ProductIndex& productsById);
    static std::vector<BillingRecipeComponent> _legacyComponents(const BillingProduct& product);
};

}  // namespace lumbrisk
