#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace lumbrisk {

class SettingsStore;

struct RegionTableEntry {
    std::string_view code;
    std::string_view value;  // display name, or the suggested currency code
};

// The store's regional profile: where it is, which currency its amounts are
// shown in (never converted), its business preset and contact details.
struct StoreRegionalProfile {
    std::string countryCode = "IN";
    std::string currencyCode = "INR";
    std::string businessPreset = "general";
    std::string contactPhone;
    std::string address;

    Json toJson() const;
    // Tolerant: any value reads, unknown codes and presets fall back.
    static StoreRegionalProfile fromJson(const Json& map);

    // Files the profile of `storeId` into the settings store: the cloud
    // profile when it has version 1, else the one kept for that store on this
    // PC, else the defaults (with the current preset for the same store).
    // Writes the per-store key and the five copies in one write; throws
    // std::runtime_error when the settings store refuses it.
    static StoreRegionalProfile restore(SettingsStore& settings, const std::string& storeId,
                                        const std::optional<Json>& cloudProfile, bool sameStore);

    // The suggested currency of a region code; "USD" for an unknown one.
    static std::string suggestedCurrency(std::string_view countryCode);

    static bool isBusinessPreset(std::string_view id);
    static bool isCountryCode(std::string_view code);
    static bool isCurrencyCode(std::string_view code);

    // Region code to English name (257 entries), ISO 4217 code to English
    // name (153), and region code to suggested currency (the country table's
    // keys and order).
    static const std::vector<RegionTableEntry>& countryTable();
    static const std::vector<RegionTableEntry>& currencyTable();
    static const std::vector<RegionTableEntry>& suggestedCurrencyTable();

    static constexpr const char* kProfileKeyPrefix = "storeRegionalProfile_";

    bool operator==(const StoreRegionalProfile&) const = default;
};

}  // namespace lumbrisk
