#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dashboard/core/dashboard_sections.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"

namespace lumbrisk {

// The payment a saved bill is swapped to.
struct BillPaymentTarget {
    std::string status = "paid";  // "paid" or "unpaid"
    double cash = 0;
    double upi = 0;
    std::optional<BillingParty> borrower;  // credit only
};

// The rules of correcting a saved bill's payment type: cash, UPI, split
// cash and UPI, or credit. Lines, amounts and number stay; status, cash,
// UPI, tip, paid time and borrower change, and a swap log entry goes first.
class BillPaymentSwap {
public:
    static GuideInfo guide();

    // Total plus tip.
    static double payable(const BillingBill& bill);

    // "Swap Bill #12"
    static std::string choiceTitle(const BillingBill& bill);
    // "Current: Cash" (the payment label in bold on screen)
    static std::string currentLabel(const BillingBill& bill);

    // The target of "cash" or "upi": the whole payable in that mode. Other
    // choices take their amounts or borrower from a further dialog.
    static BillPaymentTarget paidTarget(const BillingBill& bill, std::string_view choice);
    static BillPaymentTarget splitTarget(double cash, double upi);
    static BillPaymentTarget creditTarget(BillingParty borrower);

    // The same status, and cash and UPI equal at two decimals.
    static bool isUnchanged(const BillingBill& bill, const BillPaymentTarget& target);
    static constexpr const char* unchangedMessage = "Bill already has this payment type.";

    // "Change Bill #12 from Cash to UPI?\n\nA swap log will be saved on this bill."; a
    // swap to credit names the borrower on a line after the question.
    static std::string confirmationText(const BillingBill& bill, const BillPaymentTarget& target);

    // The changed bill: a paid bill keeps its tip and paid time (now when it
    // had none) and drops the borrower; a credit bill carries no tip and no
    // paid time and names the borrower. The new log entry goes first.
    static BillingBill swapped(const BillingBill& bill, const BillPaymentTarget& target,
                               const Timestamp& now);

    // "Bill #12 payment swapped."
    static std::string doneMessage(const BillingBill& bill);
};

}  // namespace lumbrisk
