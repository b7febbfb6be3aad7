/*
 * Checks how a token is read from JSON, written back, changed and numbered. Texts pass through
 * parsed into a single-value reader of TokenJson or into a fromJson, and the results are compared
 * field by field or as exact output. Reading never fails here: a value that cannot be used gives
 * way to a default, to the clock, or to an id built from the time. One test pins the clock; the
 * others that read entries without a time check only fields that do not depend on it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/clock.h"
#include "core/json.h"
#include "store/store_test_support.h"
#include "tokens/core/token_entry.h"

namespace lumbrisk {
namespace {

TEST(TokenReaders, IntDoubleAndBoolFollowTheTokenRules) {
    struct IntCase {
        const char* json;
        std::int64_t expected;
    };
    // The fallback is 1, not 0. A JSON number is cut toward zero and held at the largest 64-bit
    // value when too big. 9007199254740993 is 2^53 + 1, which a double cannot hold, so whole
    // numbers must not be read by way of a double.
    for (const auto& c : std::initializer_list<IntCase>{
             {"3", 3},
             {"2.9", 2},
             {"-2.9", -2},
             {"\"3\"", 3},
             {"\" 4 \"", 4},
             {"\"2.9\"", 1},  // a text must hold a whole number
             {"\"abc\"", 1},
             {"null", 1},
             {"true", 1},
             {"[2]", 1},
             {"1e300", INT64_MAX},
             {"18446744073709551615", INT64_MAX},
             {"9007199254740993", 9007199254740993},
         }) {
        EXPECT_EQ(TokenJson::_readInt(parsed(c.json)), c.expected) << c.json;
    }

    struct DoubleCase {
        const char* json;
        double expected;
    };
    // Here the fallback is 0. Infinity and 1e400, which is beyond a double's range, both give 0
    // too, so no infinite price gets into a total.
    for (const auto& c : std::initializer_list<DoubleCase>{
             {"40.5", 40.5},
             {"7", 7.0},
             {"\"40.5\"", 40.5},
             {"\" 12 \"", 12.0},
             {"\"abc\"", 0.0},
             {"\"Infinity\"", 0.0},
             {"\"1e400\"", 0.0},
             {"null", 0.0},
             {"true", 0.0},
             {"{}", 0.0},
         }) {
        EXPECT_EQ(TokenJson::_readDouble(parsed(c.json)), c.expected) << c.json;
    }

    struct BoolCase {
        const char* json;
        bool expected;
    };
    // Text matches in any letter case but is not trimmed: " true" is false, although the number
    // readers above accept surrounding spaces.
    for (const auto& c : std::initializer_list<BoolCase>{
             {"true", true},
             {"false", false},
             {"\"True\"", true},
             {"\"TRUE\"", true},
             {"\"1\"", true},
             {"1", true},
             {"1.0", false},  // its text form is 1.0, not 1
             {"\"yes\"", false},
             {"0", false},
             {"\"false\"", false},
             {"null", false},
             {"\" true\"", false},
         }) {
        EXPECT_EQ(TokenJson::_readBool(parsed(c.json)), c.expected) << c.json;
    }
}

TEST(TokenEntryReading, FlatLegacyEntriesBecomeOneLine) {
    struct Case {
        const char* json;
        std::size_t lines;
        TokenItem first;
    };
    // A flat entry becomes a line when a key such as liquor or price is present; mode and tokenId
    // alone are not enough. Absent fields take the defaults: empty name, quantity 1, price 0, not
    // cancelled. An empty items list still lets the flat keys count, and list elements that are
    // not objects are skipped.
    for (const auto& c : std::initializer_list<Case>{
             {R"({"liquor":"Soda","time":"2026-03-05T14:07:09.045"})", 1, {"Soda", 1, 0, false}},
             {R"({"liquor":"Soda","quantity":"3","price":"40.5"})", 1, {"Soda", 3, 40.5, false}},
             {R"({"quantity":2,"price":15})", 1, {"", 2, 15, false}},
             {R"({"price":null})", 1, {"", 1, 0, false}},  // present, whatever its value
             {R"({"liquor":"Soda","canceled":"TRUE","items":[]})", 1, {"Soda", 1, 0, true}},
             // Lines in "items" win over the flat keys.
             {R"({"liquor":"Soda","items":[{"liquor":"Tea","quantity":1,"price":10}]})",
              1,
              {"Tea", 1, 10, false}},
             {R"({"mode":"Token ON","tokenId":"1"})", 0, {}},
             {R"({"items":[1,"x",null]})", 0, {}},
         }) {
        const TokenEntry entry = TokenEntry::fromJson(parsed(c.json));
        // This has to be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_EQ(entry.items().size(), c.lines) << c.json;
        if (c.lines > 0) {
            EXPECT_EQ(entry.items().front(), c.first) << c.json;
        }
    }
}

TEST(TokenEntryReading, MissingIdsComeFromTheTimeAndMissingTimesFromTheClock) {
    // The undated entry below must show exactly this reading, so the clock is set before anything
    // is read. Its last three digits, 654 microseconds, reach the time but not the id.
    ManualClock fixed(Timestamp::local(2026, 4, 1, 9, 5, 7, 321, 654).micros());
    ScopedClock scope(fixed);

    const TokenEntry dated =
        TokenEntry::fromJson(parsed(R"({"liquor":"Soda","time":"2026-03-05T14:07:09.045"})"));
    EXPECT_EQ(dated.tokenId(), "260305140709045");
    EXPECT_EQ(dated.mode(), "Unknown");
    EXPECT_FALSE(dated.voided());

    // A time that cannot be parsed is treated as a missing one: the clock's local reading replaces
    // it, and the id is then built from that reading.
    const TokenEntry undated =
        TokenEntry::fromJson(parsed(R"({"liquor":"Soda","time":"5 March"})"));
    EXPECT_EQ(undated.time().toText(), "2026-04-01T09:05:07.321654");
    EXPECT_FALSE(undated.time().isUtc());
    EXPECT_EQ(undated.tokenId(), "260401090507321");

    // A null id counts as missing, unlike the empty text below. A time without a fraction fills
    // the last three digits with 000.
    const TokenEntry nullId = TokenEntry::fromJson(
        parsed(R"({"liquor":"Soda","time":"2026-03-05T14:07:09","tokenId":null})"));
    EXPECT_EQ(nullId.tokenId(), "260305140709000");

    // A stored id is kept as its text, even when empty or a number.
    EXPECT_EQ(TokenEntry::fromJson(parsed(R"({"liquor":"a","tokenId":""})")).tokenId(), "");
    EXPECT_EQ(TokenEntry::fromJson(parsed(R"({"liquor":"a","tokenId":260305140709045})")).tokenId(),
              "260305140709045");
    EXPECT_EQ(TokenEntry::fromJson(parsed(R"({"liquor":"a","mode":7})")).mode(), "7");

    // A modification without mtCode gets one from its own time in the same way.
    const auto modification = TokenModification::fromJson(
        parsed(R"({"items":[{"liquor":"Ice"}],"time":"2026-03-05T15:00:00.500"})"));
    EXPECT_EQ(modification.mtCode, "260305150000500");
    EXPECT_EQ(modification.items.at(0), (TokenItem{"Ice", 1, 0, false}));
}

TEST(TokenEntryReading, UtcTimesKeepTheirFlagAndIdsReadTheTimesOwnFields) {
    // The id takes the UTC hour and minute as written, 0837, without converting them to local time
    // first.
    const TokenEntry entry =
        TokenEntry::fromJson(parsed(R"({"liquor":"Soda","time":"2026-03-05T08:37:09.045Z"})"));
    EXPECT_TRUE(entry.time().isUtc());
    EXPECT_EQ(entry.tokenId(), "260305083709045");
    EXPECT_EQ(writeJson(entry.toJson()["time"]), "\"2026-03-05T08:37:09.045Z\"");
    // An offset is the same instant, kept as UTC.
    const TokenEntry offset =
        TokenEntry::fromJson(parsed(R"({"liquor":"Soda","time":"2026-03-05T14:07:09.045+05:30"})"));
    // 14:07:09 less 5:30 is 08:37:09, and the result is written with Z.
    EXPECT_EQ(offset.time().toText(), "2026-03-05T08:37:09.045Z");
}

TEST(TokenEntryWriting, ExactJsonAndRoundTrip) {
    TokenModification added{{{"Ice", 2, 10, true}},
                            Timestamp::local(2026, 3, 5, 15, 0, 0, 500, 123),
                            "260305150000500"};
    const TokenEntry entry({{"Soda \"XL\"", 3, 40, false}, {"Rum", 1, 199.99, false}}, "Token ON",
                           Timestamp::local(2026, 3, 5, 14, 7, 9, 45), "260305140709045", {added});
    // The comparison fixes key order, escaping and number form: whole prices keep a decimal, as in
    // 40.0. A time is written with three fraction digits, or six when it has microseconds, as in
    // .500123.
    EXPECT_EQ(writeJson(entry.toJson()),
              R"({"items":[{"liquor":"Soda \"XL\"","quantity":3,"price":40.0,"canceled":false},)"
              R"({"liquor":"Rum","quantity":1,"price":199.99,"canceled":false}],)"
              R"("time":"2026-03-05T14:07:09.045","tokenId":"260305140709045","voided":false,)"
              R"("mode":"Token ON","modifications":[{"items":[{"liquor":"Ice","quantity":2,)"
              R"("price":10.0,"canceled":true}],"time":"2026-03-05T15:00:00.500123",)"
              R"("mtCode":"260305150000500"}]})");
    EXPECT_EQ(TokenEntry::fromJson(entry.toJson()), entry);
}

TEST(TokenEntryState, VoidingCancelsEveryLineAndTotalsFollow) {
    TokenEntry entry({{"Soda", 1, 40, false}, {"Rum", 1, 200, true}}, "Token OFF",
                     Timestamp::local(2026, 3, 5, 14, 7, 9), "260305140709000");
    // The cancelled Rum is left out of the active total but stays in the gross one: 40 against 40
    // + 200.
    EXPECT_EQ(entry.activeTotal(), 40);
    EXPECT_EQ(entry.grossTotal(), 240);
    entry.addModification({{{"Ice", 2, 10, false}}, Timestamp::local(2026, 3, 5, 15, 0), "x"});
    ASSERT_EQ(entry.allItemsCount(), 3u);
    EXPECT_EQ(entry.allItems()[2].liquor, "Ice");
    // Ice adds 10 although its quantity is 2: price is the total of the line, not of one unit.
    EXPECT_EQ(entry.activeTotal(), 50);

    // The index runs over the entry's own lines first and then those of its modifications, so 2 is
    // the Ice line. Index 3 is past the end and is refused with false. Afterwards Soda 40 and Rum
    // 200 count.
    EXPECT_TRUE(entry.setCanceled(2, true));
    EXPECT_TRUE(entry.modifications()[0].items[0].canceled);
    EXPECT_TRUE(entry.setCanceled(1, false));
    EXPECT_FALSE(entry.setCanceled(3, true));
    EXPECT_EQ(entry.activeTotal(), 240);

    // Voiding empties the active total but leaves the prices alone, so the gross total is still 40
    // + 200 + 10.
    entry.markVoided();
    EXPECT_TRUE(entry.voided());
    EXPECT_EQ(entry.activeTotal(), 0);
    EXPECT_EQ(entry.grossTotal(), 250);
    for (const auto& item : entry.allItems()) {
        EXPECT_TRUE(item.canceled) << item.liquor;
    }
}

TEST(TokenEntryIds, FifteenDigitsFromTheLocalReading) {
    EXPECT_EQ(TokenEntry::buildTokenId(Timestamp::local(2026, 3, 5, 14, 7, 9, 45)),
              "260305140709045");
    // Each part keeps its leading zero, so 2009 gives 09, and the 999 microseconds are dropped
    // rather than rounded up into the next second.
    EXPECT_EQ(TokenEntry::buildTokenId(Timestamp::local(2009, 12, 31, 23, 59, 59, 999, 999)),
              "091231235959999");
    EXPECT_EQ(TokenEntry::buildTokenId(Timestamp::utcOf(2026, 3, 5, 8, 37, 9, 45)),
              "260305083709045");
}

}  // namespace
}  // namespace lumbrisk
