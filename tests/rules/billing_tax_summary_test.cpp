/*
 * Checks how bills, sales returns, purchases and purchase returns are added up into tax rows per
 * category and rate, tax rows per HSN code, and a net of output tax against input credit. Records
 * are built in memory, passed to buildSummary or buildNetSummary, and the rows compared with
 * amounts worked out by hand. Nothing is shared between tests. The sale lines carry tax-inclusive
 * rates, so 118 at 18 percent means 100 taxable and 18 tax.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rules/billing_tax_service.h"
#include "rules_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::purchaseLine;
using test::saleLine;
using test::withHsn;
using test::withSnapshot;

// The line is taken by value, so the caller's copy stays as it is. The amounts are stored as
// given, with no check against the line's rate.
BillingPurchaseItem withSnapshotPurchase(BillingPurchaseItem line, double taxable, double tax,
                                         double cess) {
    line.taxableValue = taxable;
    line.taxAmount = tax;
    line.cessAmount = cess;
    return line;
}

// Copies the product, HSN code and tax fields of the sold line, so that the return falls into the
// same rows as the sale. originalLineIndex is fixed at 0, so the line must be the first on its
// bill. Stored tax amounts are not carried over; 2 at 118 with 18 percent included has to be
// calculated as 200 and 36.
BillingSalesReturnItem returnOf(const BillingBillItem& line, double quantity) {
    BillingSalesReturnItem item;
    item.originalLineIndex = 0;
    item.productId = line.productId;
    item.productName = line.productName;
    item.quantity = quantity;
    item.rate = line.rate;
    item.hsnCode = line.hsnCode;
    item.taxCategory = line.taxCategory;
    item.taxRate = line.taxRate;
    item.cessRate = line.cessRate;
    item.taxIncluded = line.taxIncluded;
    return item;
}

BillingSalesReturn taxSalesReturn(std::string id, const BillingBill& original,
                                  std::vector<BillingSalesReturnItem> items) {
    BillingSalesReturn r;
    r.id = std::move(id);
    r.originalBillId = original.id;
    r.originalBillNumber = original.billNumber;
    double subtotal = 0;
    // The sum has to be finished before items is moved into the record below. Two pieces at 118
    // give 236, and total gets the same value, as no discount is applied.
    for (const auto& item : items) {
        subtotal += item.quantity * item.rate;
    }
    r.items = std::move(items);
    r.subtotal = subtotal;
    r.total = subtotal;
    return r;
}

TEST(BillingTaxSummaryTest, NoDocuments) {
    const auto net = BillingTaxService::buildNetSummary({});
    for (const auto* summary : {&net.sales(), &net.purchases()}) {
        EXPECT_TRUE(summary->categoryRows().empty());
        EXPECT_TRUE(summary->hsnRows().empty());
        EXPECT_EQ(summary->taxableValue(), 0);
        EXPECT_EQ(summary->totalTaxAmount(), 0);
        EXPECT_EQ(summary->itemCount(), 0);
        EXPECT_EQ(summary->taxedItemCount(), 0);
    }
    EXPECT_EQ(net.netTaxPayable(), 0);
    EXPECT_EQ(net.inputCreditBalance(), 0);
}

TEST(BillingTaxSummaryTest, OneCategoryRowTwoHsnRows) {
    const std::vector<BillingBill> bills = {bill("b1", 1,
                                                 {withHsn(saleLine(1, 118, "gst", 18), "1006"),
                                                  withHsn(saleLine(1, 59, "gst", 18), "  abc ")})};
    // 59 with 18 percent included is 50 plus 9, next to 100 plus 18 from the first line. The
    // shared category and rate merge them into one row of 150 and 27, while their different codes
    // keep two HSN rows.
    const auto summary = BillingTaxService::buildSummary(bills);
    ASSERT_EQ(summary.categoryRows().size(), 1u);
    EXPECT_EQ(summary.categoryRows()[0], (BillingTaxCategoryRow{"gst", 18, 0, 150, 27, 0, 1, 2}));
    ASSERT_EQ(summary.hsnRows().size(), 2u);
    EXPECT_EQ(summary.hsnRows()[0], (BillingTaxHsnRow{"1006", "gst", 18, 0, 100, 18, 0, 1}));
    EXPECT_EQ(summary.hsnRows()[1], (BillingTaxHsnRow{"ABC", "gst", 18, 0, 50, 9, 0, 1}));
    EXPECT_EQ(summary.hsnRows()[1].totalTaxAmount(), 9);
    EXPECT_EQ(summary.totalTaxAmount(), 27);
    EXPECT_EQ(summary.taxedItemCount(), 2);
}

TEST(BillingTaxSummaryTest, RowOrderAndItemCounts) {
    const std::vector<BillingBill> bills = {
        bill("b1", 1,
             {withHsn(saleLine(0.4, 10, "none"), "zeta"), withHsn(saleLine(2.5, 10, "vat", 5), ""),
              withHsn(saleLine(1, 10, "gst", 18), "9403"), withHsn(saleLine(1, 10, "gst", 5), "A1"),
              // Agrees with 18 to four decimals: joins that row, which keeps 18.
              withHsn(saleLine(1, 10, "gst", 18.00001), "9403")})};
    const auto summary = BillingTaxService::buildSummary(bills);

    std::vector<std::pair<std::string, double>> keys;
    for (const auto& row : summary.categoryRows()) {
        keys.emplace_back(row.category, row.taxRate);
    }
    // Rates rise within a category, and none comes after vat, so the categories are not in
    // alphabetical order.
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, double>>{
                        {"gst", 5}, {"gst", 18}, {"vat", 5}, {"none", 0}}));
    EXPECT_EQ(summary.categoryRows()[1].itemCount, 2);
    EXPECT_EQ(summary.categoryRows()[2].itemCount, 3);  // 2.5 counts 3
    EXPECT_EQ(summary.categoryRows()[3].itemCount, 1);  // 0.4 counts 1

    std::vector<std::string> labels;
    for (const auto& row : summary.hsnRows()) {
        labels.push_back(row.hsnCode);
    }
    // The empty code is shown as Unmapped and sorted by that label, and the two 9403 lines share
    // one row.
    EXPECT_EQ(labels, (std::vector<std::string>{"9403", "A1", "Unmapped", "ZETA"}));
    // 1 for 0.4, 3 for 2.5 and 1 for each of the other three lines.
    EXPECT_EQ(summary.itemCount(), 7);
    EXPECT_EQ(summary.taxedItemCount(), 6);  // the untaxed row is left out
}

TEST(BillingTaxSummaryTest, ReturnsSubtractAmountsAndAddDocumentsAndItems) {
    const auto line = saleLine(2, 118, "gst", 18);
    const std::vector<BillingBill> bills = {bill("b1", 1, {line})};
    auto whole = taxSalesReturn("r1", bills[0], {returnOf(line, 2)});
    // The exchanged item is a sale inside the return document: 112 at 12 percent adds 100 and 12
    // instead of subtracting them.
    auto exchangeLine = saleLine(1, 112, "gst", 12);
    whole.exchangeItems = {exchangeLine};
    whole.exchangeSubtotal = 112;
    whole.exchangeTotal = 112;
    const std::vector<BillingSalesReturn> returns = {whole};

    const auto summary = BillingTaxService::buildSummary(bills, returns);
    ASSERT_EQ(summary.categoryRows().size(), 2u);
    // gst 12 holds only the exchange document.
    EXPECT_EQ(summary.categoryRows()[0], (BillingTaxCategoryRow{"gst", 12, 0, 100, 12, 0, 1, 1}));
    // gst 18: the bill and its return cancel out, both documents count, and
    // the returned quantity counts again.
    EXPECT_EQ(summary.categoryRows()[1], (BillingTaxCategoryRow{"gst", 18, 0, 0, 0, 0, 2, 4}));
    // The gst 18 row has no tax left after netting, so its 4 items are not counted as taxed; only
    // the exchanged item remains.
    EXPECT_EQ(summary.taxedItemCount(), 1);
}

// A document counts once however many lines it has in the row, and an id
// that repeats counts once, next to its first use or far from it.
TEST(BillingTaxSummaryTest, DocumentsCountOncePerDistinctId) {
    const auto line = saleLine(1, 105, "gst", 5);
    const std::vector<BillingBill> bills = {bill("b1", 1, {line, line}), bill("b2", 2, {line}),
                                            bill("b1", 3, {line}), bill("b3", 4, {line}),
                                            bill("b3", 5, {line})};
    const auto summary = BillingTaxService::buildSummary(bills, std::vector<BillingSalesReturn>{});
    ASSERT_EQ(summary.categoryRows().size(), 1u);
    // b1, b2 and b3 make three documents, although five bills are passed. Items are not merged:
    // the first bill has two lines and the other four one each, which gives 6.
    EXPECT_EQ(summary.categoryRows()[0].billCount, 3);
    EXPECT_EQ(summary.categoryRows()[0].itemCount, 6);
}

TEST(BillingTaxSummaryTest, RowOfReturnsOnlyIsNegativeAndNotTaxed) {
    const auto original = bill("b0", 9, {saleLine(1, 105, "gst", 5)});
    // The original bill is not passed to buildSummary, so nothing offsets the return.
    const std::vector<BillingSalesReturn> returns = {
        taxSalesReturn("r1", original, {returnOf(original.items[0], 1)})};
    const auto summary = BillingTaxService::buildSummary(std::vector<BillingBill>{}, returns);
    ASSERT_EQ(summary.categoryRows().size(), 1u);
    EXPECT_EQ(summary.categoryRows()[0], (BillingTaxCategoryRow{"gst", 5, 0, -100, -5, 0, 1, 1}));
    EXPECT_EQ(summary.taxedItemCount(), 0);
    EXPECT_EQ(summary.totalTaxAmount(), -5);
}

TEST(BillingTaxSummaryTest, PurchasesStoredOrCalculatedAndNet) {
    BillingPurchase purchase;
    purchase.id = "pu1";
    purchase.items = {
        withSnapshotPurchase(purchaseLine(1, 1000, "gst", 18, 0, false), 1000, 180, 0),
        purchaseLine(1, 590, "gst", 18)};
    BillingPurchaseReturn purchaseReturn;
    purchaseReturn.id = "pr1";
    // taxIncluded is left at its default; the expected row needs 118 to be read as 100 plus 18.
    BillingPurchaseReturnItem back;
    back.quantity = 1;
    back.rate = 118;
    back.taxCategory = "gst";
    back.taxRate = 18;
    purchaseReturn.items = {back};

    const std::vector<BillingPurchase> purchases = {purchase};
    const std::vector<BillingPurchaseReturn> purchaseReturns = {purchaseReturn};
    const std::vector<BillingBill> bills = {bill("b1", 1, {saleLine(1, 118, "gst", 18)})};
    const auto net = BillingTaxService::buildNetSummary(
        {.bills = bills, .purchases = purchases, .purchaseReturns = purchaseReturns});

    ASSERT_EQ(net.purchases().categoryRows().size(), 1u);
    // 180 stored + 90 calculated (590 included) - 18 returned.
    EXPECT_EQ(net.purchases().categoryRows()[0],
              (BillingTaxCategoryRow{"gst", 18, 0, 1400, 252, 0, 2, 3}));
    EXPECT_EQ(net.outputTaxAmount(), 18);
    EXPECT_EQ(net.inputTaxCredit(), 252);
    // 18 of output tax less 252 of credit is below zero, so the payable amount stops at 0 and the
    // remaining 234 is reported as credit.
    EXPECT_EQ(net.netTaxPayable(), 0);
    EXPECT_EQ(net.inputCreditBalance(), 234);
}

TEST(BillingTaxSummaryTest, NetPayableAndCreditBalance) {
    const std::vector<BillingBill> sales = {
        bill("b1", 1, {withSnapshot(saleLine(1, 1100, "gst", 10), 1000, 100, 0)})};
    BillingPurchase purchase;
    purchase.id = "pu1";
    // 1150 with 15 percent included gives 1000 and 150, which is 50 more than the tax stored on
    // the sale.
    purchase.items = {purchaseLine(1, 1150, "gst", 15)};
    const std::vector<BillingPurchase> purchases = {purchase};

    const auto credit =
        BillingTaxService::buildNetSummary({.bills = sales, .purchases = purchases});
    EXPECT_EQ(credit.outputTaxAmount(), 100);
    EXPECT_EQ(credit.inputTaxCredit(), 150);
    EXPECT_EQ(credit.netTaxPayable(), 0);
    EXPECT_EQ(credit.inputCreditBalance(), 50);

    const auto payable = BillingTaxService::buildNetSummary({.bills = sales});
    EXPECT_EQ(payable.netTaxPayable(), 100);
    EXPECT_EQ(payable.inputCreditBalance(), 0);
}

}  // namespace
}  // namespace lumbrisk
