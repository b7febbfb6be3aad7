#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/core/report_board_kit.h"
#include "rules/billing_accounting_service.h"
#include "rules/billing_profitability_service.h"
#include "rules/billing_tax_summary.h"

namespace lumbrisk {

// The analysis boards of the Reports page as plain lists of what they show.
// Each builder takes the figures the page computed and only labels, rounds
// and arranges them; the widgets of reports_views draw the result.

// ---- Profit and stock value --------------------------------------------

// One of the most profitable items.
struct ProfitItemTileData {
    std::string name;
    std::string detail;  // Qty 12 | Sales Rs 1440 | Cost Rs 1100
    std::string profit;  // Rs 340, Rs -40
    std::string margin;  // 23.6%
    bool costKnown = true;
    // Rising trend in green when the cost is known, else high priority in
    // orange; each on a light square of its colour.
    BoardIcon badgeIcon = BoardIcon::risingTrend;
    BoardAccent badgeAccent = BoardAccent::green;
    BoardAccent profitAccent = BoardAccent::darkGreen;  // red for a loss

    bool operator==(const ProfitItemTileData&) const = default;
};

struct ProfitMarginBoardData {
    std::vector<BoardMetricTile> tiles;  // six, in the metric tile grid
    std::optional<std::string> purchaseRateNotice;
    // "Top Profit Items" above them, only when there are any; four at most.
    std::vector<ProfitItemTileData> topItems;

    bool operator==(const ProfitMarginBoardData&) const = default;
};

// ---- Accounting snapshot ------------------------------------------------

struct AccountingSnapshotBoardData {
    bool balanced = true;
    std::string status;  // "Trial balance matched" / "Trial balance needs review"
    BoardIcon statusIcon = BoardIcon::verified;
    BoardAccent statusAccent = BoardAccent::green;
    std::string lineCount;  // "12 lines"
    std::string totals;     // Debit Rs 10.00 | Credit Rs 10.00
    // Light green when balanced, amber when not.
    BoardAccent border = BoardAccent::green;
    std::vector<BoardMetricTile> tiles;  // six to eight, in the account tile grid

    bool operator==(const AccountingSnapshotBoardData&) const = default;
};

// ---- Tax summary -----------------------------------------------------------

// A rate group or HSN group as one row card.
struct TaxSummaryTileData {
    std::string title;
    std::string subtitle;
    std::string value;
    BoardIcon icon = BoardIcon::percent;
    BoardAccent accent = BoardAccent::orange;

    bool operator==(const TaxSummaryTileData&) const = default;
};

struct TaxTileList {
    std::string heading;  // "Sales Output Rates", "Purchase Input Rates", "Sales HSN Summary"
    std::vector<TaxSummaryTileData> tiles;  // one to five

    bool operator==(const TaxTileList&) const = default;
};

struct TaxSummaryBoardData {
    std::vector<BoardMetricTile> tiles;  // four, in the metric tile grid
    std::vector<TaxTileList> lists;      // only the lists that have entries

    bool operator==(const TaxSummaryBoardData&) const = default;
};

// ---- Payment mix, receipts, credit, discounts, pulse -----------------------

struct ReportMixCardData {
    std::string label;
    std::string share;   // 64%
    std::string amount;  // Rs 1200, its sign kept
    double fill = 0;     // the share held to 0..1, for the bar
    BoardIcon icon = BoardIcon::notes;
    BoardAccent accent = BoardAccent::green;

    bool operator==(const ReportMixCardData&) const = default;
};

struct ReceiptLineData {
    std::string label;
    std::string amount;

    bool operator==(const ReceiptLineData&) const = default;
};

struct ReceiptColumnData {
    std::string title;
    std::vector<ReceiptLineData> lines;  // Bills, [Refunds], Collections
    std::string total;
    BoardAccent accent = BoardAccent::green;

    bool operator==(const ReceiptColumnData&) const = default;
};

struct ReportReceiptBoardData {
    std::string title;                         // "Receipt Reconciliation"
    std::string subtitle;                      // Total received Rs 1200
    std::array<ReceiptColumnData, 2> columns;  // Cash, UPI

    bool operator==(const ReportReceiptBoardData&) const = default;
};

struct ReportCreditBoardData {
    std::string title;                        // "Credit Control"
    std::string badge;                        // 4 bills
    std::array<BoardSmallMetric, 2> metrics;  // Pending, Collected
    std::string note;

    bool operator==(const ReportCreditBoardData&) const = default;
};

struct ReportDiscountBoardData {
    std::string title;                        // "Discount Tracking"
    std::string subtitle;                     // "Gross sales minus discounts equals net sales"
    std::array<BoardSmallMetric, 3> metrics;  // Gross, Discount, Net
    std::string summary;                      // 6 discounted bills | Avg discount Rs 35

    bool operator==(const ReportDiscountBoardData&) const = default;
};

// The inputs of the receipt board, in the page's order.
struct ReportReceiptInputs {
    double billCash = 0;
    double billUpi = 0;
    double cashRefunds = 0;
    double upiRefunds = 0;
    double cashCollections = 0;
    double upiCollections = 0;
    double cashTotal = 0;
    double upiTotal = 0;
    double totalReceived = 0;
};

struct ReportCreditInputs {
    double pendingCredit = 0;
    std::int64_t creditBills = 0;
    double collected = 0;
    double collectionTotal = 0;  // the same total again, for the note
    std::int64_t collectionCount = 0;
    std::string rangeLabel;
};

struct ReportDiscountInputs {
    double grossSales = 0;
    double discounts = 0;
    double netSales = 0;
    std::int64_t discountedBills = 0;
    double averageDiscount = 0;
};

struct ReportPulseInputs {
    double netSales = 0;
    std::int64_t billCount = 0;
    double pendingCredit = 0;
    std::int64_t creditBills = 0;
    double collected = 0;
    double tips = 0;
    double discounts = 0;
    std::int64_t discountedBills = 0;
};

class ReportAnalysisBoards {
public:
    static ProfitMarginBoardData profitMargin(const BillingProfitabilitySummary& profitability,
                                              const BillingStockValuationSummary& stock,
                                              const std::string& rangeLabel);
    static ProfitItemTileData profitItem(const BillingProfitabilityRow& row);

    static AccountingSnapshotBoardData accountingSnapshot(const BillingAccountingSummary& summary);

    static TaxSummaryBoardData taxSummary(const BillingNetTaxSummary& summary,
                                          const std::string& rangeLabel);
    // `noun` is "bills" or "purchases".
    static TaxSummaryTileData taxRate(const BillingTaxCategoryRow& row, const std::string& noun);
    static TaxSummaryTileData taxHsn(const BillingTaxHsnRow& row);

    // `share` may lie outside 0..1 (a mode refunded more than it took): the
    // percentage and the bar are held to it, the amount keeps its sign.
    static ReportMixCardData mixCard(const std::string& label, double amount, double share,
                                     BoardIcon icon, BoardAccent accent);
    static ReportReceiptBoardData receipts(const ReportReceiptInputs& in);
    static ReportCreditBoardData credit(const ReportCreditInputs& in);
    static ReportDiscountBoardData discounts(const ReportDiscountInputs& in);
    // The five business pulse tiles, laid out in BoardGrid::pulseTiles().
    static std::vector<BoardMetricTile> pulse(const ReportPulseInputs& in);
};

}  // namespace lumbrisk
