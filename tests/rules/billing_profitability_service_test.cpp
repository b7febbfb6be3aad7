/*
 * Checks how profit and stock value are worked out from bills, returns, expenses and products.
 * buildSummary spreads each bill's discount over its lines, finds a cost for each line, takes
 * returns off again and groups the result into rows sorted by category and name, from which the
 * totals follow. A cost may be unknown, which is kept apart from a cost of 0 all the way to the
 * totals. The underscored helpers that settle cost and stock quantity are also tested directly,
 * and buildStockValuation is a separate path that needs products alone.
 */
#include "rules/billing_profitability_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "rules_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::product;
using test::saleLine;
using test::withProduct;

BillingProduct categorised(BillingProduct p, std::string category) {
    p.category = std::move(category);
    return p;
}

// Each unit sold takes 0.25 of a stock unit, so 3 sold at a unit cost of 200 cost 3 x 0.25 x 200 =
// 150. The source "src" is in none of the product lists, which means the cost can come only from
// the line. An empty unitCost stands for a cost that was not known at the sale.
BillingBillItem soldWithDeduction(std::string id, std::string name, double quantity, double rate,
                                  std::optional<double> unitCost) {
    auto line = withProduct(saleLine(quantity, rate), std::move(id), std::move(name));
    BillingFrozenStockDeduction deduction;
    deduction.sourceProductId = "src";
    deduction.stockQuantityPerSaleUnit = 0.25;
    deduction.unitCostPerStockUnitAtSale = unitCost;
    line.stockDeductions = {deduction};
    return line;
}

// A small day of trade: a product sold and partly returned, a line whose
// product was deleted but whose name matches another, a line of an unknown
// product, a loose item drawn from a pack in another unit, a service, and
// lines with costs frozen at sale (one of them without a cost).
struct ShopDay {
    std::vector<BillingProduct> products;
    std::vector<BillingBill> bills;
    std::vector<BillingSalesReturn> returns;
    std::vector<BillingExpense> expenses;

    ShopDay() {
        products.push_back(categorised(product("tea", "Tea", 30), "Drinks"));
        // No category is given, and the row for it is expected under "General".
        products.push_back(product("soap", "Soap", 10));
        // One stock unit is a bag of 5 kg bought for 400. The loose item below takes 250 g per
        // unit sold, so two units take 0.5 kg, or 0.1 bag, and cost 40.
        auto rice = categorised(product("rice", "Rice Bag", 400), "Grocery");
        rice.unit = "bag";
        rice.packUnit = "kg";
        rice.packSize = 5;
        products.push_back(rice);
        auto loose = categorised(product("loose", "Rice Loose"), "Grocery");
        loose.unit = "gram";
        loose.stockMode = "loose";
        loose.inventoryBehavior = BillingInventoryBehavior::deductFromSource;
        loose.stockSourceProductId = "rice";
        loose.stockDeductionQuantity = 250;
        products.push_back(loose);
        auto delivery = categorised(product("svc", "Delivery"), "Services");
        // A service has a known cost of 0, so its whole revenue is profit and it does not count
        // among the unknown costs.
        delivery.inventoryBehavior = BillingInventoryBehavior::nonStock;
        products.push_back(delivery);

        bills.push_back(bill("b1", 1, {withProduct(saleLine(2, 50), "tea", "Tea")}));
        // The id matches no product, so the line has to be found by its name, with case and spaces
        // ignored. Its row then shows the product's spelling, "Soap", and its cost of 10.
        auto oldSoap = withProduct(saleLine(1, 15), "soap-deleted", " soap ");
        oldSoap.unit = "PCS";
        bills.push_back(bill("b2", 2, {oldSoap, withProduct(saleLine(1, 5), "gone", "Mystery")}));
        auto riceLine = withProduct(saleLine(2, 20), "loose", "Rice Loose");
        riceLine.unit = "gram";
        bills.push_back(bill("b3", 3, {riceLine, withProduct(saleLine(1, 30), "svc", "Delivery")}));
        // The lines come to 350 and the discount is 35, so each loses a tenth: Combo falls from
        // 300 to 270 and Cake from 50 to 45.
        bills.push_back(bill("b4", 4,
                             {soldWithDeduction("combo", "Combo", 3, 100, 200),
                              soldWithDeduction("cake", "Cake", 1, 50, std::nullopt)},
                             35));

        // Taking back one of the two teas leaves a quantity of 1, a revenue of 100 - 50 = 50 and a
        // cost of 60 - 30 = 30.
        BillingSalesReturn back;
        back.id = "r1";
        back.originalBillId = "b1";
        BillingSalesReturnItem one;
        one.productId = "tea";
        one.productName = "Tea";
        one.quantity = 1;
        one.rate = 50;
        back.items = {one};
        back.subtotal = 50;
        back.total = 50;
        returns.push_back(back);

        BillingExpense rent;
        rent.amount = 100;
        BillingExpense milk;
        milk.amount = 25.5;
        expenses = {rent, milk};
    }
};

TEST(BillingProfitabilityServiceTest, ShopDayRows) {
    const ShopDay day;
    const auto summary = BillingProfitabilityService::buildSummary({.bills = day.bills,
                                                                    .expenses = day.expenses,
                                                                    .products = day.products,
                                                                    .salesReturns = day.returns});
    const std::vector<BillingProfitabilityRow> expected = {
        {"Tea", "Drinks", 1, 50, 30, true},       {"Cake", "General", 1, 45, 0, false},
        {"Combo", "General", 3, 270, 150, true},  {"Mystery", "General", 1, 5, 0, false},
        {"Soap", "General", 1, 15, 10, true},     {"Rice Loose", "Grocery", 2, 40, 40, true},
        {"Delivery", "Services", 1, 30, 0, true},
    };
    EXPECT_EQ(summary.rows(), expected);
    EXPECT_EQ(summary.rows()[0].marginPercent(), 40);

    EXPECT_EQ(summary.revenue(), 455);
    EXPECT_EQ(summary.knownCost(), 230);  // Cake and Mystery left out whole
    // Gross profit is the full revenue less the known cost, 455 - 230. The 50 of revenue from Cake
    // and Mystery is therefore included without a cost against it, which is why the count of
    // unknown items is reported beside it.
    EXPECT_EQ(summary.grossProfit(), 225);
    EXPECT_EQ(summary.expenseTotal(), 125.5);
    EXPECT_EQ(summary.netProfit(), 99.5);
    EXPECT_DOUBLE_EQ(summary.marginPercent(), 225.0 / 455 * 100);
    EXPECT_DOUBLE_EQ(summary.netMarginPercent(), 99.5 / 455 * 100);
    EXPECT_EQ(summary.unknownCostItemCount(), 2);

    std::vector<std::string> top;
    // Sorted by falling profit: 120, 45, 30, 20, 5, 5 and 0. A row without a known cost is ranked
    // by its full revenue, which puts Cake second with 45.
    for (const auto& row : summary.topProfitRows()) {
        top.push_back(row.productName);
    }
    // Soap and Mystery both make 5: the larger revenue first.
    EXPECT_EQ(top, (std::vector<std::string>{"Combo", "Cake", "Delivery", "Tea", "Soap", "Mystery",
                                             "Rice Loose"}));
}

TEST(BillingProfitabilityServiceTest, LaterProductOfAnIdReplacesTheEarlier) {
    // The four products have four different prices, so the cost of two units shows which one was
    // used: 60, 40, 80 or 200.
    auto earlier = categorised(product("tea", "Tea (old)", 30), "Old");
    auto later = categorised(product("tea", "Tea", 40), "Drinks");
    auto source = product("leaf", "Tea Leaf", 100);
    later.stockSourceProductId = "leaf";
    auto olderSource = product("leaf", "Tea Leaf (old)", 20);
    const std::vector<BillingBill> bills = {
        bill("b1", 1, {withProduct(saleLine(2, 50), "tea", "Tea")})};
    // The winning source stands after the product that refers to it, so the lookup by id has to be
    // complete before a cost is worked out.
    const std::vector<BillingProduct> products = {earlier, olderSource, later, source};
    const auto summary =
        BillingProfitabilityService::buildSummary({.bills = bills, .products = products});
    ASSERT_EQ(summary.rows().size(), 1u);
    // Name, category and the source's purchase price all come from the later products.
    EXPECT_EQ(summary.rows()[0], (BillingProfitabilityRow{"Tea", "Drinks", 2, 100, 200, true}));
}

TEST(BillingProfitabilityServiceTest, RevenueSpreadByCumulativeRounding) {
    // The bill keeps 90 of 100. The running totals 33.33, 66.66 and 100 become 30.00, 59.99 and
    // 90.00, and each line gets the difference from the one before. Rounding each line by itself
    // would give 30.00, 30.00 and 30.01, a paisa too much.
    const std::vector<BillingBill> bills = {
        bill("b1", 1,
             {withProduct(saleLine(1, 33.33), "a", "A"), withProduct(saleLine(1, 33.33), "b", "B"),
              withProduct(saleLine(1, 33.34), "c", "C")},
             10)};
    const auto summary = BillingProfitabilityService::buildSummary({.bills = bills});
    ASSERT_EQ(summary.rows().size(), 3u);
    EXPECT_EQ(summary.rows()[0].revenue, 30.00);
    EXPECT_EQ(summary.rows()[1].revenue, 29.99);
    EXPECT_EQ(summary.rows()[2].revenue, 30.01);
    EXPECT_EQ(summary.revenue(), 90);

    // A line with its own allocation takes gross less that allocation.
    auto allocated = withProduct(saleLine(1, 100), "a", "A");
    // 100 - 12.345 = 87.655, which is rounded to 87.66 only after the subtraction.
    allocated.allocatedGrossAmount = 100;
    allocated.allocatedDiscountAmount = 12.345;
    const std::vector<BillingBill> withAllocation = {bill("b2", 2, {allocated}, 12.345)};
    EXPECT_EQ(
        BillingProfitabilityService::buildSummary({.bills = withAllocation}).rows()[0].revenue,
        87.66);
}

TEST(BillingProfitabilityServiceTest, NoRevenue) {
    BillingExpense rent;
    rent.amount = 40;
    const std::vector<BillingExpense> expenses = {rent};
    // Expenses without sales still give a loss of 40, but both percentages are 0 because there is
    // no revenue to divide by.
    const auto summary = BillingProfitabilityService::buildSummary({.expenses = expenses});
    EXPECT_TRUE(summary.rows().empty());
    EXPECT_EQ(summary.marginPercent(), 0);
    EXPECT_EQ(summary.netMarginPercent(), 0);
    EXPECT_EQ(summary.netProfit(), -40);
    EXPECT_EQ(BillingProfitabilityRow{}.marginPercent(), 0);
}

TEST(BillingProfitabilityServiceTest, ItemCostRules) {
    using S = BillingProfitabilityService;
    auto tea = product("tea", "Tea", 30);
    auto kitchen = product("k", "Dosa", 30);
    // This flag together with the type makes the cost unknown even though a price of 30 is set;
    // the padding and capitals of the type make no difference.
    kitchen.kotEnabled = true;
    kitchen.kotType = " KITCHEN ";
    auto unpriced = product("u", "Unpriced");
    // The map holds plain pointers to the local products, so they must outlive it, and a later
    // change to one of them would show through.
    S::ProductsById byId = {{"tea", &tea}, {"k", &kitchen}, {"u", &unpriced}};

    auto line = withProduct(saleLine(2, 50), "tea", "Tea");
    EXPECT_EQ(S::_itemCost(line, byId, &tea, 2), (S::ItemCostResult{60, true}));
    // The map does hold "tea", the id on this line, but the helper does not look it up: without a
    // product passed in, the cost is unknown.
    EXPECT_EQ(S::_itemCost(line, byId, nullptr, 2), (S::ItemCostResult{0, false}));
    EXPECT_EQ(S::_itemCost(line, byId, &kitchen, 2), (S::ItemCostResult{0, false}));
    EXPECT_EQ(S::_itemCost(line, byId, &unpriced, 2), (S::ItemCostResult{0, false}));
    line.stockDeductionPerUnit = 0;
    // A line that takes no stock costs nothing, so the cost is known to be 0 even though the
    // product has no price.
    EXPECT_EQ(S::_itemCost(line, byId, &unpriced, 2), (S::ItemCostResult{0, true}));
    line.stockDeductionPerUnit = 1.5;
    // 2 sold x 1.5 stock units x 30 = 90; the deduction on the line replaces the usual one for
    // one.
    EXPECT_EQ(S::_itemCost(line, byId, &tea, 2), (S::ItemCostResult{90, true}));
    // A line's own stock source wins over the product's.
    line.stockDeductionPerUnit.reset();
    // The padded id leads to the product without a price, so the result is unknown although tea
    // itself has one.
    line.stockSourceProductId = " u ";
    EXPECT_EQ(S::_itemCost(line, byId, &tea, 2), (S::ItemCostResult{0, false}));

    const auto frozen = soldWithDeduction("x", "X", 3, 10, 200);
    // Frozen deductions need no product at all, hence the null pointer. Of the frozen costs, 0 is
    // a known cost and a negative one is treated as unknown.
    EXPECT_EQ(S::_itemCost(frozen, byId, nullptr, 3), (S::ItemCostResult{150, true}));
    const auto free = soldWithDeduction("x", "X", 3, 10, 0);
    EXPECT_EQ(S::_itemCost(free, byId, nullptr, 3), (S::ItemCostResult{0, true}));
    const auto negative = soldWithDeduction("x", "X", 3, 10, -1);
    EXPECT_EQ(S::_itemCost(negative, byId, nullptr, 3), (S::ItemCostResult{0, false}));
}

TEST(BillingProfitabilityServiceTest, StockUnitsAndDeductions) {
    using S = BillingProfitabilityService;
    EXPECT_EQ(S::_convertStockQuantity("Grams", "KG", 250), 0.25);
    EXPECT_EQ(S::_convertStockQuantity("kgs", "gm", 1.5), 1500);
    EXPECT_EQ(S::_convertStockQuantity(" ML ", "millilitre", 30), 30);
    // This helper gives no value for ml to litre, while BillingInventoryUnits::convert does turn
    // litres into ml, so the two cannot be swapped without changing results.
    EXPECT_EQ(S::_convertStockQuantity("ml", "litre", 30), std::nullopt);
    EXPECT_EQ(S::_convertStockQuantity("gram", "ml", 30), std::nullopt);

    auto source = product("rice", "Rice", 400);
    source.packUnit = "kg";
    source.packSize = 5;
    auto loose = product("loose", "Rice Loose");
    loose.unit = "gram";
    loose.stockDeductionQuantity = 250;
    // 2 x 250 g = 0.5 kg, and divided by the 5 kg pack this is 0.1. The next check passes an
    // explicit deduction, which wins over the product's and is rounded to four decimals.
    EXPECT_EQ(S::_stockDeductionForSoldProduct(std::nullopt, loose, source, 2), 0.1);
    EXPECT_EQ(S::_stockDeductionForSoldProduct(0.12345, loose, source, 1), 0.1235);
    loose.unit = "plate";  // no conversion: 250 of the pack unit
    // 250 is taken as kg because "plate" cannot be converted, so the result is 250 / 5 = 50 packs.
    // With a pack size of 0 the division below is skipped and the 250 stays.
    EXPECT_EQ(S::_stockDeductionForSoldProduct(std::nullopt, loose, source, 1), 50);
    source.packSize = 0;
    EXPECT_EQ(S::_stockDeductionForSoldProduct(std::nullopt, loose, source, 1), 250);
    loose.stockDeductionQuantity = 0;
    // Without a deduction quantity one unit sold takes one stock unit, and this figure is returned
    // unrounded.
    EXPECT_EQ(S::_stockDeductionForSoldProduct(std::nullopt, loose, source, 1.23456), 1.23456);
}

TEST(BillingProfitabilityServiceTest, StockValuation) {
    auto stocked = product("a", "Apples", 20);
    stocked.counterStock = 10;
    stocked.godownStock = 5;
    auto unpriced = product("b", "banana");
    unpriced.counterStock = 3;
    auto owing = product("c", "Cherries", 2.5);
    // Negative stock is valued as it stands: -4 x 2.5 = -10, which lowers the totals instead of
    // being left out.
    owing.counterStock = -4;
    auto loose = product("d", "Dal", 10);
    // Loose, nonStock and kotEnabled products get no row, so the 100 units here and the 7 of Dosa
    // add nothing to the value.
    loose.stockMode = "loose";
    loose.counterStock = 100;
    auto service = product("e", "Delivery", 10);
    service.inventoryBehavior = BillingInventoryBehavior::nonStock;
    auto kitchen = product("f", "Dosa", 10);
    kitchen.kotEnabled = true;
    kitchen.counterStock = 7;
    auto other = product("g", "Another", 20);
    // 15 x 20 = 300 equals the total for Apples, 200 at the counter and 100 in the godown, so the
    // name has to decide between the two.
    other.godownStock = 15;
    const std::vector<BillingProduct> products = {stocked, unpriced, owing, loose,
                                                  service, kitchen,  other};

    const auto valuation = BillingProfitabilityService::buildStockValuation(products);
    std::vector<std::string> names;
    for (const auto& row : valuation.rows()) {
        names.push_back(row.product.name);
    }
    // Equal totals sort by lower-cased name.
    EXPECT_EQ(names, (std::vector<std::string>{"Another", "Apples", "banana", "Cherries"}));
    EXPECT_EQ(valuation.rows()[1].counterValue, 200);
    EXPECT_EQ(valuation.rows()[1].godownValue, 100);
    EXPECT_EQ(valuation.rows()[1].totalValue(), 300);
    EXPECT_EQ(valuation.rows()[2].counterValue, 0);
    // A product without a price keeps its row with a value of 0 and is counted as unknown, so a
    // reader can tell that the total is incomplete.
    EXPECT_FALSE(valuation.rows()[2].costKnown);
    EXPECT_EQ(valuation.rows()[3].counterValue, -10);
    EXPECT_EQ(valuation.counterValue(), 190);
    EXPECT_EQ(valuation.godownValue(), 400);
    EXPECT_EQ(valuation.totalValue(), 590);
    EXPECT_EQ(valuation.unknownCostProductCount(), 1);
}

}  // namespace
}  // namespace lumbrisk
