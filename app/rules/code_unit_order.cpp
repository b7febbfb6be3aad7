#include "rules/code_unit_order.h"

#include <cstddef>
#include <cstdint>

namespace lumbrisk {
namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point that starts at `i`, or the byte itself when the sequence
// there is not well formed (such text only needs a stable order).
char32_t codePointAt(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return lead;
    }
    if (i + length > text.size()) {
        return lead;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(byte)) {
            return lead;
        }
        cp = (cp << 6) | (byte & 0x3F);
    }
    return cp;
}

}  // namespace

int compareCodeUnits(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    std::size_t m = 0;
    while (m < common && a[m] == b[m]) {
        ++m;
    }
    if (m == common) {
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // Both differ inside the same character; find where it starts.
    std::size_t start = m;
    while (start > 0 && isContinuation(static_cast<unsigned char>(a[start]))) {
        --start;
    }
    const char32_t ca = codePointAt(a, start);
    const char32_t cb = codePointAt(b, start);
    if (ca >= 0xE000 && cb >= 0xE000 && ca != cb && ((ca >= 0x10000) != (cb >= 0x10000))) {
        return ca >= 0x10000 ? -1 : 1;
    }
    const auto ba = static_cast<unsigned char>(a[m]);
    const auto bb = static_cast<unsigned char>(b[m]);
    return ba < bb ? -1 : 1;
}

}  // namespace lumbrisk
