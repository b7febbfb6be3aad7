/*
 * Checks the dialog's rules without widgets: the tests call the state directly and stand in for
 * both the keyboard and the save. The state holds the products that lack a barcode, narrowed by
 * search text and category, with a highlight that is an index into the narrowed list. Assigning
 * takes two steps: prepareAssign checks the code and hands back a product to save, and applySaved,
 * called after the save, drops that product, counts it and settles what is shown next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "products/core/products_catalogue.h"
#include "products/core/quick_barcode_assign_state.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using testing::sampleProduct;
using Key = QuickBarcodeKeyPress::Key;
using Action = QuickBarcodeKeyAction;

// Three products without a barcode in two categories, one with a barcode
// and an alias.
ProductList catalogue() {
    auto oil = std::make_shared<BillingProduct>(*sampleProduct("oil", "Sunflower Oil", "Grocery"));
    oil->unit = "ml";
    auto coded =
        std::make_shared<BillingProduct>(*sampleProduct("dal", "Toor Dal", "Grocery", "8901"));
    // Mixed case, so that a lookup of abc-77 shows that letter case is ignored.
    coded->barcodeAliases = {"AbC-77"};
    // Not in display order, and tests rely on the positions: [0] is the soap, [3] the dal.
    return {sampleProduct("soap", "Dettol Soap", "Personal Care"), oil,
            sampleProduct("rice", "basmati Rice", "Grocery"), coded};
}

QuickBarcodeAssignState stateOf(const ProductList& products) {
    const ProductsCatalogue catalogue(products);
    // Both lists are needed: the first supplies the rows, the second the barcodes and aliases
    // already taken, such as the dal's 8901.
    return QuickBarcodeAssignState(catalogue._missingBarcodeProducts(), products);
}

std::vector<std::string> visibleIds(const QuickBarcodeAssignState& state) {
    std::vector<std::string> ids;
    for (const auto& product : state._visibleProducts()) {
        ids.push_back(product->id);
    }
    return ids;
}

TEST(QuickBarcodeAssignStateTest, OpensOnTheFirstMissingProductByCategoryThenName) {
    const QuickBarcodeAssignState state = stateOf(catalogue());
    // Grocery comes before Personal Care, and basmati before Sunflower although a lower-case b
    // sorts after S in ASCII, so the name order ignores case.
    EXPECT_EQ(visibleIds(state), (std::vector<std::string>{"rice", "oil", "soap"}));
    ASSERT_NE(state._selectedProduct(), nullptr);
    EXPECT_EQ(state._selectedProduct()->id, "rice");
    // "All" leads, and Grocery appears once though two missing products share it.
    EXPECT_EQ(state.categoryOptions(),
              (std::vector<std::string>{"All", "Grocery", "Personal Care"}));
    EXPECT_EQ(state.headerTitle(), "basmati Rice");
    EXPECT_EQ(state.headerSubtitle(), "Grocery | pcs | 3 missing remaining");
    EXPECT_EQ(state.assignedBadge(), "Assigned 0");
    EXPECT_EQ(QuickBarcodeAssignState::rowSubtitle(*state._visibleProducts()[1]),
              "Grocery | ml | Counter 0");
}

// The shared keys of both fields: what each does to the highlight and what
// the dialog then carries out.
TEST(QuickBarcodeAssignStateTest, SharedKeyRules) {
    struct Case {
        const char* name;
        // The flags after the key are release, repeat and control, in that order, as the named
        // cases show.
        QuickBarcodeKeyPress press;
        int startIndex;
        std::string barcode;
        std::string search;
        Action action;
        int index;
        std::string searchAfter;
    };
    // With three rows, Down from 2 gives 0 and Up from 0 gives 2. Escape treats white space as
    // empty, so " 12 " is a barcode to clear but "  " is not. For clearBarcode the state just
    // returns the action, since the field's text is passed in; for clearSearch it has already
    // emptied its own search text.
    const std::vector<Case> cases = {
        {"down", {Key::down}, 0, "", "", Action::consumed, 1, ""},
        {"down wraps to the first", {Key::down}, 2, "", "", Action::consumed, 0, ""},
        {"up wraps to the last", {Key::up}, 0, "", "", Action::consumed, 2, ""},
        {"up", {Key::up}, 2, "", "", Action::consumed, 1, ""},
        {"shift does not count",
         {Key::down, false, false, false},
         1,
         "",
         "",
         Action::consumed,
         2,
         ""},
        {"control passes on", {Key::down, false, false, true}, 0, "", "", Action::passOn, 0, ""},
        {"a repeat passes on", {Key::down, false, true, false}, 0, "", "", Action::passOn, 0, ""},
        {"a release passes on", {Key::up, true, false, false}, 0, "", "", Action::passOn, 0, ""},
        {"other keys pass on", {Key::other}, 1, "", "", Action::passOn, 1, ""},
        {"escape empties the barcode first",
         {Key::escape},
         0,
         " 12 ",
         "rice",
         Action::clearBarcode,
         0,
         "rice"},
        {"blank barcode: escape empties the search",
         {Key::escape},
         0,
         "  ",
         "rice",
         Action::clearSearch,
         0,
         ""},
        {"both empty: escape closes", {Key::escape}, 1, "", " ", Action::close, 1, " "},
        {"no visible product: arrows still consumed",
         {Key::down},
         0,
         "",
         "zzzzqqq",
         Action::consumed,
         0,
         "zzzzqqq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickBarcodeAssignState state = stateOf(catalogue());
        // The search goes in before the highlight, because a changed query puts the highlight back
        // to 0 and would undo the start index.
        if (!c.search.empty()) {
            state._handleSearchChanged(c.search);
        }
        state.highlight(c.startIndex);
        EXPECT_EQ(state._handleSharedKey(c.press, c.barcode), c.action);
        EXPECT_EQ(state.highlightedIndex(), c.index);
        EXPECT_EQ(state.searchText(), c.searchAfter);
    }
}

TEST(QuickBarcodeAssignStateTest, AssignChecksTheBarcodeBeforeSaving) {
    struct Case {
        const char* name;
        std::string search;
        std::string barcode;
        std::string message;
        bool selectText;
        std::string saved;  // the barcode saved on the selected product
    };
    // A refusal carries a message and no product; a success carries a product and no message. Of
    // the refusals, the taken barcode alone asks for the text to be selected. In the last case the
    // outer spaces, the inner space and the tab all go, leaving 8902.
    const std::vector<Case> cases = {
        {"nothing selected", "zzzzqqq", "123", "No missing product selected.", false, ""},
        {"blank field", "", " \t ", "Scan or enter a barcode first.", false, ""},
        {"held as another product's alias, other case", "", " abc-77",
         "Barcode is already assigned to another product.", true, ""},
        {"held as another product's primary barcode", "", "8901",
         "Barcode is already assigned to another product.", true, ""},
        {"white space inside and around is removed", "", " 89 0\t2 ", "", false, "8902"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickBarcodeAssignState state = stateOf(catalogue());
        state._handleSearchChanged(c.search);
        const QuickBarcodeAssignState::AssignStep step = state.prepareAssign(c.barcode);
        EXPECT_EQ(step.message, c.message);
        EXPECT_EQ(step.selectBarcodeText, c.selectText);
        ASSERT_EQ(step.save.has_value(), !c.saved.empty());
        if (step.save) {
            EXPECT_EQ(step.save->id, "rice");
            EXPECT_EQ(step.save->barcode, c.saved);
            EXPECT_EQ(step.save->name, "basmati Rice");
        }
    }
    // A product's own barcode is no conflict with itself.
    const QuickBarcodeAssignState state = stateOf(catalogue());
    // catalogue() builds new objects on each call, so this dal is not the state's own instance and
    // the exclusion cannot rest on its address.
    EXPECT_FALSE(state._barcodeInUse("8901", *catalogue()[3]));
    EXPECT_FALSE(state._barcodeInUse("  ", *catalogue()[0]));
}

TEST(QuickBarcodeAssignStateTest, SavedProductsLeaveByIdAndTheNextMovesUp) {
    QuickBarcodeAssignState state = stateOf(catalogue());
    // The highlight moved to the soap while the rice was being saved.
    BillingProduct rice = *state._selectedProduct();
    rice.barcode = "8902";
    state.highlight(2);
    // Rice leaves although the soap is highlighted: the product passed in decides what is removed,
    // not the selection.
    QuickBarcodeAssignState::AfterSave after = state.applySaved(rice);
    EXPECT_FALSE(after.closes);
    EXPECT_EQ(after.message, "Assigned barcode to basmati Rice. 2 remaining.");
    EXPECT_EQ(visibleIds(state), (std::vector<std::string>{"oil", "soap"}));
    // The soap moves from row 2 to row 1 as rice leaves above it, and the highlight stays on it.
    EXPECT_EQ(state.highlightedIndex(), 1);
    EXPECT_EQ(state.assignedCount(), 1);
    // The new code counts as taken at once, so the soap cannot be given 8902 as well.
    EXPECT_TRUE(state._barcodeInUse("8902", *catalogue()[0]));

    // The last product of the chosen category: back to "All", first row.
    state.chooseCategory("Grocery");
    EXPECT_EQ(visibleIds(state), std::vector<std::string>{"oil"});
    BillingProduct oil = *state._selectedProduct();
    oil.barcode = "8903";
    // Oil was the last Grocery row; keeping the category would show an empty list while the soap
    // still lacks a barcode.
    after = state.applySaved(oil);
    EXPECT_EQ(state.category(), "All");
    EXPECT_EQ(visibleIds(state), std::vector<std::string>{"soap"});
    EXPECT_EQ(state.highlightedIndex(), 0);
    EXPECT_EQ(after.message, "Assigned barcode to Sunflower Oil. 1 remaining.");
}

TEST(QuickBarcodeAssignStateTest, ASearchThatMatchedOnlyTheSavedProductIsEmptied) {
    QuickBarcodeAssignState state = stateOf(catalogue());
    state._handleSearchChanged("Sunflower");
    ASSERT_EQ(visibleIds(state), std::vector<std::string>{"oil"});
    BillingProduct oil = *state._selectedProduct();
    oil.barcode = "1";
    // With "Sunflower" kept, nothing would be listed although rice and soap remain.
    state.applySaved(oil);
    EXPECT_EQ(state.searchText(), "");
    EXPECT_EQ(visibleIds(state), (std::vector<std::string>{"rice", "soap"}));
    EXPECT_EQ(state.highlightedIndex(), 0);
}

TEST(QuickBarcodeAssignStateTest, TheLastAssignmentCloses) {
    const ProductList products = {sampleProduct("soap", "Dettol Soap", "Personal Care")};
    QuickBarcodeAssignState state = stateOf(products);
    BillingProduct soap = *state._selectedProduct();
    soap.barcode = "5";
    EXPECT_TRUE(state.applySaved(soap).closes);
    EXPECT_EQ(state.assignedCount(), 1);
    // With no rows left the selection is null, so it must be checked before it is dereferenced.
    EXPECT_EQ(state._selectedProduct(), nullptr);
    EXPECT_EQ(state.headerTitle(), "No missing product selected");
    EXPECT_EQ(state.headerSubtitle(), "All stock products already have barcode.");
    EXPECT_EQ(state.emptyListText(), "All stock products already have barcode.");
}

TEST(QuickBarcodeAssignStateTest, SearchAndEmptyTexts) {
    QuickBarcodeAssignState state = stateOf(catalogue());
    state._moveHighlight(1, 3);
    // An unchanged query keeps the highlight; a new one goes back to the top.
    state._handleSearchChanged("");
    EXPECT_EQ(state.highlightedIndex(), 1);
    state._handleSearchChanged("rice");
    EXPECT_EQ(state.highlightedIndex(), 0);
    EXPECT_EQ(visibleIds(state), std::vector<std::string>{"rice"});
    state._handleSearchChanged("zzzzqqq");
    EXPECT_EQ(state.emptyListText(), "No matching missing product found.");
    state.chooseCategory("Personal Care");
    // The query still matches nothing, but a chosen category decides the wording.
    EXPECT_EQ(state.emptyListText(), "No missing product found in Personal Care.");
    // Emptying the search leaves the category in force, so rice and oil stay hidden.
    state._handleSearchChanged("");
    EXPECT_EQ(visibleIds(state), std::vector<std::string>{"soap"});
}

}  // namespace
}  // namespace lumbrisk
