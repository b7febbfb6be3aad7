#include "dashboard/core/carried_product_lookup.h"

#include <algorithm>

#include "dashboard/core/sales_adjustment_rules.h"

namespace lumbrisk {
namespace {

std::string lookupKeyOf(const BillingProduct& product) {
    return SalesAdjustmentRules::_productKey(product.name, product.unit);
}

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

void CarriedProductLookup::reset(const RecordList<BillingProduct>& products) {
    _products = products;
    _ids.clear();
    _keys.clear();
    _hasIds = false;
    _hasKeys = false;
}

void CarriedProductLookup::apply(const RecordList<BillingProduct>& products,
                                 const std::vector<std::shared_ptr<const BillingProduct>>& removed,
                                 const std::vector<std::shared_ptr<const BillingProduct>>& added) {
    // Out before in: a node's key views the id of the record it was made for.
    for (const std::shared_ptr<const BillingProduct>& product : removed) {
        if (_hasIds) {
            eraseEntry(_ids, std::string_view(product->id), product.get());
        }
        if (_hasKeys) {
            eraseEntry(_keys, lookupKeyOf(*product), product.get());
        }
    }
    for (const std::shared_ptr<const BillingProduct>& product : added) {
        if (_hasIds) {
            _ids.emplace(std::string_view(product->id), product.get());
        }
        if (_hasKeys) {
            _keys.emplace(lookupKeyOf(*product), product.get());
        }
    }
    _products = products;
}

void CarriedProductLookup::_makeIds() {
    _ids.reserve(_products.size());
    for (const std::shared_ptr<const BillingProduct>& product : _products) {
        if (product) {
            _ids.emplace(std::string_view(product->id), product.get());
        }
    }
    _hasIds = true;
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

template <typename Index, typename Key>
const BillingProduct* CarriedProductLookup::_find(const Index& index, const Key& key) const {
    auto [at, end] = index.equal_range(key);
    if (at == end) {
        return nullptr;
    }
    if (std::next(at) == end) {
        return at->second;
    }
    // Several share it (rare): the last of them in the list wins.
    std::vector<const BillingProduct*> candidates;
    for (; at != end; ++at) {
        candidates.push_back(at->second);
    }
    for (std::size_t i = _products.size(); i-- > 0;) {
        const BillingProduct* product = _products[i].get();
        if (std::find(candidates.begin(), candidates.end(), product) != candidates.end()) {
            return product;
        }
    }
    return nullptr;
}

const BillingProduct* CarriedProductLookup::byId(std::string_view id) {
    if (!_hasIds) {
        _makeIds();
    }
    return _find(_ids, id);
}

const BillingProduct* CarriedProductLookup::byKey(const std::string& key) {
    if (!_hasKeys) {
        _makeKeys();
    }
    return _find(_keys, key);
}

std::vector<const BillingProduct*> CarriedProductLookup::allWithId(std::string_view id) {
    if (!_hasIds) {
        _makeIds();
    }
    std::vector<const BillingProduct*> all;
    auto [at, end] = _ids.equal_range(id);
    for (; at != end; ++at) {
        all.push_back(at->second);
    }
    return all;
}

}  // namespace lumbrisk
