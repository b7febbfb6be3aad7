/*
 * Orders, filters and ranks the products behind two choosers: the POS grid's tiles and the packs a
 * loose item can draw from. Both sort their products by name once on construction and take their
 * category options from that sorted list. The grid then answers each request from its arguments,
 * keeping only a search index made on first use. The loose source picker holds state instead:
 * search text, category and highlight feed `_refresh`, which rebuilds the visible list that the
 * key handling and the highlight work on.
 */
#include "billing/page/core/product_pickers.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/code_unit_order.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// A stable sort by name with case ignored; the keys are folded once.
std::vector<BillingProductRef> sortedByName(std::vector<BillingProductRef> products) {
    std::vector<std::pair<std::string, BillingProductRef>> keyed;
    keyed.reserve(products.size());
    for (auto& product : products) {
        // `std::move` is only a cast here, so the name is read before the pair's constructor takes
        // the pointer.
        keyed.emplace_back(toLower(product->name), std::move(product));
    }
    // Names equal once folded, such as "Milk" and "MILK", keep their incoming order, so the result
    // does not vary between runs.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return compareCodeUnits(a.first, b.first) < 0;
    });
    std::vector<BillingProductRef> out;
    out.reserve(keyed.size());
    for (auto& entry : keyed) {
        out.push_back(std::move(entry.second));
    }
    return out;
}

bool isOffered(const std::vector<std::string>& options, std::string_view category) {
    return std::find(options.begin(), options.end(), category) != options.end();
}

}  // namespace

// ---- PosProductGridIndex

PosProductGridIndex::PosProductGridIndex(std::vector<BillingProductRef> pool)
    : _byName(sortedByName(std::move(pool))),
      _categoryOptions(DashboardProducts::_productCategoryOptions(_byName)) {}

std::string PosProductGridIndex::effectiveCategory(std::string_view category) const {
    return isOffered(_categoryOptions, category) ? std::string(category)
                                                 : std::string(DashboardProducts::kAllCategories);
}

// Made on the first call and kept: `_byName` does not change after construction, so the index
// never goes stale.
const FuzzySearchIndex<BillingProductRef>& PosProductGridIndex::_searchIndex() const {
    if (!_search) {
        _search = std::make_unique<FuzzySearchIndex<BillingProductRef>>(
            _byName, [](const BillingProductRef& p) -> const std::string& { return p->name; },
            [](const BillingProductRef& p) { return DashboardProducts::_productSearchTerms(*p); });
    }
    return *_search;
}

std::vector<BillingProductRef> PosProductGridIndex::visibleProducts(
    std::string_view category, std::string_view search,
    const std::vector<BillingProductRef>& popular) const {
    const std::string filter = effectiveCategory(category);
    const bool all = filter == DashboardProducts::kAllCategories;
    std::vector<BillingProductRef> out;
    const std::string query = trim(search);
    if (!query.empty()) {
        // Ranked over the whole pool in name order, then kept to the
        // category: the same order as ranking the category alone.
        if (all) {
            return _searchIndex().search(query, kSearchLimit);
        }
        // The limit is counted after the category filter. Cutting the ranking at 24 first could
        // leave few or none of this category's matches when another category holds the best ones.
        for (auto& product : _searchIndex().search(query)) {
            if (DashboardProducts::_productMatchesCategory(*product, filter)) {
                out.push_back(std::move(product));
                if (out.size() == kSearchLimit) {
                    break;
                }
            }
        }
        return out;
    }
    if (all && !popular.empty()) {
        // The keys are views into ids owned by `_byName`, and the values point at its elements;
        // both outlive this call. `emplace` keeps the first product in name order when an id
        // repeats.
        std::unordered_map<std::string_view, const BillingProductRef*> ids;
        ids.reserve(_byName.size());
        for (const auto& product : _byName) {
            ids.emplace(product->id, &product);
        }
        std::unordered_set<std::string_view> taken;
        for (const auto& best : popular) {
            if (!best || out.size() == kPopularLimit) {
                continue;
            }
            const auto found = ids.find(best->id);
            // The id is marked as taken only once it is found in the pool, and a best seller
            // listed twice gives one tile. The tile shows the pool's own record, not the one from
            // `popular`.
            if (found != ids.end() && taken.insert(best->id).second) {
                out.push_back(*found->second);
            }
        }
        // When no best seller belongs to this pool, the first products by name are shown rather
        // than an empty grid.
        if (!out.empty()) {
            return out;
        }
    }
    const std::size_t limit = all ? kPopularLimit : kCategoryLimit;
    for (const auto& product : _byName) {
        if (all || DashboardProducts::_productMatchesCategory(*product, filter)) {
            out.push_back(product);
            if (out.size() == limit) {
                break;
            }
        }
    }
    return out;
}

GuideInfo PosProductGridTexts::guide() {
    return {"POS Product Grid",
            "Opens a touch-friendly product grid for fast billing.",
            {"Use category buttons to show one product group.",
             "Tap a product to add 1 quantity to the current bill.",
             "Search still supports product name and barcode."}};
}

std::string PosProductGridTexts::chipLabel(std::string_view category) {
    return category == DashboardProducts::kAllCategories ? std::string("Popular")
                                                         : std::string(category);
}

// ---- LooseSourcePicker

LooseSourcePicker::LooseSourcePicker(BillingProductRef product,
                                     std::vector<BillingProductRef> sources)
    : _product(std::move(product)),
      _byName(sortedByName(std::move(sources))),
      _categoryOptions(DashboardProducts::_productCategoryOptions(_byName)) {
    // Runs last because it reads the sorted packs and, through `category()`, the options.
    _refresh();
}

std::string LooseSourcePicker::heading() const {
    return _product->name + " deducts " + formatStockQty(_product->stockDeductionQuantity) + " " +
           _product->unit + ".";
}

std::string LooseSourcePicker::subtitle(const BillingProduct& pack) const {
    return DashboardProducts::_looseSourceSubtitle(*_product, pack);
}

std::string LooseSourcePicker::category() const {
    return isOffered(_categoryOptions, _category) ? _category
                                                  : std::string(DashboardProducts::kAllCategories);
}

// Null when nothing is visible, which Enter relies on to do nothing. An index outside the list
// falls back to the first option.
BillingProductRef LooseSourcePicker::highlightedOption() const {
    if (_visible.empty()) {
        return nullptr;
    }
    const int last = static_cast<int>(_visible.size()) - 1;
    const int at = _highlightedIndex < 0 || _highlightedIndex > last ? 0 : _highlightedIndex;
    return _visible[static_cast<std::size_t>(at)];
}

// Leaves `_highlightedIndex` alone, so a caller that changes the list must bring it back into
// range. "All" is not handled apart here, as it is in the grid: `_productMatchesCategory` has to
// accept it.
void LooseSourcePicker::_refresh() {
    const std::string filter = category();
    std::vector<BillingProductRef> base;
    for (const auto& pack : _byName) {
        if (DashboardProducts::_productMatchesCategory(*pack, filter)) {
            base.push_back(pack);
        }
    }
    FuzzySearchOptions<BillingProductRef> options;
    options.extraTerms = [](const BillingProductRef& pack) {
        std::vector<std::string> terms = pack->allBarcodes();
        terms.push_back(pack->category);
        terms.push_back(pack->packUnit);
        // The size is added as displayed text, so typed digits can match it.
        terms.push_back(formatStockQty(pack->packSize));
        return terms;
    };
    _visible = fuzzySearch(
        base, _searchText, [](const BillingProductRef& p) -> const std::string& { return p->name; },
        options);
}

void LooseSourcePicker::searchChanged(std::string text) {
    _searchText = std::move(text);
    const std::string query = toLower(trim(_searchText));
    // Compared trimmed and lower-cased: going from "mil" to "Mil " keeps the highlight, while a
    // different query returns it to the top.
    if (query != _lastQuery) {
        _highlightedIndex = 0;
        _lastQuery = query;
    }
    _refresh();
    const int count = static_cast<int>(_visible.size());
    if (count == 0) {
        _highlightedIndex = 0;
    } else if (_highlightedIndex >= count) {
        _highlightedIndex = count - 1;
    }
}

// The search text stays, so the new category is still ranked by it.
void LooseSourcePicker::changeCategory(std::string category) {
    _category = std::move(category);
    _highlightedIndex = 0;
    _refresh();
}

void LooseSourcePicker::moveHighlight(int step) {
    const int count = static_cast<int>(_visible.size());
    // An empty list must leave here: the clamp would get an upper bound below its lower one, and
    // the remainder would divide by zero.
    if (count == 0) {
        return;
    }
    const int at = std::clamp(_highlightedIndex, 0, count - 1);
    // The remainder of a negative number is negative in C++, hence the added `count`. With 3
    // options, up from 0 gives -1, then 2; down from 2 gives 3, then 0.
    _highlightedIndex = ((at + step) % count + count) % count;
}

LooseSourcePicker::KeyResult LooseSourcePicker::handleKey(Key key) {
    KeyResult result;
    switch (key) {
        case Key::down:
        case Key::up:
            moveHighlight(key == Key::down ? +1 : -1);
            break;
        case Key::enter:
            if (const BillingProductRef option = highlightedOption()) {
                result.close = true;
                result.chosen = option;
            }
            break;
        case Key::escape:
            // The first Escape clears the search and the next one closes without a choice. A
            // search of only spaces counts as empty and closes at once.
            if (!trim(_searchText).empty()) {
                searchChanged(std::string());
            } else {
                result.close = true;
            }
            break;
    }
    return result;
}

}  // namespace lumbrisk
