/*
 * Checks unit conversion first and then the sale planner that relies on it. A test builds products
 * and sale lines with small helpers, hands both to planSale and reads back the deductions and
 * issues of each line, the stock required per source product, and the combined issue list. Own
 * stock, recipes, a single stock source and frozen deductions end in the same form: a fraction of
 * a source's stock unit per sale unit, multiplied by the sold quantity and summed before it is
 * compared with free counter stock. applyCounterDeductions comes last, because it needs a finished
 * plan.
 */
#include "rules/billing_inventory_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "rules/billing_inventory_units.h"

namespace lumbrisk {
namespace {

using Code = BillingInventoryIssueCode;
using Dimension = BillingMeasurementDimension;

// Leaves inventoryBehavior at its default, which the tests below rely on to mean that the product
// draws on its own stock. The default of 10 units is large enough for the small sales here, so a
// shortage appears only where a test sets a lower stock.
BillingProduct tracked(std::string id, std::string name, double counterStock = 10,
                       std::string unit = "pcs") {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.unit = std::move(unit);
    p.counterStock = counterStock;
    return p;
}

// counterStock counts whole bottles, while packSize says how much of packUnit one bottle holds.
// With 750 and "ml", a recipe asking for 30 ml takes 30 / 750 = 0.04 of a stock unit.
BillingProduct packed(std::string id, std::string name, double packSize, std::string packUnit,
                      double counterStock = 10) {
    BillingProduct p = tracked(std::move(id), std::move(name), counterStock, "bottle");
    p.packSize = packSize;
    p.packUnit = std::move(packUnit);
    return p;
}

// The dish gets a counter stock of 0 on purpose: if the planner drew on the dish instead of its
// components, the recipe tests would report a shortage.
BillingProduct recipe(std::string id, std::string name,
                      std::vector<BillingRecipeComponent> components) {
    BillingProduct p = tracked(std::move(id), std::move(name), 0, "plate");
    p.inventoryBehavior = BillingInventoryBehavior::recipe;
    p.recipeComponents = std::move(components);
    return p;
}

// Takes the product by value, so the line keeps its own copy and later edits to the test's
// variable do not reach it. The last member starts empty; a test that needs frozen deductions
// assigns them afterwards.
BillingInventorySaleLine line(std::string lineId, BillingProduct product, double quantity) {
    return BillingInventorySaleLine{std::move(lineId), std::move(product), quantity, {}};
}

// Keeps order and duplicates but drops the messages, for checks where the wording of the numbers
// does not matter.
std::vector<Code> codesOf(const std::vector<BillingInventoryIssue>& issues) {
    std::vector<Code> codes;
    for (const auto& issue : issues) {
        codes.push_back(issue.code);
    }
    return codes;
}

// Units are trimmed and lower-cased before they are looked up. A unit with no known alias, such as
// " Plate ", keeps its cleaned name and counts as custom, and so does an empty one; neither is an
// error.
TEST(BillingInventoryUnitsTest, NormalizeAndDimension) {
    const struct {
        const char* unit;
        const char* canonical;
        Dimension dimension;
    } cases[] = {
        {" GRAMS ", "gram", Dimension::mass},     {"gms", "gram", Dimension::mass},
        {"Kilograms", "kg", Dimension::mass},     {"mls", "ml", Dimension::volume},
        {"millilitres", "ml", Dimension::volume}, {"L", "litre", Dimension::volume},
        {"ltrs", "litre", Dimension::volume},     {"liters", "litre", Dimension::volume},
        {"Piece", "pcs", Dimension::count},       {"pc", "pcs", Dimension::count},
        {" Plate ", "plate", Dimension::custom},  {"", "", Dimension::custom},
    };
    for (const auto& c : cases) {
        // The unit is streamed into the failure text because the loop carries on after a mismatch,
        // and the text is what tells the rows apart.
        EXPECT_EQ(BillingInventoryUnits::normalize(c.unit), c.canonical) << c.unit;
        EXPECT_EQ(BillingInventoryUnits::dimensionOf(c.unit), c.dimension) << c.unit;
    }
}

// A missing value means that no conversion exists, which is different from a result of 0. In the
// last row 0.0000004 g is 0.0000000004 kg, which rounds to 0 at six decimals and still counts as
// converted, so a caller that cannot use zero has to reject it itself.
TEST(BillingInventoryUnitsTest, Convert) {
    // NaN compares unequal even to itself, so a conversion that let it through could not match an
    // expected NaN; the row asks for no value instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* from;
        const char* to;
        double quantity;
        std::optional<double> expected;
    } cases[] = {
        {"kg", "gram", 1.5, 1500},
        {"g", "kg", 250, 0.25},
        {" GRAMS ", "KG", 250, 0.25},
        {"litre", "ml", 1.25, 1250},
        {"ml", "ml", 1.0000004, 1.0},  // equal units still round to six decimals
        {"Bottle", " bottle", 2, 2},   // a custom unit converts to itself only
        {"bottle", "plate", 2, std::nullopt},
        {"pcs", "gram", 1, std::nullopt},
        {"kg", "ml", 1, std::nullopt},
        {"", "", 1, std::nullopt},
        {"kg", "gram", nan, std::nullopt},
        {"g", "kg", 0.0000004, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BillingInventoryUnits::convert(c.from, c.to, c.quantity), c.expected)
            << c.from << " -> " << c.to << " " << c.quantity;
    }
}

TEST(BillingInventoryEngineTest, TrackedAndNonStockLines) {
    BillingProduct rum = packed("rum", "Rum", 750, "ml");
    rum.purchasePrice = 400;
    rum.unit = "bottle";
    BillingProduct service = tracked("svc", "Delivery");
    // A nonStock product still gets its own line plan, but with no deductions and no issues, and
    // it adds nothing to the requirements.
    service.inventoryBehavior = BillingInventoryBehavior::nonStock;
    // The vector copies the products, so the price, unit and behaviour have to be set before this
    // point to be seen in the list.
    const std::vector<BillingProduct> products{rum, service};

    const auto plan =
        BillingInventoryEngine::planSale({line("1:0", rum, 2), line("1:1", service, 1)}, products);
    // ASSERT rather than EXPECT, since the lines below index into the vector and would read past
    // its end if the size were wrong.
    ASSERT_EQ(plan.linePlans.size(), 2u);
    EXPECT_EQ(plan.linePlans[0].lineId, "1:0");
    ASSERT_EQ(plan.linePlans[0].deductions.size(), 1u);
    const auto& deduction = plan.linePlans[0].deductions[0];
    // One sale unit takes one stock unit, whatever the pack size.
    EXPECT_EQ(deduction.sourceProductId, "rum");
    EXPECT_EQ(deduction.sourceName, "Rum");
    EXPECT_EQ(deduction.stockQuantityPerSaleUnit, 1);
    EXPECT_EQ(deduction.ingredientQuantityPerSaleUnit, 1);
    EXPECT_EQ(deduction.ingredientUnit, "bottle");
    // The purchase price is copied into the deduction, so the plan itself carries the cost at the
    // time of sale.
    EXPECT_EQ(deduction.unitCostPerStockUnitAtSale, 400);
    EXPECT_TRUE(plan.linePlans[1].deductions.empty());
    EXPECT_TRUE(plan.linePlans[1].issues.empty());
    EXPECT_TRUE(plan.issues.empty());
    ASSERT_EQ(plan.requirements.size(), 1u);
    // Two bottles sold require 2 stock units, not 2 x 750, because the pack size matters only when
    // a quantity is given in the pack unit.
    EXPECT_EQ(plan.requirements[0].requiredQuantity, 2);
    EXPECT_EQ(plan.requirements[0].availableQuantity, 10);
}

TEST(BillingInventoryEngineTest, BadSaleQuantities) {
    const std::vector<BillingProduct> products{tracked("a", "A")};
    // The last two values need more than a test for quantity <= 0: NaN makes that comparison
    // false, and infinity is greater than zero.
    for (const double quantity : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()}) {
        const auto plan =
            BillingInventoryEngine::planSale({line("x", products[0], quantity)}, products);
        ASSERT_EQ(plan.issues.size(), 1u) << quantity;
        EXPECT_EQ(plan.issues[0],
                  (BillingInventoryIssue{Code::invalidSaleQuantity,
                                         "Sale quantity must be greater than zero."}));
        // The rejected line keeps its place in linePlans, so the plan's lines still correspond to
        // the input lines by position; it just has nothing to deduct.
        EXPECT_TRUE(plan.linePlans[0].deductions.empty());
        EXPECT_TRUE(plan.requirements.empty());
    }
}

TEST(BillingInventoryEngineTest, RecipeComponentsWithUnitsAndPacks) {
    const BillingProduct bottle = packed("oldmonk", "Old Monk", 750, "ml");
    BillingProduct sugar = tracked("sugar", "Sugar", 5, "kg");
    sugar.purchasePrice = 0;  // no cost recorded
    // The padding around the second id and unit is deliberate. The id is trimmed before the source
    // is looked up, and the unit comes back in its normalized form, "gram".
    const BillingProduct cocktail =
        recipe("mojito", "Mojito", {{"oldmonk", 30, "ml"}, {" sugar ", 250, " GRAMS "}});
    const std::vector<BillingProduct> products{bottle, sugar, cocktail};

    const auto plan = BillingInventoryEngine::planSale({line("2:0", cocktail, 3)}, products);
    EXPECT_TRUE(plan.issues.empty());
    const auto& deductions = plan.linePlans[0].deductions;
    ASSERT_EQ(deductions.size(), 2u);
    EXPECT_EQ(deductions[0].stockQuantityPerSaleUnit, 0.04);  // 30 ml of a 750 ml bottle
    EXPECT_EQ(deductions[0].ingredientQuantityPerSaleUnit, 30);
    EXPECT_EQ(deductions[0].ingredientUnit, "ml");
    EXPECT_EQ(deductions[1].sourceProductId, "sugar");
    // 250 g becomes 0.25 kg, the unit sugar is stocked in. Sugar has no pack, so no division by a
    // pack size follows.
    EXPECT_EQ(deductions[1].stockQuantityPerSaleUnit, 0.25);
    EXPECT_EQ(deductions[1].ingredientUnit, "gram");
    // A purchase price of 0 gives a deduction without a cost rather than a cost of 0, which keeps
    // an unknown cost apart from a free item.
    EXPECT_FALSE(deductions[1].unitCostPerStockUnitAtSale.has_value());
    // Sorted by name: "old monk" < "sugar".
    ASSERT_EQ(plan.requirements.size(), 2u);
    EXPECT_EQ(plan.requirements[0].productName, "Old Monk");
    // The per-unit fractions are multiplied by the 3 sold: 3 x 0.04 = 0.12 bottles of rum, and
    // below it 3 x 0.25 = 0.75 kg of sugar.
    EXPECT_EQ(plan.requirements[0].requiredQuantity, 0.12);
    EXPECT_EQ(plan.requirements[1].requiredQuantity, 0.75);
}

TEST(BillingInventoryEngineTest, LegacyStockSource) {
    const BillingProduct bottle = packed("b", "Whisky", 750, "ml");
    BillingProduct peg = tracked("peg", "Whisky Peg", 0, "ml");
    // This product names one source and one quantity instead of a component list. Its own unit,
    // ml, is the unit of the 60, so one peg takes 60 / 750 = 0.08 of a bottle.
    peg.inventoryBehavior = BillingInventoryBehavior::deductFromSource;
    peg.stockSourceProductId = "b";
    peg.stockDeductionQuantity = 60;
    const std::vector<BillingProduct> products{bottle, peg};

    auto plan = BillingInventoryEngine::planSale({line("1:0", peg, 1)}, products);
    ASSERT_TRUE(plan.issues.empty());
    EXPECT_EQ(plan.linePlans[0].deductions[0].stockQuantityPerSaleUnit, 0.08);

    // Only the local variable changes; the copy in products still says 60. The issue expected
    // below therefore shows that the planner reads the rule from the product carried by the sale
    // line, not from the list.
    peg.stockDeductionQuantity = 0;
    plan = BillingInventoryEngine::planSale({line("1:0", peg, 1)}, products);
    // A quantity of 0 makes the source link count as absent even though stockSourceProductId is
    // still set.
    EXPECT_EQ(plan.issues, (std::vector<BillingInventoryIssue>{
                               {Code::emptyRecipe, "Whisky Peg has no stock source or recipe."}}));
}

TEST(BillingInventoryEngineTest, EveryComponentIssueWithItsMessage) {
    BillingProduct service = tracked("svc", "Service Charge");
    service.inventoryBehavior = BillingInventoryBehavior::nonStock;
    const BillingProduct bottle = packed("b", "Gin", 750, "ml");
    const BillingProduct flour = tracked("flour", "Flour", 10, "kg");
    // One bad component does not stop the others: they are checked in order and a failing one adds
    // one issue. The ten entries give nine issues and one deduction, so this order and the order
    // of the expected list must be changed together.
    const BillingProduct dish = recipe("dish", "Dish",
                                       {
                                           {"", 1, "kg"},       // empty id
                                           {"flour", 0, "kg"},  // zero quantity
                                           {"flour", std::numeric_limits<double>::infinity(), "kg"},
                                           {"flour", 1, "  "},         // empty unit
                                           {" dish", 1, "pcs"},        // itself
                                           {"ghost", 1, "kg"},         // missing
                                           {"svc", 1, "pcs"},          // not tracked
                                           {"b", 1, "Kg"},             // mass into ml
                                           {"flour", 0.0000001, "g"},  // rounds to 0
                                           {"flour", 500, "g"},        // the good one
                                       });
    const std::vector<BillingProduct> products{service, bottle, flour, dish};

    const auto plan = BillingInventoryEngine::planSale({line("7:0", dish, 2)}, products);
    // The first four entries share code and message, so a failure there can be traced to a
    // component only by its position. The conversion message quotes the unit as the recipe wrote
    // it, "Kg", not in its normalized form.
    const std::vector<BillingInventoryIssue> expected{
        {Code::invalidComponent, "Recipe component is incomplete or invalid."},
        {Code::invalidComponent, "Recipe component is incomplete or invalid."},
        {Code::invalidComponent, "Recipe component is incomplete or invalid."},
        {Code::invalidComponent, "Recipe component is incomplete or invalid."},
        {Code::selfReference, "An item cannot deduct stock from itself as a recipe source."},
        {Code::missingSource, "Recipe source is missing."},
        {Code::sourceNotStockTracked, "Service Charge does not track its own stock."},
        {Code::incompatibleUnits, "Kg cannot be converted to ml for Gin."},
        {Code::invalidComponent, "Recipe component produces an invalid stock deduction."},
    };
    EXPECT_EQ(plan.linePlans[0].issues, expected);
    // The plan's list equals the line's own list because a line with issues creates no
    // requirement, so no shortage can be added after it.
    EXPECT_EQ(plan.issues, expected);
    // The good component stays on the line plan, but a line with issues
    // asks for no stock at all.
    ASSERT_EQ(plan.linePlans[0].deductions.size(), 1u);
    EXPECT_EQ(plan.linePlans[0].deductions[0].stockQuantityPerSaleUnit, 0.5);
    EXPECT_TRUE(plan.requirements.empty());
}

TEST(BillingInventoryEngineTest, FrozenDeductionsAreCheckedAndKept) {
    BillingProduct service = tracked("svc", "Packing");
    service.inventoryBehavior = BillingInventoryBehavior::nonStock;
    const BillingProduct rice = tracked("rice", "Rice Bag", 4, "bag");
    const std::vector<BillingProduct> products{service, rice};

    // The name and unit differ from the real product's on purpose: "as frozen" is not "Rice Bag"
    // and kg is not bag. If the planner refreshed a frozen deduction from the product list, the
    // equality checks below would fail.
    const auto frozen = [](std::string id, double quantity) {
        BillingFrozenStockDeduction d;
        d.sourceProductId = std::move(id);
        d.sourceName = "as frozen";
        d.stockQuantityPerSaleUnit = quantity;
        d.ingredientUnit = "kg";
        return d;
    };
    // The sold product is not in the product list, and that raises no issue: with frozen
    // deductions present, only their sources are looked up.
    BillingInventorySaleLine loose = line("entry", tracked("loose", "Loose Rice"), 3);
    loose.frozenDeductions = {frozen("rice", 0.2), frozen("ghost", 1), frozen("svc", 1),
                              frozen("rice", -1), frozen("rice", 0)};
    const auto plan = BillingInventoryEngine::planSale({loose}, products);
    EXPECT_EQ(plan.issues,
              (std::vector<BillingInventoryIssue>{
                  {Code::missingSource, "Frozen stock source is missing."},
                  {Code::sourceNotStockTracked, "Packing does not track its own stock."},
                  {Code::invalidComponent, "Frozen stock quantity is invalid."},
              }));
    ASSERT_EQ(plan.linePlans[0].deductions.size(), 2u);
    EXPECT_EQ(plan.linePlans[0].deductions[0], loose.frozenDeductions[0]);
    // A frozen quantity of 0 is accepted and kept, while -1 is rejected. This is looser than for
    // recipe components, where 0 is already invalid.
    EXPECT_EQ(plan.linePlans[0].deductions[1], loose.frozenDeductions[4]);

    loose.frozenDeductions = {frozen("rice", 0.2)};
    const auto clean = BillingInventoryEngine::planSale({loose}, products);
    EXPECT_TRUE(clean.issues.empty());
    ASSERT_EQ(clean.requirements.size(), 1u);
    // 0.2 x 3 in binary floating point is 0.6000000000000001, so this exact comparison holds only
    // because the required quantity is rounded.
    EXPECT_EQ(clean.requirements[0].requiredQuantity, 0.6);
}

TEST(BillingInventoryEngineTest, SummedRequirementsAgainstFreeCounterStock) {
    const BillingProduct cake = tracked("cake", "Cake", 1);
    const std::vector<BillingProduct> products{cake};

    // Either line alone would fit many times over the limit of 1, so the check has to be made on
    // the sum: 0.5 + 0.5 just fits, and the third half below brings it to 1.5.
    auto plan = BillingInventoryEngine::planSale({line("1:0", cake, 0.5), line("1:1", cake, 0.5)},
                                                 products);
    EXPECT_TRUE(plan.issues.empty());

    plan = BillingInventoryEngine::planSale(
        {line("1:0", cake, 0.5), line("1:1", cake, 0.5), line("1:2", cake, 0.5)}, products);
    EXPECT_EQ(
        plan.issues,
        (std::vector<BillingInventoryIssue>{
            {Code::insufficientStock, "Cake needs 1.5 stock units but only 1.0 are available."}}));

    // The tolerance: exactly available + 0.000001 passes, more does not.
    plan = BillingInventoryEngine::planSale({line("1:0", cake, 1.000001)}, products);
    EXPECT_TRUE(plan.issues.empty());
    plan = BillingInventoryEngine::planSale({line("1:0", cake, 1.000002)}, products);
    EXPECT_EQ(codesOf(plan.issues), std::vector<Code>{Code::insufficientStock});
}

TEST(BillingInventoryEngineTest, ReservationsOfOtherDraftsReduceAvailability) {
    const BillingProduct rum = tracked("rum", "Rum", 5);
    const BillingProduct gin = tracked("gin", "Gin", -2);
    const std::vector<BillingProduct> products{rum, gin};
    // Reservations are subtracted per product: rum has 5 - 3 = 2 free, exactly what is asked. The
    // entry for "other" matches no product in the sale and has no effect.
    const auto plan = BillingInventoryEngine::planSale({line("3:0", rum, 2), line("3:1", gin, 1)},
                                                       products, {{"rum", 3}, {"other", 9}});
    ASSERT_EQ(plan.requirements.size(), 2u);
    EXPECT_EQ(plan.requirements[0].productName, "Gin");
    // Negative counter stock is passed on as it is, not raised to 0, so the message can show how
    // far the stock is already overdrawn.
    EXPECT_EQ(plan.requirements[0].availableQuantity, -2);
    EXPECT_EQ(plan.requirements[1].availableQuantity, 2);
    EXPECT_EQ(
        plan.issues,
        (std::vector<BillingInventoryIssue>{
            {Code::insufficientStock, "Gin needs 1.0 stock units but only -2.0 are available."}}));

    const auto blocked =
        BillingInventoryEngine::planSale({line("3:0", rum, 2)}, products, {{"rum", 3.5}});
    EXPECT_EQ(blocked.issues[0].message, "Rum needs 2.0 stock units but only 1.5 are available.");
}

TEST(BillingInventoryEngineTest, RequirementsByNameIssuesByFirstUse) {
    // With a stock of 0 for all three products, each line runs short, which gives one issue per
    // product to compare the order of.
    const BillingProduct zebra = tracked("z", "zebra", 0);
    const BillingProduct apple = tracked("a", "Apple", 0);
    const BillingProduct mango = tracked("m", "mango", 0);
    const std::vector<BillingProduct> products{zebra, apple, mango};
    const auto plan = BillingInventoryEngine::planSale(
        {line("1", zebra, 1), line("2", mango, 1), line("3", apple, 1)}, products);
    ASSERT_EQ(plan.requirements.size(), 3u);
    EXPECT_EQ(plan.requirements[0].productName, "Apple");
    EXPECT_EQ(plan.requirements[1].productName, "mango");
    EXPECT_EQ(plan.requirements[2].productName, "zebra");
    ASSERT_EQ(plan.issues.size(), 3u);
    // The three names are five letters long, so the start of the message is enough to identify the
    // product.
    EXPECT_EQ(plan.issues[0].message.substr(0, 5), "zebra");
    EXPECT_EQ(plan.issues[1].message.substr(0, 5), "mango");
    EXPECT_EQ(plan.issues[2].message.substr(0, 5), "Apple");
}

TEST(BillingInventoryEngineTest, ApplyCounterDeductionsKeepsUntouchedRecords) {
    RecordList<BillingProduct> products{
        std::make_shared<const BillingProduct>(tracked("a", "A", 1)),
        std::make_shared<const BillingProduct>(tracked("b", "B", 7)),
    };
    // Selling 1.25 of a stock of 1 is a shortage, yet the deduction below is applied anyway.
    // applyCounterDeductions does not refuse a plan with issues, so a caller that wants to block
    // such a sale must look at plan.issues first.
    const auto plan = BillingInventoryEngine::planSale({line("1:0", *products[0], 1.25)}, products);
    const auto updated = BillingInventoryEngine::applyCounterDeductions(plan, products);
    ASSERT_EQ(updated.size(), 2u);
    EXPECT_EQ(updated[0]->counterStock, -0.25);  // never clamped
    EXPECT_EQ(products[0]->counterStock, 1);     // the input is left alone
    // This compares the shared pointers, not the contents: a product without a requirement is
    // handed on as the same object instead of being copied.
    EXPECT_EQ(updated[1], products[1]);          // the same record
}

}  // namespace
}  // namespace lumbrisk
