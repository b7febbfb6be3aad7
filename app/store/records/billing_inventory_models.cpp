/*
 * Translates the billing enumerations to and from text. Stored words leave through the two
 * StorageValue functions and come back through templates that cut a JSON value down to a trimmed,
 * lower-case word and compare it with literals, so both directions have to change together. One
 * template body serves Json and tape values alike, with plain overloads in front of it. The dotted
 * names from toString are a separate form that the readers here don't know: fed back in, they
 * would end at the default member.
 */
#include "store/records/billing_inventory_models.h"

#include "core/text.h"
#include "store/records/billing_json.h"
#include "store/records/stored_record_reader.h"

namespace lumbrisk {
namespace {

// Null has no text form and comes out as an empty word, which equals none of the literals below,
// so it ends at the caller's default. A stored " Raw_Material " becomes "raw_material" and still
// matches.
template <typename V>
std::string storedWordOf(const V& value) {
    const auto text = BillingJsonReader<V>::_textForm(value);
    return text ? toLower(trim(*text)) : std::string();
}

// Copies the first view into a string and appends to it, as two string views can't be joined with
// +. "BillingItemRole" and "service" give "BillingItemRole.service".
std::string dotted(std::string_view typeName, std::string_view member) {
    std::string out(typeName);
    out += '.';
    out += member;
    return out;
}

}  // namespace

// The views point at string literals and so stay valid for the whole run. The switch has no
// default label, which lets a compiler warn when a new member has no case.
std::string_view billingItemRoleStorageValue(BillingItemRole role) {
    switch (role) {
        case BillingItemRole::stockedProduct:
            return "stocked_product";
        case BillingItemRole::rawMaterial:
            return "raw_material";
        case BillingItemRole::preparedItem:
            return "prepared_item";
        case BillingItemRole::service:
            return "service";
    }
    // Reached when the enum holds a number outside its members, for instance after a cast. It
    // gives the word that reads back as the reader's own default.
    return "stocked_product";
}

std::string_view billingInventoryBehaviorStorageValue(BillingInventoryBehavior behavior) {
    switch (behavior) {
        case BillingInventoryBehavior::tracked:
            return "tracked";
        case BillingInventoryBehavior::nonStock:
            return "non_stock";
        case BillingInventoryBehavior::recipe:
            return "recipe";
        case BillingInventoryBehavior::deductFromSource:
            return "deduct_from_source";
    }
    return "tracked";
}

namespace {

// "stocked_product" has no branch of its own: it reaches the last return together with unknown
// words. A new role therefore needs a branch here as well as a stored word, or its records would
// silently read back as stockedProduct.
template <typename V>
BillingItemRole itemRoleFromStorage(const V& value) {
    const std::string word = storedWordOf(value);
    if (word == "raw_material") {
        return BillingItemRole::rawMaterial;
    }
    if (word == "prepared_item") {
        return BillingItemRole::preparedItem;
    }
    if (word == "service") {
        return BillingItemRole::service;
    }
    return BillingItemRole::stockedProduct;
}

// Whole words are compared, so "Recipe " is found after trimming and lower-casing, while
// "non-stock" with a hyphen falls through to tracked, as does "tracked" itself.
template <typename V>
BillingInventoryBehavior inventoryBehaviorFromStorage(const V& value) {
    const std::string word = storedWordOf(value);
    if (word == "non_stock") {
        return BillingInventoryBehavior::nonStock;
    }
    if (word == "recipe") {
        return BillingInventoryBehavior::recipe;
    }
    if (word == "deduct_from_source") {
        return BillingInventoryBehavior::deductFromSource;
    }
    return BillingInventoryBehavior::tracked;
}

}  // namespace

// The template is local to this source file, so callers elsewhere reach it through plain overloads
// such as this one.
BillingItemRole billingItemRoleFromStorage(const Json& value) {
    return itemRoleFromStorage(value);
}

BillingItemRole billingItemRoleFromStorage(const JsonTapeValue& value) {
    return itemRoleFromStorage(value);
}

BillingInventoryBehavior billingInventoryBehaviorFromStorage(const Json& value) {
    return inventoryBehaviorFromStorage(value);
}

BillingInventoryBehavior billingInventoryBehaviorFromStorage(const JsonTapeValue& value) {
    return inventoryBehaviorFromStorage(value);
}

std::string toString(BillingItemRole value) {
    switch (value) {
        case BillingItemRole::stockedProduct:
            return dotted("BillingItemRole", "stockedProduct");
        case BillingItemRole::rawMaterial:
            return dotted("BillingItemRole", "rawMaterial");
        case BillingItemRole::preparedItem:
            return dotted("BillingItemRole", "preparedItem");
        case BillingItemRole::service:
            return dotted("BillingItemRole", "service");
    }
    // An out-of-range number prints as the same member that billingItemRoleStorageValue falls back
    // to, so a log line and the stored word agree.
    return dotted("BillingItemRole", "stockedProduct");
}

std::string toString(BillingInventoryBehavior value) {
    switch (value) {
        case BillingInventoryBehavior::tracked:
            return dotted("BillingInventoryBehavior", "tracked");
        case BillingInventoryBehavior::nonStock:
            return dotted("BillingInventoryBehavior", "nonStock");
        case BillingInventoryBehavior::recipe:
            return dotted("BillingInventoryBehavior", "recipe");
        case BillingInventoryBehavior::deductFromSource:
            return dotted("BillingInventoryBehavior", "deductFromSource");
    }
    return dotted("BillingInventoryBehavior", "tracked");
}

std::string toString(BillingMeasurementDimension value) {
    switch (value) {
        case BillingMeasurementDimension::mass:
            return dotted("BillingMeasurementDimension", "mass");
        case BillingMeasurementDimension::volume:
            return dotted("BillingMeasurementDimension", "volume");
        case BillingMeasurementDimension::count:
            return dotted("BillingMeasurementDimension", "count");
        case BillingMeasurementDimension::custom:
            return dotted("BillingMeasurementDimension", "custom");
    }
    // Falls back to the last member, custom, unlike the two overloads above, which fall back to
    // their first.
    return dotted("BillingMeasurementDimension", "custom");
}

std::string toString(BillingInventoryIssueCode value) {
    switch (value) {
        case BillingInventoryIssueCode::missingSource:
            return dotted("BillingInventoryIssueCode", "missingSource");
        case BillingInventoryIssueCode::selfReference:
            return dotted("BillingInventoryIssueCode", "selfReference");
        case BillingInventoryIssueCode::sourceNotStockTracked:
            return dotted("BillingInventoryIssueCode", "sourceNotStockTracked");
        case BillingInventoryIssueCode::emptyRecipe:
            return dotted("BillingInventoryIssueCode", "emptyRecipe");
        case BillingInventoryIssueCode::invalidComponent:
            return dotted("BillingInventoryIssueCode", "invalidComponent");
        case BillingInventoryIssueCode::incompatibleUnits:
            return dotted("BillingInventoryIssueCode", "incompatibleUnits");
        case BillingInventoryIssueCode::invalidSaleQuantity:
            return dotted("BillingInventoryIssueCode", "invalidSaleQuantity");
        case BillingInventoryIssueCode::insufficientStock:
            return dotted("BillingInventoryIssueCode", "insufficientStock");
    }
    return dotted("BillingInventoryIssueCode", "insufficientStock");
}

}  // namespace lumbrisk
