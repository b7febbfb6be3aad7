/*
 * Pins down, without widgets, how text typed into the payment and item discount forms turns into
 * an amount, a choice or a refusal message. A submit call returns a result that holds either the
 * accepted value or the text to show, so the tests read it with std::get for success and with
 * messageOf for refusal. Amount reading is checked first, and the tip, split and credit tests then
 * show the same treatment: blank text counts as nothing, while unreadable text is refused on
 * submit. The larger rule sets run as tables whose trace names the failing row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "billing/core/payment_dialog_rules.h"

namespace lumbrisk {
namespace {

template <typename T>
std::string messageOf(const PaymentFormResult<T>& result) {
    // get_if gives null when the result holds an accepted value, so the function returns an empty
    // string and a wrongly accepted input fails the text comparison instead of throwing. T cannot
    // itself be std::string, since the lookup by type needs exactly one string alternative.
    const auto* message = std::get_if<std::string>(&result);
    return message ? *message : std::string();
}

TEST(PaymentDialogRules, AmountFieldsReadPlainDecimalsOnly) {
    // Unreadable, blank and oversized text reads as 0, while a negative of whatever size here
    // reads as the marker -1, so -5 and -0.001 give the same result. Accepted text is trimmed and
    // rounded to two decimals: 2.675 must give 2.68 although the nearest double lies slightly
    // below 2.675, and 0.004 rounds down to 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"", 0},     {"  ", 0},    {"abc", 0}, {"12abc", 0},   {"inf", 0},          {"nan", 0},
        {"0x10", 0}, {"1e999", 0}, {"-5", -1}, {"-0.001", -1}, {" 12.345 ", 12.35}, {"2.675", 2.68},
        {"1e2", 0},  {"0.004", 0}, {"50", 50}, {"1,000", 0},   {"-1", -1},          {"1e400", 0}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(PaymentDialogRules::readAmount(text), expected) << '"' << text << '"';
    }
    // readAmount gives 0 for both an empty field and a typing mistake, so this second check is
    // what tells them apart.
    for (const char* text : {"2oo", "1e3", "1,000", "abc", "-", "1000000000"}) {
        EXPECT_TRUE(PaymentDialogRules::isInvalidAmount(text)) << text;
    }
    // Beyond the money bound an amount reads as none while the user types.
    EXPECT_EQ(PaymentDialogRules::readAmount("1" + std::string(308, '0')), 0);
    // One paisa below the 1000000000 refused above, and still read exactly.
    EXPECT_EQ(PaymentDialogRules::readAmount("999999999.99"), 999999999.99);
    // Blank text means no amount, and a negative one is readable but gets its own message on
    // submit, so neither counts as invalid.
    for (const char* text : {"", " 12.5 ", "-5", "0"}) {
        EXPECT_FALSE(PaymentDialogRules::isInvalidAmount(text)) << text;
    }
}

TEST(PaymentDialogRules, TipChipsTextsAndThePayable) {
    EXPECT_EQ(PaymentDialogRules::chipLabel(0), "No tip");
    EXPECT_EQ(PaymentDialogRules::chipLabel(20), "+Rs 20");
    // The zero chip yields empty text rather than "0", matching initialTipText(0) below.
    EXPECT_EQ(PaymentDialogRules::chipText(0), "");
    EXPECT_EQ(PaymentDialogRules::chipText(50), "50");
    // Whole tips start without decimals, others with two.
    EXPECT_EQ(PaymentDialogRules::initialTipText(25), "25");
    EXPECT_EQ(PaymentDialogRules::initialTipText(12.5), "12.50");
    EXPECT_EQ(PaymentDialogRules::initialTipText(0), "");
    EXPECT_EQ(PaymentDialogRules::payableTotal(480, 20), 500);
    // The -1 marker for a negative tip must not be added as a number, or the payable would drop to
    // 479.
    EXPECT_EQ(PaymentDialogRules::payableTotal(480, -1), 480);
    EXPECT_EQ(PaymentDialogRules::payableTotal(480, PaymentDialogRules::readAmount("12.345")),
              492.35);
}

TEST(PaymentDialogRules, PaidPaymentChoiceRefusesANegativeOrUnreadableTip) {
    EXPECT_EQ(
        std::get<PaidPaymentChoice>(PaymentDialogRules::submitPaidPayment("cash", true, "20")),
        (PaidPaymentChoice{"cash", 20}));
    // An empty tip field is a valid answer of no tip.
    EXPECT_EQ(std::get<PaidPaymentChoice>(PaymentDialogRules::submitPaidPayment("upi", true, "")),
              (PaidPaymentChoice{"upi", 0}));
    // Submit has to refuse what readAmount alone would turn into 0, otherwise a mistyped tip would
    // be dropped silently.
    EXPECT_EQ(messageOf(PaymentDialogRules::submitPaidPayment("upi", true, "2o")),
              "Enter a valid tip amount.");
    EXPECT_EQ(messageOf(PaymentDialogRules::submitWaiterTip("1e2")), "Enter a valid tip amount.");
    EXPECT_EQ(messageOf(PaymentDialogRules::submitPaidPayment("cash", true, "1000000000")),
              "Enter a valid tip amount.");
    EXPECT_EQ(messageOf(PaymentDialogRules::submitWaiterTip("1" + std::string(308, '0'))),
              "Enter a valid tip amount.");
    // Tips off: whatever the field holds, no tip.
    EXPECT_EQ(
        std::get<PaidPaymentChoice>(PaymentDialogRules::submitPaidPayment("cash", false, "-5")),
        (PaidPaymentChoice{"cash", 0}));
    EXPECT_EQ(messageOf(PaymentDialogRules::submitPaidPayment("cash", true, "-5")),
              "Tip amount cannot be negative.");
    EXPECT_EQ(messageOf(PaymentDialogRules::submitWaiterTip("-0.5")),
              "Tip amount cannot be negative.");
    EXPECT_EQ(std::get<double>(PaymentDialogRules::submitWaiterTip("")), 0);
}

TEST(PaymentDialogRules, UpiSplitLimits) {
    UpiSplitRequest request;
    // The payable is split as it stands and the tip is carried alongside: 100 in cash leaves 400
    // for UPI, not 420.
    request.payable = 500;
    request.tip = 20;
    struct Case {
        std::string cash;
        std::optional<PaymentSplit> split;
        // Default for the rows beyond the limits; rows with a split never compare it.
        std::string message = "Cash amount cannot be more than the payable total.";
    };
    // Rounding comes before the split, so 99.999 becomes 100 and leaves 400. The limit itself is
    // allowed, 500.01 is not, and a negative part shares the message of one that is too large.
    const std::vector<Case> cases = {
        {"0", PaymentSplit{0, 500, 20}},
        {"", PaymentSplit{0, 500, 20}},
        {"100", PaymentSplit{100, 400, 20}},
        {"500", PaymentSplit{500, 0, 20}},
        {"99.999", PaymentSplit{100, 400, 20}},
        {"500.01", std::nullopt},
        {"-1", std::nullopt},
        {"text", std::nullopt, "Enter a valid cash amount."},
        {"1,00", std::nullopt, "Enter a valid cash amount."},
        {"1" + std::string(308, '0'), std::nullopt, "Enter a valid cash amount."}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.cash);
        const auto result = PaymentDialogRules::submitUpiSplit(request, test.cash);
        if (test.split) {
            EXPECT_EQ(std::get<PaymentSplit>(result), *test.split);
        } else {
            EXPECT_EQ(messageOf(result), test.message);
        }
    }
    // While the cash part is negative the whole payable shows as UPI.
    EXPECT_EQ(PaymentDialogRules::upiPart(500, -1), 500);
    // Cash above the payable shows 0 for UPI, not -100.
    EXPECT_EQ(PaymentDialogRules::upiPart(500, 600), 0);
}

TEST(PaymentDialogRules, CreditBillChecksTheBorrowerFirstThenThePaidNowAmount) {
    CreditBillRequest request;
    request.billTotal = 1000;
    request.borrowers = {{"b-1", "Asha", "98765", "borrower"}, {"b-2", "Ravi", "", "borrower"}};
    // A fixed id makes the new borrower at the end comparable as a whole.
    const std::function<std::string()> newId = [] { return std::string("new-id"); };
    struct Case {
        const char* name;
        std::optional<std::string> selected;
        std::string borrowerName, phone, paid, mode, splitCash;
        std::string message;
        // On an accepted row, an empty split means that nothing was paid now.
        std::optional<PaymentSplit> split;
    };
    // The first row breaks two rules at once to fix their order: the missing borrower is reported
    // before the negative amount. A phone without a name is refused even with b-1 selected. With
    // nothing paid now the cash part is not checked, so "nothing now" passes with -1 there. In the
    // last row 300.5 less 100.25 leaves 200.25 for UPI.
    const std::vector<Case> cases = {
        {"nobody, and a bad amount",
         {},
         "",
         "",
         "-1",
         "cash",
         "0",
         "Select or add a borrower.",
         std::nullopt},
        {"phone only", "b-1", "", "555", "", "cash", "0", "Enter borrower name.", std::nullopt},
        {"negative", "b-1", "", "", "-5", "cash", "0", "Paid now amount cannot be negative.",
         std::nullopt},
        {"everything", "b-1", "", "", "1000", "cash", "0",
         "Use Paid when the full bill amount is received.", std::nullopt},
        {"split above", "b-1", "", "", "300", "split", "300.01",
         "Cash part cannot be more than paid now amount.", std::nullopt},
        {"split negative", "b-1", "", "", "300", "split", "-1",
         "Cash part cannot be more than paid now amount.", std::nullopt},
        {"letters now", "b-1", "", "", "2oo", "cash", "0", "Enter a valid paid now amount.",
         std::nullopt},
        {"exponent now", "b-1", "", "", "1e2", "upi", "0", "Enter a valid paid now amount.",
         std::nullopt},
        {"beyond the bound now", "b-1", "", "", "100000000000000000000", "cash", "0",
         "Enter a valid paid now amount.", std::nullopt},
        {"grouped cash part", "b-1", "", "", "300", "split", "1,00", "Enter a valid cash amount.",
         std::nullopt},
        {"nothing now", "b-1", "", "", "", "split", "-1", "", std::nullopt},
        {"zero now", "b-1", "", "", "0", "upi", "0", "", std::nullopt},
        {"cash", "b-1", "", "", "300", "cash", "0", "", PaymentSplit{300, 0, 0}},
        {"upi", "b-1", "", "", "300", "upi", "0", "", PaymentSplit{0, 300, 0}},
        {"split all cash", "b-1", "", "", "300", "split", "300", "", PaymentSplit{300, 0, 0}},
        {"split no cash", "b-1", "", "", "300", "split", "0", "", PaymentSplit{0, 300, 0}},
        {"split", "b-1", "", "", "300.5", "split", "100.25", "", PaymentSplit{100.25, 200.25, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto result = PaymentDialogRules::submitCreditBill(
            request, test.selected, test.borrowerName, test.phone, test.paid, test.mode,
            test.splitCash, newId);
        // An empty message marks a row that must be accepted; the others have no selection to
        // inspect.
        if (!test.message.empty()) {
            EXPECT_EQ(messageOf(result), test.message);
            continue;
        }
        const auto& selection = std::get<CreditBillSelection>(result);
        EXPECT_EQ(selection.borrower.id, "b-1");
        EXPECT_EQ(selection.paidNow, test.split);
    }
    // A typed name makes a new borrower even over a selection.
    const auto typed = PaymentDialogRules::submitCreditBill(request, "b-1", "  Asha ", " 123 ", "",
                                                            "cash", "0", newId);
    // Name and phone are trimmed, and the id comes from newId although b-1 has the same name.
    EXPECT_EQ(std::get<CreditBillSelection>(typed).borrower,
              (BillingParty{"new-id", "Asha", "123", "borrower"}));
    EXPECT_EQ(PaymentDialogRules::dueAmount(1000, 300), 700);
    // A negative amount leaves the whole bill due instead of raising it to 1001.
    EXPECT_EQ(PaymentDialogRules::dueAmount(1000, -1), 1000);
}

TEST(ItemDiscountRules, EditsKeepTwoDecimalsAndSubmitChecksTheLimits) {
    // Unfinished text such as "12." and ".5" has to pass, because the check applies to the field
    // while it is being typed in.
    for (const char* accepted : {"", "0", "12", "12.", "12.3", "12.34", ".5"}) {
        EXPECT_TRUE(ItemDiscountRules::acceptsEdit(accepted)) << accepted;
    }
    for (const char* refused : {"12.345", "1.2.3", "a", "-1", "1e2", " 1", "１"}) {
        EXPECT_FALSE(ItemDiscountRules::acceptsEdit(refused)) << refused;
    }
    // 3 x 33.335: the limit is the gross rounded half away from zero.
    const double gross = 3 * 33.335;
    // The gross is 100.005, so the rounded limit of 100.01 is itself accepted.
    EXPECT_EQ(std::get<ItemDiscountChoice>(ItemDiscountRules::submit("amount", gross, "100.01")),
              (ItemDiscountChoice{"amount", 100.01}));
    EXPECT_EQ(messageOf(ItemDiscountRules::submit("amount", gross, "100.02")),
              "Enter an amount from 0 to 100.01.");
    // Unlike an empty tip, an empty discount is refused; no discount has to be entered as 0, as
    // accepted below.
    EXPECT_EQ(messageOf(ItemDiscountRules::submit("amount", gross, "")),
              "Enter an amount from 0 to 100.01.");
    EXPECT_EQ(std::get<ItemDiscountChoice>(ItemDiscountRules::submit("percent", 200, "100")),
              (ItemDiscountChoice{"percent", 100}));
    EXPECT_EQ(messageOf(ItemDiscountRules::submit("percent", 200, "100.5")),
              "Enter a percentage from 0 to 100.");
    EXPECT_EQ(std::get<ItemDiscountChoice>(ItemDiscountRules::submit("amount", 200, "0")),
              (ItemDiscountChoice{"amount", 0}));

    EXPECT_EQ(ItemDiscountRules::initialText(0), "");
    EXPECT_EQ(ItemDiscountRules::initialText(12.5), "12.50");
    // A type that is neither of the two used here falls back to amount.
    EXPECT_EQ(ItemDiscountRules::initialType("flat"), "amount");
    EXPECT_EQ(ItemDiscountRules::beforeLine(200), "Before discount: 200.00");
    EXPECT_EQ(ItemDiscountRules::discountLine("amount", 200, "50"), "Item discount: \u221250.00");
    // The same 50 now means half of 200, hence 100.00.
    EXPECT_EQ(ItemDiscountRules::discountLine("percent", 200, "50"), "Item discount: \u2212100.00");
    EXPECT_EQ(ItemDiscountRules::afterLine("percent", 200, "100"), "After item discount: 0.00");
    EXPECT_EQ(ItemDiscountRules::afterLine("amount", 200, "x"), "After item discount: 200.00");
    // Taking the rounded 100.01 from the raw 100.005 would end just below zero, yet the line has
    // to read 0.00.
    EXPECT_EQ(ItemDiscountRules::afterLine("percent", gross, "100"), "After item discount: 0.00");
}

}  // namespace
}  // namespace lumbrisk
