/*
 * Turns purchase records into the texts and figures of a purchase history list. The flow is
 * listed, which picks the purchases by location, period and search; then tile, which words one
 * settled purchase; then report, which gathers the tiles and adds up the header figures; chips
 * reads its numbers back from that finished report. Nothing is kept between calls, but listed
 * hands out pointers to the caller's records, so those must stay in place until the report is
 * built. Sums are carried as unrounded doubles and rounded only when written as text.
 */
#include "stock/core/purchase_history.h"

#include <unordered_set>

#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_record_rules.h"
#include "rules/fuzzy_search.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// Slack for floating-point residue: an unallocated remainder such as 0.0000001, left over from
// subtracting doubles, must not raise the warning in report.
constexpr double kTolerance = 0.000001;

double lineQuantities(const BillingPurchase& purchase) {
    double sum = 0;
    for (const BillingPurchaseItem& line : purchase.items) {
        sum += line.quantity;
    }
    return sum;
}

}  // namespace

// Of the settlement only the sign of the due amount is compared, because the rounded texts can
// hide it: a due of 0.30 and a due of 0 both read "Due Rs 0". The overdue flag needs no comparison
// of its own, since tile writes it into status. A new visible field must be added here, or a
// change to it goes unnoticed.
bool PurchaseHistoryTile::drawsAs(const PurchaseHistoryTile& other) const {
    return heading == other.heading && badge == other.badge && counter == other.counter &&
           totalText == other.totalText && summary == other.summary && receipt == other.receipt &&
           status == other.status && amounts == other.amounts && dueText == other.dueText &&
           note == other.note && lines == other.lines &&
           (settlement.due() > 0) == (other.settlement.due() > 0);
}

std::string PurchaseHistory::wholeRupees(double amount) {
    return fixed(amount, 0);
}

// Runs the shared fuzzy search over a list holding just this purchase and asks whether anything
// came back. A blank or all-space search matches everything.
bool PurchaseHistory::_purchaseMatchesSearch(const BillingPurchase& purchase,
                                             std::string_view search) {
    const std::string query = trim(search);
    if (query.empty()) {
        return true;
    }
    FuzzySearchOptions<const BillingPurchase*> options;
    // One hit settles the question, so the search need not return more.
    options.limit = 1;
    // Besides the supplier name, the search covers the stored location, invoice number, note,
    // payment label and each product name on the bill, so a product search finds the bills
    // containing it.
    options.extraTerms = [](const BillingPurchase* p) {
        std::vector<std::string> terms{p->stockLocation, p->invoiceNumber, p->note,
                                       DashboardRecordRules::_purchasePaymentLabel(*p)};
        for (const BillingPurchaseItem& line : p->items) {
            terms.push_back(line.productName);
        }
        return terms;
    };
    const std::vector<const BillingPurchase*> one{&purchase};
    return !fuzzySearch(
                one, query,
                [](const BillingPurchase* p) -> const std::string& { return p->supplierName; },
                options)
                .empty();
}

// The location must equal the stored value exactly. The search runs last, so the costlier fuzzy
// match is skipped for purchases the location or period already rules out. The pointers refer to
// the records behind the view and own nothing.
std::vector<const BillingPurchase*> PurchaseHistory::listed(
    const RecordView<BillingPurchase>& purchases, std::string_view location,
    const StockPeriod& period, std::string_view search) {
    std::vector<const BillingPurchase*> out;
    for (const BillingPurchase& purchase : purchases) {
        if (purchase.stockLocation == location && period.contains(purchase.date) &&
            _purchaseMatchesSearch(purchase, search)) {
            out.push_back(&purchase);
        }
    }
    return out;
}

PurchaseHistoryTile PurchaseHistory::tile(const PurchaseSettlement& settlement,
                                          const Timestamp& today) {
    const BillingPurchase& purchase = settlement.purchase;
    PurchaseHistoryTile tile;
    tile.settlement = settlement;
    tile.overdue = settlement.overdue(today);
    const double due = settlement.due();
    // Overdue takes the place of the settlement's own status, and the summary below repeats
    // whichever was chosen, so this must be set before it.
    tile.status = tile.overdue ? "Overdue" : settlement.status();
    tile.heading = purchase.supplierName.empty() ? "Purchase" : purchase.supplierName;
    tile.counter = purchase.stockLocation == StockReport::kCounter;
    std::string badge = DashboardFormats::_stockLocationLabel(purchase.stockLocation);
    // Shortens the label for the badge by cutting the suffix: "Counter Stock" becomes "Counter". A
    // label without that ending is kept whole.
    if (endsWith(badge, " Stock")) {
        badge.resize(badge.size() - std::string_view(" Stock").size());
    }
    tile.badge = std::move(badge);
    tile.totalText = "Rs " + wholeRupees(purchase.total());
    tile.summary =
        DashboardFormats::_formatDateOnly(purchase.date) + " | " +
        (purchase.invoiceNumber.empty() ? "No invoice" : "Inv " + purchase.invoiceNumber) + " | " +
        tile.status + " | " + std::to_string(purchase.items.size()) + " items | Qty " +
        formatStockQty(lineQuantities(purchase));
    tile.receipt = "Receipt: " + DashboardFormats::_formatDateOnly(purchase.date) + " | Invoice: " +
                   (purchase.invoiceDate ? DashboardFormats::_formatDateOnly(*purchase.invoiceDate)
                                         : std::string("Not recorded (older entry)")) +
                   " | Due: " +
                   (purchase.dueDate ? DashboardFormats::_formatDateOnly(*purchase.dueDate)
                                     : std::string("Not set")) +
                   " | Credits Rs " + fixed(settlement.creditReturns, 2);
    // Paid joins the amount held on the purchase itself with later supplier payments allocated to
    // it: 200 on the bill and 300 allocated read "Paid Rs 500". Credits are not part of it; they
    // stand in the receipt text.
    tile.amounts = "Goods Rs " + wholeRupees(purchase.inventoryCost()) + " | Input tax Rs " +
                   wholeRupees(purchase.inputTaxAmount()) + " | Paid Rs " +
                   wholeRupees(purchase.paidAmount + settlement.allocatedPayments);
    tile.dueText = "Due Rs " + wholeRupees(due);
    tile.note = purchase.note;
    for (const BillingPurchaseItem& line : purchase.items) {
        std::string detail =
            formatStockQty(line.quantity) + " " + line.unit + " x Rs " + wholeRupees(line.rate);
        // Tax and cess are shown as one figure, and the part is dropped when they come to zero.
        const double tax = line.taxAmount + line.cessAmount;
        if (tax > 0) {
            detail += " | Tax Rs " + wholeRupees(tax);
        }
        tile.lines.push_back(
            {line.productName, std::move(detail), "Rs " + wholeRupees(line.total())});
    }
    return tile;
}

PurchaseHistoryReport PurchaseHistory::report(
    const std::vector<const BillingPurchase*>& purchases, std::string_view location,
    const RecordView<BillingSupplierPayment>& supplierPayments,
    const RecordView<BillingPurchaseReturn>& purchaseReturns, const Timestamp& today) {
    // One slot is reused for every purchase, so the reference tileOf returns is good only until
    // its next call. That suffices because the other overload copies the tile before asking for
    // another.
    PurchaseHistoryTile made;
    const auto tileOf = [&](const BillingPurchase& purchase) -> const PurchaseHistoryTile& {
        made = tile(PurchaseSettlementService::invoice(purchase, supplierPayments, purchaseReturns),
                    today);
        return made;
    };
    return report(purchases, location, tileOf, supplierPayments);
}

// Each tile from tileOf must belong to the purchase passed in: the due total comes from the tile's
// settlement, while quantity, total and input tax come from the purchase.
PurchaseHistoryReport PurchaseHistory::report(
    const std::vector<const BillingPurchase*>& purchases, std::string_view location,
    const std::function<const PurchaseHistoryTile&(const BillingPurchase&)>& tileOf,
    const RecordView<BillingSupplierPayment>& supplierPayments) {
    PurchaseHistoryReport out;
    const std::string label = DashboardFormats::_stockLocationLabel(location);
    out.title = label + " Purchase History";
    double inputTax = 0;
    std::unordered_set<std::string> suppliers;
    for (const BillingPurchase* purchase : purchases) {
        const PurchaseHistoryTile& tile = tileOf(*purchase);
        out.quantity += lineQuantities(*purchase);
        out.total += purchase->total();
        inputTax += purchase->inputTaxAmount();
        out.due += tile.settlement.due();
        suppliers.insert(purchase->supplierId);
        out.tiles.push_back(tile);
    }
    // The header rounds the sums, not the parts, so it can differ from the tiles added up: two
    // bills of 10.40 show "Rs 10" each, but the header shows "Rs 21".
    out.header = std::to_string(purchases.size()) + " bills | Qty " + formatStockQty(out.quantity) +
                 " | Rs " + wholeRupees(out.total) + " | Input tax Rs " + wholeRupees(inputTax) +
                 " | Due Rs " + wholeRupees(out.due);
    // Payments are matched by supplier alone, not by location or period, so an old payment also
    // counts if its supplier has a purchase in this list. One match is enough to stop.
    for (const BillingSupplierPayment& payment : supplierPayments) {
        if (suppliers.contains(payment.supplierId) &&
            PurchaseSettlementService::unallocated(payment) > kTolerance) {
            out.unallocatedWarning = true;
            break;
        }
    }
    return out;
}

std::vector<std::string> PurchaseHistory::chips(const PurchaseHistoryReport& report) {
    return {std::to_string(report.tiles.size()) + " purchases",
            "Qty " + formatStockQty(report.quantity), "Rs " + wholeRupees(report.total)};
}

}  // namespace lumbrisk
