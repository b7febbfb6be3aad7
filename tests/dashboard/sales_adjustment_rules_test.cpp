/*
 * Checks the figures and texts behind a sales return or exchange, on small records built in
 * memory. The cases cover which bill lines can go back and how many units remain, what happens to
 * counter stock, how a return's value is divided between the bill's due and money paid back, and
 * the wording that is saved or shown. The rules take the bill, products and earlier returns as
 * arguments, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "dashboard/core/sales_adjustment_rules.h"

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

// The result holds indexes into the bill's lines, in bill order. A line qualifies through a
// stock-tracked product found by id or by name, or through a frozen deduction that names a listed
// product and a quantity above zero.
TEST(SalesAdjustmentRules, ReturnableLinesNeedStockToGoBackTo) {
    // Its own product is not in the list, so the second deduction alone makes it returnable; the
    // first names no source and must not end the search.
    BillingBillItem loose = soldLine("Rice loose", 2);
    loose.productId = "gone";
    loose.stockDeductions = {frozen("", 1), frozen("p-rice", 0.5)};
    BillingBillItem frozenBlank = soldLine("Blank", 1);
    frozenBlank.productId = "gone";
    frozenBlank.stockDeductions = {frozen("", 1), frozen("p-rice", 0)};
    // The id is not in the list, but the name matches soap once spaces are trimmed and case is
    // ignored.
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
    // p-loose is not among the products, so the deduction sends 10 * 0.03 = 0.3 back to p-rice.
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
    // The zero total and the blank bill id add no entry, and the padded id is stored trimmed.
    EXPECT_EQ(totals.size(), 1u);
    EXPECT_DOUBLE_EQ(totals.at("b1"), 400);
    // 300 is due and 400 came back, so the plain difference of -100 is held at 0.
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_billOutstandingAfterReturns(b, totals), 0);
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_billOutstandingAfterReturns(b, {}), 300);
}

// Stored returns read as they were written: what went back as money never
// also comes off the bill's due, and a credit adjustment pays nothing back,
// whatever refund amounts an older copy of it carries.
TEST(SalesAdjustmentRules, WhatAStoredReturnSettlesOfItsBill) {
    // For a plain return the settled part is the total less the refunds, held at 0: 100 - 10 -
    // 20.25 gives 69.75, and 50 - 60 gives 0. In credit_adjustment mode the refunds are read as 0
    // first, so 700 with 300 in cash still settles 700.
    const struct {
        const char* name;
        const char* mode;
        double total, cash, upi;
        bool exchange;
        double settled;
        double cashBack = -1, upiBack = -1;  // -1: the stored refund
    } cases[] = {
        {"credit adjustment", "credit_adjustment", 120.5, 0, 0, false, 120.5},
        {"cash refund of the whole return", "cash", 80, 80, 0, false, 0},
        {"UPI refund of the whole return", "upi", 80, 0, 80, false, 0},
        {"split refund of the whole return", "split", 80, 30, 50, false, 0},
        {"due settled, the rest in cash", "cash", 100, 40, 0, false, 60},
        {"due settled, the rest split", "split", 100, 10, 20.25, false, 69.75},
        {"no total", "credit_adjustment", 0, 0, 0, false, 0},
        {"refund above the total", "cash", 50, 60, 0, false, 0},
        {"an exchange", "none", 90, 0, 0, true, 0},
        {"an exchange refunding the difference", "cash", 90, 20, 0, true, 0},
        {"credit adjustment carrying a cash refund", "credit_adjustment", 700, 300, 0, false, 700,
         0, 0},
        {"credit adjustment carrying both refunds", "credit_adjustment", 80.25, 80.25, 5, false,
         80.25, 0, 0},
        // Goods of 70 given for 90: the 20 beyond them is set against the due.
        {"credit-adjusted exchange carrying a refund", "credit_adjustment", 90, 20, 0, true, 20, 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillingSalesReturn r;
        r.originalBillId = "b1";
        r.refundMode = c.mode;
        r.total = c.total;
        r.cashRefund = c.cash;
        r.upiRefund = c.upi;
        if (c.exchange) {
            r.exchangeItems = {soldLine("Tea", 1)};
            r.exchangeTotal = 70;
        }
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(r);
        EXPECT_DOUBLE_EQ(settlement.dueSettled, c.settled);
        // A negative expectation means the refund must come through as stored. An explicit 0 means
        // it must be dropped, so 0 cannot serve as the marker.
        EXPECT_DOUBLE_EQ(settlement.cashRefund, c.cashBack < 0 ? c.cash : c.cashBack);
        EXPECT_DOUBLE_EQ(settlement.upiRefund, c.upiBack < 0 ? c.upi : c.upiBack);
    }
}

// What of a new return on a credit bill goes back as money.
TEST(SalesAdjustmentRules, RefundBeyondTheDue) {
    BillingBill b = test::creditBill("b1", "party", 500, 200);  // 300 due
    // No refund amount is set, so the whole 100 comes off the due and leaves 200; a new return of
    // 250 then pays 50 back.
    BillingSalesReturn settledBefore;
    settledBefore.originalBillId = "b1";
    settledBefore.total = 100;
    BillingSalesReturn refundedBefore = settledBefore;
    refundedBefore.cashRefund = 100;  // money back: the due stays
    // Belongs to another bill and must not count: if it did, the due of b1 would fall to 200 and
    // its case would give 50 instead of 0.
    BillingSalesReturn otherBill = settledBefore;
    otherBill.originalBillId = "b2";
    // The refund is the new total less the smaller of the bill's remaining due and what the
    // borrower owes, never below 0. With 300 due but 120 owed, 250 - 120 = 130 goes back as money.
    const struct {
        const char* name;
        std::vector<BillingSalesReturn> earlier;
        double borrowerOwes, total, refund;
    } cases[] = {
        {"within the due", {}, 1000, 250, 0},
        {"exactly the due", {}, 1000, 300, 0},
        {"over the due", {}, 1000, 310.5, 10.5},
        {"after a return that settled part", {settledBefore}, 1000, 250, 50},
        {"after a return refunded in money", {refundedBefore, otherBill}, 1000, 250, 0},
        {"the borrower owes less than the bill", {}, 120, 250, 130},
        {"the borrower owes nothing", {}, 0, 250, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(
            SalesAdjustmentRules::_refundBeyondDue(b, c.earlier, c.borrowerOwes, c.total),
            c.refund);
    }
}

TEST(SalesAdjustmentRules, SettlementFiguresAndTexts) {
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_exchangeDifference(120, 100), 20);
    // In binary, 0.1 + 0.2 is slightly more than 0.3, and EXPECT_DOUBLE_EQ does not forgive a tiny
    // remainder next to 0, so the difference has to be rounded.
    EXPECT_DOUBLE_EQ(SalesAdjustmentRules::_exchangeDifference(0.3, 0.1 + 0.2), 0);
    EXPECT_EQ(SalesAdjustmentRules::_refundChoiceFor("cash", 30), (RefundChoice{"cash", 30, 0}));
    EXPECT_EQ(SalesAdjustmentRules::_refundChoiceFor("upi", 30), (RefundChoice{"upi", 0, 30}));
    EXPECT_EQ(SalesAdjustmentRules::_refundChoiceFor("credit_adjustment", 30),
              (RefundChoice{"credit_adjustment", 0, 0}));
    EXPECT_EQ(SalesAdjustmentRules::_receivedChoiceFor("upi", 20),
              (ExchangeSettlementChoice{"upi", 0, 0, 0, 20}));
    // Each part is trimmed, and a blank one goes together with its label and the separator, so two
    // blank notes give an empty text.
    EXPECT_EQ(SalesAdjustmentRules::_exchangeNote("  torn ", ""), "Return: torn");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeNote("torn", "size M"),
              "Return: torn | Exchange: size M");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeNote(" ", " "), "");
    // The sign picks the sentence, positive for money taken in and negative for money given back;
    // the amount is printed without its sign.
    EXPECT_EQ(SalesAdjustmentRules::_exchangeSavedText(7, 20),
              "Exchange saved for Bill #7. Received extra Rs 20.00.");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeSavedText(7, -30),
              "Exchange saved for Bill #7. Returned Rs 30.00.");
    EXPECT_EQ(SalesAdjustmentRules::_exchangeSavedText(7, 0),
              "Exchange saved for Bill #7. No extra amount difference.");
}

}  // namespace
}  // namespace lumbrisk
