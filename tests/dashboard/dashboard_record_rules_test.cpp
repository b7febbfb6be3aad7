/*
 * Checks the rules that turn dashboard entries into stored records, without a store or a window.
 * The static functions take records and an entry and return changed products, stock movements, a
 * built record or a refusal text. The tests follow one entry through several of these functions,
 * for example a transfer through its new stock, its printed rows and its movements. Functions that
 * can refuse return a variant or an optional, and the tests read the message or the record out of
 * it.
 */
#include "dashboard/core/dashboard_record_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/core/dashboard_product_logs.h"
#include "dashboard/core/purchase_table_entry.h"
#include "dashboard_test_records.h"

namespace lumbrisk {
namespace {

using test::product;
using test::records;
using R = DashboardRecordRules;
using Logs = DashboardProductLogs;

// The number is held by a shared_ptr because std::function copies its callable: copies of one
// generator keep counting together. Each call of idCounter starts again at m1.
R::NewId idCounter() {
    auto next = std::make_shared<int>(0);
    return [next] { return "m" + std::to_string(++*next); };
}

// The unit is "box" so that a test can tell it from the stored product's unit. A taxable value of
// 0 leaves the rate as the unit cost.
BillingPurchaseItem purchaseLine(std::string productId, double quantity, double rate,
                                 double taxableValue = 0) {
    BillingPurchaseItem line;
    line.productId = std::move(productId);
    line.productName = "Line " + line.productId;
    line.unit = "box";
    line.quantity = quantity;
    line.rate = rate;
    line.taxableValue = taxableValue;
    return line;
}

// ---- Product log texts

TEST(DashboardProductLogsTest, ActionsFollowPricesAsWrittenWithTwoDecimals) {
    BillingProduct before = product("p1", "Tea");
    before.salePrice = 12;
    BillingProduct same = before;
    same.category = "Drinks";
    // 12.001 and 12 both read 12.00, so this counts as an edit and not as a price change.
    BillingProduct hiddenChange = before;
    hiddenChange.salePrice = 12.001;
    BillingProduct sale = before;
    sale.salePrice = 12.5;
    BillingProduct purchase = before;
    purchase.purchasePrice = 10;
    // A null previous product marks a new one.
    EXPECT_EQ(Logs::_productLogAction(nullptr, before), "added");
    EXPECT_EQ(Logs::_productLogAction(&before, same), "edited");
    EXPECT_EQ(Logs::_productLogAction(&before, hiddenChange), "edited");
    EXPECT_EQ(Logs::_productLogAction(&before, sale), "price_changed");
    EXPECT_EQ(Logs::_productLogAction(&before, purchase), "price_changed");
}

TEST(DashboardProductLogsTest, EditDetailsNameEachVisibleChangeInOrder) {
    BillingProduct before = product("p1", "Tea");
    before.salePrice = 12;
    before.kotType = "Bar";  // KOT off: the type does not show
    EXPECT_EQ(Logs::_editedProductLogDetails(before, before),
              "Saved product without visible field changes.");

    // With KOT switched off on both sides, a different kotType changes nothing that the log would
    // show.
    BillingProduct typeOnly = before;
    typeOnly.kotType = "Kitchen";
    EXPECT_EQ(Logs::_editedProductLogDetails(before, typeOnly),
              "Saved product without visible field changes.");

    BillingProduct priced = before;
    priced.purchasePrice = 10;
    // An unset price is written as "Not set" instead of Rs 0.00.
    EXPECT_EQ(Logs::_editedProductLogDetails(before, priced), "Purchase rate: Not set -> Rs 10.00");

    // The barcode is logged without its spaces, so " 89 01 " reads 8901. Switching KOT on brings
    // up the type "Bar" that was stored all along, which is why the text goes from Off to Bar.
    BillingProduct after = before;
    after.name = "Masala Tea";
    after.barcode = " 89 01 ";
    after.salePrice = 15;
    after.kotEnabled = true;
    after.tokenEnabled = true;
    EXPECT_EQ(Logs::_editedProductLogDetails(before, after),
              "Name: Tea -> Masala Tea | Barcode: Not set -> 8901 | Rate: Rs 12.00 -> Rs 15.00 | "
              "KOT: Off -> Bar | Token: Off -> On");
}

TEST(DashboardProductLogsTest, NewAndDeletedDetails) {
    BillingProduct rice = product("p1", "Rice");
    rice.category = "Grain";
    rice.salePrice = 52.5;
    // 3.004 is logged as "3" while 10.5 is logged as "10.50": the decimals disappear when the
    // quantity rounds to a whole number.
    rice.counterStock = 3.004;
    rice.godownStock = 10.5;
    EXPECT_EQ(Logs::_newProductLogDetails(rice),
              "Created Rice | Category Grain | Rate Rs 52.50 | Pack");
    EXPECT_EQ(Logs::_deletedProductLogDetails(rice),
              "Deleted Rice | Category Grain | Rate Rs 52.50 | Counter 3 | Godown 10.50");
    // "Loose" takes the place of "Pack", and the barcode part appears only now that there are
    // codes. 111 is both barcode and alias but is listed once.
    rice.stockMode = "loose";
    rice.barcode = "111";
    rice.barcodeAliases = {"222", "111"};
    EXPECT_EQ(Logs::_newProductLogDetails(rice),
              "Created Rice | Category Grain | Rate Rs 52.50 | Loose | Barcodes 111, 222");
    EXPECT_EQ(Logs::_importedProductLogDetails(4), "Imported 4 billing products with full data.");
}

TEST(DashboardProductLogsTest, APackThatOthersDrawOnIsNotDeleted) {
    std::vector<BillingProduct> products = {product("pack", "Whisky 750")};
    // Five users exceed the three names that the message spells out, which leaves 5 - 3 = 2 for
    // "and 2 more".
    for (int i = 1; i <= 5; ++i) {
        BillingProduct loose = product("l" + std::to_string(i), "Peg " + std::to_string(i));
        loose.stockMode = "loose";
        loose.stockSourceProductId = "pack";
        products.push_back(loose);
    }
    EXPECT_EQ(
        Logs::_productDeleteBlockedMessage("pack", products),
        "Cannot delete this ingredient. Remove it from Peg 1, Peg 2, Peg 3 and 2 more first.");

    // Being a component of a recipe blocks the deletion just like being the source of a loose
    // product.
    BillingProduct curry = product("c", "Curry");
    curry.recipeComponents = {BillingRecipeComponent{"onion", 0.1, "kg"}};
    const std::vector<BillingProduct> kitchen = {product("onion", "Onion"), curry};
    EXPECT_EQ(Logs::_productDeleteBlockedMessage("onion", kitchen),
              "Cannot delete this ingredient. Remove it from Curry first.");
    // Curry uses the onion but nothing uses Curry, so no message comes back and it may be deleted.
    EXPECT_EQ(Logs::_productDeleteBlockedMessage("c", kitchen), std::nullopt);
}

// ---- Purchases

TEST(DashboardRecordRulesTest, APurchaseAddsStockAtItsLocationAndPricesAtTheLastLine) {
    BillingProduct soap = product("soap", "Soap");
    soap.unit = "pcs";
    soap.counterStock = 1;
    soap.godownStock = 2;
    const auto products = records<BillingProduct>({soap, product("oil", "Oil")});

    BillingPurchase purchase;
    purchase.id = "buy1";
    purchase.date = Timestamp::local(2026, 3, 10, 9, 0);
    // The first line costs 250 / 10 = 25 per piece by its taxable value, not its rate of 30. The
    // second has no taxable value and costs its rate, 7. Both lines name the same product, so
    // their quantities have to add up while the last cost wins.
    purchase.items = {purchaseLine("soap", 10, 30, 250), purchaseLine("soap", 4, 7)};

    // Both lines bring 14 pieces: the godown goes from 2 to 16 or the counter from 1 to 15. The
    // location "purchase" raises neither, yet the purchase price is updated all the same.
    const struct {
        const char* location;
        double counter;
        double godown;
    } cases[] = {{"godown", 1, 16}, {"counter", 15, 2}, {"purchase", 1, 2}};
    for (const auto& c : cases) {
        purchase.stockLocation = c.location;
        const auto after = R::_productsAfterPurchase(products, purchase);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0]->counterStock, c.counter) << c.location;
        EXPECT_EQ(after[0]->godownStock, c.godown) << c.location;
        // The second line's unit cost (no taxable value: its rate).
        EXPECT_EQ(after[0]->purchasePrice, 7.0) << c.location;
        EXPECT_EQ(after[1], products[1]) << "an untouched product keeps its record";
    }

    purchase.items = {purchaseLine("soap", 10, 30, 250)};
    EXPECT_EQ(R::_productsAfterPurchase(products, purchase)[0]->purchasePrice, 25.0);

    purchase.stockLocation = "godown";
    // No product has the id "gone", but its line still gets a movement, so the history shows
    // everything that was bought.
    purchase.items = {purchaseLine("soap", 10, 30), purchaseLine("gone", 1, 5)};
    const auto movements = R::_purchaseStockMovements(purchase, products, idCounter());
    ASSERT_EQ(movements.size(), 2u);
    EXPECT_EQ(movements[0].id, "m1");
    EXPECT_EQ(movements[0].unit, "pcs") << "the stored product's unit";
    EXPECT_EQ(movements[1].unit, "box") << "the line's unit without a product";
    EXPECT_EQ(movements[0].fromLocation, "purchase");
    EXPECT_EQ(movements[0].toLocation, "godown");
    EXPECT_EQ(movements[0].reason, "Purchase #buy1");
    EXPECT_EQ(movements[0].date, purchase.date);
}

TEST(DashboardRecordRulesTest, PaymentLabels) {
    BillingPurchase purchase;
    // The total is 2 * 50 = 100, and the credit labels are judged against it: 100 is paid, 40 is
    // part and 0 is plain credit. An unknown mode such as "cheque" reads as Cash.
    purchase.items = {purchaseLine("a", 2, 50)};
    const struct {
        const char* mode;
        double paid;
        const char* label;
    } cases[] = {{"credit", 100, "Credit paid"}, {"credit", 40, "Part credit"},
                 {"credit", 0, "Credit"},        {"upi", 100, "UPI"},
                 {"cash", 100, "Cash"},          {"cheque", 0, "Cash"}};
    for (const auto& c : cases) {
        purchase.paymentMode = c.mode;
        purchase.paidAmount = c.paid;
        EXPECT_EQ(R::_purchasePaymentLabel(purchase), c.label) << c.mode << " " << c.paid;
    }
}

// ---- Transfers

TEST(DashboardRecordRulesTest, TransfersTakeOnlyTrackedStockProducts) {
    // Four products, of which only rice may be transferred: the others are loose, prepared through
    // a Kitchen KOT, or kept out of stock by their behaviour.
    BillingProduct rice = product("rice", "Rice");
    rice.unit = "kg";
    BillingProduct peg = product("peg", "Peg");
    peg.stockMode = "loose";
    BillingProduct curry = product("curry", "Curry");
    curry.kotEnabled = true;
    curry.kotType = "Kitchen";
    BillingProduct service = product("svc", "Ironing");
    service.inventoryBehavior = BillingInventoryBehavior::nonStock;
    const auto products = records<BillingProduct>({rice, peg, curry, service});
    const Timestamp at = Timestamp::local(2026, 3, 10, 9, 0);

    // The product id is set separately from the name, so a line can match by one and miss by the
    // other.
    const auto line = [](std::string id, std::string name, std::string unit, double quantity) {
        BillingBillItem item = test::soldLine(std::move(name), quantity);
        item.productId = std::move(id);
        item.unit = std::move(unit);
        return item;
    };
    // The result holds either the transfer or a refusal text. std::get throws if it is the other
    // one, which fails the test.
    EXPECT_EQ(std::get<std::string>(R::_buildGtcTransfer("t", at, {}, products)),
              "Add at least one GTC item first.");
    // By id, else by name and unit.
    const auto built = R::_buildGtcTransfer(
        "t", at, {line("x", "  RICE ", "kg", 2), line("rice", "", "", 1)}, products);
    const auto& transfer = std::get<BillingGtcTransfer>(built);
    // The first line has an unknown id and is found by "  RICE " and "kg"; the second has nothing
    // but its id. The transfer takes id, name and unit from the stored product and not from the
    // line.
    ASSERT_EQ(transfer.items.size(), 2u);
    EXPECT_EQ(transfer.items[0].productId, "rice");
    EXPECT_EQ(transfer.items[0].productName, "Rice");
    EXPECT_EQ(transfer.items[0].unit, "kg");
    EXPECT_EQ(transfer.date, at);
    // The name alone is not enough: Rice is stocked in kg, so a line in pcs finds no product.
    EXPECT_EQ(std::get<std::string>(
                  R::_buildGtcTransfer("t", at, {line("x", "Rice", "pcs", 2)}, products)),
              "GTC item \"Rice\" is not a product.");
    for (const char* id : {"peg", "curry", "svc"}) {
        const auto refused =
            std::get<std::string>(R::_buildGtcTransfer("t", at, {line(id, "", "", 1)}, products));
        // rfind with position 0 can only match at the start, so this tests the beginning of the
        // message and leaves the rest of it open.
        EXPECT_EQ(refused.rfind("Use stock product for GTC: ", 0), 0u) << id;
    }
}

TEST(DashboardRecordRulesTest, ATransferBeyondTheGodownLeavesItNegativeAndSumsItsLines) {
    BillingProduct whisky = product("w", "Whisky");
    whisky.unit = "ml";
    whisky.packSize = 750;
    whisky.packUnit = "ml";
    whisky.godownStock = 3;
    whisky.counterStock = 1;
    const auto products = records<BillingProduct>({whisky, product("soap", "Soap")});
    BillingGtcTransfer transfer;
    transfer.id = "g1";
    // The same product stands on two lines with an unknown one between them, so adding up by
    // product must not depend on the lines being neighbours.
    transfer.items = {BillingGtcItem{"w", "Whisky", "ml", 2},
                      BillingGtcItem{"gone", "Old", "pcs", 1.5},
                      BillingGtcItem{"w", "Whisky", "ml", 2}};

    const auto after = R::_productsAfterGtc(products, transfer);
    // 3 - 2 - 2 = -1. A transfer larger than the recorded godown stock is not cut down or refused,
    // and the counter receives the full 4.
    EXPECT_EQ(after[0]->godownStock, -1);
    EXPECT_EQ(after[0]->counterStock, 5);
    EXPECT_EQ(after[1], products[1]);

    const auto rows = R::_gtcStockPrintRows(transfer, products);
    // The slip has one row per product, holding the stock before, the quantity moved and the stock
    // after. A product that is not stored has dashes for both stock figures but keeps its
    // quantity.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (BillingGtcStockPrintRow{"Whisky", "ml", "3", "4", "-1"}));
    EXPECT_EQ(rows[1], (BillingGtcStockPrintRow{"Old", "pcs", "-", "1.50", "-"}));

    const auto movements = R::_gtcStockMovements(transfer, idCounter());
    // Movements are not merged: three lines give three of them, where the slip has two rows.
    ASSERT_EQ(movements.size(), 3u);
    EXPECT_EQ(movements[2].fromLocation, "godown");
    EXPECT_EQ(movements[2].toLocation, "counter");
    EXPECT_EQ(movements[2].reason, "GTC #g1");
}

// ---- Purchase returns

TEST(DashboardRecordRulesTest, PurchaseReturnsTestTheirLocationWithTheTolerance) {
    BillingProduct oil = product("oil", "Oil");
    BillingPurchaseReturn back;
    back.id = "r1";
    BillingPurchaseReturnItem item;
    item.productId = "oil";
    item.productName = "Oil";
    item.quantity = 5;
    back.items = {item};

    // 4.99995 is only 0.00005 short of the 5 to be returned and passes; 4.9 is refused. The other
    // location always holds a different amount, so testing the wrong one would show up.
    const struct {
        const char* location;
        double counter;
        double godown;
        std::optional<std::string> refusal;
    } cases[] = {
        {"counter", 4.99995, 100, std::nullopt},
        {"counter", 4.9, 100, "Oil has only 4.90 stock available for return."},
        {"godown", 100, 4.9, "Oil has only 4.90 stock available for return."},
        {"godown", 0, 5, std::nullopt},
        // Stock that entered neither place is neither tested nor lowered.
        {"purchase", 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        oil.counterStock = c.counter;
        oil.godownStock = c.godown;
        back.stockLocation = c.location;
        const auto products = records<BillingProduct>({oil});
        EXPECT_EQ(R::_purchaseReturnStockShortage(back, products), c.refusal) << c.location;
        // A refused return would not be applied, so there is no resulting stock to check.
        if (c.refusal) {
            continue;
        }
        const auto after = R::_productsAfterPurchaseReturn(products, back);
        const bool counter = std::string(c.location) == "counter";
        const bool godown = std::string(c.location) == "godown";
        EXPECT_DOUBLE_EQ(after[0]->counterStock, c.counter - (counter ? 5 : 0)) << c.location;
        EXPECT_DOUBLE_EQ(after[0]->godownStock, c.godown - (godown ? 5 : 0)) << c.location;
        // A return from "purchase" changes no stock and therefore yields no movement, while the
        // other two yield one for their single item.
        EXPECT_EQ(R::_purchaseReturnStockMovements(back, idCounter()).size(),
                  counter || godown ? 1u : 0u);
    }
}

// ---- Supplier payments and borrowers

TEST(DashboardRecordRulesTest, ASupplierPaymentRetriedOnAnotherDayIsTheSameSubmission) {
    BillingSupplierPayment stored;
    stored.id = "pay1";
    stored.date = Timestamp::local(2026, 3, 9, 18, 0);
    stored.supplierId = "s1";
    stored.amount = 500;
    stored.note = "March";
    stored.invoiceAllocations = {{"buy1", 300}, {"buy2", 200}};

    // Only the date and the order of the allocations differ from the stored payment, and neither
    // makes it a different submission.
    BillingSupplierPayment retry = stored;
    retry.date = Timestamp::local(2026, 3, 10, 9, 0);
    retry.invoiceAllocations = {{"buy2", 200}, {"buy1", 300}};
    EXPECT_TRUE(R::_sameSupplierPaymentSubmission(stored, retry));

    // Each variation starts again from retry and changes one thing: the amount, one of the
    // invoices paid, or the payment mode. Any of them makes it another payment.
    BillingSupplierPayment other = retry;
    other.amount = 400;
    EXPECT_FALSE(R::_sameSupplierPaymentSubmission(stored, other));
    other = retry;
    other.invoiceAllocations = {{"buy1", 300}, {"buy3", 200}};
    EXPECT_FALSE(R::_sameSupplierPaymentSubmission(stored, other));
    other = retry;
    other.paymentMode = "upi";
    EXPECT_FALSE(R::_sameSupplierPaymentSubmission(stored, other));
}

TEST(DashboardRecordRulesTest, CollectableBorrowersOweSomethingLargestFirst) {
    // Asha's bill leaves nothing owing and the supplier is no borrower, so neither is offered
    // although both have a bill.
    BillingParty a{"a", "Asha", "", "borrower"};
    BillingParty b{"b", "Babu", "", "borrower"};
    BillingParty c{"c", "Chitra", "", "borrower"};
    BillingParty s{"s", "Supplier", "", "supplier"};
    BillingStoreSnapshot snapshot;
    snapshot.parties = records<BillingParty>({a, b, c, s});
    snapshot.bills =
        records<BillingBill>({test::creditBill("1", "a", 100, 100), test::creditBill("2", "b", 50),
                              test::creditBill("3", "c", 80), test::creditBill("4", "s", 70)});
    // The amounts owed are taken from the index, so it has to be built from the same snapshot as
    // the parties.
    const auto index = BillingDashboardIndex::fromStore(snapshot);
    const auto options = R::_collectableBorrowers(snapshot.parties, index);
    ASSERT_EQ(options.size(), 2u);
    // Chitra comes before Babu because 80 is more than 50, against the order in which the parties
    // are listed.
    EXPECT_EQ(options[0], (BorrowerCollectionOption{c, 80}));
    EXPECT_EQ(options[1], (BorrowerCollectionOption{b, 50}));
}

// ---- The purchase table

TEST(PurchaseTableEntryTest, LinesAreNumberedAfterThePurchaseAndCarryTheirTax) {
    BillingBillItem tea = test::soldLine("Tea", 2, 100);
    tea.taxCategory = "gst";
    tea.taxRate = 5;
    // The tax comes on top of the rate: 2 * 100 = 200 taxable, 5 percent of it is 10, and with the
    // untaxed 3 * 10 = 30 the total is 240.
    tea.taxIncluded = false;
    const auto items =
        PurchaseTableEntry::_purchaseItemsFromDraft("buy7", {tea, test::soldLine("Bun", 3, 10)});
    ASSERT_EQ(items.size(), 2u);
    // Line ids are the purchase id and the position counted from zero, so building the same draft
    // again gives the same ids.
    EXPECT_EQ(items[0].lineId, "buy7-0");
    EXPECT_EQ(items[1].lineId, "buy7-1");
    EXPECT_EQ(items[0].taxCategory, "gst");
    EXPECT_DOUBLE_EQ(items[0].taxableValue, 200);
    EXPECT_DOUBLE_EQ(items[0].taxAmount, 10);
    EXPECT_DOUBLE_EQ(PurchaseTableEntry::_purchaseTotal(items), 240);
}

TEST(PurchaseTableEntryTest, SavingRefusesBeforeTheDashboardIsAsked) {
    const BillingParty supplier{"s1", "Metro", "", "supplier"};
    PurchaseTableFields fields;
    fields.purchaseId = "buy1";
    fields.date = Timestamp::local(2026, 3, 10, 14, 5);
    fields.supplier = supplier;
    fields.hasSuppliers = true;
    const std::vector<BillingBillItem> lines = {test::soldLine("Tea", 2, 50)};

    // An empty string stands for a purchase that was built. Both arguments are copies or read
    // only, so a case can change its fields without affecting the next.
    const auto refusal = [&](PurchaseTableFields f, std::vector<BillingBillItem> l) {
        const auto built = PurchaseTableEntry::_buildPurchase(f, l);
        return std::holds_alternative<std::string>(built) ? std::get<std::string>(built)
                                                          : std::string();
    };
    EXPECT_EQ(refusal(fields, {}), "Add at least one purchase item first.");
    // A missing supplier has two messages: choose one if there are suppliers, or add one first if
    // there are none.
    PurchaseTableFields none = fields;
    none.supplier.reset();
    EXPECT_EQ(refusal(none, lines), "Select a supplier before saving the purchase.");
    none.hasSuppliers = false;
    EXPECT_EQ(refusal(none, lines), "Add at least one supplier in Parties & Ledgers first.");

    PurchaseTableFields credit = fields;
    credit.paymentMode = "credit";
    // The total is 2 * 50 = 100, and both bounds are included: empty text counts as 0 and 100 is
    // accepted, but 100.01 is not. Only plain decimal text is read, so "1e1" and "1,0" are refused
    // even though a looser parser would make a number within the range out of them.
    const struct {
        const char* paidNow;
        std::optional<double> paid;
    } cases[] = {{"", 0.0},
                 {"  40 ", 40.0},
                 {"100", 100.0},
                 {"100.01", std::nullopt},
                 {"-1", std::nullopt},
                 {"forty", std::nullopt},
                 {"2oo", std::nullopt},
                 {"1e1", std::nullopt},
                 {"1,0", std::nullopt},
                 {"1000000000", std::nullopt}};
    for (const auto& c : cases) {
        credit.paidNowText = c.paidNow;
        const auto built = PurchaseTableEntry::_buildPurchase(credit, lines);
        // An empty expectation means a refusal, and there is then no purchase whose paid amount
        // could be read.
        if (!c.paid) {
            EXPECT_EQ(std::get<std::string>(built),
                      "Paid amount must be between zero and the purchase total.")
                << c.paidNow;
            continue;
        }
        EXPECT_EQ(std::get<BillingPurchase>(built).paidAmount, *c.paid) << c.paidNow;
    }

    // No payment mode is set here, so the default applies and the whole 2 * 50 = 100 counts as
    // paid. Invoice number and note lose their outer spaces, and the invoice date drops the time
    // 14:05.
    fields.invoiceText = "  INV 9 ";
    fields.noteText = " fresh ";
    const auto purchase =
        std::get<BillingPurchase>(PurchaseTableEntry::_buildPurchase(fields, lines));
    EXPECT_EQ(purchase.paidAmount, 100) << "paid in full unless on credit";
    EXPECT_EQ(purchase.invoiceNumber, "INV 9");
    EXPECT_EQ(purchase.note, "fresh");
    EXPECT_EQ(purchase.invoiceDate, Timestamp::local(2026, 3, 10));
    EXPECT_EQ(purchase.supplierName, "Metro");
    EXPECT_EQ(purchase.items[0].lineId, "buy1-0");
}

TEST(PurchaseTableEntryTest, DetailsSubtitleShowsTheDue) {
    // 100 - 30 = 70. Text that is no amount counts as nothing paid and leaves the full 100 due,
    // while a mode other than credit owes nothing whatever the text says.
    EXPECT_EQ(PurchaseTableEntry::_dueAmount("credit", "30", 100), 70);
    EXPECT_EQ(PurchaseTableEntry::_dueAmount("credit", "x", 100), 100);
    EXPECT_EQ(PurchaseTableEntry::_dueAmount("cash", "30", 100), 0);
    EXPECT_EQ(PurchaseTableEntry::_detailsSubtitle(
                  std::nullopt, "credit", PurchaseTableEntry::_dueText("credit", "30", 100)),
              "Select supplier \u2022 credit \u2022 Due Rs 70.00");
    EXPECT_EQ(
        PurchaseTableEntry::_detailsSubtitle(BillingParty{"s", "Metro", "", "supplier"}, "cash",
                                             PurchaseTableEntry::_dueText("cash", "x", 100)),
        "Metro \u2022 cash \u2022 Due Rs 0.00");
    // A paid-now text that is no amount owes no figure worked out as 0.
    EXPECT_EQ(PurchaseTableEntry::_dueText("credit", "2oo", 100), "Enter a valid amount");
}

TEST(PurchaseTableEntryTest, TheBulkTotalDialogStartsFromTheLine) {
    BillingPurchaseItem line;
    line.quantity = 200;
    line.rate = 150;
    line.taxRate = 5;
    line.taxCategory = "gst";
    line.taxIncluded = false;
    PurchaseLineDetailsStart start = PurchaseTableEntry::_lineDetailsStart(line);
    EXPECT_EQ(start.quantity, "200");
    // A whole quantity is shown without decimals, but rates and percentages keep one even when
    // whole, so 150 becomes "150.0".
    EXPECT_EQ(start.rate, "150.0");
    EXPECT_EQ(start.tax, "5.0");
    EXPECT_EQ(start.cess, "0.0");
    EXPECT_EQ(start.category, "gst");
    EXPECT_FALSE(start.included);
    line.quantity = 2.5;
    // A category that the dialog does not offer starts as "none".
    line.taxCategory = "sales";
    start = PurchaseTableEntry::_lineDetailsStart(line);
    EXPECT_EQ(start.quantity, "2.5");
    EXPECT_EQ(start.category, "none");
}

TEST(PurchaseTableEntryTest, TheBulkTotalDialogAcceptsWholeQuantitiesPositiveCostsAndPercentages) {
    BillingPurchaseItem line;
    line.lineId = "old";
    line.productId = "w";
    line.productName = "Whisky";
    line.unit = "bottle";
    line.hsnCode = "2208";
    // Quantities must be whole numbers from 1 to 999999 without a leading zero, so "012" fails.
    // The cost must be above zero, and a percentage lies between 0 and 100. With the category
    // "none" the tax and cess texts are not read, so even "x" and "-9" are accepted.
    const struct {
        const char* quantity;
        const char* rate;
        const char* category;
        const char* tax;
        const char* cess;
        bool accepted;
    } cases[] = {
        {"200", "150", "gst", "18", "0", true},
        {"999999", "1", "vat", "100", "0", true},
        {"2.5", "150", "gst", "18", "0", false},
        {"0", "150", "gst", "18", "0", false},
        {"1000000", "1", "gst", "0", "0", false},
        {"012", "1", "gst", "0", "0", false},
        {"2", "0", "gst", "0", "0", false},
        {"2", "", "gst", "0", "0", false},
        {"2", "5", "gst", "100.5", "0", false},
        {"2", "5", "gst", "-1", "0", false},
        {"2", "5", "gst", "5", "x", false},
        {"2", "5", "none", "x", "-9", true},
        // A cost beyond the money bound is no cost.
        {"2", "999999999.99", "none", "", "", true},
        {"2", "1e20", "none", "", "", false},
    };
    for (const auto& c : cases) {
        const auto applied = PurchaseTableEntry::_applyLineDetails(
            line, c.quantity, c.rate, c.category, c.tax, c.cess, false);
        EXPECT_EQ(applied.has_value(), c.accepted) << c.quantity << " " << c.rate << " " << c.tax;
    }
    const auto whisky =
        PurchaseTableEntry::_applyLineDetails(line, "200", "150", "gst", "18", "2", false);
    ASSERT_TRUE(whisky);
    // The old line id is not carried over. Name and HSN code stay, since the dialog does not edit
    // them.
    EXPECT_EQ(whisky->lineId, "");
    EXPECT_EQ(whisky->productName, "Whisky");
    EXPECT_EQ(whisky->hsnCode, "2208");
    EXPECT_EQ(whisky->quantity, 200);
    EXPECT_EQ(whisky->rate, 150);
    EXPECT_EQ(whisky->taxRate, 18);
    EXPECT_EQ(whisky->cessRate, 2);
    EXPECT_FALSE(whisky->taxIncluded);
    // Choosing "none" sets both rates to 0 and marks the tax as included, whatever was passed for
    // them.
    const auto untaxed =
        PurchaseTableEntry::_applyLineDetails(line, "1", "9.5", "none", "18", "2", false);
    ASSERT_TRUE(untaxed);
    EXPECT_EQ(untaxed->taxRate, 0);
    EXPECT_EQ(untaxed->cessRate, 0);
    EXPECT_TRUE(untaxed->taxIncluded);
}

TEST(PurchaseTableEntryTest, PurchaseDatesReadDayMonthYearAndThePickerReachesTheInitialYear) {
    EXPECT_EQ(PurchaseTableEntry::_purchaseDateText(Timestamp::local(2025, 3, 5, 23, 59)),
              "05/03/2025");
    // The range normally starts in 1900. An earlier initial date moves the start back to 1 January
    // of its own year, so that date stays inside the range.
    const auto old = PurchaseTableEntry::_datePickerRange(Timestamp::local(1850, 6, 1));
    EXPECT_EQ(old.first, Timestamp::local(1850, 1, 1));
    EXPECT_EQ(old.second, Timestamp::local(2200, 12, 31));
    const auto now = PurchaseTableEntry::_datePickerRange(Timestamp::local(2026, 3, 10));
    EXPECT_EQ(now.first, Timestamp::local(1900, 1, 1));
    EXPECT_EQ(now.second, Timestamp::local(2200, 12, 31));
}

}  // namespace
}  // namespace lumbrisk
