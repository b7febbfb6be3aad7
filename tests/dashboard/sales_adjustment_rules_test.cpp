#include <gtest/gtest.h>

#include "dashboard/sales_adjustment_rules.h"

#include "dashboard/dashboard_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::product;
using test::records;
using test::soldLine;

BillingFrozenStockDeduction frozen(std::string source, double perUnit) {
    BillingFrozenStockDeduction d;
    d.sourceProductId = std::move(source);
    d.stockQuantityPerSaleUnit = perUnit;
    return d;
}

BillingProduct stocked(std::string id, std::string name, double counter) {
    BillingProduct p = product(std::move(id), std::move(name));
    p.counterStock = counter;
    return p;
}

BillingProduct untracked(std::string id, std::string name) {
    BillingProduct p = product(std::move(id), std::move(name));
    p.inventoryBehavior = BillingInventoryBehavior::nonStock;
    return p;
}

TEST(SalesAdjustmentRules, ReturnableLinesNeedStockToGoBackTo) {
    BillingBillItem loose = soldLine("Rice loose", 2);
    loose.productId = "gone";
    loose.stockDeductions = {frozen("", 1), frozen("p-rice", 0.5)};
    BillingBillItem frozenBlank = soldLine("Blank", 1);
    frozenBlank.productId = "gone";
    frozenBlank.stockDeductions = {frozen("", 1), frozen("p-rice", 0)};
    BillingBillItem byName = soldLine("  SOAP ", 1);
    byName.productId = "old-id";
    const BillingBill b = bill("b1", {soldLine("Tea", 1), soldLine("Service", 1), loose,
                                      frozenBlank, byName, soldLine("Deleted", 1)});
    const auto products =
        records<BillingProduct>({stocked("p-Tea", "Tea", 5), untracked("p-Service", "Service"),
                                 stocked("p-rice", "Rice", 10), stocked("p-soap", "soap", 3)});
    EXPECT_EQ(SalesAdjustmentRules::_returnableStockItemsForBill(b, products),
              (std::vector<std::size_t>{0, 2, 4}));
}

TEST(SalesAdjustmentRules, RemainingQuantityCountsEarlierReturnsPerLine) {
    const BillingBill b = bill("b1", {soldLine("Tea", 3), soldLine("Cake", 2)});
    BillingSalesReturn earlier;
    earlier.originalBillId = "b1";
    BillingSalesReturnItem back;
    back.originalLineIndex = 0;
    back.productId = "p-Tea";
    back.productName = "Tea";
    back.quantity = 3;
    back.rate = 10;
    earlier.items = {back};
    const auto returns = records<BillingSalesReturn>({earlier});
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_remainingReturnableQuantity(b, {0, 1}, returns), 2);
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_remainingReturnableQuantity(b, {0}, returns), 0);
}

TEST(SalesAdjustmentRules, ReturnsPutCounterStockBackAndExchangesTakeItOut) {
    const auto products =
        records<BillingProduct>({stocked("p-rice", "Rice", 10), stocked("p-Tea", "Tea", 4),
                                 stocked("p-other", "Other", 1)});
    BillingSalesReturn record;
    BillingSalesReturnItem loose;
    loose.productId = "p-loose";
    loose.productName = "Rice loose";
    loose.quantity = 10;
    loose.stockDeductions = {frozen("p-rice", 0.03)};
    BillingSalesReturnItem tea;
    tea.productId = "p-Tea";
    tea.productName = "Tea";
    tea.quantity = 2;
    record.items = {loose, tea};
    record.exchangeItems = {soldLine("Tea", 5)};
    const auto after = SalesAdjustmentRules::_productsAfterSalesReturn(products, record);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_DOUBLE_EQ(after[0]->counterStock, 10 + 0.03 * 10);
    EXPECT_DOUBLE_EQ(after[1]->counterStock, 4 + 2 - 5);
    EXPECT_EQ(after[2], products[2]);  // untouched: the same record
    EXPECT_DOUBLE_EQ(after[0]->godownStock, 0);
}

TEST(SalesAdjustmentRules, OutstandingAfterReturnsNeverGoesBelowZero) {
    BillingBill b = test::creditBill("b1", "party", 500, 200);
    BillingSalesReturn a;
    a.originalBillId = " b1 ";
    a.total = 400;
    BillingSalesReturn zero;
    zero.originalBillId = "b1";
    zero.total = 0;
    BillingSalesReturn blank;
    blank.originalBillId = "  ";
    blank.total = 50;
    const auto totals = SalesAdjustmentRules::_salesReturnTotalByOriginalBillId(
        records<BillingSalesReturn>({a, zero, blank}));
    EXPECT_EQ(totals.size(), 1u);
    EXPECT_DOUBLE_EQ(totals.at("b1"), 400);
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_billOutstandingAfterReturns(b, totals), 0);
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_billOutstandingAfterReturns(b, {}), 300);
}

TEST(SalesAdjustmentRules, SettlementFiguresAndTexts) {
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_exchangeDifference(120, 100), 20);
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_exchangeDifference(0.3, 0.1 + 0.2), 0);
    EXPECT_EQ(SalesAdjustmentRules::_refundChoiceFor("cash", 30), (RefundChoice{"cash", 30, 0}));
    EXPECT_EQ(SalesAdjustmentRules::_refundChoiceFor("upi", 30), (RefundChoice{"upi", 0, 30}));
    EXPECT_EQ(SalesAdjustmentRules::_refundChoiceFor("credit_adjustment", 30),
              (RefundChoice{"credit_adjustment", 0, 0}));
    EXPECT_EQ(SalesAdjustmentRules::_receivedChoiceFor("upi", 20),
              (ExchangeSettlementChoice{"upi", 0, 0, 0, 20}));
    EXPECT_EQ(SalesAdjustmentRules::_exchangeNote("  torn ", ""), "Return: torn");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeNote("torn", "size M"),
              "Return: torn | Exchange: size M");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeNote(" ", " "), "");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeSavedText(7, 20),
              "Exchange saved for Bill #7. Received extra Rs 20.00.");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeSavedText(7, -30),
              "Exchange saved for Bill #7. Returned Rs 30.00.");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeSavedText(7, 0),
              "Exchange saved for Bill #7. No extra amount difference.");
}

}  // namespace
}  // namespace lumbrisk
