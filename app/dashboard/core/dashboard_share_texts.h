#pragma once

#include <string>

#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"

namespace lumbrisk {

// Money in texts shared with customers and suppliers: "Rs 250",
// "Rs 99.50", "-Rs 40" (two decimals only when there are any, halves away
// from zero; the sign taken before rounding).
std::string formatShareMoney(double amount);

// The payment reminder sent to a party about `balance`: two lines for a
// supplier, three for a borrower; "Customer" stands in for a blank name.
std::string buildPaymentReminderShareText(bool isSupplier, const BillingParty& party,
                                          double balance);

// A saved bill as plain text for sharing, headed "LUMBRISK Bill #" and its
// number; `slotLabel` is the slot's name as the caller shows it. Trimmed, so
// it ends without a line break.
std::string buildBillShareText(const BillingBill& bill, const std::string& slotLabel);

}  // namespace lumbrisk
