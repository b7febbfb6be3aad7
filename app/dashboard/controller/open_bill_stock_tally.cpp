/*
 * Keeps a running count of stock alerts as the stock would stand if the open bills and the
 * transfer went through. An update compares the new catalogue and drafts with those held, plans
 * the bill lines that changed, sums what they take per product and counts again just the products
 * whose figures moved. The first update, or one that replaces much of the catalogue, starts from
 * nothing. The product lookup must be current before lines are planned, and the count must match
 * the held pending figures before they are exchanged. The same lookup serves the sale lines,
 * reservations and plans built for a single bill.
 */
#include "dashboard/controller/open_bill_stock_tally.h"

#include <algorithm>
#include <utility>

#include "core/money.h"
#include "core/text.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "dashboard/core/sales_adjustment_rules.h"
#include "dashboard/core/slot_layout.h"
#include "rules/record_view.h"

namespace lumbrisk {
namespace {

// An id with no entry has nothing pending and reads as zero; find is used so that asking does not
// add an entry.
double pendingFigure(const PendingStockByProduct& pending, const std::string& id) {
    if (pending.empty()) {
        return 0.0;
    }
    const auto found = pending.find(id);
    return found == pending.end() ? 0.0 : found->second;
}

// Whether planning the stock of two lines reads the same of each.
bool plansAlike(const BillItem& a, const BillItem& b) {
    // Whatever the planning reads of a line must be compared here. A field left out would let a
    // line keep its old plan after that field changed.
    const BillItemFields& x = a.fields();
    const BillItemFields& y = b.fields();
    return a.quantity() == b.quantity() && x.productId == y.productId &&
           x.productName == y.productName && x.unit == y.unit &&
           x.stockSourceProductId == y.stockSourceProductId &&
           x.stockDeductionPerUnit == y.stockDeductionPerUnit &&
           x.stockDeductions == y.stockDeductions;
}

// Past this share of the catalogue changed, walking it anew is cheaper than
// taking the changes in one by one.
bool mostlyReplaced(std::size_t changes, std::size_t size) {
    // The floor of 64 rules small catalogues, the quarter large ones: with 100 products 65 changes
    // are needed, with 1000 products 251.
    return changes > 64 && changes > size / 4;
}

}  // namespace

// A line is affected through an id it looked up, found or not, or through its name-and-unit key.
// The key is filled when the id found no product, so a product that arrives later under that name
// and unit brings the line back for planning.
bool OpenBillStockTally::Changed::touches(const PlannedLine& line) const {
    if (!keys.empty() && !line.key.empty() && keys.contains(line.key)) {
        return true;
    }
    return !ids.empty() && std::any_of(line.ids.begin(), line.ids.end(),
                                       [this](const std::string& id) { return ids.contains(id); });
}

// The colon keeps pairs apart that would otherwise run together: slot 1, index 12 gives "1:12" and
// slot 11, index 2 gives "11:2".
std::string OpenBillStockTally::lineKey(std::int64_t slot, std::size_t index) {
    return std::to_string(slot) + ":" + std::to_string(index);
}

// _stockAlerts is a signed running sum. It is held at zero or above before the cast, since a
// negative value would turn into a huge unsigned one. Two deletion requests and five stock alerts
// give 7.
std::size_t OpenBillStockTally::alertCount() const {
    return _owners + static_cast<std::size_t>(std::max<std::int64_t>(_stockAlerts, 0));
}

// Counts with the pending figures now held, so its answer for a product can change once _retally
// has exchanged them.
std::size_t OpenBillStockTally::_alertsOf(const BillingProduct& product) const {
    return stockAlertsOf(product, pendingFigure(_deduction, product.id),
                         pendingFigure(_transfer, product.id))
        .count();
}

// Counts the catalogue with nothing pending and touches no state of the tally. The list is kept
// beside the count, so that _rebuild can tell whether the count belongs to the catalogue it is
// given.
std::shared_ptr<const OpenBillStockTally::ProductAlerts> OpenBillStockTally::countProductAlerts(
    RecordList<BillingProduct> products) {
    auto counted = std::make_shared<ProductAlerts>();
    for (const std::shared_ptr<const BillingProduct>& product : products) {
        if (product) {
            counted->count += static_cast<std::int64_t>(stockAlertsOf(*product, 0, 0).count());
        }
    }
    counted->products = std::move(products);
    return counted;
}

void OpenBillStockTally::_rebuild(const BillingStoreSnapshot& snapshot, const BillDrafts& drafts) {
    // Comes first because planning the bills and reading the transfer both look products up here.
    _lookup.reset(snapshot.products);
    _bills.clear();
    _billOrder.clear();
    _keysLookedUp = false;
    // Every product counted as if nothing were pending, then the products
    // the open bills and the transfer move counted again: the walk of the
    // catalogue looks nothing up.
    _deduction.clear();
    _transfer.clear();
    // The offered count is taken when it was made from this very list; otherwise the catalogue is
    // walked now. Either way it is a count with nothing pending, which fits the two maps just
    // cleared.
    _stockAlerts = _offeredAlerts && _offeredAlerts->products.sharesStorageWith(snapshot.products)
                       ? _offeredAlerts->count
                       : countProductAlerts(snapshot.products)->count;
    // An empty Changed is enough: _bills has been cleared, so every line is planned anew.
    _planBills(drafts, {});
    const BillDraft* transfer = drafts.find(SlotLayout::kTransferSlot);
    _transferItems = transfer ? transfer->items() : std::vector<BillItemRef>{};
    // Takes the count from nothing pending to the real figures. A product with no alert at full
    // stock and one after the bills raises it by one.
    _retally(_foldTakes(), _transferOf(_transferItems));
    _started = true;
}

// Wraps _update so that the offered count is dropped whichever of its early returns was taken.
void OpenBillStockTally::update(const BillingStoreSnapshot& snapshot, const BillDrafts& drafts) {
    _update(snapshot, drafts);
    // A count made for a catalogue still to come waits (the screen's tally
    // starts on the empty store); once one is in, it was taken or is stale.
    if (!snapshot.products.empty()) {
        _offeredAlerts.reset();
    }
}

void OpenBillStockTally::_update(const BillingStoreSnapshot& snapshot, const BillDrafts& drafts) {
    // Taken before any early return, so that a change in the requests alone still reaches
    // alertCount.
    _owners = snapshot.partyDeletionRequests.size();
    if (!_started) {
        _rebuild(snapshot, drafts);
        return;
    }
    Changed changed;
    bool productsChanged = false;
    // A list that shares its storage with the one held has the same records, and the whole
    // comparison is skipped.
    if (!snapshot.products.sharesStorageWith(_lookup.products())) {
        // The lengths alone may show that most records differ (the first
        // load after the empty store, a restore): no record-by-record
        // comparison to find that out.
        const std::size_t held = _lookup.products().size();
        const std::size_t size = snapshot.products.size();
        // The smaller length is taken from the larger, as the unsigned difference would wrap
        // otherwise. Going from 0 to 1000 products gives 1000, well past 250, and leads straight
        // to a rebuild.
        if (mostlyReplaced(size > held ? size - held : held - size, size)) {
            _rebuild(snapshot, drafts);
            return;
        }
        std::vector<std::shared_ptr<const BillingProduct>> removed;
        std::vector<std::shared_ptr<const BillingProduct>> added;
        snapshot.products.forEachDifference(
            _lookup.products(),
            [&](const std::shared_ptr<const BillingProduct>& p) { removed.push_back(p); },
            [&](const std::shared_ptr<const BillingProduct>& p) { added.push_back(p); });
        if (mostlyReplaced(removed.size() + added.size(), snapshot.products.size())) {
            _rebuild(snapshot, drafts);
            return;
        }
        // Out with the figures they were counted with, in with the same; the
        // pending figures they move follow below.
        for (const std::shared_ptr<const BillingProduct>& product : removed) {
            _stockAlerts -= static_cast<std::int64_t>(_alertsOf(*product));
        }
        for (const std::shared_ptr<const BillingProduct>& product : added) {
            _stockAlerts += static_cast<std::int64_t>(_alertsOf(*product));
        }
        // Both lists count: a line may have been planned by the name a product had before, or may
        // now match the name it has been given.
        for (const auto* list : {&removed, &added}) {
            for (const std::shared_ptr<const BillingProduct>& product : *list) {
                changed.ids.insert(product->id);
                // Building a key per product is worth it once some line has been looked up by key;
                // until then no planned line holds one to compare.
                if (_keysLookedUp) {
                    changed.keys.insert(
                        SalesAdjustmentRules::_productKey(product->name, product->unit));
                }
            }
        }
        productsChanged = !removed.empty() || !added.empty();
        // Must come before _planBills, _transferOf and _retally, which would otherwise find the
        // products of the previous catalogue.
        _lookup.apply(snapshot.products, removed, added);
    }

    const bool billsChanged = _planBills(drafts, changed);
    const BillDraft* transfer = drafts.find(SlotLayout::kTransferSlot);
    static const std::vector<BillItemRef> kNoItems;
    const std::vector<BillItemRef>& transferItems = transfer ? transfer->items() : kNoItems;
    // The same transfer lines can still give other figures after a product change, as a line may
    // now resolve to another product or to one whose stock is not managed.
    const bool transferChanged =
        transferItems != _transferItems || (productsChanged && !transferItems.empty());
    // No pending figure moved, and the alerts of replaced products have already been exchanged
    // above.
    if (!billsChanged && !transferChanged) {
        return;
    }
    // _retally expects both maps in full, so the side that did not change is passed on as a copy.
    PendingStockByProduct deduction = billsChanged ? _foldTakes() : _deduction;
    PendingStockByProduct moved = transferChanged ? _transferOf(transferItems) : _transfer;
    _transferItems = transferItems;
    _retally(std::move(deduction), std::move(moved));
}

// Expects _stockAlerts to be counted with the figures held in _deduction and _transfer, and leaves
// it counted with the new ones.
void OpenBillStockTally::_retally(PendingStockByProduct deduction, PendingStockByProduct transfer) {
    std::unordered_set<std::string> ids;
    // Ids are gathered from the old and the new maps alike: a product whose last line was removed
    // is missing from the new ones but must be counted back to nothing pending.
    for (const auto* map : {&_deduction, &deduction, &_transfer, &transfer}) {
        for (const auto& [id, quantity] : *map) {
            ids.insert(id);
        }
    }
    for (const std::string& id : ids) {
        const double oldDeduction = pendingFigure(_deduction, id);
        const double oldTransfer = pendingFigure(_transfer, id);
        const double newDeduction = pendingFigure(deduction, id);
        const double newTransfer = pendingFigure(transfer, id);
        if (oldDeduction == newDeduction && oldTransfer == newTransfer) {
            continue;
        }
        // Every record with the id is adjusted, since the walk of the catalogue counted each of
        // them even where an id occurs twice.
        for (const BillingProduct* product : _lookup.allWithId(id)) {
            _stockAlerts -= static_cast<std::int64_t>(
                stockAlertsOf(*product, oldDeduction, oldTransfer).count());
            _stockAlerts += static_cast<std::int64_t>(
                stockAlertsOf(*product, newDeduction, newTransfer).count());
        }
    }
    // Exchanged after the loop, which still reads the old figures.
    _deduction = std::move(deduction);
    _transfer = std::move(transfer);
}

// Replans the lines that need it and returns whether the summed takes may have changed: a line was
// planned, a bill grew, shrank or went away, or the order of the bills is another.
bool OpenBillStockTally::_planBills(const BillDrafts& drafts, const Changed& changed) {
    bool any = false;
    std::vector<std::int64_t> order;
    const bool productsChanged = !changed.ids.empty() || !changed.keys.empty();
    for (const auto& [slot, draft] : drafts) {
        // The transfer has its own sum in _transferOf, and a purchase brings stock in rather than
        // taking it out.
        if (slot == SlotLayout::kTransferSlot || slot == SlotLayout::kPurchaseSlot ||
            draft.items().empty()) {
            continue;
        }
        order.push_back(slot);
        // A slot seen for the first time gets an empty list here, which differs in length from its
        // items and so has every line planned.
        std::vector<PlannedLine>& lines = _bills[slot];
        const std::vector<BillItemRef>& items = draft.items();
        // A written draft comes back as new lines: a line keeps its plan
        // while what the plan reads of it is the same and no product the
        // plan looked at changed.
        const auto keeps = [&](const PlannedLine& line, const BillItemRef& item) {
            return (line.item == item || plansAlike(*line.item, *item)) &&
                   !(productsChanged && changed.touches(line));
        };
        // The quick pass for an untouched bill: the same item references and no changed product
        // behind them, so nothing is allocated or copied.
        bool same = lines.size() == items.size();
        for (std::size_t i = 0; same && i < items.size(); ++i) {
            same = lines[i].item == items[i] && !(productsChanged && changed.touches(lines[i]));
        }
        if (same) {
            continue;
        }
        std::vector<PlannedLine> next;
        next.reserve(items.size());
        // A shorter bill can keep every remaining plan and still take less. From three lines to
        // two, nothing is planned again, yet the sum has changed.
        bool moved = lines.size() != items.size();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i < lines.size() && keeps(lines[i], items[i])) {
                // The kept plan takes over the new reference, so the quick pass recognises the
                // line on the next update.
                lines[i].item = items[i];
                next.push_back(std::move(lines[i]));
            } else {
                next.push_back(_planLine(slot, i, items[i]));
                moved = true;
            }
        }
        lines = std::move(next);
        any = any || moved;
    }
    // Drops bills that were closed, emptied or otherwise not collected in order; their takes must
    // leave the sum.
    for (auto it = _bills.begin(); it != _bills.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            it = _bills.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    // The order matters because _foldTakes rounds after each addition. Each slot listed here has
    // an entry in _bills, which the at() in _foldTakes relies on.
    if (order != _billOrder) {
        _billOrder = std::move(order);
        any = true;
    }
    return any;
}

// Finds the product by id, then by name and unit. What was looked up is reported through ids and
// key even when no line comes back, so that a later change to the catalogue can bring the line
// back for planning.
std::optional<BillingInventorySaleLine> OpenBillStockTally::_saleLine(std::int64_t slot,
                                                                      std::size_t index,
                                                                      const BillItem& item,
                                                                      std::vector<std::string>& ids,
                                                                      std::string& key) {
    ids.push_back(item.productId());
    const BillingProduct* product = _lookup.byId(item.productId());
    if (!product) {
        key = SalesAdjustmentRules::_productKey(item.productName(), item.unit());
        // From now on _update must also collect the keys of changed products, or this line would
        // miss a product that comes to match it.
        _keysLookedUp = true;
        product = _lookup.byKey(key);
    }
    if (!product) {
        return std::nullopt;
    }
    // The deduction helpers look up the line's source, the product's source
    // and the product itself; a map of just those answers them as the full
    // one would.
    DashboardProductsById near;
    for (const std::string& id :
         {item.fields().stockSourceProductId, product->stockSourceProductId, product->id}) {
        ids.push_back(id);
        if (const BillingProduct* found = _lookup.byId(id)) {
            near.emplace(id, found);
        }
    }
    return BillingInventorySaleLine{
        lineKey(slot, index), *product, static_cast<double>(item.quantity()),
        DashboardCheckout::_draftFrozenDeductions(item, *product, near)};
}

// Adds to the caller's ids and then looks up the whole list, including what _saleLine put there.
// Unknown ids are skipped, and a product reached by several ids is listed once.
std::vector<const BillingProduct*> OpenBillStockTally::_productsFor(
    const std::vector<BillingInventorySaleLine>& lines, std::vector<std::string>& ids) {
    // Every id the planner may look a product up by: the frozen sources,
    // the recipe's (or the older single source's) ingredients, the product.
    for (const BillingInventorySaleLine& line : lines) {
        const BillingProduct& product = line.product;
        ids.push_back(product.id);
        for (const BillingFrozenStockDeduction& frozen : line.frozenDeductions) {
            ids.push_back(frozen.sourceProductId);
        }
        for (const BillingRecipeComponent& component : product.recipeComponents) {
            ids.push_back(trim(component.sourceProductId));
        }
        ids.push_back(trim(product.stockSourceProductId));
    }
    std::vector<const BillingProduct*> products;
    for (const std::string& id : ids) {
        const BillingProduct* found = _lookup.byId(id);
        if (found && std::find(products.begin(), products.end(), found) == products.end()) {
            products.push_back(found);
        }
    }
    return products;
}

// Plans the line by itself, with no regard to other bills, so its result stays valid when they
// change. A line without a product, or with issues in its plan, takes nothing but keeps its ids
// and key for later updates.
OpenBillStockTally::PlannedLine OpenBillStockTally::_planLine(std::int64_t slot, std::size_t index,
                                                              const BillItemRef& item) {
    PlannedLine planned{item, {}, {}, {}};
    std::optional<BillingInventorySaleLine> line =
        _saleLine(slot, index, *item, planned.ids, planned.key);
    if (!line) {
        return planned;
    }
    const std::vector<BillingInventorySaleLine> lines{std::move(*line)};
    const std::vector<const BillingProduct*> products = _productsFor(lines, planned.ids);
    const BillingInventoryPlan plan = BillingInventoryEngine::planSale(lines, products);
    const BillingInventoryLinePlan& linePlan = plan.linePlans.front();
    if (!linePlan.issues.empty()) {
        return planned;
    }
    for (const BillingFrozenStockDeduction& deduction : linePlan.deductions) {
        // Stock per sale unit times the quantity sold: 0.25 per unit and 3 units come to 0.75
        // taken from the source.
        planned.takes.emplace_back(deduction.sourceProductId,
                                   r6(deduction.stockQuantityPerSaleUnit * lines.front().quantity));
    }
    return planned;
}

PendingStockByProduct OpenBillStockTally::_foldTakes(std::optional<std::int64_t> skipped) const {
    // As the planner sums one source over the lines in order.
    PendingStockByProduct pending;
    for (const std::int64_t slot : _billOrder) {
        // An empty optional equals no slot, so every bill is then summed.
        if (slot == skipped) {
            continue;
        }
        for (const PlannedLine& line : _bills.at(slot)) {
            for (const auto& [id, quantity] : line.takes) {
                double& sum = pending[id];
                sum = r6(sum + quantity);
            }
        }
    }
    return pending;
}

// Leaves out the given bill, so that it is not weighed against its own lines. The figures are
// those of the last update.
BillingStockReservations OpenBillStockTally::reservationsExcept(std::int64_t slot) const {
    const PendingStockByProduct pending = _foldTakes(slot);
    return BillingStockReservations(pending.begin(), pending.end());
}

PendingStockByProduct OpenBillStockTally::_transferOf(const std::vector<BillItemRef>& items) {
    PendingStockByProduct pending;
    for (const BillItemRef& item : items) {
        const BillingProduct* product = _lookup.byId(item->productId());
        if (!product) {
            // _keysLookedUp need not be set here: any product change has a filled transfer worked
            // out again in full.
            product =
                _lookup.byKey(SalesAdjustmentRules::_productKey(item->productName(), item->unit()));
        }
        if (!product || !DashboardStockUnits::_isStockManagedProduct(*product)) {
            continue;
        }
        // Filed under the id of the product found, which can differ from the line's own when it
        // was matched by name. Two lines of 4 and 6 for one product give 10.
        pending[product->id] += static_cast<double>(item->quantity());
    }
    return pending;
}

// Lines whose product is not found are left out, so the result can be shorter than the draft; each
// line's key still carries its index in the draft. The ids and key gathered are dropped, as no
// plan is kept here.
std::vector<BillingInventorySaleLine> OpenBillStockTally::saleLinesFor(const BillDraft& draft) {
    std::vector<BillingInventorySaleLine> lines;
    std::vector<std::string> ids;
    std::string key;
    const auto& items = draft.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (auto line = _saleLine(draft.slotNumber(), i, *items[i], ids, key)) {
            lines.push_back(std::move(*line));
        }
    }
    return lines;
}

// Plans all the lines together, so that lines drawing on one source are seen side by side, against
// the reservations passed in. Products come from the lookup as the last update left it.
BillingInventoryPlan OpenBillStockTally::planSale(
    const std::vector<BillingInventorySaleLine>& lines,
    const BillingStockReservations& reservations) {
    std::vector<std::string> ids;
    const std::vector<const BillingProduct*> products = _productsFor(lines, ids);
    return BillingInventoryEngine::planSale(lines, products, reservations);
}

}  // namespace lumbrisk
