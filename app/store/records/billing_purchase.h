#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"

namespace lumbrisk {

// The values `BillingPurchaseItem::copyWith` may replace: the line id and the
// frozen tax snapshot. A field left empty keeps the line's value.
struct BillingPurchaseItemChanges {
    std::optional<std::string> lineId = std::nullopt;
    std::optional<std::string> taxCategory = std::nullopt;
    std::optional<double> taxRate = std::nullopt;
    std::optional<double> cessRate = std::nullopt;
    std::optional<double> taxableValue = std::nullopt;
    std::optional<double> taxAmount = std::nullopt;
    std::optional<double> cessAmount = std::nullopt;
};

// One line of a purchase invoice, with the tax snapshot frozen at entry.
struct BillingPurchaseItem {
    std::string lineId;
    std::string productId;
    std::string productName;
    std::string unit = "pcs";
    double quantity = 0;
    double rate = 0;
    std::string hsnCode;
    std::string taxCategory = "none";  // "gst", "vat" or "none"
    double taxRate = 0;                // percent, 0..100
    double cessRate = 0;               // percent, 0..100
    bool taxIncluded = true;           // whether `rate` includes tax
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;

    // quantity × rate, plus tax and cess when the rate excludes them.
    double total() const;
    // The taxable value when above 0, else quantity × rate.
    double inventoryCost() const;

    BillingPurchaseItem copyWith(const BillingPurchaseItemChanges& changes) const;

    Json toJson() const;
    static BillingPurchaseItem fromJson(const Json& map);
    bool operator==(const BillingPurchaseItem&) const = default;
};

// One purchase invoice from a supplier.
struct BillingPurchase {
    std::string id;
    Timestamp date;
    std::string supplierId;
    std::string supplierName;
    std::string stockLocation = "godown";  // "purchase", "counter" or "godown"
    std::vector<BillingPurchaseItem> items;
    std::string invoiceNumber;
    std::optional<Timestamp> invoiceDate;
    std::optional<Timestamp> dueDate;
    std::string paymentMode = "cash";  // "cash", "upi" or "credit"
    double paidAmount = 0;
    std::string note;

    // Sums over the lines in line order, unrounded.
    double total() const;
    // What is still owed: total − paid, never below 0.
    double dueAmount() const;
    double inputTaxAmount() const;
    double inventoryCost() const;

    Json toJson() const;
    // Lines stored without a line id get "legacy:<purchase id>:<position>".
    static BillingPurchase fromJson(const Json& map);
    bool operator==(const BillingPurchase&) const = default;
};

// One line sent back to the supplier; `purchaseLineId` names the purchase
// line it returns (empty on old rows, and left empty when read).
struct BillingPurchaseReturnItem {
    std::string purchaseLineId;
    std::string productId;
    std::string productName;
    std::string unit = "pcs";
    double quantity = 0;
    double rate = 0;
    std::string hsnCode;
    std::string taxCategory = "none";
    double taxRate = 0;
    double cessRate = 0;
    bool taxIncluded = true;
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;

    double total() const;
    double inventoryCost() const;

    Json toJson() const;
    static BillingPurchaseReturnItem fromJson(const Json& map);
    bool operator==(const BillingPurchaseReturnItem&) const = default;
};

// Goods returned to the supplier of one purchase.
struct BillingPurchaseReturn {
    std::string id;
    Timestamp date;
    std::string originalPurchaseId;
    std::string originalInvoiceNumber;
    std::string supplierId;
    std::string supplierName;
    std::string stockLocation = "godown";  // the location the goods leave
    std::vector<BillingPurchaseReturnItem> items;
    // "none", "cash", "upi", "split" or "credit_adjustment"
    std::string refundMode = "cash";
    double cashRefund = 0;
    double upiRefund = 0;
    std::string note;

    double total() const;
    double inputTaxAmount() const;
    double inventoryCost() const;

    Json toJson() const;
    static BillingPurchaseReturn fromJson(const Json& map);
    bool operator==(const BillingPurchaseReturn&) const = default;
};

// Purchase id → amount of a supplier payment that settles it, in insertion
// order. Written as a JSON object, so a repeated id keeps its first place and
// takes its last amount, as a JSON object would.
using BillingInvoiceAllocations = std::vector<std::pair<std::string, double>>;

// Money paid to a supplier, optionally allocated to that supplier's invoices.
struct BillingSupplierPayment {
    std::string id;
    Timestamp date;
    std::string supplierId;
    std::string supplierName;
    double amount = 0;
    std::string paymentMode = "cash";  // "cash" or "upi"
    std::string note;
    BillingInvoiceAllocations invoiceAllocations;

    Json toJson() const;
    static BillingSupplierPayment fromJson(const Json& map);
    bool operator==(const BillingSupplierPayment&) const = default;
};

}  // namespace lumbrisk
