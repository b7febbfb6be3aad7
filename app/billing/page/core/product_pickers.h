#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "billing/page/core/billing_entry_rules.h"
#include "dashboard/core/dashboard_sections.h"
#include "rules/fuzzy_search.h"

namespace lumbrisk {

// What the POS product grid shows, over the products of one slot's pool.
// Made once per product list and slot kind: the name order and the search
// index over it are prepared here, so a keystroke only ranks.
class PosProductGridIndex {
public:
    static constexpr std::size_t kSearchLimit = 24;
    static constexpr std::size_t kCategoryLimit = 24;
    static constexpr std::size_t kPopularLimit = 12;

    // `pool`: the slot's products in stored order.
    explicit PosProductGridIndex(std::vector<BillingProductRef> pool);

    // "All" first, then the pool's categories.
    const std::vector<std::string>& categoryOptions() const { return _categoryOptions; }
    // The category as the grid uses it: one no longer offered is "All".
    std::string effectiveCategory(std::string_view category) const;
    // The tiles: a search ranks inside the category (at most 24); without
    // one, "All" shows the best sellers of the pool (at most 12) when there
    // are any; otherwise the category's first products by name (24, or 12
    // for "All"). `popular` is best first; products outside the pool are
    // skipped.
    std::vector<BillingProductRef> visibleProducts(
        std::string_view category, std::string_view search,
        const std::vector<BillingProductRef>& popular) const;

    const std::vector<BillingProductRef>& byName() const { return _byName; }
    // Prepares the search now rather than on the first keystroke; call it
    // before the index is shared (it may run on a worker).
    void prepareSearch() const { _searchIndex(); }

private:
    const FuzzySearchIndex<BillingProductRef>& _searchIndex() const;

    std::vector<BillingProductRef> _byName;  // name order, case ignored, stable
    std::vector<std::string> _categoryOptions;
    mutable std::unique_ptr<FuzzySearchIndex<BillingProductRef>> _search;
};

// The grid's own texts.
struct PosProductGridTexts {
    static GuideInfo guide();
    // The "All" chip reads "Popular".
    static std::string chipLabel(std::string_view category);
    // Columns and tile shape by the width the grid gets.
    static int columns(int width) { return width >= 620 ? 3 : 2; }
    static double tileAspect(int columns) { return columns == 3 ? 2.45 : 2.35; }
};

// The loose source picker without its dialog: which packs show in which
// order, the keyboard highlight, the search and the category filter.
class LooseSourcePicker {
public:
    // What a key in the search field did.
    enum class Key { down, up, enter, escape };
    struct KeyResult {
        bool consumed = true;
        bool close = false;  // the dialog closes with `chosen` (none: cancelled)
        BillingProductRef chosen;
    };

    // `sources` are never empty in use; any order.
    LooseSourcePicker(BillingProductRef product, std::vector<BillingProductRef> sources);

    const BillingProduct& product() const { return *_product; }
    // In bold above the search: "<name> deducts <qty> <unit>."
    std::string heading() const;
    // The line under a pack's name.
    std::string subtitle(const BillingProduct& pack) const;
    const std::vector<std::string>& categoryOptions() const { return _categoryOptions; }
    // The selected category, "All" when it is not offered.
    std::string category() const;
    const std::string& searchText() const { return _searchText; }
    int highlightedIndex() const { return _highlightedIndex; }
    // The packs in name order, of the category, ranked by the search.
    const std::vector<BillingProductRef>& visibleOptions() const { return _visible; }
    // The option at the highlight clamped into range; none without options.
    BillingProductRef highlightedOption() const;

    void searchChanged(std::string text);
    void changeCategory(std::string category);
    // By `step` with wrap-around, from the highlight clamped into range.
    void moveHighlight(int step);
    KeyResult handleKey(Key key);

private:
    void _refresh();

    BillingProductRef _product;
    std::vector<BillingProductRef> _byName;
    std::vector<std::string> _categoryOptions;
    std::string _category = "All";
    std::string _searchText;
    std::string _lastQuery;
    int _highlightedIndex = 0;
    std::vector<BillingProductRef> _visible;
};

}  // namespace lumbrisk
