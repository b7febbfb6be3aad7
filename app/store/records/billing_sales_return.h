#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

// One returned line: the money and stock fields of the bill line it returns,
// for the quantity returned.
struct BillingSalesReturnItem {
    std::optional<std::int64_t> originalLineIndex;  // index into the bill's items
    std::string productId;
    std::string stockSourceProductId;
    std::optional<double> stockDeductionPerUnit;
    std::vector<BillingFrozenStockDeduction> stockDeductions;
    std::string productName;
    std::string category = "General";
    std::string unit = "pcs";
    double quantity = 0;
    double rate = 0;
    std::optional<double> allocatedDiscountAmount;
    std::optional<double> allocatedGrossAmount;
    std::string hsnCode;
    std::string taxCategory = "none";  // "gst", "vat" or "none"
    double taxRate = 0;
    double cessRate = 0;
    bool taxIncluded = true;
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;

    Json toJson() const;
    static BillingSalesReturnItem fromJson(const Json& map);
    bool operator==(const BillingSalesReturnItem&) const = default;
};

// Goods taken back against one saved bill, optionally with an exchange.
struct BillingSalesReturn {
    std::string id;
    Timestamp date;
    std::string originalBillId;
    std::int64_t originalBillNumber = 0;
    std::optional<std::string> partyId;
    std::optional<std::string> partyName;
    std::vector<BillingSalesReturnItem> items;
    double subtotal = 0;
    double discountAmount = 0;
    double total = 0;
    // "none", "cash", "upi", "split" or "credit_adjustment"
    std::string refundMode = "cash";
    double cashRefund = 0;
    double upiRefund = 0;
    std::vector<BillingBillItem> exchangeItems;
    double exchangeSubtotal = 0;
    double exchangeDiscountAmount = 0;
    double exchangeTotal = 0;
    std::string settlementMode = "cash";  // a refund mode
    double cashReceived = 0;
    double upiReceived = 0;
    std::string note;

    Json toJson() const;
    static BillingSalesReturn fromJson(const Json& map);
    bool operator==(const BillingSalesReturn&) const = default;

    bool isExchange() const { return !exchangeItems.empty(); }
    // Exchange total less return total, rounded through its two-decimal
    // text: above 0 the customer paid, below 0 the customer was paid back.
    double netExchangeDifference() const;
};

// What a return did with its value: the part set against what its bill
// still owes, and what went back as cash and as UPI. Every reader of a
// return's money (day close, ledgers, reports, tiles, receipts) takes it
// from here.
struct BillingSalesReturnSettlement {
    double dueSettled = 0;
    double cashRefund = 0;
    double upiRefund = 0;
};

// A "credit_adjustment" return pays nothing back, whatever refund amounts
// it carries (an older copy or a backup may hold some): its whole total is
// set against the due, or for an exchange what the return is worth beyond
// the goods given out. Any other return pays back its refund amounts; a
// plain one sets the rest of its total against the due (a return on a
// credit bill settles the due first and refunds only what is left), an
// exchange nothing, as its value pays for the goods given out. Settled
// parts are rounded through their two-decimal text and never below 0.
BillingSalesReturnSettlement billingSalesReturnSettlement(const BillingSalesReturn& salesReturn);

}  // namespace lumbrisk
