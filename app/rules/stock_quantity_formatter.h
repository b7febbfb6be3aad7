#pragma once

#include <string>
#include <string_view>

namespace lumbrisk {

// A stock quantity with at most two decimals: a whole number when within
// 0.005 of one (2, -3, never -0), else exactly two decimals (2.50, 0.13).
std::string formatStockQty(double quantity);

// Stock kept in measured packs (ml, gram or kg) as whole packs, ".", and the
// loose remainder in the pack's unit (grams for kg packs): 2.5 packs of
// 750 ml read 2.375. The dot separates packs from the loose amount; it is not
// a decimal point. Other packs, and a pack size of 0, read as formatStockQty.
std::string formatMeasuredStockQty(std::string_view packUnit, double packSize, double quantity);

}  // namespace lumbrisk
