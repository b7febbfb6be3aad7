// The Billing page without a display: the entry parser, the catalogue's
// exact matches and suggestions, the add pipeline with corrections and the
// large-quantity rule, the discount field and the guarded checkout keys.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>

#include "billing/billing_page_controller.h"
#include "core/number_text.h"
#include "dashboard/dashboard_record_rules.h"
#include "store/billing_store_service.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

#include <qcoro/qcorotimer.h>

namespace lumbrisk {
namespace {

using testing::run;

BillingProductRef product(std::string id, std::string name, double price,
                          std::string barcode = {}) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.salePrice = price;
    p.barcode = std::move(barcode);
    p.category = "Dairy";
    return std::make_shared<const BillingProduct>(std::move(p));
}

BillingProductRef kitchenProduct(std::string id, std::string name, double price) {
    BillingProduct p = *product(std::move(id), std::move(name), price);
    p.inventoryBehavior = BillingInventoryBehavior::nonStock;
    return std::make_shared<const BillingProduct>(std::move(p));
}

// The dashboard as the page sees it: drafts written at once, scripted
// answers to the dialogs and a log of messages.
struct FakeDashboard {
    std::int64_t slot = 1;
    BillDrafts drafts;
    RecordList<BillingProduct> products;
    bool guide = false;
    std::deque<bool> confirmAnswers;
    std::deque<bool> permissionAnswers;
    std::vector<std::int64_t> confirmedQuantities;
    std::vector<std::string> overlays;
    std::vector<std::string> snacks;
    std::vector<std::string> guides;
    std::vector<std::string> actions;
    bool refuseDiscount = false;
    bool failAdd = false;
    bool conflictAdd = false;
    // The purchase table: the parties, the saves asked for and their
    // answers (true clears slot -1 as the dashboard does), the bulk total
    // dialog's scripted answer and the line it was opened with.
    RecordList<BillingParty> parties;
    std::vector<PurchaseTableFields> purchaseSaves;
    std::deque<bool> purchaseAnswers;
    int purchaseSaveDelayMs = 0;
    bool purchaseSaveThrows = false;
    std::optional<BillingPurchaseItem> lineDetailsAnswer;
    std::vector<BillingPurchaseItem> lineDetailsAsked;
    int historyOpened = 0;

    BillingPagePort port() {
        BillingPagePort p;
        p.selectedSlot = [this] { return slot; };
        p.drafts = [this]() -> const BillDrafts& { return drafts; };
        p.products = [this]() -> const RecordList<BillingProduct>& { return products; };
        p.businessPreset = [] { return std::string("general"); };
        p.guideMode = [this] { return guide; };
        p.addLine = [this](BillItemRef line, std::string source) -> QCoro::Task<void> {
            if (conflictAdd) {
                throw BillingStoreConflictException();
            }
            if (failAdd) {
                throw std::runtime_error("disk full");
            }
            BillDraft* draft = drafts.find(slot);
            if (!draft) {
                draft = &drafts.set(slot, BillDraft(slot));
            }
            draft->addItem(line, source);
            co_return;
        };
        p.stepLine = [this](std::int64_t index, std::int64_t delta) -> QCoro::Task<void> {
            drafts.find(slot)->changeQuantity(index, delta);
            co_return;
        };
        p.updateDiscount = [this](std::string type, double value) -> QCoro::Task<void> {
            if (!refuseDiscount) {
                BillDraft* draft = drafts.find(slot);
                if (!draft) {
                    draft = &drafts.set(slot, BillDraft(slot));
                }
                draft->setDiscount(type, value);
            }
            co_return;
        };
        p.selectSlot = [this](std::int64_t s) -> QCoro::Task<void> {
            slot = s;
            co_return;
        };
        p.requirePermission = [this](std::string, std::string) -> QCoro::Task<bool> {
            bool answer = permissionAnswers.empty() ? true : permissionAnswers.front();
            if (!permissionAnswers.empty()) {
                permissionAnswers.pop_front();
            }
            co_return answer;
        };
        p.confirmLargeQuantity = [this](std::string, std::int64_t q) -> QCoro::Task<bool> {
            confirmedQuantities.push_back(q);
            bool answer = confirmAnswers.empty() ? false : confirmAnswers.front();
            if (!confirmAnswers.empty()) {
                confirmAnswers.pop_front();
            }
            co_return answer;
        };
        p.showOverlayMessage = [this](const std::string& t) { overlays.push_back(t); };
        p.showSnackBar = [this](const std::string& t) { snacks.push_back(t); };
        p.guideTap = [this](const GuideInfo& g) {
            guides.push_back(g.title + "/" + std::to_string(g.points.size()));
            return true;
        };
        p.paid = [this] { actions.push_back("paid"); };
        p.credit = [this] { actions.push_back("credit"); };
        p.collect = [this] { actions.push_back("collect"); };
        p.businessDate = [] { return Timestamp::local(2026, 3, 10); };
        p.parties = [this]() -> const RecordList<BillingParty>& { return parties; };
        p.savePurchase = [this](PurchaseTableFields fields) -> QCoro::Task<bool> {
            actions.push_back("savePurchase");
            purchaseSaves.push_back(fields);
            if (purchaseSaveDelayMs > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(purchaseSaveDelayMs);
                co_await timer;
            }
            if (purchaseSaveThrows) {
                throw std::runtime_error("disk full");
            }
            const bool stored = purchaseAnswers.empty() ? false : purchaseAnswers.front();
            if (!purchaseAnswers.empty()) {
                purchaseAnswers.pop_front();
            }
            if (stored) {
                drafts.erase(-1);
            }
            co_return stored;
        };
        p.askPurchaseLineDetails =
            [this](BillingPurchaseItem line) -> QCoro::Task<std::optional<BillingPurchaseItem>> {
            lineDetailsAsked.push_back(line);
            std::optional<BillingPurchaseItem> answer = lineDetailsAnswer;
            co_return answer;
        };
        p.openPurchaseHistory = [this] { ++historyOpened; };
        p.transferSave = [this] { actions.push_back("transferSave"); };
        return p;
    }
};

class BillingPageControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dash.products = {product("p1", "Milk", 30, "8901"), product("p2", "Bread", 45.5, "2x5"),
                         product("p3", "Milk Shake", 60), kitchenProduct("p4", "Tea", 12)};
        page = std::make_unique<BillingPageController>(dash.port());
    }
    // Types the entry and adds it, waiting for the add.
    bool add(const std::string& text, const std::string& rate = {},
             const std::string& quantity = "1") {
        page->setProductText(text);
        page->setRateText(rate);
        page->setQuantityText(quantity);
        if (!page->validateQuantityForAdd()) {
            return false;
        }
        return run(page->addItemAsync());
    }
    const BillDraft* draft() { return dash.drafts.find(dash.slot); }

    FakeDashboard dash;
    std::unique_ptr<BillingPageController> page;
};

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
    EXPECT_EQ(dash.snacks.back(),
              "No exact product or barcode found. Add this barcode to the correct product.");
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
    // The transfer slot refuses bill actions; its own buttons run.
    dash.slot = 0;
    page->dashboardChanged();
    ASSERT_TRUE(add("Milk"));
    page->runIntent(BillingIntent::savePaid);
    EXPECT_EQ(dash.overlays.back(), "Select a hold bill first.");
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

// A product list above the inline limit is indexed on a worker and put in
// at once: the page answers meanwhile, a scan made before is answered once
// the list is in, and an add finds a product that only the newer list holds.
TEST(BillingPageControllerLargeCatalogue, PreparedOnAWorkerAndInstalledInOneStep) {
    using testing::spinUntil;
    using namespace std::chrono_literals;
    FakeDashboard dash;
    RecordList<BillingProduct> list;
    for (std::size_t i = 0; i < BillingPageController::kInlineCatalogLimit + 300; ++i) {
        list.push_back(product("p" + std::to_string(i), "Item " + std::to_string(i), 10,
                               "77" + std::to_string(100000 + i)));
    }
    list.push_back(product("milk", "Milk", 30, "8901"));
    list.push_back(product("shake", "Milk Shake", 60));
    dash.products = list;
    BillingPageController page(dash.port());
    int redraws = 0;
    QObject::connect(&page, &BillingPageController::changed, [&] { ++redraws; });
    EXPECT_FALSE(page.entryReady());
    page.setProductText("mlk");
    EXPECT_TRUE(page.suggestions().empty());
    const int before = redraws;
    ASSERT_TRUE(spinUntil([&] { return page.entryReady(); }, 20s));
    EXPECT_GT(redraws, before);  // the install redraws the page
    const BillingProductCatalog direct(list);
    std::vector<std::string> expected;
    for (const auto& each :
         direct.suggestions(direct.entryCommand("mlk"), EntrySlotMode::bill, "All")) {
        expected.push_back(each->id);
    }
    std::vector<std::string> shown;
    for (const auto& each : page.suggestions()) {
        shown.push_back(each->id);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(page.categoryOptions(), direct.categoryOptions(EntrySlotMode::bill));

    // The same list again (a redraw, the history arriving) keeps the catalogue.
    const BillingProductCatalog* installed = &page.catalog();
    page.dashboardChanged();
    EXPECT_EQ(&page.catalog(), installed);
    EXPECT_TRUE(page.entryReady());

    // A new product: the scan made while its list is prepared adds it.
    RecordList<BillingProduct> next = list;
    next.push_back(product("bread", "Fresh bread", 45, "5555"));
    dash.products = next;
    page.dashboardChanged();
    EXPECT_FALSE(page.entryReady());
    page.setProductText("5555");
    page.handleProductSubmitted();
    ASSERT_TRUE(spinUntil(
        [&] {
            const BillDraft* draft = dash.drafts.find(1);
            return draft && !draft->items().empty() && !page.isAddingItem();
        },
        20s));
    EXPECT_EQ(dash.drafts.find(1)->items()[0]->productName(), "Fresh bread");
    EXPECT_TRUE(dash.snacks.empty());

    // A sale's stock change replaces records in place: taken in at once,
    // without indexing anew.
    RecordList<BillingProduct> sold = dash.products;
    const std::size_t milkAt = BillingPageController::kInlineCatalogLimit + 300;
    BillingProduct milk = *std::as_const(sold)[milkAt];
    milk.counterStock -= 1;
    sold[milkAt] = std::make_shared<const BillingProduct>(milk);
    dash.products = sold;
    page.dashboardChanged();
    EXPECT_TRUE(page.entryReady());
    page.setProductText("8901");
    ASSERT_TRUE(page.exactProduct());
    EXPECT_EQ(page.exactProduct().get(), std::as_const(dash.products)[milkAt].get());
    page.setProductText("milk");
    ASSERT_FALSE(page.suggestions().empty());
    EXPECT_EQ(page.suggestions().front().get(), std::as_const(dash.products)[milkAt].get());

    // The transfer slot's pool is prepared when that slot is chosen.
    dash.slot = 0;
    page.dashboardChanged();
    page.setProductText("milk sh");
    ASSERT_TRUE(spinUntil([&] { return page.entryReady(); }, 20s));
    ASSERT_FALSE(page.suggestions().empty());
    EXPECT_EQ(page.suggestions().front()->id, "shake");
}

TEST(BillingProductCatalog, CategoryOptionsNeedNoSearchIndex) {
    BillingProduct tea = *product("t", "Tea", 10);
    tea.category = " Drinks ";
    BillingProduct salt = *product("s", "Salt", 10);
    salt.category = "";
    BillingProduct hidden = *product("h", "Hidden", 10);
    hidden.category = "Secret";
    hidden.isSellable = false;
    const BillingProductCatalog catalog(RecordList<BillingProduct>{
        std::make_shared<const BillingProduct>(tea), std::make_shared<const BillingProduct>(salt),
        std::make_shared<const BillingProduct>(hidden)});
    EXPECT_EQ(catalog.categoryOptions(EntrySlotMode::bill),
              (std::vector<std::string>{"All", "Drinks", "General"}));
    EXPECT_FALSE(catalog.hasPool(EntrySlotMode::bill));
    EXPECT_EQ(catalog.categoryOptions(EntrySlotMode::transfer),
              (std::vector<std::string>{"All", "Drinks", "General", "Secret"}));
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

// ---- The purchase table (slot -1)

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

TEST_F(PurchaseTableTest, HistoryGoesToTheDashboard) {
    page->openPurchaseHistory();
    EXPECT_EQ(dash.historyOpened, 1);
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
