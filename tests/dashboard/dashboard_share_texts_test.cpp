#include <gtest/gtest.h>

#include "dashboard/dashboard_share_texts.h"

namespace lumbrisk {
namespace {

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

}  // namespace
}  // namespace lumbrisk
