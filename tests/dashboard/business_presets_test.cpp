/*
 * Checks what follows from the id of a business preset: which features it turns on, the words used
 * for its slots and transfers, and its title, description and icon. The functions are static and
 * keep no state, so each test is a table of ids with expected answers and the order of calls
 * doesn't matter. They are given the raw id, and unknown ones must be answered as "general"
 * without the caller normalizing first.
 */
#include "dashboard/core/business_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrisk {
namespace {

using B = BusinessPresets;

TEST(BusinessPresetsTest, CapabilitiesPerPreset) {
    // The flags are set by position, in the order named in the table's first comment, so
    // reordering the struct's fields would change the meaning of these rows and still compile.
    // Liquor has all but the restaurant workflow, general and the shops like it have measured
    // stock only, and clothing and services have nothing. A blank id, an unknown one and
    // "Restaurant" with a capital all become "general": ids are matched with their case.
    const struct {
        const char* preset;
        const char* normalized;
        BusinessPresetCapabilities capabilities;
    } cases[] = {
        // restaurant workflow, KOT, GTC, measured stock, waiter tips
        {"restaurant", "restaurant", {true, true, true, true, true}},
        {"liquor", "liquor", {false, true, true, true, true}},
        {"clothing", "clothing", {false, false, false, false, false}},
        {"services", "services", {false, false, false, false, false}},
        {"general", "general", {false, false, false, true, false}},
        {"kirana", "kirana", {false, false, false, true, false}},
        {"hardware", "hardware", {false, false, false, true, false}},
        {"pharmacy", "pharmacy", {false, false, false, true, false}},
        {"wholesale", "wholesale", {false, false, false, true, false}},
        {"", "general", {false, false, false, true, false}},
        {"bakery", "general", {false, false, false, true, false}},
        {"Restaurant", "general", {false, false, false, true, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(B::_normalizeBusinessPreset(c.preset), c.normalized) << c.preset;
        // Compares the whole set at once; GTC and waiter tips are checked only here, while the
        // calls below ask for single features.
        EXPECT_EQ(B::_businessPresetCapabilities(c.preset), c.capabilities) << c.preset;
        EXPECT_EQ(B::_businessPresetUsesRestaurantWorkflow(c.preset),
                  c.capabilities.restaurantWorkflow);
        EXPECT_EQ(B::_businessPresetUsesKot(c.preset), c.capabilities.kot);
        EXPECT_EQ(B::_businessPresetAllowsMeasuredStock(c.preset), c.capabilities.measuredStock);
    }
    // The order counts as well as the contents, with "general" first, so a new preset has to be
    // added here in its place.
    EXPECT_EQ(B::_businessPresetIds(), (std::vector<std::string_view>{
                                           "general", "restaurant", "liquor", "kirana", "clothing",
                                           "hardware", "pharmacy", "wholesale", "services"}));
}

TEST(BusinessPresetsTest, SlotAndTransferWords) {
    // Two separate choices meet in these rows. Only the restaurant has tables, while the others
    // hold bills; but liquor shares the restaurant's GTC wording for transfers. The compact form
    // shortens "Stock Transfer" to "Transfer" and leaves GTC as it is.
    const struct {
        const char* preset;
        const char* section;
        const char* label;
        const char* term;
        const char* plural;
        const char* transfer;
        const char* compactTransfer;
    } cases[] = {
        {"restaurant", "Table", "Table 7", "table", "tables", "GTC", "GTC"},
        {"liquor", "Bill", "Bill 7", "hold bill", "hold bills", "GTC", "GTC"},
        {"general", "Bill", "Bill 7", "hold bill", "hold bills", "Stock Transfer", "Transfer"},
        {"clothing", "Bill", "Bill 7", "hold bill", "hold bills", "Stock Transfer", "Transfer"},
        {"unknown", "Bill", "Bill 7", "hold bill", "hold bills", "Stock Transfer", "Transfer"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(B::_businessPresetDefaultSectionName(c.preset), c.section) << c.preset;
        // The label is the section name with the slot number after it: "Table" and 7 give "Table
        // 7".
        EXPECT_EQ(B::_businessPresetDefaultSlotLabel(c.preset, 7), c.label) << c.preset;
        EXPECT_EQ(B::_businessPresetSlotTerm(c.preset), c.term) << c.preset;
        EXPECT_EQ(B::_businessPresetSlotTermPlural(c.preset), c.plural) << c.preset;
        EXPECT_EQ(B::_businessPresetTransferLabel(c.preset), c.transfer) << c.preset;
        // The second argument asks for the compact form; the call above leaves it out and gets the
        // full one.
        EXPECT_EQ(B::_businessPresetTransferLabel(c.preset, true), c.compactTransfer) << c.preset;
    }
}

TEST(BusinessPresetsTest, DetailsAndChangeLogText) {
    // Covers all nine ids from _businessPresetIds. The texts are compared letter for letter, so a
    // change of wording has to be made here too.
    const struct {
        const char* preset;
        const char* title;
        const char* description;
        BusinessPresetIcon icon;
    } cases[] = {
        {"general", "General Retail", "Fast billing, barcode, stock, credit and reports.",
         BusinessPresetIcon::shopFront},
        {"restaurant", "Restaurant", "Tables, KOT, counter stock and purchase workflow.",
         BusinessPresetIcon::restaurantMenu},
        {"liquor", "Liquor / Bar", "Bottle, peg and loose ml stock deduction.",
         BusinessPresetIcon::barGlass},
        {"kirana", "Kirana / Dairy", "Weight and liquid stock with kg, gram and ml.",
         BusinessPresetIcon::scale},
        {"clothing", "Clothing / Similar Store",
         "Simple piece-based stock and cleaner product fields.", BusinessPresetIcon::clothesHanger},
        {"hardware", "Hardware", "Retail and bulk billing with stock and supplier ledger.",
         BusinessPresetIcon::constructionTools},
        {"pharmacy", "Pharmacy", "Barcode billing, stock alerts and customer credit.",
         BusinessPresetIcon::medication},
        {"wholesale", "Wholesale", "Bulk sales, credit ledger, purchases and reports.",
         BusinessPresetIcon::inventoryBox},
        {"services", "Services / Repair", "Simple billing, collections, expenses and reports.",
         BusinessPresetIcon::repairTool},
    };
    for (const auto& c : cases) {
        const BusinessPresetDetails details = B::_businessPresetDetails(c.preset);
        EXPECT_EQ(details.title, c.title);
        EXPECT_EQ(details.description, c.description);
        EXPECT_EQ(details.icon, c.icon) << c.preset;
    }
    // The text is built from the titles, not the ids.
    EXPECT_EQ(B::_presetChangeDetails("general", "restaurant"),
              "Preset changed: General Retail -> Restaurant");
    // An empty old id reads as General Retail, through the same fallback as elsewhere, so the text
    // has no blank before the arrow.
    EXPECT_EQ(B::_presetChangeDetails("", "liquor"),
              "Preset changed: General Retail -> Liquor / Bar");
}

}  // namespace
}  // namespace lumbrisk
