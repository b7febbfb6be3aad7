#pragma once

#include <string_view>

namespace lumbrisk {

// Orders two UTF-8 texts as their UTF-16 forms compare code unit by code
// unit, the order name sorts use: it differs from byte order only in that a
// character above U+FFFF (a surrogate pair) sorts before U+E000..U+FFFF.
// Negative, zero or positive.
int compareCodeUnits(std::string_view a, std::string_view b);

}  // namespace lumbrisk
