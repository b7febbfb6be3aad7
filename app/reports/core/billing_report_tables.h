#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "reports/core/billing_report_window.h"
#include "reports/core/report_artifact.h"
#include "rules/billing_accounting_service.h"
#include "rules/billing_day_close_service.h"
#include "rules/billing_profitability_service.h"
#include "rules/billing_staff_shift_report_service.h"
#include "rules/billing_tax_summary.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// What the Reports page computes from: the store's full lists in stored
// order, the active business date and the page's filters.
struct BillingReportInputs {
    RecordView<BillingProduct> products{};
    RecordView<BillingBill> bills{};
    RecordView<BillingSalesReturn> salesReturns{};
    RecordView<BillingPurchase> purchases{};
    RecordView<BillingPurchaseReturn> purchaseReturns{};
    RecordView<BillingCollection> collections{};
    RecordView<BillingExpense> expenses{};
    RecordView<BillingSupplierPayment> supplierPayments{};
    RecordView<BillingDayClose> dayCloses{};
    RecordView<BillingStaffShift> staffShifts{};
    RecordView<BillingGtcTransfer> gtcTransfers{};

    Timestamp activeDate;
    std::optional<Timestamp> from;
    std::optional<Timestamp> to;
    std::string soldItemsCategory = "All";  // "All" keeps every category
    // The current time: still-open shifts count up to the active date at
    // this time of day.
    Timestamp now;

    // The snapshot's full lists; the date, filters and time stay unset. The
    // snapshot must outlive the inputs.
    static BillingReportInputs listsOf(const BillingStoreSnapshot& snapshot);
};

// One product's sold quantity and amount over the window, returns netted.
struct BillingSoldItemReportRow {
    std::int64_t rank = 0;  // from 1
    std::string productName;
    std::string category;
    std::string unit;
    double quantity = 0;
    double amount = 0;
    std::int64_t bills = 0;  // documents (bills, returns, exchanges) holding it

    bool operator==(const BillingSoldItemReportRow&) const = default;
};

// The figures of the window. Sums are plain sums in list order; only what
// the tables show as rounded is rounded.
struct BillingReportFigures {
    double billCash = 0;
    double billUpi = 0;
    double cashRefunds = 0;
    double upiRefunds = 0;
    double cashCollections = 0;
    double upiCollections = 0;
    double collected = 0;
    std::int64_t collectionCount = 0;
    double cashMix = 0;
    double upiMix = 0;
    double cashShare = 0;
    double upiShare = 0;
    double totalCashReceived = 0;
    double totalUpiReceived = 0;
    double totalReceived = 0;
    double grossSales = 0;
    double discounts = 0;
    double netSales = 0;
    std::int64_t discountedBills = 0;
    double averageDiscount = 0;
    double outstandingCredit = 0;
    std::int64_t pendingBills = 0;
    double tips = 0;
    double expenseTotal = 0;
    std::int64_t billCount = 0;
    double averageBill = 0;
    std::int64_t transferCount = 0;
    double movedQuantity = 0;
    double soldQuantity = 0;
    double soldAmount = 0;
    // Record counts of the window, for the range card's chips.
    std::int64_t paidBillCount = 0;
    std::int64_t creditBillCount = 0;
    std::int64_t salesReturnCount = 0;
    std::int64_t purchaseCount = 0;
    std::int64_t purchaseReturnCount = 0;
    std::int64_t expenseCount = 0;

    bool operator==(const BillingReportFigures&) const = default;
};

// Everything one build of the Reports page derives, tables included.
struct BillingReportData {
    BillingReportWindow window;
    std::optional<BillingDayClose> savedDayClose;  // single-day windows only
    BillingReportFigures figures;
    std::vector<BillingSoldItemReportRow> soldItems;
    BillingDayCloseSummary dayClose;
    BillingAccountingSummary accounting;
    BillingProfitabilitySummary profitability;
    BillingStockValuationSummary stockValuation;
    BillingNetTaxSummary tax;
    BillingStaffShiftReportSummary staff;
    // The fourteen tables, in the page's order.
    std::vector<ReportArtifact> tables;
    // The window's expenses in stored order.
    std::vector<BillingExpense> expenses;
    // The sold-items category picker's options: "All", then the categories
    // of the window's bill, return and exchange lines.
    std::vector<std::string> categoryOptions;
    // The category the sold items were gathered for: the chosen one, or
    // "All" when the window has no line of it.
    std::string soldItemsCategory = "All";
};

class BillingReportTables {
public:
    // The window, the record selections, the figures, the summaries and the
    // fourteen tables, computed afresh. Only "paid" and "unpaid" bills count
    // here; the day close and staff summaries apply their own rules to the
    // full lists.
    static BillingReportData build(const BillingReportInputs& inputs);

    // The sold items of the report bills and the window's returns, ranked
    // by quantity then amount, largest first; `category` "All" keeps all.
    static std::vector<BillingSoldItemReportRow> _buildSoldItemRows(
        const RecordView<BillingBill>& bills, const RecordView<BillingSalesReturn>& salesReturns,
        const std::string& category);

    // The first saved day close of the window's start day, for a single-day
    // window only.
    static std::optional<BillingDayClose> _dayCloseFor(
        const BillingReportWindow& window, const RecordView<BillingDayClose>& dayCloses);
};

}  // namespace lumbrisk
