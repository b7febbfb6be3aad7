#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lumbrisk {

// double -> int64 that never overflows: NaN gives 0, values beyond the range
// give the nearest end. The fraction is cut toward zero.
inline std::int64_t saturatingToInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// uint64 -> int64 that never wraps: values above the int64 range give its
// largest value (2^63 + 5 is read as 2^63 - 1, never as a negative number).
inline std::int64_t saturatingUnsignedToInt64(std::uint64_t value) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return value > kMax ? std::numeric_limits<std::int64_t>::max()
                        : static_cast<std::int64_t>(value);
}

// Clamp that tolerates what std::clamp does not: NaN input gives `lo`,
// and bounds that cross (hi < lo) give `lo`.
inline double safeClamp(double value, double lo, double hi) {
    if (std::isnan(value)) {
        return lo;
    }
    if (hi < lo) {
        return lo;
    }
    if (value < lo) {
        return lo;
    }
    if (value > hi) {
        return hi;
    }
    return value;
}

template <typename T>
inline T clampValue(T value, T lo, T hi) {
    if (hi < lo) {
        return lo;
    }
    return value < lo ? lo : (value > hi ? hi : value);
}

// Raised to 0 when below; NaN stays NaN so callers can see it.
inline double atLeastZero(double value) {
    return value < 0 ? 0.0 : value;
}

}  // namespace lumbrisk
