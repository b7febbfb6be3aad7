/*
 * Pins down how the party, collection, deletion request, expense, day close and staff shift
 * records are read from JSON and written back. The tests feed empty objects, complete rows and
 * rows with odd values, then compare single fields or the whole written text. An id or time absent
 * from a row can come from the current clock, so the tests that compare such values put a
 * FixedLocalClock in place before reading. The remaining tests either supply those values or
 * compare fields that do not depend on them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "store/records/billing_party.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

TEST(BillingPartyRecords, DefaultsFromAnEmptyObject) {
    // Must be live before the first read: missing ids and dates are taken from the clock as
    // fromJson runs.
    FixedLocalClock clock;
    const auto party = BillingParty::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(party.id));
    // The id is checked on its own, then spliced into the expected text, since its exact digits
    // are not fixed here. Comparing the whole text fixes the key order as well as the values.
    EXPECT_EQ(writeJson(party.toJson()),
              R"({"id":")" + party.id + R"(","name":"","phone":"","type":"borrower"})");
    // The text "12.5" is read as a number and written back as one, while "UPI" misses the exact
    // word upi and becomes cash.
    const auto collection = BillingCollection::fromJson(
        *parseJson(R"({"id":"c1","amount":"12.5","paymentMode":"UPI"})"));
    EXPECT_EQ(writeJson(collection.toJson()),
              R"({"id":"c1","date":"2026-01-02T03:04:05.000","borrowerId":"","borrowerName":"",)"
              R"("amount":12.5,"paymentMode":"cash","note":""})");
}

TEST(BillingPartyRecords, DefaultsOfTheDayRecordsFromAnEmptyObject) {
    FixedLocalClock clock;
    const std::string now = "2026-01-02T03:04:05.000";

    EXPECT_EQ(writeJson(BillingPartyDeletionRequest::fromJson(Json::object()).toJson()),
              R"({"partyId":"","partyName":"","partyType":"borrower","requestedBy":"Manager",)"
              R"("reason":"","requestedAt":")" +
                  now + R"("})");

    const auto expense = BillingExpense::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(expense.id));
    // A missing title takes the category, which is itself Other here. Amounts are written as 0.0
    // and, in the day close below, counts as 0.
    EXPECT_EQ(writeJson(expense.toJson()),
              R"({"id":")" + expense.id + R"(","date":")" + now +
                  R"(","category":"Other","title":"Other","amount":0.0,"paymentMode":"cash",)"
                  R"("note":""})");

    const auto day = BillingDayClose::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(day.id));
    EXPECT_EQ(writeJson(day.toJson()),
              R"({"id":")" + day.id + R"(","businessDate":")" + now + R"(","closedAt":")" + now +
                  R"(","openingCash":0.0,"expectedClosingCash":0.0,"countedCash":0.0,)"
                  R"("difference":0.0,"cashSales":0.0,"upiSales":0.0,"creditSales":0.0,)"
                  R"("cashCollections":0.0,"upiCollections":0.0,"cashPurchasePayments":0.0,)"
                  R"("upiPurchasePayments":0.0,"cashSupplierPayments":0.0,)"
                  R"("upiSupplierPayments":0.0,"cashExpenses":0.0,"upiExpenses":0.0,)"
                  R"("paidBillCount":0,"creditBillCount":0,"purchaseCount":0,"collectionCount":0,)"
                  R"("expenseCount":0,"supplierPaymentCount":0,"note":""})");

    const auto shift = BillingStaffShift::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(shift.id));
    EXPECT_EQ(writeJson(shift.toJson()),
              R"({"id":")" + shift.id + R"(","staffName":"Staff","openedAt":")" + now +
                  R"(","openingCash":0.0,"closedAt":null,"closingCash":null,"note":""})");

    // The struct defaults are the values an empty row reads as (ids and times aside).
    auto request = BillingPartyDeletionRequest::fromJson(Json::object());
    // The time of reading is the one value here that differs from the struct default, so it is
    // reset before comparing whole records.
    request.requestedAt = Timestamp();
    EXPECT_EQ(request, BillingPartyDeletionRequest{});
    auto emptyExpense = expense;
    emptyExpense.id.clear();
    emptyExpense.date = Timestamp();
    EXPECT_EQ(emptyExpense, BillingExpense{});
    auto emptyShift = shift;
    emptyShift.id.clear();
    emptyShift.openedAt = Timestamp();
    EXPECT_EQ(emptyShift, BillingStaffShift{});
}

TEST(BillingPartyRecords, WriteReadWriteIsStable) {
    expectStableRoundTrip<BillingParty>(
        R"({"id":"p1","name":"Ravi","phone":"98","type":"supplier"})");
    expectStableRoundTrip<BillingCollection>(
        R"({"id":"c1","date":"2026-03-05T14:07:09.120456","borrowerId":"p1","borrowerName":"Ravi",)"
        R"("amount":100.0,"paymentMode":"upi","note":"part"})");
    expectStableRoundTrip<BillingPartyDeletionRequest>(
        R"({"partyId":"p1","partyName":" Ravi ","partyType":"supplier","requestedBy":"",)"
        R"("reason":"duplicate","requestedAt":"2026-03-05T14:07:09.120Z"})");
    expectStableRoundTrip<BillingExpense>(
        R"({"id":"e1","date":"2026-03-05T14:07:09.120","category":"Rent","title":"March rent",)"
        R"("amount":12000.0,"paymentMode":"upi","note":""})");
    expectStableRoundTrip<BillingDayClose>(fixture("day_close.json"));
    expectStableRoundTrip<BillingStaffShift>(
        R"({"id":"s1","staffName":"Asha","openedAt":"2026-03-05T09:00:00.000",)"
        R"("openingCash":500.0,"closedAt":null,"closingCash":null,"note":""})");
    // A closed shift with a closing cash of 0.0, against the open one above with null: the two
    // must stay distinct through the round trip.
    expectStableRoundTrip<BillingStaffShift>(
        R"({"id":"s1","staffName":"Asha","openedAt":"2026-03-05T09:00:00.000",)"
        R"("openingCash":500.0,"closedAt":"2026-03-05T17:30:00.000","closingCash":0.0,)"
        R"("note":"all good"})");
}

TEST(BillingPartyRecords, PartyTypeAndPaymentModeWordsAreExact) {
    struct Case {
        const char* stored;
        const char* type;
    };
    // Neither case nor surrounding spaces are forgiven; an unknown word or null reads as borrower
    // too.
    for (const auto& c :
         {Case{R"({"type":"supplier"})", "supplier"}, Case{R"({"type":"SUPPLIER"})", "borrower"},
          Case{R"({"type":"Supplier"})", "borrower"}, Case{R"({"type":" supplier "})", "borrower"},
          Case{R"({"type":"customer"})", "borrower"}, Case{R"({"type":null})", "borrower"}}) {
        EXPECT_EQ(BillingParty::fromJson(parsed(c.stored)).type, c.type) << c.stored;
    }
    EXPECT_EQ(
        BillingPartyDeletionRequest::fromJson(parsed(R"({"partyType":"SUPPLIER"})")).partyType,
        "borrower");
    EXPECT_EQ(
        BillingPartyDeletionRequest::fromJson(parsed(R"({"partyType":"supplier"})")).partyType,
        "supplier");

    // Even credit, a valid word for purchase payments, reads as cash in collections and expenses.
    // The words are pasted into JSON unescaped, so they must hold no quote or backslash.
    for (const char* mode : {"UPI", "Upi", " upi", "card", "credit"}) {
        const std::string stored = std::string(R"({"paymentMode":")") + mode + R"("})";
        EXPECT_EQ(BillingCollection::fromJson(parsed(stored)).paymentMode, "cash") << mode;
        EXPECT_EQ(BillingExpense::fromJson(parsed(stored)).paymentMode, "cash") << mode;
    }
    EXPECT_EQ(BillingExpense::fromJson(parsed(R"({"paymentMode":"upi"})")).paymentMode, "upi");
}

TEST(BillingPartyRecords, DeletionRequestRequestedBy) {
    EXPECT_EQ(BillingPartyDeletionRequest::fromJson(parsed("{}")).requestedBy, "Manager");
    EXPECT_EQ(BillingPartyDeletionRequest::fromJson(parsed(R"({"requestedBy":null})")).requestedBy,
              "Manager");
    // An empty stored name stays empty; nothing is trimmed.
    EXPECT_EQ(BillingPartyDeletionRequest::fromJson(parsed(R"({"requestedBy":""})")).requestedBy,
              "");
    EXPECT_EQ(
        BillingPartyDeletionRequest::fromJson(parsed(R"({"requestedBy":" Asha "})")).requestedBy,
        " Asha ");
}

TEST(BillingPartyRecords, ExpenseCategoryAndTitle) {
    struct Case {
        const char* stored;
        const char* category;
        const char* title;
    };
    // The category is trimmed first and a blank one becomes Other; a blank, null or missing title
    // then takes that result. So " Rent " with a null title gives Rent for both.
    for (const auto& c : {
             Case{"{}", "Other", "Other"},
             Case{R"({"category":"Rent","title":"  "})", "Rent", "Rent"},
             Case{R"({"category":" Rent ","title":null})", "Rent", "Rent"},
             Case{R"({"category":"   ","title":"Tea for staff"})", "Other", "Tea for staff"},
             Case{R"({"category":"Salary","title":" Asha "})", "Salary", "Asha"},
             // Not normalised to a known category name.
             Case{R"({"category":"rent"})", "rent", "rent"},
         }) {
        const auto expense = BillingExpense::fromJson(parsed(c.stored));
        EXPECT_EQ(expense.category, c.category) << c.stored;
        EXPECT_EQ(expense.title, c.title) << c.stored;
    }
}

TEST(BillingPartyRecords, DayCloseClosedAtAndCounts) {
    // Counts given as text must be whole numbers: "12" gives 12, "3.0" gives 0. A fraction is cut,
    // 4.9 to 4, a boolean gives 0, and -2 is kept, not raised to 0. Amounts accept "1250.5", and
    // "abc" gives 0.
    const auto missing = BillingDayClose::fromJson(
        parsed(R"({"businessDate":"2026-03-05","closedAt":"late","paidBillCount":"12",)"
               R"("creditBillCount":"3.0","purchaseCount":4.9,"collectionCount":true,)"
               R"("expenseCount":-2,"cashSales":"1250.5","upiSales":"abc"})"));
    // A date alone reads as midnight, and the unreadable closedAt falls back to the business date,
    // not to the clock, which is why no fixed clock is needed yet.
    EXPECT_EQ(missing.businessDate.toText(), "2026-03-05T00:00:00.000");
    EXPECT_EQ(missing.closedAt, missing.businessDate);
    EXPECT_EQ(missing.paidBillCount, 12);
    EXPECT_EQ(missing.creditBillCount, 0);
    EXPECT_EQ(missing.purchaseCount, 4);
    EXPECT_EQ(missing.collectionCount, 0);
    EXPECT_EQ(missing.expenseCount, -2);
    EXPECT_EQ(missing.cashSales, 1250.5);
    EXPECT_EQ(missing.upiSales, 0);

    // Without a business date both times are the time of reading.
    FixedLocalClock clock;
    const auto bare = BillingDayClose::fromJson(parsed("{}"));
    EXPECT_EQ(bare.businessDate.toText(), "2026-01-02T03:04:05.000");
    EXPECT_EQ(bare.closedAt, bare.businessDate);
}

TEST(BillingPartyRecords, StaffShiftOpenClosedAndClosing) {
    const auto open = BillingStaffShift::fromJson(
        parsed(R"({"id":"s1","staffName":"  ","openedAt":"2026-03-05T09:00:00.000",)"
               R"("openingCash":"500","closedAt":null,"closingCash":null})"));
    EXPECT_EQ(open.staffName, "Staff");
    EXPECT_EQ(open.openingCash, 500);
    EXPECT_FALSE(open.closedAt.has_value());
    EXPECT_FALSE(open.closingCash.has_value());

    const auto missingKeys = BillingStaffShift::fromJson(parsed(R"({"staffName":" Asha "})"));
    EXPECT_EQ(missingKeys.staffName, "Asha");
    EXPECT_FALSE(missingKeys.closedAt.has_value());
    EXPECT_FALSE(missingKeys.closingCash.has_value());

    // A counted 0 is a real closing figure, so it is told apart from not counted by has_value(),
    // not by its value.
    const auto zero = BillingStaffShift::fromJson(
        parsed(R"({"closedAt":"2026-03-05T17:30:00","closingCash":0})"));
    ASSERT_TRUE(zero.closingCash.has_value());
    EXPECT_EQ(*zero.closingCash, 0);
    ASSERT_TRUE(zero.closedAt.has_value());

    // A closing cash that is not a number still counts as counted, at 0.
    const auto text = BillingStaffShift::fromJson(parsed(R"({"closingCash":"lots"})"));
    // An empty optional never equals 0.0, so this checks presence and value together.
    EXPECT_EQ(text.closingCash, 0.0);
    EXPECT_EQ(BillingStaffShift::fromJson(parsed(R"({"closingCash":"812.25"})")).closingCash,
              812.25);
    // Unlike the day close, an unreadable closing time has no fallback: the shift reads as open.
    EXPECT_FALSE(BillingStaffShift::fromJson(parsed(R"({"closedAt":"later"})")).closedAt);

    const auto closedAt = Timestamp::local(2026, 3, 5, 17, 30);
    // Sets the three closing fields and carries the rest over; the open record is const and stays
    // as it was.
    const auto closed = open.copyWith(closedAt, 812.25, "short");
    EXPECT_EQ(closed.id, open.id);
    EXPECT_EQ(closed.staffName, open.staffName);
    EXPECT_EQ(closed.openedAt, open.openedAt);
    EXPECT_EQ(closed.openingCash, open.openingCash);
    EXPECT_EQ(closed.closedAt, closedAt);
    EXPECT_EQ(closed.closingCash, 812.25);
    EXPECT_EQ(closed.note, "short");
    // Compares after a trip through the written text, so the filled closing time and cash must
    // survive writing and parsing.
    EXPECT_EQ(BillingStaffShift::fromJson(parsed(writeJson(closed.toJson()))), closed);
}

}  // namespace
}  // namespace lumbrisk
