/*
 * Formats finished report figures into the tiles, lines and colours that the analysis boards show.
 * The accounting, tax and profit boards read summary objects and pick rows from them, while the
 * receipt, credit, discount and pulse boards lay out numbers the caller has already worked out.
 * Small row builders such as profitItem(), taxRate() and taxHsn() are called by the larger board
 * functions. Nothing is kept between calls, so a board depends only on its arguments. Signs decide
 * much of the wording and colour, so a change to how a balance is signed changes what the reader
 * is told.
 */
#include "reports/core/report_analysis_boards.h"

#include <algorithm>
#include <cstddef>

#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/core/dashboard_formats.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {
namespace {

using F = ReportBoardFormats;
using Accounts = BillingAccountingAccounts;

std::string money(double amount) {
    return ReportBoardFormats::_moneyLabel(amount);
}

// Debit total less credit total of one account, to the paisa.
double signedBalance(const BillingAccountingSummary& summary, std::string_view id) {
    const BillingAccountBalance balance = summary.balanceFor(id);
    return r2(balance.debit - balance.credit);
}

constexpr std::size_t kTopProfitItems = 4;
// The limit holds for one list, not for the whole board: three full tax lists show fifteen tiles.
constexpr std::size_t kTaxListLength = 5;

}  // namespace

ProfitMarginBoardData ReportAnalysisBoards::profitMargin(
    const BillingProfitabilitySummary& profitability, const BillingStockValuationSummary& stock,
    const std::string& rangeLabel) {
    const double gross = profitability.grossProfit();
    // Net profit is derived here from gross less expenses, so the two tiles agree: gross 1200.50
    // with expenses 300.25 gives 900.25. It may be negative, which is shown as a loss and not cut
    // to 0.
    const double net = r2(gross - profitability.expenseTotal());
    ProfitMarginBoardData board;
    // Both profit tiles are coloured by sign, and exactly 0 counts as green. The order here is the
    // order of the tiles on the board.
    board.tiles = {
        {"Revenue", money(profitability.revenue()), rangeLabel, BoardIcon::rupee,
         BoardAccent::darkGreen},
        {"Known Cost", money(profitability.knownCost()), "from purchase rates", BoardIcon::cart,
         BoardAccent::orange},
        {"Expenses", money(profitability.expenseTotal()), "operating costs", BoardIcon::receipt,
         BoardAccent::red},
        {"Gross Profit", money(gross), F::_oneDecimal(profitability.marginPercent()) + "% margin",
         BoardIcon::risingTrend, gross >= 0 ? BoardAccent::green : BoardAccent::red},
        {"Net Profit", money(net),
         F::_oneDecimal(profitability.netMarginPercent()) + "% after expenses", BoardIcon::insights,
         net >= 0 ? BoardAccent::green : BoardAccent::red},
        {"Stock Value", money(stock.totalValue()),
         "C " + money(stock.counterValue()) + " / G " + money(stock.godownValue()),
         BoardIcon::inventory, BoardAccent::blue},
    };
    const std::int64_t unknownItems = profitability.unknownCostItemCount();
    const std::int64_t unknownProducts = stock.unknownCostProductCount();
    // Either count is enough to raise the notice, and the text quotes both, so it can read "0 sold
    // items and 3 stock products". With both at 0 the notice stays unset.
    if (unknownItems >= 1 || unknownProducts >= 1) {
        board.purchaseRateNotice = std::to_string(unknownItems) + " sold items and " +
                                   std::to_string(unknownProducts) +
                                   " stock products need purchase rates for exact margin.";
    }
    const std::vector<BillingProfitabilityRow> top = profitability.topProfitRows();
    // Takes the leading rows in the order the summary ranks them, without sorting again. The
    // smaller of the two sizes keeps the loop inside a list with fewer than four rows.
    for (std::size_t i = 0; i < std::min(top.size(), kTopProfitItems); ++i) {
        board.topItems.push_back(profitItem(top[i]));
    }
    return board;
}

ProfitItemTileData ReportAnalysisBoards::profitItem(const BillingProfitabilityRow& row) {
    // Badge and profit are coloured by separate questions: the badge asks whether the cost is
    // known, the profit colour asks for the sign. A row with revenue 150, cost 110 and an unknown
    // cost flag shows 40 in dark green beside an orange priority badge.
    const double profit = r2(row.revenue - row.cost);
    ProfitItemTileData tile;
    tile.name = row.productName;
    tile.detail = "Qty " + formatStockQty(row.quantity) + " | Sales Rs " +
                  F::_wholeAmount(row.revenue) + " | Cost Rs " + F::_wholeAmount(row.cost);
    tile.profit = F::_rupeeText(profit);
    tile.margin = F::_oneDecimal(row.marginPercent()) + "%";
    tile.costKnown = row.costKnown;
    tile.badgeIcon = row.costKnown ? BoardIcon::risingTrend : BoardIcon::highPriority;
    tile.badgeAccent = row.costKnown ? BoardAccent::green : BoardAccent::orange;
    tile.profitAccent = profit >= 0 ? BoardAccent::darkGreen : BoardAccent::red;
    return tile;
}

AccountingSnapshotBoardData ReportAnalysisBoards::accountingSnapshot(
    const BillingAccountingSummary& summary) {
    AccountingSnapshotBoardData board;
    // One flag drives text, icon, accent and border, so they cannot contradict each other. The
    // border uses amber where the status text uses orange.
    board.balanced = summary.isBalanced();
    board.status = board.balanced ? "Trial balance matched" : "Trial balance needs review";
    board.statusIcon = board.balanced ? BoardIcon::verified : BoardIcon::error;
    board.statusAccent = board.balanced ? BoardAccent::green : BoardAccent::orange;
    board.border = board.balanced ? BoardAccent::green : BoardAccent::amber;
    board.lineCount = std::to_string(summary.lineCount()) + " lines";
    board.totals = "Debit Rs " + fixed(summary.totalDebit(), 2) + " | Credit Rs " +
                   fixed(summary.totalCredit(), 2);

    // Cash and UPI keep their sign, because a negative figure has a meaning of its own here: more
    // went out than came in, and the tile's caption changes to say so.
    const double cash = signedBalance(summary, Accounts::cash);
    const double upi = signedBalance(summary, Accounts::upi);
    // Sales stand in credit, so the signed balance is turned round first: a credit of 5000 is
    // -5000 above and 5000 here. The three accounts below stand in debit and are used as they are.
    // maxZero keeps a balance on the unusual side from showing as a negative amount.
    const double sales = maxZero(-signedBalance(summary, Accounts::sales));
    const double returns = maxZero(signedBalance(summary, Accounts::salesReturns));
    const double expenses = maxZero(signedBalance(summary, Accounts::operatingExpenses));
    const double purchases = maxZero(signedBalance(summary, Accounts::inventoryPurchases));
    auto& tiles = board.tiles;
    tiles.push_back({"Cash Book", money(cash),
                     cash >= 0 ? "net cash movement" : "cash out is higher", BoardIcon::notes,
                     BoardAccent::green});
    tiles.push_back({"UPI / Bank", money(upi), upi >= 0 ? "net upi movement" : "upi out is higher",
                     BoardIcon::qrCode, BoardAccent::blue});
    // A receivable is read from the debit side and the payable below from the credit side, each
    // through the balance's own accessor instead of signedBalance().
    tiles.push_back({"Receivable",
                     money(summary.balanceFor(Accounts::accountsReceivable).debitBalance()),
                     "borrower balance", BoardIcon::pendingActions, BoardAccent::orange});
    tiles.push_back({"Payable",
                     money(summary.balanceFor(Accounts::accountsPayable).creditBalance()),
                     "supplier balance", BoardIcon::payable, BoardAccent::purple});
    tiles.push_back(
        {"Sales", money(sales), "gross sales credit", BoardIcon::rupee, BoardAccent::darkGreen});
    // Returns and expenses get a tile only when there is something to show, so the board has six
    // to eight tiles and Purchases has no fixed position. Find tiles by label, not by index.
    if (returns > 0) {
        tiles.push_back(
            {"Sales Returns", money(returns), "returned goods", BoardIcon::undo, BoardAccent::red});
    }
    if (expenses > 0) {
        tiles.push_back(
            {"Expenses", money(expenses), "operating costs", BoardIcon::receipt, BoardAccent::red});
    }
    tiles.push_back({"Purchases", money(purchases), "inventory purchased", BoardIcon::cart,
                     BoardAccent::amber});
    return board;
}

TaxSummaryBoardData ReportAnalysisBoards::taxSummary(const BillingNetTaxSummary& summary,
                                                     const std::string& rangeLabel) {
    const BillingTaxSummary& sales = summary.sales();
    const BillingTaxSummary& purchases = summary.purchases();
    // Only a net above 0 is payable. A net of exactly 0 takes the other branch and is shown as a
    // tax credit, with the label, amount and colour all following this one flag.
    const bool payable = summary.netTaxPayable() > 0;
    TaxSummaryBoardData board;
    board.tiles = {
        {"Output Tax", money(sales.totalTaxAmount()),
         std::to_string(sales.taxedItemCount()) + " sales items", BoardIcon::percent,
         BoardAccent::darkGreen},
        {"Input Credit", money(purchases.totalTaxAmount()),
         std::to_string(purchases.taxedItemCount()) + " purchase items", BoardIcon::cart,
         BoardAccent::orange},
        {payable ? "Net Payable" : "Tax Credit",
         money(payable ? summary.netTaxPayable() : summary.inputCreditBalance()), rangeLabel,
         BoardIcon::bank, payable ? BoardAccent::purple : BoardAccent::green},
        {"Taxable Sales", money(sales.taxableValue()),
         std::to_string(sales.hsnRows().size()) + " HSN groups", BoardIcon::receipt,
         BoardAccent::blue},
    };

    const auto rateList = [](const std::string& heading, const BillingTaxSummary& side,
                             const std::string& noun) {
        TaxTileList list{heading, {}};
        // Rows keep the order the summary gives them, and the size test comes before the push, so
        // the sixth row ends the loop. The noun is the only difference in wording between sales
        // and purchase tiles.
        for (const BillingTaxCategoryRow& row : side.categoryRows()) {
            if (list.tiles.size() == kTaxListLength) {
                break;
            }
            list.tiles.push_back(taxRate(row, noun));
        }
        return list;
    };
    TaxTileList hsn{"Sales HSN Summary", {}};
    for (const BillingTaxHsnRow& row : sales.hsnRows()) {
        // The limit counts tiles kept, not rows looked at, so a row skipped below does not use up
        // one of the five places.
        if (hsn.tiles.size() == kTaxListLength) {
            break;
        }
        // A row stays if it has taxable value or tax. Untaxed goods with a value are therefore
        // listed, and so is a row with cess alone; only a row with neither is left out.
        if (row.taxableValue > 0 || r2(row.taxAmount + row.cessAmount) > 0) {
            hsn.tiles.push_back(taxHsn(row));
        }
    }
    std::vector<TaxTileList> lists;
    lists.push_back(rateList("Sales Output Rates", sales, "bills"));
    lists.push_back(rateList("Purchase Input Rates", purchases, "purchases"));
    lists.push_back(std::move(hsn));
    for (TaxTileList& list : lists) {
        // A list without tiles is dropped so that no heading stands over an empty space. The board
        // can hold from none to three lists, in the order they were pushed.
        if (!list.tiles.empty()) {
            board.lists.push_back(std::move(list));
        }
    }
    return board;
}

TaxSummaryTileData ReportAnalysisBoards::taxRate(const BillingTaxCategoryRow& row,
                                                 const std::string& noun) {
    // Cess is part of the tax shown: tax 90 and cess 10 give 100. The sum also picks the look of
    // the tile, so a rate with no tax gets the minus icon in grey-blue.
    const double tax = r2(row.taxAmount + row.cessAmount);
    return {DashboardFormats::_taxRateLabel(row.category, row.taxRate, row.cessRate),
            std::to_string(row.billCount) + " " + noun + " | " + std::to_string(row.itemCount) +
                " items | Value Rs " + F::_wholeAmount(row.taxableValue),
            F::_rupeeText(tax), tax > 0 ? BoardIcon::percent : BoardIcon::minusCircle,
            tax > 0 ? BoardAccent::orange : BoardAccent::greyBlue};
}

// The code heads this tile and the rate moves into the detail line, the reverse of taxRate(),
// where the rate is the title.
TaxSummaryTileData ReportAnalysisBoards::taxHsn(const BillingTaxHsnRow& row) {
    return {row.hsnCode,
            DashboardFormats::_taxRateLabel(row.category, row.taxRate, row.cessRate) +
                " | Value Rs " + F::_wholeAmount(row.taxableValue),
            F::_rupeeText(row.totalTaxAmount()), BoardIcon::ticket, BoardAccent::blue};
}

ReportMixCardData ReportAnalysisBoards::mixCard(const std::string& label, double amount,
                                                double share, BoardIcon icon, BoardAccent accent) {
    // NaN is no share at all; never hand it to a clamp.
    const double fill = share > 0 ? std::min(share, 1.0) : 0.0;
    return {label, F::_wholeAmount(fill * 100) + "%", F::_rupeeText(amount), fill, icon, accent};
}

// The totals are taken from the inputs and not added up from the lines, so the caller has to pass
// figures that reconcile.
ReportReceiptBoardData ReportAnalysisBoards::receipts(const ReportReceiptInputs& in) {
    const auto column = [](const std::string& title, double bills, double refunds,
                           double collections, double total, BoardAccent accent) {
        ReceiptColumnData c{title, {{"Bills", F::_rupeeText(bills)}}, F::_rupeeText(total), accent};
        // The refund line appears only when money went back, between Bills and Collections. It is
        // negated so that it reads as a deduction from the bills above it.
        if (refunds > 0) {
            c.lines.push_back({"Refunds", F::_rupeeText(-refunds)});
        }
        c.lines.push_back({"Collections", F::_rupeeText(collections)});
        return c;
    };
    return {"Receipt Reconciliation",
            "Total received Rs " + F::_wholeAmount(in.totalReceived),
            {column("Cash", in.billCash, in.cashRefunds, in.cashCollections, in.cashTotal,
                    BoardAccent::green),
             column("UPI", in.billUpi, in.upiRefunds, in.upiCollections, in.upiTotal,
                    BoardAccent::blue)}};
}

// The Collected figure and the collection total in the footer are separate inputs, and nothing
// here compares them. The footer prints two decimals.
ReportCreditBoardData ReportAnalysisBoards::credit(const ReportCreditInputs& in) {
    return {"Credit Control",
            std::to_string(in.creditBills) + " bills",
            {BoardSmallMetric{"Pending", F::_rupeeText(in.pendingCredit), BoardAccent::orange},
             BoardSmallMetric{"Collected", F::_rupeeText(in.collected), BoardAccent::green}},
            in.rangeLabel + " collections: Rs " + fixed(in.collectionTotal, 2) + " from " +
                std::to_string(in.collectionCount) + " entries"};
}

// The equation in the subtitle is only text: gross, discount and net are printed as passed in, so
// the caller must supply three figures that satisfy it.
ReportDiscountBoardData ReportAnalysisBoards::discounts(const ReportDiscountInputs& in) {
    return {"Discount Tracking",
            "Gross sales minus discounts equals net sales",
            {BoardSmallMetric{"Gross", F::_rupeeText(in.grossSales), BoardAccent::darkGreen},
             BoardSmallMetric{"Discount", F::_rupeeText(in.discounts), BoardAccent::orange},
             BoardSmallMetric{"Net", F::_rupeeText(in.netSales), BoardAccent::blue}},
            std::to_string(in.discountedBills) + " discounted bills | Avg discount Rs " +
                F::_wholeAmount(in.averageDiscount)};
}

// All five tiles are returned even when their amounts are 0, so their positions are fixed, unlike
// those of the accounting snapshot.
std::vector<BoardMetricTile> ReportAnalysisBoards::pulse(const ReportPulseInputs& in) {
    return {
        {"Range Sales", F::_rupeeText(in.netSales),
         std::to_string(in.billCount) + " bills after discount", BoardIcon::rupee,
         BoardAccent::darkGreen},
        {"Discounts", F::_rupeeText(in.discounts),
         std::to_string(in.discountedBills) + " discounted bills", BoardIcon::priceTag,
         BoardAccent::amber},
        {"Net Credit", F::_rupeeText(in.pendingCredit),
         std::to_string(in.creditBills) + " pending bills", BoardIcon::pendingActions,
         BoardAccent::orange},
        {"Collected", F::_rupeeText(in.collected), "selected range", BoardIcon::savings,
         BoardAccent::blue},
        {"Waiter Tips", F::_rupeeText(in.tips), "kept outside sales", BoardIcon::helpingHand,
         BoardAccent::purple},
    };
}

}  // namespace lumbrisk
