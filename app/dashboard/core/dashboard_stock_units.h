#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"

namespace lumbrisk {

// What one sold quantity takes from one product's counter stock. An empty
// product id means nothing is taken.
struct StockDeduction {
    std::string productId;
    double quantity = 0;  // in the source's stock unit, not rounded
    bool operator==(const StockDeduction&) const = default;
};

// Product id -> product; a repeated id keeps its last product.
using DashboardProductsById = std::unordered_map<std::string, const BillingProduct*>;

// Which product's counter stock a sale takes, and how much, with the
// dashboard's own narrow unit table (gram, kg, ml). It stays apart from the
// stock planner's units on purpose: here litres convert to nothing, so a
// peg in ml only ever draws from a bottle counted in ml.
class DashboardStockUnits {
public:
    static DashboardProductsById _productsById(const RecordView<BillingProduct>& products);

    // 1000 for kg, 1 for gram, nothing for any other unit.
    static std::optional<double> _stockUnitGramFactor(std::string_view unit);
    // The same unit gives the quantity back; gram and kg convert into each
    // other; nothing else converts.
    static std::optional<double> _convertStockQuantity(std::string_view fromUnit,
                                                       std::string_view toUnit, double quantity);
    static bool _isWeightUnit(std::string_view unit);
    // Whether a loose item sold in `unit` can draw from a pack kept in
    // `packUnit`: the same unit, or both weights.
    static bool _canDeductUnitFromPack(std::string_view unit, std::string_view packUnit);
    // Tracked, not loose and not a kitchen KOT item: only these carry
    // counter stock that sales reduce.
    static bool _isStockManagedProduct(const BillingProduct& product);

    // The source is `sourceId` when not blank, else the product's own
    // source, else the product itself; an unknown id falls back to the sold
    // product. A source that keeps no stock gives no deduction.
    static StockDeduction _stockDeductionForSoldProduct(
        std::string_view sourceId, const DashboardProductsById& productsById,
        const BillingProduct& product, double quantity,
        std::optional<double> overrideDeductionPerUnit = std::nullopt);

    // Frozen deductions win when the line has any (blank sources and
    // per-unit quantities not above 0 are skipped); else the product's own
    // deduction, when it takes anything.
    static std::vector<StockDeduction> _stockDeductionsForSoldLine(
        const std::vector<BillingFrozenStockDeduction>& frozenDeductions,
        std::optional<double> overrideDeductionPerUnit, std::string_view sourceId,
        const DashboardProductsById& productsById, const BillingProduct* product, double quantity);

    // What one unit of a product entry freezes on its line: the stock
    // planner's deductions for it, or nothing when the plan has an issue.
    static std::vector<BillingFrozenStockDeduction> _stockDeductionsForProductEntry(
        const BillingProduct& product, const RecordView<BillingProduct>& products,
        std::string_view sourceId);
};

}  // namespace lumbrisk
