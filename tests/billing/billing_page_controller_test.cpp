// The Billing page without a display: the entry parser, the catalogue's
// exact matches and suggestions, the add pipeline with corrections, the
// large-quantity rule and scans faster than the disk, the discount field,
// the guarded checkout keys and the key map.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "billing/billing_page_controller_fixture.h"
#include "support/event_loop.h"

namespace lumbrisk {
namespace {

using namespace testing;

TEST_F(BillingPageControllerTest, EntryCommandParsesCountsButLetsBarcodesWin) {
    struct Case {
        const char* text;
        ProductEntryCommand expected;
    };
    const Case cases[] = {
        {"3x Milk", {"Milk", 3, true}},
        {" 3 X milk ", {"milk", 3, true}},
        {"3 * milk", {"milk", 3, true}},
        {"999999x tea", {"tea", 999999, true}},
        {"0x milk", {"0x milk", 1, false}},
        {"1234567 x milk", {"1234567 x milk", 1, false}},
        {"12x", {"12x", 1, false}},
        {"2x5", {"2x5", 1, false}},  // a stock product's barcode
        {"3x8901", {"8901", 3, true}},
        {"milk", {"milk", 1, false}},
    };
    for (const Case& c : cases) {
        page->setProductText(c.text);
        EXPECT_EQ(page->entryCommand(), c.expected) << c.text;
    }
}

TEST_F(BillingPageControllerTest, ExactMatchAndSuggestions) {
    page->setProductText("milk");
    ASSERT_TRUE(page->exactProduct());
    EXPECT_EQ(page->exactProduct()->id, "p1");
    page->setProductText("mlk");
    EXPECT_FALSE(page->exactProduct());
    ASSERT_FALSE(page->suggestions().empty());
    EXPECT_EQ(page->suggestions().front()->name, "Milk");
    // Digits that are no code suggest nothing; a code suggests its product.
    page->setProductText("12345");
    EXPECT_TRUE(page->suggestions().empty());
    page->setProductText("8901");
    ASSERT_EQ(page->suggestions().size(), 1u);
    EXPECT_EQ(page->exactProduct()->id, "p1");
    // A kitchen item keeps no stock: its code would not match, and the
    // transfer pool leaves it out.
    dash.slot = 0;
    page->dashboardChanged();
    page->setProductText("tea");
    EXPECT_TRUE(page->suggestions().empty());
}

// A click hands the product as it sits in the suggestion list, which the
// selection itself recomputes: the product must stay valid throughout.
TEST_F(BillingPageControllerTest, SelectingASuggestionFromTheLiveListKeepsTheProduct) {
    page->setProductText("mlk");
    ASSERT_FALSE(page->suggestions().empty());
    page->selectSuggestedProduct(page->suggestions().front());
    EXPECT_EQ(page->productText(), "Milk");
    EXPECT_FALSE(page->rateText().empty());
}

TEST_F(BillingPageControllerTest, HighlightWrapsAndResetsOnNewText) {
    page->setProductText("milk");  // exact, but the list still has both milks
    page->setProductText("mil");
    const int count = static_cast<int>(page->suggestions().size());
    ASSERT_GE(count, 2);
    page->moveHighlight(-1);
    EXPECT_TRUE(page->highlightActive());
    EXPECT_EQ(page->highlightedIndex(), count - 1);
    page->moveHighlight(+1);
    EXPECT_EQ(page->highlightedIndex(), 0);
    page->setProductText("milk s");
    EXPECT_FALSE(page->highlightActive());
    EXPECT_EQ(page->highlightedIndex(), 0);
}

TEST_F(BillingPageControllerTest, HighlightKeepsToTheDrawnSuggestions) {
    // 300 matches: the list draws the first 200, and Up as the first key
    // lands on the last drawn row, not on one the cashier cannot see.
    dash.products = {};
    for (int i = 1; i <= 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Item %03d", i);
        dash.products.push_back(product("i" + std::to_string(i), name, 10));
    }
    page = std::make_unique<BillingPageController>(dash.port());
    page->setProductText("item");
    const int limit = static_cast<int>(BillingPageController::kDrawnSuggestionLimit);
    ASSERT_EQ(page->suggestions().size(), 300u);
    page->moveHighlight(-1);
    EXPECT_EQ(page->highlightedIndex(), limit - 1);
    const std::string lastDrawn = page->suggestions()[limit - 1]->name;
    EXPECT_EQ(page->highlightedSuggestion()->name, lastDrawn);
    page->moveHighlight(+1);
    EXPECT_EQ(page->highlightedIndex(), 0);
    page->moveHighlight(-1);
    page->handleProductSubmitted();
    EXPECT_EQ(page->productText(), lastDrawn);
}

TEST_F(BillingPageControllerTest, EnterHintsWhenNothingIsSelected) {
    page->setProductText("mlk");
    page->setRateText("5");
    page->handleProductSubmitted();
    ASSERT_EQ(dash.snacks.size(), 1u);
    EXPECT_EQ(dash.snacks.back(),
              "Suggestions are not selected yet. Press Down then Enter, or click the product.");
    EXPECT_EQ(page->rateText(), "");
    page->setProductText("12345");
    page->handleProductSubmitted();
    // A code that names nothing is named, and comes back selected.
    EXPECT_EQ(dash.snacks.back(),
              "12345: No exact product or barcode found. Add this barcode to the correct "
              "product.");
    EXPECT_EQ(page->productText(), "12345");
    EXPECT_TRUE(page->programText());
    // Down then Enter takes the first suggestion with the typed count.
    page->setProductText("3x mil");
    page->moveHighlight(+1);
    page->handleProductSubmitted();
    EXPECT_EQ(page->productText(), "Milk");
    EXPECT_EQ(page->entryQuantity(), 3);
    EXPECT_EQ(page->quantityText(), "3");
    EXPECT_EQ(page->rateText(), "30.00");
}

TEST_F(BillingPageControllerTest, ScanAddsAtOnceAndRepeatsGrowOneLine) {
    for (int i = 0; i < 2; ++i) {
        page->setProductText("8901");
        page->handleProductSubmitted();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(draft());
    ASSERT_EQ(draft()->items().size(), 1u);
    EXPECT_EQ(draft()->items()[0]->quantity(), 2);
    EXPECT_EQ(page->productText(), "");
    EXPECT_EQ(page->lastAddedIndex(), 0u);
    EXPECT_TRUE(page->showLastAdded());
    // Three, x, the code: three more.
    page->setProductText("3x8901");
    page->handleProductSubmitted();
    QCoreApplication::processEvents();
    EXPECT_EQ(draft()->items()[0]->quantity(), 5);
}

// Two products of one name: a scan or a picked suggestion adds the very
// product chosen; a name typed by hand names the first in stored order.
TEST_F(BillingPageControllerTest, TwoProductsOfOneNameAreToldApartByTheChoice) {
    dash.products = {product("p1", "Milk", 30, "8901"), product("p5", "Milk", 32, "7702"),
                     product("p3", "Milk Shake", 60)};
    page = std::make_unique<BillingPageController>(dash.port());
    const auto lastLineProduct = [&] {
        return draft() ? draft()->items().back()->productId() : std::string();
    };
    page->setProductText("7702");
    page->handleProductSubmitted();
    QCoreApplication::processEvents();
    EXPECT_EQ(lastLineProduct(), "p5") << "scanned";

    page->setProductText("milk");
    BillingProductRef second;
    for (const auto& candidate : page->suggestions()) {
        if (candidate->id == "p5") {
            second = candidate;
        }
    }
    ASSERT_TRUE(second);
    page->selectSuggestedProduct(second);
    ASSERT_EQ(page->productText(), "Milk");
    page->setQuantityText("2");
    ASSERT_TRUE(page->validateQuantityForAdd());
    ASSERT_TRUE(run(page->addItemAsync()));
    EXPECT_EQ(lastLineProduct(), "p5") << "picked";
    EXPECT_EQ(draft()->items().back()->quantity(), 3);

    ASSERT_TRUE(add("Milk"));
    EXPECT_EQ(lastLineProduct(), "p1") << "typed";

    page->selectSuggestedProduct(second);
    ASSERT_TRUE(add("Milk Shake"));
    EXPECT_EQ(lastLineProduct(), "p3") << "picked, then typed over";
}

// A typed rate beyond the money bound is refused, for a saved product too
// (never replaced by its price), and nothing reaches the bill.
TEST_F(BillingPageControllerTest, ARateBeyondTheMoneyBoundIsRefused) {
    for (const std::string& typed :
         {std::string("1e20"), std::string("1000000000"), "1" + std::string(308, '0')}) {
        for (const char* name : {"Milk Shake", "Cake"}) {
            SCOPED_TRACE(std::string(name) + " at " + typed.substr(0, 12));
            dash.overlays.clear();
            EXPECT_FALSE(add(name, typed));
            ASSERT_FALSE(dash.overlays.empty());
            EXPECT_EQ(dash.overlays.back(), "Enter product name and valid rate.");
        }
    }
    EXPECT_TRUE(!draft() || draft()->items().empty());
    dash.permissionAnswers = {true};
    EXPECT_TRUE(add("Cake", "999999999.99"));
    ASSERT_EQ(draft()->items().size(), 1u);
    EXPECT_EQ(draft()->items()[0]->rate(), 999999999.99);
}

TEST_F(BillingPageControllerTest, AddsManualItemsOnlyWithPermissionAndARate) {
    EXPECT_FALSE(add("Cake", ""));
    EXPECT_EQ(dash.overlays.back(), "Enter product name and valid rate.");
    EXPECT_FALSE(add("Cake", "0"));
    dash.permissionAnswers = {false};
    EXPECT_FALSE(add("Cake", "50"));
    EXPECT_EQ(page->productText(), "Cake");  // the entry is kept
    EXPECT_TRUE(add("Cake", "50"));
    ASSERT_EQ(draft()->items().size(), 1u);
    EXPECT_EQ(draft()->items()[0]->productId(), "");
    EXPECT_EQ(draft()->items()[0]->category(), "General");
    EXPECT_EQ(page->productText(), "");
    EXPECT_EQ(page->entryQuantity(), 1);
}

TEST_F(BillingPageControllerTest, TransferAndPurchaseSlotsNeedSavedStockProducts) {
    struct Case {
        std::int64_t slot;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {0, "Cake", "Select a saved product for GTC."},
        {-1, "Cake", "Select a saved stock product for purchase."},
        {0, "Tea", "GTC should use pack/stock products."},
        {-1, "Tea", "Purchase should use stock-managed products."},
    };
    for (const Case& c : cases) {
        dash.slot = c.slot;
        page->dashboardChanged();
        EXPECT_FALSE(add(c.text, "10")) << c.text;
        EXPECT_EQ(dash.overlays.back(), c.message);
    }
    dash.slot = 0;
    page->dashboardChanged();
    EXPECT_TRUE(add("Milk"));
    EXPECT_FALSE(draft()->items()[0]->kotEnabled());
}

TEST_F(BillingPageControllerTest, QuantityFieldRefusesWhatIsNoCount) {
    for (const char* typed : {"0", "0012", "1234567", "+5", "1.5", "8901", "-8901"}) {
        page->setQuantityText(typed);
        EXPECT_FALSE(page->validateQuantityForAdd()) << typed;
    }
    EXPECT_EQ(dash.snacks.back(),
              "Not added. Enter a quantity from 1 to 999999 (negative for correction). Scan "
              "barcodes in Product / Barcode.");
    page->setQuantityText(" -3 ");
    EXPECT_TRUE(page->validateQuantityForAdd());
    EXPECT_EQ(page->entryQuantity(), -3);
}

TEST_F(BillingPageControllerTest, LargeQuantitiesAskAndADeclineKeepsTheEntry) {
    EXPECT_TRUE(add("Milk", "", "999"));
    EXPECT_TRUE(dash.confirmedQuantities.empty());
    dash.confirmAnswers = {false};
    EXPECT_FALSE(add("Milk", "", "1000"));
    EXPECT_EQ(dash.confirmedQuantities, std::vector<std::int64_t>{1000});
    EXPECT_EQ(page->productText(), "Milk");
    EXPECT_EQ(page->entryQuantity(), 1000);
    EXPECT_EQ(draft()->items()[0]->quantity(), 999);
    dash.confirmAnswers = {true};
    EXPECT_TRUE(add("Milk", "", "1000"));
    EXPECT_EQ(draft()->items()[0]->quantity(), 1999);
    dash.confirmAnswers = {true};
    EXPECT_TRUE(add("Milk", "", "-1000"));
    EXPECT_EQ(dash.confirmedQuantities.back(), -1000);
    EXPECT_EQ(draft()->items()[0]->quantity(), 999);
}

TEST_F(BillingPageControllerTest, CorrectionsHitTheClickedLineOrAnExactRate) {
    ASSERT_TRUE(add("Cake", "10.125", "2"));
    ASSERT_TRUE(add("Milk", "", "3"));
    EXPECT_FALSE(add("Cake", "10.13", "-1"));
    EXPECT_EQ(dash.overlays.back(), "No matching item found in this bill.");
    // A click loads the exact rate although the field shows two decimals.
    page->loadItemForCorrection(0);
    EXPECT_EQ(page->rateText(), "10.13");
    EXPECT_EQ(page->correctionLoadCount(), 1);
    page->setQuantityText("-1");
    ASSERT_TRUE(page->validateQuantityForAdd());
    EXPECT_TRUE(run(page->addItemAsync()));
    EXPECT_EQ(draft()->items()[0]->quantity(), 1);
    // The history of the corrected line records the step.
    EXPECT_EQ(draft()->items()[0]->quantityChanges().back().source, "step");
    EXPECT_FALSE(add("", "", "-1"));
    EXPECT_EQ(dash.overlays.back(), "Click an item first, then enter -qty.");
    // -5 on a line of 3 removes it.
    EXPECT_TRUE(add("Milk", "30", "-5"));
    ASSERT_EQ(draft()->items().size(), 1u);
}

TEST_F(BillingPageControllerTest, AddFailuresKeepTheEntryAndSayWhy) {
    dash.conflictAdd = true;
    EXPECT_FALSE(add("Milk"));
    EXPECT_EQ(dash.overlays.back(),
              "Item not added. Billing data changed; reopen billing before retrying.");
    dash.conflictAdd = false;
    dash.failAdd = true;
    EXPECT_FALSE(add("Milk"));
    EXPECT_EQ(dash.overlays.back(),
              "Item not added: saving failed. Your entry is kept. Please retry.");
    EXPECT_EQ(page->productText(), "Milk");
    EXPECT_FALSE(page->isAddingItem());
}

// As a scanner sends a code: key by key with the event loop running
// between them, then Enter.
void scanKeys(BillingPageController& page, const std::string& code) {
    std::string typed;
    for (const char key : code) {
        typed += key;
        page.setProductText(typed);
        QCoreApplication::processEvents();
    }
    page.handleProductSubmitted();
    QCoreApplication::processEvents();
}

bool settles(BillingPageController& page) {
    return spinUntil([&] { return !page.isAddingItem(); }, std::chrono::seconds(30));
}

std::vector<std::pair<std::string, std::int64_t>> linesOf(const BillDraft* draft) {
    std::vector<std::pair<std::string, std::int64_t>> lines;
    for (const auto& line : draft ? draft->items() : std::vector<BillItemRef>()) {
        lines.emplace_back(line->productName(), line->quantity());
    }
    return lines;
}

// Ten scans back to back while the first line is still being written: none
// is dropped or merged into the next code. Each lands in order, with its
// count, in the slot it was scanned for; a failed write says so and the
// scans after it still land; what the cashier types meanwhile stays.
TEST_F(BillingPageControllerTest, AScanBurstLandsWholeAndInOrder) {
    dash.products = {};
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        dash.products.push_back(product("b" + n, "Item " + n, 10 + i, "400" + n));
    }
    page = std::make_unique<BillingPageController>(dash.port());
    dash.holdWrites = true;
    dash.failWriteOf = "Item 6";
    for (int i = 0; i < 10; ++i) {
        if (i == 4) {
            run(page->handleSlotTap(2));
        }
        scanKeys(*page, (i == 1 ? "3x400" : "400") + std::to_string(i));
        EXPECT_EQ(page->productText(), "") << "scan " << i << " left the field";
    }
    EXPECT_TRUE(page->isAddingItem());
    EXPECT_EQ(dash.writes.size(), 1u) << "one write at a time";
    EXPECT_TRUE(dash.drafts.empty());
    page->setProductText("Bre");
    page->setRateText("12");
    dash.releaseWrites.complete();
    ASSERT_TRUE(settles(*page));

    using Lines = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(linesOf(dash.drafts.find(1)),
              (Lines{{"Item 0", 1}, {"Item 1", 3}, {"Item 2", 1}, {"Item 3", 1}}));
    EXPECT_EQ(linesOf(dash.drafts.find(2)),
              (Lines{{"Item 4", 1}, {"Item 5", 1}, {"Item 7", 1}, {"Item 8", 1}, {"Item 9", 1}}));
    ASSERT_EQ(dash.writes.size(), 10u);
    for (std::size_t i = 0; i < dash.writes.size(); ++i) {
        EXPECT_EQ(dash.writes[i].second, "Item " + std::to_string(i));
        EXPECT_EQ(dash.writes[i].first, i < 4 ? 1 : 2) << i;
    }
    // The field holds the cashier's newer entry: the failed one is named.
    EXPECT_EQ(dash.overlays,
              std::vector<std::string>{"Item 6: Item not added: saving failed. Please retry."});
    EXPECT_EQ(page->productText(), "Bre");
    EXPECT_EQ(page->rateText(), "12");
    EXPECT_EQ(page->lastAddedIndex(), 4u) << "the newest line is marked";

    // A failed scan with nothing typed or queued after it comes back into
    // the field as it stood at its Enter.
    page->clearProduct();
    dash.failWriteOf = "Item 2";
    scanKeys(*page, "2x4002");
    ASSERT_TRUE(settles(*page));
    EXPECT_EQ(page->productText(), "Item 2");
    EXPECT_EQ(page->rateText(), "12.00");
    EXPECT_EQ(page->entryQuantity(), 2);
    EXPECT_EQ(page->quantityText(), "2");
    EXPECT_EQ(dash.overlays.size(), 2u);
}

// The quick add, the line steps and the checkout keys share the turn: a
// quick add tapped while a scan is writing follows it into the slot it was
// tapped for, a line step meanwhile does nothing, and Paid pressed meanwhile
// waits and pays for every line entered before it.
TEST_F(BillingPageControllerTest, QuickAddsStepsAndCheckoutKeysWaitTheirTurn) {
    const BillingProductRef bread = dash.products[1];
    dash.holdWrites = true;
    scanKeys(*page, "8901");
    page->quickAddProduct(bread);
    run(page->stepBillItemQuantity(0, +1));
    page->runIntent(BillingIntent::savePaid);
    EXPECT_TRUE(dash.actions.empty());
    dash.releaseWrites.complete();
    ASSERT_TRUE(settles(*page));
    spinEventLoop();
    using Lines = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(linesOf(draft()), (Lines{{"Milk", 1}, {"Bread", 1}}));
    EXPECT_EQ(dash.actions, std::vector<std::string>{"paid"});
    EXPECT_EQ(dash.paidLines, std::vector<std::size_t>{2});
    EXPECT_TRUE(dash.overlays.empty());

    // A quick add waiting for its turn still lands in the slot it was tapped
    // for; a key meant for a slot the cashier has left does nothing.
    dash.releaseWrites = Completion();
    scanKeys(*page, "8901");
    page->quickAddProduct(bread);
    page->runIntent(BillingIntent::savePaid);
    run(page->handleSlotTap(2));
    dash.releaseWrites.complete();
    ASSERT_TRUE(settles(*page));
    spinEventLoop();
    EXPECT_EQ(linesOf(dash.drafts.find(1)), (Lines{{"Milk", 2}, {"Bread", 2}}));
    EXPECT_EQ(dash.drafts.find(2), nullptr);
    EXPECT_EQ(dash.actions, std::vector<std::string>{"paid"});
}

using Lines = std::vector<std::pair<std::string, std::int64_t>>;

// Scans made before the store's products are in leave the field at once (an
// empty list names nothing yet) and are looked up in order once they are
// in. One that truly names nothing is named, and comes back into the field
// when nothing was entered after it; a product's name is picked for its
// quantity as Enter on it in the field picks it.
TEST_F(BillingPageControllerTest, EntriesBeforeTheProductsAreInAreLookedUpAtTheirTurn) {
    const RecordList<BillingProduct> stored = dash.products;
    const auto reopen = [&] {
        dash.products = {};
        dash.loaded = false;
        page = std::make_unique<BillingPageController>(dash.port());
        EXPECT_FALSE(page->entryReady());
    };
    const auto productsIn = [&] {
        dash.products = stored;
        dash.loaded = true;
        page->dashboardChanged();
        return settles(*page);
    };
    reopen();
    for (const std::string code : {"8901", "3x2x5", "99999", "8901"}) {
        scanKeys(*page, code);
        EXPECT_EQ(page->productText(), "") << code;
    }
    EXPECT_TRUE(page->isAddingItem());
    EXPECT_TRUE(dash.writes.empty());
    ASSERT_TRUE(productsIn());
    EXPECT_EQ(linesOf(draft()), (Lines{{"Milk", 2}, {"Bread", 3}}));
    EXPECT_EQ(dash.snacks,
              std::vector<std::string>{"99999: No exact product or barcode found. Add this "
                                       "barcode to the correct product."});
    EXPECT_EQ(page->productText(), "");

    reopen();
    scanKeys(*page, "77777");
    ASSERT_TRUE(productsIn());
    EXPECT_EQ(page->productText(), "77777");
    EXPECT_EQ(dash.snacks.back(),
              "77777: No exact product or barcode found. Add this barcode to the correct "
              "product.");

    reopen();
    page->setProductText("Milk Shake");
    page->handleProductSubmitted();
    EXPECT_EQ(page->productText(), "");
    ASSERT_TRUE(productsIn());
    EXPECT_EQ(page->productText(), "Milk Shake");
    EXPECT_EQ(page->rateText(), "60.00");
    EXPECT_EQ(linesOf(draft()), (Lines{{"Milk", 2}, {"Bread", 3}})) << "nothing added";
    EXPECT_TRUE(dash.overlays.empty());
}

// A picked product stands only while the field shows it as picked: after a
// clear, Escape or a slot change and back, a line clicked for correction
// names its own product.
TEST_F(BillingPageControllerTest, APickedProductIsForgottenWhenTheTextIsSetOtherwise) {
    dash.products = {product("p1", "Milk", 30, "8901"), product("p5", "Milk", 32, "7702")};
    const struct {
        const char* name;
        std::function<void(BillingPageController&)> forget;
    } cases[] = {
        {"clear", [](BillingPageController& p) { p.clearProduct(); }},
        {"escape", [](BillingPageController& p) { EXPECT_TRUE(p.handleProductEscape()); }},
        {"slot change and back",
         [](BillingPageController& p) {
             run(p.handleSlotTap(2));
             run(p.handleSlotTap(1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dash.drafts = BillDrafts();
        dash.slot = 1;
        page = std::make_unique<BillingPageController>(dash.port());
        ASSERT_TRUE(add("Milk"));
        page->setProductText("milk");
        BillingProductRef second;
        for (const auto& candidate : page->suggestions()) {
            second = candidate->id == "p5" ? candidate : second;
        }
        ASSERT_TRUE(second);
        page->selectSuggestedProduct(second);
        ASSERT_EQ(page->productText(), "Milk");
        c.forget(*page);
        page->loadItemForCorrection(0);
        page->setQuantityText("2");
        ASSERT_TRUE(page->validateQuantityForAdd());
        ASSERT_TRUE(run(page->addItemAsync()));
        ASSERT_EQ(draft()->items().size(), 1u);
        EXPECT_EQ(draft()->items()[0]->productId(), "p1");
        EXPECT_EQ(draft()->items()[0]->quantity(), 3);
    }
}

// Two entries of a burst fail to save: the one that cannot go back into the
// field is named, and the last message still names it beside the one that
// came back.
TEST_F(BillingPageControllerTest, BothFailedEntriesOfABurstAreAccountedFor) {
    dash.products = {product("a", "Tea Cake", 10, "111"), product("b", "Bun", 12, "222"),
                     product("c", "Jam", 30, "333")};
    page = std::make_unique<BillingPageController>(dash.port());
    dash.holdWrites = true;
    dash.failWritesOf = {"Bun", "Jam"};
    for (const char* code : {"111", "222", "333"}) {
        scanKeys(*page, code);
    }
    dash.releaseWrites.complete();
    ASSERT_TRUE(settles(*page));
    EXPECT_EQ(linesOf(draft()), (Lines{{"Tea Cake", 1}}));
    EXPECT_EQ(dash.overlays,
              (std::vector<std::string>{
                  "Bun: Item not added: saving failed. Please retry.",
                  "Item not added: saving failed. Your entry is kept. Please retry. Also not "
                  "added: Bun."}));
    EXPECT_EQ(page->productText(), "Jam");
}

// Entries made after Paid wait for that checkout, its dialogs included, and
// then land in the slot they were made for; the one made before it is paid
// with the bill.
TEST_F(BillingPageControllerTest, EntriesAfterACheckoutKeyLandAfterIt) {
    dash.paidStartsCheckout = true;
    dash.holdWrites = true;
    scanKeys(*page, "8901");
    page->runIntent(BillingIntent::savePaid);
    scanKeys(*page, "2x5");
    scanKeys(*page, "8901");
    dash.releaseWrites.complete();
    ASSERT_TRUE(spinUntil([&] { return !dash.actions.empty(); }, std::chrono::seconds(30)));
    spinEventLoop();
    EXPECT_EQ(dash.paidLines, std::vector<std::size_t>{1});
    EXPECT_EQ(dash.writes.size(), 1u) << "the later entries wait for the checkout";
    EXPECT_TRUE(page->isAddingItem());
    // The bill is saved: its slot empties and the waiting entries start the
    // next bill there.
    dash.drafts.erase(1);
    dash.checkoutRunning = false;
    dash.checkoutEnded.complete();
    ASSERT_TRUE(settles(*page));
    EXPECT_EQ(linesOf(draft()), (Lines{{"Bread", 1}, {"Milk", 1}}));
    EXPECT_TRUE(dash.overlays.empty());
}

// An entry whose turn asks a question holds the turn: an entry made while
// the question is open lands after it once it is answered, and what the
// cashier typed meanwhile stays in the field.
TEST_F(BillingPageControllerTest, AQuestionHoldsTheEntriesBehindIt) {
    dash.holdConfirm = true;
    dash.confirmAnswers = {true};
    scanKeys(*page, "1000x8901");
    EXPECT_EQ(dash.confirmedQuantities, std::vector<std::int64_t>{1000});
    scanKeys(*page, "2x5");
    page->setProductText("Mil");
    EXPECT_TRUE(dash.writes.empty());
    dash.releaseConfirm.complete();
    ASSERT_TRUE(settles(*page));
    EXPECT_EQ(linesOf(draft()), (Lines{{"Milk", 1000}, {"Bread", 1}}));
    EXPECT_EQ(page->productText(), "Mil");
}

TEST_F(BillingPageControllerTest, EntryQuantityStepsSkipZero) {
    struct Case {
        std::int64_t start, delta, expected;
    };
    for (const Case& c : {Case{1, -1, 1}, Case{-1, -1, -2}, Case{-1, +1, 1},
                          Case{999999, +1, 999999}, Case{5, +1, 6}}) {
        page->onQuantityChanged(c.start);
        page->changeQuantity(c.delta);
        EXPECT_EQ(page->entryQuantity(), c.expected) << c.start << " " << c.delta;
    }
}

TEST_F(BillingPageControllerTest, DiscountCommitsAndFollowsTheStoredValue) {
    ASSERT_TRUE(add("Milk"));
    page->dashboardChanged();
    struct Case {
        const char* typed;
        double committed;
    };
    for (const Case& c : {Case{"12.5", 12.5}, Case{"abc", 0}, Case{"-3", 0}, Case{"1e999", 0}}) {
        run(page->commitDiscount(c.typed));
        EXPECT_EQ(draft()->discountValue(), c.committed) << c.typed;
    }
    // A refused change puts the field back to what is stored.
    run(page->commitDiscount("10"));
    dash.refuseDiscount = true;
    run(page->commitDiscount("25"));
    EXPECT_EQ(page->discountText(), "10");
    // Another slot's draft shows its own value.
    dash.drafts.set(2, BillDraft(2)).setDiscount("amount", 2.5);
    dash.drafts.find(2)->addItem(draft()->items()[0], "manual");
    run(page->handleSlotTap(2));
    EXPECT_EQ(page->discountText(), "2.50");
}

TEST_F(BillingPageControllerTest, SlotChangeResetsTheEntry) {
    page->setProductText("Milk");
    page->setRateText("30");
    page->onQuantityChanged(4);
    run(page->handleSlotTap(1));  // the same slot only focuses
    EXPECT_EQ(page->productText(), "Milk");
    run(page->handleSlotTap(3));
    EXPECT_EQ(page->productText(), "");
    EXPECT_EQ(page->rateText(), "");
    EXPECT_EQ(page->entryQuantity(), 1);
}

TEST_F(BillingPageControllerTest, CheckoutKeysAreGuardedBySlotAndLines) {
    page->runIntent(BillingIntent::savePaid);
    EXPECT_EQ(dash.overlays.back(), "Add at least one item first.");
    page->runIntent(BillingIntent::collect);  // no test of the draft
    EXPECT_EQ(dash.actions, std::vector<std::string>{"collect"});
    ASSERT_TRUE(add("Milk"));
    page->runIntent(BillingIntent::savePaid);
    page->runIntent(BillingIntent::saveCredit);
    EXPECT_EQ(dash.actions, (std::vector<std::string>{"collect", "paid", "credit"}));
    // The transfer slot's own buttons run there.
    dash.slot = 0;
    page->dashboardChanged();
    ASSERT_TRUE(add("Milk"));
    page->runCheckoutButton(BillingCheckoutAction::transferSave);
    EXPECT_EQ(dash.actions.back(), "transferSave");
    // The purchase slot.
    dash.slot = -1;
    page->dashboardChanged();
    const std::pair<BillingIntent, const char*> refusals[] = {
        {BillingIntent::printToken, "Token is not used in purchase mode."},
        {BillingIntent::printKot, "KOT is not used in purchase mode."},
        {BillingIntent::printEstimate, "Use Save Purchase in purchase mode."},
        {BillingIntent::collect, "Collections are not used in purchase mode."},
    };
    for (const auto& [intent, message] : refusals) {
        page->runIntent(intent);
        EXPECT_EQ(dash.overlays.back(), message);
    }
    page->runIntent(BillingIntent::savePaid);
    EXPECT_EQ(dash.actions.back(), "savePurchase");
}

TEST_F(BillingPageControllerTest, TheSaveKeysSaveTheTransferAndTheOthersSayWhatItOffers) {
    dash.slot = 0;
    page->dashboardChanged();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* action;
        const char* overlay;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Case cases[] = {
        {Qt::Key_F9, none, "transferSave", nullptr},
        {Qt::Key_Return, ctrl, "transferSave", nullptr},
        {Qt::Key_F10, none, "transferSaveAndPrint", nullptr},
        {Qt::Key_Enter, ctrlShift | Qt::KeypadModifier, "transferSaveAndPrint", nullptr},
        {Qt::Key_F6, none, nullptr, "Token is not used in Stock Transfer."},
        {Qt::Key_F7, none, nullptr, "KOT is not used in Stock Transfer."},
        {Qt::Key_F8, none, nullptr, "Use Print Only to print the Stock Transfer draft."},
    };
    const auto press = [this](const Case& c) {
        const auto intent = billingIntentForKey(c.key, c.modifiers);
        ASSERT_TRUE(intent.has_value());
        page->runIntent(*intent);
    };
    // Without lines the save keys name what they need.
    press(cases[0]);
    EXPECT_EQ(dash.overlays.back(), "Add at least one item first.");
    ASSERT_TRUE(add("Milk"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dash.actions.clear();
        dash.overlays.clear();
        press(c);
        EXPECT_EQ(dash.actions,
                  c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{});
        EXPECT_EQ(dash.overlays,
                  c.overlay ? std::vector<std::string>{c.overlay} : std::vector<std::string>{});
    }
    // In guide mode the save keys show the transfer buttons' entries.
    dash.guide = true;
    dash.actions.clear();
    press(cases[0]);
    press(cases[2]);
    EXPECT_EQ(dash.guides,
              (std::vector<std::string>{"Save Stock Transfer/2", "Save & Print Stock Transfer/2"}));
    EXPECT_TRUE(dash.actions.empty());
}

TEST_F(BillingPageControllerTest, GuideModeShowsEntriesInsteadOfActions) {
    dash.guide = true;
    page->runIntent(BillingIntent::savePaid);
    page->runCheckoutButton(BillingCheckoutAction::paid);
    page->runIntent(BillingIntent::addItem);
    EXPECT_EQ(dash.guides,
              (std::vector<std::string>{"Paid Bill/2", "Paid Bill/3", "Add Product/3"}));
    EXPECT_TRUE(dash.actions.empty());
    EXPECT_TRUE(dash.overlays.empty());
}

TEST(BillingKeyMapTest, ExactModifiersAndBothEnterKeys) {
    using M = Qt::KeyboardModifiers;
    const M none = Qt::NoModifier, alt = Qt::AltModifier, ctrl = Qt::ControlModifier,
            pad = Qt::KeypadModifier;
    struct Case {
        int key;
        M modifiers;
        std::optional<BillingIntent> intent;
    };
    const Case cases[] = {
        {Qt::Key_F2, none, BillingIntent::focusProduct},
        {Qt::Key_F4, none, BillingIntent::addItem},
        {Qt::Key_F6, none, BillingIntent::printToken},
        {Qt::Key_F7, none, BillingIntent::printKot},
        {Qt::Key_F8, none, BillingIntent::printEstimate},
        {Qt::Key_F9, none, BillingIntent::savePaid},
        {Qt::Key_F10, none, BillingIntent::saveCredit},
        {Qt::Key_F11, none, BillingIntent::collect},
        {Qt::Key_F9, ctrl, std::nullopt},
        {Qt::Key_F9, M(Qt::ShiftModifier), std::nullopt},
        {Qt::Key_Return, alt, BillingIntent::addItem},
        {Qt::Key_Enter, alt | pad, BillingIntent::addItem},
        {Qt::Key_Return, ctrl, BillingIntent::savePaid},
        {Qt::Key_Enter, ctrl | pad, BillingIntent::savePaid},
        {Qt::Key_Return, ctrl | M(Qt::ShiftModifier), BillingIntent::saveCredit},
        {Qt::Key_Return, ctrl | alt, std::nullopt},
        {Qt::Key_Return, none, std::nullopt},
        {Qt::Key_Up, alt, BillingIntent::increaseQty},
        {Qt::Key_Up, alt | pad, BillingIntent::increaseQty},
        {Qt::Key_Down, alt, BillingIntent::decreaseQty},
        {Qt::Key_Up, ctrl, std::nullopt},
        {Qt::Key_Up, none, std::nullopt},
        {Qt::Key_1, ctrl | pad, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(billingIntentForKey(c.key, c.modifiers), c.intent)
            << c.key << " " << c.modifiers.toInt();
    }
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
