#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/records/billing_inventory_models.h"

namespace lumbrisk {

// Unit names of the stock planner: canonical spellings, their dimension and
// conversion between units of one dimension.
class BillingInventoryUnits {
public:
    // Trimmed, lower case, with the aliases of gram, kg, ml, litre and pcs
    // folded to those names; any other text is a custom unit as it stands.
    static std::string normalize(std::string_view unit);

    static BillingMeasurementDimension dimensionOf(std::string_view unit);

    // The quantity in `to` units, rounded to six decimals, or no value when
    // the units do not convert (different dimensions, a custom unit to any
    // other unit, an empty unit, a quantity that is not finite).
    static std::optional<double> convert(std::string_view from, std::string_view to,
                                         double quantity);
};

}  // namespace lumbrisk
