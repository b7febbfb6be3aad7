#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"
#include "store/records/billing_payment_swap_log.h"

namespace lumbrisk {

// A stock deduction frozen on a sold line: what one sale unit took from a
// source product, and at what cost.
struct BillingFrozenStockDeduction {
    std::string sourceProductId;
    std::string sourceName;
    double stockQuantityPerSaleUnit = 0;
    double ingredientQuantityPerSaleUnit = 0;
    std::string ingredientUnit;
    std::optional<double> unitCostPerStockUnitAtSale;

    Json toJson() const;
    static BillingFrozenStockDeduction fromJson(const Json& map);
    bool operator==(const BillingFrozenStockDeduction&) const = default;

    // The deductions of a stored sold or returned line. Lines of older
    // versions carry only a stock source and a per-unit quantity: they give
    // one deduction built from those.
    static std::vector<BillingFrozenStockDeduction> _readFrozenStockDeductions(const Json& line);
};

// One signed step of a line's quantity and how it was entered ("step",
// "quick", "manual", ...).
struct BillingQuantityChange {
    std::int64_t amount = 0;
    std::string source = "manual";

    Json toJson() const;
    static BillingQuantityChange fromJson(const Json& map);
    bool operator==(const BillingQuantityChange&) const = default;
};

// A line of a bill or a draft, with everything the bill needs later without
// the catalogue.
struct BillingBillItem {
    std::string productId;
    std::string stockSourceProductId;
    std::optional<double> stockDeductionPerUnit;
    std::vector<BillingFrozenStockDeduction> stockDeductions;
    std::string productName;
    std::string category = "General";
    std::string unit = "pcs";
    double quantity = 0;
    double rate = 0;
    std::string lineDiscountType = "amount";  // "amount" or "percent"
    double lineDiscountValue = 0;
    // Set together when a bill with line discounts is saved.
    std::optional<double> allocatedDiscountAmount;
    std::optional<double> allocatedGrossAmount;
    // The line's three flags sit together: a bill of history holds
    // hundreds of thousands of lines.
    bool kotEnabled = false;
    bool tokenEnabled = false;
    bool taxIncluded = true;  // one of the tax fields below
    std::string kotType = "Kitchen";
    std::int64_t kotPrintedQuantity = 0;
    std::int64_t tokenPrintedQuantity = 0;
    std::vector<BillingQuantityChange> quantityChanges;
    std::string hsnCode;
    std::string taxCategory = "none";  // "gst", "vat" or "none"
    double taxRate = 0;
    double cessRate = 0;
    // Tax snapshot; 0 on draft lines until the bill is saved.
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;

    // The quantity changes are written normalised: they always add up to
    // the line's whole quantity.
    Json toJson() const;
    static BillingBillItem fromJson(const Json& map);
    bool operator==(const BillingBillItem&) const = default;

    // The line's own discount on quantity x rate, two decimals.
    double lineDiscountAmount() const;
    // The line after its discount (the allocated amounts when set), two
    // decimals.
    double netTotal() const;

    // Changes without zero steps and with "manual" for an empty source, kept
    // only when they add up exactly to the line's quantity rounded to a
    // whole number (at least 1); otherwise one manual change of that target.
    static std::vector<BillingQuantityChange> _normalizeQuantityChanges(
        std::vector<BillingQuantityChange> changes, double quantity);
};

// Named values for BillingBill::copyWith; an unset value keeps the field.
struct BillingBillChanges {
    std::optional<std::string> status = std::nullopt;
    std::optional<double> cashPaid = std::nullopt;
    std::optional<double> upiPaid = std::nullopt;
    std::optional<double> waiterTip = std::nullopt;
    std::optional<Timestamp> paidAt = std::nullopt;
    bool clearPaidAt = false;  // wins over paidAt
    std::optional<std::string> partyId = std::nullopt;
    std::optional<std::string> partyName = std::nullopt;
    bool clearParty = false;  // wins over partyId and partyName
    std::optional<std::vector<BillingPaymentSwapLog>> paymentSwapLogs = std::nullopt;
};

// A saved sale.
struct BillingBill {
    std::string id;
    std::int64_t billNumber = 0;
    std::int64_t slotNumber = 0;
    Timestamp createdAt;
    std::vector<BillingBillItem> items;
    double subtotal = 0;
    std::string discountType = "amount";  // "amount" or "percent"
    double discountValue = 0;
    double discountAmount = 0;  // line discounts included
    double total = 0;           // after all discounts; the tip is not part of it
    double waiterTip = 0;
    std::string status = "saved";  // "paid", "unpaid" (credit); "saved" for old rows
    double cashPaid = 0;
    double upiPaid = 0;
    std::optional<Timestamp> paidAt;
    std::optional<std::string> partyId;
    std::optional<std::string> partyName;
    std::string staffShiftId;
    std::string staffName;
    std::vector<BillingPaymentSwapLog> paymentSwapLogs;  // newest first

    Json toJson() const;
    // Amounts missing from older rows are derived from the lines; a paid row
    // without any payment split counts as paid in cash.
    static BillingBill fromJson(const Json& map);
    bool operator==(const BillingBill&) const = default;

    // Changes the payment side of a bill (the payment swap); lines, numbers
    // and amounts stay.
    BillingBill copyWith(const BillingBillChanges& changes) const;

    // The part of the discount that came from the lines, and the part that
    // came from the bill-level discount; two decimals.
    double itemDiscountAmount() const;
    double billDiscountAmount() const;

    // Discount amount of a stored bill that lacks it: a percent (at most
    // 100) of the subtotal or a fixed amount, within [0, subtotal]. Not
    // rounded.
    static double _calculateDiscountAmount(std::string_view type, double value, double subtotal);
};

// Cash plus UPI, rounded through its two-decimal text; 0 unless above 0.
double billingBillReceivedAmount(const BillingBill& bill);
// Total less the received amount, rounded through its two-decimal text; 0
// unless above 0.
double billingBillDueAmount(const BillingBill& bill);

// The open bill of a slot that is not saved yet.
struct BillingDraft {
    std::int64_t slotNumber = 0;
    Timestamp updatedAt;
    std::vector<BillingBillItem> items;
    std::string discountType = "amount";
    double discountValue = 0;
    double waiterTip = 0;
    bool estimatePrinted = false;

    Json toJson() const;
    static BillingDraft fromJson(const Json& map);
    bool operator==(const BillingDraft&) const = default;
};

}  // namespace lumbrisk
