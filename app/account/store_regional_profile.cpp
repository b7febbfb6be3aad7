/*
 * Reads, checks and files a store's regional profile. Every source passes through fromJson, which
 * replaces unusable fields one by one, so what restore writes holds only known codes and presets.
 * restore picks a single source, never a mix of cloud and local fields, and writes the cleaned
 * result under the store's own key and into the shared settings together.
 */
#include "account/store_regional_profile.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/settings_store.h"

namespace lumbrisk {
namespace {

constexpr std::array<std::string_view, 9> kBusinessPresets = {"general",  "restaurant", "liquor",
                                                              "kirana",   "clothing",   "hardware",
                                                              "pharmacy", "wholesale",  "services"};

// Exact, case-sensitive search. The pointer leads into the given table and is null when the code
// is missing.
const RegionTableEntry* find(const std::vector<RegionTableEntry>& table, std::string_view code) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [code](const RegionTableEntry& e) { return e.code == code; });
    return it == table.end() ? nullptr : &*it;
}

std::string keptOr(const Json& value, bool (*known)(std::string_view), std::string_view fallback) {
    // The type test must come first, because get_ref throws on a value that is not a string.
    if (value.is_string() && known(value.get_ref<const std::string&>())) {
        return value.get<std::string>();
    }
    return std::string(fallback);
}

std::string textOrEmpty(const Json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

bool StoreRegionalProfile::isBusinessPreset(std::string_view id) {
    return std::find(kBusinessPresets.begin(), kBusinessPresets.end(), id) !=
           kBusinessPresets.end();
}

bool StoreRegionalProfile::isCountryCode(std::string_view code) {
    return find(countryTable(), code) != nullptr;
}

bool StoreRegionalProfile::isCurrencyCode(std::string_view code) {
    return find(currencyTable(), code) != nullptr;
}

Json StoreRegionalProfile::toJson() const {
    Json out = Json::object();
    out["profileVersion"] = std::int64_t{1};
    out["countryCode"] = countryCode;
    out["currencyCode"] = currencyCode;
    out["businessPreset"] = businessPreset;
    out["contactPhone"] = contactPhone;
    out["address"] = address;
    return out;
}

// Fields fall back independently: a known country beside a currency of 5 keeps the country and
// takes INR, not the currency suggested for that country.
StoreRegionalProfile StoreRegionalProfile::fromJson(const Json& map) {
    StoreRegionalProfile profile;
    profile.countryCode = keptOr(jsonField(map, "countryCode"), &isCountryCode, "IN");
    profile.currencyCode = keptOr(jsonField(map, "currencyCode"), &isCurrencyCode, "INR");
    profile.businessPreset = keptOr(jsonField(map, "businessPreset"), &isBusinessPreset, "general");
    profile.contactPhone = textOrEmpty(jsonField(map, "contactPhone"));
    profile.address = textOrEmpty(jsonField(map, "address"));
    return profile;
}

StoreRegionalProfile StoreRegionalProfile::restore(SettingsStore& settings,
                                                   const std::string& storeId,
                                                   const std::optional<Json>& cloudProfile,
                                                   bool sameStore) {
    const std::string key = kProfileKeyPrefix + storeId;
    Json local = Json::object();
    if (const auto text = settings.getString(key)) {
        // Unreadable text, or JSON that is not an object, leaves local empty and so counts as no
        // kept profile.
        if (auto decoded = parseJson(*text); decoded && decoded->is_object()) {
            local = std::move(*decoded);
        }
    }
    const Json* source = nullptr;
    Json legacy = Json::object();
    // Read as a double so that 1 and 1.0 both pass; 2 or the text "1" does not. The number test
    // guards the conversion.
    const bool cloudIsCurrent = cloudProfile && cloudProfile->is_object() &&
                                jsonField(*cloudProfile, "profileVersion").is_number() &&
                                jsonField(*cloudProfile, "profileVersion").get<double>() == 1.0;
    if (cloudIsCurrent) {
        source = &*cloudProfile;
    } else if (!local.empty()) {
        source = &local;
    } else {
        // The shared preset belongs to whichever store was last on this PC, so it is taken over
        // only when that is the same store. Fields left out here get their defaults in fromJson.
        if (sameStore) {
            if (const auto preset = settings.getString("billingBusinessPreset")) {
                legacy["businessPreset"] = *preset;
            }
        }
        source = &legacy;
    }
    const StoreRegionalProfile profile = fromJson(*source);
    // One write for all six keys, so the per-store copy and the shared ones cannot disagree after
    // a refusal.
    if (!settings.apply({{key, SettingsValue(writeJson(profile.toJson()))},
                         {"storeCountryCode", SettingsValue(profile.countryCode)},
                         {"storeCurrencyCode", SettingsValue(profile.currencyCode)},
                         {"storeContactPhone", SettingsValue(profile.contactPhone)},
                         {"storeAddress", SettingsValue(profile.address)},
                         {"billingBusinessPreset", SettingsValue(profile.businessPreset)}})) {
        throw std::runtime_error("Unable to save the store's regional profile.");
    }
    return profile;
}

std::string StoreRegionalProfile::suggestedCurrency(std::string_view countryCode) {
    if (const auto* entry = find(suggestedCurrencyTable(), countryCode)) {
        return std::string(entry->value);
    }
    return "USD";
}

}  // namespace lumbrisk
