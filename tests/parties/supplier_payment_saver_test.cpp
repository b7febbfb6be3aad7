#include "parties/controller/supplier_payment_saver.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "parties/party_records.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

// Stores payments by id as the dashboard does; the first save can store and
// then fail, as a commit whose answer was lost.
class FakeCommits final : public PartyCommits {
public:
    std::map<std::string, BillingSupplierPayment> stored;
    std::vector<std::string> calls;
    bool failAfterStoring = false;

    QCoro::Task<DashboardCommitResult> upsertParty(BillingParty) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> saveCollection(BillingCollection) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> savePurchaseReturn(BillingPurchaseReturn) override {
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> saveSupplierPayment(
        BillingSupplierPayment payment) override {
        calls.push_back(payment.id);
        if (const auto found = stored.find(payment.id); found != stored.end()) {
            co_return DashboardCommitResult::alreadyStored();
        }
        stored.emplace(payment.id, payment);
        if (failAfterStoring) {
            failAfterStoring = false;
            throw std::runtime_error("answer lost");
        }
        co_return DashboardCommitResult::stored();
    }
};

SupplierPaymentSaver::Inputs inputs() {
    return {
        {"S", "Sharma", "", "supplier"},
        test::day(5),
        {test::purchase("a", test::day(1), 300, 0, "7"), test::purchase("b", test::day(2), 200, 0)},
        {},
        {}};
}

TEST(SupplierPaymentSaverTest, ARetryAfterAnErrorIsStoredOnce) {
    FakeCommits commits;
    commits.failAfterStoring = true;
    std::vector<std::string> messages;
    SupplierPaymentSaver saver(inputs(), "pay-1", commits,
                               [&](const std::string& text) { messages.push_back(text); });
    const SupplierPaymentEntry entry{"450", "upi", " n ", {{"b", 200}, {"a", 150}}};
    EXPECT_EQ(testing::run(saver.save(entry)), std::nullopt);
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Unable to save payment. Your entry is kept; please retry."});
    EXPECT_FALSE(saver.saving());
    const auto retried = testing::run(saver.save(entry));
    ASSERT_TRUE(retried);
    EXPECT_EQ(commits.calls, (std::vector<std::string>{"pay-1", "pay-1"}));
    ASSERT_EQ(commits.stored.size(), 1u);
    EXPECT_EQ(commits.stored.at("pay-1"), *retried);
    // The allocations keep the order they were entered in.
    EXPECT_EQ(retried->invoiceAllocations, (BillingInvoiceAllocations{{"b", 200}, {"a", 150}}));
    EXPECT_EQ(retried->note, "n");
}

TEST(SupplierPaymentSaverTest, RefusalsStayInTheScreen) {
    FakeCommits commits;
    std::vector<std::string> messages;
    SupplierPaymentSaver saver(inputs(), "pay-1", commits,
                               [&](const std::string& text) { messages.push_back(text); });
    const struct {
        SupplierPaymentEntry entry;
        const char* message;
    } cases[] = {
        {{"abc", "cash", "", {}}, "Enter a valid payment amount."},
        // Beyond the money bound: refused as no amount, whatever the payable.
        {{"1" + std::string(308, '0'), "cash", "", {}}, "Enter a valid payment amount."},
        {{"500.01", "cash", "", {}},
         "Payment exceeds the current supplier payable. Review the amount."},
        {{"100", "cash", "", {{"a", std::nan("")}}}, "Enter valid invoice allocations."},
        {{"500", "cash", "", {{"a", 300}, {"b", 250}}},
         "Allocation exceeds the invoice balance. Review the allocation."},
        {{"400", "cash", "", {{"a", 300}, {"b", 150}}},
         "Invoice allocations exceed the payment amount."},
    };
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_EQ(testing::run(saver.save(c.entry)), std::nullopt);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(commits.calls.empty());
}

}  // namespace
}  // namespace lumbrisk
