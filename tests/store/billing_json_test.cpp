#include <gtest/gtest.h>

#include <cmath>

#include "core/clock.h"
#include "core/ids.h"
#include "core/json_tape.h"
#include "store/records/billing_json.h"
#include "store/records/billing_json_reader.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

TEST(BillingJsonReaders, ReadDouble) {
    EXPECT_EQ(BillingJson::_readDouble(Json(7)), 7.0);
    EXPECT_EQ(BillingJson::_readDouble(Json("7.25")), 7.25);
    EXPECT_EQ(BillingJson::_readDouble(Json(" 7.25 ")), 7.25);
    EXPECT_EQ(BillingJson::_readDouble(Json("abc"), 3), 3);
    EXPECT_EQ(BillingJson::_readDouble(Json(true), 3), 3);
    EXPECT_EQ(BillingJson::_readDouble(Json(), 4), 4);
}

TEST(BillingJsonReaders, ReadInt) {
    EXPECT_EQ(BillingJson::_readInt(Json(12.9)), 12);
    EXPECT_EQ(BillingJson::_readInt(Json(-3.5)), -3);
    EXPECT_EQ(BillingJson::_readInt(Json("12")), 12);
    EXPECT_EQ(BillingJson::_readInt(Json("12.0"), 9), 9);
    EXPECT_EQ(BillingJson::_readInt(Json(true), 9), 9);
    EXPECT_EQ(BillingJson::_readInt(Json(1e300), 9), INT64_MAX);
}

// Whole numbers as a file may hold them, at and past the ends of the 64-bit
// range. JSON reads every integer above 0 as an unsigned one: from 2^63 on
// it must not wrap to a negative number. Past the range it saturates, as a
// too-large double does. Read alike through Json and through the tape a
// load uses for the numbers the tape takes.
TEST(BillingJsonReaders, ReadIntAtTheEndsOfTheRange) {
    const struct {
        const char* json;
        std::int64_t expected;
    } cases[] = {
        {"9223372036854775807", INT64_MAX},            // 2^63 - 1
        {"9223372036854775808", INT64_MAX},            // 2^63
        {"9223372036854775813", INT64_MAX},            // 2^63 + 5
        {"18446744073709551615", INT64_MAX},           // 2^64 - 1
        {"18446744073709551616", INT64_MAX},           // 2^64: a double
        {"-9223372036854775808", INT64_MIN},           // -2^63
        {"-9223372036854775809", INT64_MIN},           // -2^63 - 1: a double
        {"\"9223372036854775813\"", 7},                // as text: no whole number
        {"4611686018427387904", 4611686018427387904},  // 2^62 stays exact
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<Json> json = parseJson(c.json);
        ASSERT_TRUE(json.has_value());
        EXPECT_EQ(BillingJson::_readInt(*json, 7), c.expected);
        // A number past what the tape holds is left to Json (the tape
        // declines the row); one it takes reads the same.
        const std::string text = std::string("{\"n\":") + c.json + "}";
        JsonTape tape;
        if (tape.read(text)) {
            EXPECT_EQ(BillingJsonReader<JsonTapeValue>::_readInt(jsonField(tape.root(), "n"), 7),
                      c.expected);
        }
    }
}

TEST(BillingJsonReaders, OptionalNonNegativeAndStrings) {
    EXPECT_FALSE(BillingJson::_readOptionalNonNegativeDouble(Json(-0.01)).has_value());
    EXPECT_EQ(BillingJson::_readOptionalNonNegativeDouble(Json(0)), 0.0);
    EXPECT_EQ(BillingJson::_readOptionalNonNegativeDouble(Json("3")), 3.0);
    EXPECT_FALSE(BillingJson::_readOptionalNonNegativeDouble(Json()).has_value());
    EXPECT_FALSE(BillingJson::_readOptionalNonNegativeDouble(Json("x")).has_value());
    EXPECT_EQ(BillingJson::_readNonEmptyString(Json("   "), "General"), "General");
    EXPECT_EQ(BillingJson::_readNonEmptyString(Json("  Tea "), "General"), "Tea");
    EXPECT_EQ(BillingJson::_readNonEmptyString(Json(5.0), "General"), "5.0");
}

TEST(BillingJsonReaders, EnumerationWords) {
    EXPECT_EQ(BillingJson::_readTaxCategory(Json("GST")), "none");
    EXPECT_EQ(BillingJson::_readTaxCategory(Json("vat")), "vat");
    EXPECT_EQ(BillingJson::_readTaxCategory(Json(" gst")), "none");
    EXPECT_EQ(BillingJson::_readDiscountType(Json("percent")), "percent");
    EXPECT_EQ(BillingJson::_readDiscountType(Json()), "amount");
    EXPECT_EQ(BillingJson::_readProductStockMode(Json("loose")), "loose");
    EXPECT_EQ(BillingJson::_readRefundMode(Json("UPI")), "cash");
    EXPECT_EQ(BillingJson::_readRefundMode(Json("credit_adjustment")), "credit_adjustment");
    EXPECT_EQ(BillingJson::_readStockLocation(Json("Counter")), "godown");
    EXPECT_EQ(BillingJson::_readPurchasePaymentMode(Json("credit")), "credit");
    EXPECT_EQ(BillingJson::_readPartyType(Json("Supplier")), "borrower");
}

struct Item {
    int n;
    static Item fromJson(const Json& map) {
        return {static_cast<int>(BillingJson::_readInt(jsonField(map, "n")))};
    }
};

TEST(BillingJsonReaders, DecodeListKeepsOnlyObjects) {
    EXPECT_TRUE(BillingJson::_decodeList(parsed(R"({"n":1})"), Item::fromJson).empty());
    const auto items =
        BillingJson::_decodeList(parsed(R"([{"n":1}, 5, null, "x", [], {"n":2}])"), Item::fromJson);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].n, 1);
    EXPECT_EQ(items[1].n, 2);
}

TEST(BillingJsonReaders, TimeOrNowFallsBackToTheClock) {
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    ManualClock fixed(Timestamp::local(2026, 1, 2, 3, 4, 5).micros());
    ScopedClock scope(fixed);
    EXPECT_EQ(BillingJson::timeOrNow(Json("not a time")).toText(), "2026-01-02T03:04:05.000");
    EXPECT_EQ(BillingJson::timeOrNow(Json("2026-03-05T14:07:09.120")).toText(),
              "2026-03-05T14:07:09.120");
    // Ids never go back, and one drawn earlier in this process may be later
    // than the clock above: the new id is read against a clock past the last.
    ManualClock later(std::stoll(newId()) + 1'000'000);
    ScopedClock laterScope(later);
    EXPECT_EQ(BillingJson::idOrNew(Json()), std::to_string(later.nowMicros()));
    EXPECT_EQ(BillingJson::idOrNew(Json(42)), "42");
}

}  // namespace
}  // namespace lumbrisk
