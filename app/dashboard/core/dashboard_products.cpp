/*
 * Matches products against barcodes and category filters, gathers their search terms and writes
 * their stock texts. Category handling runs through one normalising step, so filter options,
 * labels and matching agree on what a blank category is called. Barcodes count only for
 * stock-managed products, both when a code is matched and when search terms are collected. The
 * functions keep no state, and unit conversion and quantity formatting are left to the stock
 * helpers.
 */
#include "dashboard/core/dashboard_products.h"

#include <algorithm>
#include <unordered_set>

#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/code_unit_order.h"
#include "rules/dashboard_helpers.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

std::string DashboardProducts::_normalizeBarcode(std::string_view text) {
    return BillingProduct::normalizeBarcode(text);
}

bool DashboardProducts::_barcodeMatches(const BillingProduct& product, std::string_view code) {
    return DashboardStockUnits::_isStockManagedProduct(product) && product.matchesBarcode(code);
}

std::string DashboardProducts::_normalizeProductCategory(std::string_view category) {
    std::string trimmed = trim(category);
    return trimmed.empty() ? "General" : trimmed;
}

std::string DashboardProducts::_productCategoryLabel(const BillingProduct& product) {
    return _normalizeProductCategory(product.category);
}

bool DashboardProducts::_productCategoryLabelMatches(std::string_view label,
                                                     std::string_view filter) {
    // This test is exact; a filter such as "all" in another case goes on to the ordinary label
    // comparison.
    if (filter == kAllCategories) {
        return true;
    }
    // The label is normalised but the filter only trimmed: a blank label matches "general", while
    // a blank filter matches no label.
    return toLower(_normalizeProductCategory(label)) == toLower(trim(filter));
}

bool DashboardProducts::_productMatchesCategory(const BillingProduct& product,
                                                std::string_view filter) {
    // "All" needs no label: a search asks this for every hit.
    return filter == kAllCategories ||
           _productCategoryLabelMatches(_productCategoryLabel(product), filter);
}

std::vector<std::string> DashboardProducts::_categoryOptionsFromLabels(
    const std::vector<std::string>& labels) {
    std::vector<std::string> distinct;
    std::unordered_set<std::string> seen;
    for (const std::string& label : labels) {
        std::string category = _normalizeProductCategory(label);
        // The set compares exact spellings, so "Tea" and "tea" both stay. A category called "all"
        // is dropped because it would look like the fixed first option.
        if (seen.insert(category).second && toLower(category) != "all") {
            distinct.push_back(std::move(category));
        }
    }
    std::vector<std::pair<std::string, std::string>> keyed;  // lower-case form, text
    keyed.reserve(distinct.size());
    for (std::string& category : distinct) {
        // The move is only a cast at this point. The string is taken over when the pair is built,
        // after toLower has read it.
        keyed.emplace_back(toLower(category), std::move(category));
    }
    // The lower-case keys are made once up front instead of in each comparison. Stability keeps
    // "Tea" and "tea", whose keys are equal, in the order they first appeared.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return compareCodeUnits(a.first, b.first) < 0;
    });
    std::vector<std::string> options{std::string(kAllCategories)};
    for (auto& entry : keyed) {
        options.push_back(std::move(entry.second));
    }
    return options;
}

std::vector<std::string> DashboardProducts::_productCategoryOptions(
    const RecordView<BillingProduct>& products) {
    std::vector<std::string> labels;
    labels.reserve(products.size());
    for (const BillingProduct& product : products) {
        // Raw categories are enough here, since blanks and repeats are dealt with in
        // _categoryOptionsFromLabels.
        labels.push_back(product.category);
    }
    return _categoryOptionsFromLabels(labels);
}

std::vector<std::string> DashboardProducts::_productSearchTerms(const BillingProduct& product) {
    std::vector<std::string> terms{product.category, product.unit};
    // The same condition as in _barcodeMatches, so a search does not find a product by a code that
    // a scan would ignore.
    if (DashboardStockUnits::_isStockManagedProduct(product)) {
        for (std::string& code : product.allBarcodes()) {
            terms.push_back(std::move(code));
        }
    }
    terms.push_back(product.kotType);
    terms.push_back(product.hsnCode);
    terms.push_back(fixed(product.salePrice, 2));
    return terms;
}

std::string DashboardProducts::_looseSourceSubtitle(const BillingProduct& looseProduct,
                                                    const BillingProduct& source) {
    std::string deductionPart;
    // The deduction is stated in the loose item's unit and converted to the source's pack unit:
    // 250 g against a pack in kg gives 0.25.
    const auto converted = DashboardStockUnits::_convertStockQuantity(
        looseProduct.unit, source.packUnit, looseProduct.stockDeductionQuantity);
    // When both units normalise to the same one, or no conversion exists, the deduction part is
    // left out.
    if (converted && BillingDashboardKit::_normalizeStockUnit(looseProduct.unit) !=
                         BillingDashboardKit::_normalizeStockUnit(source.packUnit)) {
        deductionPart = " | Deduct " + formatStockQty(*converted) + " " + source.packUnit;
    }
    // Pack size and counter stock are those of the source, as the loose item draws on it.
    return "Pack " + formatStockQty(source.packSize) + " " + source.packUnit + " | Counter " +
           _formatProductStockQty(source, source.counterStock) + deductionPart;
}

bool DashboardProducts::_unitRequiresMeasuredSize(std::string_view unit) {
    return BillingDashboardKit::_unitRequiresMeasuredSize(unit);
}

std::string DashboardProducts::_stockPrintUnit(const BillingProduct& product) {
    std::string packUnit = trim(product.packUnit);
    // Both a positive size and a unit that is not blank are needed; a pack unit alone falls back
    // to the product's own unit.
    if (product.packSize > 0 && !packUnit.empty()) {
        return packUnit;
    }
    return product.unit;
}

std::string DashboardProducts::_formatProductStockQty(const BillingProduct& product,
                                                      double quantity) {
    return formatMeasuredStockQty(product.packUnit, product.packSize, quantity);
}

}  // namespace lumbrisk
