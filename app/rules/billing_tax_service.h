#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/billing_tax_summary.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// The stored tax categories and their labels.
class BillingTaxCategory {
public:
    static constexpr std::string_view gst = "gst";
    static constexpr std::string_view vat = "vat";
    static constexpr std::string_view none = "none";

    // "gst" and "vat" exactly as stored; anything else (other letter case
    // included) is "none".
    static std::string normalize(std::string_view category);
    // "GST", "VAT / State Tax" or "No Tax".
    static std::string label(std::string_view category);
};

// Taxable value, tax and cess of one line, each in two decimals.
struct BillingItemTaxBreakdown {
    double taxableValue = 0;
    double taxAmount = 0;
    double cessAmount = 0;

    bool operator==(const BillingItemTaxBreakdown&) const = default;
};

// The documents of a net tax summary.
struct BillingNetTaxDocuments {
    RecordView<BillingBill> bills = {};
    RecordView<BillingPurchase> purchases = {};
    RecordView<BillingPurchaseReturn> purchaseReturns = {};
    RecordView<BillingSalesReturn> salesReturns = {};
};

// Line tax, the tax snapshot frozen into saved lines, and the tax summaries.
class BillingTaxService {
public:
    // A tax or cess rate kept within 0..100 (not-a-number reads as 0).
    static double _rate(double value);
    // Whether a stored line carries a tax snapshot: any of its three amounts
    // above zero.
    static bool _hasSnapshot(double taxableValue, double taxAmount, double cessAmount);

    // The tax of a bill line, with its share of the bill's total discount
    // (line discounts plus bill discount) out of `subtotal`.
    static BillingItemTaxBreakdown calculateItemTax(const BillingBillItem& line,
                                                    double discountAmount, double subtotal);
    // The line with its category normalised, its rates clamped and its tax
    // snapshot replaced by the current calculation.
    static BillingBillItem applyItemTaxSnapshot(const BillingBillItem& line, double discountAmount,
                                                double subtotal);
    // Freezes a whole bill: when any line has its own discount, the total
    // discount is first spread exactly over the lines; then every line gets
    // its snapshot.
    static std::vector<BillingBillItem> applyTaxSnapshots(const std::vector<BillingBillItem>& lines,
                                                          double discountAmount, double subtotal);

    // Purchase lines have no discount: quantity x rate is the net.
    static BillingItemTaxBreakdown calculatePurchaseItemTax(const BillingPurchaseItem& line);
    static BillingPurchaseItem applyPurchaseTaxSnapshot(const BillingPurchaseItem& line);

    // Saved purchase and purchase return lines: the stored snapshot when it
    // holds any amount, else the calculation.
    static BillingItemTaxBreakdown _purchaseSnapshotOrCalculatedBreakdown(
        const BillingPurchaseItem& line);
    static BillingItemTaxBreakdown _purchaseReturnSnapshotOrCalculatedBreakdown(
        const BillingPurchaseReturnItem& line);

    // Output tax of bills, returns (negative) and exchanges, grouped by tax
    // key and by HSN code.
    static BillingTaxSummary buildSummary(const RecordView<BillingBill>& bills,
                                          const RecordView<BillingSalesReturn>& salesReturns = {});
    // Input tax credit of purchases less purchase returns.
    static BillingTaxSummary buildPurchaseSummary(
        const RecordView<BillingPurchase>& purchases,
        const RecordView<BillingPurchaseReturn>& purchaseReturns);
    static BillingNetTaxSummary buildNetSummary(const BillingNetTaxDocuments& documents);
};

}  // namespace lumbrisk
