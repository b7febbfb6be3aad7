/*
 * Holds the arithmetic and state behind the cash/UPI split, the sales return picker and the
 * exchange picker. A return keeps wanted quantities per bill line; its item list is rebuilt from
 * them on demand, and the refund figures are computed from that list. An exchange narrows the
 * products by category and search, picks one, tests it against stock together with the lines
 * already chosen, then adds or merges a line. The highlight is a position in the currently visible
 * rows, so a change of rows has to reset or clamp it.
 */
#include "billing/sales_adjustment_models.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "billing/payment_dialog_rules.h"
#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/dashboard_products.h"
#include "dashboard/dashboard_stock_units.h"
#include "rules/billing_inventory_engine.h"
#include "rules/billing_tax_service.h"
#include "rules/fuzzy_search.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

// ---- PaymentSplitRules

double PaymentSplitRules::_readAmountEntry(std::string_view text) {
    // The same reading as the sale's payment dialogs.
    return PaymentDialogRules::readAmount(text);
}

// A negative cash part leaves the whole payable amount to UPI. Otherwise UPI takes the rest: 500
// payable with 120 cash gives 380, and 600 cash gives 0. The inner max keeps the upper bound from
// dropping below 0, which std::clamp requires.
double PaymentSplitRules::_upiPart(double payableTotal, double cashPart) {
    if (cashPart < 0) {
        return payableTotal;
    }
    return r2(std::clamp(payableTotal - cashPart, 0.0, std::max(payableTotal, 0.0)));
}

// Both ends count, so all cash or no cash is a valid split. NaN fails the comparisons and is
// refused.
bool PaymentSplitRules::_isValidSplit(double payableTotal, double cashPart) {
    return cashPart >= 0 && cashPart <= payableTotal;
}

// ---- SalesReturnSelection

SalesReturnSelection::SalesReturnSelection(const BillingBill& bill,
                                           const std::vector<std::size_t>& returnable,
                                           const std::vector<BillingSalesReturn>& earlierReturns)
    : _calculator(bill, earlierReturns), _indices(returnable) {
    // Sorting comes first because std::unique drops only neighbouring repeats: {3, 1, 3} becomes
    // {1, 3}. A repeated index would count its line twice in availableTotal() and selectedItems().
    std::sort(_indices.begin(), _indices.end());
    _indices.erase(std::unique(_indices.begin(), _indices.end()), _indices.end());
    // Indices past the end of the bill go here, so later loops over _indices stay within its
    // items.
    std::erase_if(_indices, [&](std::size_t index) { return index >= bill.items.size(); });
}

double SalesReturnSelection::available(std::size_t index) const {
    return _calculator.available(index);
}

double SalesReturnSelection::returned(std::size_t index) const {
    const auto& returned = _calculator.returned();
    return index < returned.size() ? returned[index] : 0.0;
}

// Clamps again on reading, so the answer fits what is available at this moment. A line that was
// never set counts as 0.
double SalesReturnSelection::selected(std::size_t index) const {
    const auto found = _quantities.find(index);
    const double chosen = found == _quantities.end() ? 0.0 : found->second;
    return std::clamp(chosen, 0.0, std::max(available(index), 0.0));
}

// NaN and infinity are ignored and the earlier quantity stays. With 3 available, asking for 5
// stores 3 and asking for -1 stores 0. An index outside _indices is stored too, but
// selectedItems() walks _indices and passes over it.
void SalesReturnSelection::setQuantity(std::size_t index, double quantity) {
    if (!std::isfinite(quantity)) {
        return;
    }
    _quantities[index] = std::clamp(quantity, 0.0, std::max(available(index), 0.0));
}

double SalesReturnSelection::availableTotal() const {
    double sum = 0;
    for (const std::size_t index : _indices) {
        sum += available(index);
    }
    return sum;
}

// Goes through the lines in ascending bill order and leaves out those with quantity 0, so an empty
// result means nothing was chosen.
std::vector<BillingSalesReturnItem> SalesReturnSelection::selectedItems() const {
    std::vector<BillingSalesReturnItem> items;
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

// Builds the item list once so that subtotal and discount describe the same goods. A subtotal of
// 200 with a discount of 15 gives 185; a discount above the subtotal gives 0, not a negative
// refund.
double SalesReturnSelection::total() const {
    const std::vector<BillingSalesReturnItem> items = selectedItems();
    const double subtotal = _calculator.subtotalForItems(items);
    const double discount = _calculator.discountForItems(items);
    return r2(std::clamp(subtotal - discount, 0.0, std::max(subtotal, 0.0)));
}

// ---- SalesExchangeSelection

SalesExchangeSelection::SalesExchangeSelection(RecordList<BillingProduct> products)
    : _products(std::move(products)) {}

// Turns typed text into a quantity from 1 to kMaxQuantity without reporting an error. Empty text,
// "2.5", "0" and "-4" all become 1.
std::int64_t SalesExchangeSelection::_enteredQuantity(std::string_view text) {
    const std::string trimmed = trim(text);
    // Digits with an optional sign only: "2.5", "1e3" and "0x10" are no
    // whole numbers. A number too long for 64 bits is still above the cap.
    const bool signedDigits =
        !trimmed.empty() &&
        std::all_of(trimmed.begin() + ((trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0),
                    trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        trimmed.find_first_of("0123456789") != std::string::npos;
    // A lone "-" passes the all_of test, since no characters remain after the sign; the search for
    // a digit is what rejects it.
    if (!signedDigits) {
        return 1;
    }
    const std::optional<std::int64_t> value = parseInt(trimmed);
    // A negative number too long to parse ends at 1, just as a short one does through the clamp
    // below.
    if (!value) {
        return trimmed[0] == '-' ? 1 : kMaxQuantity;
    }
    return std::clamp<std::int64_t>(*value, 1, kMaxQuantity);
}

// Builds the text by which add() decides whether two lines are the same goods. Names and units are
// compared without case, the rate to 4 decimals and stock quantities to 8, so a changed price or a
// different stock source keeps lines apart.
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
    // A missing deduction per unit is written as -1, which keeps it distinct from a real deduction
    // of 0.
    std::string key = trim(f.productId) + "|" + trim(f.stockSourceProductId) + "|" +
                      (f.stockDeductionPerUnit ? number8(*f.stockDeductionPerUnit) : fixed(-1, 8)) +
                      "|" + toLower(trim(f.productName)) + "|" + toLower(trim(f.unit)) + "|" +
                      fixed(f.rate, 4);
    // The deductions enter in their stored order, so the same set in another order gives another
    // key.
    for (const auto& deduction : f.stockDeductions) {
        key += "|" + deduction.sourceProductId + ":" + number8(deduction.stockQuantityPerSaleUnit);
    }
    return key;
}

// The rows point into _products and stay valid only while that list holds the records. They are
// worked out anew on each call, and _highlight indexes this result.
std::vector<const BillingProduct*> SalesExchangeSelection::visibleProducts() const {
    std::vector<const BillingProduct*> rows;
    for (const auto& product : _products) {
        if (product->isSellable &&
            DashboardProducts::_productMatchesCategory(*product, _category)) {
            rows.push_back(product.get());
        }
    }
    // The stable sort keeps products whose names differ only in case in their list order, so rows
    // don't jump between calls.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
        return toLower(a->name) < toLower(b->name);
    });
    // Besides the name, a search can match a barcode, category, unit, pack size or the price
    // written with two decimals, such as "45.00".
    FuzzySearchOptions<const BillingProduct*> options;
    options.extraTerms = [](const BillingProduct* product) {
        std::vector<std::string> terms = product->allBarcodes();
        terms.push_back(product->category);
        terms.push_back(product->unit);
        terms.push_back(formatStockQty(product->packSize));
        terms.push_back(fixed(product->salePrice, 2));
        return terms;
    };
    return fuzzySearch(
        rows, _search, [](const BillingProduct* product) { return product->name; }, options);
}

std::vector<std::string> SalesExchangeSelection::categoryOptions() const {
    RecordList<BillingProduct> sellable;
    for (const auto& product : _products) {
        if (product->isSellable) {
            sellable.push_back(product);
        }
    }
    return DashboardProducts::_productCategoryOptions(sellable);
}

// A category that is not among the options falls back to "All". The pick is dropped as well,
// because it may not belong to the new rows.
void SalesExchangeSelection::setCategory(std::string category) {
    const std::vector<std::string> options = categoryOptions();
    _category = std::find(options.begin(), options.end(), category) != options.end()
                    ? std::move(category)
                    : std::string("All");
    _highlight = 0;
    _pickedId.reset();
    _clampHighlight();
}

// The highlight and pick are reset only when the trimmed, lower-cased query changes. Going from
// "milk" to "Milk " keeps both, though the raw text is stored.
void SalesExchangeSelection::setSearchText(std::string text) {
    _search = std::move(text);
    const std::string query = toLower(trim(_search));
    if (query != _lastQuery) {
        _lastQuery = query;
        _highlight = 0;
        _pickedId.reset();
    }
    _clampHighlight();
}

// Wraps at both ends. With 5 rows, a step of 1 from row 4 gives 5 % 5 = 0; a step of -1 from row 0
// gives -1, as C++ remainders keep the sign, and adding 5 makes it 4.
void SalesExchangeSelection::moveHighlight(int step) {
    const auto count = static_cast<std::int64_t>(visibleProducts().size());
    if (count == 0) {
        return;
    }
    const std::int64_t next = (static_cast<std::int64_t>(_highlight) + step) % count;
    _highlight = static_cast<std::size_t>(next < 0 ? next + count : next);
}

// Looks in all products, not just the visible rows. The answer is null when nothing is picked or
// the picked id is not in the list.
const BillingProduct* SalesExchangeSelection::picked() const {
    if (!_pickedId) {
        return nullptr;
    }
    for (const auto& product : _products) {
        if (product->id == *_pickedId) {
            return product.get();
        }
    }
    return nullptr;
}

void SalesExchangeSelection::pick(const BillingProduct& product) {
    _pickedId = product.id;
}

// The category stays as it is; only the query, pick and highlight are cleared.
void SalesExchangeSelection::clearSearch() {
    _search.clear();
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

// Adds up what the chosen lines already take from one stock source. Deductions kept on a line
// count per sale unit: 0.5 per unit on a line of 4 reserves 2. A line without them is worked out
// from its product, and reserves nothing if that product is not in the list.
double SalesExchangeSelection::_reservedStockFor(const std::string& sourceProductId) const {
    const DashboardProductsById byId = DashboardStockUnits::_productsById(_products);
    double reserved = 0;
    for (const auto& line : _lines) {
        const BillItemFields& f = line->fields();
        const auto quantity = static_cast<double>(line->quantity());
        if (!f.stockDeductions.empty()) {
            for (const auto& deduction : f.stockDeductions) {
                if (deduction.sourceProductId == sourceProductId) {
                    reserved += deduction.stockQuantityPerSaleUnit * quantity;
                }
            }
            continue;
        }
        const auto found = byId.find(f.productId);
        if (found == byId.end()) {
            continue;
        }
        const StockDeduction deduction = DashboardStockUnits::_stockDeductionForSoldProduct(
            f.stockSourceProductId, byId, *found->second, quantity);
        if (deduction.productId == sourceProductId) {
            reserved += deduction.quantity;
        }
    }
    return reserved;
}

// Answers the first stock problem as text, or nothing when the quantity can be supplied. Pass
// `excluding` when changing an existing line, so that its present quantity doesn't compete with
// its new one.
std::optional<std::string> SalesExchangeSelection::_stockIssue(const BillingProduct& product,
                                                               std::int64_t quantity,
                                                               const BillItem* excluding) const {
    BillingStockReservations reserved;
    for (const auto& each : _products) {
        const double amount = _reservedStockFor(each->id);
        if (amount > 0) {
            reserved[each->id] = amount;
        }
    }
    // If all lines reserve 6 of a source and the excluded line accounts for 4, then 2 stays
    // reserved. The max stops rounding from leaving a negative reservation.
    if (excluding) {
        for (const auto& deduction : excluding->fields().stockDeductions) {
            double& entry = reserved[deduction.sourceProductId];
            entry = std::max(0.0, entry - deduction.stockQuantityPerSaleUnit *
                                              static_cast<double>(excluding->quantity()));
        }
    }
    BillingInventorySaleLine line;
    line.lineId = "exchange";
    line.product = product;
    line.quantity = static_cast<double>(quantity);
    line.frozenDeductions = DashboardStockUnits::_stockDeductionsForProductEntry(
        product, _products, product.stockSourceProductId);
    const BillingInventoryPlan plan = BillingInventoryEngine::planSale({line}, _products, reserved);
    if (plan.issues.empty()) {
        return std::nullopt;
    }
    return plan.issues.front().message;
}

// Copies price, tax and stock details from the product into the line, so stock checks and the
// merge key can read them from the line itself.
BillItemRef SalesExchangeSelection::_lineFor(const BillingProduct& product,
                                             std::int64_t quantity) const {
    const DashboardProductsById byId = DashboardStockUnits::_productsById(_products);
    const StockDeduction perUnit = DashboardStockUnits::_stockDeductionForSoldProduct(
        product.stockSourceProductId, byId, product, 1);
    BillItemFields fields;
    fields.productId = product.id;
    fields.stockSourceProductId = product.stockSourceProductId;
    // No source product means no deduction per unit, stored as 0 rather than left unset.
    fields.stockDeductionPerUnit = perUnit.productId.empty() ? 0.0 : perUnit.quantity;
    fields.stockDeductions = DashboardStockUnits::_stockDeductionsForProductEntry(
        product, _products, product.stockSourceProductId);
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

// Works in two steps. Without a pick, the call only picks the highlighted row and adds nothing;
// the next call adds the picked product in the typed quantity.
SalesExchangeSelection::Outcome SalesExchangeSelection::add(std::string_view quantityText) {
    const BillingProduct* product = picked();
    if (!product) {
        const std::vector<const BillingProduct*> visible = visibleProducts();
        if (visible.empty()) {
            return {false, std::string(kNoProductText), false};
        }
        pick(*visible[std::min(_highlight, visible.size() - 1)]);
        return {true, std::nullopt, true};
    }
    const std::int64_t quantity = _enteredQuantity(quantityText);
    // Existing lines count as reserved, so this tests the new quantity on top of them, including a
    // line it may merge into.
    if (auto issue = _stockIssue(*product, quantity)) {
        return {false, std::move(issue), false};
    }
    BillItemRef line = _lineFor(*product, quantity);
    const std::string key = _itemKey(*line);
    const auto same = std::find_if(_lines.begin(), _lines.end(),
                                   [&](const BillItemRef& each) { return _itemKey(*each) == key; });
    // Equal goods are merged where the line already stands: 2 plus 3 becomes 5, held at
    // kMaxQuantity.
    if (same == _lines.end()) {
        _lines.push_back(std::move(line));
    } else {
        *same = (*same)->copyWith(
            {.quantity = std::min<std::int64_t>((*same)->quantity() + quantity, kMaxQuantity)});
    }
    clearSearch();
    return {true, std::nullopt, false};
}

// A step that brings the quantity to 0 or below removes the line. A bad index, a product not in
// the list or a quantity above the cap changes nothing and answers a default Outcome.
SalesExchangeSelection::Outcome SalesExchangeSelection::changeQuantity(std::size_t index,
                                                                       int step) {
    if (index >= _lines.size()) {
        return {};
    }
    const BillItemRef line = _lines[index];
    const BillingProduct* product = nullptr;
    for (const auto& each : _products) {
        if (each->id == line->productId()) {
            product = each.get();
            break;
        }
    }
    if (!product) {
        return {};
    }
    const std::int64_t quantity = line->quantity() + step;
    if (quantity <= 0) {
        remove(index);
        return {true, std::nullopt, false};
    }
    if (quantity > kMaxQuantity) {
        return {};
    }
    // The line itself is excluded, so its whole new quantity is tested, not just the step.
    if (auto issue = _stockIssue(*product, quantity, line.get())) {
        return {false, std::move(issue), false};
    }
    _lines[index] = line->copyWith({.quantity = quantity});
    return {true, std::nullopt, false};
}

void SalesExchangeSelection::remove(std::size_t index) {
    if (index < _lines.size()) {
        _lines.erase(_lines.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

// Rounds once after adding, so the rounding errors of single lines don't build up.
double SalesExchangeSelection::subtotal() const {
    double sum = 0;
    for (const auto& line : _lines) {
        sum += static_cast<double>(line->quantity()) * line->rate();
    }
    return r2(sum);
}

// The gross given to the tax service is the unrounded sum, unlike subtotal(), and comes from the
// same lines in the same pass.
std::vector<BillingBillItem> SalesExchangeSelection::storedLines() const {
    std::vector<BillingBillItem> stored;
    double gross = 0;
    for (const auto& line : _lines) {
        stored.push_back(line->toStoredItem());
        gross += static_cast<double>(line->quantity()) * line->rate();
    }
    return BillingTaxService::applyTaxSnapshots(stored, 0, gross);
}

}  // namespace lumbrisk
