/*
 * Checks the product form as plain state, without widgets. A test builds a ProductForm from an
 * optional existing product, the product list and a shop preset, writes typed text straight into
 * the public text fields or calls the setters, and then calls _save. The result holds either a
 * finished product or the message that explains the refusal. The last tests cover two helpers of
 * the form: the recipe ingredient dialog and the filter behind the source picker.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "products/core/product_form.h"

namespace lumbrisk {
namespace {

// Stands in for the id generator passed to _save, so the id of a new product can be predicted. An
// edited product keeps its own id instead.
std::string fixedId() {
    return "new-id";
}

// The form takes its product list as shared pointers to const products, so a test must finish
// changing a product before wrapping it.
std::shared_ptr<const BillingProduct> shared(BillingProduct product) {
    return std::make_shared<const BillingProduct>(std::move(product));
}

// The price of 10 lets a product loaded into the form pass the sale price check, so a test reaches
// the rule it is about.
BillingProduct product(std::string id, std::string name) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.salePrice = 10;
    return p;
}

// Unit and pack are both in ml with a size of 750, which makes this bottle a usable source for
// loose ml items and recipe ingredients.
BillingProduct rumBottle() {
    BillingProduct p = product("rum", "Old Monk 750");
    p.unit = "ml";
    p.packUnit = "ml";
    p.packSize = 750;
    p.category = "Liquor";
    return p;
}

// A new product with a valid name and price; each case changes what it needs.
struct ValidationCase {
    std::string label;
    // Decides which rules apply; the loose cases use "liquor", the others "general".
    std::string preset;
    // Runs after the valid name and price are typed in, so it can overwrite them. It gets the live
    // form and may call setters as well as replace text.
    std::function<void(ProductForm&)> change;
    // Compared in full, so a case also fails when a different check refuses the form first.
    std::string message;
};

TEST(ProductFormTest, RefusesInTheFixedOrder) {
    // "flat" is measured in ml but has no pack size, so it can be picked as a source yet cannot
    // supply a loose item. The lambda is called on the spot to build it inside the list.
    const ProductList products{shared(product("tea", "Tea")), shared(rumBottle()), shared([] {
                                   BillingProduct p = product("flat", "Flat pack");
                                   p.unit = "ml";
                                   p.packUnit = "ml";
                                   return p;
                               }())};
    const std::vector<ValidationCase> cases{
        {"duplicate name ignoring case, spaces and final dots", "general",
         [](ProductForm& f) { f._nameCtrl = "  TEA .. "; },
         "A product with this name already exists: \"Tea\". Use a different name, for example "
         "include its size or variant."},
        {"empty name", "general", [](ProductForm& f) { f._nameCtrl = "  "; },
         "Enter item name and sale price."},
        {"price 0 while shown in billing", "general",
         [](ProductForm& f) { f._salePriceCtrl = "0"; }, "Enter item name and sale price."},
        {"price not a number", "general", [](ProductForm& f) { f._salePriceCtrl = "12a"; },
         "Enter item name and sale price."},
        {"price beyond the money bound", "general",
         [](ProductForm& f) { f._salePriceCtrl = "1e20"; }, "Enter item name and sale price."},
        {"empty name, not shown in billing", "general",
         [](ProductForm& f) {
             // The price stays at a valid 20 here. Once the item is not sold in billing, the
             // message asks for the name alone and no longer mentions the price.
             f._nameCtrl = "";
             f.setSellable(false);
         },
         "Enter the item name."},
        {"barcode of another product's alias, any case", "general",
         [](ProductForm& f) { f._barcodeAliasesCtrl = "\n  abc-9 \n"; },
         "Barcode is already used by another product."},
        {"negative minimum", "general", [](ProductForm& f) { f._godownMinimumCtrl = "-1"; },
         "Enter valid minimum stock, or leave it blank."},
        {"minimum not a number", "general", [](ProductForm& f) { f._counterMinimumCtrl = "x"; },
         "Enter valid minimum stock, or leave it blank."},
        {"negative loose size", "general", [](ProductForm& f) { f._deductionQuantityCtrl = "-2"; },
         "Measured stock values cannot be negative."},
        {"hidden tax text", "general", [](ProductForm& f) { f._taxRateCtrl = "150"; },
         "Enter valid tax and cess rates."},
        {"cess not a number", "general",
         [](ProductForm& f) {
             // With a tax category chosen, the cess text is refused for not being a number. The
             // case before it shows that a bad rate is refused even when no category was picked.
             f.setTaxCategory("gst");
             f._cessRateCtrl = "five";
         },
         "Enter valid tax and cess rates."},
        {"measured stock item without pack size", "general",
         [](ProductForm& f) { f.setUnit("ml"); }, "Enter the pack size for this stock item."},
        {"loose item without loose size", "liquor",
         [](ProductForm& f) {
             // Nothing is typed for the loose size, so it reads as missing. This has its own
             // message, different from the one for a negative size.
             f.setUnit("ml");
             f.chooseLoose(true);
         },
         "Enter loose item size/deduction quantity."},
        {"source pack without pack size", "liquor",
         [](ProductForm& f) {
             // The order of these calls matters: changing the unit empties the chosen source, so
             // setStockSource has to come after setUnit. The typed 30 gets the form past the loose
             // size check and on to the source.
             f.setUnit("ml");
             f.chooseLoose(true);
             f._deductionQuantityCtrl = "30";
             f.setStockSource("flat");
         },
         "Set pack size on the selected source product first."},
        {"source pack of an incompatible unit", "liquor",
         [](ProductForm& f) {
             // Grams cannot be taken from a pack measured in ml. The setter accepts the source all
             // the same, and the mismatch is reported only on saving.
             f.setUnit("gram");
             f.chooseLoose(true);
             f._deductionQuantityCtrl = "30";
             f.setStockSource("rum");
         },
         "Loose item unit must match the pack unit or be kg/gram compatible."},
    };
    std::vector<ProductList> lists{products};
    // The alias case needs another product holding "ABC-9".
    BillingProduct scanned = product("scanned", "Scanned");
    scanned.barcodeAliases = {"ABC-9"};
    ProductList withAlias = products;
    withAlias.push_back(shared(scanned));
    for (const ValidationCase& c : cases) {
        // A fresh form for each case keeps one change from leaking into the next. Passing no
        // product means a new one is being added, so the name and barcode checks compare it with
        // the whole list.
        ProductForm form(std::nullopt, withAlias, c.preset);
        form._nameCtrl = "Coffee";
        form._salePriceCtrl = "20";
        c.change(form);
        const ProductFormSaveResult result = form._save(fixedId);
        EXPECT_FALSE(result.ok()) << c.label;
        EXPECT_EQ(result.message, c.message) << c.label;
    }
}

// A purchase price the store could not hold reads as none, as one that is
// no number does; the bound itself is kept.
TEST(ProductFormTest, APurchasePriceBeyondTheMoneyBoundIsNone) {
    // Unlike the sale price, where 1e20 stops the save, an unusable purchase price is simply left
    // out and the save goes through. The upper bound itself, 999999999.99, must survive.
    for (const auto& [typed, kept] : std::vector<std::pair<std::string, std::optional<double>>>{
             {"999999999.99", 999999999.99}, {"1e20", std::nullopt}, {"-1e12", std::nullopt}}) {
        ProductForm form(std::nullopt, {}, "general");
        form._nameCtrl = "Coffee";
        form._salePriceCtrl = "20";
        form._purchasePriceCtrl = typed;
        const ProductFormSaveResult result = form._save(fixedId);
        ASSERT_TRUE(result.ok()) << typed << ": " << result.message;
        EXPECT_EQ(result.product->purchasePrice, kept) << typed;
    }
}

TEST(ProductFormTest, RecipeBehaviourNeedsAnIngredient) {
    // An imported recipe item without ingredients.
    BillingProduct imported = product("mix", "Mix");
    // Adding and removing ingredients is not needed to get here: the loaded product already has
    // the recipe behaviour with an empty list, and the form must not save it that way.
    imported.itemRole = BillingItemRole::preparedItem;
    imported.inventoryBehavior = BillingInventoryBehavior::recipe;
    ProductForm form(imported, {shared(imported)}, "general");
    EXPECT_EQ(form._save(fixedId).message, "Add at least one recipe ingredient.");
}

TEST(ProductFormTest, EditKeepsItsOwnNameAndBarcodes) {
    BillingProduct tea = product("tea", "Tea");
    tea.barcode = "111";
    tea.barcodeAliases = {"222"};
    tea.counterStock = 4;
    tea.godownStock = 9;
    // Another product already bears the same name: an unchanged name still saves.
    const ProductList products{shared(tea), shared(product("tea2", "tea."))};
    ProductForm form(tea, products, "general");
    EXPECT_EQ(form.title(), "Edit Product");
    EXPECT_EQ(form._barcodeAliasesCtrl, "222");
    // Loading turns stored values into text: the price gets two decimals, and the aliases are
    // placed in one text field. Saving must read them back unchanged.
    EXPECT_EQ(form._salePriceCtrl, "10.00");
    const ProductFormSaveResult result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.product->id, "tea");
    EXPECT_EQ(result.product->barcode, "111");
    EXPECT_EQ(result.product->barcodeAliases, std::vector<std::string>{"222"});
    // Stock quantities have to come through an edit untouched, or saving a name change would wipe
    // out the stock.
    EXPECT_EQ(result.product->counterStock, 4);
    EXPECT_EQ(result.product->godownStock, 9);
}

TEST(ProductFormTest, NormalisesBarcodesAndDropsRepeats) {
    ProductForm form(std::nullopt, {}, "general");
    form._nameCtrl = "Soap";
    form._salePriceCtrl = "30";
    // All whitespace is removed, inside the code as well as around it, so this becomes 890123.
    form._barcodeCtrl = " 89 01\t23 ";
    // One alias per line. "8901 23" equals the primary code and goes, "abc" repeats "ABC" and
    // goes, the empty line is skipped and " x y " becomes "xy". The spelling that came first is
    // kept.
    form._barcodeAliasesCtrl = "ABC\n8901 23\nabc\n\n x y ";
    const ProductFormSaveResult result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.product->id, "new-id");
    EXPECT_EQ(result.product->barcode, "890123");
    EXPECT_EQ(result.product->barcodeAliases, (std::vector<std::string>{"ABC", "xy"}));
}

TEST(ProductFormTest, KitchenItemLosesStockFieldsUnderKotPresetsOnly) {
    // Starts with a barcode, a minimum stock and a pack size, so that each preset below shows
    // whether these are cleared or kept.
    BillingProduct curry = product("curry", "Curry");
    curry.barcode = "555";
    curry.counterMinimumStock = 3;
    curry.packSize = 2;
    curry.kotEnabled = true;
    curry.kotType = "Kitchen";
    for (const std::string preset : {"restaurant", "liquor"}) {
        ProductForm form(curry, {shared(curry)}, preset);
        // An item made in the kitchen is not counted as stock, so the form says that no barcode is
        // needed and saves these fields empty, whatever was loaded.
        EXPECT_TRUE(form._formIsKitchenKotProduct()) << preset;
        EXPECT_TRUE(form.barcodeNotNeededShown()) << preset;
        const ProductFormSaveResult result = form._save(fixedId);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.product->barcode, "") << preset;
        EXPECT_EQ(result.product->counterMinimumStock, 0) << preset;
        EXPECT_EQ(result.product->packSize, 0) << preset;
        EXPECT_TRUE(result.product->kotEnabled) << preset;
    }
    // A "Bar" KOT item stays a stock item.
    ProductForm bar(curry, {shared(curry)}, "restaurant");
    // The KOT type alone changes the outcome: the same item under the same preset accepts a
    // barcode again.
    bar.setKotType("Bar");
    EXPECT_TRUE(bar._formAcceptsBarcode());
    // Under the general preset KOT is saved off and the item keeps stock.
    ProductForm general(curry, {shared(curry)}, "general");
    // With the switch hidden, the KOT flag of the loaded product would otherwise stay on with no
    // way to turn it off, so saving clears it.
    EXPECT_FALSE(general.kotSwitchShown());
    const ProductFormSaveResult saved = general._save(fixedId);
    ASSERT_TRUE(saved.ok()) << saved.message;
    EXPECT_FALSE(saved.product->kotEnabled);
    EXPECT_EQ(saved.product->barcode, "555");
    EXPECT_EQ(saved.product->counterMinimumStock, 3);
}

TEST(ProductFormTest, ClothingFixesUnitAndPackSize) {
    BillingProduct shirt = product("shirt", "Shirt");
    shirt.unit = "ml";
    shirt.packUnit = "ml";
    shirt.packSize = 180;
    ProductForm form(shirt, {shared(shirt)}, "clothing");
    // The unit is replaced as soon as the form opens, before any save. The pack size of 180 made
    // sense only in ml and is saved as 0.
    EXPECT_EQ(form.unit(), "pcs");
    EXPECT_FALSE(form.productTypeSectionShown());
    EXPECT_TRUE(form.retailNoteShown());
    const ProductFormSaveResult result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.product->unit, "pcs");
    EXPECT_EQ(result.product->packUnit, "pcs");
    EXPECT_EQ(result.product->stockMode, "pack");
    EXPECT_EQ(result.product->packSize, 0);
}

TEST(ProductFormTest, NoTaxSavesZeroRatesAndTaxIncluded) {
    BillingProduct taxed = product("t", "Taxed");
    taxed.taxCategory = "GST";  // not exactly "gst": reads as none
    taxed.taxRate = 18;
    taxed.taxIncluded = false;
    ProductForm form(taxed, {shared(taxed)}, "general");
    EXPECT_EQ(form.taxCategory(), "none");
    // The rate stays in the text field although the category reads as none; only the saved product
    // gets 0. That is why choosing a category later brings back 18.
    EXPECT_EQ(form._taxRateCtrl, "18");
    ProductFormSaveResult result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.product->taxRate, 0);
    EXPECT_TRUE(result.product->taxIncluded);
    // The same form is saved a second time. The first save must not have altered its state, so the
    // loaded rate and the excluded tax setting return. The HSN code is trimmed and put in upper
    // case.
    form.setTaxCategory("vat");
    form._hsnCtrl = " ab12 ";
    result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.product->taxRate, 18);
    EXPECT_FALSE(result.product->taxIncluded);
    EXPECT_EQ(result.product->hsnCode, "AB12");
}

TEST(ProductFormTest, RolesSetBehaviourAndFlags) {
    ProductForm form(std::nullopt, {shared(rumBottle())}, "restaurant");
    // A prepared item starts as non-stock and not purchasable. Only adding the first ingredient
    // moves it on to the recipe behaviour.
    form._applyItemRole(BillingItemRole::preparedItem);
    EXPECT_EQ(form.inventoryBehavior(), BillingInventoryBehavior::nonStock);
    EXPECT_FALSE(form.isPurchasable());
    EXPECT_TRUE(form.recipeBlockShown());
    form.addRecipeComponent({"rum", 30, "ml"});
    EXPECT_EQ(form.inventoryBehavior(), BillingInventoryBehavior::recipe);
    // The component stores just the product id; the title is looked up in the form's product list.
    EXPECT_EQ(form.recipeComponentTitle(form.recipeComponents()[0]), "Old Monk 750");
    EXPECT_EQ(ProductForm::recipeComponentSubtitle(form.recipeComponents()[0]),
              "30 ml per sale unit");
    // Back to Product: the recipe stays, the behaviour is tracked.
    form._applyItemRole(BillingItemRole::stockedProduct);
    EXPECT_EQ(form.inventoryBehavior(), BillingInventoryBehavior::tracked);
    form._nameCtrl = "Cocktail";
    form._salePriceCtrl = "200";
    const ProductFormSaveResult result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    // The ingredient added under the earlier role is still saved, though the behaviour is tracked
    // by now.
    EXPECT_EQ(result.product->recipeComponents.size(), 1u);
    // A loose raw material stays tracked.
    form._applyItemRole(BillingItemRole::rawMaterial);
    EXPECT_FALSE(form.isSellable());
    // Choosing loose makes an ordinary item deduct from a source, as the next test shows. A raw
    // material is the exception and keeps its own tracked stock.
    form.chooseLoose(true);
    EXPECT_EQ(form.stockMode(), "loose");
    EXPECT_EQ(form.inventoryBehavior(), BillingInventoryBehavior::tracked);
}

TEST(ProductFormTest, LooseItemWithAndWithoutDefaultSource) {
    // A pack measured in kg: no source for an ml item, but a valid one for grams later in the
    // test.
    BillingProduct beer = product("beer", "Beer keg");
    beer.unit = "kg";
    beer.packUnit = "kg";
    beer.packSize = 5;
    const ProductList products{shared(rumBottle()), shared(beer)};
    ProductForm form(std::nullopt, products, "liquor");
    form._nameCtrl = "Rum peg";
    form._salePriceCtrl = "90";
    form.setUnit("ml");
    form.chooseLoose(true);
    form._deductionQuantityCtrl = "30";
    EXPECT_EQ(form.stockBlockKind(), ProductStockBlockKind::loose);
    // Only packs in a compatible unit are offered, so the 5 kg keg is left out while the unit is
    // ml.
    ASSERT_EQ(form.sourceCandidates().size(), 1u);
    EXPECT_EQ(form.sourceCandidates()[0]->id, "rum");
    ProductFormSaveResult result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    // A loose item may be saved with no default source. Its behaviour still says that stock is
    // deducted from a source; just the product to take it from is left empty.
    EXPECT_EQ(result.product->stockSourceProductId, "");
    EXPECT_EQ(result.product->inventoryBehavior, BillingInventoryBehavior::deductFromSource);
    // Picking the source on the same form and saving again fills in the id. The loose size of 30
    // typed before is still there.
    form.setStockSource("rum");
    result = form._save(fixedId);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.product->stockSourceProductId, "rum");
    EXPECT_EQ(result.product->stockDeductionQuantity, 30);
    EXPECT_EQ(ProductFormTexts::sourceLine(form.selectedSource().get()), "Old Monk 750 - 750 ml");
    // gram feeds from kg; the unit change empties the source.
    form.setUnit("gram");
    // A source kept across the change would leave a gram item tied to an ml bottle, which the save
    // refuses.
    EXPECT_EQ(form.stockSourceProductId(), "");
    ASSERT_EQ(form.sourceCandidates().size(), 1u);
    EXPECT_EQ(form.sourceCandidates()[0]->id, "beer");
}

TEST(ProductFormTest, CategoryChoicesKeepCaseAndSortIgnoringIt) {
    BillingProduct a = product("a", "A");
    a.category = " snacks ";
    BillingProduct b = product("b", "B");
    b.category = "Snacks";
    BillingProduct c = product("c", "C");
    c.category = "";
    BillingProduct d = product("d", "D");
    d.category = "beer";
    ProductForm form(std::nullopt, {shared(a), shared(b), shared(c), shared(d)}, "general");
    // " snacks " is trimmed but stays apart from "Snacks", as case is kept. Sorting ignores case,
    // so "beer" comes before "General"; plain byte order would put the capitals first. The blank
    // category adds no empty choice.
    EXPECT_EQ(form.categoryChoices(),
              (std::vector<std::string>{"beer", "General", "snacks", "Snacks"}));
}

TEST(ProductFormTest, RecipeIngredientDialog) {
    BillingProduct bottle = rumBottle();
    BillingProduct pcs = product("lemon", "Lemon");
    BillingProduct loose = product("peg", "Peg");
    loose.inventoryBehavior = BillingInventoryBehavior::deductFromSource;
    BillingProduct odd = product("odd", "Odd");
    odd.unit = "sachet";
    const ProductList products{shared(bottle), shared(pcs), shared(loose), shared(odd),
                               shared(product("self", "Self"))};
    // The second argument is the product being edited, which cannot be its own ingredient, and the
    // third lists ids already used in the recipe.
    RecipeComponentForm dialog(products, "self", {"lemon"});
    std::vector<std::string> ids;
    for (const auto& p : dialog._sources()) {
        ids.push_back(p->id);
    }
    // "peg" is missing because it takes its own stock from another product. The rest follow the
    // order of the list, not the alphabet, which would put "Odd" before "Old Monk 750".
    EXPECT_EQ(ids, (std::vector<std::string>{"rum", "odd"}));
    // With no product chosen there is nothing to save, so the result is empty.
    EXPECT_FALSE(dialog._save());
    // Choosing a product also sets the unit to that product's own, so only the quantity is left to
    // type.
    dialog.choose("rum");
    EXPECT_EQ(dialog.unit, "ml");
    // The quantity has to be a number above 0. Blank, zero, negative and non-numeric text all give
    // an empty result.
    for (const std::string bad : {"", "0", "-1", "abc"}) {
        dialog.quantityText = bad;
        EXPECT_FALSE(dialog._save()) << bad;
    }
    dialog.quantityText = " 30 ";
    EXPECT_EQ(dialog._save(), (BillingRecipeComponent{"rum", 30, "ml"}));
    dialog.choose("odd");
    // A product with an unusual unit still has to be usable, so "sachet" is offered as the last of
    // nine choices.
    EXPECT_EQ(dialog.unitChoices().back(), "sachet");
    EXPECT_EQ(dialog.unitChoices().size(), 9u);
}

TEST(ProductFormTest, SourcePickerFiltersAndSearches) {
    BillingProduct a = rumBottle();
    BillingProduct b = product("gin", "Gin 750");
    b.packSize = 750;
    b.category = "Spirits";
    const std::vector<std::shared_ptr<const BillingProduct>> candidates{shared(a), shared(b)};
    // "All" turns the category filter off. Rum is passed in first but gin comes out first, which
    // matches the order of the names.
    auto rows = sourcePickerRows(candidates, "", "All");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->id, "gin");
    // The category is matched without regard to case, as "liquor" finds "Liquor". The search below
    // does the same with "monk".
    rows = sourcePickerRows(candidates, "", "liquor");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id, "rum");
    rows = sourcePickerRows(candidates, "monk", "All");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sourcePickerRowLine(*rows[0]), "Liquor | Pack 750 ml | Counter 0");
}

}  // namespace
}  // namespace lumbrisk
