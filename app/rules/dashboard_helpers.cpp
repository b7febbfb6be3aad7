/*
 * Brings dates, unit names and KOT types to one common form before they are compared or tested.
 */
#include "rules/dashboard_helpers.h"

#include "core/text.h"
#include "store/records/billing_product.h"

namespace lumbrisk {

Timestamp BillingDashboardKit::_dateOnly(const Timestamp& value) {
    if (!value.isUtc()) {
        return value.dateOnly();
    }
    // Takes the calendar parts as UTC shows them: 23:30 UTC on the 5th gives local midnight of the
    // 5th, even where the local day is already the 6th.
    const DateTimeFields f = value.fields();
    return Timestamp::local(f.year, f.month, f.day);
}

std::string BillingDashboardKit::_normalizeStockUnit(std::string_view unit) {
    std::string value = toLower(trim(unit));
    if (value == "g" || value == "gm" || value == "grams" || value == "gram") {
        return "gram";
    }
    if (value == "kgs" || value == "kilogram" || value == "kilograms" || value == "kg") {
        return "kg";
    }
    if (value == "millilitre" || value == "milliliter" || value == "mls" || value == "ml") {
        return "ml";
    }
    // Unknown units pass through trimmed and lower-cased.
    return value;
}

bool BillingDashboardKit::_unitRequiresMeasuredSize(std::string_view unit) {
    const std::string canonical = _normalizeStockUnit(unit);
    return canonical == "ml" || canonical == "gram" || canonical == "kg";
}

bool BillingDashboardKit::_isKitchenKotProduct(const BillingProduct& product) {
    // The switch wins over the type.
    if (!product.kotEnabled) {
        return false;
    }
    return toLower(trim(product.kotType)) == "kitchen";
}

}  // namespace lumbrisk
