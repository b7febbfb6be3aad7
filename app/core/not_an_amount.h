#pragma once

namespace lumbrisk {

// What a figure worked out from an amount field shows while the field holds
// text that is no amount ("2oo"), in place of a figure that would count the
// text as 0.
inline constexpr const char* kNotAnAmount = "Enter a valid amount";

}  // namespace lumbrisk
