#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/timestamp.h"
#include "dashboard/core/billing_dashboard_index.h"
#include "printing/core/billing_print_rows.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_stock_records.h"
#include "store/records/record_list.h"

namespace lumbrisk {

// A borrower with credit still owed, as the Collect flow offers it.
struct BorrowerCollectionOption {
    BillingParty borrower;
    double outstanding = 0;

    bool operator==(const BorrowerCollectionOption&) const = default;
};

// The stock and money rules behind the dashboard's record commits: what a
// purchase, a transfer or a purchase return does to the products and which
// stock movements it records, and the repeat checks of the entry screens.
class DashboardRecordRules {
public:
    using NewId = std::function<std::string()>;

    // A purchase return may take this much more than the stock on hand.
    static constexpr double kPurchaseReturnStockTolerance = 0.0001;

    // ---- Purchases

    // "Credit paid", "Part credit", "Credit", "UPI" or "Cash".
    static std::string _purchasePaymentLabel(const BillingPurchase& purchase);
    // Each product named by a line takes the line's unit cost as purchase
    // price and its quantity at the purchase's location ("counter" or
    // "godown"; any other location adds to neither). Order kept.
    static RecordList<BillingProduct> _productsAfterPurchase(
        const RecordList<BillingProduct>& products, const BillingPurchase& purchase);
    // One movement per line, in line order, from "purchase".
    static std::vector<BillingStockMovement> _purchaseStockMovements(
        const BillingPurchase& purchase, const RecordList<BillingProduct>& products,
        const NewId& newId);

    // ---- Godown-to-counter transfers

    // The transfer of the transfer draft's lines, or the refusal to show.
    // Lines name their product by id, else by trimmed lower-case name and
    // unit; only tracked stock products that are neither loose nor kitchen
    // KOT items move.
    static std::variant<BillingGtcTransfer, std::string> _buildGtcTransfer(
        std::string id, Timestamp date, const std::vector<BillingBillItem>& lines,
        const RecordList<BillingProduct>& products);
    // The godown loses and the counter gains each product's summed quantity;
    // the godown may go below zero.
    static RecordList<BillingProduct> _productsAfterGtc(const RecordList<BillingProduct>& products,
                                                        const BillingGtcTransfer& transfer);
    static std::vector<BillingStockMovement> _gtcStockMovements(const BillingGtcTransfer& transfer,
                                                                const NewId& newId);
    // One slip row per product in order of first appearance, figured on the
    // stock as it stands.
    static std::vector<BillingGtcStockPrintRow> _gtcStockPrintRows(
        const BillingGtcTransfer& transfer, const RecordList<BillingProduct>& products);

    // ---- Purchase returns

    // The refusal when a product has less stock at the return's location
    // than the return takes (beyond the tolerance). A return from
    // "purchase" (stock that never entered either place) tests nothing.
    static std::optional<std::string> _purchaseReturnStockShortage(
        const BillingPurchaseReturn& purchaseReturn, const RecordList<BillingProduct>& products);
    // "counter" lowers the counter, "purchase" neither place, any other
    // location the godown.
    static RecordList<BillingProduct> _productsAfterPurchaseReturn(
        const RecordList<BillingProduct>& products, const BillingPurchaseReturn& purchaseReturn);
    static std::vector<BillingStockMovement> _purchaseReturnStockMovements(
        const BillingPurchaseReturn& purchaseReturn, const NewId& newId);

    // ---- Supplier payments and collections

    // The same entry saved again: supplier, amount, mode, note and the
    // allocations equal; the date is not compared.
    static bool _sameSupplierPaymentSubmission(const BillingSupplierPayment& stored,
                                               const BillingSupplierPayment& incoming);
    // Borrowers owing more than 0, largest amount first (ties keep the
    // parties' order).
    static std::vector<BorrowerCollectionOption> _collectableBorrowers(
        const RecordView<BillingParty>& parties, const BillingDashboardIndex& index);
};

}  // namespace lumbrisk
