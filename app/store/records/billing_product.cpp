/*
 * Converts catalogue products and their recipe components to and from JSON, and holds the rules
 * that keep barcodes and product names apart. Reading works out the kitchen flag and the stock
 * mode first, because fields absent from a row are derived from them. Barcode comparisons start
 * from uniqueBarcodes and ignore letter case, while name comparisons use the form made by
 * normalizedBillingProductName. The conflict checks return a message for the first clash they meet
 * and nullopt when there is none.
 */
#include "store/records/billing_product.h"

#include <unordered_map>
#include <unordered_set>

#include "core/numeric.h"
#include "core/text.h"
#include "store/records/billing_json.h"
#include "store/records/stored_record_reader.h"

namespace lumbrisk {
namespace {

// Tells an absent key from one stored as null: a null counts as present, so its field goes to the
// normal reader and is not derived. The object test comes first so that contains is not called on
// another kind of value.
template <typename V>
bool hasKey(const V& map, std::string_view key) {
    return map.is_object() && map.contains(key);
}

// Kitchen KOT items of older rows were prepared dishes without stock.
template <typename V>
bool storedKitchenFlag(const V& map) {
    using J = BillingJsonReader<V>;
    if (!J::trueOnlyWhenTrue(jsonField(map, "kotEnabled"))) {
        return false;
    }
    const auto kotType = J::_textForm(jsonField(map, "kotType"));
    // An enabled KOT without a type counts as kitchen, in line with the "Kitchen" fallback used
    // for the field itself. " KITCHEN " also matches, "Bar" does not.
    return !kotType || toLower(trim(*kotType)) == "kitchen";
}

template <typename V>
std::vector<std::string> storedAliases(const V& value) {
    // Cleans the aliases on load, but an alias equal to the primary code stays in memory; toJson
    // drops it on writing.
    return BillingProduct::uniqueBarcodes(BillingJsonReader<V>::stringList(value));
}

template <typename V>
BillingRecipeComponent readRecipeComponent(const V& map) {
    using J = BillingJsonReader<V>;
    BillingRecipeComponent c;
    c.sourceProductId = J::textOr(jsonField(map, "sourceProductId"));
    c.quantityPerSaleUnit = J::_readDouble(jsonField(map, "quantityPerSaleUnit"));
    c.unit = J::textOr(jsonField(map, "unit"));
    return c;
}

}  // namespace

Json BillingRecipeComponent::toJson() const {
    Json out = Json::object();
    out["sourceProductId"] = sourceProductId;
    out["quantityPerSaleUnit"] = BillingJson::number(quantityPerSaleUnit);
    out["unit"] = unit;
    return out;
}

BillingRecipeComponent BillingRecipeComponent::fromJson(const Json& map) {
    return readRecipeComponent(map);
}

Json BillingProduct::toJson() const {
    const std::string primary = toLower(normalizeBarcode(barcode));
    std::vector<std::string> aliases;
    // The loop runs over a temporary list that belongs to this call, so its strings can be moved
    // out. With barcode "AB 12" and aliases "ab12" and "X9", only "X9" is written. An empty
    // primary removes nothing, since uniqueBarcodes never returns an empty code.
    for (auto& alias : uniqueBarcodes(barcodeAliases)) {
        if (toLower(alias) != primary) {
            aliases.push_back(std::move(alias));
        }
    }

    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    out["category"] = category;
    out["unit"] = unit;
    out["barcode"] = barcode;
    out["barcodeAliases"] = BillingJson::stringArray(aliases);
    out["salePrice"] = BillingJson::number(salePrice);
    out["purchasePrice"] = BillingJson::optionalNumber(purchasePrice);
    out["counterStock"] = BillingJson::number(counterStock);
    out["godownStock"] = BillingJson::number(godownStock);
    out["counterMinimumStock"] = BillingJson::number(counterMinimumStock);
    out["godownMinimumStock"] = BillingJson::number(godownMinimumStock);
    out["stockMode"] = stockMode;
    out["packSize"] = BillingJson::number(packSize);
    out["packUnit"] = packUnit;
    out["stockSourceProductId"] = stockSourceProductId;
    out["stockDeductionQuantity"] = BillingJson::number(stockDeductionQuantity);
    out["kotEnabled"] = kotEnabled;
    out["kotType"] = kotType;
    out["tokenEnabled"] = tokenEnabled;
    out["hsnCode"] = hsnCode;
    out["taxCategory"] = taxCategory;
    out["taxRate"] = BillingJson::number(taxRate);
    out["cessRate"] = BillingJson::number(cessRate);
    out["taxIncluded"] = taxIncluded;
    // The role and the behaviour are stored as text and not as enum numbers, so reordering the
    // enums leaves saved rows readable.
    out["itemRole"] = std::string(billingItemRoleStorageValue(itemRole));
    out["inventoryBehavior"] = std::string(billingInventoryBehaviorStorageValue(inventoryBehavior));
    out["isSellable"] = isSellable;
    out["isPurchasable"] = isPurchasable;
    out["recipeComponents"] = BillingJson::recordArray(recipeComponents);
    return out;
}

namespace {

// Written once for Json and for tape values (a load's stored rows).
template <typename V>
BillingProduct readProduct(const V& map) {
    using J = BillingJsonReader<V>;
    BillingProduct p;
    const bool kitchen = storedKitchenFlag(map);

    const auto& storedSourceId = jsonField(map, "stockSourceProductId");
    const auto& storedDeduction = jsonField(map, "stockDeductionQuantity");
    // The trimmed id only serves the decisions below and the derived recipe; the product's own
    // source field keeps the text as read.
    const std::string trimmedSourceId = J::trimmedTextOr(storedSourceId);
    const double deductionQuantity = J::_readDouble(storedDeduction);

    if (hasKey(map, "stockMode")) {
        p.stockMode = J::_readProductStockMode(jsonField(map, "stockMode"));
    } else {
        // Either sign of a stock source is enough for "loose": a source id without a quantity, or
        // a quantity of 30 without an id. A row with neither becomes "pack".
        p.stockMode = !trimmedSourceId.empty() || deductionQuantity > 0 ? "loose" : "pack";
    }
    const bool loose = p.stockMode == "loose";

    const auto& storedRecipe = jsonField(map, "recipeComponents");
    // A stored array wins even when empty, so a recipe that was cleared on purpose is not rebuilt
    // from the source fields. Without an array, both the id and a positive quantity are needed:
    // source " p1 ", quantity 30 and no unit give one component of p1, 30, "pcs".
    if (storedRecipe.is_array()) {
        p.recipeComponents = J::_decodeList(storedRecipe, readRecipeComponent<V>);
    } else if (!trimmedSourceId.empty() && deductionQuantity > 0) {
        p.recipeComponents.push_back(BillingRecipeComponent{
            trimmedSourceId, deductionQuantity, J::textOr(jsonField(map, "unit"), "pcs")});
    }

    if (hasKey(map, "itemRole")) {
        p.itemRole = billingItemRoleFromStorage(jsonField(map, "itemRole"));
    } else {
        p.itemRole = kitchen ? BillingItemRole::preparedItem : BillingItemRole::stockedProduct;
    }

    if (hasKey(map, "inventoryBehavior")) {
        p.inventoryBehavior =
            billingInventoryBehaviorFromStorage(jsonField(map, "inventoryBehavior"));
    } else if (kitchen) {
        // Kitchen is tested before loose, so a kitchen item that also has a stock source still
        // reads as non-stock when its row names no behaviour.
        p.inventoryBehavior = BillingInventoryBehavior::nonStock;
    } else {
        p.inventoryBehavior =
            loose ? BillingInventoryBehavior::deductFromSource : BillingInventoryBehavior::tracked;
    }

    if (hasKey(map, "isPurchasable")) {
        p.isPurchasable = J::trueOnlyWhenTrue(jsonField(map, "isPurchasable"));
    } else {
        // Uses the final stock mode, whether stored or derived, so only items that are neither
        // kitchen nor loose become purchasable by default.
        p.isPurchasable = !kitchen && !loose;
    }

    p.id = J::idOrNew(jsonField(map, "id"));
    p.name = J::textOr(jsonField(map, "name"));
    p.category = J::_readNonEmptyString(jsonField(map, "category"), "General");
    p.unit = J::textOr(jsonField(map, "unit"), "pcs");
    p.barcode = J::trimmedTextOr(jsonField(map, "barcode"));
    p.barcodeAliases = storedAliases(jsonField(map, "barcodeAliases"));
    p.salePrice = J::_readDouble(jsonField(map, "salePrice"));
    const auto& storedPurchasePrice = jsonField(map, "purchasePrice");
    // An absent purchase price stays empty, which keeps "not known" apart from a price of 0.
    if (!storedPurchasePrice.is_null()) {
        p.purchasePrice = J::_readDouble(storedPurchasePrice);
    }
    p.counterStock = J::_readDouble(jsonField(map, "counterStock"));
    p.godownStock = J::_readDouble(jsonField(map, "godownStock"));
    p.counterMinimumStock = J::_readDouble(jsonField(map, "counterMinimumStock"));
    p.godownMinimumStock = J::_readDouble(jsonField(map, "godownMinimumStock"));
    p.packSize = J::_readDouble(jsonField(map, "packSize"));
    p.packUnit = J::_readNonEmptyString(jsonField(map, "packUnit"), "ml");
    p.stockSourceProductId = J::textOr(storedSourceId);
    p.stockDeductionQuantity = deductionQuantity;
    p.kotEnabled = J::trueOnlyWhenTrue(jsonField(map, "kotEnabled"));
    p.kotType = J::_readNonEmptyString(jsonField(map, "kotType"), "Kitchen");
    p.tokenEnabled = J::trueOnlyWhenTrue(jsonField(map, "tokenEnabled"));
    p.hsnCode = J::trimmedTextOr(jsonField(map, "hsnCode"));
    p.taxCategory = J::_readTaxCategory(jsonField(map, "taxCategory"));
    // Rates are percentages held within 0 to 100: a stored 118 reads as 100 and -5 as 0.
    p.taxRate = safeClamp(J::_readDouble(jsonField(map, "taxRate")), 0, 100);
    p.cessRate = safeClamp(J::_readDouble(jsonField(map, "cessRate")), 0, 100);
    // This flag and the sellable flag default to true and need an explicit false, the opposite of
    // the KOT and token flags, which need an explicit true.
    p.taxIncluded = J::falseOnlyWhenFalse(jsonField(map, "taxIncluded"));
    p.isSellable = J::falseOnlyWhenFalse(jsonField(map, "isSellable"));
    return p;
}

}  // namespace

BillingProduct BillingProduct::fromJson(const Json& map) {
    return readProduct(map);
}

BillingProduct readFromTape(RecordTag<BillingProduct>, const JsonTapeValue& map) {
    return readProduct(map);
}

// Splits at white space and joins the pieces with nothing between, so " 890 12 3 " becomes
// "890123". Blank input gives an empty string, which callers treat as no code.
std::string BillingProduct::normalizeBarcode(std::string_view text) {
    std::string out;
    for (const auto& part : splitWhiteSpace(text)) {
        out += part;
    }
    return out;
}

std::vector<std::string> BillingProduct::uniqueBarcodes(const std::vector<std::string>& codes) {
    std::vector<std::string> out;
    // Most products carry one alias at most, which repeats nothing.
    if (codes.size() <= 1) {
        // The short path must still normalise and drop a blank code, or its result would differ
        // from that of the loop below.
        if (!codes.empty()) {
            std::string normalized = normalizeBarcode(codes.front());
            if (!normalized.empty()) {
                out.push_back(std::move(normalized));
            }
        }
        return out;
    }
    std::unordered_set<std::string> seen;
    for (const auto& code : codes) {
        std::string normalized = normalizeBarcode(code);
        if (normalized.empty()) {
            continue;
        }
        // The set holds lower-case forms while the result keeps the typed spelling. For "Ab1", "AB
        // 1" and "x" the second insert fails, leaving "Ab1" and "x".
        if (seen.insert(toLower(normalized)).second) {
            out.push_back(std::move(normalized));
        }
    }
    return out;
}

std::vector<std::string> BillingProduct::allBarcodes() const {
    std::vector<std::string> codes;
    codes.reserve(barcodeAliases.size() + 1);
    // The primary goes first so that its spelling survives when an alias differs only in case.
    codes.push_back(barcode);
    codes.insert(codes.end(), barcodeAliases.begin(), barcodeAliases.end());
    return uniqueBarcodes(codes);
}

bool BillingProduct::matchesBarcode(std::string_view code) const {
    const std::string query = toLower(normalizeBarcode(code));
    // The list below holds no empty codes, so a blank query could not match anyway; returning here
    // saves building it.
    if (query.empty()) {
        return false;
    }
    for (const auto& entry : allBarcodes()) {
        if (toLower(entry) == query) {
            return true;
        }
    }
    return false;
}

// The pointers must not be null, as they are dereferenced unchecked; the template overload filters
// nulls out before calling this one.
std::optional<std::string> BillingProduct::barcodeConflict(
    const std::vector<const BillingProduct*>& products) {
    // Lower-case code -> the product that last claimed it.
    std::unordered_map<std::string, const BillingProduct*> claimed;
    for (const BillingProduct* product : products) {
        for (const auto& code : product->allBarcodes()) {
            const std::string key = toLower(code);
            const auto found = claimed.find(key);
            // Comparing ids lets the same product appear twice in the list without clashing with
            // itself. The overwrite below therefore never hands a code to a different id.
            if (found != claimed.end() && found->second->id != product->id) {
                return "Barcode " + code + " is assigned to both " + found->second->name + " and " +
                       product->name + ".";
            }
            claimed[key] = product;
        }
    }
    return std::nullopt;
}

std::string normalizedBillingProductName(std::string_view name) {
    const std::string lowered = toLower(collapseWhiteSpace(name));
    std::size_t end = lowered.size();
    // Dots and spaces are cut in any mix, so "Tea . ." and "tea" compare equal.
    while (end > 0 && (lowered[end - 1] == '.' || lowered[end - 1] == ' ')) {
        --end;
    }
    // A name made only of dots keeps them.
    return end == 0 ? lowered : lowered.substr(0, end);
}

std::optional<std::string> billingProductNameValidationError(
    const std::optional<std::string>& productId, std::string_view name,
    const std::vector<const BillingProduct*>& products) {
    const std::string normalized = normalizedBillingProductName(name);
    // A blank name passes here, since this check only reports clashes; requiring a name is up to
    // the caller.
    if (normalized.empty()) {
        return std::nullopt;
    }
    // This pass must come before the clash search. If products 1 and 2 are already both called
    // "Tea", saving product 1 as "TEA." is allowed because its normal form is unchanged, while
    // giving product 3 that name is refused.
    if (productId) {
        for (const BillingProduct* product : products) {
            if (product->id == *productId &&
                normalizedBillingProductName(product->name) == normalized) {
                return std::nullopt;
            }
        }
    }
    for (const BillingProduct* product : products) {
        if (productId && product->id == *productId) {
            continue;
        }
        if (normalizedBillingProductName(product->name) == normalized) {
            return "A product with this name already exists: \"" + product->name +
                   "\". Use a different name, for example include its size or variant.";
        }
    }
    return std::nullopt;
}

std::optional<std::string> billingImportedProductNamesError(
    const std::vector<const BillingProduct*>& imported,
    const std::vector<const BillingProduct*>& existing) {
    std::unordered_map<std::string, std::string> existingForms;
    for (const BillingProduct* product : existing) {
        // Maps each catalogue id to its current normal name; if an id occurs twice, the later
        // entry counts.
        existingForms[product->id] = normalizedBillingProductName(product->name);
    }
    // Duplicates that already stood side by side in the catalogue may stay.
    const auto existedAs = [&](const std::string& id, const std::string& normalized) {
        const auto found = existingForms.find(id);
        return found != existingForms.end() && found->second == normalized;
    };

    std::unordered_map<std::string, std::vector<std::string>> idsByName;
    for (const BillingProduct* product : imported) {
        const std::string normalized = normalizedBillingProductName(product->name);
        if (normalized.empty()) {
            continue;
        }
        // Keeps every earlier id under the name, not just the last, because a new product has to
        // be compared with each of them. Only imported products are compared with one another; a
        // clash with a catalogue product outside the import is not reported here.
        auto& earlierIds = idsByName[normalized];
        for (const auto& earlierId : earlierIds) {
            if (earlierId == product->id) {
                continue;
            }
            // Both products must have held this name before. With 1 and 2 both "Tea" in the
            // catalogue, importing those two passes, but adding a new product 3 called "Tea" fails
            // against 1.
            if (!(existedAs(earlierId, normalized) && existedAs(product->id, normalized))) {
                return "A product with this name already exists: \"" + product->name +
                       "\". Give each product in the import a different name.";
            }
        }
        earlierIds.push_back(product->id);
    }
    return std::nullopt;
}

}  // namespace lumbrisk
