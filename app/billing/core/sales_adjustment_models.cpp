/*
 * Holds the choices made while a sale is partly returned or exchanged, and turns them into return
 * items, bill lines and totals. For a return, quantities are kept by bill line index and held
 * within what the calculator says is available. For an exchange, a catalog sorts and indexes the
 * products once, and the selection on top of it keeps the search, the highlight, the pick and the
 * new lines. Adding takes two calls, one to pick and one to add, and each new quantity is checked
 * against the stock that the lines already reserve.
 */
#include "billing/core/sales_adjustment_models.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/billing_inventory_engine.h"
#include "rules/billing_tax_service.h"
#include "rules/fuzzy_search.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

// ---- SalesReturnSelection

SalesReturnSelection::SalesReturnSelection(const BillingBill& bill,
                                           const std::vector<std::size_t>& returnable,
                                           const std::vector<BillingSalesReturn>& earlierReturns)
    : _calculator(bill, earlierReturns), _indices(returnable) {
    // Sorting comes first because unique drops only neighbouring duplicates, and a repeated index
    // would be counted twice in the totals. For a bill of four items, {3, 1, 3, 9} becomes {1, 3}.
    std::sort(_indices.begin(), _indices.end());
    _indices.erase(std::unique(_indices.begin(), _indices.end()), _indices.end());
    std::erase_if(_indices, [&](std::size_t index) { return index >= bill.items.size(); });
}

double SalesReturnSelection::available(std::size_t index) const {
    return _calculator.available(index);
}

double SalesReturnSelection::returned(std::size_t index) const {
    const auto& returned = _calculator.returned();
    // An index the calculator has no entry for counts as nothing returned.
    return index < returned.size() ? returned[index] : 0.0;
}

double SalesReturnSelection::selected(std::size_t index) const {
    const auto found = _quantities.find(index);
    const double chosen = found == _quantities.end() ? 0.0 : found->second;
    // A line without a stored quantity counts as 0. The inner max keeps the clamp's bounds in
    // order if the available quantity is ever negative.
    return std::clamp(chosen, 0.0, std::max(available(index), 0.0));
}

void SalesReturnSelection::setQuantity(std::size_t index, double quantity) {
    // NaN would pass straight through the clamp and spoil the totals, so a non-finite quantity is
    // ignored and the earlier choice stays.
    if (!std::isfinite(quantity)) {
        return;
    }
    // The index is not compared with the returnable lines here; a quantity stored for another line
    // has no effect, as selectedItems walks _indices.
    _quantities[index] = std::clamp(quantity, 0.0, std::max(available(index), 0.0));
}

double SalesReturnSelection::availableTotal() const {
    double sum = 0;
    for (const std::size_t index : _indices) {
        sum += available(index);
    }
    return sum;
}

std::vector<BillingSalesReturnItem> SalesReturnSelection::selectedItems() const {
    std::vector<BillingSalesReturnItem> items;
    // The indices are sorted, so the items come out in bill order, and lines with quantity 0 are
    // left out.
    for (const std::size_t index : _indices) {
        const double quantity = selected(index);
        if (quantity > 0) {
            items.push_back(_calculator.item(index, quantity));
        }
    }
    return items;
}

double SalesReturnSelection::subtotal() const {
    return _calculator.subtotalForItems(selectedItems());
}

double SalesReturnSelection::discount() const {
    return _calculator.discountForItems(selectedItems());
}

double SalesReturnSelection::total() const {
    // One list of items feeds both sums, so subtotal and discount describe the same selection. A
    // subtotal of 200 with a discount of 20 gives 180, and a discount above the subtotal gives 0.
    const std::vector<BillingSalesReturnItem> items = selectedItems();
    const double subtotal = _calculator.subtotalForItems(items);
    const double discount = _calculator.discountForItems(items);
    return r2(std::clamp(subtotal - discount, 0.0, std::max(subtotal, 0.0)));
}

// ---- SalesExchangeSelection

ExchangePickerCatalog::ExchangePickerCatalog(RecordList<BillingProduct> products)
    : _products(std::move(products)) {
    // The raw pointers collected here and in _sorted point into records that _products keeps
    // alive, so they hold as long as the catalog does.
    std::vector<std::pair<std::string, const BillingProduct*>> keyed;  // lower-case name
    std::vector<std::string> labels;
    _lastById.reserve(_products.size());
    _firstById.reserve(_products.size());
    for (const auto& product : _products) {
        // When an id occurs twice, this map ends with the last record and _firstById keeps the
        // first. Picks go through the first and stock lookups through the last.
        _lastById[product->id] = product;
        _firstById.try_emplace(product->id, product.get());
        // The id maps above take in products that are not sellable too, since such a product can
        // still be the stock source of a sold one. The picker's rows and categories leave them
        // out.
        if (product->isSellable) {
            keyed.emplace_back(toLower(product->name), product.get());
            labels.push_back(product->category);
        }
    }
    // A stable sort keeps products whose names differ only in case, or not at all, in the order
    // they were given.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    _sorted.reserve(keyed.size());
    _categoryKeys.reserve(keyed.size());
    std::vector<std::uint32_t> positions;
    positions.reserve(keyed.size());
    // _sorted and _categoryKeys grow together and are read by the same position, and the search
    // index holds those positions instead of products. An entry added to one must be added to the
    // other.
    for (const auto& entry : keyed) {
        positions.push_back(static_cast<std::uint32_t>(_sorted.size()));
        _sorted.push_back(entry.second);
        _categoryKeys.push_back(toLower(DashboardProducts::_productCategoryLabel(*entry.second)));
    }
    // The callbacks read _sorted through this, so it has to be filled before they run. Besides the
    // name, a product is described by its barcodes, category, unit, pack size and price; a price
    // of 20 is given as "20.00".
    _index = FuzzySearchIndex<std::uint32_t>(
        std::move(positions),
        [this](std::uint32_t at) -> const std::string& { return _sorted[at]->name; },
        [this](std::uint32_t at) {
            const BillingProduct& product = *_sorted[at];
            std::vector<std::string> terms = product.allBarcodes();
            terms.push_back(product.category);
            terms.push_back(product.unit);
            terms.push_back(formatStockQty(product.packSize));
            terms.push_back(fixed(product.salePrice, 2));
            return terms;
        });
    _categoryOptions = DashboardProducts::_categoryOptionsFromLabels(labels);
}

std::vector<const BillingProduct*> ExchangePickerCatalog::visible(std::string_view search,
                                                                  std::string_view category) const {
    std::optional<std::string> categoryKey;
    if (category != DashboardProducts::kAllCategories) {
        categoryKey = toLower(trim(category));
    }
    std::vector<const BillingProduct*> rows;
    // The rows keep the order the search gives them; the category filter removes rows and does not
    // reorder.
    for (const std::uint32_t at : _index.search(search)) {
        if (!categoryKey || _categoryKeys[at] == *categoryKey) {
            rows.push_back(_sorted[at]);
        }
    }
    return rows;
}

const BillingProduct* ExchangePickerCatalog::firstWithId(std::string_view id) const {
    const auto found = _firstById.find(std::string(id));
    return found == _firstById.end() ? nullptr : found->second;
}

std::shared_ptr<const BillingProduct> ExchangePickerCatalog::byId(std::string_view id) const {
    const auto found = _lastById.find(std::string(id));
    return found == _lastById.end() ? nullptr : found->second;
}

RecordList<BillingProduct> ExchangePickerCatalog::drawableProducts(const BillingProduct& product,
                                                                   std::string_view extraId) const {
    RecordList<BillingProduct> out;
    const auto add = [&](std::string_view id) {
        std::shared_ptr<const BillingProduct> found = byId(id);
        // An id the catalog does not know adds nothing. The raw and the trimmed form of an id
        // often lead to the same record, so records already in the list are skipped by comparing
        // pointers.
        if (found && std::find(out.begin(), out.end(), found) == out.end()) {
            out.push_back(std::move(found));
        }
    };
    // Raw and trimmed: the stock rules look sources up both ways.
    add(product.id);
    add(product.stockSourceProductId);
    add(trim(product.stockSourceProductId));
    for (const auto& component : product.recipeComponents) {
        add(component.sourceProductId);
        add(trim(component.sourceProductId));
    }
    add(extraId);
    add(trim(extraId));
    return out;
}

SalesExchangeSelection::SalesExchangeSelection(RecordList<BillingProduct> products)
    : SalesExchangeSelection(std::make_shared<const ExchangePickerCatalog>(std::move(products))) {}

SalesExchangeSelection::SalesExchangeSelection(std::shared_ptr<const ExchangePickerCatalog> catalog)
    : _catalog(std::move(catalog)) {}

std::int64_t SalesExchangeSelection::_enteredQuantity(std::string_view text) {
    const std::string trimmed = trim(text);
    // Digits with an optional sign only: "2.5", "1e3" and "0x10" are no
    // whole numbers. A number too long for 64 bits is still above the cap.
    const bool signedDigits =
        !trimmed.empty() &&
        std::all_of(trimmed.begin() + ((trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0),
                    trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        trimmed.find_first_of("0123456789") != std::string::npos;
    // Text that is no whole number counts as 1 instead of being refused: "", "2.5" and "abc" all
    // give 1. A lone "+" passes the digit test over an empty range, which is why a digit is also
    // searched for.
    if (!signedDigits) {
        return 1;
    }
    const std::optional<std::int64_t> value = parseInt(trimmed);
    if (!value) {
        return trimmed[0] == '-' ? 1 : kMaxQuantity;
    }
    // Zero and negative numbers are raised to 1, so the result lies within 1..kMaxQuantity.
    return std::clamp<std::int64_t>(*value, 1, kMaxQuantity);
}

std::string SalesExchangeSelection::_itemKey(const BillItem& line) {
    const BillItemFields& f = line.fields();
    const auto number8 = [](double value) {
        if (std::isnan(value)) {
            return std::string("NaN");
        }
        if (std::fabs(value) >= 1e21) {
            return numberText(value);
        }
        return fixed(value, 8);
    };
    // Two lines with the same key are merged by add, so a field that must keep lines apart belongs
    // in here. The quantity is left out on purpose of that merge. Tea by the cup at 20, with no
    // separate source and 1 per unit, gives "p1||1.00000000|tea|cup|20.0000" for id p1, followed
    // by its deductions.
    std::string key = trim(f.productId) + "|" + trim(f.stockSourceProductId) + "|" +
                      (f.stockDeductionPerUnit ? number8(*f.stockDeductionPerUnit) : fixed(-1, 8)) +
                      "|" + toLower(trim(f.productName)) + "|" + toLower(trim(f.unit)) + "|" +
                      fixed(f.rate, 4);
    // The deductions are added in their stored order, so the same ones in another order make a
    // different key.
    for (const auto& deduction : f.stockDeductions) {
        key += "|" + deduction.sourceProductId + ":" + number8(deduction.stockQuantityPerSaleUnit);
    }
    return key;
}

std::vector<const BillingProduct*> SalesExchangeSelection::visibleProducts() const {
    // The rows are kept together with the search and category they were made for. Comparing that
    // key on each call means a setter need not drop the cache itself, and the catalog behind it is
    // const.
    if (!_visibleKey || _visibleKey->first != _search || _visibleKey->second != _category) {
        _visible = _catalog->visible(_search, _category);
        _visibleKey.emplace(_search, _category);
    }
    return _visible;
}

std::vector<std::string> SalesExchangeSelection::categoryOptions() const {
    return _catalog->categoryOptions();
}

void SalesExchangeSelection::setCategory(std::string category) {
    const std::vector<std::string>& options = _catalog->categoryOptions();
    // A category that is not among the options falls back to All, so the list cannot stay filtered
    // by a name the user is not offered.
    _category = std::find(options.begin(), options.end(), category) != options.end()
                    ? std::move(category)
                    : std::string("All");
    _highlight = 0;
    _pickedId.reset();
    _clampHighlight();
}

void SalesExchangeSelection::setSearchText(std::string text) {
    _search = std::move(text);
    const std::string query = toLower(trim(_search));
    // The comparison ignores case and outer spaces, so going from "Tea" to "tea " keeps the
    // highlight and the pick. The clamp below still runs, because the search receives the raw text
    // and may return fewer rows.
    if (query != _lastQuery) {
        _lastQuery = query;
        _highlight = 0;
        _pickedId.reset();
    }
    _clampHighlight();
}

void SalesExchangeSelection::moveHighlight(int step) {
    const auto count = static_cast<std::int64_t>(visibleProducts().size());
    if (count == 0) {
        return;
    }
    // The sum is signed so that a step up from the first row can go below zero. With five rows, 0
    // - 1 leaves -1 and becomes 4, and 4 + 1 becomes 0.
    const std::int64_t next = (static_cast<std::int64_t>(_highlight) + step) % count;
    _highlight = static_cast<std::size_t>(next < 0 ? next + count : next);
}

const BillingProduct* SalesExchangeSelection::picked() const {
    return _pickedId ? _catalog->firstWithId(*_pickedId) : nullptr;
}

void SalesExchangeSelection::pick(const BillingProduct& product) {
    // The id is stored instead of the pointer, and picked looks it up again on each call.
    _pickedId = product.id;
}

void SalesExchangeSelection::clearSearch() {
    _search.clear();
    // If the last query stayed, typing the same word again would look unchanged and keep a
    // highlight that was moved in between. The category is left as it is.
    _lastQuery.clear();
    _pickedId.reset();
    _highlight = 0;
}

bool SalesExchangeSelection::hasSearchOrPick() const {
    return !trim(_search).empty() || _pickedId.has_value();
}

void SalesExchangeSelection::_clampHighlight() {
    const std::size_t count = visibleProducts().size();
    if (count == 0) {
        _highlight = 0;
    } else if (_highlight >= count) {
        _highlight = count - 1;
    }
}

namespace {

// Adds what one exchange line takes from `sourceProductId` to `reserved`.
void _addLineReservation(double& reserved, const BillItem& line, const std::string& sourceProductId,
                         const ExchangePickerCatalog& catalog) {
    const BillItemFields& f = line.fields();
    const auto quantity = static_cast<double>(line.quantity());
    // Deductions recorded on the line are used as they stand: 0.25 per unit on a line of 4
    // reserves 1. The return below keeps such a line from being counted a second time through its
    // product.
    if (!f.stockDeductions.empty()) {
        for (const auto& deduction : f.stockDeductions) {
            if (deduction.sourceProductId == sourceProductId) {
                reserved += deduction.stockQuantityPerSaleUnit * quantity;
            }
        }
        return;
    }
    const std::shared_ptr<const BillingProduct> product = catalog.byId(f.productId);
    if (!product) {
        return;
    }
    // The line's own source is passed along as the extra id, so it can be found even if the
    // product record names a different one.
    const DashboardProductsById byId = DashboardStockUnits::_productsById(
        catalog.drawableProducts(*product, f.stockSourceProductId));
    const StockDeduction deduction = DashboardStockUnits::_stockDeductionForSoldProduct(
        f.stockSourceProductId, byId, *product, quantity);
    if (deduction.productId == sourceProductId) {
        reserved += deduction.quantity;
    }
}

}  // namespace

double SalesExchangeSelection::_reservedStockFor(const std::string& sourceProductId) const {
    double reserved = 0;
    for (const auto& line : _lines) {
        _addLineReservation(reserved, *line, sourceProductId, *_catalog);
    }
    return reserved;
}

std::optional<std::string> SalesExchangeSelection::_stockIssue(const BillingProduct& product,
                                                               std::int64_t quantity,
                                                               const BillItem* excluding) const {
    // Only the sources the lines draw from can hold a reservation, so they
    // are the ones summed (not every product of the store).
    std::vector<std::string> sources;
    for (const auto& line : _lines) {
        const BillItemFields& f = line->fields();
        if (!f.stockDeductions.empty()) {
            for (const auto& deduction : f.stockDeductions) {
                sources.push_back(deduction.sourceProductId);
            }
        } else if (const std::shared_ptr<const BillingProduct> each = _catalog->byId(f.productId)) {
            const DashboardProductsById byId = DashboardStockUnits::_productsById(
                _catalog->drawableProducts(*each, f.stockSourceProductId));
            // A quantity of 1 is enough, because just the id of the source is wanted here.
            sources.push_back(DashboardStockUnits::_stockDeductionForSoldProduct(
                                  f.stockSourceProductId, byId, *each, 1)
                                  .productId);
        }
    }
    BillingStockReservations reserved;
    for (const std::string& source : sources) {
        // Several lines may draw from one source. _reservedStockFor already sums over all lines,
        // so a source that has its entry is not summed again.
        if (reserved.contains(source) || !_catalog->byId(source)) {
            continue;
        }
        const double amount = _reservedStockFor(source);
        if (amount > 0) {
            reserved[source] = amount;
        }
    }
    // When a line changes, quantity is its whole new amount, so what the line holds now must come
    // off first. Going from 3 to 4 at one per unit, the 3 reserved drop to 0 and the plan asks for
    // 4; otherwise the line would compete with itself.
    if (excluding) {
        for (const auto& deduction : excluding->fields().stockDeductions) {
            double& entry = reserved[deduction.sourceProductId];
            entry = std::max(0.0, entry - deduction.stockQuantityPerSaleUnit *
                                              static_cast<double>(excluding->quantity()));
        }
    }
    const RecordList<BillingProduct> drawable = _catalog->drawableProducts(product);
    BillingInventorySaleLine line;
    line.lineId = "exchange";
    line.product = product;
    line.quantity = static_cast<double>(quantity);
    // These deductions are worked out with the same call as in _lineFor, so the plan is checked
    // with what the new line will record.
    line.frozenDeductions = DashboardStockUnits::_stockDeductionsForProductEntry(
        product, drawable, product.stockSourceProductId);
    const BillingInventoryPlan plan = BillingInventoryEngine::planSale({line}, drawable, reserved);
    if (plan.issues.empty()) {
        return std::nullopt;
    }
    // A plan may carry several issues; the first is the one shown.
    return plan.issues.front().message;
}

BillItemRef SalesExchangeSelection::_lineFor(const BillingProduct& product,
                                             std::int64_t quantity) const {
    const RecordList<BillingProduct> drawable = _catalog->drawableProducts(product);
    const DashboardProductsById byId = DashboardStockUnits::_productsById(drawable);
    // Asking for a quantity of 1 yields the deduction per unit. An empty product id in the answer
    // means there is no source to draw from, and 0 is recorded below.
    const StockDeduction perUnit = DashboardStockUnits::_stockDeductionForSoldProduct(
        product.stockSourceProductId, byId, product, 1);
    BillItemFields fields;
    fields.productId = product.id;
    fields.stockSourceProductId = product.stockSourceProductId;
    fields.stockDeductionPerUnit = perUnit.productId.empty() ? 0.0 : perUnit.quantity;
    fields.stockDeductions = DashboardStockUnits::_stockDeductionsForProductEntry(
        product, drawable, product.stockSourceProductId);
    // Name, price and tax values are copied from the product into the line, so totals are later
    // computed from the line alone.
    fields.productName = product.name;
    fields.category = product.category;
    fields.unit = product.unit;
    fields.rate = product.salePrice;
    fields.kotEnabled = product.kotEnabled;
    fields.kotType = product.kotType;
    fields.tokenEnabled = product.tokenEnabled;
    fields.quantityChanges = {BillingQuantityChange{quantity, "manual"}};
    fields.hsnCode = product.hsnCode;
    fields.taxCategory = product.taxCategory;
    fields.taxRate = product.taxRate;
    fields.cessRate = product.cessRate;
    fields.taxIncluded = product.taxIncluded;
    return BillItem::create(std::move(fields), quantity);
}

SalesExchangeSelection::Outcome SalesExchangeSelection::add(std::string_view quantityText) {
    const BillingProduct* product = picked();
    // Without a pick, this call picks the highlighted row and returns with the last member true;
    // the quantity text is not read. The next call finds the pick and adds the line.
    if (!product) {
        const std::vector<const BillingProduct*> visible = visibleProducts();
        if (visible.empty()) {
            return {false, std::string(kNoProductText), false};
        }
        pick(*visible[std::min(_highlight, visible.size() - 1)]);
        return {true, std::nullopt, true};
    }
    const std::int64_t quantity = _enteredQuantity(quantityText);
    // The quantity is checked on top of what the lines reserve, including a line it may be merged
    // with: with 2 there and 3 more asked for, the plan sees 3 wanted and 2 reserved. On an issue
    // the search and the pick stay, so the user can correct the quantity.
    if (auto issue = _stockIssue(*product, quantity)) {
        return {false, std::move(issue), false};
    }
    BillItemRef line = _lineFor(*product, quantity);
    const std::string key = _itemKey(*line);
    const auto same = std::find_if(_lines.begin(), _lines.end(),
                                   [&](const BillItemRef& each) { return _itemKey(*each) == key; });
    // A product added again with the same key raises the existing line, held at kMaxQuantity,
    // instead of making a second one.
    if (same == _lines.end()) {
        _lines.push_back(std::move(line));
    } else {
        *same = (*same)->copyWith(
            {.quantity = std::min<std::int64_t>((*same)->quantity() + quantity, kMaxQuantity)});
    }
    // This drops the pick as well, so the next add starts by picking again.
    clearSearch();
    return {true, std::nullopt, false};
}

SalesExchangeSelection::Outcome SalesExchangeSelection::changeQuantity(std::size_t index,
                                                                       int step) {
    if (index >= _lines.size()) {
        return {};
    }
    // The reference is copied so that the old line stays alive while its place in _lines is
    // replaced or erased.
    const BillItemRef line = _lines[index];
    const BillingProduct* product = _catalog->firstWithId(line->productId());
    if (!product) {
        return {};
    }
    const std::int64_t quantity = line->quantity() + step;
    // Stepping down from 1 removes the line, and giving stock back needs no stock check.
    if (quantity <= 0) {
        remove(index);
        return {true, std::nullopt, false};
    }
    // Unlike add, which caps a merged line, a step past the cap leaves the line as it is.
    if (quantity > kMaxQuantity) {
        return {};
    }
    if (auto issue = _stockIssue(*product, quantity, line.get())) {
        return {false, std::move(issue), false};
    }
    _lines[index] = line->copyWith({.quantity = quantity});
    return {true, std::nullopt, false};
}

void SalesExchangeSelection::remove(std::size_t index) {
    if (index < _lines.size()) {
        // Later lines move down by one, so an index taken before this call may point to another
        // line afterwards.
        _lines.erase(_lines.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

double SalesExchangeSelection::subtotal() const {
    double sum = 0;
    for (const auto& line : _lines) {
        sum += static_cast<double>(line->quantity()) * line->rate();
    }
    // The sum is rounded once at the end. Three lines of 0.334 give 1.002 and so 1.00, where
    // rounding each line first would give 0.99.
    return r2(sum);
}

std::vector<BillingBillItem> SalesExchangeSelection::storedLines() const {
    std::vector<BillingBillItem> stored;
    double gross = 0;
    for (const auto& line : _lines) {
        stored.push_back(line->toStoredItem());
        gross += static_cast<double>(line->quantity()) * line->rate();
    }
    // The tax step receives the lines together with their unrounded gross, not the rounded figure
    // that subtotal returns.
    return BillingTaxService::applyTaxSnapshots(stored, 0, gross);
}

}  // namespace lumbrisk
