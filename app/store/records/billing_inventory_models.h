#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "core/json.h"

namespace lumbrisk {

// What a catalogue item is to the shop.
enum class BillingItemRole { stockedProduct, rawMaterial, preparedItem, service };

// How a sale of the item touches stock.
enum class BillingInventoryBehavior { tracked, nonStock, recipe, deductFromSource };

// The kind of quantity a unit measures. Never stored.
enum class BillingMeasurementDimension { mass, volume, count, custom };

// Why a sale could not be planned against stock. Never stored.
enum class BillingInventoryIssueCode {
    missingSource,
    selfReference,
    sourceNotStockTracked,
    emptyRecipe,
    invalidComponent,
    incompatibleUnits,
    invalidSaleQuantity,
    insufficientStock,
};

// Stored words ("stocked_product", "deduct_from_source", ...).
std::string_view billingItemRoleStorageValue(BillingItemRole role);
std::string_view billingInventoryBehaviorStorageValue(BillingInventoryBehavior behavior);

// Tolerant readers: the value's text form, trimmed and lower-cased, picks the
// member; anything else (null included) gives stockedProduct / tracked.
BillingItemRole billingItemRoleFromStorage(const Json& value);
BillingInventoryBehavior billingInventoryBehaviorFromStorage(const Json& value);

// Text form "TypeName.member" ("BillingItemRole.preparedItem"). Only for
// messages and logs; records hold the stored words.
std::string toString(BillingItemRole value);
std::string toString(BillingInventoryBehavior value);
std::string toString(BillingMeasurementDimension value);
std::string toString(BillingInventoryIssueCode value);

inline std::ostream& operator<<(std::ostream& out, BillingItemRole value) {
    return out << toString(value);
}
inline std::ostream& operator<<(std::ostream& out, BillingInventoryBehavior value) {
    return out << toString(value);
}
inline std::ostream& operator<<(std::ostream& out, BillingMeasurementDimension value) {
    return out << toString(value);
}
inline std::ostream& operator<<(std::ostream& out, BillingInventoryIssueCode value) {
    return out << toString(value);
}

}  // namespace lumbrisk
