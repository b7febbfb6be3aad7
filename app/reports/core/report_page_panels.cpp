/*
 * Turns the page's computed figures and sold item rows into the texts, icons and colours its
 * panels show. Each builder depends on its arguments alone. `soldItems` builds the card and hands
 * each row it shows to `soldItem`; quantities pass through `formatStockQty` and amounts through
 * the board formats, so they read alike across the panels. Rows are taken in the order given, with
 * no sorting or summing here.
 */
#include "reports/core/report_page_panels.h"

#include <algorithm>

#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {
namespace {

using F = ReportBoardFormats;

}  // namespace

ReportKpiPanelData ReportPagePanels::keyFigures(const ReportKpiInputs& in) {
    // The braces fill each tile by position: label, value, caption, icon, accent. Swapping two
    // texts would still compile. Receivable is orange only above zero, and amounts lose their
    // decimals, so 1234.5 reads Rs 1235.
    return {
        in.rangeLabel,
        {
            {"Net Sales", F::_rupeeText(in.netSales), std::to_string(in.billCount) + " saved bills",
             BoardIcon::rupee, BoardAccent::darkGreen},
            {"Received", F::_rupeeText(in.totalReceived), "sales + collections", BoardIcon::savings,
             BoardAccent::green},
            {"Receivable", F::_rupeeText(in.outstandingCredit),
             std::to_string(in.creditBillCount) + " credit bills", BoardIcon::pendingActions,
             in.outstandingCredit > 0 ? BoardAccent::orange : BoardAccent::green},
            {"Avg Bill", F::_rupeeText(in.averageBill), "net sales / bills", BoardIcon::receipt,
             BoardAccent::blue},
        }};
}

std::array<ReportFocusButtonData, 4> ReportPagePanels::focusButtons(ReportFocus current) {
    std::array<ReportFocusButtonData, 4> buttons = {{
        {ReportFocus::overview, "Overview", BoardIcon::dashboard, false},
        {ReportFocus::accounting, "Accounts", BoardIcon::bank, false},
        {ReportFocus::staff, "Staff", BoardIcon::badge, false},
        {ReportFocus::activity, "Activity", BoardIcon::risingTrend, false},
    }};
    // Each focus stands in the list once, so comparing every button with the current one selects a
    // single tab.
    for (ReportFocusButtonData& button : buttons) {
        button.selected = button.focus == current;
    }
    return buttons;
}

std::optional<ReportFocus> ReportPagePanels::focusToApply(ReportFocus current, ReportFocus tapped) {
    if (tapped == current) {
        return std::nullopt;
    }
    return tapped;
}

SoldItemsCardData ReportPagePanels::soldItems(const std::vector<BillingSoldItemReportRow>& rows,
                                              double soldQuantity, double soldAmount,
                                              const std::string& rangeLabel) {
    SoldItemsCardData card;
    card.emptyTitle = "No sold items";
    card.emptyMessage = "Saved paid or credit bills will create sold item reports.";
    // Filled before the empty check, so a card without rows still carries both totals, while its
    // headline and tiles stay blank.
    card.metrics = {
        BoardSmallMetric{"Sold Qty", formatStockQty(soldQuantity), BoardAccent::accent},
        BoardSmallMetric{"Sold Amount", F::_rupeeText(soldAmount), BoardAccent::accent}};
    if (rows.empty()) {
        return card;
    }
    card.empty = false;
    // Relies on the return above, as `front()` needs at least one row. It is the most demanded
    // item only because the rows come in rank order.
    const BillingSoldItemReportRow& first = rows.front();
    card.headline = "Most demanded: " + first.productName;
    card.headlineDetail = "Qty " + formatStockQty(first.quantity) + " | Rs " +
                          F::_wholeAmount(first.amount) + " | " + rangeLabel;
    const std::size_t shown = std::min(rows.size(), kSoldItemTiles);
    for (std::size_t i = 0; i < shown; ++i) {
        card.tiles.push_back(soldItem(rows[i]));
    }
    // With 13 rows, ten become tiles and the line reads +3; with ten or fewer it stays unset.
    if (rows.size() > shown) {
        card.moreLine =
            "+" + std::to_string(rows.size() - shown) + " more items included in print report.";
    }
    return card;
}

SoldItemTileData ReportPagePanels::soldItem(const BillingSoldItemReportRow& row) {
    // The badge colour follows the row's own rank, not its place in the list. The average divides
    // only by a quantity above zero: 1440 over 12 gives Avg Rs 120, while a quantity of 0 gives
    // Avg Rs 0.
    return {"#" + std::to_string(row.rank),
            row.rank == 1 ? BoardAccent::gold : BoardAccent::brown,
            row.productName,
            row.category + " | Qty " + formatStockQty(row.quantity) + " | " +
                std::to_string(row.bills) + " bills",
            F::_rupeeText(row.amount),
            "Avg " + (row.quantity > 0 ? F::_rupeeText(row.amount / row.quantity) : "Rs 0")};
}

ReportGtcBoardData ReportPagePanels::transfers(std::int64_t transferCount, double movedQuantity,
                                               const std::string& rangeLabel) {
    return {std::to_string(transferCount) + " GTC transfers",
            "Qty " + formatStockQty(movedQuantity) + " moved in " + rangeLabel};
}

}  // namespace lumbrisk
