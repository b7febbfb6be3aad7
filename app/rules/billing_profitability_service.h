#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_product.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// Profit of one product (or of one unknown name and unit) over a period.
struct BillingProfitabilityRow {
    std::string productName;
    std::string category;
    double quantity = 0;  // four decimals, returns subtracted
    double revenue = 0;
    double cost = 0;
    bool costKnown = true;  // false when any line had no known cost

    double marginPercent() const;
    bool operator==(const BillingProfitabilityRow&) const = default;
};

class BillingProfitabilitySummary {
public:
    BillingProfitabilitySummary(std::vector<BillingProfitabilityRow> rows, double expenseTotal)
        : _rows(std::move(rows)), _expenseTotal(expenseTotal) {}

    // By category, then by lower-cased product name.
    const std::vector<BillingProfitabilityRow>& rows() const { return _rows; }
    double expenseTotal() const { return _expenseTotal; }

    double revenue() const;
    // Cost of the rows whose cost is known; the others are left out whole.
    double knownCost() const;
    double grossProfit() const;
    double netProfit() const;
    double marginPercent() const;
    double netMarginPercent() const;
    std::int64_t unknownCostItemCount() const;
    // All rows by profit, then revenue, both descending.
    std::vector<BillingProfitabilityRow> topProfitRows() const;

private:
    std::vector<BillingProfitabilityRow> _rows;
    double _expenseTotal = 0;
};

// Stock value of one product at purchase price.
struct BillingStockValuationRow {
    BillingProduct product;
    double counterValue = 0;
    double godownValue = 0;
    bool costKnown = false;

    double totalValue() const;
    bool operator==(const BillingStockValuationRow&) const = default;
};

class BillingStockValuationSummary {
public:
    explicit BillingStockValuationSummary(std::vector<BillingStockValuationRow> rows)
        : _rows(std::move(rows)) {}

    // By total value descending, then by lower-cased product name.
    const std::vector<BillingStockValuationRow>& rows() const { return _rows; }
    double counterValue() const;
    double godownValue() const;
    double totalValue() const;
    std::int64_t unknownCostProductCount() const;

private:
    std::vector<BillingStockValuationRow> _rows;
};

// The documents of a profit summary.
struct BillingProfitabilityDocuments {
    RecordView<BillingBill> bills = {};
    RecordView<BillingExpense> expenses = {};
    RecordView<BillingProduct> products = {};
    RecordView<BillingSalesReturn> salesReturns = {};
};

// Lets a map keyed by text be searched with a view, without a copy.
struct BillingProfitabilityTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>()(text);
    }
};

class BillingProfitabilityService {
public:
    using ProductsById = std::unordered_map<std::string, const BillingProduct*,
                                            BillingProfitabilityTextHash, std::equal_to<>>;

    // Cost of one sold line and whether it is known.
    struct ItemCostResult {
        double cost = 0;
        bool known = false;
        bool operator==(const ItemCostResult&) const = default;
    };

    static BillingProfitabilitySummary buildSummary(const BillingProfitabilityDocuments& documents);
    static BillingStockValuationSummary buildStockValuation(
        const RecordView<BillingProduct>& products);

    static ItemCostResult _itemCost(const BillingBillItem& line, const ProductsById& productsById,
                                    const BillingProduct* product, double quantity);
    // The cost of a line of a stocked product once its stock source is
    // known (`sourceManaged`: whether that source's stock is managed).
    static ItemCostResult _sourceCost(const BillingBillItem& line, const BillingProduct& product,
                                      const BillingProduct& source, bool sourceManaged,
                                      double quantity);
    static const BillingProduct& _stockSourceProduct(const BillingBillItem& line,
                                                     const ProductsById& productsById,
                                                     const BillingProduct& product);
    static double _stockDeductionForSoldProduct(std::optional<double> perUnit,
                                                const BillingProduct& product,
                                                const BillingProduct& source, double quantity);
    static std::optional<double> _convertStockQuantity(std::string_view from, std::string_view to,
                                                       double quantity);
    static std::optional<double> _stockUnitGramFactor(std::string_view unit);
    static bool _isStockManagedProduct(const BillingProduct& product);
    static double _money(double value);
    // Lower-cased trimmed name, "|", lower-cased trimmed unit.
    static std::string _productKey(std::string_view name, std::string_view unit);
};

}  // namespace lumbrisk
