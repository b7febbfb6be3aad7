/*
 * Builds the texts shared with a borrower or a supplier about an open balance, with the amount
 * written by formatShareMoney.
 */
#include "dashboard/dashboard_share_texts.h"

#include <charconv>
#include <cmath>

#include "core/text.h"
#include "dashboard/dashboard_formats.h"

namespace lumbrisk {

std::string formatShareMoney(double amount) {
    // Rounds the size of the amount alone; the sign goes in front of the currency at the end, so
    // -40 gives "-Rs 40".
    const double rounded = DashboardFormats::_roundMoney(std::fabs(amount));
    // to_chars: the same digits under any C locale.
    char digits[64];
    // Whole amounts lose their decimals and others show two: a rounded 40.5 becomes "Rs 40.50".
    const int decimals = rounded == std::floor(rounded) ? 0 : 2;
    const auto written =
        std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, decimals);
    // to_chars writes no closing zero, so the string is built from the range it reports.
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

}  // namespace lumbrisk
