/*
 * Resolves typed entry text to products and works out the rate, tax and quantity of the bill lines
 * made from them. The catalogue keeps sorted lists of key hashes paired with list positions; a
 * query finds equal hashes by binary search and then compares the real text, so a hash collision
 * gives no wrong hit. The positions index `_items`, which must therefore be filled before a query
 * runs. Suggestions fall back from barcodes to a fuzzy search over a pool per entry mode, made on
 * first use or installed beforehand. The entry rules then turn the product and the typed rate into
 * a line.
 */
#include "billing/page/core/billing_entry_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"

namespace lumbrisk {

namespace {

bool _isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips Unicode white space from `at`; answers the first position after it.
std::size_t _skipWhiteSpace(const std::u32string& text, std::size_t at) {
    while (at < text.size() && isUnicodeWhiteSpace(text[at])) {
        ++at;
    }
    return at;
}

// "<1..6 digits, no leading 0> <ws> x|X|* <ws> <rest>", the count and the rest.
std::optional<ProductEntryCommand> _parseQuantityCommand(std::string_view trimmed) {
    const std::u32string text = toCodePoints(trimmed);
    std::size_t at = 0;
    // The scan may take a seventh digit so that the test below can refuse it. The test against 128
    // comes before the cast, which could otherwise turn a wider character into a digit: U+0131
    // would be cut to '1'.
    while (at < text.size() && at < 7 && text[at] < 128 && _isAsciiDigit(char(text[at]))) {
        ++at;
    }
    // An empty text stops at the first test, so text[0] is not read. Refusing a leading 0 also
    // keeps the count at 1 or more.
    if (at == 0 || at > 6 || text[0] == U'0') {
        return std::nullopt;
    }
    // Six digits give at most 999999, so the sum can't overflow. "12 x Rice" gives 12 and "Rice".
    std::int64_t count = 0;
    for (std::size_t i = 0; i < at; ++i) {
        count = count * 10 + (text[i] - U'0');
    }
    // The white space is optional: "3*Tea" and "3 * Tea" read alike.
    std::size_t next = _skipWhiteSpace(text, at);
    if (next >= text.size() || (text[next] != U'x' && text[next] != U'X' && text[next] != U'*')) {
        return std::nullopt;
    }
    // A sign with nothing after it is no command, so "3x" stays a plain name to look up.
    next = _skipWhiteSpace(text, next + 1);
    if (next >= text.size()) {
        return std::nullopt;
    }
    std::string name = trim(fromCodePoints(std::u32string_view(text).substr(next)));
    if (name.empty()) {
        return std::nullopt;
    }
    // The last value is true for a count that was typed; entryCommand passes false with its count
    // of 1.
    return ProductEntryCommand{std::move(name), count, true};
}

bool _allAsciiDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), _isAsciiDigit);
}

// _codeKeyHash must hash exactly this key, or barcode queries would miss the entries it made.
std::string _barcodeKey(std::string_view code) {
    return toLower(BillingProduct::normalizeBarcode(code));
}

// White space inside the name stays: " Green Tea " becomes "green tea".
std::string _nameKey(std::string_view name) {
    return toLower(trim(name));
}

std::uint64_t _keyHash(std::string_view key) {
    // Two different keys may share a hash, so a match here is a candidate that still needs its
    // text compared.
    return std::hash<std::string_view>{}(key);
}

bool _isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Works byte by byte, so callers pass plain ASCII; other text goes through toLower.
void _lowerAsciiInPlace(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

// The hash of _nameKey(name), made in `scratch`: a name of plain ASCII
// (nearly every one) is trimmed and lowered there without a new string.
std::uint64_t _nameKeyHash(std::string_view name, std::string& scratch) {
    // Wider text takes the full path. Both paths must end in the same bytes, since queries hash
    // _nameKey and this hash fills the list.
    if (!_isAsciiText(name)) {
        return _keyHash(_nameKey(name));
    }
    std::size_t begin = 0;
    std::size_t end = name.size();
    // A name of white space alone shrinks to an empty key, which is still hashed; a blank code, by
    // contrast, gets no hash.
    while (begin < end && isUnicodeWhiteSpace(static_cast<unsigned char>(name[begin]))) {
        ++begin;
    }
    while (end > begin && isUnicodeWhiteSpace(static_cast<unsigned char>(name[end - 1]))) {
        --end;
    }
    // The caller passes the same string for each product, so its storage is reused through the
    // loop.
    scratch.assign(name.substr(begin, end - begin));
    _lowerAsciiInPlace(scratch);
    return _keyHash(scratch);
}

// The hash of `code` as a lookup key (its white space dropped, lower case),
// made in `scratch`; none for a code of white space alone.
std::optional<std::uint64_t> _codeKeyHash(std::string_view code, std::string& scratch) {
    if (!_isAsciiText(code)) {
        const std::string key = toLower(BillingProduct::normalizeBarcode(code));
        return key.empty() ? std::nullopt : std::optional(_keyHash(key));
    }
    scratch.clear();
    // White space goes from inside the code too, unlike in names: "AB 12" becomes "ab12".
    for (const char c : code) {
        if (!isUnicodeWhiteSpace(static_cast<unsigned char>(c))) {
            scratch.push_back(c);
        }
    }
    if (scratch.empty()) {
        return std::nullopt;
    }
    _lowerAsciiInPlace(scratch);
    return _keyHash(scratch);
}

// Wider than inPool: a transfer takes any product, and a purchase doesn't ask for stock
// management. A product can thus be found by its exact text without being suggested.
bool _usableForAdd(const BillingProduct& product, EntrySlotMode mode) {
    switch (mode) {
        case EntrySlotMode::purchase:
            return product.isPurchasable;
        case EntrySlotMode::bill:
            return product.isSellable;
        case EntrySlotMode::transfer:
            return true;
    }
    return true;
}

}  // namespace

EntrySlotMode entrySlotModeFor(std::int64_t slot) {
    // Slot 0 is a transfer and -1 the purchase table; every other number, further negative ones
    // included, is a bill.
    if (slot == 0) {
        return EntrySlotMode::transfer;
    }
    if (slot == -1) {
        return EntrySlotMode::purchase;
    }
    return EntrySlotMode::bill;
}

BillingProductCatalog::BillingProductCatalog(RecordList<BillingProduct> products)
    : BillingProductCatalog(std::move(products), WithoutLookups{}) {
    makeItems();
    makeLookups();
}

// Leaves items and lookups empty, so they can be made in separate steps; both must be there before
// the first query.
BillingProductCatalog::BillingProductCatalog(RecordList<BillingProduct> products, WithoutLookups)
    : _products(std::move(products)) {}

void BillingProductCatalog::makeItems() {
    // Same order as the list, so a position counted along `_products` is also the index here.
    _items.assign(_products.begin(), _products.end());
}

void BillingProductCatalog::makeLookups() {
    makeNameLookup();
    makeCodeLookup();
    makeIdLookup();
}

// The lookups walk the list itself, not `_items`, so they need not wait
// for it.

void BillingProductCatalog::makeNameLookup() {
    // Each entry pairs a hash with the product's position; the names themselves are read from the
    // product at query time.
    std::vector<KeyAt>& byName = _lookup->byName;
    byName.reserve(_products.size());
    std::string scratch;
    std::uint32_t at = 0;
    for (const BillingProductRef& product : _products) {
        byName.push_back({_nameKeyHash(product->name, scratch), at++});
    }
    _sortKeys(byName);
}

void BillingProductCatalog::makeCodeLookup() {
    std::vector<KeyAt>& byBarcode = _lookup->byBarcode;
    byBarcode.reserve(_products.size());
    std::string scratch;
    std::uint32_t at = 0;
    for (const BillingProductRef& product : _products) {
        // The codes of allBarcodes() as keys; one that repeats another is
        // dropped with the repeated hit below.
        if (DashboardStockUnits::_isStockManagedProduct(*product)) {
            const auto add = [&](const std::string& code) {
                // A blank code has no hash and makes no entry.
                if (const auto hash = _codeKeyHash(code, scratch)) {
                    byBarcode.push_back({*hash, at});
                }
            };
            add(product->barcode);
            for (const std::string& alias : product->barcodeAliases) {
                add(alias);
            }
        }
        // Counted for skipped products too, or the later positions would point at the wrong items.
        ++at;
    }
    _sortKeys(byBarcode);
}

void BillingProductCatalog::makeIdLookup() {
    std::vector<KeyAt>& byId = _lookup->byId;
    byId.reserve(_products.size());
    std::uint32_t at = 0;
    for (const BillingProductRef& product : _products) {
        // Ids are hashed as they stand, so case and white space matter in byId.
        byId.push_back({_keyHash(product->id), at++});
    }
    _sortKeys(byId);
}

void BillingProductCatalog::_sortKeys(std::vector<KeyAt>& list) {
    // Sorting brings equal hashes together, which both the binary search in _hits and the removal
    // of repeats below depend on.
    std::sort(list.begin(), list.end());
    // A product with two codes that read alike is one hit.
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

namespace {

// Whether every lookup, pool and search of the catalogue reads `a` and `b`
// alike.
bool _readsAlike(const BillingProduct& a, const BillingProduct& b) {
    // Prices, tax and pack size are not compared: they are read from the record itself when
    // needed, so a change in them leaves the lookups and pools valid.
    return a.id == b.id && a.name == b.name && a.category == b.category && a.unit == b.unit &&
           a.kotType == b.kotType && a.barcode == b.barcode &&
           a.barcodeAliases == b.barcodeAliases && a.isSellable == b.isSellable &&
           a.isPurchasable == b.isPurchasable &&
           DashboardStockUnits::_isStockManagedProduct(a) ==
               DashboardStockUnits::_isStockManagedProduct(b);
}

}  // namespace

std::shared_ptr<BillingProductCatalog> BillingProductCatalog::withReplacedRecords(
    const RecordList<BillingProduct>& newer) const {
    // Answers a catalogue that reuses this one's lookups, or null if the list's layout or any text
    // they rest on has changed; the caller then needs a full build. A price change to one product
    // is the cheap case.
    std::vector<std::size_t> replaced;
    bool alike = true;
    const bool sameLayout = newer.forEachReplaced(_products, [&](std::size_t i) {
        replaced.push_back(i);
        // Once one record differs, the short circuit spares the remaining comparisons; a null
        // record counts as different.
        alike = alike && newer[i] && _readsAlike(*_items[i], *newer[i]);
    });
    if (!sameLayout || !alike) {
        return nullptr;
    }
    auto patched = std::make_shared<BillingProductCatalog>();
    patched->_products = newer;
    // Copies the refs and then swaps the replaced ones, so this catalogue goes on showing the old
    // records.
    patched->_items = _items;
    for (const std::size_t i : replaced) {
        patched->_items[i] = newer[i];
    }
    // Both catalogues now use one lookup. The make methods append to it, so calling them on either
    // would alter both.
    patched->_lookup = _lookup;
    for (int mode = 0; mode < 3; ++mode) {
        // Pools hold positions, not records, so hits found through the patched catalogue give its
        // new records.
        patched->_pools[mode] = _pools[mode];
        patched->_categoryOptions[mode] = _categoryOptions[mode];
    }
    return patched;
}

template <typename Matches>
std::vector<std::size_t> BillingProductCatalog::_hits(const std::vector<KeyAt>& list,
                                                      std::string_view key, Matches matches) const {
    std::vector<std::size_t> hits;
    // The key must already be folded in the way the list's entries were, or equal texts would hash
    // apart.
    const std::uint64_t hash = _keyHash(key);
    // Position 0 makes this the lowest entry for the hash, so the search lands on the first
    // product that has it.
    auto at = std::lower_bound(list.begin(), list.end(), KeyAt{hash, 0});
    for (; at != list.end() && at->hash == hash; ++at) {
        if (matches(*_items[at->at])) {
            hits.push_back(at->at);
        }
    }
    return hits;
}

std::vector<std::size_t> BillingProductCatalog::_barcodeHits(std::string_view code) const {
    const std::string key = _barcodeKey(code);
    // Without a key there is nothing to match, so blank text is not a barcode.
    if (key.empty()) {
        return {};
    }
    return _hits(_lookup->byBarcode, key, [&key](const BillingProduct& product) {
        const std::vector<std::string> codes = product.allBarcodes();
        return std::any_of(codes.begin(), codes.end(),
                           [&key](const std::string& each) { return toLower(each) == key; });
    });
}

std::vector<std::size_t> BillingProductCatalog::_nameHits(std::string_view name) const {
    // A blank name isn't refused here; exactProduct and findForAdd turn empty text away before
    // they call.
    const std::string key = _nameKey(name);
    return _hits(_lookup->byName, key,
                 [&key](const BillingProduct& product) { return _nameKey(product.name) == key; });
}

BillingProductRef BillingProductCatalog::byId(std::string_view id) const {
    const std::vector<std::size_t> hits =
        _hits(_lookup->byId, id, [id](const BillingProduct& product) { return product.id == id; });
    // If an id occurs twice, the later one counts: with hits at 3 and 7 this answers item 7. No
    // hit gives null.
    return hits.empty() ? nullptr : _items[hits.back()];
}

bool BillingProductCatalog::isBarcode(std::string_view text) const {
    return !_barcodeHits(text).empty();
}

ProductEntryCommand BillingProductCatalog::entryCommand(std::string_view text) const {
    std::string trimmed = trim(text);
    // A code wins over the quantity syntax: "2x5" may be a barcode.
    if (isBarcode(trimmed)) {
        return {std::move(trimmed), 1, false};
    }
    // If no product has the code "2x5", it is read as a count of 2 and the name "5".
    if (auto command = _parseQuantityCommand(trimmed)) {
        return *command;
    }
    return {std::move(trimmed), 1, false};
}

BillingProductRef BillingProductCatalog::exactProduct(const ProductEntryCommand& command) const {
    if (command.name.empty()) {
        return nullptr;
    }
    // A barcode beats a name wherever the two stand in the list. The entry mode isn't tested, so
    // the product found may be unfit for the slot.
    if (const auto hits = _barcodeHits(command.name); !hits.empty()) {
        return _items[hits.front()];
    }
    if (const auto hits = _nameHits(command.name); !hits.empty()) {
        return _items[hits.front()];
    }
    return nullptr;
}

bool BillingProductCatalog::inPool(const BillingProduct& product, EntrySlotMode mode) {
    switch (mode) {
        // Decides what is suggested and which categories are offered: purchases need both managed
        // stock and isPurchasable, bills just isSellable.
        case EntrySlotMode::transfer:
            return DashboardStockUnits::_isStockManagedProduct(product);
        case EntrySlotMode::purchase:
            return DashboardStockUnits::_isStockManagedProduct(product) && product.isPurchasable;
        case EntrySlotMode::bill:
            return product.isSellable;
    }
    return false;
}

std::shared_ptr<const BillingPoolSearch> BillingProductCatalog::preparePool(
    EntrySlotMode mode) const {
    // Writes nothing to the catalogue: the result goes to installPool or straight to suggestions.
    // The pool keeps positions in `_items`, so it fits lists of the same layout.
    std::vector<std::uint32_t> pool;
    pool.reserve(_items.size());
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (inPool(*_items[i], mode)) {
            pool.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<std::string> options = _poolCategoryOptions(mode);
    return std::make_shared<const BillingPoolSearch>(BillingPoolSearch{
        FuzzySearchIndex<std::uint32_t>(
            std::move(pool),
            [this](std::uint32_t at) -> const std::string& { return _items[at]->name; },
            [this](std::uint32_t at) {
                // Searched besides the name. A field added here must also be compared in
                // _readsAlike, or a patched catalogue would reuse an index with outdated text.
                const BillingProduct& p = *_items[at];
                return std::vector<std::string>{p.category, p.unit, p.kotType};
            }),
        std::move(options)});
}

void BillingProductCatalog::installPool(EntrySlotMode mode,
                                        std::shared_ptr<const BillingPoolSearch> pool) {
    // From here on categoryOptions answers from this pool as well, ahead of its own cache.
    _pools[static_cast<int>(mode)] = std::move(pool);
}

bool BillingProductCatalog::hasPool(EntrySlotMode mode) const {
    return _pools[static_cast<int>(mode)] != nullptr;
}

const BillingPoolSearch& BillingProductCatalog::_pool(EntrySlotMode mode) const {
    auto& slot = _pools[static_cast<int>(mode)];
    // The first search in a mode pays for building its index unless installPool has come before;
    // later ones reuse it.
    if (!slot) {
        slot = preparePool(mode);
    }
    return *slot;
}

std::vector<BillingProductRef> BillingProductCatalog::suggestions(
    const ProductEntryCommand& command, EntrySlotMode mode, std::string_view category) const {
    return _suggestions(command, mode, category, nullptr);
}

std::vector<BillingProductRef> BillingProductCatalog::suggestions(
    const ProductEntryCommand& command, EntrySlotMode mode, std::string_view category,
    const BillingPoolSearch& pool) const {
    // Searches the caller's pool and leaves `_pools` alone. Its positions must belong to this
    // catalogue's list.
    return _suggestions(command, mode, category, &pool);
}

std::vector<BillingProductRef> BillingProductCatalog::_suggestions(
    const ProductEntryCommand& command, EntrySlotMode mode, std::string_view category,
    const BillingPoolSearch* pool) const {
    std::vector<BillingProductRef> out;
    if (command.name.empty()) {
        return out;
    }
    // All products with the code are offered, not just the first. If none of them fits the mode,
    // the text is still tried as a name.
    if (const auto hits = _barcodeHits(command.name); !hits.empty()) {
        for (const std::size_t i : hits) {
            if (inPool(*_items[i], mode)) {
                out.push_back(_items[i]);
            }
        }
        if (!out.empty()) {
            return out;
        }
    }
    // Digits that hit no usable barcode end here, so a partly typed code such as "8901" brings up
    // no fuzzy matches.
    if (_allAsciiDigits(command.name)) {
        return out;
    }
    const auto hits = (pool ? *pool : _pool(mode)).index.search(command.name);
    // With no category to test, the hits pass through in the order of the search.
    if (category == DashboardProducts::kAllCategories) {
        out.reserve(hits.size());
        for (const std::uint32_t at : hits) {
            out.push_back(_items[at]);
        }
        return out;
    }
    // The category test folds case: once per distinct category, not per hit.
    std::unordered_map<std::string_view, bool> inCategory;
    for (const std::uint32_t at : hits) {
        const BillingProduct& product = *_items[at];
        // The map's keys are views into the products' categories, which `_items` keeps alive
        // during the loop.
        auto [found, fresh] = inCategory.try_emplace(product.category, false);
        if (fresh) {
            found->second = DashboardProducts::_productMatchesCategory(product, category);
        }
        if (found->second) {
            out.push_back(_items[at]);
        }
    }
    return out;
}

BillingProductRef BillingProductCatalog::findForAdd(std::string_view text, EntrySlotMode mode,
                                                    std::string_view chosenId) const {
    const std::string trimmed = trim(text);
    if (trimmed.empty()) {
        return nullptr;
    }
    // The chosen suggestion settles which of several products with one name is meant. It counts
    // while the text is still its name: choose "Tea", type on to "Tea Masala", and the plain
    // lookup decides.
    if (!chosenId.empty()) {
        if (BillingProductRef chosen = byId(chosenId);
            chosen && _usableForAdd(*chosen, mode) && _nameKey(chosen->name) == _nameKey(trimmed)) {
            return chosen;
        }
    }
    // The highest value stands for "none yet"; it fails the size test at the end, which then gives
    // null.
    std::size_t best = std::numeric_limits<std::size_t>::max();
    const auto consider = [&](const std::vector<std::size_t>& hits) {
        for (const std::size_t i : hits) {
            // The earliest usable product wins, by name or by code: a name hit at 7 and a barcode
            // hit at 4 give item 4. This differs from exactProduct, where the barcode goes first.
            if (i < best && _usableForAdd(*_items[i], mode)) {
                best = i;
                return;
            }
        }
    };
    consider(_nameHits(trimmed));
    consider(_barcodeHits(trimmed));
    return best < _items.size() ? _items[best] : nullptr;
}

std::vector<std::string> BillingProductCatalog::_poolCategoryOptions(EntrySlotMode mode) const {
    std::vector<std::string> labels;
    // Reads the list rather than `_items`, and leaves the labels' repeats to the call at the end.
    labels.reserve(_products.size());
    for (const auto& product : _products) {
        if (inPool(*product, mode)) {
            labels.push_back(product->category);
        }
    }
    return DashboardProducts::_categoryOptionsFromLabels(labels);
}

std::vector<std::string> BillingProductCatalog::categoryOptions(EntrySlotMode mode) const {
    const int at = static_cast<int>(mode);
    // A pool already carries its options; without one they are worked out once and kept per mode.
    if (_pools[at]) {
        return _pools[at]->categoryOptions;
    }
    // One pass over the products; the search index is not needed for this.
    auto& cached = _categoryOptions[at];
    if (!cached) {
        cached = _poolCategoryOptions(mode);
    }
    return *cached;
}

std::vector<BillingProductRef> BillingProductCatalog::looseSourceCandidates(
    const BillingProduct& product) const {
    std::vector<BillingProductRef> out;
    for (const auto& candidate : _items) {
        // Compared by id as well as by address, since the caller may hold a copy of the record.
        if (candidate.get() == &product || candidate->id == product.id) {
            continue;
        }
        // A candidate needs managed stock, a known pack size and a pack unit that the product's
        // unit can be taken from.
        if (DashboardStockUnits::_isStockManagedProduct(*candidate) && candidate->packSize > 0 &&
            DashboardStockUnits::_canDeductUnitFromPack(product.unit, candidate->packUnit)) {
            out.push_back(candidate);
        }
    }
    return out;
}

std::int64_t BillingEntryRules::clampEntryQuantity(std::int64_t value) {
    // A line of zero makes no sense, so 0 becomes 1. Negative quantities stay negative and are
    // bounded by the same limit.
    if (value == 0) {
        return 1;
    }
    return std::clamp<std::int64_t>(value, -kMaxQuantity, kMaxQuantity);
}

bool BillingEntryRules::needsLargeQuantityConfirmation(std::int64_t quantity) {
    // The sign doesn't matter: a large negative quantity needs the same confirmation.
    return quantity >= kLargeQuantity || quantity <= -kLargeQuantity;
}

double BillingEntryRules::defaultRate(const BillingProduct& product, EntrySlotMode mode) {
    // A product without a purchase price falls back to its sale price, even in a purchase.
    if (mode == EntrySlotMode::purchase && product.purchasePrice) {
        return *product.purchasePrice;
    }
    return product.salePrice;
}

bool BillingEntryRules::rateOffered(const BillingProduct* product, EntrySlotMode mode,
                                    std::string_view rateText, bool textOffered) {
    if (!product) {
        return false;
    }
    const std::string text = trim(rateText);
    // The text must still be the offered one to the letter: for a rate of 80, "80.00" counts as
    // offered and a typed "80" as the cashier's own.
    if (textOffered && text == fixed(defaultRate(*product, mode), 2)) {
        return true;
    }
    // No number at all takes the default rate; any typed number, even one
    // beyond the bound (refused by entryRate), is the cashier's own.
    return !parseDouble(text);
}

std::optional<double> BillingEntryRules::entryRate(const BillingProduct* product,
                                                   EntrySlotMode mode, std::string_view rateText,
                                                   bool textOffered) {
    const std::string text = trim(rateText);
    if (product && mode == EntrySlotMode::purchase && product->purchasePrice && textOffered &&
        text == fixed(*product->purchasePrice, 2)) {
        // Answers the stored price, not the rounded text: 12.3456 is shown as "12.35" but enters
        // the line as 12.3456.
        return *product->purchasePrice;
    }
    std::optional<double> rate = parseDouble(text);
    // A number out of range is refused outright; it must not turn into the default rate below.
    if (rate && !TypedAmount::inRange(*rate)) {
        return std::nullopt;
    }
    // Blank or unreadable text takes the default rate; without a product there is none, and the
    // result stays empty.
    if (!rate && product) {
        rate = defaultRate(*product, mode);
    }
    return rate;
}

bool BillingEntryRules::purchaseRateExcludesTax(const BillingProduct& product, EntrySlotMode mode,
                                                bool rateOffered) {
    // Needs a real purchase price: where the sale price stands in for it, the product's own tax
    // setting still holds.
    return mode == EntrySlotMode::purchase && product.purchasePrice && rateOffered;
}

double BillingEntryRules::discountValueFromText(std::string_view text) {
    const auto value = TypedAmount::inRangeOrNone(parseDouble(trim(text)));
    // A negative, unreadable or out-of-range discount counts as none.
    if (!value || *value < 0) {
        return 0;
    }
    return *value;
}

std::string BillingEntryRules::formatCompactNumber(double value) {
    const double rounded = std::round(value);
    // 5 gives "5" and 5.5 gives "5.50"; 2.001 is not whole, so it gives "2.00".
    return value == rounded ? fixed(rounded, 0) : fixed(value, 2);
}

std::optional<std::size_t> BillingEntryRules::matchingCorrectionIndex(
    const BillDraft* draft, std::int64_t selectedSlot,
    const std::optional<CorrectionSelection>& selection, std::string_view name, double rate) {
    if (!draft) {
        return std::nullopt;
    }
    const auto& lines = draft->items();
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (selection && selection->slot == selectedSlot && selection->index >= 0 &&
        static_cast<std::size_t>(selection->index) < lines.size()) {
        const BillItem& line = *lines[static_cast<std::size_t>(selection->index)];
        // The lines may have shifted since the selection, so the index counts if name and rate
        // still match what was selected.
        if (_nameKey(line.productName()) == _nameKey(selection->name) &&
            line.rate() == selection->rate) {
            return static_cast<std::size_t>(selection->index);
        }
    }
    // Otherwise the first line with this name and exactly this rate is taken; of two equal lines,
    // the upper one.
    const std::string key = _nameKey(name);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (_nameKey(lines[i]->productName()) == key && lines[i]->rate() == rate) {
            return i;
        }
    }
    return std::nullopt;
}

BillItemRef BillingEntryRules::buildLine(const EntryLineRequest& request,
                                         const BillingProductCatalog& catalog) {
    BillItemFields fields;
    fields.rate = request.rate;
    const BillingProduct* product = request.product;
    // Free text without a product: the line gets fixed defaults, carries no product id and draws
    // no stock.
    if (!product) {
        fields.productName = trim(request.name);
        fields.category = "General";
        fields.unit = "pcs";
        fields.kotType = "Kitchen";
        fields.stockDeductionPerUnit = 0;
        return BillItem::create(std::move(fields), request.quantity);
    }
    const bool billSlot = request.mode == EntrySlotMode::bill;
    fields.productId = product->id;
    fields.productName = product->name;
    fields.category = product->category;
    fields.unit = product->unit;
    // Both flags stay off outside bills, whatever the product says.
    fields.kotEnabled = billSlot && product->kotEnabled;
    fields.tokenEnabled = billSlot && product->tokenEnabled;
    fields.kotType = product->kotType;
    fields.hsnCode = product->hsnCode;
    // Details from the line dialog are taken as they are, its taxIncluded too; the rule about
    // offered rates below applies when there are none.
    if (request.mode == EntrySlotMode::purchase && request.purchaseDetails) {
        fields.taxCategory = request.purchaseDetails->taxCategory;
        fields.taxRate = request.purchaseDetails->taxRate;
        fields.cessRate = request.purchaseDetails->cessRate;
        fields.taxIncluded = request.purchaseDetails->taxIncluded;
    } else {
        fields.taxCategory = product->taxCategory;
        fields.taxRate = product->taxRate;
        fields.cessRate = product->cessRate;
        fields.taxIncluded = product->taxIncluded &&
                             !purchaseRateExcludesTax(*product, request.mode, request.rateOffered);
    }
    // A source named in the request goes before the product's own.
    fields.stockSourceProductId =
        request.sourceId.empty() ? product->stockSourceProductId : request.sourceId;
    fields.stockDeductionPerUnit = 0;
    if (billSlot) {
        // The product and what it can draw from: its packs and ingredients.
        RecordList<BillingProduct> products;
        BillingProductRef own = catalog.byId(product->id);
        // The catalogue may hold another record under this id, or none. A copy of the requested
        // product then takes its place, so the deductions follow the product the line is built
        // from.
        if (own.get() != product) {
            own = std::make_shared<const BillingProduct>(*product);
        }
        products.push_back(own);
        const auto addSource = [&](const std::string& id) {
            // Ids the catalogue doesn't know, empty ones among them, and the product itself add
            // nothing.
            if (BillingProductRef source = catalog.byId(id); source && source != own) {
                products.push_back(std::move(source));
            }
        };
        addSource(fields.stockSourceProductId);
        // The product's own source is listed even when the request names another; if they are the
        // same, it is not added twice.
        if (request.sourceId != product->stockSourceProductId) {
            addSource(product->stockSourceProductId);
        }
        for (const auto& component : product->recipeComponents) {
            addSource(component.sourceProductId);
        }
        const auto byId = DashboardStockUnits::_productsById(products);
        // Worked out for a quantity of 1, which makes the result a per-unit figure. An empty
        // product id means there is nothing to draw from, hence 0.
        const StockDeduction one = DashboardStockUnits::_stockDeductionForSoldProduct(
            fields.stockSourceProductId, byId, *product, 1);
        fields.stockDeductionPerUnit = one.productId.empty() ? 0 : one.quantity;
        fields.stockDeductions = DashboardStockUnits::_stockDeductionsForProductEntry(
            *product, products, fields.stockSourceProductId);
    }
    return BillItem::create(std::move(fields), request.quantity);
}

std::optional<std::size_t> BillingEntryRules::singleGrownLine(
    const std::vector<BillItemRef>& before, const std::vector<BillItemRef>& after) {
    std::optional<std::size_t> grown;
    // Lines are compared by position. From quantities 1, 2 to 1, 3 the answer is index 1; to 1, 2,
    // 1 it is 2, the new line; to 2, 3 there is none, as two grew. Lines that shrank don't count.
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The size test comes first and keeps before[i] in range for added lines.
        if (i >= before.size() || after[i]->quantity() > before[i]->quantity()) {
            if (grown) {
                return std::nullopt;
            }
            grown = i;
        }
    }
    return grown;
}

}  // namespace lumbrisk
