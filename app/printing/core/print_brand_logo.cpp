/*
 * Swaps logo bytes on their way to output: forOutput hashes them, looks the digest up among the
 * legacy digests and, on a match, returns what the loader reads instead. Matching is by content,
 * so a single changed byte makes a logo print as it is.
 */
#include "printing/core/print_brand_logo.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace lumbrisk {

std::string PrintBrandLogo::sha256Hex(std::string_view bytes) {
    // Idempotent and thread-safe; picks the fastest implementation.
    [[maybe_unused]] static const int ready = sodium_init();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(sizeof digest * 2);
    for (unsigned char byte : digest) {
        // High nibble first, so 0xA5 gives "a5"; isLegacyAppLogo compares digests as plain
        // strings, so case matters.
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

bool PrintBrandLogo::isLegacyAppLogo(std::string_view bytes) const {
    if (_legacyDigests.empty()) {
        return false;
    }
    const std::string digest = sha256Hex(bytes);
    return std::find(_legacyDigests.begin(), _legacyDigests.end(), digest) != _legacyDigests.end();
}

std::string PrintBrandLogo::_loadCurrent() const {
    // Calling an empty std::function would throw std::bad_function_call, so this gives a readable
    // message instead.
    if (!_loadCurrentAsset) {
        throw std::runtime_error("No current app logo asset");
    }
    return _loadCurrentAsset();
}

std::string PrintBrandLogo::forOutput(std::string bytes) const {
    if (!isLegacyAppLogo(bytes)) {
        return bytes;
    }
    std::string current = _loadCurrent();
    if (current.empty()) {
        throw std::runtime_error("Current app logo is empty");
    }
    return current;
}

}  // namespace lumbrisk
