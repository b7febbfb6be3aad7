/*
 * Keeps the state behind assigning barcodes to products one after another. Category and search
 * changes rebuild _visible from _remaining, and the highlight is an index into that list.
 * Assigning takes two calls: prepareAssign checks the barcode and returns a product to save
 * without changing any state, then applySaved, called once the save has succeeded, updates _known
 * and _remaining and repairs category, search and highlight. Code that changes _remaining,
 * _category or _searchText has to recompute _visible afterwards, because selection and key
 * handling read the stored list.
 */
#include "products/core/quick_barcode_assign_state.h"

#include <algorithm>

#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/fuzzy_search.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// Used to tell whether a search really changed. The search itself runs on the trimmed text with
// its case kept.
std::string queryOf(std::string_view text) {
    return toLower(trim(text));
}

}  // namespace

// _computeVisible already reads _remaining, _category and _searchText here. That works because
// they are declared before _visible and members are initialised in declaration order.
QuickBarcodeAssignState::QuickBarcodeAssignState(ProductList missing, ProductList known)
    : _remaining(std::move(missing)), _known(std::move(known)), _visible(_computeVisible()) {}

// Built from what still remains, so a category drops out once its last product has been assigned.
std::vector<std::string> QuickBarcodeAssignState::categoryOptions() const {
    std::vector<std::string> labels;
    labels.reserve(_remaining.size());
    for (const auto& product : _remaining) {
        labels.push_back(DashboardProducts::_productCategoryLabel(*product));
    }
    return DashboardProducts::_categoryOptionsFromLabels(labels);
}

// The category narrows the list before the search, so only products of that category are ranked. A
// blank search keeps the order of _remaining.
ProductList QuickBarcodeAssignState::_computeVisible() const {
    ProductList inCategory;
    for (const auto& product : _remaining) {
        if (DashboardProducts::_productMatchesCategory(*product, _category)) {
            inCategory.push_back(product);
        }
    }
    const std::string search = trim(_searchText);
    if (search.empty()) {
        return inCategory;
    }
    FuzzySearchOptions<std::shared_ptr<const BillingProduct>> options;
    // Lets a search also match on category, unit or formatted pack size, besides the name.
    options.extraTerms = [](const std::shared_ptr<const BillingProduct>& product) {
        return std::vector<std::string>{product->category, product->unit,
                                        formatStockQty(product->packSize)};
    };
    return fuzzySearch(
        inCategory, search,
        [](const std::shared_ptr<const BillingProduct>& product) -> const std::string& {
            return product->name;
        },
        options);
}

// Returns null when nothing is visible. The returned pointer shares ownership, so the product
// outlives a later rebuild of the list.
std::shared_ptr<const BillingProduct> QuickBarcodeAssignState::_selectedProduct() const {
    const ProductList& visible = _visible;
    if (visible.empty()) {
        return nullptr;
    }
    // The list is not empty here, so last is at least 0, as std::clamp needs a lower bound that
    // does not exceed the upper one.
    const int last = static_cast<int>(visible.size()) - 1;
    return visible[static_cast<std::size_t>(std::clamp(_highlighted, 0, last))];
}

void QuickBarcodeAssignState::chooseCategory(std::string category) {
    _category = std::move(category);
    _visible = _computeVisible();
    _highlighted = 0;
    _lastQuery = queryOf(_searchText);
}

// The highlight returns to the first row only when the folded query differs. Going from "milk" to
// "Milk " keeps the row, though the list is still recomputed and the highlight clamped to its new
// length.
void QuickBarcodeAssignState::_handleSearchChanged(std::string_view text) {
    _searchText = std::string(text);
    _visible = _computeVisible();
    std::string query = queryOf(text);
    if (query != _lastQuery) {
        _highlighted = 0;
        _lastQuery = std::move(query);
    }
    _clampHighlight(static_cast<int>(_visibleProducts().size()));
}

void QuickBarcodeAssignState::_clampHighlight(int count) {
    if (count <= 0) {
        _highlighted = 0;
    } else if (_highlighted > count - 1) {
        _highlighted = count - 1;
    }
}

void QuickBarcodeAssignState::_moveHighlight(int step, int count) {
    if (count <= 0) {
        return;
    }
    const int from = std::clamp(_highlighted, 0, count - 1);
    // Wraps both ways: Down on the last row goes to the first, Up on the
    // first to the last.
    _highlighted = ((from + step) % count + count) % count;
}

// An index outside the visible list is ignored and the highlight stays where it was.
void QuickBarcodeAssignState::highlight(int index) {
    const int count = static_cast<int>(_visibleProducts().size());
    if (index >= 0 && index < count) {
        _highlighted = index;
    }
}

// Ignores case, and skips the product itself by id, so entering a code it already holds is no
// conflict. An empty code is reported as not in use, so callers must refuse it themselves, as
// prepareAssign does before calling.
bool QuickBarcodeAssignState::_barcodeInUse(std::string_view barcode,
                                            const BillingProduct& product) const {
    const std::string code = toLower(DashboardProducts::_normalizeBarcode(barcode));
    if (code.empty()) {
        return false;
    }
    return std::any_of(_known.begin(), _known.end(), [&](const auto& other) {
        if (!other || other->id == product.id) {
            return false;
        }
        const std::vector<std::string> codes = other->allBarcodes();
        return std::any_of(codes.begin(), codes.end(),
                           [&](const std::string& held) { return toLower(held) == code; });
    });
}

QuickBarcodeKeyAction QuickBarcodeAssignState::_handleSharedKey(const QuickBarcodeKeyPress& press,
                                                                std::string_view barcodeText) {
    // Auto-repeat is passed on as well, so holding Down moves the highlight by a single row.
    if (press.release || press.autoRepeat || press.commandModifier) {
        return QuickBarcodeKeyAction::passOn;
    }
    switch (press.key) {
        case QuickBarcodeKeyPress::Key::down:
        case QuickBarcodeKeyPress::Key::up:
            _moveHighlight(press.key == QuickBarcodeKeyPress::Key::down ? 1 : -1,
                           static_cast<int>(_visibleProducts().size()));
            return QuickBarcodeKeyAction::consumed;
        // Escape undoes one thing per press: first the barcode text, then the search, and only
        // with both blank does it close. The barcode text is the caller's and is left for it to
        // clear, while the search held here is already reset when clearSearch is returned.
        case QuickBarcodeKeyPress::Key::escape:
            if (!trim(barcodeText).empty()) {
                return QuickBarcodeKeyAction::clearBarcode;
            }
            if (!trim(_searchText).empty()) {
                _handleSearchChanged("");
                return QuickBarcodeKeyAction::clearSearch;
            }
            return QuickBarcodeKeyAction::close;
        case QuickBarcodeKeyPress::Key::other:
            break;
    }
    return QuickBarcodeKeyAction::passOn;
}

// The checks run in order and the first failure sets the message, leaving save empty. Only a
// barcode held by another product also asks for the typed text to be selected.
QuickBarcodeAssignState::AssignStep QuickBarcodeAssignState::prepareAssign(
    std::string_view barcodeText) const {
    AssignStep step;
    const std::shared_ptr<const BillingProduct> selected = _selectedProduct();
    if (!selected) {
        step.message = "No missing product selected.";
        return step;
    }
    const std::string barcode = DashboardProducts::_normalizeBarcode(barcodeText);
    if (barcode.empty()) {
        step.message = "Scan or enter a barcode first.";
        return step;
    }
    if (_barcodeInUse(barcode, *selected)) {
        step.message = "Barcode is already assigned to another product.";
        step.selectBarcodeText = true;
        return step;
    }
    // The change goes into a copy, since the listed product is shared and const. If the save
    // fails, the state here is untouched.
    BillingProduct product = *selected;
    product.barcode = barcode;
    step.save = std::move(product);
    return step;
}

// Expects the product as saved, with its new barcode. Putting it into _known lets the next
// _barcodeInUse call find that barcode, so the same code is refused for a second product.
QuickBarcodeAssignState::AfterSave QuickBarcodeAssignState::applySaved(
    const BillingProduct& saved) {
    // Found by id: the highlight may have moved while the save was awaited.
    auto shared = std::make_shared<const BillingProduct>(saved);
    ++_assigned;
    bool replaced = false;
    for (auto& known : _known) {
        if (known && known->id == saved.id) {
            known = shared;
            replaced = true;
        }
    }
    // A product that was not among the known ones is added, or its new barcode would escape the
    // duplicate check.
    if (!replaced) {
        _known.push_back(shared);
    }
    std::erase_if(_remaining, [&](const auto& product) { return product->id == saved.id; });

    AfterSave after;
    if (_remaining.empty()) {
        _highlighted = 0;
        _visible.clear();
        after.closes = true;
        return after;
    }
    const std::vector<std::string> options = categoryOptions();
    // When the chosen category has lost its last product, the filter falls back to all. This must
    // come before the list is recomputed, which reads _category.
    if (std::find(options.begin(), options.end(), _category) == options.end()) {
        _category = std::string(DashboardProducts::kAllCategories);
    }
    _visible = _computeVisible();
    const int count = static_cast<int>(_visibleProducts().size());
    // Products remain but the search matches none of them, so the search is dropped and the
    // category kept. _lastQuery is cleared along with it to stay in step with the empty text.
    if (count == 0) {
        _searchText.clear();
        _lastQuery.clear();
        _highlighted = 0;
        _visible = _computeVisible();
    } else {
        // The highlight keeps its index, so the row that moves up into the gap becomes selected.
        // Only past the end is it pulled back: with two rows left, 2 becomes 1.
        _clampHighlight(count);
    }
    after.message = "Assigned barcode to " + saved.name + ". " + std::to_string(_remaining.size()) +
                    " remaining.";
    return after;
}

std::string QuickBarcodeAssignState::headerTitle() const {
    const auto selected = _selectedProduct();
    return selected ? selected->name : "No missing product selected";
}

// The count is of all remaining products, so category and search do not change it.
std::string QuickBarcodeAssignState::headerSubtitle() const {
    const auto selected = _selectedProduct();
    if (!selected) {
        return "All stock products already have barcode.";
    }
    return DashboardProducts::_normalizeProductCategory(selected->category) + " | " +
           selected->unit + " | " + std::to_string(_remaining.size()) + " missing remaining";
}

// Distinguishes having nothing left to assign from a filter that hides what is left. A chosen
// category is named in the text even when the search is what excluded its products.
std::string QuickBarcodeAssignState::emptyListText() const {
    if (_remaining.empty()) {
        return "All stock products already have barcode.";
    }
    if (_category == DashboardProducts::kAllCategories) {
        return "No matching missing product found.";
    }
    return "No missing product found in " + _category + ".";
}

std::string QuickBarcodeAssignState::assignedBadge() const {
    return "Assigned " + std::to_string(_assigned);
}

std::string QuickBarcodeAssignState::rowSubtitle(const BillingProduct& product) {
    return DashboardProducts::_normalizeProductCategory(product.category) + " | " + product.unit +
           " | Counter " + DashboardProducts::_formatProductStockQty(product, product.counterStock);
}

}  // namespace lumbrisk
