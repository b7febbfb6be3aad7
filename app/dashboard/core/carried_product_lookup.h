#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/records/billing_product.h"
#include "store/records/record_list.h"

namespace lumbrisk {

// The products of the store by id and by their name-and-unit key, carried
// from one products list to the next by the records that changed, so a
// commit that touches one product costs that product, not the catalogue.
// A repeated id or key answers with the last product of the list that
// holds it, as a map filled in list order would. Each index is made on its
// first use (one walk of the list) and kept up to date from then on.
class CarriedProductLookup {
public:
    // The list held; its records stay alive while they are held.
    const RecordList<BillingProduct>& products() const { return _products; }

    // Holds `products` with no index made yet.
    void reset(const RecordList<BillingProduct>& products);
    // Moves to `products`, which differs from the list held by `removed`
    // and `added` (RecordList::forEachDifference).
    void apply(const RecordList<BillingProduct>& products,
               const std::vector<std::shared_ptr<const BillingProduct>>& removed,
               const std::vector<std::shared_ptr<const BillingProduct>>& added);

    // The id index of a list made apart, e.g. on a worker while the store
    // loads (it only reads the records).
    class PreparedIds;
    static std::shared_ptr<const PreparedIds> prepareIds(RecordList<BillingProduct> products);
    // Kept until the id index is next made: taken then instead of a walk of
    // the list, when it was made for the list held by then.
    void offerIds(std::shared_ptr<const PreparedIds> prepared);

    const BillingProduct* byId(std::string_view id);
    // `key` as SalesAdjustmentRules::_productKey writes it.
    const BillingProduct* byKey(const std::string& key);
    // Every product with the id, in no set order.
    std::vector<const BillingProduct*> allWithId(std::string_view id);

private:
    // The last of `candidates` in the list held; none when empty.
    const BillingProduct* _last(const std::vector<const BillingProduct*>& candidates) const;
    void _makeIds();
    void _makeKeys();

    RecordList<BillingProduct> _products;
    bool _hasIds = false;
    bool _hasKeys = false;
    // The hash of each held record's id beside the record, sorted by hash:
    // one block rather than a node per product, so the first lookup of a
    // large catalogue (a scan's stock plan, on the UI thread) makes it in
    // about half the time.
    struct IdAt {
        std::uint64_t hash = 0;
        const BillingProduct* product = nullptr;
        friend bool operator<(const IdAt& a, const IdAt& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.product < b.product;
        }
    };
    // The held records of the id, in no set order.
    std::vector<const BillingProduct*> _withId(std::string_view id) const;
    static std::vector<IdAt> _idsOf(const RecordList<BillingProduct>& products);
    std::vector<IdAt> _ids;
    std::shared_ptr<const PreparedIds> _offeredIds;
    std::unordered_multimap<std::string, const BillingProduct*> _keys;
};

class CarriedProductLookup::PreparedIds {
private:
    friend class CarriedProductLookup;
    RecordList<BillingProduct> _products;
    std::vector<IdAt> _ids;
};

}  // namespace lumbrisk
