/*
 * Checks the static helpers of DashboardProducts that compare, list and describe products: barcode
 * matching, category filters and options, search terms, and the texts for pack stock. Each test
 * builds its products in memory and compares the returned text or flag, so nothing is stored or
 * shared between tests. Blank fields, odd spacing and letter case get rows of their own.
 */
#include "dashboard/core/dashboard_products.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard_test_records.h"

namespace lumbrisk {
namespace {

using test::product;
using P = DashboardProducts;

TEST(DashboardProductsTest, BarcodesMatchOnlyStockProducts) {
    BillingProduct soap = product("s", "Soap");
    soap.barcode = "abc12";
    soap.barcodeAliases = {" 890 1234 ", "ABC12"};
    // Whitespace is removed inside the code as well as at its ends, tabs included.
    EXPECT_EQ(P::_normalizeBarcode("  890 12\t34  "), "8901234");

    // The alias " 890 1234 " is found as 8901234, so stored codes are normalized like typed ones.
    // Blank input matches nothing, and abc1 shows that the start of a code is not enough.
    const struct {
        const char* code;
        bool matches;
    } codes[] = {{"ABC12", true}, {" abc 12 ", true}, {"8901234", true},
                 {"", false},     {"   ", false},     {"abc1", false}};
    for (const auto& c : codes) {
        EXPECT_EQ(P::_barcodeMatches(soap, c.code), c.matches) << c.code;
    }

    BillingProduct kitchen = soap;
    kitchen.kotEnabled = true;
    kitchen.kotType = "Kitchen";
    BillingProduct loose = soap;
    loose.stockMode = "loose";
    BillingProduct service = soap;
    service.inventoryBehavior = BillingInventoryBehavior::nonStock;
    // All three are copies of soap and still carry its barcodes, so only the changed stock fields
    // can turn the match off.
    for (const BillingProduct* noStock : {&kitchen, &loose, &service}) {
        EXPECT_FALSE(P::_barcodeMatches(*noStock, "abc12"));
    }
}

TEST(DashboardProductsTest, CategoriesAndFilters) {
    BillingProduct blank = product("b", "Blank");
    blank.category = "   ";
    BillingProduct snacks = product("s", "Chips");
    snacks.category = "Snacks";
    EXPECT_EQ(P::_productCategoryLabel(blank), "General");
    EXPECT_EQ(P::_normalizeProductCategory(" Tea "), "Tea");

    // Filters are trimmed and compared without regard to case, but the whole name must agree:
    // "Snack" does not find Snacks. A blank category counts as General. Only the exact spelling
    // "All" lets everything through.
    const struct {
        const BillingProduct* product;
        const char* filter;
        bool matches;
    } cases[] = {
        {&blank, "General", true}, {&blank, "general", true},   {&blank, "All", true},
        {&blank, "all", false},    {&snacks, " SNACKS ", true}, {&snacks, "All", true},
        {&snacks, "Snack", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::_productMatchesCategory(*c.product, c.filter), c.matches)
            << c.product->name << " / " << c.filter;
    }
    // A category that is itself called "all" is found by the filter "all" through the ordinary
    // comparison, not as the catch-all.
    BillingProduct allNamed = product("a", "Odd");
    allNamed.category = "all";
    EXPECT_TRUE(P::_productMatchesCategory(allNamed, "all"));
}

// "All" leads the list exactly once, so categories spelled "ALL" or "all" add no entry. Blank
// names become General, and duplicates are dropped by their exact trimmed spelling.
TEST(DashboardProductsTest, CategoryOptions) {
    const auto options = [](std::vector<std::string> categories) {
        std::vector<BillingProduct> products;
        for (auto& category : categories) {
            BillingProduct p = product("id" + category, "P");
            p.category = category;
            products.push_back(p);
        }
        return P::_productCategoryOptions(products);
    };
    using Options = std::vector<std::string>;
    EXPECT_EQ(options({}), (Options{"All"}));
    // Snacks and "snacks " sort alike and both stay, in their first order.
    EXPECT_EQ(options({"Snacks", "snacks ", ""}), (Options{"All", "General", "Snacks", "snacks"}));
    EXPECT_EQ(options({"snacks", "Snacks"}), (Options{"All", "snacks", "Snacks"}));
    EXPECT_EQ(options({"Tea", "ALL", "all", "Bakery", "Tea", " "}),
              (Options{"All", "Bakery", "General", "Tea"}));
    // Sorted by the lower-case form: "Zebra" after "apple".
    EXPECT_EQ(options({"Zebra", "apple"}), (Options{"All", "apple", "Zebra"}));
}

TEST(DashboardProductsTest, SearchTerms) {
    BillingProduct tea = product("t", "Tea");
    tea.category = "Drinks";
    tea.unit = "cup";
    tea.barcode = "111";
    // The second alias repeats the main barcode and must appear only once among the terms.
    tea.barcodeAliases = {"222", "111"};
    tea.kotType = "Bar";
    tea.hsnCode = "0902";
    tea.salePrice = 45;
    EXPECT_EQ(P::_productSearchTerms(tea),
              (std::vector<std::string>{"Drinks", "cup", "111", "222", "Bar", "0902", "45.00"}));
    // A loose product lists no barcodes, although the fields are still filled. As a double, 2.675
    // lies slightly below its decimal value, so two decimals give 2.67.
    tea.stockMode = "loose";
    tea.salePrice = 2.675;
    EXPECT_EQ(P::_productSearchTerms(tea),
              (std::vector<std::string>{"Drinks", "cup", "Bar", "0902", "2.67"}));
}

TEST(DashboardProductsTest, LooseSourceSubtitle) {
    BillingProduct kgPack = product("k", "Sugar sack");
    kgPack.packSize = 1;
    kgPack.packUnit = "kg";
    kgPack.counterStock = 2.5;
    BillingProduct mlPack = product("m", "Oil can");
    mlPack.packSize = 750;
    mlPack.packUnit = "ml";
    mlPack.counterStock = 2.5;

    const auto loose = [](std::string unit, double deduction) {
        BillingProduct p = product("l", "Loose");
        p.stockMode = "loose";
        p.unit = std::move(unit);
        p.stockDeductionQuantity = deduction;
        return p;
    };
    // With a 750 ml pack, 2.5 packs read as 2.375: two full packs and 0.5 * 750 = 375 ml. The
    // deduction is shown just in the first row, where grams convert to the pack's kg: 250 / 1000 =
    // 0.25.
    const struct {
        BillingProduct looseProduct;
        const BillingProduct* source;
        const char* subtitle;
    } cases[] = {
        {loose("gram", 250), &kgPack, "Pack 1 kg | Counter 2.500 | Deduct 0.25 kg"},
        {loose("ml", 60), &mlPack, "Pack 750 ml | Counter 2.375"},
        {loose("ml", 60), &kgPack, "Pack 1 kg | Counter 2.500"},
        {loose("kg", 0.5), &kgPack, "Pack 1 kg | Counter 2.500"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::_looseSourceSubtitle(c.looseProduct, *c.source), c.subtitle);
    }
}

TEST(DashboardProductsTest, MeasuredUnitsAndStockTexts) {
    for (const char* unit : {"grams", "kilogram", "mls", "ML", " g "}) {
        EXPECT_TRUE(P::_unitRequiresMeasuredSize(unit)) << unit;
    }
    for (const char* unit : {"litre", "pcs", "l", ""}) {
        EXPECT_FALSE(P::_unitRequiresMeasuredSize(unit)) << unit;
    }

    BillingProduct bottle = product("b", "Rum");
    bottle.unit = "bottle";
    // Without a pack size the pack unit is ignored, so the product's own unit and a plain
    // two-decimal quantity are used.
    bottle.packSize = 0;
    bottle.packUnit = "ml";
    EXPECT_EQ(P::_stockPrintUnit(bottle), "bottle");
    EXPECT_EQ(P::_formatProductStockQty(bottle, 2.5), "2.50");
    bottle.packSize = 750;
    bottle.packUnit = " ml ";
    EXPECT_EQ(P::_stockPrintUnit(bottle), "ml");
    EXPECT_EQ(P::_formatProductStockQty(bottle, 2.5), "2.375");
    // A blank pack unit falls back to the product's unit even though a pack size is set.
    bottle.packUnit = "  ";
    EXPECT_EQ(P::_stockPrintUnit(bottle), "bottle");
}

}  // namespace
}  // namespace lumbrisk
