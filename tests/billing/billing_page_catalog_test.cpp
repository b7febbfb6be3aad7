// The Billing page's product catalogue: a large list indexed on a worker,
// and the category options.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "billing/billing_page_controller_fixture.h"
#include "support/event_loop.h"

namespace lumbrisk {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using testing::spinUntil;

// A list above the inline limit (codes 77100000 and up), then Milk (8901)
// and Milk Shake.
RecordList<BillingProduct> largeList() {
    RecordList<BillingProduct> list;
    for (std::size_t i = 0; i < BillingPageController::kInlineCatalogLimit + 300; ++i) {
        list.push_back(product("p" + std::to_string(i), "Item " + std::to_string(i), 10,
                               "77" + std::to_string(100000 + i)));
    }
    list.push_back(product("milk", "Milk", 30, "8901"));
    list.push_back(product("shake", "Milk Shake", 60));
    return list;
}

// A product list above the inline limit is indexed on a worker and put in
// at once: the page answers meanwhile, a scan made before is answered once
// the list is in, and an add finds a product that only the newer list holds.
TEST(BillingPageControllerLargeCatalogue, PreparedOnAWorkerAndInstalledInOneStep) {
    FakeDashboard dash;
    const RecordList<BillingProduct> list = largeList();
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
    // The scan needed the codes alone; the search follows.
    ASSERT_TRUE(spinUntil([&] { return page.entryReady(); }, 20s));

    // A sale's stock change replaces records in place: taken in at once,
    // without indexing anew; the suggestions shown carry over to the newer
    // records.
    page.setProductText("milk");
    const std::vector<BillingProductRef> shownBefore = page.suggestions();
    ASSERT_GT(shownBefore.size(), 1u);
    RecordList<BillingProduct> sold = dash.products;
    const std::size_t milkAt = BillingPageController::kInlineCatalogLimit + 300;
    BillingProduct milk = *std::as_const(sold)[milkAt];
    milk.counterStock -= 1;
    sold[milkAt] = std::make_shared<const BillingProduct>(milk);
    dash.products = sold;
    page.dashboardChanged();
    EXPECT_TRUE(page.entryReady());
    const BillingProductCatalog soldDirect(dash.products);
    const auto soldExpected =
        soldDirect.suggestions(soldDirect.entryCommand("milk"), EntrySlotMode::bill, "All");
    ASSERT_EQ(page.suggestions().size(), soldExpected.size());
    for (std::size_t i = 0; i < soldExpected.size(); ++i) {
        EXPECT_EQ(page.suggestions()[i].get(), soldExpected[i].get()) << i;
    }
    page.setProductText("8901");
    ASSERT_TRUE(page.exactProduct());
    EXPECT_EQ(page.exactProduct().get(), std::as_const(dash.products)[milkAt].get());
    page.setProductText("milk");
    ASSERT_FALSE(page.suggestions().empty());
    EXPECT_EQ(page.suggestions().front().get(), std::as_const(dash.products)[milkAt].get());

    // The transfer slot's pool is prepared when that slot is chosen; a sale
    // taken in meanwhile leaves its newer record in the suggestions.
    dash.slot = 0;
    page.dashboardChanged();
    page.setProductText("milk sh");
    ASSERT_FALSE(page.entryReady());
    RecordList<BillingProduct> soldShake = dash.products;
    BillingProduct shake = *std::as_const(soldShake)[milkAt + 1];
    shake.counterStock -= 1;
    soldShake[milkAt + 1] = std::make_shared<const BillingProduct>(shake);
    dash.products = soldShake;
    page.dashboardChanged();
    ASSERT_TRUE(spinUntil([&] { return page.entryReady(); }, 20s));
    ASSERT_FALSE(page.suggestions().empty());
    EXPECT_EQ(page.suggestions().front().get(), std::as_const(dash.products)[milkAt + 1].get());
}

// A code scanned while the slot's search is still being prepared is looked
// up at once on the codes, which are in; a code that names nothing waits for
// the search, so it is not named unknown before it could have been found.
TEST(BillingPageControllerLargeCatalogue, AKnownCodeLandsBeforeTheSearchIsPrepared) {
    FakeDashboard dash;
    dash.products = largeList();
    BillingPageController page(dash.port());
    ASSERT_TRUE(spinUntil([&] { return page.entryReady(); }, 20s));
    // The transfer slot's search is prepared when that slot is chosen.
    dash.slot = 0;
    page.dashboardChanged();
    ASSERT_FALSE(page.entryReady());
    for (const char* code : {"8901", "4242"}) {
        page.setProductText(code);
        page.handleProductSubmitted();
    }
    EXPECT_FALSE(page.entryReady());
    ASSERT_EQ(dash.writes.size(), 1u);
    EXPECT_EQ(dash.writes[0], (std::pair<std::int64_t, std::string>{0, "Milk"}));
    EXPECT_TRUE(dash.snacks.empty());

    ASSERT_TRUE(spinUntil([&] { return page.entryReady() && !page.isAddingItem(); }, 20s));
    ASSERT_EQ(dash.snacks.size(), 1u);
    EXPECT_NE(dash.snacks[0].find("No exact product or barcode found."), std::string::npos);
    EXPECT_EQ(dash.writes.size(), 1u);
}

// A large list read ahead of the rest of the store's load is prepared
// meanwhile. A scan made then waits for the store, and once it is in lands
// on the catalogue prepared, not on one made again.
TEST(BillingPageControllerLargeCatalogue, AListReadAheadOfTheStoreIsPreparedWhileScansWait) {
    FakeDashboard dash;
    dash.loaded = false;
    dash.products = {};
    BillingPageController page(dash.port());
    dash.products = largeList();
    page.productsRead();
    page.setProductText("8901");
    page.handleProductSubmitted();
    ASSERT_TRUE(
        spinUntil([&] { return page.catalog().products().size() == dash.products.size(); }, 20s));
    spinFor(50ms);
    EXPECT_TRUE(page.isAddingItem());
    EXPECT_TRUE(dash.writes.empty()) << "a line before the store is in";
    const BillingProductCatalog* prepared = &page.catalog();

    dash.loaded = true;
    page.dashboardChanged();
    ASSERT_TRUE(spinUntil([&] { return !page.isAddingItem(); }, 20s));
    EXPECT_EQ(&page.catalog(), prepared);
    ASSERT_EQ(dash.writes.size(), 1u);
    EXPECT_EQ(dash.writes[0], (std::pair<std::int64_t, std::string>{1, "Milk"}));
}

// Two scans while a changed list is prepared: each leaves the field at its
// Enter, and both land in order once the list is in, the new product's code
// included.
TEST(BillingPageControllerLargeCatalogue, ScansWhileAChangedListIsPreparedAllLand) {
    FakeDashboard dash;
    const RecordList<BillingProduct> list = largeList();
    dash.products = list;
    BillingPageController page(dash.port());
    ASSERT_TRUE(spinUntil([&] { return page.entryReady(); }, 20s));
    RecordList<BillingProduct> next = list;
    next.push_back(product("bread", "Fresh bread", 45, "5555"));
    dash.products = next;
    page.dashboardChanged();
    ASSERT_FALSE(page.entryReady());
    for (const char* code : {"5555", "8901"}) {
        page.setProductText(code);
        page.handleProductSubmitted();
        EXPECT_EQ(page.productText(), "") << code;
    }
    ASSERT_TRUE(spinUntil([&] { return !page.isAddingItem(); }, 20s));
    const BillDraft* draft = dash.drafts.find(1);
    ASSERT_TRUE(draft);
    ASSERT_EQ(draft->items().size(), 2u);
    EXPECT_EQ(draft->items()[0]->productName(), "Fresh bread");
    EXPECT_EQ(draft->items()[1]->productName(), "Milk");
    EXPECT_TRUE(dash.snacks.empty());
}

// Made in parts (the pool search prepared before the lookups, as the
// workers may finish them), a catalogue answers every lookup and search as
// one made whole.
TEST(BillingProductCatalog, MadeInPartsAnswersAsMadeWhole) {
    RecordList<BillingProduct> list;
    for (int i = 0; i < 300; ++i) {
        list.push_back(product("p" + std::to_string(i), "Item " + std::to_string(i), 10,
                               "77" + std::to_string(1000 + i)));
    }
    list.push_back(product("milk", "Milk", 30, "8901"));
    list.push_back(product("shake", "Milk Shake", 60));
    list.push_back(product("milk2", " milk ", 31));  // the same name again
    const BillingProductCatalog whole(list);
    BillingProductCatalog parts(list, BillingProductCatalog::WithoutLookups{});
    parts.makeItems();
    std::shared_ptr<const BillingPoolSearch> pools[] = {parts.preparePool(EntrySlotMode::bill),
                                                        parts.preparePool(EntrySlotMode::transfer)};
    parts.makeLookups();
    const auto ids = [](const std::vector<BillingProductRef>& found) {
        std::vector<std::string> out;
        for (const auto& each : found) {
            out.push_back(each ? each->id : "-");
        }
        return out;
    };
    for (const char* text : {"milk", "MILK ", "mlk", "8901", "771005", "2x item 7", "item 29", "",
                             "nothing like it"}) {
        SCOPED_TRACE(text);
        const ProductEntryCommand command = parts.entryCommand(text);
        EXPECT_EQ(command, whole.entryCommand(text));
        EXPECT_EQ(parts.isBarcode(text), whole.isBarcode(text));
        EXPECT_EQ(ids({parts.exactProduct(command)}), ids({whole.exactProduct(command)}));
        EXPECT_EQ(ids({parts.findForAdd(text, EntrySlotMode::bill)}),
                  ids({whole.findForAdd(text, EntrySlotMode::bill)}));
        for (const auto mode : {EntrySlotMode::bill, EntrySlotMode::transfer}) {
            const auto& pool = *pools[mode == EntrySlotMode::bill ? 0 : 1];
            EXPECT_EQ(ids(parts.suggestions(command, mode, "All", pool)),
                      ids(whole.suggestions(command, mode, "All")));
        }
    }
    EXPECT_EQ(ids({parts.byId("shake")}), ids({whole.byId("shake")}));
}

// Codes, names and ids are looked up as the records read them: a code with
// its white space dropped and its case folded, aliases alike, only stock
// products' codes; a name trimmed (tabs too) and case folded, in any
// script; the first product of stored order for a code or name, the last
// for a repeated id. Made in its parts in any order.
TEST(BillingProductCatalog, LooksCodesNamesAndIdsUpAsTheRecordsReadThem) {
    const auto with = [](BillingProductRef base, auto change) {
        BillingProduct p = *base;
        change(p);
        return std::make_shared<const BillingProduct>(std::move(p));
    };
    const RecordList<BillingProduct> list{
        with(product("a", "\tAmul Butter ", 50, " AB 12 "),
             [](BillingProduct& p) {
                 p.barcodeAliases = {"ab12", "Xy 9", "  "};
             }),
        product("b", "amul butter", 52, "ab12"),
        kitchenProduct("k", "Kitchen Tea", 10),
        with(product("k2", "Masala Tea", 12, "TEA7"),
             [](BillingProduct& p) { p.inventoryBehavior = BillingInventoryBehavior::nonStock; }),
        product("c", "\u00C7AY \u00DCr\u00FCn", 20, "\u00C7a1"),
        product("a", "Second A", 30),
    };
    BillingProductCatalog catalog(list, BillingProductCatalog::WithoutLookups{});
    catalog.makeIdLookup();
    catalog.makeNameLookup();
    catalog.makeCodeLookup();
    catalog.makeItems();
    const struct {
        const char* text;
        bool code;
        const char* exact;  // "-": none
    } cases[] = {
        {"AB12", true, "a"},         {"a b 1 2", true, "a"},
        {"xy9", true, "a"},          {"XY 9", true, "a"},
        {"ab1", false, "-"},         {"tea7", false, "-"},
        {"AMUL BUTTER", false, "a"}, {" amul butter\t", false, "a"},
        {"kitchen tea", false, "k"}, {"\u00E7ay \u00FCr\u00FCn", false, "c"},
        {"\u00E7A1", true, "c"},     {"second a", false, "a"},
        {"amul", false, "-"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(catalog.isBarcode(each.text), each.code);
        const BillingProductRef exact = catalog.exactProduct(catalog.entryCommand(each.text));
        EXPECT_EQ(exact ? exact->id : "-", each.exact);
    }
    // Both products named alike: the first one; by id, the last of "a".
    EXPECT_EQ(catalog.exactProduct(catalog.entryCommand("amul butter")), list[0]);
    EXPECT_EQ(catalog.byId("a"), list[5]);
    EXPECT_EQ(catalog.byId("c"), list[4]);
    EXPECT_EQ(catalog.byId("missing"), nullptr);
    EXPECT_EQ(catalog.findForAdd("ab12", EntrySlotMode::bill), list[0]);
    EXPECT_EQ(catalog.findForAdd("Amul Butter", EntrySlotMode::bill, "b"), list[1]);
    // A code held twice by one product is one hit.
    EXPECT_EQ(catalog.suggestions(catalog.entryCommand("ab12"), EntrySlotMode::bill, "All"),
              (std::vector<BillingProductRef>{list[0], list[1]}));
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

}  // namespace
}  // namespace lumbrisk
