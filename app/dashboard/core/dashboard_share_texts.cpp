/*
 * Turns money amounts, party balances and saved bills into plain text for sharing. Both message
 * builders pass every amount through formatShareMoney, so a change to its format shows in
 * reminders and bills alike. The bill text prints the stored totals as they are and works out only
 * the line amounts, the tax sum and the payable amount with tip.
 */
#include "dashboard/core/dashboard_share_texts.h"

#include <charconv>
#include <cmath>

#include "core/billing_discount_math.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

std::string formatShareMoney(double amount) {
    const double rounded = DashboardFormats::_roundMoney(std::fabs(amount));
    // to_chars: the same digits under any C locale.
    char digits[64];
    // The choice looks at the rounded value, not the given one, so 249.999 becomes "Rs 250" and
    // not "Rs 250.00", while 99.5 differs from its floor of 99 and becomes "Rs 99.50".
    const int decimals = rounded == std::floor(rounded) ? 0 : 2;
    const auto written =
        std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so the string must be cut at written.ptr. The sign
    // comes from the original amount because the digits were made from its absolute value.
    return (amount < 0 ? "-Rs " : "Rs ") + std::string(digits, written.ptr);
}

std::string buildPaymentReminderShareText(bool isSupplier, const BillingParty& party,
                                          double balance) {
    std::string name = trim(party.name);
    if (name.empty()) {
        name = "Customer";
    }
    const std::string money = formatShareMoney(balance);
    if (isSupplier) {
        return "Hello " + name + ",\nAs per our LUMBRISK records, payable balance is " + money +
               ". Please confirm the statement.";
    }
    return "Hello " + name + ",\nGentle reminder: your outstanding balance is " + money +
           ". Please clear the payment when possible.\nThank you.";
}

std::string buildBillShareText(const BillingBill& bill, const std::string& slotLabel) {
    std::string text = "LUMBRISK Bill #" + std::to_string(bill.billNumber) + "\n";
    text += "Slot: " + slotLabel + " (ID " + std::to_string(bill.slotNumber) + ")\n";
    text += "Date: " + DashboardFormats::_formatDateTime(bill.createdAt) + "\n";
    text += "Payment: " + DashboardFormats::_billPaymentLabel(bill) + "\n";
    // The name must be present before it is read, and a blank one drops the whole line.
    if (bill.partyName && !trim(*bill.partyName).empty()) {
        text += "Borrower: " + *bill.partyName + "\n";
    }
    text += "\n";
    double taxIncluded = 0;
    for (const BillingBillItem& line : bill.items) {
        const double gross = line.quantity * line.rate;
        // An allocated gross amount replaces quantity times rate as the printed amount, but the
        // item discount is still worked out on quantity times rate. The amount is shown before
        // discount: 2 at Rs 50 with Rs 10 off reads "= Rs 100 | Item discount: Rs 10".
        const double amount = line.allocatedGrossAmount.value_or(gross);
        const double discount =
            BillingDiscountMath::line(line.lineDiscountType, gross, line.lineDiscountValue);
        text += line.productName + " - Qty " + formatStockQty(line.quantity) + " x " +
                formatShareMoney(line.rate) + " = " + formatShareMoney(amount);
        if (discount > 0) {
            text += " | Item discount: " + formatShareMoney(discount);
        }
        text += "\n";
        taxIncluded += line.taxAmount + line.cessAmount;
    }
    text += "\n";
    text += "Subtotal: " + formatShareMoney(bill.subtotal) + "\n";
    if (bill.discountAmount > 0) {
        text += "Discount total: " + formatShareMoney(bill.discountAmount) + "\n";
        // The split is printed only when some of the discount comes from items; otherwise the
        // discount total already says it all.
        const double items = bill.itemDiscountAmount();
        if (items > 0) {
            text += "Item discounts: " + formatShareMoney(items) + "\n";
            text += "Bill discount: " + formatShareMoney(bill.billDiscountAmount()) + "\n";
        }
    }
    if (taxIncluded > 0) {
        text += "Tax included: " + formatShareMoney(taxIncluded) + "\n";
    }
    text += "Total: " + formatShareMoney(bill.total) + "\n";
    // The stored total leaves the tip out, so a total of 500 with a tip of 20 is payable at Rs
    // 520.
    if (bill.waiterTip > 0) {
        text += "Waiter tip: " + formatShareMoney(bill.waiterTip) + "\n";
        text += "Payable: " + formatShareMoney(bill.total + bill.waiterTip) + "\n";
    }
    if (bill.status == "unpaid") {
        text += "Balance due: " + formatShareMoney(billingBillDueAmount(bill)) + "\n";
    } else {
        if (bill.cashPaid > 0) {
            text += "Cash paid: " + formatShareMoney(bill.cashPaid) + "\n";
        }
        if (bill.upiPaid > 0) {
            text += "UPI paid: " + formatShareMoney(bill.upiPaid) + "\n";
        }
    }
    return trim(text);
}

}  // namespace lumbrisk
