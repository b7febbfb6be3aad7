/*
 * Prepares a product list once so the page can filter and search it cheaply, and builds the texts
 * shown for it. The constructor fills vectors parallel to _products, counts barcode coverage and
 * builds a search index over positions. _visibleProducts then tests those positions with _passes,
 * so its results are indices into products() and stay meaningful only for the same catalogue
 * object's list. The static functions need no catalogue: they turn one product, or the filter that
 * found nothing, into display text.
 */
#include "products/core/products_catalogue.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/code_unit_order.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

// The percentage is rounded to a whole number, halves going up: 1 of 8 is 12.5 and shows as 13%.
// The zero case returns first because the division below needs a total above zero.
std::string BarcodeCoverage::line() const {
    if (total == 0) {
        return "Kitchen items do not need barcode";
    }
    const double percent =
        std::round(static_cast<double>(ready) / static_cast<double>(total) * 100);
    // The cast to an integer keeps std::to_string from printing six decimals after the percentage.
    return std::to_string(ready) + " of " + std::to_string(total) + " stock products ready - " +
           std::to_string(static_cast<long long>(percent)) + "%";
}

double BarcodeCoverage::progress() const {
    return total == 0 ? 0 : static_cast<double>(ready) / static_cast<double>(total);
}

// _missingBarcode and _categoryLower must stay parallel to _products, since the filters look all
// three up by the same position.
ProductsCatalogue::ProductsCatalogue(ProductList products) : _products(std::move(products)) {
    const std::size_t count = _products.size();
    // Resizing sets every flag to false, and the loop only changes flags of stock-managed
    // products. Other products therefore never pass the missing barcode filter.
    _missingBarcode.resize(count);
    _categoryLower.reserve(count);
    // A catalogue has few categories: each is folded once, and the options
    // are made from the distinct labels in first-seen order.
    std::vector<std::string> labels;
    std::unordered_map<std::string, std::string> lowerByLabel;
    for (std::size_t i = 0; i < count; ++i) {
        const BillingProduct& product = *_products[i];
        std::string label = DashboardProducts::_normalizeProductCategory(product.category);
        auto found = lowerByLabel.find(label);
        if (found == lowerByLabel.end()) {
            // The label is copied in as the key before it is moved into labels. Moving it first
            // would store an emptied key and fold an emptied text.
            found = lowerByLabel.emplace(label, toLower(label)).first;
            labels.push_back(std::move(label));
        }
        // Done for products outside stock management too, or later positions would shift against
        // _products.
        _categoryLower.push_back(found->second);
        if (DashboardStockUnits::_isStockManagedProduct(product)) {
            ++_coverage.total;
            const bool hasBarcode = !product.allBarcodes().empty();
            _coverage.ready += hasBarcode ? 1 : 0;
            _missingBarcode[i] = !hasBarcode;
        }
    }
    _categoryOptions = DashboardProducts::_categoryOptionsFromLabels(labels);
    std::vector<std::uint32_t> positions(count);
    std::iota(positions.begin(), positions.end(), 0u);
    // The index holds positions, not products, so a hit can be tested directly against the flags
    // and folded categories. Names and extra terms are read from _products, which is already
    // filled here.
    _index = FuzzySearchIndex<std::uint32_t>(
        std::move(positions),
        [this](std::uint32_t i) -> const std::string& { return _products[i]->name; },
        [this](std::uint32_t i) { return DashboardProducts::_productSearchTerms(*_products[i]); });
}

// The comparison is exact, including case, so a label that differs only in case falls back to
// "All".
std::string ProductsCatalogue::effectiveCategory(std::string_view selected) const {
    return std::find(_categoryOptions.begin(), _categoryOptions.end(), selected) !=
                   _categoryOptions.end()
               ? std::string(selected)
               : std::string(DashboardProducts::kAllCategories);
}

// The category must arrive already trimmed and lower case, as _visibleProducts prepares it,
// because it is compared as is with _categoryLower. Both filters have to pass.
bool ProductsCatalogue::_passes(std::uint32_t index, const ProductsFilter& filter,
                                const std::string& category) const {
    if (filter.missingBarcodes && !_missingBarcode[index]) {
        return false;
    }
    return category.empty() || _categoryLower[index] == category;
}

// Without a search the result follows catalogue order; with one it follows the ranking of the
// index. A search of nothing but spaces counts as no search.
std::vector<std::uint32_t> ProductsCatalogue::_visibleProducts(const ProductsFilter& filter) const {
    // "" stands for "All": every category passes.
    const std::string category = filter.category == DashboardProducts::kAllCategories
                                     ? std::string()
                                     : toLower(trim(filter.category));
    const std::string query = trim(filter.search);
    std::vector<std::uint32_t> visible;
    if (query.empty()) {
        visible.reserve(_products.size());
        for (std::uint32_t i = 0; i < _products.size(); ++i) {
            if (_passes(i, filter, category)) {
                visible.push_back(i);
            }
        }
        return visible;
    }
    // Filtering the ranked hits keeps the order a search over the filtered
    // list would give: ties fall back to the text, then the catalogue order.
    std::vector<std::uint32_t> hits = _index.search(query);
    std::erase_if(hits, [&](std::uint32_t i) { return !_passes(i, filter, category); });
    return hits;
}

// The sort keys are folded once per product up front, so the comparisons do not fold text again.
// Products equal in both category and name keep their catalogue order through the stable sort.
ProductList ProductsCatalogue::_missingBarcodeProducts() const {
    struct Keyed {
        std::string category;
        std::string name;
        std::shared_ptr<const BillingProduct> product;
    };
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < _products.size(); ++i) {
        if (_missingBarcode[i]) {
            keyed.push_back({_categoryLower[i], toLower(_products[i]->name), _products[i]});
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int byCategory = compareCodeUnits(a.category, b.category);
        return byCategory != 0 ? byCategory < 0 : compareCodeUnits(a.name, b.name) < 0;
    });
    ProductList out;
    out.reserve(keyed.size());
    for (Keyed& entry : keyed) {
        // Only the shared pointer is handed over; the product itself is shared with the catalogue,
        // not copied.
        out.push_back(std::move(entry.product));
    }
    return out;
}

// The order of the tests picks the text: an empty catalogue wins over any filter, and the message
// about no missing barcodes needs that filter on and a blank search. With a search typed, the
// general message is used but keeps the barcode icon.
ProductsEmptyState ProductsCatalogue::emptyState(bool catalogueEmpty,
                                                 const ProductsFilter& filter) {
    if (catalogueEmpty) {
        return {"No products yet",
                "Add product name, unit and price here. Review inventory in Stock; create "
                "purchases from Billing > Purchase.",
                ProductsEmptyState::Icon::none};
    }
    if (!filter.missingBarcodes || !trim(filter.search).empty()) {
        return {"No matching products",
                "Try another category, product name, barcode, unit, KOT type, or price.",
                filter.missingBarcodes ? ProductsEmptyState::Icon::barcode
                                       : ProductsEmptyState::Icon::searchOff};
    }
    return {"No missing stock barcodes",
            "Every stock product already has a barcode. Kitchen items are not counted.",
            ProductsEmptyState::Icon::barcode};
}

std::string ProductsCatalogue::priceText(const BillingProduct& product) {
    return "Rs " + fixed(product.salePrice, 2);
}

// A minimum counts as set only above zero. Minimums that format as 5 and 20 give " | Min C 5 / G
// 20"; with one of them at zero, its part and the slash are left out.
std::string ProductsCatalogue::_productMinimumAlertInfo(const BillingProduct& product) {
    std::vector<std::string> parts;
    if (product.counterMinimumStock > 0) {
        parts.push_back("C " + formatStockQty(product.counterMinimumStock));
    }
    if (product.godownMinimumStock > 0) {
        parts.push_back("G " + formatStockQty(product.godownMinimumStock));
    }
    if (parts.empty()) {
        return " | Alerts off";
    }
    std::string out = " | Min ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += (i == 0 ? "" : " / ") + parts[i];
    }
    return out;
}

// Each optional part brings its own leading " | ", so a part that is left out leaves no stray
// separator.
std::string ProductsCatalogue::tileSubtitle(const BillingProduct& product) {
    std::string out = product.category + " | Unit: " + product.unit;
    if (DashboardStockUnits::_isStockManagedProduct(product)) {
        const std::vector<std::string> codes = product.allBarcodes();
        if (codes.empty()) {
            out += " | Barcode missing";
        } else {
            out += " | Barcodes ";
            for (std::size_t i = 0; i < codes.size(); ++i) {
                out += (i == 0 ? "" : ", ") + codes[i];
            }
        }
    }
    // Tests whether a purchase price is present, not its amount, so a stored price of zero is
    // still shown.
    if (product.purchasePrice) {
        out += " | Purchase Rs " + fixed(*product.purchasePrice, 2);
    }
    // Loose mode is tested before the pack size, so a loose product shows its deduction quantity
    // even when a pack size is set. It also gets no minimum stock part.
    const bool loose = product.stockMode == "loose";
    if (loose) {
        out += " | Loose " + formatStockQty(product.stockDeductionQuantity) + " " + product.unit;
        out += product.stockSourceProductId.empty() ? " | Ask source" : " | Default source";
    } else if (product.packSize > 0) {
        out += " | Pack " + formatStockQty(product.packSize) + " " + product.packUnit;
    } else {
        out += " | Pack/Stock";
    }
    if (!loose) {
        out += _productMinimumAlertInfo(product);
    }
    if (product.tokenEnabled) {
        out += " | Token";
    }
    if (product.kotEnabled) {
        out += " | KOT " + product.kotType;
    }
    return out;
}

}  // namespace lumbrisk
