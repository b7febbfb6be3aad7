#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "billing/core/bill_draft.h"
#include "dashboard/core/carried_product_lookup.h"
#include "dashboard/core/dashboard_alerts.h"
#include "rules/billing_inventory_engine.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// What the open bills and the open transfer will move once they are saved,
// and the count of the alerts button, carried from one state of the store
// and the open bills to the next. Each line of an open bill is planned once
// and kept until the line or a product its plan looked at changes; the
// alert count moves by the products whose stock or pending figures moved.
// So a scan into a bill, a saved bill or an edited product costs those
// lines and products, not the catalogue; only the first update (and one
// after most products were replaced) walks every product.
//
// The figures are those of planning all open bills together against all
// products (BillingInventoryEngine::planSale) and of counting the full
// alert list (billingAlerts): each line's plan reads only the products it
// names, and the sums add the lines in the same order.
class OpenBillStockTally {
public:
    // Brings the tally to `snapshot` (its products and party deletion
    // requests) and `drafts` (the open bills by slot).
    void update(const BillingStoreSnapshot& snapshot, const BillDrafts& drafts);
    // The id index of products still to come, made apart (see
    // CarriedProductLookup::offerIds).
    void offerProductIds(std::shared_ptr<const CarriedProductLookup::PreparedIds> prepared) {
        _lookup.offerIds(std::move(prepared));
    }
    // The alerts of a product list with nothing pending, counted apart (on a
    // worker while the store loads): the update that takes a catalogue in
    // walks none when its products are that very list. Held until a
    // catalogue is in.
    struct ProductAlerts {
        RecordList<BillingProduct> products;
        std::int64_t count = 0;
    };
    static std::shared_ptr<const ProductAlerts> countProductAlerts(
        RecordList<BillingProduct> products);
    void offerProductAlerts(std::shared_ptr<const ProductAlerts> counted) {
        _offeredAlerts = std::move(counted);
    }

    // As of the last update.
    std::size_t alertCount() const;
    // Source product id -> what the open bills (every customer slot) take
    // from counter stock.
    const PendingStockByProduct& pendingCounterDeduction() const { return _deduction; }
    // Product id -> what the open transfer (slot 0) moves to the counter.
    const PendingStockByProduct& pendingTransfer() const { return _transfer; }
    // What the open bills of every customer slot but `slot` take.
    BillingStockReservations reservationsExcept(std::int64_t slot) const;

    // The planner's line for each line of `draft` whose product is still in
    // the store (by id, else by name and unit), keyed by lineKey.
    std::vector<BillingInventorySaleLine> saleLinesFor(const BillDraft& draft);
    // "slot:index".
    static std::string lineKey(std::int64_t slot, std::size_t index);
    // planSale of `lines` against the products held.
    BillingInventoryPlan planSale(const std::vector<BillingInventorySaleLine>& lines,
                                  const BillingStockReservations& reservations);

private:
    // One line of an open bill with what its plan takes.
    struct PlannedLine {
        BillItemRef item;
        // Source product id -> stock units, in the plan's order; empty when
        // the line's product is gone or its plan has an issue.
        std::vector<std::pair<std::string, double>> takes;
        // Every product id and name-and-unit key its plan looked up.
        std::vector<std::string> ids;
        std::string key;
    };
    struct Changed {
        std::unordered_set<std::string> ids;
        std::unordered_set<std::string> keys;
        bool touches(const PlannedLine& line) const;
    };

    void _update(const BillingStoreSnapshot& snapshot, const BillDrafts& drafts);
    void _rebuild(const BillingStoreSnapshot& snapshot, const BillDrafts& drafts);
    // Planned lines for every open bill; true when any bill's takes changed.
    bool _planBills(const BillDrafts& drafts, const Changed& changed);
    PlannedLine _planLine(std::int64_t slot, std::size_t index, const BillItemRef& item);
    // The planner's line for one draft line; none when its product is gone.
    // Notes the ids and key it looked up.
    std::optional<BillingInventorySaleLine> _saleLine(std::int64_t slot, std::size_t index,
                                                      const BillItem& item,
                                                      std::vector<std::string>& ids,
                                                      std::string& key);
    // The products the planner may look up for `lines`, once each.
    std::vector<const BillingProduct*> _productsFor(
        const std::vector<BillingInventorySaleLine>& lines, std::vector<std::string>& ids);
    // The takes of the open bills summed per source, leaving out `skipped`.
    PendingStockByProduct _foldTakes(std::optional<std::int64_t> skipped = std::nullopt) const;
    PendingStockByProduct _transferOf(const std::vector<BillItemRef>& items);
    // Moves the count by the products whose pending figures differ between
    // the maps held and the new ones, then holds the new ones.
    void _retally(PendingStockByProduct deduction, PendingStockByProduct transfer);
    std::size_t _alertsOf(const BillingProduct& product) const;

    bool _started = false;
    CarriedProductLookup _lookup;
    std::unordered_map<std::int64_t, std::vector<PlannedLine>> _bills;
    std::vector<std::int64_t> _billOrder;  // the customer slots with lines, in the drafts' order
    bool _keysLookedUp = false;            // some line looked a product up by name and unit
    std::vector<BillItemRef> _transferItems;
    PendingStockByProduct _deduction;
    PendingStockByProduct _transfer;
    std::size_t _owners = 0;
    std::int64_t _stockAlerts = 0;
    std::shared_ptr<const ProductAlerts> _offeredAlerts;
};

}  // namespace lumbrisk
