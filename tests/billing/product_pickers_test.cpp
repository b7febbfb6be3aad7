// The product grid's tiles and the loose source picker without a display:
// which products show in which order, and the picker's keys.
#include <gtest/gtest.h>

#include "billing/page/controller/billing_page_controller.h"
#include "billing/page/core/product_pickers.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

// Builds one immutable, shared product for the grid tests. Fields not set here keep the defaults
// of BillingProduct, and the pool test further down relies on that when it copies a result and
// changes a single field. The price defaults to 10 and the barcode to empty, so a case that
// searches by either has to pass its own.
BillingProductRef item(std::string id, std::string name, std::string category, double price = 10,
                       std::string barcode = {}) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = std::move(category);
    p.salePrice = price;
    p.barcode = std::move(barcode);
    return std::make_shared<const BillingProduct>(std::move(p));
}

// Keeps the order of the list, so comparing the result checks both which products came back and in
// what order. A null entry is not allowed, since each pointer is dereferenced.
std::vector<std::string> names(const std::vector<BillingProductRef>& products) {
    std::vector<std::string> out;
    for (const auto& p : products) {
        out.push_back(p->name);
    }
    return out;
}

using Names = std::vector<std::string>;

// The pool is neither sorted nor uniform in case, so a sorted result has to come from the index.
// "Milk" has an empty category, only "Tea" has a barcode, and two names contain "Chips" at
// different places; the cases below depend on these details.
class PosProductGridTest : public ::testing::Test {
protected:
    PosProductGridTest()
        : index({item("s1", "samosa", "Snacks", 15), item("d1", "Tea", "Drinks", 12, "4401"),
                 item("s2", "Chips Masala", "Snacks", 20), item("d2", "coffee", "Drinks", 30),
                 item("s3", "Banana Chips", "Snacks", 25), item("m1", "Milk", "", 28)}) {}
    PosProductGridIndex index;
};

TEST_F(PosProductGridTest, TilesByCategorySearchAndBestSellers) {
    // Has the id of the pool's "Tea" but another name. The first case expects "Tea" back, which
    // shows that best sellers are matched by id and that the pool's own copy is returned.
    const auto tea = item("d1", "Tea (as sold)", "Drinks");
    // No pool product has the id x9, so this best seller has to be dropped from the result.
    const auto gone = item("x9", "Old Product", "Snacks");
    const auto samosa = item("s1", "samosa", "Snacks");
    struct Case {
        const char* what;
        std::string category;
        std::string search;
        std::vector<BillingProductRef> popular;
        Names expected;
    };
    // Where names are sorted, case is ignored: "coffee" comes between "Chips Masala" and "Milk",
    // while a plain byte order would put it after "Tea". A search orders differently: for "chips",
    // "Chips Masala" comes before "Banana Chips", although by name it would be second. "30.00"
    // finds coffee because its price of 30 is searched as text with two decimals.
    const Case cases[] = {
        {"popular of the pool, best first, as the pool holds them",
         "All",
         "",
         {gone, tea, samosa},
         {"Tea", "samosa"}},
        {"no best seller in the pool: the first by name",
         "All",
         "",
         {gone},
         {"Banana Chips", "Chips Masala", "coffee", "Milk", "samosa", "Tea"}},
        {"a category by name, case ignored",
         "Snacks",
         "",
         {tea},
         {"Banana Chips", "Chips Masala", "samosa"}},
        {"uncategorised products fall under General", "General", "", {}, {"Milk"}},
        {"a search ranks inside the category only",
         "Snacks",
         "chips",
         {},
         {"Chips Masala", "Banana Chips"}},
        {"the search looks at barcodes and prices too", "All", "4401", {}, {"Tea"}},
        {"and at the price with two decimals", "All", "30.00", {}, {"coffee"}},
        {"a category no longer offered counts as All", "Frozen", "tea", {}, {"Tea"}},
        {"nothing matches", "Drinks", "chips", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(index.visibleProducts(c.category, c.search, c.popular)), c.expected)
            << c.what;
    }
    // "All" comes first and the real categories follow by name. "General" is listed only because
    // "Milk" has no category of its own.
    EXPECT_EQ(index.categoryOptions(), (Names{"All", "Drinks", "General", "Snacks"}));
    EXPECT_EQ(index.effectiveCategory("Frozen"), "All");
    // Only the label changes: "All" stays the value that is passed to the index, and the chip
    // shows it as "Popular".
    EXPECT_EQ(PosProductGridTexts::chipLabel("All"), "Popular");
    EXPECT_EQ(PosProductGridTexts::chipLabel("Snacks"), "Snacks");
}

// Two caps apply. "All" without a search gives at most 12 tiles, whether they are best sellers or
// the first by name; a chosen category or a search raises that to 24. The pool of 40 is larger
// than both, so each size checked is the cap itself.
TEST(PosProductGrid, LimitsOfEachKindOfList) {
    std::vector<BillingProductRef> pool;
    std::vector<BillingProductRef> popular;
    for (int i = 0; i < 40; ++i) {
        // Starting at 100 gives every number three digits, so order by text equals order by
        // number. From 0, "Item 10" would sort before "Item 2".
        const std::string n = std::to_string(100 + i);
        pool.push_back(item("p" + n, "Item " + n, "Bulk"));
        popular.push_back(pool.back());
    }
    const PosProductGridIndex index(pool);
    EXPECT_EQ(index.visibleProducts("All", "", {}).size(), 12u);
    EXPECT_EQ(index.visibleProducts("All", "", popular).size(), 12u);
    EXPECT_EQ(index.visibleProducts("Bulk", "", popular).size(), 24u);
    // The query matches all 40 names once case is ignored, so even in "All" the cap of a search
    // applies and not the 12 of the best sellers.
    EXPECT_EQ(index.visibleProducts("All", "item", {}).size(), 24u);
    EXPECT_EQ(index.visibleProducts("Bulk", "item", {}).size(), 24u);
    EXPECT_EQ(names(index.visibleProducts("All", "", popular)).front(), "Item 100");
}

TEST(PosProductGrid, ColumnsAndTileShape) {
    // 620 is the first width with three columns; one less gives two. The tile shape depends on the
    // column count, and the doubles are compared exactly.
    EXPECT_EQ(PosProductGridTexts::columns(620), 3);
    EXPECT_EQ(PosProductGridTexts::columns(619), 2);
    EXPECT_EQ(PosProductGridTexts::tileAspect(3), 2.45);
    EXPECT_EQ(PosProductGridTexts::tileAspect(2), 2.35);
    EXPECT_EQ(PosProductGridTexts::guide().title, "POS Product Grid");
    EXPECT_EQ(PosProductGridTexts::guide().points.size(), 3u);
}

// Builds a candidate pack for the loose picker. The counter stock is fixed at 4, which is the
// "Counter 4" expected in the subtitle below.
BillingProductRef pack(std::string id, std::string name, std::string category, double size,
                       std::string unit, std::string barcode = {}) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = std::move(category);
    p.packSize = size;
    p.packUnit = std::move(unit);
    p.barcode = std::move(barcode);
    p.counterStock = 4;
    return std::make_shared<const BillingProduct>(std::move(p));
}

class LooseSourcePickerTest : public ::testing::Test {
protected:
    static BillingProductRef loose() {
        BillingProduct p;
        p.id = "l1";
        p.name = "Rice (loose)";
        p.unit = "gram";
        p.stockMode = "loose";
        // One sale of the loose product takes 500 gram from the chosen pack. The packs are
        // measured in kg, so the subtitle has to convert this amount.
        p.stockDeductionQuantity = 500;
        return std::make_shared<const BillingProduct>(std::move(p));
    }
    // The packs are given out of name order, so the sorting is the picker's work. GoogleTest
    // builds a new fixture for each test, so every test starts with no search and the highlight on
    // the first option.
    LooseSourcePicker picker{
        loose(),
        {pack("r", "Rice Bag", "Grains", 25, "kg", "777"),
         pack("a", "atta sack", "Flour", 10, "kg"), pack("b", "Basmati Pack", "Grains", 5, "kg")}};
    // Gives a readable name even when nothing is highlighted, so a failed comparison prints text
    // and the empty option is not dereferenced.
    std::string highlighted() const {
        const auto option = picker.highlightedOption();
        return option ? option->name : std::string("(none)");
    }
};

TEST_F(LooseSourcePickerTest, EnterAtOnceTakesTheFirstPackByName) {
    EXPECT_EQ(names(picker.visibleOptions()), (Names{"atta sack", "Basmati Pack", "Rice Bag"}));
    // The picker only reports what a key means: whether it was used, whether the dialog should
    // close and which pack was taken.
    const auto result = picker.handleKey(LooseSourcePicker::Key::enter);
    EXPECT_TRUE(result.consumed);
    EXPECT_TRUE(result.close);
    // Has to stop the test when nothing was chosen, because the next line reads through the
    // pointer.
    ASSERT_TRUE(result.chosen);
    EXPECT_EQ(result.chosen->name, "atta sack");
    EXPECT_EQ(picker.heading(), "Rice (loose) deducts 500 gram.");
    // The deduction is shown in the unit of the pack: 500 gram / 1000 = 0.50 kg.
    EXPECT_EQ(picker.subtitle(*picker.visibleOptions()[0]),
              "Pack 10 kg | Counter 4 | Deduct 0.50 kg");
}

TEST_F(LooseSourcePickerTest, ArrowsWrapAround) {
    // From index 0, up wraps to the last of three options, index 2; the next down wraps to 0 and
    // the one after moves to 1.
    picker.handleKey(LooseSourcePicker::Key::up);
    EXPECT_EQ(highlighted(), "Rice Bag");
    picker.handleKey(LooseSourcePicker::Key::down);
    EXPECT_EQ(highlighted(), "atta sack");
    picker.handleKey(LooseSourcePicker::Key::down);
    EXPECT_EQ(highlighted(), "Basmati Pack");
}

TEST_F(LooseSourcePickerTest, EscapeClearsTheSearchThenCloses) {
    picker.searchChanged("basm");
    EXPECT_EQ(names(picker.visibleOptions()), (Names{"Basmati Pack"}));
    // With text in the search box, Escape only empties it and the full list returns. The second
    // Escape finds it empty and asks to close, with no pack chosen.
    auto result = picker.handleKey(LooseSourcePicker::Key::escape);
    EXPECT_FALSE(result.close);
    EXPECT_EQ(picker.searchText(), "");
    EXPECT_EQ(picker.visibleOptions().size(), 3u);
    result = picker.handleKey(LooseSourcePicker::Key::escape);
    EXPECT_TRUE(result.close);
    EXPECT_FALSE(result.chosen);
}

TEST_F(LooseSourcePickerTest, SearchFindsBarcodesSizesAndUnits) {
    struct Case {
        const char* search;
        Names expected;
    };
    // Each search replaces the one before it. "zzz" has to stay last, because the Enter check
    // after the loop needs the empty list it leaves.
    for (const Case& c : {Case{"777", {"Rice Bag"}}, Case{"25", {"Rice Bag"}},
                          Case{"flour", {"atta sack"}}, Case{"zzz", {}}}) {
        picker.searchChanged(c.search);
        EXPECT_EQ(names(picker.visibleOptions()), c.expected) << c.search;
    }
    // Nothing to take: Enter is consumed and the dialog stays.
    const auto result = picker.handleKey(LooseSourcePicker::Key::enter);
    EXPECT_TRUE(result.consumed);
    EXPECT_FALSE(result.close);
    picker.searchChanged("kg");
    EXPECT_EQ(picker.visibleOptions().size(), 3u);
}

TEST_F(LooseSourcePickerTest, HighlightFollowsTheQueryAndCategory) {
    picker.moveHighlight(2);
    EXPECT_EQ(picker.highlightedIndex(), 2);
    // The same query after trimming and case keeps the highlight; a shorter
    // list pulls it in.
    picker.searchChanged("");
    picker.searchChanged("  ");
    EXPECT_EQ(picker.highlightedIndex(), 2);
    // A different query puts the highlight back on the first match. Stepping back from there wraps
    // to the end, so the index is above 0 as long as more than one pack matches.
    picker.searchChanged("a");
    EXPECT_EQ(picker.highlightedIndex(), 0);
    picker.moveHighlight(-1);
    EXPECT_GT(picker.highlightedIndex(), 0);
    picker.changeCategory("Grains");
    EXPECT_EQ(picker.highlightedIndex(), 0);
    EXPECT_EQ(picker.category(), "Grains");
    EXPECT_EQ(picker.categoryOptions(), (Names{"All", "Flour", "Grains"}));
    // A category that is not among the options falls back to "All", as in the product grid.
    picker.changeCategory("Gone");
    EXPECT_EQ(picker.category(), "All");
}

}  // namespace
}  // namespace lumbrisk

namespace lumbrisk {
namespace {

// The page controller's part: the grid over the selected slot's pool, the
// best sellers it may use and the guide entries of the grid and the slots.
struct GridPort {
    // Slot 1 stands for a bill slot and 0 for the transfer slot; the tests change this field
    // directly to switch between them.
    std::int64_t slot = 1;
    bool guide = false;
    BillDrafts drafts;
    RecordList<BillingProduct> products;
    RecordList<BillingProduct> popular;
    std::vector<std::string> guides;
    std::vector<std::int64_t> selected;

    // The callbacks capture this object and hand out references to its members, so it has to
    // outlive the controller and stay at its address. In return, a test can change a field and the
    // controller sees it at its next call.
    BillingPagePort port() {
        BillingPagePort p;
        p.selectedSlot = [this] { return slot; };
        p.drafts = [this]() -> const BillDrafts& { return drafts; };
        p.products = [this]() -> const RecordList<BillingProduct>& { return products; };
        p.popularProducts = [this]() -> const RecordList<BillingProduct>& { return popular; };
        p.businessPreset = [] { return std::string("restaurant"); };
        p.guideMode = [this] { return guide; };
        p.guideTap = [this](const GuideInfo& g) {
            guides.push_back(g.title);
            return true;
        };
        // Records the slot before switching to it, so a test can tell whether a tap really
        // selected something.
        p.selectSlot = [this](std::int64_t s) -> QCoro::Task<void> {
            selected.push_back(s);
            slot = s;
            co_return;
        };
        return p;
    }
};

TEST(BillingPageGrid, PoolsFollowTheSlotAndTheProductList) {
    GridPort dash;
    const auto milk = item("m", "Milk", "Dairy", 30, "8901");
    BillingProduct tea = *item("t", "Tea", "Drinks", 12);
    // Tea and the staff meal are opposites: tea can be sold but has no stock, the meal has stock
    // but cannot be sold. Each is therefore missing from exactly one of the two pools.
    tea.inventoryBehavior = BillingInventoryBehavior::nonStock;
    BillingProduct hidden = *item("h", "Staff Meal", "Food", 0);
    hidden.isSellable = false;
    dash.products = {milk, std::make_shared<const BillingProduct>(tea),
                     std::make_shared<const BillingProduct>(hidden)};
    dash.popular = {dash.products[1], dash.products[2], milk};
    BillingPageController page(dash.port());

    // Made on a worker, then kept for the product list.
    const auto billIndex = testing::run(page.productGridIndexAsync());
    EXPECT_EQ(names(billIndex->byName()), (Names{"Milk", "Tea"}));
    EXPECT_EQ(page.productGridIndex(), billIndex);
    EXPECT_EQ(testing::run(page.productGridIndexAsync()), billIndex);
    // Filtering keeps the order of the best sellers. Tea, Staff Meal, Milk becomes Tea, Milk for a
    // bill and Staff Meal, Milk for the transfer slot.
    EXPECT_EQ(names(page.popularPool()), (Names{"Tea", "Milk"}));
    EXPECT_EQ(page.productGridIndex(), billIndex);  // made once

    dash.slot = 0;  // the transfer slot takes stock products only
    EXPECT_EQ(names(page.productGridIndex()->byName()), (Names{"Milk", "Staff Meal"}));
    EXPECT_EQ(names(page.popularPool()), (Names{"Staff Meal", "Milk"}));

    dash.slot = 1;
    // The slot is back at 1, so the new product list is the only difference from the first index.
    // A kept index must not be used once the list it was made from is replaced.
    dash.products = {milk};
    EXPECT_NE(page.productGridIndex(), billIndex);
    EXPECT_EQ(names(page.productGridIndex()->byName()), (Names{"Milk"}));
}

TEST(BillingPageGrid, GuideModeExplainsTheGridAndTheSlots) {
    GridPort dash;
    BillingPageController page(dash.port());
    EXPECT_FALSE(page.productGridGuideShown());
    EXPECT_FALSE(page.slotGuideShown(3));
    dash.guide = true;
    // This call does more than ask: in guide mode it also sends the grid's entry to guideTap,
    // which is why "POS Product Grid" is the first title recorded below.
    EXPECT_TRUE(page.productGridGuideShown());
    // A slot tap in guide mode explains the slot and selects nothing.
    testing::run(page.handleSlotTap(3));
    testing::run(page.handleSlotTap(0));
    EXPECT_TRUE(dash.selected.empty());
    EXPECT_EQ(dash.guides, (Names{"POS Product Grid", "Table Slot", "GTC"}));
    dash.guide = false;
    testing::run(page.handleSlotTap(3));
    EXPECT_EQ(dash.selected, (std::vector<std::int64_t>{3}));
}

}  // namespace
}  // namespace lumbrisk
