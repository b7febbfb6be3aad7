#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records/billing_product.h"

namespace lumbrisk {

// The catalogue as the products screens hold it: the dashboard's order.
using ProductList = std::vector<std::shared_ptr<const BillingProduct>>;

class ProductForm;

// What a save of the product form gives: the product, or the one message
// that refused it (the first failing check decides) with the text field it
// is about, when it is about one.
struct ProductFormSaveResult {
    std::optional<BillingProduct> product;
    std::string message;
    std::string ProductForm::*field = nullptr;

    bool ok() const { return product.has_value(); }
};

// Which of the three stock blocks the form shows for a product or raw
// material.
enum class ProductStockBlockKind { loose, measured, count };

// The state and rules of the product form, without widgets. The view writes
// what is typed into the text fields, calls the operations for every choice
// and draws itself again from the derived conditions; `_save` validates in
// the form's fixed order and builds the product. Every text field keeps its
// text while it is hidden, and hidden fields are still validated.
class ProductForm {
public:
    // The unit choices of the "Unit" drop-down.
    static const std::vector<std::string>& unitChoices();
    // "Kitchen", "Bar", "Counter".
    static const std::vector<std::string>& kotTypeChoices();

    // `product` is the edited product (none for a new one); `products` the
    // whole catalogue; `preset` the store's business preset id (normalised
    // here).
    ProductForm(std::optional<BillingProduct> product, ProductList products,
                std::string_view preset);

    // ---- text fields (what the user typed)
    std::string _nameCtrl;
    std::string _categoryCtrl;
    std::string _barcodeCtrl;
    std::string _barcodeAliasesCtrl;
    std::string _salePriceCtrl;
    std::string _purchasePriceCtrl;
    std::string _counterMinimumCtrl;
    std::string _godownMinimumCtrl;
    std::string _packSizeCtrl;
    std::string _deductionQuantityCtrl;
    std::string _hsnCtrl;
    std::string _taxRateCtrl;
    std::string _cessRateCtrl;

    // ---- choices (changed through the operations below)
    const std::string& unit() const { return _unit; }
    const std::string& stockMode() const { return _stockMode; }
    const std::string& stockSourceProductId() const { return _stockSourceProductId; }
    bool kotEnabled() const { return _kotEnabled; }
    const std::string& kotType() const { return _kotType; }
    bool tokenEnabled() const { return _tokenEnabled; }
    const std::string& taxCategory() const { return _taxCategory; }
    bool taxIncluded() const { return _taxIncluded; }
    BillingItemRole itemRole() const { return _itemRole; }
    BillingInventoryBehavior inventoryBehavior() const { return _inventoryBehavior; }
    const std::vector<BillingRecipeComponent>& recipeComponents() const {
        return _recipeComponents;
    }
    bool isSellable() const { return _isSellable; }
    bool isPurchasable() const { return _isPurchasable; }

    bool isNew() const { return !_product.has_value(); }
    // "" for a new product.
    std::string editedProductId() const { return _product ? _product->id : std::string(); }
    const ProductList& products() const { return _products; }
    const std::string& preset() const { return _preset; }
    // "Add Product" or "Edit Product".
    std::string title() const;

    // What the user enters, texts and choices: a form whose entries equal
    // those it opened with is untouched and closes without asking.
    struct Entries {
        std::vector<std::string> texts;
        std::vector<std::string> choices;
        std::vector<BillingRecipeComponent> recipe;
        bool operator==(const Entries&) const = default;
    };
    Entries entries() const;

    // ---- operations
    void _applyItemRole(BillingItemRole role);
    // The chips "Count / Pack Item" (false) and "Loose Deduction Item" (true).
    void chooseLoose(bool loose);
    void setUnit(std::string unit);
    void setKotEnabled(bool on) { _kotEnabled = on; }
    void setKotType(std::string type) { _kotType = std::move(type); }
    void setTokenEnabled(bool on) { _tokenEnabled = on; }
    void setTaxCategory(std::string_view category);
    void setTaxIncluded(bool on) { _taxIncluded = on; }
    void setSellable(bool on) { _isSellable = on; }
    void setPurchasable(bool on) { _isPurchasable = on; }
    void addRecipeComponent(BillingRecipeComponent component);
    void removeRecipeComponent(std::size_t index);
    // Empty clears the default source pack.
    void setStockSource(std::string productId) { _stockSourceProductId = std::move(productId); }

    // ---- derived conditions
    bool isClothing() const;
    bool isStockRole() const;
    std::string effectiveUnit() const;
    std::string effectiveStockMode() const;
    bool isLoose() const { return effectiveStockMode() == "loose"; }
    bool kotOn() const;
    bool _formIsKitchenKotProduct() const;
    bool _formAcceptsBarcode() const;
    bool purchaseBlockShown() const;
    bool kotSwitchShown() const;
    bool recipeBlockShown() const;
    bool productTypeSectionShown() const;
    // The stock block of a preset with measured stock, else the retail note.
    bool stockBlockShown() const;
    bool retailNoteShown() const;
    // "Barcode not needed": a non-stock item still holding barcode text.
    bool barcodeNotNeededShown() const;
    bool taxFieldsShown() const { return _taxCategory != "none"; }

    // "General" and every product's trimmed category once (case counts),
    // sorted by lower-case text.
    std::vector<std::string> categoryChoices() const;
    // The loose, measured or count stock block.
    ProductStockBlockKind stockBlockKind() const;
    // The stock products that can feed this loose item, by lower-case name.
    std::vector<std::shared_ptr<const BillingProduct>> sourceCandidates() const;
    // The candidate the form's source id names, if any.
    std::shared_ptr<const BillingProduct> selectedSource() const;
    // The row texts of the recipe block.
    std::string recipeComponentTitle(const BillingRecipeComponent& component) const;
    static std::string recipeComponentSubtitle(const BillingRecipeComponent& component);

    // Validates in the fixed order and builds the product; `newId` makes the
    // id of a new product.
    ProductFormSaveResult _save(const std::function<std::string()>& newId) const;

private:
    std::optional<BillingProduct> _product;
    ProductList _products;
    std::string _preset;

    std::string _unit = "pcs";
    std::string _stockMode = "pack";
    std::string _stockSourceProductId;
    bool _kotEnabled = false;
    std::string _kotType = "Kitchen";
    bool _tokenEnabled = false;
    std::string _taxCategory = "none";
    bool _taxIncluded = true;
    BillingItemRole _itemRole = BillingItemRole::stockedProduct;
    BillingInventoryBehavior _inventoryBehavior = BillingInventoryBehavior::tracked;
    std::vector<BillingRecipeComponent> _recipeComponents;
    bool _isSellable = true;
    bool _isPurchasable = true;
};

// The texts of the form's small parts.
class ProductFormTexts {
public:
    static std::string typeHint(bool loose, std::string_view unit);
    static std::string stockBlockTitle(ProductStockBlockKind kind);
    static std::string stockBlockText(ProductStockBlockKind kind);
    // "Loose size in ml" / "Pack size in ml".
    static std::string sizeLabel(ProductStockBlockKind kind, std::string_view unit);
    // "Example: 90 ml from a 180 ml pack" / "Example: 180 ml, 1000 ml".
    static std::string sizeHelp(ProductStockBlockKind kind, std::string_view unit);
    // The selected source's line, or the ask-while-billing line.
    static std::string sourceLine(const BillingProduct* source);
    // "No source packs", "Choose Source" or "Change Source".
    static std::string sourceButton(bool hasCandidates, bool hasSelection);
};

// The recipe ingredient dialog's state.
class RecipeComponentForm {
public:
    RecipeComponentForm(const ProductList& products, std::string_view editedProductId,
                        const std::vector<std::string>& recipeSourceIds);

    // Tracked products not in the recipe and not the edited one, in list order.
    const std::vector<std::shared_ptr<const BillingProduct>>& _sources() const { return _choices; }
    // Sets the unit from the chosen product's pack unit or unit.
    void choose(const std::string& productId);
    const std::string& chosenId() const { return _chosen; }
    std::string quantityText;
    std::string unit = "gram";
    // The eight units, then the current one when it is none of them.
    std::vector<std::string> unitChoices() const;
    // The component, or nothing with "Select an ingredient and valid quantity.".
    std::optional<BillingRecipeComponent> _save() const;

private:
    std::vector<std::shared_ptr<const BillingProduct>> _choices;
    std::string _chosen;
};

// The rows of the source pack picker: candidates by lower-case name, those
// of the category, then the fuzzy search over name and pack terms.
std::vector<std::shared_ptr<const BillingProduct>> sourcePickerRows(
    const std::vector<std::shared_ptr<const BillingProduct>>& candidates, std::string_view search,
    std::string_view category);
// "Grocery | Pack 750 ml | Counter 2.375"
std::string sourcePickerRowLine(const BillingProduct& product);

}  // namespace lumbrisk
