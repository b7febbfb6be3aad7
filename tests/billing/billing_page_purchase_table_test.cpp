// The Billing page's purchase table (slot -1): suppliers, keys, saving, the
// offered rate and bulk totals.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "billing/billing_page_controller_fixture.h"
#include "support/event_loop.h"

namespace lumbrisk {
namespace {

using namespace testing;

class PurchaseTableTest : public BillingPageControllerTest {
protected:
    void SetUp() override {
        BillingPageControllerTest::SetUp();
        dash.parties = {party("s1", "Metro", "supplier"), party("b1", "Ravi", "borrower"),
                        party("s2", "Fresh", "supplier")};
        dash.slot = -1;
        page->dashboardChanged();
    }
    static std::shared_ptr<const BillingParty> party(std::string id, std::string name,
                                                     std::string type) {
        BillingParty p;
        p.id = std::move(id);
        p.name = std::move(name);
        p.type = std::move(type);
        return std::make_shared<const BillingParty>(std::move(p));
    }
    const BillDraft* purchaseDraft() { return dash.drafts.find(-1); }
    void chooseMetroOnCredit() {
        PurchaseDetails details = page->purchaseDetails();
        details.supplierId = "s1";
        details.invoiceText = " INV-7 ";
        details.paymentMode = "credit";
        details.paidNowText = "20";
        details.stockLocation = "counter";
        details.dueDate = Timestamp::local(2026, 4, 1);
        page->setPurchaseDetails(details);
    }
};

TEST_F(PurchaseTableTest, OnlySuppliersAreOfferedAndARemovedOneIsNoLongerChosen) {
    const auto suppliers = page->purchaseSuppliers();
    ASSERT_EQ(suppliers.size(), 2u);
    EXPECT_EQ(suppliers[0].name, "Metro");
    EXPECT_EQ(suppliers[1].name, "Fresh");
    chooseMetroOnCredit();
    ASSERT_TRUE(page->purchaseSupplier());
    dash.parties.erase(dash.parties.begin());
    EXPECT_FALSE(page->purchaseSupplier());
    page->runIntent(BillingIntent::savePaid);
    ASSERT_EQ(dash.purchaseSaves.size(), 1u);
    EXPECT_FALSE(dash.purchaseSaves[0].supplier) << "the save asks for a supplier again";
    EXPECT_TRUE(dash.purchaseSaves[0].hasSuppliers);
}

// The page redraws on every keystroke: the suppliers are picked again only
// when the parties change, and the total works out only new or changed lines
// (to the same sum as all lines afresh).
TEST_F(PurchaseTableTest, TheSuppliersAndTheTotalFollowOnlyTheirOwnChanges) {
    const auto afresh = [&] {
        return PurchaseTableEntry::_purchaseTotal(PurchaseTableEntry::_purchaseItemsFromDraft(
            page->purchaseId(), purchaseDraft()->toStoredDraft().items));
    };
    const std::uint64_t revision = page->purchaseSuppliersRevision();
    ASSERT_TRUE(add("Milk", "25", "2"));
    ASSERT_TRUE(add("Bread", "40", "3"));
    ASSERT_TRUE(add("Milk Shake", "6.35", "7"));
    EXPECT_DOUBLE_EQ(page->purchaseTotal(), afresh());
    run(page->stepBillItemQuantity(1, 2));
    EXPECT_EQ(purchaseDraft()->items().size(), 3u);
    EXPECT_EQ(page->purchaseTotal(), afresh());
    EXPECT_EQ(page->purchaseSuppliersRevision(), revision);

    // A new borrower leaves the suppliers as they were; a new supplier not.
    dash.parties.push_back(party("b2", "Asha", "borrower"));
    EXPECT_EQ(page->purchaseSuppliersRevision(), revision);
    dash.parties.push_back(party("s3", "Kiran", "supplier"));
    EXPECT_EQ(page->purchaseSuppliersRevision(), revision + 1);
    EXPECT_EQ(page->purchaseSuppliers().back().name, "Kiran");
}

TEST_F(PurchaseTableTest, KeysSaveThePurchaseOnlyInItsSlotAndCreditKeysChooseCredit) {
    // A bill slot never reaches the purchase save.
    dash.slot = 1;
    page->dashboardChanged();
    page->runIntent(BillingIntent::savePaid);
    page->runIntent(BillingIntent::saveCredit);
    EXPECT_TRUE(dash.purchaseSaves.empty());
    EXPECT_EQ(page->purchaseDetails().paymentMode, "cash");
    dash.slot = -1;
    page->dashboardChanged();

    // F10 switches to credit even though the save is refused; the bill
    // buttons of the bar refuse the purchase slot.
    ASSERT_TRUE(add("Milk", "25", "2"));
    page->runIntent(BillingIntent::saveCredit);
    ASSERT_EQ(dash.purchaseSaves.size(), 1u);
    EXPECT_EQ(dash.purchaseSaves[0].paymentMode, "credit");
    EXPECT_EQ(page->purchaseDetails().paymentMode, "credit");
    page->runCheckoutButton(BillingCheckoutAction::paid);
    EXPECT_EQ(dash.overlays.back(), "Use Save Purchase in purchase mode.");
    EXPECT_EQ(dash.purchaseSaves.size(), 1u);

    // In guide mode the keys still save; the bar's button shows its entry.
    dash.guide = true;
    page->runIntent(BillingIntent::savePaid);
    EXPECT_EQ(dash.purchaseSaves.size(), 2u);
    page->runSavePurchaseButton();
    EXPECT_EQ(dash.purchaseSaves.size(), 2u);
    EXPECT_EQ(dash.guides.back(), "Save Purchase/3");
    dash.guide = false;
    page->runSavePurchaseButton();
    EXPECT_EQ(dash.purchaseSaves.size(), 3u);
}

TEST_F(PurchaseTableTest, ASavedPurchaseClearsTheTableAndARefusedOneKeepsEverything) {
    ASSERT_TRUE(add("Milk", "25", "2"));
    ASSERT_TRUE(add("Bread", "40", "3"));
    chooseMetroOnCredit();
    const std::string firstId = page->purchaseId();
    const PurchaseDetails typed = page->purchaseDetails();
    EXPECT_DOUBLE_EQ(page->purchaseTotal(), 170);

    // Refused: the lines, the details and the id stay for the retry.
    dash.purchaseAnswers = {false};
    run(page->savePurchaseDraftAsync());
    ASSERT_EQ(dash.purchaseSaves.size(), 1u);
    const PurchaseTableFields& sent = dash.purchaseSaves[0];
    EXPECT_EQ(sent.purchaseId, firstId);
    ASSERT_TRUE(sent.supplier);
    EXPECT_EQ(sent.supplier->name, "Metro");
    EXPECT_EQ(sent.paymentMode, "credit");
    EXPECT_EQ(sent.paidNowText, "20");
    EXPECT_EQ(sent.stockLocation, "counter");
    EXPECT_EQ(sent.invoiceText, " INV-7 ");
    EXPECT_EQ(sent.dueDate, Timestamp::local(2026, 4, 1));
    ASSERT_TRUE(purchaseDraft());
    EXPECT_EQ(purchaseDraft()->items().size(), 2u);
    EXPECT_EQ(page->purchaseDetails(), typed);
    EXPECT_EQ(page->purchaseId(), firstId);
    EXPECT_FALSE(page->isSavingPurchaseDraft());
    EXPECT_TRUE(dash.overlays.empty());

    // A save that throws passes the error on to whoever started it, shows
    // nothing and keeps the entry too.
    dash.purchaseSaveThrows = true;
    EXPECT_THROW(run(page->savePurchaseDraftAsync()), std::runtime_error);
    dash.purchaseSaveThrows = false;
    EXPECT_FALSE(page->isSavingPurchaseDraft());
    EXPECT_EQ(page->purchaseDetails(), typed);
    EXPECT_EQ(page->purchaseId(), firstId);
    EXPECT_TRUE(dash.overlays.empty());

    // Stored: one save with the same id, the slot cleared, the details
    // reset but the supplier kept, and a new id for the next purchase.
    dash.purchaseAnswers = {true};
    run(page->savePurchaseDraftAsync());
    ASSERT_EQ(dash.purchaseSaves.size(), 3u);
    EXPECT_EQ(dash.purchaseSaves[2].purchaseId, firstId);
    EXPECT_EQ(purchaseDraft(), nullptr);
    EXPECT_EQ(dash.overlays, std::vector<std::string>{"Purchase saved."});
    PurchaseDetails expected;
    expected.supplierId = "s1";
    EXPECT_EQ(page->purchaseDetails(), expected);
    EXPECT_NE(page->purchaseId(), firstId);
    EXPECT_DOUBLE_EQ(page->purchaseTotal(), 0);
}

TEST_F(PurchaseTableTest, OneSaveAtATimeAndNoAddsWhileItRuns) {
    ASSERT_TRUE(add("Milk", "25"));
    chooseMetroOnCredit();
    dash.purchaseAnswers = {true};
    dash.purchaseSaveDelayMs = 50;
    auto first = page->savePurchaseDraftAsync();
    EXPECT_TRUE(page->isSavingPurchaseDraft());
    run(page->savePurchaseDraftAsync());
    page->setProductText("Bread");
    page->setRateText("40");
    EXPECT_FALSE(run(page->addItemAsync()));
    run(std::move(first));
    EXPECT_EQ(dash.purchaseSaves.size(), 1u);
    EXPECT_FALSE(page->isSavingPurchaseDraft());
    EXPECT_EQ(purchaseDraft(), nullptr) << "Bread was never added";
}

// Save Purchase pressed while lines are still being written waits for them:
// they go into this purchase, not the next.
TEST_F(PurchaseTableTest, SaveWaitsForTheLinesEnteredBeforeIt) {
    chooseMetroOnCredit();
    dash.purchaseAnswers = {true};
    dash.holdWrites = true;
    for (const char* name : {"Milk", "Bread"}) {
        page->setProductText(name);
        page->setRateText("25");
        page->addItem();
    }
    auto saving = page->savePurchaseDraftAsync();
    EXPECT_TRUE(page->isSavingPurchaseDraft());
    EXPECT_TRUE(dash.purchaseSaves.empty());
    dash.releaseWrites.complete();
    run(std::move(saving));
    EXPECT_EQ(dash.writes.size(), 2u);
    EXPECT_EQ(dash.purchaseSaves.size(), 1u);
    EXPECT_EQ(purchaseDraft(), nullptr) << "both lines were saved with this purchase";
    EXPECT_FALSE(page->isAddingItem());
}

// A purchase stores the unit cost net of tax as the purchase price; the
// table offers it again as the next purchase's rate. Taken at that rate,
// purchase after purchase, the price must hold: a line read as
// tax-included would take the tax off again each time.
TEST_F(PurchaseTableTest, PurchasesAtTheOfferedRateKeepThePurchasePrice) {
    const auto ghee = [](double purchasePrice) {
        BillingProduct p = *product("p9", "Ghee", 600);
        p.purchasePrice = purchasePrice;
        p.taxCategory = "gst";
        p.taxRate = 18;
        p.cessRate = 1;
        p.taxIncluded = true;
        return std::make_shared<const BillingProduct>(std::move(p));
    };
    const auto purchasePrice = [this] { return *dash.products[0]->purchasePrice; };
    // Two decimals as typed in the product form, and the unrounded cost a
    // tax-included purchase of Rs 500 leaves, which the first purchase
    // rounds to its stored taxable value (to the paisa).
    const std::pair<double, double> cases[] = {{84.75, 84.75}, {500 / 1.19, 420.1675}};
    for (const auto& [price, kept] : cases) {
        SCOPED_TRACE(price);
        dash.products = {ghee(price)};
        page->dashboardChanged();
        std::vector<double> prices;
        for (int purchase = 0; purchase < 10; ++purchase) {
            const double offered = purchasePrice();
            page->setProductText("Ghee");
            page->selectSuggestedProduct(page->exactProduct());
            EXPECT_EQ(page->rateText(), fixed(offered, 2));
            // The Bulk total & tax dialog starts in the same basis.
            run(page->editPurchaseLineDetails());
            ASSERT_FALSE(dash.lineDetailsAsked.empty());
            EXPECT_EQ(dash.lineDetailsAsked.back().rate, offered);
            EXPECT_FALSE(dash.lineDetailsAsked.back().taxIncluded);
            page->setQuantityText("4");
            ASSERT_TRUE(page->validateQuantityForAdd());
            ASSERT_TRUE(run(page->addItemAsync()));

            const auto lines = purchaseDraft()->toStoredDraft().items;
            BillingPurchase stored;
            stored.stockLocation = "godown";
            stored.items = PurchaseTableEntry::_purchaseItemsFromDraft("pu", lines);
            ASSERT_EQ(stored.items.size(), 1u);
            EXPECT_FALSE(stored.items[0].taxIncluded);
            dash.products = DashboardRecordRules::_productsAfterPurchase(dash.products, stored);
            dash.drafts.erase(-1);
            page->dashboardChanged();
            prices.push_back(purchasePrice());
        }
        EXPECT_EQ(prices, std::vector<double>(10, kept));
        EXPECT_EQ(dash.products[0]->godownStock, 40);
    }

    // A typed rate still follows the product's tax-included flag.
    page->setProductText("Ghee");
    page->setRateText("119");
    page->setQuantityText("1");
    ASSERT_TRUE(page->validateQuantityForAdd());
    ASSERT_TRUE(run(page->addItemAsync()));
    EXPECT_TRUE(purchaseDraft()->items().back()->toStoredItem().taxIncluded);
}

// The tax basis of a purchase line follows what the cashier did, never the
// rate's value: the offered purchase price (kept net of tax) is read
// tax-excluded while its text is left as offered; a typed rate is read in
// the product's own basis, also when it equals the stored price.
TEST_F(PurchaseTableTest, ATypedRateIsReadInTheProductsBasisAndTheOfferedOneNetOfTax) {
    struct Case {
        const char* name;
        const char* taxCategory;
        double taxRate;
        bool productTaxIncluded;
        std::optional<std::string> typed;  // none: the offered text is left
        bool lineTaxIncluded;
        double total;  // of 10 units
        double price;  // the purchase price the purchase leaves
    };
    const Case cases[] = {
        {"offered, GST 18 % included", "gst", 18, true, std::nullopt, false, 1180, 100},
        {"typed, equal to the stored price", "gst", 18, true, "100", true, 1000, 84.746},
        {"typed, the offered text again", "gst", 18, true, "100.00", true, 1000, 84.746},
        {"typed, a paisa less", "gst", 18, true, "99.99", true, 999.9, 84.737},
        {"emptied: the default rate", "gst", 18, true, "", false, 1180, 100},
        {"tax-excluded product, offered", "gst", 18, false, std::nullopt, false, 1180, 100},
        {"tax-excluded product, typed", "gst", 18, false, "100", false, 1180, 100},
        {"no tax, offered", "none", 0, true, std::nullopt, false, 1000, 100},
        {"no tax, typed", "none", 0, true, "100", true, 1000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillingProduct oil = *product("p9", "Oil", 150);
        oil.purchasePrice = 100;
        oil.taxCategory = c.taxCategory;
        oil.taxRate = c.taxRate;
        oil.taxIncluded = c.productTaxIncluded;
        dash.products = {std::make_shared<const BillingProduct>(std::move(oil))};
        dash.drafts.erase(-1);
        page->dashboardChanged();

        page->setProductText("Oil");
        page->selectSuggestedProduct(page->exactProduct());
        ASSERT_EQ(page->rateText(), "100.00");
        if (c.typed) {
            page->setRateText(*c.typed);
        }
        // The Bulk total & tax dialog starts in the basis the line takes.
        run(page->editPurchaseLineDetails());
        ASSERT_FALSE(dash.lineDetailsAsked.empty());
        EXPECT_EQ(dash.lineDetailsAsked.back().taxIncluded, c.lineTaxIncluded);
        page->setQuantityText("10");
        ASSERT_TRUE(page->validateQuantityForAdd());
        ASSERT_TRUE(run(page->addItemAsync()));

        BillingPurchase stored;
        stored.stockLocation = "godown";
        stored.items = PurchaseTableEntry::_purchaseItemsFromDraft(
            "pu", purchaseDraft()->toStoredDraft().items);
        ASSERT_EQ(stored.items.size(), 1u);
        EXPECT_EQ(stored.items[0].taxIncluded, c.lineTaxIncluded);
        EXPECT_DOUBLE_EQ(stored.total(), c.total);
        const auto after = DashboardRecordRules::_productsAfterPurchase(dash.products, stored);
        EXPECT_DOUBLE_EQ(*after[0]->purchasePrice, c.price);
    }

    // A quick add takes the offered price too.
    dash.drafts.erase(-1);
    page->dashboardChanged();
    run(page->quickAddProductAsync(dash.products[0]));
    ASSERT_NE(purchaseDraft(), nullptr);
    EXPECT_FALSE(purchaseDraft()->items()[0]->toStoredItem().taxIncluded);
}

TEST_F(PurchaseTableTest, BulkTotalAndTaxGoToTheNextLineOfItsProductOnly) {
    // Only a stock product named in the search field opens the dialog.
    for (const char* text : {"", "Unknown", "Tea"}) {
        page->setProductText(text);
        run(page->editPurchaseLineDetails());
        EXPECT_EQ(dash.overlays.back(), "Select a stock product in the search field first.");
    }
    EXPECT_TRUE(dash.lineDetailsAsked.empty());

    // The dialog starts from the entry: quantity, typed rate, product tax.
    page->setProductText(" Milk ");
    page->onQuantityChanged(3);
    page->setRateText("28.5");
    BillingPurchaseItem answer;
    answer.productId = "p1";
    answer.productName = "Milk";
    answer.quantity = 200;
    answer.rate = 150;
    answer.taxCategory = "gst";
    answer.taxRate = 18;
    answer.cessRate = 1;
    answer.taxIncluded = false;
    dash.lineDetailsAnswer = answer;
    run(page->editPurchaseLineDetails());
    ASSERT_EQ(dash.lineDetailsAsked.size(), 1u);
    EXPECT_EQ(dash.lineDetailsAsked[0].productId, "p1");
    EXPECT_EQ(dash.lineDetailsAsked[0].quantity, 3);
    EXPECT_EQ(dash.lineDetailsAsked[0].rate, 28.5);
    EXPECT_EQ(dash.lineDetailsAsked[0].taxCategory, "none");
    EXPECT_EQ(page->entryQuantity(), 200);
    EXPECT_EQ(page->quantityText(), "200");
    EXPECT_EQ(page->rateText(), "150.0");

    // Opened again, it starts from the pending details; without a typed
    // rate from the product's sale price.
    page->setRateText("");
    dash.lineDetailsAnswer.reset();
    run(page->editPurchaseLineDetails());
    ASSERT_EQ(dash.lineDetailsAsked.size(), 2u);
    EXPECT_EQ(dash.lineDetailsAsked[1].taxCategory, "gst");
    EXPECT_EQ(dash.lineDetailsAsked[1].taxRate, 18);
    EXPECT_FALSE(dash.lineDetailsAsked[1].taxIncluded);
    EXPECT_EQ(dash.lineDetailsAsked[1].rate, 30);
    EXPECT_EQ(page->purchaseLineDetails().count("p1"), 1u) << "a cancel keeps them";

    // The next add takes them and drops them; the one after uses the product's.
    page->setRateText("150.0");
    page->setQuantityText("200");
    ASSERT_TRUE(page->validateQuantityForAdd());
    ASSERT_TRUE(run(page->addItemAsync()));
    EXPECT_TRUE(page->purchaseLineDetails().empty());
    ASSERT_TRUE(purchaseDraft());
    const BillItemFields& taxed = purchaseDraft()->items()[0]->fields();
    EXPECT_EQ(purchaseDraft()->items()[0]->quantity(), 200);
    EXPECT_EQ(taxed.rate, 150);
    EXPECT_EQ(taxed.taxCategory, "gst");
    EXPECT_EQ(taxed.taxRate, 18);
    EXPECT_EQ(taxed.cessRate, 1);
    EXPECT_FALSE(taxed.taxIncluded);
    ASSERT_TRUE(add("Bread", "40"));
    EXPECT_EQ(purchaseDraft()->items()[1]->fields().taxCategory, "none");

    // A saved purchase forgets pending details too.
    page->setProductText("Milk");
    dash.lineDetailsAnswer = answer;
    run(page->editPurchaseLineDetails());
    ASSERT_FALSE(page->purchaseLineDetails().empty());
    chooseMetroOnCredit();
    dash.purchaseAnswers = {true};
    run(page->savePurchaseDraftAsync());
    EXPECT_TRUE(page->purchaseLineDetails().empty());
}

// Bulk details go with the entry they were entered for, also when the next
// entry's details are entered while its line is still being written.
TEST_F(PurchaseTableTest, BulkDetailsOfTwoEntriesStayTheirOwn) {
    dash.holdWrites = true;
    for (const auto& [rate, gst] : {std::pair{10.0, 5.0}, std::pair{20.0, 12.0}}) {
        page->setProductText("Milk");
        BillingPurchaseItem answer;
        answer.productId = "p1";
        answer.productName = "Milk";
        answer.quantity = 1;
        answer.rate = rate;
        answer.taxCategory = "gst";
        answer.taxRate = gst;
        answer.taxIncluded = false;
        dash.lineDetailsAnswer = answer;
        run(page->editPurchaseLineDetails());
        page->addItem();
        EXPECT_EQ(page->productText(), "");
    }
    dash.releaseWrites.complete();
    ASSERT_TRUE(spinUntil([&] { return !page->isAddingItem(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(purchaseDraft());
    ASSERT_EQ(purchaseDraft()->items().size(), 2u);
    const BillItemFields& first = purchaseDraft()->items()[0]->fields();
    const BillItemFields& second = purchaseDraft()->items()[1]->fields();
    EXPECT_EQ(first.rate, 10);
    EXPECT_EQ(first.taxRate, 5);
    EXPECT_EQ(second.rate, 20);
    EXPECT_EQ(second.taxRate, 12);
    EXPECT_EQ(second.taxCategory, "gst");
    EXPECT_TRUE(page->purchaseLineDetails().empty());
}

TEST_F(PurchaseTableTest, HistoryGoesToTheDashboard) {
    page->openPurchaseHistory();
    EXPECT_EQ(dash.historyOpened, 1);
}

}  // namespace
}  // namespace lumbrisk
