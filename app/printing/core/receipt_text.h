#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/text.h"

namespace lumbrisk::receipt_text {

// Character counts and cuts on receipts are in code points.

inline int length(std::string_view text) {
    return static_cast<int>(std::min<std::size_t>(codePointLength(text), 1u << 30));
}

// The first `count` characters; nothing for a count below 1.
inline std::string first(std::string_view text, int count) {
    return count < 1 ? std::string() : substrCodePoints(text, 0, static_cast<std::size_t>(count));
}

// The last `count` characters; nothing for a count below 1.
inline std::string last(std::string_view text, int count) {
    if (count < 1) {
        return {};
    }
    const int total = length(text);
    return total <= count ? std::string(text)
                          : substrCodePoints(text, static_cast<std::size_t>(total - count));
}

// Blanks in front (or behind) up to `width` characters; a longer text stays.
inline std::string padLeft(std::string_view text, int width) {
    const int missing = width - length(text);
    return missing > 0 ? std::string(static_cast<std::size_t>(missing), ' ') + std::string(text)
                       : std::string(text);
}
inline std::string padRight(std::string_view text, int width) {
    const int missing = width - length(text);
    return missing > 0 ? std::string(text) + std::string(static_cast<std::size_t>(missing), ' ')
                       : std::string(text);
}

inline std::string repeat(char c, int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

}  // namespace lumbrisk::receipt_text
