#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// The logo to print: a saved logo file that is a copy of an earlier built-in
// application logo prints as the current application logo, without the file
// being rewritten.
class PrintBrandLogo {
public:
    using AssetLoader = std::function<std::string()>;

    // No earlier built-in logo is known: every logo prints as it is.
    PrintBrandLogo() = default;
    // `legacyDigests`: lower-case hexadecimal SHA-256 digests of the earlier
    // logos; `loadCurrent` reads the current logo asset (it may throw).
    PrintBrandLogo(std::vector<std::string> legacyDigests, AssetLoader loadCurrent)
        : _legacyDigests(std::move(legacyDigests)), _loadCurrentAsset(std::move(loadCurrent)) {}

    bool isLegacyAppLogo(std::string_view bytes) const;
    std::string _loadCurrent() const;
    // The bytes unchanged, or the current logo for an earlier built-in one.
    // Throws std::runtime_error "Current app logo is empty" when the current
    // asset is empty.
    std::string forOutput(std::string bytes) const;

    static std::string sha256Hex(std::string_view bytes);

private:
    std::vector<std::string> _legacyDigests;
    AssetLoader _loadCurrentAsset;
};

}  // namespace lumbrisk
