/*
 * Checks how stock transfers, stock movements, cancel logs and product logs are read from JSON and
 * written back. Each record is built with fromJson from a short text, and the tests cover its
 * defaults, the words it accepts and the quantities it derives when keys are missing. Unusable
 * values are expected to give a default or to be dropped, never an error, so old or damaged
 * entries still load.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "store/records/billing_stock_records.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

TEST(BillingStockRecords, DefaultsFromAnEmptyObject) {
    // Stays alive for the whole test, since a missing date or time in the records below is filled
    // with its fixed time, which `now` repeats.
    FixedLocalClock clock;
    const std::string now = "2026-01-02T03:04:05.000";

    const auto transfer = BillingGtcTransfer::fromJson(Json::object());
    // A generated id cannot be written into the expected text beforehand, so it is checked by
    // itself and then spliced in. The other records with an id are handled the same way.
    EXPECT_TRUE(clock.isNewId(transfer.id));
    EXPECT_EQ(writeJson(transfer.toJson()),
              R"({"id":")" + transfer.id + R"(","date":")" + now + R"(","items":[]})");
    EXPECT_EQ(transfer.totalQuantity(), 0);

    EXPECT_EQ(writeJson(BillingGtcItem::fromJson(Json::object()).toJson()),
              R"({"productId":"","productName":"","unit":"pcs","quantity":0.0})");

    const auto movement = BillingStockMovement::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(movement.id));
    // Both locations default to "godown", so an empty movement goes from a place to itself.
    EXPECT_EQ(writeJson(movement.toJson()),
              R"({"id":")" + movement.id + R"(","date":")" + now +
                  R"(","productId":"","productName":"","unit":"pcs","quantity":0.0,)"
                  R"("fromLocation":"godown","toLocation":"godown","reason":""})");

    const auto kot = BillingKotCancelLog::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(kot.id));
    // These quantities are whole numbers and are written as 0, where a movement or a transfer item
    // writes 0.0. The time is stored under "time", not "date".
    EXPECT_EQ(writeJson(kot.toJson()),
              R"({"id":")" + kot.id + R"(","time":")" + now +
                  R"(","slotNumber":0,"productName":"","unit":"pcs","quantity":0,)"
                  R"("generatedQuantity":0,"notGeneratedQuantity":0,"kotType":"Kitchen",)"
                  R"("previousQuantity":0,"newQuantity":0})");

    const auto log = BillingProductLog::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(log.id));
    EXPECT_EQ(writeJson(log.toJson()),
              R"({"id":")" + log.id + R"(","time":")" + now +
                  R"(","action":"added","productId":"","productName":"","details":""})");

    // An item has no generated id or time, so the one read from an empty object can be compared
    // directly with a default-constructed one.
    EXPECT_EQ(BillingGtcItem::fromJson(Json::object()), BillingGtcItem{});
}

TEST(BillingStockRecords, WriteReadWriteIsStable) {
    expectStableRoundTrip<BillingGtcTransfer>(fixture("gtc_transfer.json"));
    expectStableRoundTrip<BillingKotCancelLog>(fixture("kot_cancel_log.json"));
    // This date has six fractional digits and the product log's time below has three, so both
    // lengths are covered.
    expectStableRoundTrip<BillingStockMovement>(
        R"({"id":"m1","date":"2026-03-05T14:07:09.120456","productId":"p1",)"
        R"("productName":"Tea 250g","unit":"pcs","quantity":10.0,"fromLocation":"purchase",)"
        R"("toLocation":"counter","reason":"Purchase #P1"})");
    expectStableRoundTrip<BillingProductLog>(
        R"({"id":"l1","time":"2026-03-05T14:07:09.120","action":"party_deleted",)"
        R"("productId":"p1","productName":"Ravi","details":"Requested by Manager: duplicate"})");
}

TEST(BillingStockRecords, TransferLinesAndTotal) {
    const auto transfer = BillingGtcTransfer::fromJson(parsed(fixture("gtc_transfer.json")));
    ASSERT_EQ(transfer.items.size(), 2u);
    EXPECT_DOUBLE_EQ(transfer.totalQuantity(), 14.75);

    // The 7 and the null are not objects and are dropped, while the text "1.5" counts as a number:
    // 1.5 + 0.25 = 1.75.
    const auto mixed = BillingGtcTransfer::fromJson(
        parsed(R"({"id":"G2","items":[{"quantity":"1.5","unit":""},7,null,{"quantity":0.25}]})"));
    ASSERT_EQ(mixed.items.size(), 2u);
    EXPECT_EQ(mixed.items[0].unit, "");  // only a missing unit reads as "pcs"
    EXPECT_EQ(mixed.items[1].unit, "pcs");
    EXPECT_DOUBLE_EQ(mixed.totalQuantity(), 1.75);

    // An object in place of the list is not taken as a single line; the transfer then has no
    // items.
    EXPECT_TRUE(BillingGtcTransfer::fromJson(parsed(R"({"items":{"quantity":3}})")).items.empty());
}

TEST(BillingStockRecords, MovementLocations) {
    struct Case {
        const char* stored;
        const char* from;
        const char* to;
    };
    // Words are matched in exact case, so "Counter" and "PURCHASE" fall back to "godown" just as
    // the unknown "shop" and null do. The two sides are read independently: a missing fromLocation
    // leaves a valid toLocation alone.
    for (const auto& c : {
             Case{R"({"toLocation":"counter"})", "godown", "counter"},
             Case{R"({"fromLocation":"purchase","toLocation":"godown"})", "purchase", "godown"},
             Case{R"({"fromLocation":"counter","toLocation":"purchase"})", "counter", "purchase"},
             Case{R"({"fromLocation":"Counter","toLocation":"PURCHASE"})", "godown", "godown"},
             Case{R"({"fromLocation":"shop","toLocation":null})", "godown", "godown"},
         }) {
        const auto movement = BillingStockMovement::fromJson(parsed(c.stored));
        EXPECT_EQ(movement.fromLocation, c.from) << c.stored;
        EXPECT_EQ(movement.toLocation, c.to) << c.stored;
    }
}

TEST(BillingStockRecords, KotCancelQuantitiesOfOldAndNewLogs) {
    // How the three numbers depend on each other: with neither part stored, generated takes the
    // whole quantity and notGenerated is 0. Once either part's key is present, a missing part is
    // 0, and a quantity of 0 or less is replaced by the sum of the parts, as in 2 + 1 = 3.
    struct Case {
        const char* stored;
        std::int64_t quantity;
        std::int64_t generated;
        std::int64_t notGenerated;
    };
    for (const auto& c : {
             // Older logs: only the quantity, all of it printed.
             Case{R"({"quantity":3})", 3, 3, 0},
             Case{R"({"quantity":"3"})", 3, 3, 0},
             Case{R"({"quantity":0,"generatedQuantity":2,"notGeneratedQuantity":1})", 3, 2, 1},
             Case{R"({"quantity":-1,"generatedQuantity":2,"notGeneratedQuantity":1})", 3, 2, 1},
             Case{R"({"quantity":4,"notGeneratedQuantity":4})", 4, 0, 4},
             Case{R"({"quantity":4,"generatedQuantity":1})", 4, 1, 0},
             // The key alone marks a split log, even when it holds null.
             Case{R"({"quantity":5,"generatedQuantity":null})", 5, 0, 0},
             // A stored quantity above 0 is kept even when the parts disagree.
             Case{R"({"quantity":5,"generatedQuantity":1,"notGeneratedQuantity":1})", 5, 1, 1},
             // Quantities with a decimal point in text read as 0.
             Case{R"({"quantity":"2.0","generatedQuantity":"1.5","notGeneratedQuantity":"1"})", 1,
                  0, 1},
             Case{R"({"quantity":"2.5"})", 0, 0, 0},
             Case{R"({"quantity":2.9})", 2, 2, 0},
         }) {
        // A JSON number loses its fraction, 2.9 becoming 2, but text must be a plain whole number.
        // In the row with "2.0", "1.5" and "1" only the last one counts, so the quantity is
        // derived as 0 + 1 = 1.
        const auto log = BillingKotCancelLog::fromJson(parsed(c.stored));
        EXPECT_EQ(log.quantity, c.quantity) << c.stored;
        EXPECT_EQ(log.generatedQuantity, c.generated) << c.stored;
        EXPECT_EQ(log.notGeneratedQuantity, c.notGenerated) << c.stored;
    }

    // Extreme stored parts cannot overflow the derived total.
    const auto huge = BillingKotCancelLog::fromJson(
        parsed(R"({"generatedQuantity":9223372036854775807,"notGeneratedQuantity":5})"));
    // The first part is already the largest 64-bit value, so adding 5 has no representable result.
    // The sum must stop at the limit instead of wrapping to a negative quantity.
    EXPECT_EQ(huge.quantity, std::numeric_limits<std::int64_t>::max());
}

TEST(BillingStockRecords, KotCancelOtherFields) {
    // Blank text counts as missing: three spaces are trimmed to nothing and give "Kitchen", the
    // same as an empty string or null.
    for (const char* stored :
         {"{}", R"({"kotType":""})", R"({"kotType":"   "})", R"({"kotType":null})"}) {
        EXPECT_EQ(BillingKotCancelLog::fromJson(parsed(stored)).kotType, "Kitchen") << stored;
    }
    // A kotType that is not blank is stored without its outer spaces. "12" reads as 12, but "5.0"
    // has a decimal point and reads as 0.
    const auto log = BillingKotCancelLog::fromJson(parsed(
        R"({"kotType":" Bar ","slotNumber":"12","previousQuantity":"5.0","newQuantity":2})"));
    EXPECT_EQ(log.kotType, "Bar");
    EXPECT_EQ(log.slotNumber, 12);
    EXPECT_EQ(log.previousQuantity, 0);
    EXPECT_EQ(log.newQuantity, 2);
}

TEST(BillingStockRecords, ProductLogActions) {
    // A word dropped from the accepted ones would turn its stored entries into "added" on the next
    // read. "added" is also the fallback, so it is the other eight that prove a word is
    // recognised.
    for (const char* action :
         {"added", "edited", "price_changed", "deleted", "imported", "opening_stock",
          "preset_changed", "security_changed", "party_deleted"}) {
        const std::string stored = std::string(R"({"action":")") + action + R"("})";
        EXPECT_EQ(BillingProductLog::fromJson(parsed(stored)).action, action);
    }
    // Unlike kotType, an action is not trimmed: " edited" with its leading space falls back, and
    // so do another case, an unknown word, null and a number.
    for (const char* stored :
         {R"({"action":"Party_Deleted"})", R"({"action":" edited"})",
          R"({"action":"stock_adjusted"})", R"({"action":null})", R"({"action":3})"}) {
        EXPECT_EQ(BillingProductLog::fromJson(parsed(stored)).action, "added") << stored;
    }
}

}  // namespace
}  // namespace lumbrisk
