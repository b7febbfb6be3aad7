#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "billing/core/bill_draft.h"
#include "core/timestamp.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/fuzzy_search.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"

namespace lumbrisk {

// The store's lists and the dashboard's open bills the Stock page is handed.
// Views borrow: the lists must outlive every call that reads them.
struct StockReportInputs {
    RecordView<BillingProduct> products;
    RecordView<BillingBill> bills;
    RecordView<BillingSalesReturn> salesReturns;
    RecordView<BillingPurchase> purchases;
    RecordView<BillingPurchaseReturn> purchaseReturns;
    RecordView<BillingGtcTransfer> gtcTransfers;
    RecordView<BillingProductLog> productLogs;
    // Open bills by slot: 1 and up are bills, 0 the transfer draft, -1 the
    // purchase table. May be null (no open bills).
    const BillDrafts* drafts = nullptr;
    Timestamp activeDate;
};

// A period of whole days, [from, toExclusive).
struct StockPeriod {
    Timestamp from;
    Timestamp toExclusive;

    bool contains(const Timestamp& time) const { return time >= from && time < toExclusive; }
};

// The page's filters the report reads.
struct StockReportFilter {
    std::string location = "counter";  // "counter" or "godown"
    std::string category = "All";
    std::string search;  // trimmed by the report
    bool hideZero = true;
};

// One open-bill line behind a product's unsaved deduction.
struct PendingStockDeductionDetail {
    std::int64_t slotNumber = 0;
    std::string itemName;
    std::string unit;
    double quantity = 0;
    double deduction = 0;

    bool operator==(const PendingStockDeductionDetail&) const = default;
};

// Source product id -> the open-bill lines that take from it, in draft order.
using PendingDeductionDetails =
    std::unordered_map<std::string, std::vector<PendingStockDeductionDetail>>;
// Product id -> a summed quantity.
using StockQuantityByProduct = std::unordered_map<std::string, double>;

// One product of the stock report at one location for one period.
struct StockReportRow {
    BillingProduct product;
    std::string category;  // trimmed, "General" when empty
    double opening = 0;
    double received = 0;
    double returned = 0;
    double gtcIn = 0;   // counter only, with the unsaved transfer draft
    double gtcOut = 0;  // godown only, with the unsaved transfer draft
    double sale = 0;    // counter only: sales - returns + exchanges + unsaved bills
    double closing = 0;
    double minimum = 0;
    double pendingDeduction = 0;
    std::vector<PendingStockDeductionDetail> pendingDetails;

    // Below a minimum that is set; exact comparison.
    bool isAlert() const { return minimum > 0 && closing < minimum; }
    bool isNegative() const { return closing < 0; }

    bool operator==(const StockReportRow&) const = default;
};

// What the page shows beside the rows.
struct StockReportFigures {
    std::size_t alertCount = 0;
    std::size_t negativeCount = 0;
    double received = 0;
    double gtcIn = 0;
    double gtcOut = 0;
    double returned = 0;
    double sale = 0;
};

// Current stock of every stock product with the unsaved drafts, whatever
// the period or filters.
struct StockLocationTotals {
    double counter = 0;
    double godown = 0;
};

// The stock report worked backwards from the current stock: everything
// recorded after the period is undone to reach the closing figure, then the
// period's own movements to reach the opening. Open bills and the transfer
// draft are projected onto a period that holds the active business date.
// Pure: reads its inputs, changes nothing.
//
// Each movement is summed per product in record order, exactly as a scan per
// product would, but in one pass over each list, so a year of history and
// ten thousand products take one walk rather than one per product.
class StockReport {
public:
    static constexpr std::string_view kCounter = "counter";
    static constexpr std::string_view kGodown = "godown";

    // ---- Unsaved drafts

    static PendingDeductionDetails _pendingCounterDeductionDetailsByProduct(
        const StockReportInputs& inputs);
    static StockQuantityByProduct _pendingCounterDeductionsFromDetails(
        const PendingDeductionDetails& details);
    static StockQuantityByProduct _pendingGtcQuantityByProduct(const StockReportInputs& inputs);

    // ---- The report

    static bool _rangeIncludesActiveDate(const StockReportInputs& inputs,
                                         const StockPeriod& period);
    // Rows of every stock product at `location`, before the category,
    // search and zero filters, sorted by category, then by name in lower
    // case (equal keys in list order).
    static std::vector<StockReportRow> _allStockReportRows(
        const StockReportInputs& inputs, const StockPeriod& period, std::string_view location,
        const PendingDeductionDetails& details, const StockQuantityByProduct& pendingSums,
        const StockQuantityByProduct& pendingGtc);
    // The search over such rows by product name and search terms.
    using RowSearch = FuzzySearchIndex<const StockReportRow*>;
    static RowSearch _rowSearch(const std::vector<StockReportRow>& rows);
    // The rows of `all` (as _allStockReportRows gives them) that pass the
    // category, the search (through `search`, made over `all`, when given)
    // and the zero switch, in their order: the rows the filters give.
    static std::vector<StockReportRow> _filterRows(const std::vector<StockReportRow>& all,
                                                   const StockReportFilter& filter,
                                                   const RowSearch* search = nullptr);
    // Rows of the stock products that pass the filters, sorted by category,
    // then by name in lower case.
    static std::vector<StockReportRow> _stockReportRows(const StockReportInputs& inputs,
                                                        const StockPeriod& period,
                                                        const StockReportFilter& filter,
                                                        const PendingDeductionDetails& details,
                                                        const StockQuantityByProduct& pendingSums,
                                                        const StockQuantityByProduct& pendingGtc);
    // The three steps above in their calling order.
    static std::vector<StockReportRow> rows(const StockReportInputs& inputs,
                                            const StockPeriod& period,
                                            const StockReportFilter& filter);

    static StockReportFigures figures(const std::vector<StockReportRow>& rows);
    static StockLocationTotals locationTotals(const StockReportInputs& inputs,
                                              const StockQuantityByProduct& pendingSums,
                                              const StockQuantityByProduct& pendingGtc);

    // ---- Movement counters of one product over [from, toExclusive), or from
    // `from` on without an end.

    static double _purchaseQuantityForProduct(const StockReportInputs& inputs,
                                              const BillingProduct& product, const Timestamp& from,
                                              std::string_view location,
                                              const std::optional<Timestamp>& toExclusive = {});
    static double _purchaseReturnQuantityForProduct(
        const StockReportInputs& inputs, const BillingProduct& product, const Timestamp& from,
        std::string_view location, const std::optional<Timestamp>& toExclusive = {});
    static double _saleQuantityForProduct(const StockReportInputs& inputs,
                                          const BillingProduct& product, const Timestamp& from,
                                          const std::optional<Timestamp>& toExclusive = {});
    static double _salesReturnQuantityForProduct(const StockReportInputs& inputs,
                                                 const BillingProduct& product,
                                                 const Timestamp& from,
                                                 const std::optional<Timestamp>& toExclusive = {});
    static double _salesExchangeQuantityForProduct(
        const StockReportInputs& inputs, const BillingProduct& product, const Timestamp& from,
        const std::optional<Timestamp>& toExclusive = {});
    static double _gtcQuantityForProduct(const StockReportInputs& inputs,
                                         const BillingProduct& product, const Timestamp& from,
                                         const std::optional<Timestamp>& toExclusive = {});

    // ---- Resolving sold lines

    // Products by id and by "name|unit" key (trimmed, lower-cased name; the
    // later product wins a shared key).
    class ProductLookup {
    public:
        explicit ProductLookup(const RecordView<BillingProduct>& products);
        const DashboardProductsById& byId() const { return _byId; }
        const BillingProduct* withId(std::string_view productId) const;
        // By id, else by the line's name and unit.
        const BillingProduct* resolve(std::string_view productId, std::string_view name,
                                      std::string_view unit) const;
        static std::string key(std::string_view name, std::string_view unit);

    private:
        DashboardProductsById _byId;
        // The same index by view, so a line's id is looked up without a copy.
        std::unordered_map<std::string_view, const BillingProduct*> _byIdView;
        std::unordered_map<std::string, const BillingProduct*> _byKey;
    };

    // The stock a sold line (bill, returned or exchange line) takes: its
    // frozen deductions, else its resolved product's own deduction.
    template <typename Line>
    static std::vector<StockDeduction> _lineDeductions(const ProductLookup& lookup,
                                                       const Line& line) {
        const BillingProduct* product = lookup.resolve(line.productId, line.productName, line.unit);
        return DashboardStockUnits::_stockDeductionsForSoldLine(
            line.stockDeductions, line.stockDeductionPerUnit, line.stockSourceProductId,
            lookup.byId(), product, line.quantity);
    }

    static bool _inSpan(const Timestamp& time, const Timestamp& from,
                        const std::optional<Timestamp>& toExclusive) {
        return time >= from && (!toExclusive || time < *toExclusive);
    }
};

}  // namespace lumbrisk
