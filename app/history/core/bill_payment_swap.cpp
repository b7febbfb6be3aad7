/*
 * Works out what a corrected payment does to a saved bill, without storing anything. A choice
 * becomes a BillPaymentTarget, which is checked against the bill, put into words for the
 * confirmation and at last turned into a changed copy by `swapped`. The functions keep no state
 * between calls; the order of the steps lies with the page's controller.
 */
#include "history/core/bill_payment_swap.h"

#include "core/money.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"

namespace lumbrisk {

GuideInfo BillPaymentSwap::guide() {
    return {"Swap Bill Payment",
            "Corrects a saved bill when it was accidentally saved as the wrong payment type.",
            {"You can swap Cash, UPI, split Cash/UPI, or Credit.",
             "The app creates a bill swap log so the change can be audited later.",
             "Use this only for correction, not for normal billing."}};
}

double BillPaymentSwap::payable(const BillingBill& bill) {
    return bill.total + bill.waiterTip;
}

std::string BillPaymentSwap::choiceTitle(const BillingBill& bill) {
    return "Swap Bill #" + std::to_string(bill.billNumber);
}

std::string BillPaymentSwap::currentLabel(const BillingBill& bill) {
    return "Current: " + DashboardFormats::_billPaymentLabel(bill);
}

// Whatever is not "upi" counts as cash, so the caller must sort out split and credit before. The
// status stays at its default, "paid". A total of 480 with a tip of 20 gives 500 in one mode and 0
// in the other.
BillPaymentTarget BillPaymentSwap::paidTarget(const BillingBill& bill, std::string_view choice) {
    BillPaymentTarget target;
    if (choice == "upi") {
        target.upi = payable(bill);
    } else {
        target.cash = payable(bill);
    }
    return target;
}

BillPaymentTarget BillPaymentSwap::splitTarget(double cash, double upi) {
    return {"paid", cash, upi, std::nullopt};
}

// Nothing is paid yet, so both amounts are zero; this is the one target built here that sets a
// borrower.
BillPaymentTarget BillPaymentSwap::creditTarget(BillingParty borrower) {
    return {"unpaid", 0, 0, std::move(borrower)};
}

// Amounts are compared in paise because sums of doubles drift: 0.1 + 0.2 is not equal to 0.3, yet
// both are 30 paise.
bool BillPaymentSwap::isUnchanged(const BillingBill& bill, const BillPaymentTarget& target) {
    return bill.status == target.status && paise(bill.cashPaid) == paise(target.cash) &&
           paise(bill.upiPaid) == paise(target.upi);
}

std::string BillPaymentSwap::confirmationText(const BillingBill& bill,
                                              const BillPaymentTarget& target) {
    // A credit swap names its borrower, as the counter's credit bill does:
    // the picker may have taken the row the keys rested on.
    const std::string borrower =
        target.borrower ? "\nBorrower: " + trim(target.borrower->name) : std::string();
    return "Change Bill #" + std::to_string(bill.billNumber) + " from " +
           DashboardFormats::_billPaymentLabel(bill) + " to " +
           DashboardFormats::_paymentLabelFor(target.status, target.cash, target.upi) + "?" +
           borrower + "\n\nA swap log will be saved on this bill.";
}

BillingBill BillPaymentSwap::swapped(const BillingBill& bill, const BillPaymentTarget& target,
                                     const Timestamp& now) {
    const bool paid = target.status == "paid";
    BillingPaymentSwapLog log;
    log.time = now;
    log.oldStatus = bill.status;
    log.oldCashPaid = bill.cashPaid;
    log.oldUpiPaid = bill.upiPaid;
    log.newStatus = target.status;
    log.newCashPaid = target.cash;
    log.newUpiPaid = target.upi;
    // Newest first: with two earlier entries the new one takes index 0 and the list has three.
    std::vector<BillingPaymentSwapLog> logs;
    logs.reserve(bill.paymentSwapLogs.size() + 1);
    logs.push_back(log);
    logs.insert(logs.end(), bill.paymentSwapLogs.begin(), bill.paymentSwapLogs.end());

    BillingBillChanges changes;
    changes.status = target.status;
    changes.cashPaid = target.cash;
    changes.upiPaid = target.upi;
    // Credit drops the tip: a bill of 480 plus a tip of 20 then has a payable of 480, so a later
    // swap back to cash records 480, not 500.
    changes.waiterTip = paid ? bill.waiterTip : 0.0;
    if (paid) {
        // A swap between paid modes keeps the stored time; a bill that has none, such as a credit
        // bill, is paid as of now.
        changes.paidAt = bill.paidAt.value_or(now);
        changes.clearParty = true;
    } else {
        changes.clearPaidAt = true;
        if (target.borrower) {
            changes.partyId = target.borrower->id;
            changes.partyName = target.borrower->name;
        } else {
            changes.clearParty = true;
        }
    }
    changes.paymentSwapLogs = std::move(logs);
    return bill.copyWith(changes);
}

std::string BillPaymentSwap::doneMessage(const BillingBill& bill) {
    return "Bill #" + std::to_string(bill.billNumber) + " payment swapped.";
}

}  // namespace lumbrisk
