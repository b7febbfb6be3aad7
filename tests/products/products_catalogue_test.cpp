/*
 * Checks the read-only view behind the products page: barcode coverage, search and filters,
 * category choices, tile texts and empty states. ProductsCatalogue is built once from a list of
 * shared products, and _visibleProducts applies a ProductsFilter and returns positions in that
 * list instead of copies. Tile texts and empty states come from static functions that need no
 * catalogue. A distinction runs through several tests: kitchen and loose items are not stock
 * products and so never count as lacking a barcode.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "products/core/products_catalogue.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using testing::sampleProduct;

// The sample is const, so it is copied before being changed. The KOT type has spaces and lower
// case on purpose: it must still be recognised as a kitchen item. Its barcode 777 must not bring
// it into the coverage count.
std::shared_ptr<const BillingProduct> kitchen(std::string id, std::string name) {
    auto p = std::make_shared<BillingProduct>(*sampleProduct(id, name, "Food", "777"));
    p->kotEnabled = true;
    p->kotType = " kitchen ";
    return p;
}

// Positions mean something only for the catalogue that returned them, so both are passed together.
// The order of the positions is kept.
std::vector<std::string> names(const ProductsCatalogue& catalogue,
                               const std::vector<std::uint32_t>& positions) {
    std::vector<std::string> out;
    for (const std::uint32_t i : positions) {
        out.push_back(catalogue.products()[i]->name);
    }
    return out;
}

TEST(ProductsCatalogueTest, CoverageLines) {
    struct Case {
        std::size_t total, ready;
        std::string line;
    };
    // Percentages are rounded: 2 of 3 is 66.7 and shows 67, while 1 of 8 is 12.5 and shows 13.
    // With no stock products there is no percentage, and a fixed sentence takes its place.
    for (const Case& c : std::vector<Case>{{3, 2, "2 of 3 stock products ready - 67%"},
                                           {8, 1, "1 of 8 stock products ready - 13%"},
                                           {0, 0, "Kitchen items do not need barcode"}}) {
        const BarcodeCoverage coverage{c.total, c.ready};
        EXPECT_EQ(coverage.line(), c.line);
    }
    // Only stock products count: the kitchen item and the loose one do not.
    auto loose = std::make_shared<BillingProduct>(*sampleProduct("l", "Loose", "Oil"));
    loose->stockMode = "loose";
    const ProductsCatalogue onlyKitchen({kitchen("k", "Curry"), loose});
    EXPECT_EQ(onlyKitchen.coverage().total, 0u);
    EXPECT_FALSE(onlyKitchen.coverage().assignEnabled());
    // With no stock products, the argument alone decides whether the chip can be used.
    EXPECT_FALSE(onlyKitchen.coverage().chipEnabled(false));
    EXPECT_TRUE(onlyKitchen.coverage().chipEnabled(true));
    // The total is 0 here, so progress has to give 0 instead of dividing by it.
    EXPECT_EQ(onlyKitchen.coverage().progress(), 0);
}

TEST(ProductsCatalogueTest, SearchFiltersAndMissingBarcodes) {
    auto loose =
        std::make_shared<BillingProduct>(*sampleProduct("l", "Loose rice", "Grocery", "999"));
    // Keeps its barcode 999, which the search below must not match.
    loose->stockMode = "loose";
    auto priced = std::make_shared<BillingProduct>(*sampleProduct("p", "Pen", "Stationery"));
    priced->salePrice = 12.5;
    const ProductsCatalogue catalogue(
        {sampleProduct("1", "Tea", "Drinks", "111"), sampleProduct("2", "Sugar", ""),
         sampleProduct("3", "Salt", "grocery"), loose, priced, kitchen("k", "Curry")});
    // One filter is reused and changed step by step, so earlier settings remain until they are
    // reset. An empty filter shows all six products, including the kitchen and loose ones.
    ProductsFilter filter;
    EXPECT_EQ(catalogue._visibleProducts(filter).size(), 6u);
    filter.search = "111";
    EXPECT_EQ(names(catalogue, catalogue._visibleProducts(filter)),
              std::vector<std::string>{"Tea"});
    // A loose product is not found by its barcode.
    filter.search = "999";
    EXPECT_TRUE(catalogue._visibleProducts(filter).empty());
    // The price is searched as it is displayed, with two decimals, so 12.5 is found by "12.50".
    filter.search = "12.50";
    EXPECT_EQ(names(catalogue, catalogue._visibleProducts(filter)),
              std::vector<std::string>{"Pen"});
    // Missing barcodes: stock products only, inside the selected category.
    filter.search = "";
    filter.missingBarcodes = true;
    EXPECT_EQ(names(catalogue, catalogue._visibleProducts(filter)),
              (std::vector<std::string>{"Sugar", "Salt", "Pen"}));
    // Sugar has a blank category, which counts as "General". The missing barcode setting is still
    // on, so both conditions apply.
    filter.category = "General";
    EXPECT_EQ(names(catalogue, catalogue._visibleProducts(filter)),
              std::vector<std::string>{"Sugar"});
    std::vector<std::string> missing;
    // Takes no filter, so it lists the whole catalogue's gaps even while the category above is
    // narrowed to "General".
    for (const auto& p : catalogue._missingBarcodeProducts()) {
        missing.push_back(p->name);
    }
    EXPECT_EQ(missing, (std::vector<std::string>{"Sugar", "Salt", "Pen"}));
}

TEST(ProductsCatalogueTest, CategoryOptionsAndFallback) {
    const ProductsCatalogue catalogue(
        {sampleProduct("1", "A", " Snacks "), sampleProduct("2", "B", "Snacks"),
         sampleProduct("3", "C", "snacks"), sampleProduct("4", "D", ""),
         sampleProduct("5", "E", "ALL")});
    // " Snacks " and "Snacks" merge after trimming, while "snacks" stays separate. The blank
    // category becomes "General", and "ALL" is taken for the built-in "All" instead of adding a
    // second one.
    EXPECT_EQ(catalogue.categoryOptions(),
              (std::vector<std::string>{"All", "General", "Snacks", "snacks"}));
    EXPECT_EQ(catalogue.effectiveCategory("snacks"), "snacks");
    // A selected category may vanish when products change. Falling back to "All" keeps the page
    // from showing an empty list for a category no longer offered.
    EXPECT_EQ(catalogue.effectiveCategory("Drinks"), "All");
}

TEST(ProductsCatalogueTest, TileSubtitles) {
    auto stock = std::make_shared<BillingProduct>(*sampleProduct("1", "Rum", "Liquor", "A1"));
    // "a1" is the primary code A1 in another case, so the tile lists it once, followed by B2.
    stock->barcodeAliases = {"a1", "B2"};
    stock->unit = "ml";
    stock->packUnit = "ml";
    stock->packSize = 750;
    stock->purchasePrice = 400;
    stock->counterMinimumStock = 2;
    stock->godownMinimumStock = 10.5;
    stock->tokenEnabled = true;
    // Whole minimums print without decimals and others with two, hence "C 2 / G 10.50".
    EXPECT_EQ(ProductsCatalogue::tileSubtitle(*stock),
              "Liquor | Unit: ml | Barcodes A1, B2 | Purchase Rs 400.00 | Pack 750 ml | Min C 2 / "
              "G 10.50 | Token");
    auto loose = std::make_shared<BillingProduct>(*sampleProduct("2", "Peg", "Liquor"));
    loose->stockMode = "loose";
    loose->unit = "ml";
    loose->stockDeductionQuantity = 30;
    loose->stockSourceProductId = "1";
    loose->kotEnabled = true;
    loose->kotType = "Bar";
    // A loose item has no barcode part, not even the note that one is missing. The source shows
    // just as "Default source", without its name, because the static function sees one product
    // alone.
    EXPECT_EQ(ProductsCatalogue::tileSubtitle(*loose),
              "Liquor | Unit: ml | Loose 30 ml | Default source | KOT Bar");
    // A blank category stays blank on the tile, though the filter treats it as "General".
    EXPECT_EQ(ProductsCatalogue::tileSubtitle(*sampleProduct("3", "Pen", "")),
              " | Unit: pcs | Barcode missing | Pack/Stock | Alerts off");
    EXPECT_EQ(ProductsCatalogue::priceText(*sampleProduct("3", "Pen", "")), "Rs 10.00");
}

TEST(ProductsCatalogueTest, EmptyStates) {
    ProductsFilter filter;
    // An empty catalogue has its own title, so a new user is not told that a search failed.
    EXPECT_EQ(ProductsCatalogue::emptyState(true, filter).title, "No products yet");
    EXPECT_EQ(ProductsCatalogue::emptyState(false, filter).icon,
              ProductsEmptyState::Icon::searchOff);
    filter.missingBarcodes = true;
    EXPECT_EQ(ProductsCatalogue::emptyState(false, filter).title, "No missing stock barcodes");
    // With both a search and the missing barcode filter on, the title follows the search while the
    // icon still follows the filter.
    filter.search = "x";
    const ProductsEmptyState state = ProductsCatalogue::emptyState(false, filter);
    EXPECT_EQ(state.title, "No matching products");
    EXPECT_EQ(state.icon, ProductsEmptyState::Icon::barcode);
}

}  // namespace
}  // namespace lumbrisk
