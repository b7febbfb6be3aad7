#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "store/records/billing_product.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

enum class BillingAlertFolder { owner, counter, godown };

// One alert of the alerts button and sheet: three lines of text.
struct BillingAlert {
    BillingAlertFolder folder = BillingAlertFolder::counter;
    std::string title;  // the sort key
    std::string subtitle;
    std::string hint;

    bool operator==(const BillingAlert&) const = default;
};

// Product id -> stock units that open work will move.
using PendingStockByProduct = std::unordered_map<std::string, double>;

// The stock alerts a product raises while `pendingCounterDeduction` units
// of it wait on open bills and `pendingTransfer` units on the open
// godown-to-counter transfer: only a stock-managed product raises any; its
// counter stock less the deduction plus the transfer below its counter
// minimum raises one, its godown stock less the transfer below its godown
// minimum the other. A minimum of 0 or less switches that alert off.
struct StockAlertFlags {
    bool counter = false;
    bool godown = false;
    std::size_t count() const { return (counter ? 1u : 0u) + (godown ? 1u : 0u); }
};
StockAlertFlags stockAlertsOf(const BillingProduct& product, double pendingCounterDeduction,
                              double pendingTransfer);

// The alerts of `snapshot`: an owner alert per party deletion request, and
// for each stock-managed product a counter alert when its counter stock
// less `pendingCounterDeduction` (open bills) plus `pendingTransfer` (the
// open godown-to-counter transfer) is below its counter minimum, and a
// godown alert when its godown stock less `pendingTransfer` is below its
// godown minimum. A minimum of 0 or less switches that alert off. Sorted by
// title, byte by byte.
std::vector<BillingAlert> billingAlerts(const BillingStoreSnapshot& snapshot,
                                        const PendingStockByProduct& pendingCounterDeduction,
                                        const PendingStockByProduct& pendingTransfer);

// The count on the alerts button: empty for none, "99+" from 100 on.
std::string alertBadgeText(std::size_t count);

// The alerts sheet's count line: "1 active alert", "3 active alerts", or
// "No active alerts right now.".
std::string alertCountText(std::size_t count);

// The text after a product row's stock figures: " | Min C 5 / G 10", or
// " | Alerts off" when neither minimum is set.
std::string productMinimumAlertInfo(const BillingProduct& product);

}  // namespace lumbrisk
