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

// The part of a return set against what its bill still owes: the return's
// total less what went back as cash or UPI, rounded through its two-decimal
// text; 0 unless above 0, and 0 for an exchange, whose value pays for the
// goods given out. A return never both pays money back and lowers a due.
double billingSalesReturnDueSettlement(const BillingSalesReturn& salesReturn);

}  // namespace lumbrisk
