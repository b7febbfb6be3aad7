/*
 * Checks the stock arithmetic for sold goods: converting units, deciding which products keep
 * stock, and working out how much of which source a sale uses up. The unit tests come first
 * because the deductions build on them: a sale quantity is converted to the pack's unit where
 * possible and divided by the pack size. The fixture supplies a bottle and a sack as sources, with
 * loose products drawing on them. The last two tests cover deductions frozen into a sale entry and
 * their later use for a sold line.
 */
#include "dashboard/core/dashboard_stock_units.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dashboard_test_records.h"

namespace lumbrisk {
namespace {

using test::product;
using U = DashboardStockUnits;

// A mass goes through grams: the quantity times the factor of the first unit, divided by that of
// the second, so 500 g becomes 500 * 1 / 1000 = 0.5 kg. Names are compared without regard to case
// or outer blanks. Equal units return the quantity unchanged, even when they have no gram factor.
TEST(DashboardStockUnitsTest, ConvertsOnlyMass) {
    const struct {
        const char* from;
        const char* to;
        double quantity;
        std::optional<double> expected;
    } cases[] = {
        {"g", "kg", 500, 0.5},
        {"kg", "gram", 2, 2000},
        {" KGS ", "Grams", 1.5, 1500},
        {"litre", "ml", 1, std::nullopt},
        {"ml", "ml", 250, 250},
        {"ML", "mls", 250, 250},
        {"ml", "gram", 250, std::nullopt},
        {"pcs", "ml", 3, std::nullopt},
        {"Litre", "litre", 2, 2},  // the same unit, whatever it is
        {"l", "litre", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        // The doubles are compared exactly, which works because these inputs give results without
        // rounding error.
        EXPECT_EQ(U::_convertStockQuantity(c.from, c.to, c.quantity), c.expected)
            << c.from << " -> " << c.to;
    }
    EXPECT_EQ(U::_stockUnitGramFactor("Kilogram"), 1000);
    EXPECT_EQ(U::_stockUnitGramFactor("gm"), 1);
    EXPECT_EQ(U::_stockUnitGramFactor("ml"), std::nullopt);
}

// A loose unit may draw on a pack when the two are the same unit or both are masses. Volumes are
// not converted, so ml can be taken from an ml pack but not from a litre pack.
TEST(DashboardStockUnitsTest, WhichLooseUnitsDrawFromWhichPacks) {
    const struct {
        const char* unit;
        const char* packUnit;
        bool canDeduct;
    } cases[] = {
        {"gram", "kg", true}, {"kg", "g", true},    {"ml", "ml", true},    {"ml", "litre", false},
        {"ml", "kg", false},  {"pcs", "pcs", true}, {"Pcs ", "pcs", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U::_canDeductUnitFromPack(c.unit, c.packUnit), c.canDeduct)
            << c.unit << " from " << c.packUnit;
    }
    EXPECT_TRUE(U::_isWeightUnit("KG"));
    EXPECT_FALSE(U::_isWeightUnit("ml"));
}

TEST(DashboardStockUnitsTest, OnlyTrackedPackedNonKitchenProductsKeepStock) {
    const BillingProduct tracked = product("a", "Rice");
    // Each variant is a copy of the tracked product with one aspect changed, so a different answer
    // can be traced to that aspect.
    BillingProduct loose = tracked;
    loose.stockMode = "loose";
    BillingProduct kitchen = tracked;
    kitchen.kotEnabled = true;
    kitchen.kotType = " KITCHEN ";
    BillingProduct barKot = tracked;
    barKot.kotEnabled = true;
    // A KOT by itself does not stop stock keeping; the kitchen type does, and it is recognised in
    // capitals and with blanks around it.
    barKot.kotType = "Bar";
    BillingProduct recipe = tracked;
    recipe.inventoryBehavior = BillingInventoryBehavior::recipe;
    EXPECT_TRUE(U::_isStockManagedProduct(tracked));
    EXPECT_FALSE(U::_isStockManagedProduct(loose));
    EXPECT_FALSE(U::_isStockManagedProduct(kitchen));
    EXPECT_TRUE(U::_isStockManagedProduct(barKot));
    EXPECT_FALSE(U::_isStockManagedProduct(recipe));
}

class SaleDeductionTest : public ::testing::Test {
protected:
    SaleDeductionTest() {
        bottle = product("bottle", "Rum 750");
        bottle.packSize = 750;
        bottle.packUnit = "ml";
        peg = product("peg", "Rum peg");
        peg.stockMode = "loose";
        peg.unit = "ml";
        peg.stockDeductionQuantity = 60;
        peg.stockSourceProductId = "bottle";
        sack = product("sack", "Sugar sack");
        sack.packSize = 1;
        sack.packUnit = "kg";
        sugar = product("sugar", "Sugar loose");
        sugar.stockMode = "loose";
        sugar.unit = "gram";
        sugar.stockDeductionQuantity = 500;
        sugar.stockSourceProductId = "sack";
        untracked = product("untracked", "Service");
        untracked.inventoryBehavior = BillingInventoryBehavior::nonStock;
        // products receives copies, so a later change to bottle or peg does not reach it. byId
        // holds pointers and is built from products, so it has to be built again after products is
        // replaced.
        products = {bottle, peg, sack, sugar, untracked};
        byId = U::_productsById(products);
    }

    BillingProduct bottle, peg, sack, sugar, untracked;
    std::vector<BillingProduct> products;
    DashboardProductsById byId;
};

TEST_F(SaleDeductionTest, DeductionForSoldProduct) {
    BillingProduct pcsPeg = peg;
    pcsPeg.unit = "pcs";
    BillingProduct plain = product("plain", "Soap");
    BillingProduct unpacked = bottle;
    unpacked.packSize = 0;
    BillingProduct pegOfUnpacked = peg;
    pegOfUnpacked.stockSourceProductId = "unpacked";
    // Works on a copy of the map so that the shared one stays as it was. The added pointer refers
    // to a local variable, which lives until the test ends.
    const auto withUnpacked = [&] {
        auto map = byId;
        map["unpacked"] = &unpacked;
        return map;
    }();

    const struct {
        const char* name;
        std::string sourceId;
        const BillingProduct* sold;
        double quantity;
        // Stock taken per unit sold, replacing the calculated amount: 4 pegs at 0.25 take 1
        // bottle. Zero is a real value here, while a negative one is treated as not given.
        std::optional<double> override;
        // An empty deduction, without product or quantity, is expected where the source keeps no
        // stock. That differs from an override of 0, which still names the bottle.
        StockDeduction expected;
    } cases[] = {
        {"two 60 ml pegs of a 750 ml bottle", "", &peg, 2, {}, {"bottle", 60.0 / 750 * 2}},
        {"500 gram from a 1 kg sack", "", &sugar, 1, {}, {"sack", 0.5}},
        {"units that do not convert use the number", "", &pcsPeg, 1, {}, {"bottle", 60.0 / 750}},
        {"no pack size: per unit times quantity", "", &pegOfUnpacked, 2, {}, {"bottle", 120}},
        {"no deduction set: one unit each", "", &plain, 3, {}, {"plain", 3}},
        {"override wins over units", "", &peg, 4, 0.25, {"bottle", 1}},
        {"override of 0 takes nothing", "", &peg, 4, 0.0, {"bottle", 0}},
        {"negative override is ignored", "", &peg, 2, -1.0, {"bottle", 60.0 / 750 * 2}},
        {"given source wins", "sack", &peg, 1, {}, {"sack", 60}},  // ml does not convert to kg
        {"blank given source falls back", "  ", &peg, 1, {}, {"bottle", 60.0 / 750}},
        {"unknown source: the product itself", "ghost", &plain, 2, {}, {"plain", 2}},
        {"loose source takes nothing", "sugar", &peg, 2, 1.0, {}},
        {"untracked source takes nothing", "untracked", &peg, 2, 1.0, {}},
    };
    for (const auto& c : cases) {
        // Only the product whose source is the bottle without a pack size needs the extended map,
        // and it is picked out by its address.
        const StockDeduction d = U::_stockDeductionForSoldProduct(
            c.sourceId, c.sold == &pegOfUnpacked ? withUnpacked : byId, *c.sold, c.quantity,
            c.override);
        EXPECT_EQ(d.productId, c.expected.productId) << c.name;
        EXPECT_DOUBLE_EQ(d.quantity, c.expected.quantity) << c.name;
    }
    // The documented example: two pegs take 0.16 of the bottle.
    EXPECT_NEAR(U::_stockDeductionForSoldProduct("", byId, peg, 2).quantity, 0.16, 1e-12);
}

TEST_F(SaleDeductionTest, DeductionsForSoldLine) {
    // Only the first entry can be used; the others have no source id or a quantity that is not
    // above zero, and they are skipped.
    const std::vector<BillingFrozenStockDeduction> frozen = {
        {"bottle", "Rum 750", 0.08, 60, "ml", 500},
        {"", "blank", 0.5, 1, "ml", std::nullopt},
        {"sack", "Sugar", 0, 1, "kg", std::nullopt},
        {"sack", "Sugar", -1, 1, "kg", std::nullopt},
    };
    // Frozen deductions take priority over the override of 9 and the given source "sack". The
    // result is 0.08 per unit times 3 sold, or 0.24 bottles.
    const auto fromFrozen = U::_stockDeductionsForSoldLine(frozen, 9.0, "sack", byId, &peg, 3);
    ASSERT_EQ(fromFrozen.size(), 1u);
    EXPECT_EQ(fromFrozen[0].productId, "bottle");
    EXPECT_DOUBLE_EQ(fromFrozen[0].quantity, 0.24);

    EXPECT_TRUE(U::_stockDeductionsForSoldLine({}, {}, "", byId, nullptr, 3).empty());
    EXPECT_TRUE(U::_stockDeductionsForSoldLine({}, {}, "", byId, &untracked, 3).empty());
    // An override of 0 gives a deduction of nothing, and for a sold line that is left out of the
    // list instead of being returned with quantity 0.
    EXPECT_TRUE(U::_stockDeductionsForSoldLine({}, 0.0, "", byId, &peg, 3).empty());
    const auto own = U::_stockDeductionsForSoldLine({}, {}, "", byId, &sugar, 4);
    ASSERT_EQ(own.size(), 1u);
    // Each unit sold takes 500 gram, half of the 1 kg sack, so 4 units use up 2 sacks.
    EXPECT_EQ(own[0], (StockDeduction{"sack", 2}));
}

TEST_F(SaleDeductionTest, DeductionsForProductEntry) {
    bottle.purchasePrice = 900;
    // The list is filled again because it holds copies; without this the new purchase price would
    // not reach the planner.
    products = {bottle, peg, sack, sugar, untracked};
    const auto frozen = U::_stockDeductionsForProductEntry(peg, products, "bottle");
    ASSERT_EQ(frozen.size(), 1u);
    EXPECT_EQ(frozen[0].sourceProductId, "bottle");
    EXPECT_EQ(frozen[0].sourceName, "Rum 750");
    // The share of a pack is fixed per sale unit, 60 / 750 = 0.08, while the 60 ml it came from
    // are kept beside it.
    EXPECT_DOUBLE_EQ(frozen[0].stockQuantityPerSaleUnit, 0.08);
    EXPECT_EQ(frozen[0].ingredientQuantityPerSaleUnit, 60);
    EXPECT_EQ(frozen[0].ingredientUnit, "ml");
    // The cost is that of one whole bottle, the stock unit, not of one peg.
    EXPECT_EQ(frozen[0].unitCostPerStockUnitAtSale, 900);

    // A source that keeps no stock makes the plan refuse: nothing frozen.
    BillingProduct shot = peg;
    shot.inventoryBehavior = BillingInventoryBehavior::deductFromSource;
    shot.stockSourceProductId = "untracked";
    EXPECT_TRUE(U::_stockDeductionsForProductEntry(shot, products, "untracked").empty());
    // A tracked product without a chosen source: the planner's own answer,
    // one stock unit of itself.
    const auto plain = U::_stockDeductionsForProductEntry(bottle, products, "");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].sourceProductId, "bottle");
    // No pack share is involved when a product draws on itself: one bottle sold is one bottle of
    // stock, although its pack size is 750.
    EXPECT_EQ(plain[0].stockQuantityPerSaleUnit, 1);
}

}  // namespace
}  // namespace lumbrisk
