/*
 * Rebuilds the stock movements of one product at one location from the stored records and prints
 * them with a running balance. printRows asks _productStockLedgerEntries for the movements, which
 * collects them record type by record type and then has sortEntries put them in time order. The
 * balance starts from the report row's opening, so that row must be for the same location and
 * period as the arguments.
 */
#include "stock/core/stock_ledger.h"

#include <algorithm>

#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

std::string supplierAndInvoice(const std::string& supplierName, const std::string& invoiceNumber) {
    return invoiceNumber.empty() ? supplierName : supplierName + " | Inv " + invoiceNumber;
}

}  // namespace

// The stable sort keeps two lines of one bill in bill order, as they share both date and kind. For
// equal dates the number of the kind decides, so a purchase (0) comes before a sale (2) and stock
// is added before it is taken. Renumbering the kinds changes the printed order and the balances in
// between.
void StockLedger::sortEntries(std::vector<StockLedgerEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StockLedgerEntry& a, const StockLedgerEntry& b) {
                         if (a.date != b.date) {
                             return a.date < b.date;
                         }
                         return a.kind < b.kind;
                     });
}

std::vector<StockLedgerEntry> StockLedger::_productStockLedgerEntries(
    const StockReportInputs& inputs, const StockPeriod& period, std::string_view location,
    const BillingProduct& product) {
    std::vector<StockLedgerEntry> entries;
    for (const BillingPurchase& purchase : inputs.purchases) {
        if (purchase.stockLocation != location || !period.contains(purchase.date)) {
            continue;
        }
        // Each matching line gives its own entry, so a product listed twice on one purchase shows
        // as two movements. The last two values of an entry are debit and credit: a purchase fills
        // credit, a purchase return debit.
        for (const BillingPurchaseItem& line : purchase.items) {
            if (line.productId == product.id) {
                entries.push_back(
                    {purchase.date, StockLedgerEntry::purchase, "Purchase",
                     supplierAndInvoice(purchase.supplierName, purchase.invoiceNumber), 0,
                     line.quantity});
            }
        }
    }
    for (const BillingPurchaseReturn& purchaseReturn : inputs.purchaseReturns) {
        if (purchaseReturn.stockLocation != location || !period.contains(purchaseReturn.date)) {
            continue;
        }
        for (const BillingPurchaseReturnItem& line : purchaseReturn.items) {
            if (line.productId == product.id) {
                entries.push_back({purchaseReturn.date, StockLedgerEntry::purchaseReturn,
                                   "Purchase return",
                                   supplierAndInvoice(purchaseReturn.supplierName,
                                                      purchaseReturn.originalInvoiceNumber),
                                   line.quantity, 0});
            }
        }
    }
    // Bills, sales returns and exchanges are counted against the counter alone; for another
    // location this whole block is skipped.
    if (location == StockReport::kCounter) {
        const StockReport::ProductLookup lookup(inputs.products);
        // A sold line is first turned into its stock deductions, and those are compared with the
        // product, not the line itself. The deducted product may therefore differ from the one on
        // the line, and the detail names the line's product to show what was sold. Deductions of
        // zero or less add no entry.
        const auto addLine = [&](const auto& line, const Timestamp& date, std::int64_t kind,
                                 const std::string& title, bool out) {
            for (const StockDeduction& deduction : StockReport::_lineDeductions(lookup, line)) {
                if (deduction.productId == product.id && deduction.quantity > 0) {
                    entries.push_back({date, kind, title, line.productName,
                                       out ? deduction.quantity : 0, out ? 0 : deduction.quantity});
                }
            }
        };
        for (const BillingBill& bill : inputs.bills) {
            if (!period.contains(bill.createdAt)) {
                continue;
            }
            const std::string title = "Sale bill #" + std::to_string(bill.billNumber);
            for (const BillingBillItem& line : bill.items) {
                addLine(line, bill.createdAt, StockLedgerEntry::sale, title, true);
            }
        }
        for (const BillingSalesReturn& salesReturn : inputs.salesReturns) {
            if (!period.contains(salesReturn.date)) {
                continue;
            }
            // A sales return and its exchange both carry the number of the original bill. Returned
            // items come in as credit, and the items given in exchange go out as debit.
            const std::string number = std::to_string(salesReturn.originalBillNumber);
            for (const BillingSalesReturnItem& line : salesReturn.items) {
                addLine(line, salesReturn.date, StockLedgerEntry::salesReturn,
                        "Sales return #" + number, false);
            }
            for (const BillingBillItem& line : salesReturn.exchangeItems) {
                addLine(line, salesReturn.date, StockLedgerEntry::exchangeSale,
                        "Exchange sale #" + number, true);
            }
        }
    }
    // One transfer is read from two sides: 5 units are a credit of 5 in the counter's ledger and a
    // debit of 5 in the godown's. Any location other than the counter is treated as the sending
    // side.
    const bool atCounter = location == StockReport::kCounter;
    for (const BillingGtcTransfer& transfer : inputs.gtcTransfers) {
        if (!period.contains(transfer.date)) {
            continue;
        }
        for (const BillingGtcItem& line : transfer.items) {
            if (line.productId == product.id) {
                entries.push_back({transfer.date, StockLedgerEntry::transfer, "GTC transfer",
                                   "Godown to counter", atCounter ? 0 : line.quantity,
                                   atCounter ? line.quantity : 0});
            }
        }
    }
    sortEntries(entries);
    return entries;
}

StockLedgerPrint StockLedger::printRows(const StockReportInputs& inputs, const StockPeriod& period,
                                        std::string_view location, const StockReportRow& row) {
    const BillingProduct& product = row.product;
    const std::string locationLabel = DashboardFormats::_stockLocationLabel(location);
    StockLedgerPrint out;
    out.subtitle = product.name + " (" + locationLabel + ")";
    double balance = row.opening;
    const std::vector<StockLedgerEntry> entries =
        _productStockLedgerEntries(inputs, period, location, product);
    for (const StockLedgerEntry& entry : entries) {
        // Must run in sorted order, since each row prints the stock left after it: an opening of
        // 10, a sale of 3 and a purchase of 5 print 7 and then 12.
        balance = balance + entry.credit - entry.debit;
        out.rows.push_back({DashboardFormats::_formatDateOnly(entry.date) + " " +
                                DashboardFormats::_formatTimeOnly(entry.date),
                            entry.title, entry.detail, entry.debit, entry.credit,
                            formatMeasuredStockQty(product.packUnit, product.packSize, balance)});
    }
    // Keeps the print from being empty when nothing moved. The balance is then still the opening,
    // so the closing text below repeats it.
    if (entries.empty()) {
        out.rows.push_back({DashboardFormats::_formatDateOnly(period.from), "Opening balance",
                            locationLabel, 0, 0,
                            DashboardProducts::_formatProductStockQty(product, row.opening)});
    }
    out.closingText = DashboardProducts::_formatProductStockQty(product, balance);
    return out;
}

}  // namespace lumbrisk
