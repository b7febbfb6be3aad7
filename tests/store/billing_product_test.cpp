/*
 * Pins down how a billing product is read from stored JSON, written back, and compared with others
 * by barcode and name. The reading tests cover stored words, defaults, clamps and the values
 * derived for older rows that lack newer keys. The barcode and name tests then work on products
 * built in code, checking the normal forms first and the conflict checks that rest on them
 * afterwards. Written JSON is compared as text, so key order and number format are part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/records/billing_inventory_models.h"
#include "store/records/billing_product.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

BillingProduct read(const std::string& text) {
    return BillingProduct::fromJson(parsed(text));
}

// Builds a product with only an id and a name, the two fields the name checks need; the barcode
// tests add their codes to the result.
BillingProduct named(std::string id, std::string name) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    return p;
}

// Each row is checked in three directions: value to stored word, stored word to value, and value
// to its text form. The stored words are what existing rows hold, so changing one would make those
// rows fall back to the default.
TEST(BillingInventoryModels, StoredWordsAndTextForms) {
    struct RoleCase {
        BillingItemRole role;
        const char* word;
        const char* text;
    };
    for (const auto& c : std::vector<RoleCase>{
             {BillingItemRole::stockedProduct, "stocked_product", "BillingItemRole.stockedProduct"},
             {BillingItemRole::rawMaterial, "raw_material", "BillingItemRole.rawMaterial"},
             {BillingItemRole::preparedItem, "prepared_item", "BillingItemRole.preparedItem"},
             {BillingItemRole::service, "service", "BillingItemRole.service"}}) {
        EXPECT_EQ(billingItemRoleStorageValue(c.role), c.word);
        EXPECT_EQ(billingItemRoleFromStorage(Json(c.word)), c.role);
        EXPECT_EQ(toString(c.role), c.text);
    }
    struct BehaviorCase {
        BillingInventoryBehavior behavior;
        const char* word;
        const char* text;
    };
    for (const auto& c : std::vector<BehaviorCase>{
             {BillingInventoryBehavior::tracked, "tracked", "BillingInventoryBehavior.tracked"},
             {BillingInventoryBehavior::nonStock, "non_stock", "BillingInventoryBehavior.nonStock"},
             {BillingInventoryBehavior::recipe, "recipe", "BillingInventoryBehavior.recipe"},
             {BillingInventoryBehavior::deductFromSource, "deduct_from_source",
              "BillingInventoryBehavior.deductFromSource"}}) {
        EXPECT_EQ(billingInventoryBehaviorStorageValue(c.behavior), c.word);
        EXPECT_EQ(billingInventoryBehaviorFromStorage(Json(c.word)), c.behavior);
        EXPECT_EQ(toString(c.behavior), c.text);
    }
    EXPECT_EQ(toString(BillingMeasurementDimension::volume), "BillingMeasurementDimension.volume");
    EXPECT_EQ(toString(BillingInventoryIssueCode::insufficientStock),
              "BillingInventoryIssueCode.insufficientStock");
    EXPECT_EQ(toString(BillingInventoryIssueCode::sourceNotStockTracked),
              "BillingInventoryIssueCode.sourceNotStockTracked");
}

// Only outer white space and letter case are forgiven. "prepared item" lacks the underscore and
// "nonStock" lowers to "nonstock", so neither matches a stored word, and both give the same
// fallback as null: stockedProduct for a role, tracked for a behavior.
TEST(BillingInventoryModels, ReadersTrimAndIgnoreCaseAndFallBack) {
    EXPECT_EQ(billingItemRoleFromStorage(Json("  Prepared_ITEM ")), BillingItemRole::preparedItem);
    EXPECT_EQ(billingItemRoleFromStorage(Json("prepared item")), BillingItemRole::stockedProduct);
    EXPECT_EQ(billingItemRoleFromStorage(Json()), BillingItemRole::stockedProduct);
    EXPECT_EQ(billingItemRoleFromStorage(Json(2)), BillingItemRole::stockedProduct);
    EXPECT_EQ(billingInventoryBehaviorFromStorage(Json("\tNON_STOCK\n")),
              BillingInventoryBehavior::nonStock);
    EXPECT_EQ(billingInventoryBehaviorFromStorage(Json("nonStock")),
              BillingInventoryBehavior::tracked);
    EXPECT_EQ(billingInventoryBehaviorFromStorage(Json()), BillingInventoryBehavior::tracked);
}

// An empty object has to yield a complete row. The id is newly made on each read, so it is spliced
// into the expected text, while the other values are fixed, including a purchase price of null
// rather than 0.
TEST(BillingProductRecord, DefaultsFromAnEmptyObject) {
    FixedLocalClock clock;
    const auto product = BillingProduct::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(product.id));
    EXPECT_EQ(writeJson(product.toJson()),
              R"({"id":")" + product.id +
                  R"(","name":"","category":"General","unit":"pcs","barcode":"",)"
                  R"("barcodeAliases":[],"salePrice":0.0,"purchasePrice":null,"counterStock":0.0,)"
                  R"("godownStock":0.0,"counterMinimumStock":0.0,"godownMinimumStock":0.0,)"
                  R"("stockMode":"pack","packSize":0.0,"packUnit":"ml","stockSourceProductId":"",)"
                  R"("stockDeductionQuantity":0.0,"kotEnabled":false,"kotType":"Kitchen",)"
                  R"("tokenEnabled":false,"hsnCode":"","taxCategory":"none","taxRate":0.0,)"
                  R"("cessRate":0.0,"taxIncluded":true,"itemRole":"stocked_product",)"
                  R"("inventoryBehavior":"tracked","isSellable":true,"isPurchasable":true,)"
                  R"("recipeComponents":[]})");
    // The struct's own defaults are what an empty row reads as.
    BillingProduct constructed;
    // The generated id is the one value a default-built product cannot share, so it is copied over
    // before the whole records are compared.
    constructed.id = product.id;
    EXPECT_EQ(constructed, product);
}

// The fixture holds a prepared item with a two-part recipe. Reading it separately, after the round
// trip, shows that its values land in the right fields, which a stable text alone would not prove.
TEST(BillingProductRecord, WriteReadWriteIsStable) {
    expectStableRoundTrip<BillingProduct>(fixture("product.json"));
    const auto product = read(fixture("product.json"));
    EXPECT_EQ(product.purchasePrice, 42.5);
    EXPECT_EQ(product.itemRole, BillingItemRole::preparedItem);
    EXPECT_EQ(product.inventoryBehavior, BillingInventoryBehavior::recipe);
    ASSERT_EQ(product.recipeComponents.size(), 2u);
    EXPECT_EQ(product.recipeComponents[1], (BillingRecipeComponent{"sugar", 0.012, "kg"}));
    // Written keys are present even when a newer row states them explicitly
    // against the legacy derivation (loose source, but stated pack and tracked).
    expectStableRoundTrip<BillingProduct>(
        R"({"id":"p9","name":"Rum","category":"Bar","unit":"ml","barcode":"","barcodeAliases":[],)"
        R"("salePrice":0.0,"purchasePrice":0.0,"counterStock":-2.5,"godownStock":0.0,)"
        R"("counterMinimumStock":0.0,"godownMinimumStock":0.0,"stockMode":"pack","packSize":750.0,)"
        R"("packUnit":"ml","stockSourceProductId":" p1 ","stockDeductionQuantity":30.0,)"
        R"("kotEnabled":true,"kotType":"Kitchen","tokenEnabled":true,"hsnCode":"",)"
        R"("taxCategory":"vat","taxRate":100.0,"cessRate":0.0,"taxIncluded":false,)"
        R"("itemRole":"service","inventoryBehavior":"tracked","isSellable":false,)"
        R"("isPurchasable":false,"recipeComponents":[]})");
}

// Rows without a stock mode, behavior or recipe get them from the stock source and the deduction
// quantity. Here the quantity "30" is text and still reads as 30.0, so the row becomes loose,
// deducts from its source and cannot be purchased.
TEST(BillingProductRecord, LooseRowOfAnOlderVersion) {
    const auto product =
        read(R"({"id":"p2","name":"Peg","unit":"ml","stockSourceProductId":" bottle1 ",)"
             R"("stockDeductionQuantity":"30"})");
    EXPECT_EQ(product.stockMode, "loose");
    EXPECT_EQ(product.inventoryBehavior, BillingInventoryBehavior::deductFromSource);
    EXPECT_EQ(product.itemRole, BillingItemRole::stockedProduct);
    EXPECT_FALSE(product.isPurchasable);
    EXPECT_EQ(product.stockSourceProductId, " bottle1 ");  // the field itself is not trimmed
    // The derived component trims the source id to "bottle1" although the product's own field
    // keeps its spaces, and it takes its quantity and unit from the product.
    ASSERT_EQ(product.recipeComponents.size(), 1u);
    EXPECT_EQ(product.recipeComponents[0], (BillingRecipeComponent{"bottle1", 30.0, "ml"}));

    // A source without a positive quantity is still loose but has no recipe.
    const auto noQuantity = read(R"({"stockSourceProductId":"b1","stockDeductionQuantity":0})");
    EXPECT_EQ(noQuantity.stockMode, "loose");
    EXPECT_TRUE(noQuantity.recipeComponents.empty());
    // A quantity without a source is loose too; no unit stored reads "pcs".
    const auto noSource = read(R"({"stockDeductionQuantity":2})");
    EXPECT_EQ(noSource.stockMode, "loose");
    EXPECT_EQ(noSource.inventoryBehavior, BillingInventoryBehavior::deductFromSource);
    EXPECT_TRUE(noSource.recipeComponents.empty());
    const auto pcs = read(R"({"stockSourceProductId":"b1","stockDeductionQuantity":2})");
    ASSERT_EQ(pcs.recipeComponents.size(), 1u);
    EXPECT_EQ(pcs.recipeComponents[0].unit, "pcs");
    // A stored recipe array wins, even an empty one; non-objects are skipped.
    EXPECT_TRUE(read(R"({"stockSourceProductId":"b1","stockDeductionQuantity":2,)"
                     R"("recipeComponents":[]})")
                    .recipeComponents.empty());
    // Of the four elements only the object survives. Its missing quantity and unit read as 0 and
    // an empty text, not as the "pcs" that a derived component gets.
    EXPECT_EQ(read(R"({"recipeComponents":[5,null,{"sourceProductId":"a"},"x"]})").recipeComponents,
              (std::vector<BillingRecipeComponent>{{"a", 0, ""}}));
    // A stored stock mode wins over the derivation, even null.
    EXPECT_EQ(read(R"({"stockSourceProductId":"b1","stockMode":null})").stockMode, "pack");
    // Unlike the role and behavior words, the stock mode is matched with its exact case.
    EXPECT_EQ(read(R"({"stockMode":"LOOSE"})").stockMode, "pack");
}

// A row counts as a kitchen item when kotEnabled is the boolean true and the kotType is "Kitchen"
// after trimming and ignoring case. A missing or null type reads as "Kitchen" and so qualifies,
// while "Bar" or the text "true" leaves the ordinary stocked and tracked defaults.
TEST(BillingProductRecord, KitchenRowsOfAnOlderVersion) {
    struct Case {
        const char* row;
        BillingItemRole role;
        BillingInventoryBehavior behavior;
        bool purchasable;
    };
    const auto prepared = BillingItemRole::preparedItem;
    const auto stocked = BillingItemRole::stockedProduct;
    const auto nonStock = BillingInventoryBehavior::nonStock;
    const auto tracked = BillingInventoryBehavior::tracked;
    for (const auto& c : std::vector<Case>{
             {R"({"kotEnabled":true})", prepared, nonStock, false},
             {R"({"kotEnabled":true,"kotType":null})", prepared, nonStock, false},
             {R"({"kotEnabled":true,"kotType":" KITCHEN "})", prepared, nonStock, false},
             {R"({"kotEnabled":true,"kotType":"Bar"})", stocked, tracked, true},
             {R"({"kotEnabled":"true"})", stocked, tracked, true},
             {R"({"kotEnabled":false})", stocked, tracked, true},
             // Stated keys win over the kitchen derivation.
             {R"({"kotEnabled":true,"itemRole":"raw_material","inventoryBehavior":"recipe",)"
              R"("isPurchasable":true})",
              BillingItemRole::rawMaterial, BillingInventoryBehavior::recipe, true},
             // The kitchen flag wins over a loose stock source.
             {R"({"kotEnabled":true,"stockSourceProductId":"b1"})", prepared, nonStock, false},
         }) {
        // The row text is attached to each check because the cases share these lines, and a
        // failure would otherwise not tell which row caused it.
        const auto product = read(c.row);
        EXPECT_EQ(product.itemRole, c.role) << c.row;
        EXPECT_EQ(product.inventoryBehavior, c.behavior) << c.row;
        EXPECT_EQ(product.isPurchasable, c.purchasable) << c.row;
    }
}

// One row gathers the odd values of many fields. Rates are held between 0 and 100, so 150 becomes
// 100 and -5 becomes 0, and blank text falls back to the default for category, pack unit and kot
// type. The name keeps its spaces, while the HSN code and barcode lose their outer ones.
TEST(BillingProductRecord, FieldReadersAndClamps) {
    const auto product = read(
        R"({"isPurchasable":null,"taxIncluded":"false","taxRate":150,"cessRate":-5,)"
        R"("category":"   ","packUnit":"","kotType":"  ","hsnCode":" 0902 ","barcode":" 89 01 ",)"
        R"("taxCategory":"GST","purchasePrice":"abc","salePrice":"12.50","name":" Tea "})");
    // The flags treat odd values differently: a present null makes isPurchasable false, whereas
    // the text "false" leaves taxIncluded true because it is not a boolean.
    EXPECT_FALSE(product.isPurchasable);
    EXPECT_TRUE(product.isSellable);
    EXPECT_TRUE(product.taxIncluded);
    EXPECT_EQ(product.taxRate, 100.0);
    EXPECT_EQ(product.cessRate, 0.0);
    EXPECT_EQ(product.category, "General");
    EXPECT_EQ(product.packUnit, "ml");
    EXPECT_EQ(product.kotType, "Kitchen");
    EXPECT_EQ(product.hsnCode, "0902");
    EXPECT_EQ(product.barcode, "89 01");  // trimmed only; the inner space stays as held
    EXPECT_EQ(product.taxCategory, "none");
    EXPECT_EQ(product.purchasePrice, 0.0);  // present but unparsable: 0, not "none"
    EXPECT_EQ(product.salePrice, 12.5);
    EXPECT_EQ(product.name, " Tea ");
    // Null means that no purchase price is known, which is kept apart from the 0 that unparsable
    // text gives.
    EXPECT_FALSE(read(R"({"purchasePrice":null})").purchasePrice.has_value());
    EXPECT_FALSE(read(R"({"isSellable":false})").isSellable);
}

// Reading and writing differ on purpose in what they drop: the alias "ab12" is held after reading,
// although it equals the primary code "AB 12" once spaces and case are ignored, and disappears
// only on writing.
TEST(BillingProductRecord, AliasesAreWrittenUniqueAndWithoutThePrimaryCode) {
    const auto product = read(
        R"({"id":"p1","barcode":"AB 12","barcodeAliases":["ab12"," x 1 ","",5,"X1",null,"Y2"]})");
    // Read: string elements only, normalised and unique (first spelling wins).
    EXPECT_EQ(product.barcodeAliases, (std::vector<std::string>{"ab12", "x1", "Y2"}));
    EXPECT_EQ(writeJson(product.toJson()["barcodeAliases"]), R"(["x1","Y2"])");
    // The primary code comes first in its normalised spelling "AB12", which then crowds out the
    // alias "ab12".
    EXPECT_EQ(product.allBarcodes(), (std::vector<std::string>{"AB12", "x1", "Y2"}));

    // A blank primary code excludes nothing, and blank aliases are dropped. "q" repeats "Q" apart
    // from case, so only the first spelling is written.
    BillingProduct held;
    held.barcode = " ";
    held.barcodeAliases = {"Q", "q", "", "  "};
    EXPECT_EQ(writeJson(held.toJson()["barcodeAliases"]), R"(["Q"])");
    EXPECT_EQ(read(R"({"barcodeAliases":"Q"})").barcodeAliases.size(), 0u);
}

// Normalising removes white space everywhere in a code, inner spaces included, but keeps the case.
// Case is ignored only when codes are compared, so uniqueBarcodes turns " a b" into "ab" and then
// drops "AB" and "ab " as repeats of it.
TEST(BillingProductBarcodes, NormaliseUniqueAndMatch) {
    EXPECT_EQ(BillingProduct::normalizeBarcode("  89 01\t23 \n"), "890123");
    EXPECT_EQ(BillingProduct::normalizeBarcode("Ab\u00A0c"), "Abc");  // Unicode white space
    EXPECT_EQ(BillingProduct::uniqueBarcodes({" a b", "AB", "", "c", "  ", "ab "}),
              (std::vector<std::string>{"ab", "c"}));

    // Both sides are normalised before they are compared, so the alias "8901 234" is found by
    // "8901234" as well as by "89 01 23 4".
    BillingProduct product;
    product.barcode = "AbC";
    product.barcodeAliases = {"8901 234"};
    for (const char* code : {"abc", " A B C ", "8901234", "89 01 23 4"}) {
        EXPECT_TRUE(product.matchesBarcode(code)) << code;
    }
    // A match needs the whole code: "ab" is too short and "89012345" one digit too long. Blank
    // input never matches.
    for (const char* code : {"", "   ", "ab", "89012345"}) {
        EXPECT_FALSE(product.matchesBarcode(code)) << code;
    }
    // Without the rule for blank input, an empty code would equal this product's empty barcode,
    // and an empty scan would find products that have no code.
    BillingProduct none;
    EXPECT_FALSE(none.matchesBarcode(""));
}

// The message quotes the code as the later product spells it once normalised: Coffee's alias "a
// bc" gives "abc", though Tea holds "ABC". The earlier claimant is named first, and both aliases
// and primary codes count as claims.
TEST(BillingProductBarcodes, ConflictNamesTheFirstClaimant) {
    BillingProduct tea = named("p1", "Tea");
    tea.barcode = "ABC";
    BillingProduct coffee = named("p2", "Coffee");
    coffee.barcodeAliases = {"x", "a bc"};
    EXPECT_EQ(BillingProduct::barcodeConflict(std::vector<BillingProduct>{tea, coffee}),
              "Barcode abc is assigned to both Tea and Coffee.");
    // Two copies of one id never conflict; neither do codes held once.
    EXPECT_EQ(BillingProduct::barcodeConflict(std::vector<BillingProduct>{tea, tea}), std::nullopt);
    coffee.barcodeAliases = {"x"};
    EXPECT_EQ(BillingProduct::barcodeConflict(std::vector<BillingProduct>{tea, coffee}),
              std::nullopt);
    // The map keeps the last claimant: p1, p1 again, then p2 meets the copy.
    BillingProduct teaCopy = named("p1", "Tea copy");
    teaCopy.barcode = "abc";
    BillingProduct milk = named("p3", "Milk");
    milk.barcode = "ABC";
    // The check also accepts shared pointers to constant products, so the same rule is exercised
    // through both kinds of list.
    std::vector<std::shared_ptr<const BillingProduct>> shared{
        std::make_shared<const BillingProduct>(tea),
        std::make_shared<const BillingProduct>(teaCopy),
        std::make_shared<const BillingProduct>(milk)};
    EXPECT_EQ(BillingProduct::barcodeConflict(shared),
              "Barcode ABC is assigned to both Tea copy and Milk.");
}

// The normal form collapses white space, lowers the case and strips dots and spaces from the end:
// "  Masala   Tea.. " becomes "masala tea" and "Tea . ." becomes "tea". A name made only of dots
// would vanish that way, so "..." and ". ." keep their collapsed form. Dots inside a name, as in
// "v1.5", stay, and letters and spaces outside ASCII are handled too.
TEST(BillingProductNames, NormalForm) {
    struct Case {
        const char* name;
        const char* normal;
    };
    for (const auto& c : std::vector<Case>{
             {"  Masala   Tea.. ", "masala tea"},
             {"masala tea", "masala tea"},
             {"Tea . .", "tea"},
             {"...", "..."},
             {" . . ", ". ."},
             {"", ""},
             {"ÇAY\u2003Bardak", "çay bardak"},
             {"v1.5 Tea", "v1.5 tea"},
         }) {
        EXPECT_EQ(normalizedBillingProductName(c.name), c.normal) << c.name;
    }
}

// The first argument is the id of the product being edited, or nullopt when one is added. The
// names of p1 and p2 already share a normal form, which lets the test show that an old duplicate
// can still be saved while a new one is refused.
TEST(BillingProductNames, ValidationOnAddAndEdit) {
    const std::vector<BillingProduct> products{named("p1", "Masala Tea"),
                                               named("p2", "masala tea."), named("p3", "Coffee")};
    const std::string existsTea =
        "A product with this name already exists: \"Masala Tea\". Use a different name, for "
        "example include its size or variant.";
    // Keeping its own name passes even though p2 bears the same name.
    EXPECT_EQ(billingProductNameValidationError(std::string("p2"), "Masala  Tea", products),
              std::nullopt);
    // Renaming to an existing name quotes that product's name as stored.
    EXPECT_EQ(billingProductNameValidationError(std::string("p3"), "MASALA TEA..", products),
              existsTea);
    // Adding has no own name to keep, so the clash is reported with the first match, p1's "Masala
    // Tea", rather than p2's "masala tea.".
    EXPECT_EQ(billingProductNameValidationError(std::nullopt, "masala tea", products), existsTea);
    // Only respelling its own name passes.
    EXPECT_EQ(billingProductNameValidationError(std::string("p1"), "masala tea", products),
              std::nullopt);
    EXPECT_EQ(billingProductNameValidationError(std::string("p1"), "Coffee", products),
              "A product with this name already exists: \"Coffee\". Use a different name, for "
              "example include its size or variant.");
    // Blank names are let through here; this check is about duplicates only.
    EXPECT_EQ(billingProductNameValidationError(std::nullopt, "   ", products), std::nullopt);
    EXPECT_EQ(billingProductNameValidationError(std::nullopt, "Green Tea", products), std::nullopt);
}

// An import is compared with the products that existed before it, so only clashes it introduces
// are reported. The names of p1 and p2 both reduce to "tea", which makes the first check pass on
// an old duplicate and not for lack of one.
TEST(BillingProductNames, ImportedNames) {
    const std::vector<BillingProduct> existing{named("p1", "Tea"), named("p2", "tea."),
                                               named("p3", "Coffee")};
    // Duplicates that already stood side by side pass.
    EXPECT_EQ(billingImportedProductNamesError(existing, existing), std::nullopt);
    // A new product with an existing name clashes, quoting the imported name.
    auto imported = existing;
    imported.push_back(named("p4", "TEA"));
    EXPECT_EQ(billingImportedProductNamesError(imported, existing),
              "A product with this name already exists: \"TEA\". Give each product in the "
              "import a different name.");
    // p3 renamed to Tea in the import: it did not exist under that name.
    imported = existing;
    imported[2].name = "Tea";
    EXPECT_EQ(billingImportedProductNamesError(imported, existing),
              "A product with this name already exists: \"Tea\". Give each product in the "
              "import a different name.");
    // Same id twice, or blank names, never clash.
    EXPECT_EQ(billingImportedProductNamesError(
                  std::vector<BillingProduct>{named("n1", "Milk"), named("n1", "milk"),
                                              named("n2", " "), named("n3", "")},
                  std::vector<BillingProduct>{}),
              std::nullopt);
}

}  // namespace
}  // namespace lumbrisk
