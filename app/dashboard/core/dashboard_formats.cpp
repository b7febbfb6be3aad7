/*
 * Writes dates, money, quantities and stored codes as the short texts the screens show. The longer
 * date forms are put together from the shorter ones, and the display forms for a Timestamp hand
 * its fields to the DateTimeFields forms, so a layout is set in one place. The label functions
 * compare codes exactly and end in a default instead of an error, so a new code silently takes the
 * default until it gets its own branch.
 */
#include "dashboard/core/dashboard_formats.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "rules/billing_tax_service.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {
namespace {

// The width pads but never cuts: 7 gives "07" and 123 gives "123".
std::string twoDigits(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", value);
    return buf;
}

}  // namespace

std::string_view DashboardFormats::_monthName(int month) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 1 and the table from 0, hence the subtraction below. A month outside 1 to
    // 12 gives an empty name, which _formatDateOnly passes on as two spaces in a row: "05  2025".
    if (month < 1 || month > 12) {
        return {};
    }
    return kNames[static_cast<std::size_t>(month - 1)];
}

std::string DashboardFormats::_dateKey(const DateTimeFields& value) {
    char buf[48];
    // Padding with zeros makes the order of the texts the order of the dates for years 0 to 9999.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", value.year, value.month, value.day);
    return buf;
}

std::string DashboardFormats::_dateKey(const Timestamp& value) {
    // The key of the value's own calendar day, the day _dateOnly keeps.
    return dateKey(value);
}

std::string DashboardFormats::_formatDateOnly(const DateTimeFields& value) {
    return twoDigits(value.day) + " " + std::string(_monthName(value.month)) + " " +
           std::to_string(value.year);
}

std::string DashboardFormats::_formatDateOnly(const Timestamp& value) {
    return _formatDateOnly(value.fields());
}

std::string DashboardFormats::_formatTimeOnly(const DateTimeFields& value) {
    return twoDigits(value.hour) + ":" + twoDigits(value.minute);
}

std::string DashboardFormats::_formatTimeOnly(const Timestamp& value) {
    return _formatTimeOnly(value.fields());
}

std::string DashboardFormats::_formatDateTime(const DateTimeFields& value) {
    return _formatDateOnly(value) + " " + _formatTimeOnly(value);
}

std::string DashboardFormats::_formatDateTime(const Timestamp& value) {
    return _formatDateTime(value.fields());
}

double DashboardFormats::_roundMoney(double amount) {
    return r2(amount);
}

std::string DashboardFormats::_formatMoneyInput(double amount) {
    // The test for a whole amount must follow the rounding: 11.999 rounds to 12 and reads "12",
    // where testing the raw amount would give "12.00".
    const double rounded = _roundMoney(amount);
    // fixed() never writes a negative zero, so -0.004 reads 0.
    return fixed(rounded, rounded == std::round(rounded) ? 0 : 2);
}

std::string DashboardFormats::_formatQuantityExpression(
    const std::vector<BillingQuantityChange>& changes, std::int64_t quantity) {
    if (changes.empty()) {
        return std::to_string(quantity);
    }
    std::string text;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::int64_t amount = changes[i].amount;
        // A negative amount brings its own minus from to_string, so a plus is written only before
        // a later positive one: 2, 3 and -1 give "2+3-1".
        if (i > 0 && amount > 0) {
            text += '+';
        }
        text += std::to_string(amount);
    }
    // The total is the quantity passed in, not a sum of the changes, so the caller must keep the
    // two in step.
    return text + "=" + std::to_string(quantity);
}

std::string DashboardFormats::_capitalizeFirst(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // Cutting by code points keeps a first letter of several UTF-8 bytes whole; cutting by bytes
    // would split it.
    return toUpper(substrCodePoints(text, 0, 1)) + substrCodePoints(text, 1);
}

const std::vector<std::string_view>& DashboardFormats::_expenseCategories() {
    // Built once, on first use. The views point at string literals, which last as long as the
    // program. The spellings must match those tested in _expenseCategoryIcon.
    static const std::vector<std::string_view> kCategories = {
        "Rent",        "Salary",   "Electricity", "Transport", "Packaging",
        "Maintenance", "Internet", "Marketing",   "Other"};
    return kCategories;
}

std::string DashboardFormats::_normalizedExpenseCategory(
    const std::optional<std::string>& category) {
    // A missing category becomes an empty text, equals no listed name and falls to "Other"; " rent
    // " comes back as "Rent".
    const std::string wanted = toLower(trim(category.value_or("")));
    for (std::string_view name : _expenseCategories()) {
        if (toLower(name) == wanted) {
            return std::string(name);
        }
    }
    return "Other";
}

ExpenseCategoryIcon DashboardFormats::_expenseCategoryIcon(
    const std::optional<std::string>& category) {
    // Normalizing first lets the tests below be exact. "Other" has no branch and takes the three
    // dots, as would a category added to the list alone.
    const std::string name = _normalizedExpenseCategory(category);
    if (name == "Rent") {
        return ExpenseCategoryIcon::shopFront;
    }
    if (name == "Salary") {
        return ExpenseCategoryIcon::identityBadge;
    }
    if (name == "Electricity") {
        return ExpenseCategoryIcon::lightningBolt;
    }
    if (name == "Transport") {
        return ExpenseCategoryIcon::deliveryLorry;
    }
    if (name == "Packaging") {
        return ExpenseCategoryIcon::parcelBox;
    }
    if (name == "Maintenance") {
        return ExpenseCategoryIcon::tool;
    }
    if (name == "Internet") {
        return ExpenseCategoryIcon::wirelessSignal;
    }
    if (name == "Marketing") {
        return ExpenseCategoryIcon::megaphone;
    }
    return ExpenseCategoryIcon::threeDots;
}

std::string DashboardFormats::_billStatusLabel(std::string_view status) {
    if (status == "paid") {
        return "Paid";
    }
    if (status == "unpaid") {
        return "Credit / Unpaid";
    }
    if (status == "printed") {
        return "Printed";
    }
    return "Saved";
}

std::string DashboardFormats::_paymentLabelFor(std::string_view status, double cashPaid,
                                               double upiPaid) {
    // Rounding comes before the tests so that a trace left by arithmetic is not taken for a
    // payment: an unpaid bill with 0.004 in cash reads "Credit / Unpaid".
    const double cash = r2(cashPaid);
    const double upi = r2(upiPaid);
    if (status == "unpaid") {
        if (cash > 0 && upi > 0) {
            return "Part Paid Split";
        }
        if (upi > 0) {
            return "Part Paid UPI";
        }
        if (cash > 0) {
            return "Part Paid Cash";
        }
        return "Credit / Unpaid";
    }
    if (status == "paid") {
        if (cash > 0 && upi > 0) {
            return "Split";
        }
        // A paid bill with neither amount recorded also reads "Cash".
        return upi > 0 ? "UPI" : "Cash";
    }
    return _billStatusLabel(status);
}

std::string DashboardFormats::_billPaymentLabel(const BillingBill& bill) {
    return _paymentLabelFor(bill.status, bill.cashPaid, bill.upiPaid);
}

std::string DashboardFormats::_collectionModeLabel(std::string_view paymentMode) {
    return paymentMode == "upi" ? "UPI" : "Cash";
}

std::string DashboardFormats::_salesReturnSettlementLabel(const BillingSalesReturn& salesReturn) {
    if (salesReturn.isExchange()) {
        // Rounded before it is compared with 0, so a difference of 0.004 is an even exchange and
        // not an extra payment.
        const double difference = r2(salesReturn.netExchangeDifference());
        if (difference == 0) {
            return "Even exchange";
        }
        if (difference > 0) {
            // From here the sign is known to be positive, so the label comes from the amounts
            // received. When neither is above 0 it names no mode.
            const bool cash = salesReturn.cashReceived > 0;
            const bool upi = salesReturn.upiReceived > 0;
            if (cash && upi) {
                return "Extra paid by Cash + UPI";
            }
            if (upi) {
                return "Extra paid by UPI";
            }
            if (cash) {
                return "Extra paid by Cash";
            }
            return "Extra payment received";
        }
        // For a negative difference the split between cash and UPI comes from the computed
        // settlement, not from the received amounts used above. With no refund in either, the
        // value was "adjusted".
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(salesReturn);
        const bool cash = settlement.cashRefund > 0;
        const bool upi = settlement.upiRefund > 0;
        if (cash && upi) {
            return "Refund by Cash + UPI";
        }
        if (upi) {
            return "Refund by UPI";
        }
        if (cash) {
            return "Refund by Cash";
        }
        return "Refund adjusted";
    }
    // A plain return is labelled by its stored mode alone. An empty or unknown mode reads "Cash
    // refund", unlike a purchase return, where it reads "Due adjustment".
    const std::string& mode = salesReturn.refundMode;
    if (mode == "none") {
        return "No refund";
    }
    if (mode == "upi") {
        return "UPI refund";
    }
    if (mode == "split") {
        return "Split refund";
    }
    if (mode == "credit_adjustment") {
        return "Credit adjustment";
    }
    return "Cash refund";
}

std::string DashboardFormats::_purchaseReturnRefundLabel(
    const BillingPurchaseReturn& purchaseReturn) {
    if (purchaseReturn.refundMode == "upi") {
        return "UPI refund";
    }
    if (purchaseReturn.refundMode == "cash") {
        return "Cash refund";
    }
    return "Due adjustment";
}

std::string DashboardFormats::_stockLocationLabel(std::string_view location) {
    if (location == "counter") {
        return "Counter Stock";
    }
    if (location == "purchase") {
        return "Purchase";
    }
    return "Godown Stock";
}

std::string DashboardFormats::_taxRateLabel(std::string_view taxCategory, double taxRate,
                                            double cessRate) {
    const std::string label = BillingTaxCategory::label(taxCategory);
    // Only these two categories show a rate; for the others, the rate and cess passed in are
    // ignored.
    if (taxCategory != BillingTaxCategory::gst && taxCategory != BillingTaxCategory::vat) {
        return label;
    }
    if (cessRate > 0) {
        return label + " " + formatStockQty(taxRate) + "% + Cess " + formatStockQty(cessRate) + "%";
    }
    return label + " " + formatStockQty(taxRate) + "%";
}

}  // namespace lumbrisk
