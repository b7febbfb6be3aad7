#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/record_view.h"
#include "store/records/billing_product.h"

namespace lumbrisk {

// How the product lists of Billing Mode filter, search and describe
// products: barcodes, categories and their filter options, search terms and
// stock texts.
class DashboardProducts {
public:
    // The filter option that shows every category.
    static constexpr std::string_view kAllCategories = "All";

    static std::string _normalizeBarcode(std::string_view text);
    // Only products that keep stock answer to a scanned code.
    static bool _barcodeMatches(const BillingProduct& product, std::string_view code);

    // Trimmed; "General" when empty.
    static std::string _normalizeProductCategory(std::string_view category);
    static std::string _productCategoryLabel(const BillingProduct& product);
    // "All" takes everything; otherwise the label and the trimmed filter
    // compare ignoring case.
    static bool _productCategoryLabelMatches(std::string_view label, std::string_view filter);
    static bool _productMatchesCategory(const BillingProduct& product, std::string_view filter);
    // "All", then the distinct categories sorted by their lower-case form
    // ("General" for an empty one); a category named "all" in any case is
    // left out, and spellings that differ in case stay apart.
    static std::vector<std::string> _categoryOptionsFromLabels(
        const std::vector<std::string>& labels);
    static std::vector<std::string> _productCategoryOptions(
        const RecordView<BillingProduct>& products);

    // The extra terms a product is found by: category, unit, barcodes (for
    // stock products), KOT type, HSN code and the sale price with two
    // decimals.
    static std::vector<std::string> _productSearchTerms(const BillingProduct& product);
    // "Pack 750 ml | Counter 2.375", then " | Deduct 0.25 kg" when the loose
    // item's deduction converts into another unit of the pack.
    static std::string _looseSourceSubtitle(const BillingProduct& looseProduct,
                                            const BillingProduct& source);

    static bool _unitRequiresMeasuredSize(std::string_view unit);
    // The pack unit for a product kept in measured packs, else its unit.
    static std::string _stockPrintUnit(const BillingProduct& product);
    static std::string _formatProductStockQty(const BillingProduct& product, double quantity);
};

}  // namespace lumbrisk
