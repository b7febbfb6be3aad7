#include <gtest/gtest.h>

#include "core/clock.h"
#include "store/billing_party.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

TEST(BillingPartyRecords, DefaultsFromAnEmptyObject) {
    FixedLocalClock clock;
    const auto party = BillingParty::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(party.id));
    EXPECT_EQ(writeJson(party.toJson()),
              R"({"id":")" + party.id + R"(","name":"","phone":"","type":"borrower"})");
    const auto collection = BillingCollection::fromJson(*parseJson(R"({"id":"c1","amount":"12.5","paymentMode":"UPI"})"));
    EXPECT_EQ(writeJson(collection.toJson()),
              R"({"id":"c1","date":"2026-01-02T03:04:05.000","borrowerId":"","borrowerName":"",)"
              R"("amount":12.5,"paymentMode":"cash","note":""})");
}

TEST(BillingPartyRecords, WriteReadWriteIsStable) {
    expectStableRoundTrip<BillingParty>(R"({"id":"p1","name":"Ravi","phone":"98","type":"supplier"})");
    expectStableRoundTrip<BillingCollection>(
        R"({"id":"c1","date":"2026-03-05T14:07:09.120456","borrowerId":"p1","borrowerName":"Ravi",)"
        R"("amount":100.0,"paymentMode":"upi","note":"part"})");
}

}  // namespace
}  // namespace lumbrisk
