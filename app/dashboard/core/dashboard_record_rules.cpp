/*
 * Works out what purchases, godown-to-counter transfers and purchase returns do to the product
 * list, and which stock movements go with them. Each function reads its arguments and returns new
 * values, so saving the results is left to the caller. Stock changes and movements are built
 * separately from the same record, and both are needed for stock and history to agree. A transfer
 * is first built and checked from draft lines, and a return has its own shortage check, which the
 * stock change does not repeat. The remaining rules label purchases, spot repeated supplier
 * payments and list borrowers who still owe.
 */
#include "dashboard/core/dashboard_record_rules.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/dashboard_helpers.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// Summed quantities per product id, in order of first appearance.
class QuantityByProduct {
public:
    // The map holds each id's index in the entry list. The list's size, read before the append, is
    // the index a new entry will get, and try_emplace leaves a known id's index alone.
    void add(const std::string& productId, double quantity) {
        const auto [at, added] = _positions.try_emplace(productId, _entries.size());
        if (added) {
            _entries.emplace_back(productId, 0.0);
        }
        _entries[at->second].second += quantity;
    }
    // An absent product reads as 0, just like one whose quantities sum to 0; use contains where
    // the two must be told apart.
    double valueOr0(const std::string& productId) const {
        const auto found = _positions.find(productId);
        return found == _positions.end() ? 0.0 : _entries[found->second].second;
    }
    bool contains(const std::string& productId) const { return _positions.count(productId) > 0; }

private:
    std::unordered_map<std::string, std::size_t> _positions;
    std::vector<std::pair<std::string, double>> _entries;
};

// Copies `products` with each product for which `change` answers a new
// value replaced in place; untouched products keep their records.
template <typename Change>
RecordList<BillingProduct> replacedProducts(const RecordList<BillingProduct>& products,
                                            Change change) {
    // Copies the list, then swaps in a new record at each changed position. The stored records are
    // const and may be shared, so they are replaced and not edited.
    RecordList<BillingProduct> out = products;
    std::size_t index = 0;
    for (const auto& product : products) {
        if (product) {
            if (std::optional<BillingProduct> changed = change(*product)) {
                out[index] = std::make_shared<const BillingProduct>(std::move(*changed));
            }
        }
        // Advances for empty entries too, otherwise later replacements would land on the wrong
        // product.
        ++index;
    }
    return out;
}

// The pointer is borrowed from the list and lasts only as long as its record does. The first match
// wins, and null means no product has the id.
const BillingProduct* productWithId(const RecordList<BillingProduct>& products,
                                    std::string_view id) {
    for (const auto& product : products) {
        if (product && product->id == id) {
            return product.get();
        }
    }
    return nullptr;
}

// Only the name is trimmed and lower-cased; the unit is used as it stands. " Tea " in "pcs" gives
// "tea|pcs".
std::string gtcNameKey(std::string_view name, std::string_view unit) {
    return toLower(trim(name)) + "|" + std::string(unit);
}

}  // namespace

// ---- Purchases

std::string DashboardRecordRules::_purchasePaymentLabel(const BillingPurchase& purchase) {
    if (purchase.paymentMode == "credit") {
        // Tested before the paid amount, so a settled credit purchase is not labelled "Part
        // credit".
        if (purchase.dueAmount() <= 0) {
            return "Credit paid";
        }
        return purchase.paidAmount > 0 ? "Part credit" : "Credit";
    }
    return purchase.paymentMode == "upi" ? "UPI" : "Cash";
}

RecordList<BillingProduct> DashboardRecordRules::_productsAfterPurchase(
    const RecordList<BillingProduct>& products, const BillingPurchase& purchase) {
    return replacedProducts(products, [&](const BillingProduct& stored) {
        // Stays empty when no line names the product, which tells replacedProducts to keep the
        // stored record.
        std::optional<BillingProduct> next;
        for (const BillingPurchaseItem& line : purchase.items) {
            if (line.productId != stored.id) {
                continue;
            }
            // Starts from the result of an earlier line for the same product, so lines of 5 and 3
            // add 8 in total. The purchase price is that of the last such line.
            BillingProduct product = next.value_or(stored);
            // The unit cost spreads the line's inventory cost over its quantity: 120 for 10 units
            // gives 12. A quantity of zero or less would make the division meaningless, so the
            // line's rate is used instead.
            product.purchasePrice =
                line.quantity > 0 ? line.inventoryCost() / line.quantity : line.rate;
            if (purchase.stockLocation == "counter") {
                product.counterStock += line.quantity;
            } else if (purchase.stockLocation == "godown") {
                product.godownStock += line.quantity;
            }
            next = std::move(product);
        }
        return next;
    });
}

std::vector<BillingStockMovement> DashboardRecordRules::_purchaseStockMovements(
    const BillingPurchase& purchase, const RecordList<BillingProduct>& products,
    const NewId& newId) {
    std::vector<BillingStockMovement> movements;
    movements.reserve(purchase.items.size());
    for (const BillingPurchaseItem& line : purchase.items) {
        // The product is looked up only for its unit, with the line's own unit as fallback.
        // _productsAfterPurchase leaves units alone, so the list from before or after the purchase
        // serves equally well.
        const BillingProduct* product = productWithId(products, line.productId);
        BillingStockMovement movement;
        movement.id = newId();
        movement.date = purchase.date;
        movement.productId = line.productId;
        movement.productName = line.productName;
        movement.unit = product ? product->unit : line.unit;
        movement.quantity = line.quantity;
        movement.fromLocation = "purchase";
        movement.toLocation = purchase.stockLocation;
        movement.reason = "Purchase #" + purchase.id;
        movements.push_back(std::move(movement));
    }
    return movements;
}

// ---- Godown-to-counter transfers

std::variant<BillingGtcTransfer, std::string> DashboardRecordRules::_buildGtcTransfer(
    std::string id, Timestamp date, const std::vector<BillingBillItem>& lines,
    const RecordList<BillingProduct>& products) {
    if (lines.empty()) {
        return std::string("Add at least one GTC item first.");
    }
    // Both maps borrow pointers from the product list and are used only within this call.
    std::unordered_map<std::string, const BillingProduct*> byId;
    std::unordered_map<std::string, const BillingProduct*> byName;
    for (const auto& product : products) {
        if (!product) {
            continue;
        }
        // With duplicates the two maps differ: the first product with an id is kept, while the
        // last one with the same name and unit replaces earlier ones.
        byId.try_emplace(product->id, product.get());
        byName[gtcNameKey(product->name, product->unit)] = product.get();
    }
    BillingGtcTransfer transfer;
    transfer.id = std::move(id);
    transfer.date = date;
    for (const BillingBillItem& line : lines) {
        const BillingProduct* product = nullptr;
        // The id decides when it is known; name and unit are tried only when it is not.
        if (const auto found = byId.find(line.productId); found != byId.end()) {
            product = found->second;
        } else if (const auto named = byName.find(gtcNameKey(line.productName, line.unit));
                   named != byName.end()) {
            product = named->second;
        }
        // One line that cannot be resolved or moved refuses the whole draft, and the items
        // gathered so far are dropped with it.
        if (!product) {
            return "GTC item \"" + line.productName + "\" is not a product.";
        }
        if (product->inventoryBehavior != BillingInventoryBehavior::tracked ||
            product->stockMode == "loose" || BillingDashboardKit::_isKitchenKotProduct(*product)) {
            return "Use stock product for GTC: " + product->name + ".";
        }
        // Id, name and unit come from the product found, not the line. A line matched by name thus
        // carries the real product id, which _productsAfterGtc needs to find the stock.
        BillingGtcItem item;
        item.productId = product->id;
        item.productName = product->name;
        item.unit = product->unit;
        item.quantity = line.quantity;
        transfer.items.push_back(std::move(item));
    }
    return transfer;
}

RecordList<BillingProduct> DashboardRecordRules::_productsAfterGtc(
    const RecordList<BillingProduct>& products, const BillingGtcTransfer& transfer) {
    // Quantities are summed first because each stored product is visited once, while several items
    // may name it.
    QuantityByProduct moved;
    for (const BillingGtcItem& item : transfer.items) {
        moved.add(item.productId, item.quantity);
    }
    return replacedProducts(products, [&](const BillingProduct& stored) {
        std::optional<BillingProduct> next;
        if (moved.contains(stored.id)) {
            // The same amount leaves one place and enters the other, so total stock is kept:
            // godown 10 and counter 2 become 6 and 6 when 4 move.
            const double quantity = moved.valueOr0(stored.id);
            next = stored;
            next->godownStock -= quantity;
            next->counterStock += quantity;
        }
        return next;
    });
}

// Items are not summed here: two items for one product give two movements, whose quantities add up
// to the single stock change made by _productsAfterGtc.
std::vector<BillingStockMovement> DashboardRecordRules::_gtcStockMovements(
    const BillingGtcTransfer& transfer, const NewId& newId) {
    std::vector<BillingStockMovement> movements;
    movements.reserve(transfer.items.size());
    for (const BillingGtcItem& item : transfer.items) {
        BillingStockMovement movement;
        movement.id = newId();
        movement.date = transfer.date;
        movement.productId = item.productId;
        movement.productName = item.productName;
        movement.unit = item.unit;
        movement.quantity = item.quantity;
        movement.fromLocation = "godown";
        movement.toLocation = "counter";
        movement.reason = "GTC #" + transfer.id;
        movements.push_back(std::move(movement));
    }
    return movements;
}

// Pass the products as they were before the transfer is applied. Opening is the current godown
// stock and closing is that less the moved amount, so 10 with 4 moved prints 10, 4 and 6; a list
// already updated would have the 4 taken off twice.
std::vector<BillingGtcStockPrintRow> DashboardRecordRules::_gtcStockPrintRows(
    const BillingGtcTransfer& transfer, const RecordList<BillingProduct>& products) {
    struct Group {
        std::string productId;
        std::string name;
        std::string unit;
        double quantity = 0;
    };
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> positions;
    for (const BillingGtcItem& item : transfer.items) {
        const auto [at, added] = positions.try_emplace(item.productId, groups.size());
        if (added) {
            groups.push_back(Group{item.productId, "", "", 0});
        }
        Group& group = groups[at->second];
        // Later items overwrite name and unit, but these are printed only when the product is not
        // in the list.
        group.name = item.productName;
        group.unit = item.unit;
        group.quantity += item.quantity;
    }
    std::vector<BillingGtcStockPrintRow> rows;
    rows.reserve(groups.size());
    for (const Group& group : groups) {
        BillingGtcStockPrintRow row;
        if (const BillingProduct* product = productWithId(products, group.productId)) {
            row.productName = product->name;
            row.unit = DashboardProducts::_stockPrintUnit(*product);
            row.godownOpening =
                DashboardProducts::_formatProductStockQty(*product, product->godownStock);
            row.outgoing = DashboardProducts::_formatProductStockQty(*product, group.quantity);
            row.godownClosing = DashboardProducts::_formatProductStockQty(
                *product, product->godownStock - group.quantity);
        } else {
            // Without a product there is no stock to figure from, so opening and closing show a
            // dash and only the moved quantity is printed.
            row.productName = group.name;
            row.unit = group.unit;
            row.godownOpening = "-";
            row.outgoing = formatStockQty(group.quantity);
            row.godownClosing = "-";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- Purchase returns

std::optional<std::string> DashboardRecordRules::_purchaseReturnStockShortage(
    const BillingPurchaseReturn& purchaseReturn, const RecordList<BillingProduct>& products) {
    if (purchaseReturn.stockLocation == "purchase") {
        return std::nullopt;
    }
    // Lines for one product must be tested together: two lines of 3 each fit a stock of 5 on their
    // own, but their sum of 6 does not.
    QuantityByProduct returned;
    for (const BillingPurchaseReturnItem& item : purchaseReturn.items) {
        returned.add(item.productId, item.quantity);
    }
    // Walking the products means the first short one in list order is reported, and returned items
    // whose product is not in the list are not tested.
    for (const auto& product : products) {
        if (!product) {
            continue;
        }
        const double quantity = returned.valueOr0(product->id);
        // Written as a negation so that a quantity that is not a number is skipped as well as zero
        // and negative ones.
        if (!(quantity > 0)) {
            continue;
        }
        // Any location but "counter" reads the godown, the same choice
        // _productsAfterPurchaseReturn makes; the two must stay in step.
        const double available = purchaseReturn.stockLocation == "counter" ? product->counterStock
                                                                           : product->godownStock;
        // The tolerance absorbs floating-point error: returning 0.1 and 0.2 sums to slightly more
        // than 0.3, yet must pass against a stock of 0.3.
        if (quantity > available + kPurchaseReturnStockTolerance) {
            return product->name + " has only " + formatStockQty(available) +
                   " stock available for return.";
        }
    }
    return std::nullopt;
}

RecordList<BillingProduct> DashboardRecordRules::_productsAfterPurchaseReturn(
    const RecordList<BillingProduct>& products, const BillingPurchaseReturn& purchaseReturn) {
    if (purchaseReturn.stockLocation == "purchase") {
        return products;
    }
    QuantityByProduct returned;
    for (const BillingPurchaseReturnItem& item : purchaseReturn.items) {
        returned.add(item.productId, item.quantity);
    }
    const bool counter = purchaseReturn.stockLocation == "counter";
    return replacedProducts(products, [&](const BillingProduct& stored) {
        std::optional<BillingProduct> next;
        const double quantity = returned.valueOr0(stored.id);
        // The same test as in the shortage check, so the amounts taken off are the ones checked
        // there. Stock on hand is not tested again here; call _purchaseReturnStockShortage on the
        // same products first if stock must not fall short.
        if (quantity > 0) {
            next = stored;
            (counter ? next->counterStock : next->godownStock) -= quantity;
        }
        return next;
    });
}

std::vector<BillingStockMovement> DashboardRecordRules::_purchaseReturnStockMovements(
    const BillingPurchaseReturn& purchaseReturn, const NewId& newId) {
    std::vector<BillingStockMovement> movements;
    // Goods that never entered either stock do not move out of one.
    if (purchaseReturn.stockLocation == "purchase") {
        return movements;
    }
    movements.reserve(purchaseReturn.items.size());
    for (const BillingPurchaseReturnItem& item : purchaseReturn.items) {
        BillingStockMovement movement;
        movement.id = newId();
        movement.date = purchaseReturn.date;
        movement.productId = item.productId;
        movement.productName = item.productName;
        movement.unit = item.unit;
        movement.quantity = item.quantity;
        // The location is recorded as given, even where a value other than "counter" is handled as
        // the godown in the stock change.
        movement.fromLocation = purchaseReturn.stockLocation;
        movement.toLocation = "purchase";
        movement.reason = "Purchase return #" + purchaseReturn.id;
        movements.push_back(std::move(movement));
    }
    return movements;
}

// ---- Supplier payments and collections

bool DashboardRecordRules::_sameSupplierPaymentSubmission(const BillingSupplierPayment& stored,
                                                          const BillingSupplierPayment& incoming) {
    // Amounts must be exactly equal, with no tolerance. The allocation counts are compared on the
    // raw lists, before repeated purchase ids are merged.
    if (stored.supplierId != incoming.supplierId || stored.amount != incoming.amount ||
        stored.paymentMode != incoming.paymentMode || stored.note != incoming.note ||
        stored.invoiceAllocations.size() != incoming.invoiceAllocations.size()) {
        return false;
    }
    // As JSON objects: a repeated purchase id takes its last amount.
    std::unordered_map<std::string, double> amounts;
    for (const auto& [purchaseId, amount] : incoming.invoiceAllocations) {
        amounts[purchaseId] = amount;
    }
    std::unordered_map<std::string, double> storedAmounts;
    for (const auto& [purchaseId, amount] : stored.invoiceAllocations) {
        storedAmounts[purchaseId] = amount;
    }
    // Lookup goes by purchase id, so the order of the allocations does not matter; a stored id
    // that is absent or has another amount makes the entries differ.
    return std::all_of(storedAmounts.begin(), storedAmounts.end(), [&](const auto& entry) {
        const auto found = amounts.find(entry.first);
        return found != amounts.end() && found->second == entry.second;
    });
}

std::vector<BorrowerCollectionOption> DashboardRecordRules::_collectableBorrowers(
    const RecordView<BillingParty>& parties, const BillingDashboardIndex& index) {
    std::vector<BorrowerCollectionOption> options;
    for (const BillingParty& party : parties) {
        if (party.type != "borrower") {
            continue;
        }
        // The amount comes from the index, so the list is only as current as the index passed in.
        // Borrowers at zero or below are skipped, leaving nothing to collect from them.
        const double outstanding = index.borrowerOutstandingFor(party);
        if (outstanding > 0) {
            // The option holds its own copy of the party, so it stays valid after the view is
            // gone.
            options.push_back(BorrowerCollectionOption{party, outstanding});
        }
    }
    // The comparison must stay strict, as sorting requires. Amounts of 300, 500 and 300 come out
    // as 500, then the two 300s in their original order.
    std::stable_sort(options.begin(), options.end(),
                     [](const auto& a, const auto& b) { return a.outstanding > b.outstanding; });
    return options;
}

}  // namespace lumbrisk
