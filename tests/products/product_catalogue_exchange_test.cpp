/*
 * Checks how a product catalogue is written to JSON text and read back. Export takes the products
 * and a timestamp, while import takes raw text and returns products, or throws FormatException
 * when the text is not JSON or two products share a barcode. The tests cover both directions and
 * their round trip, then the tolerant side of import: odd shapes, missing ids, numbers out of
 * range and absent fields. Valid JSON of the wrong shape is no error and gives an empty list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/core/product_catalogue_exchange.h"
#include "store/records/format_exception.h"
#include "support/fixture_text.h"

namespace lumbrisk {
namespace {

using Exchange = ProductCatalogueExchange;

// Tea sets many fields away from their defaults and rice sets few, so the export and the round
// trip cover both filled and default values. Changing a value here also changes the text expected
// in the catalogue_export.json fixture.
std::vector<BillingProduct> sampleCatalogue() {
    BillingProduct tea;
    tea.id = "p-tea";
    tea.name = "Masala Tea";
    tea.category = "Drinks";
    tea.unit = "cup";
    tea.barcode = "8901";
    tea.barcodeAliases = {"TEA-1"};
    tea.salePrice = 25;  // whole: written as 25.0
    tea.purchasePrice = 12.5;
    tea.counterStock = 3;
    tea.kotEnabled = true;
    tea.itemRole = BillingItemRole::preparedItem;
    tea.inventoryBehavior = BillingInventoryBehavior::nonStock;
    tea.isPurchasable = false;
    BillingProduct rice;
    rice.id = "p-rice";
    rice.name = "Rice";
    rice.salePrice = 60.5;
    rice.godownStock = 40;
    return {tea, rice};
}

// Keeps the order of the products, since the callers check order as well as content.
std::vector<std::string> names(const std::vector<BillingProduct>& products) {
    std::vector<std::string> out;
    for (const auto& p : products) {
        out.push_back(p.name);
    }
    return out;
}

TEST(CatalogueExchange, ExportBytesAndFileName) {
    // A fixed local time keeps the exported text the same on each run, as it is written into
    // exportedAt and into the file name.
    const Timestamp at = Timestamp::local(2025, 3, 7, 14, 5, 9, 123);
    EXPECT_EQ(Exchange::exportText(sampleCatalogue(), at),
              fixtureText("products/catalogue_export.json"));
    // An empty catalogue still gives a complete object, with a count of 0 and an empty list, down
    // to the exact line breaks and two-space indent.
    EXPECT_EQ(Exchange::exportText({}, at),
              "{\n  \"type\": \"lumbrisk_billing_products_export\",\n  \"version\": 1,\n"
              "  \"exportedAt\": \"2025-03-07T14:05:09.123\",\n  \"productCount\": 0,\n"
              "  \"products\": []\n}");
    // Microseconds only when not zero; colons become hyphens.
    EXPECT_EQ(Exchange::exportFileName(Timestamp::local(2025, 3, 7, 14, 5, 9, 123, 456)),
              "lumbrisk_billing_products_2025-03-07T14-05-09.123456.json");
    EXPECT_EQ(Exchange::exportFileName(at),
              "lumbrisk_billing_products_2025-03-07T14-05-09.123.json");
}

TEST(CatalogueExchange, ExportThenImportGivesTheSameCatalogue) {
    const auto catalogue = sampleCatalogue();
    const auto back = Exchange::_decodeImportedProducts(
        Exchange::exportText(catalogue, Timestamp::local(2025, 1, 1)));
    // Compares whole products, so a field that takes part in the comparison and is lost or altered
    // on the way fails here, as does a change of order.
    EXPECT_EQ(back, catalogue);
}

TEST(CatalogueExchange, WhatCountsAsAProductsFile) {
    const std::string tea = R"({"id":"a","name":"Tea"})";
    // Each text is paired with the number of products it should give. An entry counts only if it
    // is an object with a name that is not blank; the others are passed over without an error.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"[" + tea + "]", 1},                           // a bare list
        {R"({"products":[)" + tea + "]}", 1},           // an export object
        {R"({"items":[)" + tea + "]}", 0},              // no "products"
        {R"({"products":{"a":1}})", 0},                 // "products" not a list
        {R"({"data":{"products":[)" + tea + "]}}", 0},  // a whole-store backup
        {"42", 0},
        {R"("text")", 0},
        {R"([1, "x", null, {"name":"  "}, {"id":"b"}])", 0},  // no object with a name
    };
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(Exchange::_decodeImportedProducts(text).size(), count) << text;
    }
    // These are not JSON at all: empty text, an unclosed object, a trailing comma and a list
    // closed by the wrong bracket. They must throw instead of reading as an empty catalogue.
    for (const std::string bad : {"", "{", "[1,]", "{\"products\": [} "}) {
        try {
            Exchange::_decodeImportedProducts(bad);
            // Reached only if nothing was thrown. Without it, a decoder that accepted the text
            // would pass the test unnoticed.
            ADD_FAILURE() << "decoded: " << bad;
        } catch (const FormatException& error) {
            EXPECT_STREQ(error.what(), Exchange::kNotJsonText);
        }
    }
}

TEST(CatalogueExchange, IdsRepeatedMissingBlankOrNumeric) {
    const auto products = Exchange::_decodeImportedProducts(R"([
        {"id":"a","name":"Tea"},
        {"name":"No id one"},
        {"id":"b","name":"Rice"},
        {"id":"  ","name":"Blank id"},
        {"id":"a","name":"Tea again","salePrice":"12.5"},
        {"name":"No id two"},
        {"id":7,"name":"Seven"}
    ])");
    // The repeated id keeps its first place with the later data; entries
    // without an id stay in file order among the keyed ones, blank ids last.
    EXPECT_EQ(names(products), (std::vector<std::string>{"Tea again", "No id one", "Rice",
                                                         "No id two", "Seven", "Blank id"}));
    // Both entries with id "a" end as one product, which takes its price from the later entry,
    // where "12.5" is a string. The numeric id 7 becomes the text "7".
    EXPECT_EQ(products[0].id, "a");
    EXPECT_DOUBLE_EQ(products[0].salePrice, 12.5);
    EXPECT_EQ(products[4].id, "7");
    // Entries without a usable id must be given one, and no two may match. Sorting puts equal ids
    // side by side, so adjacent_find reaching the end proves that they all differ.
    std::vector<std::string> ids;
    for (const auto& p : products) {
        EXPECT_FALSE(p.id.empty()) << p.name;
        ids.push_back(p.id);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(CatalogueExchange, BarcodeConflictsNameTheBarcodeAndBothProducts) {
    try {
        // "AB 12" and "ab12" count as one barcode because spaces and case are ignored, and a
        // primary code can clash with an alias. The message shows the code as ab12.
        Exchange::_decodeImportedProducts(R"([
            {"id":"a","name":"Tea","barcode":"AB 12"},
            {"id":"b","name":"Rice","barcodeAliases":["ab12"]}
        ])");
        ADD_FAILURE() << "conflict not found";
    } catch (const FormatException& error) {
        EXPECT_STREQ(error.what(), "Barcode ab12 is assigned to both Tea and Rice.");
    }
    // One product repeating its own code, or two entries of one id: no conflict.
    EXPECT_EQ(Exchange::_decodeImportedProducts(R"([
        {"id":"a","name":"Tea","barcode":"X1","barcodeAliases":["x1"]},
        {"id":"a","name":"Tea","barcode":"X1"}
    ])")
                  .size(),
              1u);
}

TEST(CatalogueExchange, NumbersThatAreNotFiniteReadAsZero) {
    // 1e400 is beyond the range of a double, whose largest value is about 1.8e308, so it would
    // turn into infinity, which JSON cannot express. The rule holds for numbers, for numeric
    // strings and inside recipe components.
    const auto products = Exchange::_decodeImportedProducts(R"([{
        "id":"a","name":"Tea","salePrice":1e400,"counterStock":"1e400",
        "purchasePrice":-1e400,"taxRate":"1e999",
        "recipeComponents":[{"sourceProductId":"s","quantityPerSaleUnit":1e400,"unit":"ml"}]
    }])");
    ASSERT_EQ(products.size(), 1u);
    const BillingProduct& tea = products[0];
    EXPECT_EQ(tea.salePrice, 0);
    EXPECT_EQ(tea.counterStock, 0);
    EXPECT_EQ(tea.taxRate, 0);
    ASSERT_EQ(tea.recipeComponents.size(), 1u);
    EXPECT_EQ(tea.recipeComponents[0].quantityPerSaleUnit, 0);
    // So the catalogue can be written again.
    EXPECT_NO_THROW(Exchange::exportText(products, Timestamp::local(2025, 1, 1)));
}

TEST(CatalogueExchange, ANameAloneReadsWithTheDefaults) {
    // An import file may leave out everything but the name. These values decide how such an item
    // behaves: a tracked pack product that can be sold and bought, with no tax and a price of 0.
    const auto products = Exchange::_decodeImportedProducts(R"([{"name":"Tea"}])");
    ASSERT_EQ(products.size(), 1u);
    const BillingProduct& p = products[0];
    EXPECT_EQ(p.unit, "pcs");
    EXPECT_EQ(p.category, "General");
    EXPECT_EQ(p.salePrice, 0);
    EXPECT_EQ(p.stockMode, "pack");
    EXPECT_EQ(p.inventoryBehavior, BillingInventoryBehavior::tracked);
    EXPECT_TRUE(p.isSellable);
    EXPECT_TRUE(p.isPurchasable);
    EXPECT_EQ(p.taxCategory, "none");
    EXPECT_TRUE(p.taxIncluded);
}

}  // namespace
}  // namespace lumbrisk
