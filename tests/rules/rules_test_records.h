/*
 * Builds bill, purchase and product records in memory. The line builders and the with... functions
 * take and return lines by value, so calls can be nested, and the finished lines go into the
 * vector handed to bill. Nothing is shared between calls, and the figures are not checked against
 * each other.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk::test {

// Small record builders for the rule tests: the fields a case cares about,
// defaults for the rest.

inline BillingBillItem saleLine(double quantity, double rate, std::string taxCategory = "none",
                                double taxRate = 0, double cessRate = 0, bool taxIncluded = true) {
    BillingBillItem line;
    line.productId = "p1";
    line.productName = "Item";
    line.quantity = quantity;
    line.rate = rate;
    line.taxCategory = std::move(taxCategory);
    line.taxRate = taxRate;
    line.cessRate = cessRate;
    line.taxIncluded = taxIncluded;
    return line;
}

// Every line from saleLine starts as product p1, so a case with several products must wrap its
// lines in this to keep them apart.
inline BillingBillItem withProduct(BillingBillItem line, std::string productId,
                                   std::string productName = "Item") {
    line.productId = std::move(productId);
    line.productName = std::move(productName);
    return line;
}

inline BillingBillItem withHsn(BillingBillItem line, std::string hsnCode) {
    line.hsnCode = std::move(hsnCode);
    return line;
}

// The three figures are stored as given, not derived from the line's rates, so a case can hold
// amounts that differ from what the rates would yield.
inline BillingBillItem withSnapshot(BillingBillItem line, double taxable, double tax, double cess) {
    line.taxableValue = taxable;
    line.taxAmount = tax;
    line.cessAmount = cess;
    return line;
}

inline BillingBillItem withAllocation(BillingBillItem line, double gross, double discount) {
    line.allocatedGrossAmount = gross;
    line.allocatedDiscountAmount = discount;
    return line;
}

// A paid bill whose subtotal is the lines' gross and whose total is the
// subtotal less `discountAmount`.
inline BillingBill bill(std::string id, std::int64_t number, std::vector<BillingBillItem> items,
                        double discountAmount = 0) {
    BillingBill b;
    b.id = std::move(id);
    b.billNumber = number;
    // A fixed local time keeps results from depending on the day the tests run.
    b.createdAt = Timestamp::local(2026, 1, 2, 10, 0);
    double subtotal = 0;
    for (const auto& item : items) {
        // An allocated gross replaces quantity times rate. A line of 2 at 50 and one of 1 at 80
        // with an allocated gross of 70 give 100 + 70 = 170; an allocated discount is not taken
        // off.
        subtotal +=
            item.allocatedGrossAmount ? *item.allocatedGrossAmount : item.quantity * item.rate;
    }
    b.items = std::move(items);
    b.subtotal = subtotal;
    b.discountValue = discountAmount;
    b.discountAmount = discountAmount;
    // With a subtotal of 170 and a discount of 20 the total is 150; no lower limit is applied.
    b.total = subtotal - discountAmount;
    b.status = "paid";
    return b;
}

inline BillingPurchaseItem purchaseLine(double quantity, double rate,
                                        std::string taxCategory = "none", double taxRate = 0,
                                        double cessRate = 0, bool taxIncluded = true) {
    BillingPurchaseItem line;
    line.productId = "p1";
    line.productName = "Item";
    line.quantity = quantity;
    line.rate = rate;
    line.taxCategory = std::move(taxCategory);
    line.taxRate = taxRate;
    line.cessRate = cessRate;
    line.taxIncluded = taxIncluded;
    return line;
}

inline BillingProduct product(std::string id, std::string name,
                              std::optional<double> purchasePrice = std::nullopt) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.purchasePrice = purchasePrice;
    return p;
}

}  // namespace lumbrisk::test
