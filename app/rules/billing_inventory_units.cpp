/*
 * Folds unit spellings to canonical names and converts quantities between units of the same
 * dimension. normalize is the base: dimensionOf and convert both pass their text through it, so
 * callers may hand in any spelling. convert then scales through a base unit per dimension, using a
 * fixed factor for each canonical name.
 */
#include "rules/billing_inventory_units.h"

#include <array>
#include <cmath>

#include "core/money.h"
#include "core/text.h"

namespace lumbrisk {
namespace {

struct UnitSpelling {
    std::string_view alias;
    std::string_view canonical;
};

// Aliases must be lower case, because normalize lowers the text before comparing. A new canonical
// name also needs an entry in factorOf and dimensionOf, or it is treated as custom.
constexpr std::array<UnitSpelling, 26> kSpellings = {{
    {"g", "gram"},         {"gm", "gram"},       {"gms", "gram"},       {"gram", "gram"},
    {"grams", "gram"},     {"kg", "kg"},         {"kgs", "kg"},         {"kilogram", "kg"},
    {"kilograms", "kg"},   {"ml", "ml"},         {"mls", "ml"},         {"millilitre", "ml"},
    {"millilitres", "ml"}, {"milliliter", "ml"}, {"milliliters", "ml"}, {"l", "litre"},
    {"ltr", "litre"},      {"ltrs", "litre"},    {"litre", "litre"},    {"litres", "litre"},
    {"liter", "litre"},    {"liters", "litre"},  {"pc", "pcs"},         {"pcs", "pcs"},
    {"piece", "pcs"},      {"pieces", "pcs"},
}};

// Factor of a canonical unit to its dimension's base unit; 0 for custom.
double factorOf(std::string_view canonical) {
    // Factors can be compared only within one dimension: kg and litre share the value 1000.
    if (canonical == "kg" || canonical == "litre") {
        return 1000;
    }
    if (canonical == "gram" || canonical == "ml" || canonical == "pcs") {
        return 1;
    }
    return 0;
}

}  // namespace

// " KGS " becomes "kg", while "Box" matches no alias and comes back as "box".
std::string BillingInventoryUnits::normalize(std::string_view unit) {
    std::string value = toLower(trim(unit));
    for (const auto& spelling : kSpellings) {
        if (value == spelling.alias) {
            return std::string(spelling.canonical);
        }
    }
    return value;
}

BillingMeasurementDimension BillingInventoryUnits::dimensionOf(std::string_view unit) {
    const std::string canonical = normalize(unit);
    if (canonical == "gram" || canonical == "kg") {
        return BillingMeasurementDimension::mass;
    }
    if (canonical == "ml" || canonical == "litre") {
        return BillingMeasurementDimension::volume;
    }
    if (canonical == "pcs") {
        return BillingMeasurementDimension::count;
    }
    return BillingMeasurementDimension::custom;
}

std::optional<double> BillingInventoryUnits::convert(std::string_view from, std::string_view to,
                                                     double quantity) {
    if (!std::isfinite(quantity)) {
        return std::nullopt;
    }
    const std::string fromUnit = normalize(from);
    const std::string toUnit = normalize(to);
    if (fromUnit.empty() || toUnit.empty()) {
        return std::nullopt;
    }
    // Tested before custom units are turned away, so "Box" to "box" still converts, one to one.
    if (fromUnit == toUnit) {
        return r6(quantity);
    }
    const auto dimension = dimensionOf(fromUnit);
    const double fromFactor = factorOf(fromUnit);
    const double toFactor = factorOf(toUnit);
    // The dimension test is what stops kg from converting to litre, as their equal factors would
    // otherwise give a one-to-one result.
    if (dimension == BillingMeasurementDimension::custom || dimension != dimensionOf(toUnit) ||
        fromFactor <= 0 || toFactor <= 0) {
        return std::nullopt;
    }
    // 250 gram to kg is 250 * 1 / 1000 = 0.25, and 1.5 litre to ml is 1.5 * 1000 / 1 = 1500.
    return r6(quantity * fromFactor / toFactor);
}

}  // namespace lumbrisk
