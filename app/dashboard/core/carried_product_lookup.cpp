/*
 * Finds products by id or by name-and-unit key through two indexes, each built on the first lookup
 * that needs it. After that, apply updates the indexes that exist from the removed and added
 * records, while reset drops both. An id index can also be sorted ahead with prepareIds and handed
 * over with offerIds, to be picked up at the next build. The indexes hold raw pointers into the
 * held list, so list and indexes must change together.
 */
#include "dashboard/core/carried_product_lookup.h"

#include <algorithm>
#include <utility>

#include "dashboard/core/sales_adjustment_rules.h"

namespace lumbrisk {
namespace {

// Keys passed to byKey must be made by the same rule, or they will not match.
std::string lookupKeyOf(const BillingProduct& product) {
    return SalesAdjustmentRules::_productKey(product.name, product.unit);
}

// Different ids can share a hash, so _withId compares the id itself as well.
std::uint64_t idHash(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

// Past this many records changed, the id index is sorted anew rather than
// changed entry by entry.
constexpr std::size_t kIdsChangedInPlace = 64;

// Several products can share a key, so the pointer decides which entry goes. It returns right
// after erasing, because the iterator is no longer valid then.
template <typename Index, typename Key>
void eraseEntry(Index& index, const Key& key, const BillingProduct* product) {
    auto [at, end] = index.equal_range(key);
    for (; at != end; ++at) {
        if (at->second == product) {
            index.erase(at);
            return;
        }
    }
}

}  // namespace

// An offered id index is left in place, so it can still serve the new list.
void CarriedProductLookup::reset(const RecordList<BillingProduct>& products) {
    _products = products;
    _ids.clear();
    _keys.clear();
    _hasIds = false;
    _hasKeys = false;
}

// removed must hold the very record objects that were indexed, since entries are matched by
// pointer, and neither vector may contain null. A replaced record belongs in both: the old object
// in removed, the new one in added.
void CarriedProductLookup::apply(const RecordList<BillingProduct>& products,
                                 const std::vector<std::shared_ptr<const BillingProduct>>& removed,
                                 const std::vector<std::shared_ptr<const BillingProduct>>& added) {
    for (const std::shared_ptr<const BillingProduct>& product : removed) {
        if (_hasKeys) {
            eraseEntry(_keys, lookupKeyOf(*product), product.get());
        }
    }
    for (const std::shared_ptr<const BillingProduct>& product : added) {
        if (_hasKeys) {
            _keys.emplace(lookupKeyOf(*product), product.get());
        }
    }
    // Must come before _makeIds below, which reads the new list from here.
    _products = products;
    if (!_hasIds) {
        return;
    }
    // 40 removed and 24 added make 64 and are still changed in place; one more leads to a rebuild.
    // Each single change shifts the entries behind it in the vector.
    if (removed.size() + added.size() > kIdsChangedInPlace) {
        _makeIds();
        return;
    }
    for (const std::shared_ptr<const BillingProduct>& product : removed) {
        const IdAt entry{idHash(product->id), product.get()};
        const auto at = std::lower_bound(_ids.begin(), _ids.end(), entry);
        // lower_bound also returns a position when the entry is absent, so the pointer is checked
        // before erasing.
        if (at != _ids.end() && at->product == product.get()) {
            _ids.erase(at);
        }
    }
    for (const std::shared_ptr<const BillingProduct>& product : added) {
        const IdAt entry{idHash(product->id), product.get()};
        // Inserting at the sorted position keeps the order that the binary searches rely on.
        _ids.insert(std::upper_bound(_ids.begin(), _ids.end(), entry), entry);
    }
}

std::vector<CarriedProductLookup::IdAt> CarriedProductLookup::_idsOf(
    const RecordList<BillingProduct>& products) {
    std::vector<IdAt> ids;
    ids.reserve(products.size());
    for (const std::shared_ptr<const BillingProduct>& product : products) {
        if (product) {
            ids.push_back({idHash(product->id), product.get()});
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::shared_ptr<const CarriedProductLookup::PreparedIds> CarriedProductLookup::prepareIds(
    RecordList<BillingProduct> products) {
    auto prepared = std::make_shared<PreparedIds>();
    // The pointers are taken before the list is moved in beside them, and the list then keeps
    // their records alive.
    prepared->_ids = _idsOf(products);
    prepared->_products = std::move(products);
    return prepared;
}

void CarriedProductLookup::offerIds(std::shared_ptr<const PreparedIds> prepared) {
    _offeredIds = std::move(prepared);
}

// An offer is used up by the first build, whether it fits or not; one made for another list is
// dropped and the ids are sorted here.
void CarriedProductLookup::_makeIds() {
    // The offer holds the records it points at: made for the list held, it
    // is that list's index.
    const std::shared_ptr<const PreparedIds> offered = std::exchange(_offeredIds, nullptr);
    if (offered && offered->_products.sharesStorageWith(_products)) {
        _ids = offered->_ids;
    } else {
        _ids = _idsOf(_products);
    }
    _hasIds = true;
}

std::vector<const BillingProduct*> CarriedProductLookup::_withId(std::string_view id) const {
    std::vector<const BillingProduct*> all;
    const std::uint64_t hash = idHash(id);
    // Starts at the first entry with this hash, which needs IdAt to order by hash first.
    auto at = std::lower_bound(_ids.begin(), _ids.end(), IdAt{hash, nullptr});
    for (; at != _ids.end() && at->hash == hash; ++at) {
        if (at->product->id == id) {
            all.push_back(at->product);
        }
    }
    return all;
}

void CarriedProductLookup::_makeKeys() {
    _keys.reserve(_products.size());
    for (const std::shared_ptr<const BillingProduct>& product : _products) {
        if (product) {
            _keys.emplace(lookupKeyOf(*product), product.get());
        }
    }
    _hasKeys = true;
}

// Walks the list only when two or more candidates compete: with matches at positions 2 and 7, the
// scan from the end returns the one at 7.
const BillingProduct* CarriedProductLookup::_last(
    const std::vector<const BillingProduct*>& candidates) const {
    if (candidates.size() <= 1) {
        return candidates.empty() ? nullptr : candidates.front();
    }
    // Several share it (rare): the last of them in the list wins.
    for (std::size_t i = _products.size(); i-- > 0;) {
        const BillingProduct* product = _products[i].get();
        if (std::find(candidates.begin(), candidates.end(), product) != candidates.end()) {
            return product;
        }
    }
    return nullptr;
}

// Returns null when no product has the id. The first call may pay for building the index.
const BillingProduct* CarriedProductLookup::byId(std::string_view id) {
    if (!_hasIds) {
        _makeIds();
    }
    return _last(_withId(id));
}

const BillingProduct* CarriedProductLookup::byKey(const std::string& key) {
    if (!_hasKeys) {
        _makeKeys();
    }
    std::vector<const BillingProduct*> candidates;
    auto [at, end] = _keys.equal_range(key);
    for (; at != end; ++at) {
        candidates.push_back(at->second);
    }
    return _last(candidates);
}

// Matches come in index order, which need not be their order in the list.
std::vector<const BillingProduct*> CarriedProductLookup::allWithId(std::string_view id) {
    if (!_hasIds) {
        _makeIds();
    }
    return _withId(id);
}

}  // namespace lumbrisk
