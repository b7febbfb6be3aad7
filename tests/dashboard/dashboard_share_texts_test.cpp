/*
 * Checks the plain texts the dashboard shares: money amounts, payment reminders and whole bills.
 * The tests fill billing records by hand and compare the built string, in full for the long bill
 * and by its ending where the closing lines depend on the payment state.
 */
#include <gtest/gtest.h>

#include "dashboard/core/dashboard_share_texts.h"

namespace lumbrisk {
namespace {

// Amounts round to two decimals first, and the decimals are dropped if they come out as zero:
// 1234.999 becomes 1235.00 and prints as Rs 1235. The tie -0.125 is exact in binary and goes away
// from zero, to 0.13.
TEST(ShareTexts, MoneyIsWholeOrTwoDecimalsWithItsSign) {
    const std::pair<double, const char*> cases[] = {
        {250, "Rs 250"},    {99.5, "Rs 99.50"},   {-40, "-Rs 40"},       {0, "Rs 0"},
        {0.005, "Rs 0.01"}, {-0.125, "-Rs 0.13"}, {1234.999, "Rs 1235"}, {12.3, "Rs 12.30"},
    };
    for (const auto& [amount, text] : cases) {
        EXPECT_EQ(formatShareMoney(amount), text) << amount;
    }
}

TEST(ShareTexts, RemindersForSuppliersAndBorrowers) {
    // The flag picks the supplier wording (true) or the borrower's. A name is trimmed before use,
    // and one of blanks alone falls back to Customer.
    BillingParty party;
    party.name = "  Ravi  ";
    EXPECT_EQ(buildPaymentReminderShareText(true, party, 1500),
              "Hello Ravi,\nAs per our LUMBRISK records, payable balance is Rs 1500. Please "
              "confirm the statement.");
    party.name = " ";
    EXPECT_EQ(buildPaymentReminderShareText(false, party, 99.5),
              "Hello Customer,\nGentle reminder: your outstanding balance is Rs 99.50. Please "
              "clear the payment when possible.\nThank you.");
}

BillingBillItem shareLine(std::string name, double quantity, double rate) {
    BillingBillItem line;
    line.productName = std::move(name);
    line.quantity = quantity;
    line.rate = rate;
    return line;
}

TEST(ShareTexts, BillTextWithDiscountsTaxTipAndSplitPayment) {
    BillingBill bill;
    bill.billNumber = 42;
    bill.slotNumber = 3;
    bill.createdAt = Timestamp::local(2026, 3, 5, 9, 7);
    BillingBillItem tea = shareLine("Tea", 2, 12.5);
    tea.lineDiscountType = "percent";
    tea.lineDiscountValue = 10;  // 2.50 off 25
    // Tax and cess are printed as one sum: 1.10 + 0.40 = 1.50.
    tea.taxAmount = 1.1;
    tea.cessAmount = 0.4;
    BillingBillItem rice = shareLine("Rice", 1.5, 60);
    rice.allocatedGrossAmount = 88;  // the stored share wins over 1.5 x 60
    bill.items = {tea, rice};
    // The printed lines give 25 and 88, 113 together, so Subtotal shows the bill's stored 115 and
    // not their sum.
    bill.subtotal = 115;
    bill.discountAmount = 12.5;  // 2.50 from the line, 10 on the bill
    // Payable is total plus tip, 102.50 + 10 = 112.50, which the 50 in cash and 62.50 by UPI
    // cover; two payment kinds make it Split.
    bill.total = 102.5;
    bill.waiterTip = 10;
    bill.status = "paid";
    bill.cashPaid = 50;
    bill.upiPaid = 62.5;
    bill.partyName = "Ravi";
    EXPECT_EQ(buildBillShareText(bill, "Table 3"),
              "LUMBRISK Bill #42\n"
              "Slot: Table 3 (ID 3)\n"
              "Date: 05 Mar 2026 09:07\n"
              "Payment: Split\n"
              "Borrower: Ravi\n"
              "\n"
              "Tea - Qty 2 x Rs 12.50 = Rs 25 | Item discount: Rs 2.50\n"
              "Rice - Qty 1.50 x Rs 60 = Rs 88\n"
              "\n"
              "Subtotal: Rs 115\n"
              "Discount total: Rs 12.50\n"
              "Item discounts: Rs 2.50\n"
              "Bill discount: Rs 10\n"
              "Tax included: Rs 1.50\n"
              "Total: Rs 102.50\n"
              "Waiter tip: Rs 10\n"
              "Payable: Rs 112.50\n"
              "Cash paid: Rs 50\n"
              "UPI paid: Rs 62.50");
}

TEST(ShareTexts, BillTextEndings) {
    BillingBill paid;
    paid.billNumber = 1;
    paid.slotNumber = 1;
    paid.items = {shareLine("Tea", 1, 10)};
    paid.subtotal = paid.total = 10;
    paid.status = "paid";
    paid.partyName = "  ";  // blank: no borrower line
    const std::string paidText = buildBillShareText(paid, "Bill1");
    // With no tip and no amounts in the payment fields, nothing may follow the total.
    EXPECT_TRUE(paidText.ends_with("\nTotal: Rs 10")) << paidText;
    EXPECT_EQ(paidText.find("Borrower"), std::string::npos);
    EXPECT_EQ(paidText.find("Discount"), std::string::npos);

    BillingBill credit = paid;
    credit.items = {shareLine("TV", 1, 1000)};
    credit.subtotal = credit.total = 1000;
    credit.status = "unpaid";
    // An unpaid bill with some cash is part paid; the balance is 1000 - 400 = 600.
    credit.cashPaid = 400;
    const std::string creditText = buildBillShareText(credit, "Bill1");
    EXPECT_NE(creditText.find("Payment: Part Paid Cash\n"), std::string::npos);
    EXPECT_TRUE(creditText.ends_with("\nTotal: Rs 1000\nBalance due: Rs 600")) << creditText;
}

}  // namespace
}  // namespace lumbrisk
