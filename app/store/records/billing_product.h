#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json.h"
#include "store/records/billing_inventory_models.h"

namespace lumbrisk {

// One ingredient of a recipe item.
struct BillingRecipeComponent {
    std::string sourceProductId;
    double quantityPerSaleUnit = 0;
    std::string unit;

    Json toJson() const;
    static BillingRecipeComponent fromJson(const Json& map);
    bool operator==(const BillingRecipeComponent&) const = default;
};

// One catalogue entry. The defaults are what an empty stored object reads as
// (apart from the id, which the reader makes new).
struct BillingProduct {
    std::string id;
    std::string name;
    std::string category = "General";
    std::string unit = "pcs";
    std::string barcode;
    std::vector<std::string> barcodeAliases;
    double salePrice = 0;
    std::optional<double> purchasePrice;
    double counterStock = 0;
    double godownStock = 0;
    double counterMinimumStock = 0;
    double godownMinimumStock = 0;
    std::string stockMode = "pack";  // "pack" or "loose"
    double packSize = 0;
    std::string packUnit = "ml";
    std::string stockSourceProductId;
    double stockDeductionQuantity = 0;
    bool kotEnabled = false;
    std::string kotType = "Kitchen";
    bool tokenEnabled = false;
    std::string hsnCode;
    std::string taxCategory = "none";  // "gst", "vat" or "none"
    double taxRate = 0;
    double cessRate = 0;
    bool taxIncluded = true;
    BillingItemRole itemRole = BillingItemRole::stockedProduct;
    BillingInventoryBehavior inventoryBehavior = BillingInventoryBehavior::tracked;
    bool isSellable = true;
    bool isPurchasable = true;
    std::vector<BillingRecipeComponent> recipeComponents;

    // Aliases are written without repeats and without the primary code.
    Json toJson() const;
    // Rows of older versions lack the stock mode, role, behaviour,
    // purchasable flag and recipe: those are derived from the stock source
    // and the kitchen KOT flag.
    static BillingProduct fromJson(const Json& map);
    bool operator==(const BillingProduct&) const = default;

    // White space removed at both ends and every run inside removed; letter
    // case stays as typed.
    static std::string normalizeBarcode(std::string_view text);
    // Normalised codes without empty ones and without repeats that differ
    // only in letter case; the first spelling wins, input order is kept.
    static std::vector<std::string> uniqueBarcodes(const std::vector<std::string>& codes);
    // The primary code followed by the aliases, unique.
    std::vector<std::string> allBarcodes() const;
    // Whether a scanned or typed code belongs to this product, ignoring
    // letter case and white space. A blank code matches nothing.
    bool matchesBarcode(std::string_view code) const;
    // The first code held by two products with different ids, as a message.
    // Takes a list of products, of shared pointers to them or of pointers.
    static std::optional<std::string> barcodeConflict(
        const std::vector<const BillingProduct*>& products);
    template <typename Products>
    static std::optional<std::string> barcodeConflict(const Products& products);
};

// A product list of values or of shared pointers, seen as plain pointers.
template <typename Products>
std::vector<const BillingProduct*> billingProductPointers(const Products& products) {
    std::vector<const BillingProduct*> out;
    out.reserve(std::size(products));
    for (const auto& product : products) {
        if constexpr (std::is_same_v<std::decay_t<decltype(product)>, BillingProduct>) {
            out.push_back(&product);
        } else if (product) {
            out.push_back(&*product);
        }
    }
    return out;
}

template <typename Products>
std::optional<std::string> BillingProduct::barcodeConflict(const Products& products) {
    return barcodeConflict(billingProductPointers(products));
}

// Product name rules shared by the catalogue editor, the product save and
// the catalogue import. The product lists may hold values, shared pointers or
// plain pointers.

// Trimmed, inner white space runs collapsed to one space, lower case, and a
// trailing run of dots and spaces cut (unless that leaves nothing).
std::string normalizedBillingProductName(std::string_view name);

// A message when another product already bears the name (compared by the
// normal form); a product that keeps its own name is never blocked. No
// product id for a new product.
std::optional<std::string> billingProductNameValidationError(
    const std::optional<std::string>& productId, std::string_view name,
    const std::vector<const BillingProduct*>& products);
template <typename Products>
std::optional<std::string> billingProductNameValidationError(
    const std::optional<std::string>& productId, std::string_view name, const Products& products) {
    return billingProductNameValidationError(productId, name, billingProductPointers(products));
}

// A message when two imported products share a name, unless both already
// stood side by side under that name in the current catalogue.
std::optional<std::string> billingImportedProductNamesError(
    const std::vector<const BillingProduct*>& imported,
    const std::vector<const BillingProduct*>& existing);
template <typename Imported, typename Existing>
std::optional<std::string> billingImportedProductNamesError(const Imported& imported,
                                                            const Existing& existing) {
    return billingImportedProductNamesError(billingProductPointers(imported),
                                            billingProductPointers(existing));
}

}  // namespace lumbrisk
