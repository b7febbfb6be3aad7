/*
 * Builds billing records for the party tests from the few values a test cares about and fills in
 * the rest with fixed ones. Purchases and supplier payments carry supplier id S, credit bills and
 * collections borrower id B, so records from separate calls belong to one party. Dates come from
 * day(), which falls in March 2026, local time, at 10:00 unless told otherwise.
 */
#pragma once

#include <string>
#include <utility>

#include "core/timestamp.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk::test {

inline Timestamp day(int d, int hour = 10, int minute = 0) {
    return Timestamp::local(2026, 3, d, hour, minute);
}

inline BillingPurchaseItem purchaseLine(std::string lineId, double quantity, double rate,
                                        std::string unit = "pcs") {
    BillingPurchaseItem line;
    line.lineId = std::move(lineId);
    // Read back from the line, since the parameter has been moved from; L1 gives product p-L1.
    line.productId = "p-" + line.lineId;
    line.productName = "Item " + line.lineId;
    line.unit = std::move(unit);
    line.quantity = quantity;
    line.rate = rate;
    return line;
}

inline BillingPurchase purchase(std::string id, Timestamp date, double total, double paid,
                                std::string invoice = {}) {
    BillingPurchase p;
    p.id = std::move(id);
    p.date = date;
    p.supplierId = "S";
    p.supplierName = "Sharma Traders";
    // The total goes in only here, as quantity 1 at rate total, so a test that replaces items
    // replaces the total too.
    p.items = {purchaseLine(p.id + "-1", 1, total)};
    p.paidAmount = paid;
    // 500 paid of 1180 gives credit; 0 of 0 gives cash, because equal amounts count as paid.
    p.paymentMode = paid >= total ? "cash" : "credit";
    p.invoiceNumber = std::move(invoice);
    return p;
}

inline BillingSupplierPayment supplierPayment(std::string id, Timestamp date, double amount,
                                              BillingInvoiceAllocations allocations = {},
                                              std::string note = {}) {
    BillingSupplierPayment p;
    p.id = std::move(id);
    p.date = date;
    p.supplierId = "S";
    p.amount = amount;
    p.invoiceAllocations = std::move(allocations);
    p.note = std::move(note);
    return p;
}

inline BillingBill creditBill(std::string id, std::int64_t number, Timestamp createdAt,
                              double total, double cashPaid = 0) {
    BillingBill bill;
    bill.id = std::move(id);
    bill.billNumber = number;
    bill.createdAt = createdAt;
    bill.total = total;
    // Stays unpaid whatever cashPaid is: 200 paid on 850 is still an open bill.
    bill.status = "unpaid";
    bill.cashPaid = cashPaid;
    bill.partyId = "B";
    bill.items.resize(2);
    return bill;
}

inline BillingCollection collection(std::string id, Timestamp date, double amount,
                                    std::string mode = "cash") {
    BillingCollection c;
    c.id = std::move(id);
    c.date = date;
    c.borrowerId = "B";
    c.amount = amount;
    c.paymentMode = std::move(mode);
    return c;
}

inline BillingSalesReturn salesReturn(std::string billId, Timestamp date, double total) {
    BillingSalesReturn r;
    // Must come before the move below, which may leave billId empty.
    r.id = "sr-" + billId;
    r.originalBillId = std::move(billId);
    r.date = date;
    r.total = total;
    r.items.resize(1);
    return r;
}

}  // namespace lumbrisk::test
