#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "billing/core/bill_draft.h"
#include "rules/fuzzy_search.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

using BillingProductRef = std::shared_ptr<const BillingProduct>;

// Which pool of products the selected slot works with.
enum class EntrySlotMode { bill, transfer, purchase };
EntrySlotMode entrySlotModeFor(std::int64_t slot);

// The product text as typed: "3x Milk" is three of "Milk".
struct ProductEntryCommand {
    std::string name;
    std::int64_t quantity = 1;
    bool hasQuantity = false;
    bool operator==(const ProductEntryCommand&) const = default;
};

// One slot kind's pool made ready for typing: the fuzzy index over its
// products (their stored positions) and its category options.
struct BillingPoolSearch {
    FuzzySearchIndex<std::uint32_t> index;
    std::vector<std::string> categoryOptions;
};

// The saved products of one snapshot, indexed once so a scan or a keystroke
// never walks the whole list: barcodes and names by hash, suggestions
// through a prepared fuzzy index per slot pool. Built when the product list
// changes; read-only afterwards apart from its pool searches, which are made
// lazily or handed in ready-made (`installPool`).
//
// A large list is built on a worker: the constructor and `preparePool` only
// read the products, so they may run on another thread while the installed
// catalog is read here.
class BillingProductCatalog {
public:
    BillingProductCatalog() = default;
    explicit BillingProductCatalog(RecordList<BillingProduct> products);
    // A large list's catalogue in parts that may be made at the same time
    // on separate threads: made without its lookups (which costs one
    // pointer), it makes its list of records by position (`makeItems`) and
    // its lookups of names, codes and ids, each on a thread of its own or
    // all of them by `makeLookups`. A pool search may be prepared once the
    // items are in (`preparePool` reads only the records) and the category
    // options listed at any time; no other call before every part has run.
    struct WithoutLookups {};
    BillingProductCatalog(RecordList<BillingProduct> products, WithoutLookups);
    void makeItems();
    void makeLookups();
    void makeNameLookup();
    void makeCodeLookup();
    void makeIdLookup();
    BillingProductCatalog(const BillingProductCatalog&) = delete;
    BillingProductCatalog& operator=(const BillingProductCatalog&) = delete;

    // The catalogue of `newer` made from this one without indexing anew,
    // when `newer` only replaces records (same length and places) by ones
    // that read the same to every lookup and search here (a sale changes
    // stock, not names or codes); otherwise none. Costs the replaced records
    // and one copy of the pointers.
    std::shared_ptr<BillingProductCatalog> withReplacedRecords(
        const RecordList<BillingProduct>& newer) const;

    const RecordList<BillingProduct>& products() const { return _products; }
    // Whether one was made from the other by replacing records, so a pool
    // search made for either serves both.
    bool sharesIndexesWith(const BillingProductCatalog& other) const {
        return _lookup == other._lookup;
    }

    // Whether `text` is a code of a stock-managed product (only those answer
    // to a scan).
    bool isBarcode(std::string_view text) const;
    // Barcode first, then "<count> x|* <name>", else the text as a name.
    ProductEntryCommand entryCommand(std::string_view text) const;
    // The product the command names exactly over every saved product: a
    // stock product's code first, then a name (case ignored).
    BillingProductRef exactProduct(const ProductEntryCommand& command) const;
    // Barcode matches of the pool, else (unless the name is all digits) the
    // pool's products of `category` ranked by the fuzzy search.
    std::vector<BillingProductRef> suggestions(const ProductEntryCommand& command,
                                               EntrySlotMode mode, std::string_view category) const;
    // The same over a pool search of `mode` made apart (`preparePool`) and
    // not stored here, so it is safe on a worker while this catalog serves.
    std::vector<BillingProductRef> suggestions(const ProductEntryCommand& command,
                                               EntrySlotMode mode, std::string_view category,
                                               const BillingPoolSearch& pool) const;
    // The product an add names: the first product of stored order that the
    // slot may use whose name equals the text (case ignored) or which is a
    // stock product with that code. `chosenId`, the product the cashier
    // scanned or picked and whose name the text still shows, goes first:
    // two products of one name are told apart by their code.
    BillingProductRef findForAdd(std::string_view text, EntrySlotMode mode,
                                 std::string_view chosenId = {}) const;
    // "All", then the pool's categories.
    std::vector<std::string> categoryOptions(EntrySlotMode mode) const;
    // The pool search of `mode`, made without storing it (safe on a worker).
    std::shared_ptr<const BillingPoolSearch> preparePool(EntrySlotMode mode) const;
    void installPool(EntrySlotMode mode, std::shared_ptr<const BillingPoolSearch> pool);
    bool hasPool(EntrySlotMode mode) const;
    // Stock packs other than `product` whose pack unit can give its unit.
    std::vector<BillingProductRef> looseSourceCandidates(const BillingProduct& product) const;

    static bool inPool(const BillingProduct& product, EntrySlotMode mode);
    // The product of an id (the last one of a repeated id), or none.
    BillingProductRef byId(std::string_view id) const;

private:
    const BillingPoolSearch& _pool(EntrySlotMode mode) const;
    // `pool` none: the stored one, made when missing.
    std::vector<BillingProductRef> _suggestions(const ProductEntryCommand& command,
                                                EntrySlotMode mode, std::string_view category,
                                                const BillingPoolSearch* pool) const;
    std::vector<std::string> _poolCategoryOptions(EntrySlotMode mode) const;
    // Stored positions of the products holding a code / bearing a name, in
    // stored order; empty when none.
    std::vector<std::size_t> _barcodeHits(std::string_view code) const;
    std::vector<std::size_t> _nameHits(std::string_view name) const;

    // A key's hash beside the stored position of a product that has it.
    struct KeyAt {
        std::uint64_t hash = 0;
        std::uint32_t at = 0;
        friend bool operator<(const KeyAt& a, const KeyAt& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.at < b.at;
        }
        friend bool operator==(const KeyAt&, const KeyAt&) = default;
    };
    // Stored positions by code (stock products, lower case), name (trimmed,
    // lower case) and id: flat lists sorted by hash, so the positions of
    // one key lie side by side in stored order. Three blocks rather than a
    // node per product: at 100k products they are made in under a third of
    // the time hash maps of strings took (a third of a second on a worker
    // beside the history's load). Shared by catalogues that only replaced
    // records.
    struct Lookup {
        std::vector<KeyAt> byBarcode;
        std::vector<KeyAt> byName;
        std::vector<KeyAt> byId;
    };
    static void _sortKeys(std::vector<KeyAt>& list);
    // The positions of `list` under `key` whose product `matches` it (two
    // keys may share a hash).
    template <typename Matches>
    std::vector<std::size_t> _hits(const std::vector<KeyAt>& list, std::string_view key,
                                   Matches matches) const;

    RecordList<BillingProduct> _products;
    std::vector<BillingProductRef> _items;  // _products, for indexed reads
    // Written only by the makers above, each its own list.
    std::shared_ptr<Lookup> _lookup = std::make_shared<Lookup>();
    mutable std::shared_ptr<const BillingPoolSearch> _pools[3];
    mutable std::optional<std::vector<std::string>> _categoryOptions[3];
};

// What the next line is made from.
struct EntryLineRequest {
    const BillingProduct* product = nullptr;  // none: a manual item
    std::string name;
    double rate = 0;
    std::int64_t quantity = 1;
    EntrySlotMode mode = EntrySlotMode::bill;
    std::string sourceId;  // the pack a loose item draws from
    // The rate is the one the page offered, not one the cashier typed.
    bool rateOffered = false;
    // Pending tax details of a purchase line, used instead of the product's.
    const BillingPurchaseItem* purchaseDetails = nullptr;
};

class BillingEntryRules {
public:
    static constexpr std::int64_t kMaxQuantity = 999999;
    static constexpr std::int64_t kLargeQuantity = 1000;

    // 0 becomes 1; within -999999..999999.
    static std::int64_t clampEntryQuantity(std::int64_t value);
    static bool needsLargeQuantityConfirmation(std::int64_t quantity);
    // The rate a product takes on the slot: the purchase price in the
    // purchase slot when it has one, else the sale price.
    static double defaultRate(const BillingProduct& product, EntrySlotMode mode);
    // Whether an entry's rate is the one the page offered: the rate text
    // still as the page wrote it when a product was chosen (`textOffered`:
    // not typed over since), or no readable rate at all, so the default
    // rate is taken. A typed rate is never offered, whatever its value.
    static bool rateOffered(const BillingProduct* product, EntrySlotMode mode,
                            std::string_view rateText, bool textOffered);
    // The rate of an entry: the rate text read as a number, else the
    // product's default rate; none without either, and none for a typed
    // number beyond 999,999,999.99 (refused, never replaced by the default).
    // The purchase slot offers the purchase price with two decimals: while
    // untouched, that text stands for the stored price itself.
    static std::optional<double> entryRate(const BillingProduct* product, EntrySlotMode mode,
                                           std::string_view rateText, bool textOffered);
    // The purchase price is kept net of tax (a purchase stores the unit
    // cost without it), so a purchase line at the offered purchase price
    // excludes tax whatever the product's tax-included flag says; taken as
    // tax-included it would lose the tax again at every purchase. A typed
    // rate is read in the product's own basis, even when it equals the
    // stored price: what the cashier did decides, not the value.
    static bool purchaseRateExcludesTax(const BillingProduct& product, EntrySlotMode mode,
                                        bool rateOffered);
    // The bill discount as typed: not a number, negative, or beyond
    // 999,999,999.99, is 0.
    static double discountValueFromText(std::string_view text);
    // Whole when it equals its rounded value, else two decimals.
    static std::string formatCompactNumber(double value);
    // The line a correction hits: the clicked line while it still bears the
    // clicked name and exact rate, else the first line of that name and
    // exact rate; none when there is no such line.
    struct CorrectionSelection {
        std::int64_t index = -1;
        std::int64_t slot = 0;
        std::string name;
        double rate = 0;
    };
    static std::optional<std::size_t> matchingCorrectionIndex(
        const BillDraft* draft, std::int64_t selectedSlot,
        const std::optional<CorrectionSelection>& selection, std::string_view name, double rate);
    // The line an add commits (quantity history from "manual").
    // Only the products the line can draw from are looked at, so an add
    // does not walk the catalogue.
    static BillItemRef buildLine(const EntryLineRequest& request,
                                 const BillingProductCatalog& catalog);
    // Which line of `after` grew against `before`, when exactly one did.
    static std::optional<std::size_t> singleGrownLine(const std::vector<BillItemRef>& before,
                                                      const std::vector<BillItemRef>& after);
};

}  // namespace lumbrisk
