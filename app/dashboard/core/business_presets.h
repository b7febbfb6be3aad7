#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// The workflow features a business preset turns on.
struct BusinessPresetCapabilities {
    bool restaurantWorkflow = false;  // slots are tables
    bool kot = false;                 // kitchen order tickets
    bool gtc = false;                 // the transfer is called "GTC"
    bool measuredStock = false;       // loose stock by weight or volume
    bool waiterTips = false;
    bool operator==(const BusinessPresetCapabilities&) const = default;
};

enum class BusinessPresetIcon {
    shopFront,
    restaurantMenu,
    barGlass,
    scale,
    clothesHanger,
    constructionTools,
    medication,
    inventoryBox,
    repairTool,
};

struct BusinessPresetDetails {
    std::string_view title;
    std::string_view description;
    BusinessPresetIcon icon = BusinessPresetIcon::shopFront;
    bool operator==(const BusinessPresetDetails&) const = default;
};

// The nine business presets and what follows from each. Every function
// normalises its preset first: an unknown or empty id is "general".
class BusinessPresets {
public:
    static constexpr std::string_view general = "general";
    static constexpr std::string_view restaurant = "restaurant";
    static constexpr std::string_view liquor = "liquor";
    static constexpr std::string_view kirana = "kirana";
    static constexpr std::string_view clothing = "clothing";
    static constexpr std::string_view hardware = "hardware";
    static constexpr std::string_view pharmacy = "pharmacy";
    static constexpr std::string_view wholesale = "wholesale";
    static constexpr std::string_view services = "services";

    // The ids in display order.
    static const std::vector<std::string_view>& _businessPresetIds();

    static std::string _normalizeBusinessPreset(std::string_view preset);
    static BusinessPresetCapabilities _businessPresetCapabilities(std::string_view preset);
    static bool _businessPresetUsesRestaurantWorkflow(std::string_view preset);
    static bool _businessPresetUsesKot(std::string_view preset);
    static bool _businessPresetAllowsMeasuredStock(std::string_view preset);

    // "Table" or "Bill".
    static std::string _businessPresetDefaultSectionName(std::string_view preset);
    // "Table 3" or "Bill 3".
    static std::string _businessPresetDefaultSlotLabel(std::string_view preset, std::int64_t slot);
    // "table" or "hold bill"; plural "tables" or "hold bills".
    static std::string _businessPresetSlotTerm(std::string_view preset);
    static std::string _businessPresetSlotTermPlural(std::string_view preset);
    // "GTC" with the GTC flag; otherwise "Stock Transfer", or "Transfer"
    // where space is short.
    static std::string _businessPresetTransferLabel(std::string_view preset, bool compact = false);
    static BusinessPresetDetails _businessPresetDetails(std::string_view preset);

    // The change log's details: "Preset changed: General Retail -> Restaurant".
    static std::string _presetChangeDetails(std::string_view fromPreset, std::string_view toPreset);
};

}  // namespace lumbrisk
