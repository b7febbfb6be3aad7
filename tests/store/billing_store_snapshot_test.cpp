/*
 * Checks how a store snapshot is read from JSON, written back and copied. Most cases parse a short
 * text, build a snapshot with fromJson and compare its fields; two compare the written text
 * itself, one for the empty snapshot and one for a whole fixture file. The copy case looks at
 * record pointers to see what is shared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store/records/billing_store_snapshot.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

// Compared character for character, so adding, renaming or reordering a key in toJson fails here.
// The revision and the history flag do not appear: they are not part of the written text.
constexpr const char* kEmptyText =
    R"({"products":[],"parties":[],"partyDeletionRequests":[],"bills":[],"salesReturns":[],)"
    R"("drafts":[],"purchases":[],"purchaseReturns":[],"collections":[],"expenses":[],)"
    R"("supplierPayments":[],"dayCloses":[],"staffShifts":[],"gtcTransfers":[],)"
    R"("stockMovements":[],"kotCancelLogs":[],"productLogs":[],"nextBillNumber":1})";

TEST(BillingStoreSnapshot, EmptyObjectReadsAsTheEmptySnapshot) {
    // With no keys at all, lists come out empty and nextBillNumber falls back to 1.
    const auto snapshot = BillingStoreSnapshot::fromJson(Json::object());
    EXPECT_EQ(snapshot.persistenceRevision, 0);
    EXPECT_TRUE(snapshot.hasFullHistory);
    EXPECT_FALSE(snapshot.hasBusinessData());
    EXPECT_EQ(writeJson(snapshot.toJson()), kEmptyText);
    EXPECT_EQ(writeJson(BillingStoreSnapshot::empty().toJson()), kEmptyText);
}

TEST(BillingStoreSnapshot, ReadingIsTolerantPerList) {
    const auto snapshot = BillingStoreSnapshot::fromJson(*parseJson(
        R"({"bills":{"id":"b1"},"parties":[{"id":"p1"},7,null],"nextBillNumber":"25"})"));
    // An object where a list belongs gives an empty list and leaves the other keys readable.
    EXPECT_TRUE(snapshot.bills.empty());
    // Of the three entries only the object survives; 7 and null are dropped. The ASSERT guards the
    // index below.
    ASSERT_EQ(snapshot.parties.size(), 1u);
    EXPECT_EQ(snapshot.parties[0]->id, "p1");
    EXPECT_EQ(snapshot.nextBillNumber, 25);
    // Text must be a whole number: "25" reads as 25 above, but "25.0" gives the default 1, as true
    // does. Real numbers are kept even at 0 or below, and 12.7 loses its fraction.
    const struct {
        const char* text;
        std::int64_t expected;
    } numbers[] = {{R"({"nextBillNumber":"25.0"})", 1},
                   {R"({"nextBillNumber":true})", 1},
                   {R"({"nextBillNumber":0})", 0},
                   {R"({"nextBillNumber":-4})", -4},
                   {R"({"nextBillNumber":12.7})", 12}};
    for (const auto& c : numbers) {
        EXPECT_EQ(BillingStoreSnapshot::fromJson(*parseJson(c.text)).nextBillNumber, c.expected)
            << c.text;
    }
}

TEST(BillingStoreSnapshot, BusinessDataTest) {
    // Empty drafts and a raised bill number do not count as business data; one draft line, one log
    // or one day close is enough.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {R"({"drafts":[{"slotNumber":1,"items":[]},{"slotNumber":2}],"nextBillNumber":9})", false},
        {R"({"drafts":[{"slotNumber":1,"items":[{"productId":"a","quantity":1}]}]})", true},
        {R"({"productLogs":[{"id":"l1"}]})", true},
        {R"({"dayCloses":[{"id":"d1"}]})", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BillingStoreSnapshot::fromJson(*parseJson(c.text)).hasBusinessData(), c.expected)
            << c.text;
    }
}

TEST(BillingStoreSnapshot, CopyKeepsHistoryScopeAndUntouchedLists) {
    BillingStoreSnapshot partial = BillingStoreSnapshot::fromJson(
        *parseJson(R"({"parties":[{"id":"p1"}],"bills":[{"id":"b1"}]})"));
    // Both values differ from the defaults, true and 0, so a copy that forgot them would show.
    partial.hasFullHistory = false;
    partial.persistenceRevision = 3;
    // An empty list that is given replaces the bills; a field left out keeps its old value.
    const auto withBills = partial.copyWith({.bills = RecordList<BillingBill>{}});
    EXPECT_FALSE(withBills.hasFullHistory);
    EXPECT_EQ(withBills.persistenceRevision, 3);
    EXPECT_TRUE(withBills.bills.empty());
    // Untouched lists share their records.
    EXPECT_EQ(withBills.parties[0].get(), partial.parties[0].get());
    const auto revised = partial.copyWith({.persistenceRevision = 8});
    EXPECT_EQ(revised.persistenceRevision, 8);
    EXPECT_EQ(revised.bills[0].get(), partial.bills[0].get());
}

TEST(BillingStoreSnapshot, GoldenStoreReadsAndWritesBackUnchanged) {
    FixedLocalClock clock;
    std::ifstream in(std::string(LUMBRISK_FIXTURES_DIR) + "/records/store_snapshot.json");
    ASSERT_TRUE(in) << "missing fixture";
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    // The comparison below is exact, so the file's final line breaks must go first.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const auto snapshot = BillingStoreSnapshot::fromJson(*parseJson(text));
    EXPECT_TRUE(snapshot.hasBusinessData());
    EXPECT_EQ(writeJson(snapshot.toJson(), JsonStyle::Indented), text);
}

}  // namespace
}  // namespace lumbrisk
