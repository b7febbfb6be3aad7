#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "rules/purchase_settlement_service.h"
#include "rules/record_view.h"
#include "stock/core/stock_report.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

// One purchase of the list with its settlement and texts.
struct PurchaseHistoryTile {
    PurchaseSettlement settlement;
    bool overdue = false;
    std::string heading;    // supplier name, or "Purchase"
    std::string badge;      // "Counter", "Godown" or "Purchase"
    bool counter = false;   // green panel and badge, else amber
    std::string totalText;  // "Rs 1250"
    std::string summary;    // date | Inv | status | items and quantity
    std::string receipt;    // "Receipt: ... | Credits Rs 0.00"
    std::string status;     // "Overdue" or the settlement status
    std::string amounts;    // "Goods Rs .. | Input tax Rs .. | Paid Rs .."
    std::string dueText;    // "Due Rs 120"
    std::string note;
    struct Line {
        std::string name;
        std::string detail;  // "2 pcs x Rs 13 | Tax Rs 2"
        std::string amount;  // "Rs 28"

        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;

    // Whether the two draw the same panel: the same texts and colours.
    bool drawsAs(const PurchaseHistoryTile& other) const;
};

// The purchase list of the purchase history page and its figures.
struct PurchaseHistoryReport {
    std::vector<PurchaseHistoryTile> tiles;
    std::string title;   // "Counter Stock Purchase History"
    std::string header;  // "2 bills | Qty 5 | Rs 120 | Input tax Rs 6 | Due Rs 20"
    bool unallocatedWarning = false;
    double total = 0;
    double due = 0;
    double quantity = 0;
};

// The purchases received into one location over a period, as the purchase
// history page lists them. Overdue is judged against `today`, the
// computer's date, not the business date.
class PurchaseHistory {
public:
    static constexpr std::string_view kUnallocatedWarning =
        "Some supplier payments are unallocated. Invoice balances shown here are not the net "
        "supplier payable; check the supplier ledger before paying.";

    static bool _purchaseMatchesSearch(const BillingPurchase& purchase, std::string_view search);

    // The purchases of the location in the period matching the search, in
    // store order.
    static std::vector<const BillingPurchase*> listed(const RecordView<BillingPurchase>& purchases,
                                                      std::string_view location,
                                                      const StockPeriod& period,
                                                      std::string_view search);

    static PurchaseHistoryReport report(const std::vector<const BillingPurchase*>& purchases,
                                        std::string_view location,
                                        const RecordView<BillingSupplierPayment>& supplierPayments,
                                        const RecordView<BillingPurchaseReturn>& purchaseReturns,
                                        const Timestamp& today);
    // The same with each purchase's panel from `tileOf` (`tile` of its
    // settlement, worked out earlier).
    static PurchaseHistoryReport report(
        const std::vector<const BillingPurchase*>& purchases, std::string_view location,
        const std::function<const PurchaseHistoryTile&(const BillingPurchase&)>& tileOf,
        const RecordView<BillingSupplierPayment>& supplierPayments);

    static PurchaseHistoryTile tile(const PurchaseSettlement& settlement, const Timestamp& today);

    // The date card's chips: "2 purchases", "Qty 5", "Rs 120".
    static std::vector<std::string> chips(const PurchaseHistoryReport& report);
    // An amount rounded half away from zero to whole rupees.
    static std::string wholeRupees(double amount);
};

}  // namespace lumbrisk
