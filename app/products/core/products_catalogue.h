#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "products/core/product_form.h"
#include "rules/fuzzy_search.h"

namespace lumbrisk {

// The Products page's filters.
struct ProductsFilter {
    std::string search;
    std::string category = "All";
    bool missingBarcodes = false;
};

// How many stock products carry a barcode.
struct BarcodeCoverage {
    std::size_t total = 0;
    std::size_t ready = 0;
    std::size_t missing() const { return total - ready; }
    // "2 of 3 stock products ready - 67%", or the kitchen line when none.
    std::string line() const;
    // ready / total, 0 without stock products.
    double progress() const;
    bool assignEnabled() const { return missing() > 0; }
    bool chipEnabled(bool filterOn) const { return missing() > 0 || filterOn; }
};

// Which empty state the list shows.
struct ProductsEmptyState {
    enum class Icon { none, searchOff, barcode };
    std::string title;
    std::string message;
    Icon icon = Icon::none;
};

// The Products page's data, made once per catalogue: the search index over
// names and extra terms, the stock and barcode flags, the category options
// and the coverage. A keystroke or filter change then only searches and
// filters indices; nothing is folded or copied per product.
class ProductsCatalogue {
public:
    ProductsCatalogue() = default;
    explicit ProductsCatalogue(ProductList products);

    const ProductList& products() const { return _products; }
    bool empty() const { return _products.empty(); }
    const std::vector<std::string>& categoryOptions() const { return _categoryOptions; }
    // The selected category, or "All" when it is no longer an option.
    std::string effectiveCategory(std::string_view selected) const;
    const BarcodeCoverage& coverage() const { return _coverage; }

    // Positions in products() of what the list shows, in its order.
    std::vector<std::uint32_t> _visibleProducts(const ProductsFilter& filter) const;
    // Stock products without a barcode by category, then name (lower case).
    ProductList _missingBarcodeProducts() const;

    static ProductsEmptyState emptyState(bool catalogueEmpty, const ProductsFilter& filter);
    // "Rs 120.00"
    static std::string priceText(const BillingProduct& product);
    static std::string tileSubtitle(const BillingProduct& product);
    static std::string _productMinimumAlertInfo(const BillingProduct& product);

private:
    bool _passes(std::uint32_t index, const ProductsFilter& filter,
                 const std::string& category) const;

    ProductList _products;
    FuzzySearchIndex<std::uint32_t> _index;
    std::vector<bool> _missingBarcode;        // a stock product without any barcode
    std::vector<std::string> _categoryLower;  // normalised category, lower case
    std::vector<std::string> _categoryOptions{"All"};
    BarcodeCoverage _coverage;
};

}  // namespace lumbrisk
