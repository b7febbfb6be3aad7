/*
 * Holds the tally of stock on open bills against figures worked out from scratch. The reference
 * functions find the product of each line, plan all open bills in one sale and sum the open
 * transfer; the tally gets the same snapshot and drafts through update and must give equal
 * results. In the drafts, slot 0 is the transfer, slot -1 counts for neither figure and the other
 * slots are open bills. The first test carries one tally through a chain of changes, and the
 * others cover an alert count made beforehand and the plan of a single bill.
 */
#include "dashboard/controller/open_bill_stock_tally.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "dashboard/core/sales_adjustment_rules.h"

namespace lumbrisk {
namespace {

// The products by id and by name and unit, a later one winning, walked
// whole.
struct WholeLookup {
    // Both maps point into the records of the list they were built from, so a lookup is good only
    // while those records live. The reference functions build a new one on each call for that
    // reason.
    DashboardProductsById byId;
    std::unordered_map<std::string, const BillingProduct*> byKey;

    explicit WholeLookup(const RecordList<BillingProduct>& products)
        : byId(DashboardStockUnits::_productsById(products)) {
        for (const auto& product : products) {
            byKey[SalesAdjustmentRules::_productKey(product->name, product->unit)] = product.get();
        }
    }
    // The id decides first. Name and unit are tried only when no product has that id, which is how
    // a line with an empty id or the id of a deleted product can still find one; null means the
    // line counts for nothing.
    const BillingProduct* of(const BillItem& item) const {
        if (const auto found = byId.find(item.productId()); found != byId.end()) {
            return found->second;
        }
        const auto named =
            byKey.find(SalesAdjustmentRules::_productKey(item.productName(), item.unit()));
        return named == byKey.end() ? nullptr : named->second;
    }
};

// The figures as their definition reads: every open bill's lines planned in
// one planSale against every product, the open transfer's lines summed per
// product.
PendingStockByProduct wholeDeduction(const BillingStoreSnapshot& snapshot,
                                     const BillDrafts& drafts) {
    const WholeLookup lookup(snapshot.products);
    std::vector<BillingInventorySaleLine> lines;
    for (const auto& [slot, draft] : drafts) {
        if (slot == 0 || slot == -1) {
            continue;
        }
        for (const BillItemRef& item : draft.items()) {
            if (const BillingProduct* product = lookup.of(*item)) {
                // The first field is the same "x" on each line, as only the summed requirements
                // are read below and not the plans of single lines.
                lines.push_back(
                    {"x", *product, static_cast<double>(item->quantity()),
                     DashboardCheckout::_draftFrozenDeductions(*item, *product, lookup.byId)});
            }
        }
    }
    PendingStockByProduct pending;
    if (!lines.empty()) {
        for (const auto& requirement :
             BillingInventoryEngine::planSale(lines, snapshot.products).requirements) {
            // Assigned and not added: the plan has already summed the lines that draw on one
            // product, across bills and recipes. Planning bill by bill would need a sum here.
            pending[requirement.productId] = requirement.requiredQuantity;
        }
    }
    return pending;
}

// Unlike the sale, a transfer counts the product named on the line and does not go through a
// recipe to its sources. Two lines of one product add up.
PendingStockByProduct wholeTransfer(const BillingStoreSnapshot& snapshot,
                                    const BillDrafts& drafts) {
    PendingStockByProduct pending;
    const WholeLookup lookup(snapshot.products);
    const BillDraft* transfer = drafts.find(0);
    // Without a slot 0 the loop walks an empty list and the result is empty.
    for (const BillItemRef& item : transfer ? transfer->items() : std::vector<BillItemRef>{}) {
        const BillingProduct* product = lookup.of(*item);
        if (product && DashboardStockUnits::_isStockManagedProduct(*product)) {
            pending[product->id] += static_cast<double>(item->quantity());
        }
    }
    return pending;
}

std::shared_ptr<const BillingProduct> stocked(std::string id, std::string name, double counter,
                                              double counterMinimum, double godown = 0,
                                              double godownMinimum = 0) {
    auto p = std::make_shared<BillingProduct>();
    p->id = std::move(id);
    p->name = std::move(name);
    p->counterStock = counter;
    p->counterMinimumStock = counterMinimum;
    p->godownStock = godown;
    p->godownMinimumStock = godownMinimum;
    return p;
}

// The unit is part of the lookup by name, so a line for a product kept in another unit must pass
// it, as the "ml" lines of the pegs do.
BillItemRef lineOf(const std::string& id, const std::string& name, std::int64_t quantity,
                   std::string unit = "pcs") {
    BillItemFields fields;
    fields.productId = id;
    fields.productName = name;
    fields.unit = std::move(unit);
    fields.rate = 10;
    return BillItem::create(std::move(fields), quantity);
}

std::size_t indexOf(const RecordList<BillingProduct>& products, const std::string& id) {
    for (std::size_t i = 0; i < products.size(); ++i) {
        if (products[i]->id == id) {
            return i;
        }
    }
    // A function that returns a value cannot use a fatal assertion, so an unknown id is recorded
    // as a failure and the caller goes on with index 0.
    ADD_FAILURE() << "no product " << id;
    return 0;
}

// A draft comes back from its write as new lines of the same values.
void rewrite(BillDrafts& drafts, std::int64_t slot) {
    drafts.set(slot, BillDraft::fromStoredDraft(drafts.find(slot)->toStoredDraft(), true));
}

// One tally carried over a day of changes answers, after each, what the
// whole walk and the full alert list answer.
TEST(OpenBillStockTallyTest, CarriedFiguresMatchTheWholeWalkAfterEveryChange) {
    BillingStoreSnapshot snapshot;
    // Filler around the products the changes touch, so they sit in
    // different chunks of the list.
    for (int i = 0; i < 700; ++i) {
        // The remainders mix the cases: filler 0 has 0 at the counter against a minimum of 3,
        // filler 1 has 1 against none, and filler 10 has 3 against 3. The alert count therefore
        // starts from a varied catalogue and not from zero stock troubles.
        snapshot.products.push_back(stocked("f" + std::to_string(i), "Filler " + std::to_string(i),
                                            i % 7, i % 5 == 0 ? 3 : 0, i % 4, i % 9 == 0 ? 2 : 0));
    }
    snapshot.products.insert(snapshot.products.begin() + 100, stocked("tea", "Tea", 10, 5, 9, 8));
    snapshot.products.insert(snapshot.products.begin() + 400, stocked("milk", "Milk", 20, 0, 4, 3));
    auto bottle = std::make_shared<BillingProduct>(*stocked("bottle", "Rum Bottle", 3, 2));
    bottle->unit = "ml";
    bottle->packSize = 750;
    bottle->packUnit = "ml";
    snapshot.products.insert(snapshot.products.begin() + 600, bottle);
    auto peg = std::make_shared<BillingProduct>(*stocked("peg", "Rum Peg", 0, 0));
    peg->unit = "ml";
    peg->inventoryBehavior = BillingInventoryBehavior::recipe;
    // One peg takes 60 ml of the bottle, so the four pegs on draft 2 need 240 ml. No line names
    // the bottle itself; it is reached through this recipe alone, which makes it the case where a
    // product matters to a bill without being on it.
    peg->recipeComponents = {BillingRecipeComponent{"bottle", 60, "ml"}};
    snapshot.products.push_back(peg);
    auto kitchen = std::make_shared<BillingProduct>(*stocked("dosa", "Dosa", 1, 4));
    kitchen->kotEnabled = true;
    kitchen->kotType = "Kitchen";
    snapshot.products.push_back(kitchen);

    BillDrafts drafts;
    drafts.set(1, BillDraft(1));
    drafts.find(1)->addItem(lineOf("tea", "Tea", 2), "manual");
    drafts.set(2, BillDraft(2));
    drafts.find(2)->addItem(lineOf("milk", "Milk", 3), "manual");
    drafts.find(2)->addItem(lineOf("peg", "Rum Peg", 4, "ml"), "manual");
    drafts.find(2)->addItem(lineOf("f10", "Filler 10", 1), "manual");
    // A manual line found by name and unit.
    drafts.set(3, BillDraft(3));
    drafts.find(3)->addItem(lineOf("", "  filler 20", 2), "manual");

    // Both are kept from before the first change, because later steps put them back after the
    // drafts are cleared and the catalogue is emptied.
    const BillDrafts opened = drafts;
    const RecordList<BillingProduct> loaded = snapshot.products;

    // The same tally lives through all the steps, so anything it carries over wrongly from one
    // step shows up in a later one. A new tally per step would only test the first update.
    OpenBillStockTally tally;
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        // The update comes before the figures are read; the references are worked out anew from
        // the same state. Alerts are compared by number only, not by content.
        tally.update(snapshot, drafts);
        const PendingStockByProduct deduction = wholeDeduction(snapshot, drafts);
        const PendingStockByProduct transfer = wholeTransfer(snapshot, drafts);
        EXPECT_EQ(tally.pendingCounterDeduction(), deduction);
        EXPECT_EQ(tally.pendingTransfer(), transfer);
        EXPECT_EQ(tally.alertCount(), billingAlerts(snapshot, deduction, transfer).size());
    };
    // Records are shared and const, and `loaded` holds the same ones, so an edit is made on a copy
    // that takes the old place in the list. Changing a record in place would alter the kept
    // catalogue too.
    const auto replaceProduct = [&](const std::string& id,
                                    const std::function<void(BillingProduct&)>& edit) {
        const std::size_t at = indexOf(snapshot.products, id);
        auto changed = std::make_shared<BillingProduct>(*snapshot.products[at]);
        edit(*changed);
        snapshot.products[at] = std::move(changed);
    };

    // The steps build on each other and their order matters: the sale reads the tea added to draft
    // 1, the recipe step needs the pegs still on draft 2, and the deletion needs the tea line of
    // the transfer.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"first update", [] {}},
        {"line added to a draft",
         [&] {
             drafts.find(1)->addItem(lineOf("tea", "Tea", 4), "manual");
             rewrite(drafts, 1);
         }},
        {"line removed from a draft",
         [&] {
             drafts.find(2)->changeQuantity(0, -3);
             rewrite(drafts, 2);
         }},
        {"a product's stock changed",
         [&] { replaceProduct("milk", [](BillingProduct& p) { p.godownStock = 1; }); }},
        {"a bill saved",
         [&] {
             // The sale's stock leaves the counter; its open bill goes.
             for (const auto& [id, quantity] : wholeDeduction(snapshot, drafts)) {
                 // The deduction is read while draft 1 is still open. It holds 2 and then 4 of the
                 // tea, so the counter goes from 10 to 4; with the draft erased first, no tea
                 // would be found here and the stock would stay at 10.
                 if (id == "tea") {
                     replaceProduct(id, [q = quantity](BillingProduct& p) { p.counterStock -= q; });
                 }
             }
             drafts.erase(1);
         }},
        {"a product added",
         [&] {
             // Inserting at the front moves each product already listed by one place, so a
             // remembered position no longer points to the same product.
             snapshot.products.insert(snapshot.products.begin(), stocked("jam", "Jam", 1, 2));
             drafts.find(3)->addItem(lineOf("jam", "Jam", 1), "manual");
         }},
        {"a recipe's source edited and moved to the front",
         [&] {
             const std::size_t at = indexOf(snapshot.products, "bottle");
             auto edited = std::make_shared<BillingProduct>(*snapshot.products[at]);
             // The pegs' 240 ml are 0.32 of a 750 ml pack but four packs of 60 ml, so this edit
             // matters to a bill none of whose lines has changed. The move to the front changes
             // the order of the list in the same step.
             edited->packSize = 60;
             snapshot.products.erase(snapshot.products.begin() + static_cast<std::ptrdiff_t>(at));
             snapshot.products.insert(snapshot.products.begin(), std::move(edited));
         }},
        {"a transfer opened, by id and by name",
         [&] {
             drafts.set(0, BillDraft(0));
             drafts.find(0)->addItem(lineOf("tea", "Tea", 6), "manual");
             drafts.find(0)->addItem(lineOf("gone", "MILK ", 2), "manual");
             drafts.find(0)->addItem(lineOf("dosa", "Dosa", 2), "manual");
         }},
        {"a product on open bills deleted",
         [&] {
             // The transfer still has its line for 6 of the tea. With the id gone from the
             // catalogue only the name can find a product, which the later step that adds "tea2"
             // under the name "tea" puts to use.
             snapshot.products.erase(
                 snapshot.products.begin() +
                 static_cast<std::ptrdiff_t>(indexOf(snapshot.products, "tea")));
         }},
        {"a party deletion requested",
         [&] {
             // Neither products nor drafts change here, so only the alert count can move.
             auto request = std::make_shared<BillingPartyDeletionRequest>();
             request->partyName = "Ravi";
             snapshot.partyDeletionRequests.push_back(request);
         }},
        {"a product of the old name added back",
         [&] { snapshot.products.push_back(stocked("tea2", "tea", 1, 9, 0, 0)); }},
        {"the catalogue replaced by an import",
         [&] {
             RecordList<BillingProduct> imported;
             for (const auto& product : snapshot.products) {
                 auto copy = std::make_shared<BillingProduct>(*product);
                 // Ids and order stay the same while each record is a new object with one more at
                 // the counter, so nothing remembered about the old records holds.
                 copy->counterStock += 1;
                 imported.push_back(std::move(copy));
             }
             snapshot.products = imported;
         }},
        {"every open bill saved", [&] { drafts.clear(); }},
        {"bills opened again", [&] { drafts = opened; }},
        // The screen's tally starts on the empty store and then takes the
        // loaded one; a restore may shrink the catalogue the same way.
        {"every product gone", [&] { snapshot.products = RecordList<BillingProduct>{}; }},
        {"the catalogue loaded into the empty store", [&] { snapshot.products = loaded; }},
        {"a third of the catalogue left",
         [&] {
             RecordList<BillingProduct> kept;
             // Of the 705 products 235 stay. The bottle at index 600 is kept, while the tea at
             // 100, the milk at 400 and the peg at 703 go, so the list shrinks and loses products
             // that bills refer to.
             for (std::size_t i = 0; i < loaded.size(); i += 3) {
                 kept.push_back(loaded[i]);
             }
             snapshot.products = kept;
         }},
    };
    for (const auto& [step, change] : changes) {
        change();
        // Checked after each single change, so a failure names the step that caused it.
        check(step);
    }
}

// The catalogue's own alerts, counted apart while the store loads, are
// taken by the first update only for the very list they were counted on: a
// count of an older list (a product edited since) is walked anew.
TEST(OpenBillStockTallyTest, TakesAnAlertCountMadeApartOnlyForItsOwnList) {
    BillingStoreSnapshot snapshot;
    for (int i = 0; i < 300; ++i) {
        snapshot.products.push_back(stocked("f" + std::to_string(i), "Filler " + std::to_string(i),
                                            i % 6, i % 4 == 0 ? 3 : 0));
    }
    BillDrafts drafts;
    drafts.set(1, BillDraft(1));
    drafts.find(1)->addItem(lineOf("f8", "Filler 8", 2), "manual");
    const RecordList<BillingProduct> loaded = snapshot.products;
    RecordList<BillingProduct> edited = loaded;
    // Filler 1 had 1 at the counter and no minimum; here it has nothing against a minimum of 9 in
    // both places. The edit has to affect the alerts, or a count wrongly taken from this list
    // would go unnoticed.
    edited[1] = stocked("f1", "Filler 1", 0, 9, 0, 9);
    for (const auto& [name, counted] :
         std::vector<std::pair<const char*, RecordList<BillingProduct>>>{
             {"the list loaded", loaded}, {"an older list", edited}}) {
        SCOPED_TRACE(name);
        OpenBillStockTally tally;
        // Offered before the first update, which is when it can be taken. The expected number is
        // the same in both rounds, so the test shows that the count is right, not whether the
        // offered one was used.
        tally.offerProductAlerts(OpenBillStockTally::countProductAlerts(counted));
        tally.update(snapshot, drafts);
        EXPECT_EQ(tally.alertCount(), billingAlerts(snapshot, wholeDeduction(snapshot, drafts),
                                                    wholeTransfer(snapshot, drafts))
                                          .size());
    }
}

// The checkout's own plan of one bill against what the others hold reads
// only the products the lines name, and comes out as against all of them.
TEST(OpenBillStockTallyTest, PlansABillAsAgainstTheWholeCatalogue) {
    BillingStoreSnapshot snapshot;
    for (int i = 0; i < 600; ++i) {
        snapshot.products.push_back(
            stocked("f" + std::to_string(i), "Filler " + std::to_string(i), 5, 0));
    }
    auto peg = std::make_shared<BillingProduct>(*stocked("peg", "Peg", 0, 0));
    peg->unit = "ml";
    peg->inventoryBehavior = BillingInventoryBehavior::recipe;
    // The first source is written with blanks around its id and the second is not in the
    // catalogue. A plan that reads only some products must treat both as the plan over the whole
    // list does.
    peg->recipeComponents = {BillingRecipeComponent{" f7 ", 30, "pcs"},
                             BillingRecipeComponent{"missing", 1, "pcs"}};
    snapshot.products.push_back(peg);
    BillDrafts drafts;
    drafts.set(1, BillDraft(1));
    drafts.find(1)->addItem(lineOf("f3", "Filler 3", 4), "manual");
    drafts.set(2, BillDraft(2));
    drafts.find(2)->addItem(lineOf("f3", "Filler 3", 2), "manual");
    drafts.find(2)->addItem(lineOf("", "Filler 9", 1), "manual");
    drafts.find(2)->addItem(lineOf("peg", "Peg", 1, "ml"), "manual");

    OpenBillStockTally tally;
    tally.update(snapshot, drafts);
    // Bill 2 is left out of the reservations, or its own lines would be held against it. What
    // remains is the 4 of f3 on bill 1, which leaves 1 of the 5 in stock for the 2 that bill 2
    // wants.
    const BillingStockReservations reserved = tally.reservationsExcept(2);
    EXPECT_EQ(reserved, (BillingStockReservations{{"f3", 4}}));
    // Both plans get the same lines and reservations and differ only in the products they are
    // given, so a difference below means that a needed product was not read.
    const BillingInventoryPlan plan = tally.planSale(tally.saleLinesFor(*drafts.find(2)), reserved);
    const BillingInventoryPlan whole = BillingInventoryEngine::planSale(
        tally.saleLinesFor(*drafts.find(2)), snapshot.products, reserved);
    // The sizes are asserted first because the loop indexes both lists together.
    ASSERT_EQ(plan.requirements.size(), whole.requirements.size());
    for (std::size_t i = 0; i < plan.requirements.size(); ++i) {
        EXPECT_EQ(plan.requirements[i].productId, whole.requirements[i].productId);
        EXPECT_EQ(plan.requirements[i].requiredQuantity, whole.requirements[i].requiredQuantity);
        EXPECT_EQ(plan.requirements[i].availableQuantity, whole.requirements[i].availableQuantity);
    }
    EXPECT_EQ(plan.issues, whole.issues);
    // One plan for each line of bill 2: by id, by name alone and through the recipe.
    ASSERT_EQ(plan.linePlans.size(), 3u);
    for (std::size_t i = 0; i < plan.linePlans.size(); ++i) {
        EXPECT_EQ(plan.linePlans[i].deductions, whole.linePlans[i].deductions);
    }
}

}  // namespace
}  // namespace lumbrisk
