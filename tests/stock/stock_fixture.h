/*
 * Builds one small in-memory store for the stock tests and runs the stock report over it. The
 * constructor fills public record lists, a test may then change them, and rows() passes them
 * through inputs() to the report on each call, so a change counts from the next call on. The
 * products hold the stock as it is now, and the report works back from it by undoing movements. A
 * test that adds a sale or a return must therefore set the stock to match, or the opening figure
 * shifts instead.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "billing/core/bill_draft.h"
#include "stock/core/stock_report.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"

namespace lumbrisk::testing {

// A small store over two days (tests pin TZ): on 04 Mar 2026 a purchase of
// 20 Rice into the godown at 10:00 and a transfer of 8 to the counter at
// 12:00; on 05 Mar 2026 (the active date) bill #1 sells 3 at 09:00 and 2 go
// back to the supplier from the godown at 11:00. Current stock: counter 5,
// godown 10.
struct StockFixture {
    static Timestamp at(int day, int hour, int minute = 0) {
        return Timestamp::local(2026, 3, day, hour, minute);
    }
    // Both days are included, as the end is the midnight after toDay: days(4, 4) runs from 04 Mar
    // 00:00 up to, but not including, 05 Mar 00:00.
    static StockPeriod days(int fromDay, int toDay) {
        return {at(fromDay, 0), at(toDay, 0).addCalendarDays(1)};
    }
    static BillingProduct product(std::string id, std::string name, double counter, double godown) {
        BillingProduct p;
        p.id = std::move(id);
        p.name = std::move(name);
        p.category = "Grains";
        p.counterStock = counter;
        p.godownStock = godown;
        return p;
    }
    // A line for an unsaved bill or transfer. The product's own unit is used, so the pending
    // details read in that unit.
    static BillItemRef draftLine(const BillingProduct& product, std::int64_t quantity) {
        BillItemFields fields;
        fields.productId = product.id;
        fields.productName = product.name;
        fields.unit = product.unit;
        fields.rate = 10;
        return BillItem::create(std::move(fields), quantity);
    }

    // The movements have to add up to the stock given here: the counter is 8 - 3 = 5 and the
    // godown 20 - 8 - 2 = 10, both starting from zero.
    StockFixture() {
        products.push_back(product("p1", "Rice", 5, 10));

        BillingPurchase purchase;
        purchase.id = "pu1";
        purchase.date = at(4, 10);
        purchase.supplierId = "s1";
        purchase.supplierName = "Ravi Traders";
        purchase.stockLocation = "godown";
        purchase.invoiceNumber = "INV-7";
        BillingPurchaseItem purchaseLine;
        purchaseLine.lineId = "l1";
        purchaseLine.productId = "p1";
        purchaseLine.productName = "Rice";
        purchaseLine.quantity = 20;
        purchaseLine.rate = 40;
        purchase.items.push_back(purchaseLine);
        purchases.push_back(purchase);

        BillingGtcTransfer transfer;
        transfer.id = "g1";
        transfer.date = at(4, 12);
        transfer.items.push_back({"p1", "Rice", "pcs", 8});
        transfers.push_back(transfer);

        BillingBill bill;
        bill.id = "b1";
        bill.billNumber = 1;
        bill.createdAt = at(5, 9);
        BillingBillItem billLine;
        billLine.productId = "p1";
        billLine.productName = "Rice";
        billLine.quantity = 3;
        billLine.rate = 50;
        bill.items.push_back(billLine);
        bills.push_back(bill);

        BillingPurchaseReturn purchaseReturn;
        purchaseReturn.id = "pr1";
        purchaseReturn.date = at(5, 11);
        purchaseReturn.originalPurchaseId = "pu1";
        purchaseReturn.originalInvoiceNumber = "INV-7";
        purchaseReturn.supplierId = "s1";
        purchaseReturn.supplierName = "Ravi Traders";
        purchaseReturn.stockLocation = "godown";
        BillingPurchaseReturnItem returnLine;
        // Ties the return to the purchase line "l1" above, as originalPurchaseId ties it to "pu1".
        returnLine.purchaseLineId = "l1";
        returnLine.productId = "p1";
        returnLine.productName = "Rice";
        returnLine.quantity = 2;
        returnLine.rate = 40;
        purchaseReturn.items.push_back(returnLine);
        purchaseReturns.push_back(purchaseReturn);
    }

    // The record lists are copied but the drafts are only pointed to, so the result must not
    // outlive this fixture, and a later change to the drafts shows through it.
    StockReportInputs inputs() const {
        StockReportInputs in;
        in.products = products;
        in.bills = bills;
        in.salesReturns = salesReturns;
        in.purchases = purchases;
        in.purchaseReturns = purchaseReturns;
        in.gtcTransfers = transfers;
        in.productLogs = productLogs;
        in.drafts = &drafts;
        in.activeDate = at(5, 0);
        return in;
    }

    // Category and search keep the filter's defaults; a test that needs them calls
    // StockReport::rows itself with inputs().
    std::vector<StockReportRow> rows(const StockPeriod& period, std::string location,
                                     bool hideZero = true) const {
        StockReportFilter filter;
        filter.location = std::move(location);
        filter.hideZero = hideZero;
        return StockReport::rows(inputs(), period, filter);
    }

    std::vector<BillingProduct> products;
    std::vector<BillingBill> bills;
    std::vector<BillingSalesReturn> salesReturns;
    std::vector<BillingPurchase> purchases;
    std::vector<BillingPurchaseReturn> purchaseReturns;
    std::vector<BillingGtcTransfer> transfers;
    std::vector<BillingProductLog> productLogs;
    // Keyed by slot: the tests put the godown-to-counter transfer draft in slot 0 and open bills
    // in the slots above it.
    BillDrafts drafts;
};

}  // namespace lumbrisk::testing
