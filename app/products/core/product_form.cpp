/*
 * Turns the texts and choices of a product form into a BillingProduct, or into one refusal message
 * with the field it concerns. The constructor fills the texts from an existing record, the
 * operations keep role, stock mode and inventory behaviour in step, and the derived conditions are
 * computed from those choices on each call. _save parses the raw texts afresh and runs its checks
 * in a fixed order without changing the form. The ingredient dialog and the source pack picker
 * further down work on the same catalogue pointers and share the number reading and name sorting
 * helpers.
 */
#include "products/core/product_form.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/billing_tax_service.h"
#include "rules/code_unit_order.h"
#include "rules/dashboard_helpers.h"
#include "rules/fuzzy_search.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// Trimmed and parsed; no number for text that does not read or is not finite.
std::optional<double> readNumber(std::string_view text) {
    const std::optional<double> value = parseDouble(trim(text));
    // NaN compares false with both < 0 and > 100, so without this test it would pass the rate
    // check in _save.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// Blank gives 0; any other text must read.
std::optional<double> readNumberBlankZero(std::string_view text) {
    // Separates a field left empty, which is allowed, from one holding unreadable text, which
    // stays without a value so that _save can refuse it.
    if (trim(text).empty()) {
        return 0.0;
    }
    return readNumber(text);
}

// Zero and negative values give an empty field. _save reads that blank back as 0, so a stored 0
// survives an edit without being shown.
std::string quantityTextWhenPositive(double value) {
    return value > 0 ? formatStockQty(value) : std::string();
}

// Empty lines are kept: "A\n" gives "A" and "", and an empty text gives one empty string.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(
            text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// The separator goes in only once there is output, so an empty entry at the front leaves no blank
// line: "" and "A" give "A".
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty()) {
            out += '\n';
        }
        out += line;
    }
    return out;
}

// Lower-cases each name once up front instead of in every comparison. The stable sort leaves
// products with equal lower-case names in their incoming order.
void sortByLowerName(std::vector<std::shared_ptr<const BillingProduct>>& products) {
    std::vector<std::pair<std::string, std::shared_ptr<const BillingProduct>>> keyed;
    keyed.reserve(products.size());
    for (auto& product : products) {
        // std::move is just a cast here. The pointer is moved while the pair is built, after
        // toLower has already read the name through it.
        keyed.emplace_back(toLower(product->name), std::move(product));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return compareCodeUnits(a.first, b.first) < 0;
    });
    // Drops the pointers emptied by the moves above. The vector keeps its capacity, so refilling
    // it does not reallocate.
    products.clear();
    for (auto& entry : keyed) {
        products.push_back(std::move(entry.second));
    }
}

}  // namespace

const std::vector<std::string>& ProductForm::unitChoices() {
    static const std::vector<std::string> units{"pcs",   "kg",     "gram",  "ml",
                                                "plate", "bottle", "packet"};
    return units;
}

// The constructor also uses this list to decide which stored types it accepts, so removing an
// entry changes how existing products open.
const std::vector<std::string>& ProductForm::kotTypeChoices() {
    static const std::vector<std::string> types{"Kitchen", "Bar", "Counter"};
    return types;
}

ProductForm::ProductForm(std::optional<BillingProduct> product, ProductList products,
                         std::string_view preset)
    : _product(std::move(product)),
      _products(std::move(products)),
      _preset(BusinessPresets::_normalizeBusinessPreset(preset)) {
    if (_product) {
        // Read from the member, because the parameter `product` has already been moved from.
        // _preset is set by now too, which the isClothing call below relies on.
        const BillingProduct& p = *_product;
        _nameCtrl = p.name;
        _categoryCtrl = p.category;
        _barcodeCtrl = p.barcode;
        _barcodeAliasesCtrl = joinLines(p.barcodeAliases);
        // Prices open with two decimals, 12.5 as "12.50". An absent purchase price opens blank, so
        // that it reads back as no price and not as 0.
        _salePriceCtrl = fixed(p.salePrice, 2);
        _purchasePriceCtrl = p.purchasePrice ? fixed(*p.purchasePrice, 2) : std::string();
        _counterMinimumCtrl = quantityTextWhenPositive(p.counterMinimumStock);
        _godownMinimumCtrl = quantityTextWhenPositive(p.godownMinimumStock);
        _packSizeCtrl = quantityTextWhenPositive(p.packSize);
        _deductionQuantityCtrl = quantityTextWhenPositive(p.stockDeductionQuantity);
        _hsnCtrl = p.hsnCode;
        _taxRateCtrl = quantityTextWhenPositive(p.taxRate);
        _cessRateCtrl = quantityTextWhenPositive(p.cessRate);
        _unit = p.unit;
        _stockMode = p.stockMode;
        _stockSourceProductId = p.stockSourceProductId;
        // Normalised on the way in because the tax conditions compare this text with exactly
        // "none".
        _taxCategory = BillingTaxCategory::normalize(p.taxCategory);
        const auto& kotTypes = kotTypeChoices();
        // The match is exact, so a stored type outside the three choices, or one in different
        // case, opens as "Kitchen".
        _kotType = std::find(kotTypes.begin(), kotTypes.end(), p.kotType) != kotTypes.end()
                       ? p.kotType
                       : std::string("Kitchen");
        _kotEnabled = p.kotEnabled;
        _tokenEnabled = p.tokenEnabled;
        _taxIncluded = p.taxIncluded;
        _itemRole = p.itemRole;
        _inventoryBehavior = p.inventoryBehavior;
        _recipeComponents = p.recipeComponents;
        _isSellable = p.isSellable;
        _isPurchasable = p.isPurchasable;
    } else {
        _categoryCtrl = "General";
    }
    // Applies to new and edited products alike. As it runs during construction, the adjusted
    // values already belong to the first entries() result and do not count as a user's edit.
    if (isClothing()) {
        _unit = "pcs";
        _stockMode = "pack";
        _stockSourceProductId.clear();
    }
}

std::string ProductForm::title() const {
    return isNew() ? "Add Product" : "Edit Product";
}

// Values are compared by position and as raw text, so "12" changed to "12.0" counts as an edit. A
// new input field has to be added here, or changes to it would go unnoticed when the form closes.
ProductForm::Entries ProductForm::entries() const {
    const auto flag = [](bool on) { return std::string(on ? "on" : "off"); };
    return {
        {_nameCtrl, _categoryCtrl, _barcodeCtrl, _barcodeAliasesCtrl, _salePriceCtrl,
         _purchasePriceCtrl, _counterMinimumCtrl, _godownMinimumCtrl, _packSizeCtrl,
         _deductionQuantityCtrl, _hsnCtrl, _taxRateCtrl, _cessRateCtrl},
        {_unit, _stockMode, _stockSourceProductId, flag(_kotEnabled), _kotType, flag(_tokenEnabled),
         _taxCategory, flag(_taxIncluded), std::to_string(static_cast<int>(_itemRole)),
         std::to_string(static_cast<int>(_inventoryBehavior)), flag(_isSellable),
         flag(_isPurchasable)},
        _recipeComponents};
}

// Choosing a role overwrites the behaviour and both the sellable and purchasable switches,
// including what the user had set by hand. Recipe components are left alone, so a recipe is still
// there after a change to another role and back.
void ProductForm::_applyItemRole(BillingItemRole role) {
    _itemRole = role;
    switch (role) {
        case BillingItemRole::preparedItem:
        case BillingItemRole::service:
            // The behaviour follows the ingredients: with none yet the item is nonStock, and
            // addRecipeComponent later turns it into recipe.
            _inventoryBehavior = _recipeComponents.empty() ? BillingInventoryBehavior::nonStock
                                                           : BillingInventoryBehavior::recipe;
            _isSellable = true;
            _isPurchasable = false;
            break;
        case BillingItemRole::rawMaterial:
            _inventoryBehavior = BillingInventoryBehavior::tracked;
            _isSellable = false;
            _isPurchasable = true;
            // A raw material holds its own stock, so loose mode and its source are dropped. A
            // later switch to stockedProduct therefore starts as a tracked pack item.
            _stockMode = "pack";
            _stockSourceProductId.clear();
            break;
        case BillingItemRole::stockedProduct:
            // Unlike a raw material, a stocked product keeps its stock mode, and the behaviour is
            // derived from it.
            _inventoryBehavior = _stockMode == "loose" ? BillingInventoryBehavior::deductFromSource
                                                       : BillingInventoryBehavior::tracked;
            _isSellable = true;
            _isPurchasable = true;
            break;
    }
}

// The inventory behaviour follows the stock mode only for a stocked product; in the other roles it
// stays as it was. Going back to pack forgets the source, so a return to loose starts without a
// default.
void ProductForm::chooseLoose(bool loose) {
    if (loose) {
        _stockMode = "loose";
        if (_itemRole == BillingItemRole::stockedProduct) {
            _inventoryBehavior = BillingInventoryBehavior::deductFromSource;
        }
    } else {
        _stockMode = "pack";
        _stockSourceProductId.clear();
        if (_itemRole == BillingItemRole::stockedProduct) {
            _inventoryBehavior = BillingInventoryBehavior::tracked;
        }
    }
}

void ProductForm::setUnit(std::string unit) {
    _unit = std::move(unit);
    // Which packs can feed the item depends on its unit, so a source chosen for the old unit may
    // no longer fit. It is cleared even when the same unit is set again.
    _stockSourceProductId.clear();
}

void ProductForm::setTaxCategory(std::string_view category) {
    _taxCategory = BillingTaxCategory::normalize(category);
}

// Sets recipe behaviour whatever the role and does not look for duplicates; RecipeComponentForm
// leaves out products whose ids it is given as already used.
void ProductForm::addRecipeComponent(BillingRecipeComponent component) {
    _recipeComponents.push_back(std::move(component));
    _inventoryBehavior = BillingInventoryBehavior::recipe;
}

void ProductForm::removeRecipeComponent(std::size_t index) {
    // An index past the end is ignored, since erasing there would be undefined behaviour.
    if (index >= _recipeComponents.size()) {
        return;
    }
    _recipeComponents.erase(_recipeComponents.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing the last ingredient falls back to nonStock, because _save refuses a recipe without
    // ingredients.
    _inventoryBehavior = _recipeComponents.empty() ? BillingInventoryBehavior::nonStock
                                                   : BillingInventoryBehavior::recipe;
}

bool ProductForm::isClothing() const {
    return _preset == BusinessPresets::clothing;
}

bool ProductForm::isStockRole() const {
    return _itemRole == BillingItemRole::stockedProduct ||
           _itemRole == BillingItemRole::rawMaterial;
}

// The constructor fixes the clothing unit once, but setUnit can still change _unit afterwards.
// Reading through here keeps "pcs" in force, and effectiveStockMode does the same for "pack".
std::string ProductForm::effectiveUnit() const {
    return isClothing() ? "pcs" : _unit;
}

std::string ProductForm::effectiveStockMode() const {
    return isClothing() ? "pack" : _stockMode;
}

// Both the preset and the switch must agree. _save stores this result, so a product saved under a
// preset without KOT is written with kotEnabled off.
bool ProductForm::kotOn() const {
    return BusinessPresets::_businessPresetUsesKot(_preset) && _kotEnabled;
}

bool ProductForm::_formIsKitchenKotProduct() const {
    return kotOn() && toLower(trim(_kotType)) == "kitchen";
}

// Decides more than barcodes: _save takes it as its test for a stock item. When it is false, the
// barcodes, both minimums and the pack size are saved empty or as 0, for example once KOT is on
// with type "Kitchen". With type "Bar" a tracked pack item still passes.
bool ProductForm::_formAcceptsBarcode() const {
    return _inventoryBehavior == BillingInventoryBehavior::tracked && !isLoose() &&
           !_formIsKitchenKotProduct();
}

// Differs from _formAcceptsBarcode in requiring a stock role and ignoring KOT, so a tracked pack
// item sent to the kitchen still shows its purchase block.
bool ProductForm::purchaseBlockShown() const {
    return isStockRole() && _inventoryBehavior == BillingInventoryBehavior::tracked &&
           effectiveStockMode() == "pack";
}

bool ProductForm::kotSwitchShown() const {
    return BusinessPresets::_businessPresetUsesKot(_preset);
}

bool ProductForm::recipeBlockShown() const {
    return _itemRole == BillingItemRole::preparedItem || _itemRole == BillingItemRole::service;
}

bool ProductForm::productTypeSectionShown() const {
    return isStockRole() && !isClothing();
}

bool ProductForm::stockBlockShown() const {
    return isStockRole() && BusinessPresets::_businessPresetAllowsMeasuredStock(_preset);
}

bool ProductForm::retailNoteShown() const {
    return isStockRole() && !BusinessPresets::_businessPresetAllowsMeasuredStock(_preset);
}

// Such text stays in the fields, but _save writes an empty barcode and no aliases for the item.
bool ProductForm::barcodeNotNeededShown() const {
    return !_formAcceptsBarcode() && (!DashboardProducts::_normalizeBarcode(_barcodeCtrl).empty() ||
                                      !trim(_barcodeAliasesCtrl).empty());
}

std::vector<std::string> ProductForm::categoryChoices() const {
    // "General" seeds both the list and the set, so it is offered for an empty catalogue and is
    // not added again when products use it.
    std::vector<std::string> distinct{"General"};
    std::set<std::string> seen{"General"};
    for (const auto& product : _products) {
        std::string category = trim(product->category);
        // The set takes a copy, which leaves `category` intact for the move below. "Dairy" and
        // "dairy" are both kept; they sort as equal and stay in catalogue order.
        if (!category.empty() && seen.insert(category).second) {
            distinct.push_back(std::move(category));
        }
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(distinct.size());
    for (std::string& category : distinct) {
        keyed.emplace_back(toLower(category), std::move(category));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return compareCodeUnits(a.first, b.first) < 0;
    });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& entry : keyed) {
        out.push_back(std::move(entry.second));
    }
    return out;
}

ProductStockBlockKind ProductForm::stockBlockKind() const {
    // Loose is decided before the unit is looked at, so a measured unit leads to the measured
    // block only for a pack item.
    if (_stockMode == "loose") {
        return ProductStockBlockKind::loose;
    }
    return BillingDashboardKit::_unitRequiresMeasuredSize(_unit) ? ProductStockBlockKind::measured
                                                                 : ProductStockBlockKind::count;
}

std::vector<std::shared_ptr<const BillingProduct>> ProductForm::sourceCandidates() const {
    const std::string editedId = editedProductId();
    std::vector<std::shared_ptr<const BillingProduct>> candidates;
    for (const auto& product : _products) {
        // An item must not draw from itself, and a pack without a size has nothing to convert. The
        // size and unit tests are repeated by _save for the source that was chosen.
        if (product->id != editedId && DashboardStockUnits::_isStockManagedProduct(*product) &&
            product->packSize > 0 &&
            DashboardStockUnits::_canDeductUnitFromPack(_unit, product->packUnit)) {
            candidates.push_back(product);
        }
    }
    sortByLowerName(candidates);
    return candidates;
}

std::shared_ptr<const BillingProduct> ProductForm::selectedSource() const {
    if (_stockSourceProductId.empty()) {
        return nullptr;
    }
    // Searches the candidates and not the whole catalogue, so a source whose pack size is 0 gives
    // null while its id stays set. Each call rebuilds and sorts the candidate list.
    for (const auto& candidate : sourceCandidates()) {
        if (candidate->id == _stockSourceProductId) {
            return candidate;
        }
    }
    return nullptr;
}

// Components hold just the product's id, so the name is looked up each time and a product no
// longer in the catalogue gets the fallback text.
std::string ProductForm::recipeComponentTitle(const BillingRecipeComponent& component) const {
    for (const auto& product : _products) {
        if (product->id == component.sourceProductId) {
            return product->name;
        }
    }
    return "Missing ingredient";
}

std::string ProductForm::recipeComponentSubtitle(const BillingRecipeComponent& component) {
    return formatStockQty(component.quantityPerSaleUnit) + " " + component.unit + " per sale unit";
}

// A refusal returns at once with no product and leaves the form as it was, so the user can correct
// the field and save again.
ProductFormSaveResult ProductForm::_save(const std::function<std::string()>& newId) const {
    const auto refuse = [](std::string message, std::string ProductForm::*field = nullptr) {
        return ProductFormSaveResult{std::nullopt, std::move(message), field};
    };
    const std::optional<std::string> editedId =
        _product ? std::optional<std::string>(_product->id) : std::nullopt;

    // 1. Name against the other products.
    const std::string name = trim(_nameCtrl);
    if (auto error = billingProductNameValidationError(editedId, name, _products)) {
        return refuse(*error, &ProductForm::_nameCtrl);
    }
    // 2. Category.
    std::string category = trim(_categoryCtrl);
    // A blank category is not an error; it is stored under the default group.
    if (category.empty()) {
        category = "General";
    }
    // 3. Primary barcode, only for a stock item.
    const bool stockItem = _formAcceptsBarcode();
    const std::string barcode =
        stockItem ? DashboardProducts::_normalizeBarcode(_barcodeCtrl) : std::string();
    // 4. Numbers; a price beyond 999,999,999.99 is no number.
    const std::optional<double> salePrice = TypedAmount::inRangeOrNone(readNumber(_salePriceCtrl));
    // No later step refuses on this value: a blank, unreadable or out-of-range purchase price is
    // stored as no price.
    const std::optional<double> purchasePrice =
        TypedAmount::inRangeOrNone(readNumber(_purchasePriceCtrl));
    // Unreadable sizes count as 0 here. Steps 11 and 12 then refuse that 0 where a size is
    // required, and other items are not held up by it.
    double packSize = readNumber(_packSizeCtrl).value_or(0);
    const double looseSize = readNumber(_deductionQuantityCtrl).value_or(0);
    const std::optional<double> counterMinimum = readNumberBlankZero(_counterMinimumCtrl);
    const std::optional<double> godownMinimum = readNumberBlankZero(_godownMinimumCtrl);
    const std::optional<double> taxRate = readNumberBlankZero(_taxRateCtrl);
    const std::optional<double> cessRate = readNumberBlankZero(_cessRateCtrl);
    const std::string taxCategory = BillingTaxCategory::normalize(_taxCategory);
    // Done before the negative check, so pack size text left in a clothing form cannot block the
    // save.
    if (isClothing()) {
        packSize = 0;
    }
    // 5. Name and, for a product shown in billing, a price above 0.
    if (name.empty() || (_isSellable && (!salePrice || !(*salePrice > 0)))) {
        // The message depends on whether the item is sellable, the field on whether the name is
        // empty. "Tea" with price "0" points at the price; with both missing, the name comes
        // first. An item that is not sellable needs no price.
        return refuse(_isSellable ? "Enter item name and sale price." : "Enter the item name.",
                      name.empty() ? &ProductForm::_nameCtrl : &ProductForm::_salePriceCtrl);
    }
    // 6. A recipe item needs an ingredient.
    if (_inventoryBehavior == BillingInventoryBehavior::recipe && _recipeComponents.empty()) {
        return refuse("Add at least one recipe ingredient.");
    }
    // 7. Additional barcodes, and no code held by another product.
    std::vector<std::string> aliases;
    if (stockItem) {
        const std::string primaryLower = toLower(barcode);
        for (std::string& code : BillingProduct::uniqueBarcodes(splitLines(_barcodeAliasesCtrl))) {
            // The comparison ignores case: with primary "AB12", an alias "ab12" is dropped instead
            // of being stored twice.
            if (toLower(code) != primaryLower) {
                aliases.push_back(std::move(code));
            }
        }
    }
    std::vector<std::string> allCodes{barcode};
    allCodes.insert(allCodes.end(), aliases.begin(), aliases.end());
    for (const std::string& code : BillingProduct::uniqueBarcodes(allCodes)) {
        for (const auto& other : _products) {
            // The edited product is skipped, since it would match its own codes. A new product has
            // no id yet and is compared with the whole catalogue.
            if ((!editedId || other->id != *editedId) && other->matchesBarcode(code)) {
                return refuse("Barcode is already used by another product.",
                              &ProductForm::_barcodeCtrl);
            }
        }
    }
    // 8. Minimum stock of a stock item.
    if (stockItem &&
        (!counterMinimum || *counterMinimum < 0 || !godownMinimum || *godownMinimum < 0)) {
        // When both minimums are wrong, the counter field is the one reported. A blank has become
        // 0 and passes, while "-1" is refused.
        const bool counterBad = !counterMinimum || *counterMinimum < 0;
        return refuse(
            "Enter valid minimum stock, or leave it blank.",
            counterBad ? &ProductForm::_counterMinimumCtrl : &ProductForm::_godownMinimumCtrl);
    }
    // 9. Measured sizes.
    if (packSize < 0 || looseSize < 0) {
        // Runs for items of any kind, so a negative loose size left in its field also stops a pack
        // item.
        return refuse(
            "Measured stock values cannot be negative.",
            packSize < 0 ? &ProductForm::_packSizeCtrl : &ProductForm::_deductionQuantityCtrl);
    }
    // 10. Rates, also while the tax fields are hidden.
    const auto badRate = [](const std::optional<double>& rate) {
        // Both ends are allowed, 0 and 100. A blank rate has become 0 and passes, and a missing
        // value here means unreadable text.
        return !rate || *rate < 0 || *rate > 100;
    };
    if (badRate(taxRate) || badRate(cessRate)) {
        return refuse("Enter valid tax and cess rates.",
                      badRate(taxRate) ? &ProductForm::_taxRateCtrl : &ProductForm::_cessRateCtrl);
    }
    const std::string unit = effectiveUnit();
    // 11. A measured stock item needs its pack size.
    if (stockItem && BusinessPresets::_businessPresetAllowsMeasuredStock(_preset) &&
        BillingDashboardKit::_unitRequiresMeasuredSize(unit) && !(packSize > 0)) {
        // Reached for a blank, unreadable or zero size, as step 9 has already refused negatives. A
        // kitchen KOT item is not a stock item and is not asked for a size.
        return refuse("Enter the pack size for this stock item.", &ProductForm::_packSizeCtrl);
    }
    // 12-13. Loose size and the default source pack.
    const bool loose = isLoose();
    if (loose && !(looseSize > 0)) {
        return refuse("Enter loose item size/deduction quantity.",
                      &ProductForm::_deductionQuantityCtrl);
    }
    // A loose item may be saved without a source; the pack is then asked for while billing, as
    // sourceLine tells the user.
    if (loose && !_stockSourceProductId.empty()) {
        const auto source = std::find_if(_products.begin(), _products.end(), [this](const auto& p) {
            return p->id == _stockSourceProductId;
        });
        if (source != _products.end()) {
            // setStockSource and the constructor accept any id, so the chosen product may fail the
            // tests that sourceCandidates applies and has to be tested again here.
            if (!((*source)->packSize > 0)) {
                return refuse("Set pack size on the selected source product first.");
            }
            if (!DashboardStockUnits::_canDeductUnitFromPack(unit, (*source)->packUnit)) {
                return refuse("Loose item unit must match the pack unit or be kg/gram compatible.");
            }
        }
    }
    // 14. The product.
    BillingProduct product;
    // newId is called only after all checks have passed, so a refused save uses up no id.
    product.id = _product ? _product->id : newId();
    product.name = name;
    product.category = std::move(category);
    product.unit = unit;
    product.barcode = barcode;
    product.barcodeAliases = std::move(aliases);
    // The fallback 0 applies only to items that are not sellable, as step 5 refuses a sellable one
    // without a price.
    product.salePrice = salePrice.value_or(0);
    product.purchasePrice = _isPurchasable ? purchasePrice : std::nullopt;
    // The form has no field for stock on hand, so both counts are carried over from the edited
    // record. Leaving these lines out would reset the stock on every edit.
    product.counterStock = _product ? _product->counterStock : 0;
    product.godownStock = _product ? _product->godownStock : 0;
    // Dereferencing relies on step 8, which has refused a missing minimum for a stock item.
    product.counterMinimumStock = stockItem ? *counterMinimum : 0;
    product.godownMinimumStock = stockItem ? *godownMinimum : 0;
    product.stockMode = effectiveStockMode();
    product.packSize = stockItem ? packSize : 0;
    // The pack size is expressed in the item's own unit. This is the unit that loose items are
    // later matched against when they pick this product as their source.
    product.packUnit = unit;
    // The source and the deduction are written for loose items only, so text left over from loose
    // mode does not reach a pack item.
    product.stockSourceProductId = loose ? _stockSourceProductId : std::string();
    product.stockDeductionQuantity = loose ? looseSize : 0;
    product.kotEnabled = kotOn();
    product.kotType = _kotType;
    product.tokenEnabled = _tokenEnabled;
    product.hsnCode = toUpper(trim(_hsnCtrl));
    product.taxCategory = taxCategory;
    const bool taxed = taxCategory != "none";
    // With category "none" a typed rate of "18" is saved as 0, and taxIncluded returns to its
    // default of true. Otherwise both rates are present, because step 10 refused missing ones.
    product.taxRate = taxed ? *taxRate : 0;
    product.cessRate = taxed ? *cessRate : 0;
    product.taxIncluded = taxed ? _taxIncluded : true;
    product.itemRole = _itemRole;
    product.inventoryBehavior = _inventoryBehavior;
    product.isSellable = _isSellable;
    product.isPurchasable = _isPurchasable;
    // Copied whatever the behaviour, so an item switched to a stock role keeps its ingredients in
    // the record.
    product.recipeComponents = _recipeComponents;
    return {std::move(product), {}};
}

std::string ProductFormTexts::typeHint(bool loose, std::string_view unit) {
    if (loose) {
        return "Loose item has no separate stock. It deducts " + std::string(unit) +
               " from a selected source pack while billing.";
    }
    if (BillingDashboardKit::_unitRequiresMeasuredSize(unit)) {
        return "Measured pack keeps stock as full packs plus loose balance. Example: 180ml bottle "
               "can become 0.90 after selling 90ml.";
    }
    return "Count item keeps simple quantity stock. Example: 10 pcs sold as 10, no pack size "
           "needed.";
}

std::string ProductFormTexts::stockBlockTitle(ProductStockBlockKind kind) {
    switch (kind) {
        case ProductStockBlockKind::loose:
            return "Loose Item Deduction";
        case ProductStockBlockKind::measured:
            return "Measured Pack Stock";
        // Leaves the switch for the return below, so the function yields a text on every path.
        case ProductStockBlockKind::count:
            break;
    }
    return "Simple Count Stock";
}

std::string ProductFormTexts::stockBlockText(ProductStockBlockKind kind) {
    switch (kind) {
        case ProductStockBlockKind::loose:
            return "Loose items do not keep their own stock. They deduct from a selected pack "
                   "item.";
        case ProductStockBlockKind::measured:
            return "Pack items keep stock. Example: unit ml and pack size 180 for a 180ml bottle.";
        case ProductStockBlockKind::count:
            break;
    }
    return "This unit is counted directly. Stock will increase/decrease by quantity, so no pack "
           "size is needed.";
}

std::string ProductFormTexts::sizeLabel(ProductStockBlockKind kind, std::string_view unit) {
    return (kind == ProductStockBlockKind::loose ? "Loose size in " : "Pack size in ") +
           std::string(unit);
}

// The numbers are fixed and just the unit is filled in.
std::string ProductFormTexts::sizeHelp(ProductStockBlockKind kind, std::string_view unit) {
    const std::string u(unit);
    if (kind == ProductStockBlockKind::loose) {
        return "Example: 90 " + u + " from a 180 " + u + " pack";
    }
    return "Example: 180 " + u + ", 1000 " + u;
}

std::string ProductFormTexts::sourceLine(const BillingProduct* source) {
    // Null stands for no default source, which is a valid choice for a loose item. Otherwise the
    // line reads like "Milk - 750 ml".
    if (!source) {
        return "Ask while billing. Use this when loose stock can come from different packs.";
    }
    return source->name + " - " + formatStockQty(source->packSize) + " " + source->packUnit;
}

std::string ProductFormTexts::sourceButton(bool hasCandidates, bool hasSelection) {
    // Tested first, so a stored selection still gives "No source packs" when no candidate is left.
    if (!hasCandidates) {
        return "No source packs";
    }
    return hasSelection ? "Change Source" : "Choose Source";
}

RecipeComponentForm::RecipeComponentForm(const ProductList& products,
                                         std::string_view editedProductId,
                                         const std::vector<std::string>& recipeSourceIds) {
    // Admitting tracked products alone means that an item which is itself a recipe cannot become
    // an ingredient. The list is taken once and does not follow later catalogue changes.
    for (const auto& product : products) {
        if (product->id != editedProductId &&
            std::find(recipeSourceIds.begin(), recipeSourceIds.end(), product->id) ==
                recipeSourceIds.end() &&
            product->inventoryBehavior == BillingInventoryBehavior::tracked) {
            _choices.push_back(product);
        }
    }
}

// An id that is not among the choices changes nothing: the earlier product and unit stay.
void RecipeComponentForm::choose(const std::string& productId) {
    for (const auto& product : _choices) {
        if (product->id == productId) {
            _chosen = productId;
            // For a sized pack the recipe counts its contents: a bottle holding 750 ml suggests
            // "ml", not "bottle".
            unit = product->packSize > 0 ? product->packUnit : product->unit;
            return;
        }
    }
}

std::vector<std::string> RecipeComponentForm::unitChoices() const {
    std::vector<std::string> units{"gram", "kg", "ml", "litre", "pcs", "bottle", "packet", "plate"};
    // `unit` can be set from a product's own text, so a unit such as "box" is appended to keep the
    // current value among the choices.
    if (std::find(units.begin(), units.end(), unit) == units.end()) {
        units.push_back(unit);
    }
    return units;
}

std::optional<BillingRecipeComponent> RecipeComponentForm::_save() const {
    const std::optional<double> quantity = readNumber(quantityText);
    // Zero is refused along with blank and unreadable text, since an ingredient that uses nothing
    // has no effect.
    if (_chosen.empty() || !quantity || !(*quantity > 0)) {
        return std::nullopt;
    }
    return BillingRecipeComponent{_chosen, *quantity, unit};
}

std::vector<std::shared_ptr<const BillingProduct>> sourcePickerRows(
    const std::vector<std::shared_ptr<const BillingProduct>>& candidates, std::string_view search,
    std::string_view category) {
    // Works on a copy, so the caller's candidate list keeps its order and contents.
    std::vector<std::shared_ptr<const BillingProduct>> rows = candidates;
    sortByLowerName(rows);
    std::erase_if(rows, [category](const auto& product) {
        return !DashboardProducts::_productMatchesCategory(*product, category);
    });
    FuzzySearchOptions<std::shared_ptr<const BillingProduct>> options;
    // Besides the name, a row can be found by barcode, category, pack unit or pack size, so typing
    // "750" can reach a 750 ml pack.
    options.extraTerms = [](const std::shared_ptr<const BillingProduct>& product) {
        std::vector<std::string> terms = product->allBarcodes();
        terms.push_back(product->category);
        terms.push_back(product->packUnit);
        terms.push_back(formatStockQty(product->packSize));
        return terms;
    };
    return fuzzySearch(
        rows, search, [](const auto& product) { return product->name; }, options);
}

// Shows the counter stock alone; what lies in the godown is not part of the line.
std::string sourcePickerRowLine(const BillingProduct& product) {
    return product.category + " | Pack " + formatStockQty(product.packSize) + " " +
           product.packUnit + " | Counter " +
           DashboardProducts::_formatProductStockQty(product, product.counterStock);
}

}  // namespace lumbrisk
