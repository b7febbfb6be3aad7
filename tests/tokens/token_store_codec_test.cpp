/*
 * Checks how token history and closed date keys turn into text and back, without a store or a
 * file. The decoders are lenient: an entry or key that cannot be used is left out, and a text that
 * cannot be read gives an empty result, in some cases with a line in the log. The encoders are
 * held to exact text, and the last test sends an encoded entry back through the decoder to show
 * that the two sides agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "log_capture.h"
#include "store/store_test_support.h"
#include "tokens/core/token_store_codec.h"

namespace lumbrisk {
namespace {

// Reduces a history to its token IDs in order, so one comparison shows which entries were kept and
// where.
std::vector<std::string> ids(const std::vector<std::shared_ptr<TokenEntry>>& history) {
    std::vector<std::string> out;
    for (const auto& entry : history) {
        out.push_back(entry->tokenId());
    }
    return out;
}

TEST(TokenDateKeys, KeyOfATimeAndDateOfAKey) {
    EXPECT_EQ(TokenStoreCodec::dateKeyFor(Timestamp::local(2026, 3, 5, 23, 59)), "2026-03-05");
    // 20:00 UTC is already the next day in zones four or more hours ahead, yet the key stays on
    // the 5th: a UTC time is not converted to local time first.
    EXPECT_EQ(TokenStoreCodec::dateKeyFor(Timestamp::utcOf(2026, 3, 5, 20, 0)), "2026-03-05");

    struct Case {
        const char* key;
        std::optional<Timestamp> expected;
    };
    // A key needs exactly three whole numbers, padded or not. Days and months past the end roll
    // over: 30 February 2026 is two days after the 28th, so 2 March, and month 13 is January of
    // the next year. A year too large to hold gives no date.
    for (const auto& c : std::initializer_list<Case>{
             {"2026-03-05", Timestamp::local(2026, 3, 5)},
             {"2026-3-5", Timestamp::local(2026, 3, 5)},
             {"2026-02-30", Timestamp::local(2026, 3, 2)},
             {"2026-13-01", Timestamp::local(2027, 1, 1)},
             {"2026-03", std::nullopt},
             {"a-b-c", std::nullopt},
             {"2026-03-05-01", std::nullopt},
             {"2026--03", std::nullopt},
             {"", std::nullopt},
             {"2026-03-05T00", std::nullopt},
             {"2026-1.5-05", std::nullopt},
             {"99999999999-01-01", std::nullopt},
         }) {
        const auto date = TokenStoreCodec::dateFromKey(c.key);
        // Presence is compared first, so a key wrongly accepted or refused fails here, and the
        // block below reads both values only when both exist.
        EXPECT_EQ(date.has_value(), c.expected.has_value()) << c.key;
        if (date && c.expected) {
            EXPECT_EQ(date->toText(), c.expected->toText()) << c.key;
            EXPECT_FALSE(date->isUtc());
        }
    }
}

TEST(TokenStoreDecoding, ClosedDateKeysFromEveryStoredShape) {
    using Keys = std::set<std::string>;
    struct Case {
        Json value;
        Keys expected;
    };
    // The keys may come as a list or as a string that itself holds a JSON list. Numbers and
    // booleans in the list become their text and null is skipped; an object or a bare number gives
    // no keys.
    for (const auto& c : std::vector<Case>{
             {parsed(R"(["2026-03-05","2026-03-01"])"), Keys{"2026-03-01", "2026-03-05"}},
             {parsed(R"([1, 2.5, true, "x", null])"), Keys{"1", "2.5", "true", "x"}},
             {Json(R"(["2026-03-05"])"), Keys{"2026-03-05"}},
             {Json("  "), Keys{}},
             {Json("not json"), Keys{}},
             {Json(R"({"a":1})"), Keys{}},
             {Json(5), Keys{}},
             {Json(), Keys{}},
             {parsed(R"({"x":"2026-03-05"})"), Keys{}},
         }) {
        EXPECT_EQ(TokenStoreCodec::_decodeClosedDateKeys(c.value), c.expected)
            << writeJson(c.value);
    }
}

TEST(TokenStoreDecoding, HistoryKeepsReadableEntriesInOrder) {
    // Three of the seven elements survive. An entry may hold its lines in "items" or carry a
    // single line directly, as "b" does, and "c" shows that a line without quantity or price is
    // still read. The object with only a mode has no line and is dropped.
    const auto history = TokenStoreCodec::_decodeHistory(parsed(R"([
        {"items":[{"liquor":"Tea","quantity":1,"price":10}],"tokenId":"a"},
        7, "x", null,
        {"mode":"Token ON","tokenId":"no lines"},
        {"liquor":"Soda","tokenId":"b"},
        {"items":[{"liquor":"Rum"}],"tokenId":"c"}
    ])"));
    EXPECT_EQ(ids(history), (std::vector<std::string>{"a", "b", "c"}));
    // The history must be a list; an object gives nothing even when it has an "items" list of its
    // own.
    EXPECT_TRUE(TokenStoreCodec::_decodeHistory(parsed(R"({"items":[]})")).empty());
}

TEST(TokenStoreDecoding, HistoryTextThatIsNotJsonIsEmptyWithADiagnostic) {
    LogCapture log;
    EXPECT_TRUE(TokenStoreCodec::_decodeHistoryJson("[{\"liquor\":").empty());
    EXPECT_TRUE(log.contains("Token history in the settings store failed to decode"));
}

TEST(TokenStoreDecoding, FallbackFileText) {
    LogCapture log;
    EXPECT_TRUE(TokenStoreCodec::_decodeFallbackText(" \n").empty());
    EXPECT_TRUE(TokenStoreCodec::_decodeFallbackText("[1,2]").empty());
    EXPECT_TRUE(TokenStoreCodec::_decodeFallbackText("{\"history\":").empty());
    // Apart from the byte 0xff this is a complete object, so it is the text encoding that is
    // refused, with its own message in the log.
    EXPECT_TRUE(TokenStoreCodec::_decodeFallbackText("{\"history\":[],\"x\":\"\xff\"}").empty());
    // Here the closed keys are a string with a JSON list inside, while the history beside it is a
    // plain list.
    const auto snapshot = TokenStoreCodec::_decodeFallbackText(
        R"({"history":[{"liquor":"Soda","tokenId":"1"}],"closedDateKeys":"[\"2026-03-05\"]"})");
    EXPECT_EQ(ids(snapshot.history), std::vector<std::string>{"1"});
    EXPECT_EQ(snapshot.closedDateKeys, std::set<std::string>{"2026-03-05"});
    EXPECT_TRUE(log.contains("Token file fallback load failed: the file is not valid JSON"));
    EXPECT_TRUE(log.contains("Token file fallback load failed: the file is not UTF-8 text"));
}

TEST(TokenStoreEncoding, HistoryTextAndSortedClosedKeys) {
    auto entry =
        std::make_shared<TokenEntry>(std::vector<TokenItem>{{"Tea", 2, 20, false}}, "Token OFF",
                                     Timestamp::local(2026, 3, 5, 9, 0), "260305090000000");
    EXPECT_EQ(TokenStoreCodec::encodeHistory({entry}),
              R"([{"items":[{"liquor":"Tea","quantity":2,"price":20.0,"canceled":false}],)"
              R"("time":"2026-03-05T09:00:00.000","tokenId":"260305090000000","voided":false,)"
              R"("mode":"Token OFF","modifications":[]}])");
    EXPECT_EQ(TokenStoreCodec::encodeHistory({}), "[]");
    // Year, month and day have fixed widths, so sorting the keys as text also sorts them by date.
    EXPECT_EQ(TokenStoreCodec::sortedClosedKeys({"2026-03-10", "2026-01-02", "2025-12-31"}),
              (std::vector<std::string>{"2025-12-31", "2026-01-02", "2026-03-10"}));
    // What is written reads back as the same entries.
    const auto back = TokenStoreCodec::_decodeHistoryJson(TokenStoreCodec::encodeHistory({entry}));
    // Stops the test before `back[0]` is read from an empty list. The next line compares the
    // entries themselves, not the pointers.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(*back[0], *entry);
}

}  // namespace
}  // namespace lumbrisk
