#pragma once

#include <cmath>
#include <cstdint>

#include "core/numeric.h"

namespace lumbrisk {

// Rounds to `1 / factor` steps with halves away from zero, the product taken
// in double precision (so r2(1.005) is 1.00: 100.49999999999999 rounds down).
// Non-finite input passes through unchanged.
inline double roundToStep(double value, double factor) {
    return std::round(value * factor) / factor;
}

// Money rounding to two decimals.
inline double r2(double value) {
    return roundToStep(value, 100.0);
}
// Quantity rounding to four and six decimals.
inline double r4(double value) {
    return roundToStep(value, 10000.0);
}
inline double r6(double value) {
    return roundToStep(value, 1000000.0);
}

// Money as whole paise: r2(x) * 100 taken to the nearest integer, halves away
// from zero, saturating at the 64-bit range (NaN gives 0).
inline std::int64_t paise(double value) {
    return saturatingToInt64(std::round(r2(value) * 100.0));
}

// The larger of a value and zero, never a negative zero.
inline double maxZero(double value) {
    return value > 0 ? value : 0.0;
}

}  // namespace lumbrisk
