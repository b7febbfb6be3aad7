#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// The icon a screen shows for an expense category.
enum class ExpenseCategoryIcon {
    shopFront,
    identityBadge,
    lightningBolt,
    deliveryLorry,
    parcelBox,
    tool,
    wirelessSignal,
    megaphone,
    threeDots,
};

// Values as every screen of Billing Mode writes them: dates, times, money
// input text, quantity build-ups and short labels. Pure; a date is read as the
// calendar fields it holds, so nothing here converts between zones. The
// civil-field forms never look at the machine's zone at all.
class DashboardFormats {
public:
    // "Jan" .. "Dec", whatever the machine's language.
    static std::string_view _monthName(int month);

    // 2025-03-05: the four-digit year (0999 for 999), month and day.
    static std::string _dateKey(const DateTimeFields& value);
    static std::string _dateKey(const Timestamp& value);
    // 05 Mar 2025; the year is not padded (01 Jan 999).
    static std::string _formatDateOnly(const DateTimeFields& value);
    static std::string _formatDateOnly(const Timestamp& value);
    // 09:07 on the 24-hour clock.
    static std::string _formatTimeOnly(const DateTimeFields& value);
    static std::string _formatTimeOnly(const Timestamp& value);
    // 05 Mar 2025 09:07
    static std::string _formatDateTime(const DateTimeFields& value);
    static std::string _formatDateTime(const Timestamp& value);

    // round(x * 100) / 100, halves away from zero.
    static double _roundMoney(double amount);
    // The text that pre-fills a money field: the rounded amount without
    // decimals when whole (12, -3), else with exactly two (12.50).
    static std::string _formatMoneyInput(double amount);

    // How a line's quantity was built: 2+3-1=4; the bare quantity without
    // changes.
    static std::string _formatQuantityExpression(const std::vector<BillingQuantityChange>& changes,
                                                 std::int64_t quantity);
    // The first character in upper case, the rest as it is.
    static std::string _capitalizeFirst(std::string_view text);

    // The nine expense categories in their listed order.
    static const std::vector<std::string_view>& _expenseCategories();
    // The listed category that equals the trimmed text ignoring case, else
    // "Other".
    static std::string _normalizedExpenseCategory(const std::optional<std::string>& category);
    static ExpenseCategoryIcon _expenseCategoryIcon(const std::optional<std::string>& category);

    // "Paid", "Credit / Unpaid", "Printed", anything else "Saved".
    static std::string _billStatusLabel(std::string_view status);
    // How a bill was paid ("Cash", "UPI", "Split", "Part Paid Cash", ...),
    // the amounts first rounded to two decimals.
    static std::string _paymentLabelFor(std::string_view status, double cashPaid, double upiPaid);
    static std::string _billPaymentLabel(const BillingBill& bill);
    // "UPI" only for exactly "upi".
    static std::string _collectionModeLabel(std::string_view paymentMode);
    static std::string _salesReturnSettlementLabel(const BillingSalesReturn& salesReturn);
    static std::string _purchaseReturnRefundLabel(const BillingPurchaseReturn& purchaseReturn);
    // "Counter Stock", "Purchase", anything else "Godown Stock".
    static std::string _stockLocationLabel(std::string_view location);
    // GST 18%, GST 12% + Cess 1%, VAT / State Tax 5.50%, No Tax.
    static std::string _taxRateLabel(std::string_view taxCategory, double taxRate, double cessRate);
};

}  // namespace lumbrisk
