/*
 * Turns a store snapshot and the stock that open work will move into one sorted list of alerts,
 * and words the short texts that go with it. billingAlerts looks up a product's two pending
 * amounts, lets stockAlertsOf decide which stocks are low, then works out the same figures again
 * to print them. The formula therefore stands in two places, and a change to one must be made in
 * the other, or an alert would show a figure that did not raise it. Nothing is kept between calls.
 */
#include "dashboard/core/dashboard_alerts.h"

#include <algorithm>

#include "dashboard/core/dashboard_stock_units.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {
namespace {

// A product without an entry has nothing pending and counts as 0. The lookup uses find because the
// map is const and operator[] would have to insert.
double pendingOf(const PendingStockByProduct& pending, const std::string& id) {
    const auto found = pending.find(id);
    return found == pending.end() ? 0.0 : found->second;
}

}  // namespace

StockAlertFlags stockAlertsOf(const BillingProduct& product, double pendingCounterDeduction,
                              double pendingTransfer) {
    StockAlertFlags flags;
    // Both flags start false, so leaving here raises nothing whatever the stock and minimum fields
    // hold.
    if (!DashboardStockUnits::_isStockManagedProduct(product)) {
        return flags;
    }
    // The transfer counts on both sides. With counter 4, deduction 3 and transfer 2 the counter
    // stands at 3, and a godown of 10 falls to 8. Against minimums of 5 and 8 only the counter
    // flag is set, since a stock equal to its minimum is not low.
    const double counter = product.counterStock - pendingCounterDeduction + pendingTransfer;
    flags.counter = product.counterMinimumStock > 0 && counter < product.counterMinimumStock;
    const double godown = product.godownStock - pendingTransfer;
    flags.godown = product.godownMinimumStock > 0 && godown < product.godownMinimumStock;
    return flags;
}

std::vector<BillingAlert> billingAlerts(const BillingStoreSnapshot& snapshot,
                                        const PendingStockByProduct& pendingCounterDeduction,
                                        const PendingStockByProduct& pendingTransfer) {
    std::vector<BillingAlert> alerts;
    for (const auto& held : snapshot.partyDeletionRequests) {
        const BillingPartyDeletionRequest& request = *held;
        alerts.push_back({BillingAlertFolder::owner,
                          request.partyName + ": deletion awaiting owner review",
                          "A party has been submitted for deletion.",
                          "Open Owner Verification to keep it or approve removal with email OTP. "
                          "Nothing has been deleted."});
    }
    for (const auto& held : snapshot.products) {
        const BillingProduct& product = *held;
        const double deduction = pendingOf(pendingCounterDeduction, product.id);
        const double transfer = pendingOf(pendingTransfer, product.id);
        const StockAlertFlags flags = stockAlertsOf(product, deduction, transfer);
        if (flags.count() == 0) {
            continue;
        }
        const auto qty = [&product](double quantity) {
            return formatMeasuredStockQty(product.packUnit, product.packSize, quantity);
        };
        if (flags.counter) {
            const double counter = product.counterStock - deduction + transfer;
            // One hint is given, and a deduction goes before a transfer: with 3 on open bills and
            // 2 in transfer only the 3 is named, though both are in the counter figure.
            std::string hint =
                deduction > 0  ? "Includes " + qty(deduction) + " in active unsaved bills."
                : transfer > 0 ? "Includes " + qty(transfer) + " pending GTC transfer to counter."
                               : "Add purchase stock or transfer from godown.";
            alerts.push_back(
                {BillingAlertFolder::counter, product.name + " counter stock low",
                 "Counter " + qty(counter) + " / Min " + qty(product.counterMinimumStock),
                 std::move(hint)});
        }
        if (flags.godown) {
            const double godown = product.godownStock - transfer;
            alerts.push_back({BillingAlertFolder::godown, product.name + " godown stock low",
                              "Godown " + qty(godown) + " / Min " + qty(product.godownMinimumStock),
                              transfer > 0
                                  ? "Includes " + qty(transfer) + " pending GTC transfer out."
                                  : "Add purchase stock to godown."});
        }
    }
    // Titles alone decide the order, so owner alerts end up among the stock alerts. The stable
    // sort keeps equal titles, such as two products of the same name, in snapshot order.
    std::stable_sort(
        alerts.begin(), alerts.end(),
        [](const BillingAlert& a, const BillingAlert& b) { return a.title < b.title; });
    return alerts;
}

std::string alertBadgeText(std::size_t count) {
    if (count == 0) {
        return {};
    }
    return count >= 100 ? std::string("99+") : std::to_string(count);
}

std::string alertCountText(std::size_t count) {
    if (count == 0) {
        return "No active alerts right now.";
    }
    return std::to_string(count) + " active alert" + (count == 1 ? "" : "s");
}

std::string productMinimumAlertInfo(const BillingProduct& product) {
    std::vector<std::string> parts;
    if (product.counterMinimumStock > 0) {
        parts.push_back("C " + formatStockQty(product.counterMinimumStock));
    }
    if (product.godownMinimumStock > 0) {
        parts.push_back("G " + formatStockQty(product.godownMinimumStock));
    }
    if (parts.empty()) {
        return " | Alerts off";
    }
    // The counter part comes first when it is set; with only a godown minimum of 10 the front part
    // is the godown one, giving " | Min G 10".
    std::string text = " | Min " + parts.front();
    if (parts.size() > 1) {
        text += " / " + parts[1];
    }
    return text;
}

}  // namespace lumbrisk
