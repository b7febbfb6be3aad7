/*
 * Answers questions about a business preset from one static table, with a row of flags and display
 * text for each preset id. Lookups by id go through rowFor, which falls back to the first row, so
 * no method here can fail on an unknown id. The yes/no queries read a row's flags and the wording
 * methods build on those, so changing a flag in the table also changes the labels. The table is
 * built on first use and only read afterwards.
 */
#include "dashboard/core/business_presets.h"

#include <algorithm>

namespace lumbrisk {
namespace {

// The views own no text; the rows below fill them from constants and string literals, which last
// as long as the program.
struct PresetRow {
    std::string_view id;
    BusinessPresetCapabilities capabilities;
    BusinessPresetDetails details;
};

// restaurant workflow, KOT, GTC, measured stock, waiter tips
constexpr BusinessPresetCapabilities kShop{false, false, false, true, false};
constexpr BusinessPresetCapabilities kPlain{false, false, false, false, false};

// The order of the rows matters twice: the first row is what rowFor falls back to, and
// _businessPresetIds hands the ids out in this order.
const std::vector<PresetRow>& presetRows() {
    static const std::vector<PresetRow> kRows = {
        {BusinessPresets::general,
         kShop,
         {"General Retail", "Fast billing, barcode, stock, credit and reports.",
          BusinessPresetIcon::shopFront}},
        {BusinessPresets::restaurant,
         {true, true, true, true, true},
         {"Restaurant", "Tables, KOT, counter stock and purchase workflow.",
          BusinessPresetIcon::restaurantMenu}},
        {BusinessPresets::liquor,
         {false, true, true, true, true},
         {"Liquor / Bar", "Bottle, peg and loose ml stock deduction.",
          BusinessPresetIcon::barGlass}},
        {BusinessPresets::kirana,
         kShop,
         {"Kirana / Dairy", "Weight and liquid stock with kg, gram and ml.",
          BusinessPresetIcon::scale}},
        {BusinessPresets::clothing,
         kPlain,
         {"Clothing / Similar Store", "Simple piece-based stock and cleaner product fields.",
          BusinessPresetIcon::clothesHanger}},
        {BusinessPresets::hardware,
         kShop,
         {"Hardware", "Retail and bulk billing with stock and supplier ledger.",
          BusinessPresetIcon::constructionTools}},
        {BusinessPresets::pharmacy,
         kShop,
         {"Pharmacy", "Barcode billing, stock alerts and customer credit.",
          BusinessPresetIcon::medication}},
        {BusinessPresets::wholesale,
         kShop,
         {"Wholesale", "Bulk sales, credit ledger, purchases and reports.",
          BusinessPresetIcon::inventoryBox}},
        {BusinessPresets::services,
         kPlain,
         {"Services / Repair", "Simple billing, collections, expenses and reports.",
          BusinessPresetIcon::repairTool}},
    };
    return kRows;
}

// Matches the id exactly, case included, so "Restaurant" gets the "general" row just as "" does.
// front() needs the table to hold at least one row.
const PresetRow& rowFor(std::string_view preset) {
    const auto& rows = presetRows();
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const PresetRow& row) { return row.id == preset; });
    return it == rows.end() ? rows.front() : *it;
}

}  // namespace

const std::vector<std::string_view>& BusinessPresets::_businessPresetIds() {
    // Collected from the table once, so a new row appears here without a second list to maintain.
    static const std::vector<std::string_view> kIds = [] {
        std::vector<std::string_view> ids;
        for (const PresetRow& row : presetRows()) {
            ids.push_back(row.id);
        }
        return ids;
    }();
    return kIds;
}

std::string BusinessPresets::_normalizeBusinessPreset(std::string_view preset) {
    return std::string(rowFor(preset).id);
}

BusinessPresetCapabilities BusinessPresets::_businessPresetCapabilities(std::string_view preset) {
    return rowFor(preset).capabilities;
}

bool BusinessPresets::_businessPresetUsesRestaurantWorkflow(std::string_view preset) {
    return _businessPresetCapabilities(preset).restaurantWorkflow;
}

bool BusinessPresets::_businessPresetUsesKot(std::string_view preset) {
    return _businessPresetCapabilities(preset).kot;
}

bool BusinessPresets::_businessPresetAllowsMeasuredStock(std::string_view preset) {
    return _businessPresetCapabilities(preset).measuredStock;
}

// Depends on the workflow flag alone: "liquor" has the KOT flag but not the workflow flag, so it
// gets "Bill".
std::string BusinessPresets::_businessPresetDefaultSectionName(std::string_view preset) {
    return _businessPresetUsesRestaurantWorkflow(preset) ? "Table" : "Bill";
}

// The slot number is printed as given, with no range check: "liquor" and 4 give "Bill 4", and 0
// gives "Bill 0".
std::string BusinessPresets::_businessPresetDefaultSlotLabel(std::string_view preset,
                                                             std::int64_t slot) {
    return _businessPresetDefaultSectionName(preset) + " " + std::to_string(slot);
}

std::string BusinessPresets::_businessPresetSlotTerm(std::string_view preset) {
    return _businessPresetUsesRestaurantWorkflow(preset) ? "table" : "hold bill";
}

std::string BusinessPresets::_businessPresetSlotTermPlural(std::string_view preset) {
    return _businessPresetUsesRestaurantWorkflow(preset) ? "tables" : "hold bills";
}

// The GTC flag is tested first, so compact makes no difference for "restaurant" or "liquor";
// "kirana" gives "Transfer" when compact.
std::string BusinessPresets::_businessPresetTransferLabel(std::string_view preset, bool compact) {
    if (_businessPresetCapabilities(preset).gtc) {
        return "GTC";
    }
    return compact ? "Transfer" : "Stock Transfer";
}

BusinessPresetDetails BusinessPresets::_businessPresetDetails(std::string_view preset) {
    return rowFor(preset).details;
}

std::string BusinessPresets::_presetChangeDetails(std::string_view fromPreset,
                                                  std::string_view toPreset) {
    // A title is a string_view, which has to become a std::string before + can join it. Unknown
    // ids show the fallback title: "kirana" to "abc" ends in "Kirana / Dairy -> General Retail".
    return "Preset changed: " + std::string(_businessPresetDetails(fromPreset).title) + " -> " +
           std::string(_businessPresetDetails(toPreset).title);
}

}  // namespace lumbrisk
