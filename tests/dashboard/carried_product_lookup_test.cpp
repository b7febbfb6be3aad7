#include "dashboard/core/carried_product_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace lumbrisk {
namespace {

using ProductRef = std::shared_ptr<const BillingProduct>;

ProductRef productOf(const std::string& id, const std::string& name) {
    BillingProduct p;
    p.id = id;
    p.name = name;
    p.unit = "pcs";
    return std::make_shared<const BillingProduct>(std::move(p));
}

// What a lookup answers of each id, beside a lookup made afresh on the
// same list.
void expectAnswersAsFresh(CarriedProductLookup& carried, const RecordList<BillingProduct>& list,
                          const std::vector<std::string>& ids) {
    CarriedProductLookup fresh;
    fresh.reset(list);
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(carried.byId(id), fresh.byId(id));
        std::vector<const BillingProduct*> all = carried.allWithId(id);
        std::vector<const BillingProduct*> expected = fresh.allWithId(id);
        std::sort(all.begin(), all.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(all, expected);
    }
}

// Tea, Salt, Rice, and Tea again under the same id.
struct TwoOfOneId {
    ProductRef a1 = productOf("a", "Tea");
    ProductRef b = productOf("b", "Salt");
    ProductRef c = productOf("c", "Rice");
    ProductRef a2 = productOf("a", "Tea again");
    RecordList<BillingProduct> list{a1, b, c, a2};
};

// Ids are looked up as a map filled in list order would answer (a repeated
// id: the last product holding it), and carried through changes of a few
// records in place and of many at once, as a lookup made afresh answers.
TEST(CarriedProductLookupTest, IdsAnswerAsAFreshLookupThroughChanges) {
    const auto [a1, b, c, a2, list] = TwoOfOneId{};
    CarriedProductLookup lookup;
    lookup.reset(list);
    EXPECT_EQ(lookup.byId("a"), a2.get());
    EXPECT_EQ(lookup.allWithId("a").size(), 2u);
    EXPECT_EQ(lookup.byId("b"), b.get());
    EXPECT_EQ(lookup.byId("none"), nullptr);

    // A few records: the second "a" goes, "b" is replaced, "d" comes.
    const ProductRef b2 = productOf("b", "Rock salt");
    const ProductRef d = productOf("d", "Sugar");
    const RecordList<BillingProduct> next{a1, b2, c, d};
    lookup.apply(next, {a2, b}, {b2, d});
    EXPECT_EQ(lookup.byId("a"), a1.get());
    EXPECT_EQ(lookup.byId("b"), b2.get());
    expectAnswersAsFresh(lookup, next, {"a", "b", "c", "d", "none"});

    // Many at once: "c" goes and a hundred come, one more "a" among them.
    RecordList<BillingProduct> many{a1, b2, d};
    std::vector<ProductRef> added;
    std::vector<std::string> ids{"a", "b", "c", "d"};
    for (int i = 0; i < 100; ++i) {
        const std::string id = i == 50 ? "a" : "n" + std::to_string(i);
        added.push_back(productOf(id, "Item " + std::to_string(i)));
        many.push_back(added.back());
        ids.push_back(id);
    }
    lookup.apply(many, {c}, added);
    EXPECT_EQ(lookup.byId("a"), added[50].get());
    EXPECT_EQ(lookup.byId("c"), nullptr);
    expectAnswersAsFresh(lookup, many, ids);
}

// An id index made apart (on a worker while the store loads) is taken only
// for the very list it was made from; one made for another list, or for the
// list before a change, is passed over and the list held is walked.
TEST(CarriedProductLookupTest, AnIdIndexMadeApartServesOnlyItsOwnList) {
    const TwoOfOneId products;
    const RecordList<BillingProduct>& list = products.list;
    const RecordList<BillingProduct> other{products.a1, products.b};
    RecordList<BillingProduct> changed = list;
    changed.push_back(productOf("d", "Sugar"));
    const struct {
        const char* name;
        const RecordList<BillingProduct>* madeFor;
        const RecordList<BillingProduct>* held;
    } cases[] = {
        {"its own list", &list, &list},
        {"another list", &other, &list},
        {"the list before a change", &list, &changed},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        CarriedProductLookup lookup;
        lookup.offerIds(CarriedProductLookup::prepareIds(*each.madeFor));
        lookup.reset(*each.held);
        expectAnswersAsFresh(lookup, *each.held, {"a", "b", "c", "d", "none"});
    }
}

}  // namespace
}  // namespace lumbrisk
