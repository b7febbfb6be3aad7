#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "billing/sales_adjustment_models.h"

#include "dashboard/dashboard_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::product;
using test::records;
using test::soldLine;

BillingProduct stocked(std::string id, std::string name, double counter, double price = 10) {
    BillingProduct p = product(std::move(id), std::move(name));
    p.counterStock = counter;
    p.salePrice = price;
    return p;
}

std::vector<std::string> names(const std::vector<const BillingProduct*>& rows) {
    std::vector<std::string> out;
    for (const auto* row : rows) {
        out.push_back(row->name);
    }
    return out;
}

TEST(PaymentSplitRules, AmountEntryAndTheUpiRest) {
    struct Case {
        const char* text;
        double amount;
    };
    for (const Case& c : std::vector<Case>{{"", 0},
                                           {"abc", 0},
                                           {" 12.345 ", 12.35},
                                           {"-1", -1},
                                           {"1e400", 0},
                                           {"1e2", 0},
                                           {"nan", 0},
                                           {"40", 40}}) {
        EXPECT_DOUBLE_EQ(PaymentSplitRules::_readAmountEntry(c.text), c.amount) << c.text;
    }
    EXPECT_DOUBLE_EQ(PaymentSplitRules::_upiPart(100, 0), 100);
    EXPECT_DOUBLE_EQ(PaymentSplitRules::_upiPart(100, 100), 0);
    EXPECT_DOUBLE_EQ(PaymentSplitRules::_upiPart(100, -1), 100);
    EXPECT_DOUBLE_EQ(PaymentSplitRules::_upiPart(100, 130), 0);
    EXPECT_TRUE(PaymentSplitRules::_isValidSplit(100, 100));
    EXPECT_FALSE(PaymentSplitRules::_isValidSplit(100, 100.01));
    EXPECT_FALSE(PaymentSplitRules::_isValidSplit(100, -1));
}

TEST(SalesReturnSelection, ChoicesStayWithinWhatRemainsOfEachLine) {
    BillingBillItem rice = soldLine("Rice", 2.5, 40);
    rice.unit = "kg";
    const BillingBill b = bill("b1", {rice, soldLine("Tea", 5), soldLine("Gone", 1)});
    BillingSalesReturn earlier;
    earlier.originalBillId = "b1";
    BillingSalesReturnItem back;
    back.originalLineIndex = 0;
    back.productId = rice.productId;
    back.productName = "Rice";
    back.unit = "kg";
    back.quantity = 1;
    back.rate = 40;
    back.allocatedGrossAmount = 40;
    BillingSalesReturnItem allTea = back;
    allTea.originalLineIndex = 1;
    allTea.productId = "p-Tea";
    allTea.productName = "Tea";
    allTea.unit = "pcs";
    allTea.quantity = 5;
    allTea.rate = 10;
    allTea.allocatedGrossAmount = 50;
    earlier.items = {back, allTea};
    earlier.subtotal = 90;
    earlier.total = 90;
    SalesReturnSelection selection(b, {1, 0, 1}, {earlier});

    EXPECT_EQ(selection.indices(), (std::vector<std::size_t>{0, 1}));
    EXPECT_DOUBLE_EQ(selection.available(0), 1.5);
    EXPECT_DOUBLE_EQ(selection.returned(0), 1);
    EXPECT_DOUBLE_EQ(selection.available(1), 0);
    EXPECT_DOUBLE_EQ(selection.availableTotal(), 1.5);
    EXPECT_TRUE(selection.selectedItems().empty());
    EXPECT_DOUBLE_EQ(selection.total(), 0);

    selection.increase(0);
    EXPECT_DOUBLE_EQ(selection.selected(0), 1);
    selection.increase(0);
    EXPECT_DOUBLE_EQ(selection.selected(0), 1.5);  // clamped to what is left
    selection.setQuantity(0, 0.5);
    selection.decrease(0);
    EXPECT_DOUBLE_EQ(selection.selected(0), 0);
    selection.setQuantity(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(selection.selected(0), 0);
    selection.takeAll(1);  // nothing left of the tea
    selection.takeAll(0);
    const auto items = selection.selectedItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0].quantity, 1.5);
    EXPECT_DOUBLE_EQ(selection.subtotal(), 60);
    EXPECT_DOUBLE_EQ(selection.total(), 60);
}

TEST(SalesExchangeSelection, EnteredQuantityIsStrictAndBounded) {
    struct Case {
        const char* text;
        std::int64_t quantity;
    };
    for (const Case& c : std::vector<Case>{{"0", 1},
                                           {"1", 1},
                                           {"999999", 999999},
                                           {"1000000", 999999},
                                           {"99999999999999999999999", 999999},
                                           {"-2", 1},
                                           {"-99999999999999999999999", 1},
                                           {" 7 ", 7},
                                           {"+3", 3},
                                           {"2.5", 1},
                                           {"1e3", 1},
                                           {"0x10", 1},
                                           {"abc", 1},
                                           {"-", 1},
                                           {"", 1}}) {
        EXPECT_EQ(SalesExchangeSelection::_enteredQuantity(c.text), c.quantity) << c.text;
    }
}

TEST(SalesExchangeSelection, AddsMergeAndEveryAddIsTestedAgainstCounterStock) {
    BillingProduct hidden = stocked("p3", "Soap hidden", 9);
    hidden.isSellable = false;
    hidden.barcode = "8901";
    SalesExchangeSelection selection(records<BillingProduct>(
        {stocked("p1", "tea", 5, 12), stocked("p2", "Biscuit", 100, 25.5), hidden}));
    EXPECT_EQ(names(selection.visibleProducts()), (std::vector<std::string>{"Biscuit", "tea"}));
    selection.setSearchText("8901");
    EXPECT_TRUE(selection.visibleProducts().empty());  // not sellable, also by its barcode
    SalesExchangeSelection::Outcome nothing = selection.add("1");
    EXPECT_EQ(nothing.message, std::string(SalesExchangeSelection::kNoProductText));
    selection.setSearchText("25.50");  // by the sale price
    EXPECT_EQ(names(selection.visibleProducts()), (std::vector<std::string>{"Biscuit"}));
    selection.setSearchText("");

    // Enter with nothing picked picks the highlighted row; the next adds it.
    selection.moveHighlight(-1);  // wraps to the last row
    EXPECT_EQ(selection.highlight(), 1u);
    EXPECT_TRUE(selection.add("4").pickedOnly);
    ASSERT_NE(selection.picked(), nullptr);
    EXPECT_EQ(selection.picked()->id, "p1");
    EXPECT_FALSE(selection.add("4").message);
    EXPECT_EQ(selection.picked(), nullptr);
    EXPECT_EQ(selection.highlight(), 0u);

    // Stock 5 with 4 taken: 2 more is refused with the planner's text, 1 passes.
    selection.pick(*selection.visibleProducts()[1]);
    const SalesExchangeSelection::Outcome refused = selection.add("2");
    ASSERT_TRUE(refused.message);
    EXPECT_NE(refused.message->find("needs"), std::string::npos) << *refused.message;
    EXPECT_NE(selection.picked(), nullptr);  // kept, so the quantity can be lowered
    EXPECT_FALSE(selection.add("1").message);
    ASSERT_EQ(selection.lines().size(), 1u);
    EXPECT_EQ(selection.lines()[0]->quantity(), 5);

    // Plus on a line at the stock is refused; minus lowers, and at 0 removes.
    EXPECT_TRUE(selection.changeQuantity(0, 1).message);
    EXPECT_EQ(selection.lines()[0]->quantity(), 5);
    EXPECT_TRUE(selection.changeQuantity(0, -1).changed);
    EXPECT_EQ(selection.lines()[0]->quantity(), 4);
    EXPECT_DOUBLE_EQ(selection.subtotal(), 48);
    const std::vector<BillingBillItem> stored = selection.storedLines();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(stored[0].quantity, 4);
    EXPECT_DOUBLE_EQ(stored[0].rate, 12);
    ASSERT_EQ(stored[0].stockDeductions.size(), 1u);
    EXPECT_EQ(stored[0].stockDeductions[0].sourceProductId, "p1");
    for (int i = 0; i < 4; ++i) {
        selection.changeQuantity(0, -1);
    }
    EXPECT_TRUE(selection.lines().empty());
}

TEST(SalesExchangeSelection, SearchChangesDropThePickButTheSameQueryKeepsIt) {
    SalesExchangeSelection selection(
        records<BillingProduct>({stocked("p1", "Tea", 5), stocked("p2", "Cake", 5)}));
    selection.setSearchText("tea");
    selection.pick(*selection.visibleProducts()[0]);
    selection.setSearchText("  TEA ");
    EXPECT_NE(selection.picked(), nullptr);
    selection.setSearchText("te");
    EXPECT_EQ(selection.picked(), nullptr);
    EXPECT_TRUE(selection.hasSearchOrPick());
    selection.clearSearch();
    EXPECT_FALSE(selection.hasSearchOrPick());
    selection.setCategory("Nope");
    EXPECT_EQ(selection.category(), "All");
}

TEST(SalesExchangeSelection, ItemKeyNamesEveryPartOfALine) {
    BillItemFields fields;
    fields.productId = " p1 ";
    fields.stockSourceProductId = "src";
    fields.productName = " Tea ";
    fields.unit = "PCS";
    fields.rate = 12.5;
    BillingFrozenStockDeduction d;
    d.sourceProductId = "src";
    d.stockQuantityPerSaleUnit = 0.25;
    fields.stockDeductions = {d};
    EXPECT_EQ(SalesExchangeSelection::_itemKey(*BillItem::create(fields, 1)),
              "p1|src|-1.00000000|tea|pcs|12.5000|src:0.25000000");
    fields.stockDeductionPerUnit = 2;
    fields.stockDeductions[0].stockQuantityPerSaleUnit = std::nan("");
    EXPECT_EQ(SalesExchangeSelection::_itemKey(*BillItem::create(fields, 1)),
              "p1|src|2.00000000|tea|pcs|12.5000|src:NaN");
}

}  // namespace
}  // namespace lumbrisk
