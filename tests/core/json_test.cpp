/*
 * Pins down the behaviour of Json values: the exact text writeJson produces, which texts parseJson
 * and its NUL-tolerant variant accept, and how objects keep and find their members. Malformed
 * input comes back as an empty optional, while a number that cannot be written is an exception.
 * Several tests write a parsed value out again, so they rely on reader and writer together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"

namespace lumbrisk {
namespace {

// Members come out in the order they were added. 50.0 keeps its fraction and so stays a float when
// read back, and the ü is written as it is, not as an escape.
TEST(JsonWriter, CompactAndIndentedForms) {
    Json value = Json::object();
    value["name"] = "Chai \"special\"\n";
    value["price"] = 50.0;
    value["count"] = 3;
    value["tiny"] = 1e-7;
    value["tags"] = Json::array({"a", "ü"});
    value["empty"] = Json::array();
    value["nested"] = Json::object();
    value["none"] = nullptr;
    EXPECT_EQ(writeJson(value),
              R"({"name":"Chai \"special\"\n","price":50.0,"count":3,"tiny":1e-7,)"
              R"("tags":["a","ü"],"empty":[],"nested":{},"none":null})");
    Json small = Json::object();
    small["a"] = 0.0;
    small["b"] = Json::array({1, 2.5});
    EXPECT_EQ(writeJson(small, JsonStyle::Indented),
              "{\n  \"a\": 0.0,\n  \"b\": [\n    1,\n    2.5\n  ]\n}");
    EXPECT_EQ(writeJson(Json("\x01")), "\"\\u0001\"");
}

TEST(JsonWriter, RefusesNonFiniteNumbers) {
    Json value = Json::object();
    // JSON has no notation for NaN, so the writer throws and does not put null in its place.
    value["bad"] = std::nan("");
    EXPECT_THROW(writeJson(value), std::domain_error);
}

TEST(JsonReader, NeverThrowsAndRefusesDeepNesting) {
    EXPECT_FALSE(parseJson("{").has_value());
    EXPECT_FALSE(parseJson("[1] x").has_value());
    // The byte FF cannot occur in UTF-8, so the string is refused even though its quotes match.
    EXPECT_FALSE(parseJson("\"\xff\"").has_value());
    // The point is that the call returns at all: a parser making one nested call per bracket could
    // run out of stack at this depth.
    EXPECT_FALSE(parseJson(std::string(100000, '[')).has_value());
    const auto parsed = parseJson(R"({"b":1,"a":2.0})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(writeJson(*parsed), R"({"b":1,"a":2.0})");
    EXPECT_TRUE(jsonField(*parsed, "missing").is_null());
    EXPECT_TRUE(jsonField(Json(5), "b").is_null());
}

// Only the settings reader reads past NULs, and only those padding the end.
TEST(JsonReader, NulPaddingIsReadPastOnlyWhereAskedAndOnlyAtTheEnd) {
    using namespace std::string_literals;
    // strict is the outcome of parseJson, padded that of parseJsonPaddedWithNuls. Padding may
    // follow a line break, but in the case with a space between two NULs the first NUL is not part
    // of the closing run, so the text is refused. Eight NULs alone hold no value.
    const struct {
        std::string text;
        bool strict;
        bool padded;
    } cases[] = {
        {R"({"a":1})", true, true},           {R"({"a":1})" + std::string(3, '\0'), false, true},
        {"{\"a\":1}\n\0"s, false, true},      {"{\"a\":1}\0 \0"s, false, false},
        {"\0{\"a\":1}"s, false, false},       {"{\"a\":\"x\0y\"}"s, false, false},
        {std::string(8, '\0'), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(parseJson(c.text).has_value(), c.strict);
        const auto padded = parseJsonPaddedWithNuls(c.text);
        ASSERT_EQ(padded.has_value(), c.padded);
        if (padded) {
            EXPECT_EQ(writeJson(*padded), R"({"a":1})");
        }
    }
}

TEST(JsonReader, NestingLimitCountsOnlyBracketsOutsideStrings) {
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    // 513 nested arrays are the deepest accepted, and one more is refused.
    EXPECT_TRUE(parseJson(nested(513)).has_value());
    EXPECT_FALSE(parseJson(nested(514)).has_value());
    // Brackets inside strings, also after escaped quotes, are text.
    const std::string inText = "[\"\\\"" + std::string(600, '[') + "\"]";
    const auto parsed = parseJson(inText);
    ASSERT_TRUE(parsed.has_value());
    // 601 is the escaped quote, decoded to one character, and the 600 brackets. Had those been
    // counted as nesting, the text would have passed the limit.
    EXPECT_EQ(parsed->at(0).get<std::string>().size(), 601u);
}

// Objects large enough to be indexed must behave exactly as small ones:
// insertion order, first position of a repeated key with the last value,
// lookups by every key form, erase and copies.
TEST(JsonObject, LargeObjectsKeepOrderAndFindEveryKey) {
    for (const int keys : {3, 32, 33, 40, 5000}) {
        SCOPED_TRACE(keys);
        std::string text = "{";
        // Keys are written from highest to lowest, so keeping insertion order cannot be mistaken
        // for sorting. With 3 keys the members are k2, k1, k0 and then k0 again.
        for (int i = keys - 1; i >= 0; --i) {
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        }
        text += "\"k0\":-1}";  // repeated key: keeps its place, takes the new value
        auto parsed = parseJson(text);
        ASSERT_TRUE(parsed.has_value());
        Json& object = *parsed;
        ASSERT_EQ(object.size(), static_cast<std::size_t>(keys));
        int expected = keys - 1;
        for (const auto& [key, value] : object.items()) {
            EXPECT_EQ(key, "k" + std::to_string(expected));
            --expected;
        }
        EXPECT_EQ(object.back().get<int>(), -1);
        // Starts at 1 because k0 now holds -1 and not its own number.
        for (int i = 1; i < keys; ++i) {
            const std::string key = "k" + std::to_string(i);
            ASSERT_EQ(jsonField(object, key).get<int>(), i);
            ASSERT_EQ(object.at(key).get<int>(), i);
            ASSERT_TRUE(object.contains(key.c_str()));
        }
        EXPECT_TRUE(jsonField(object, "k" + std::to_string(keys)).is_null());

        Json copy = object;
        EXPECT_EQ(copy.erase("k1"), 1u);
        EXPECT_EQ(copy.erase("k1"), 0u);
        // The first member is the highest key, k2 when there are 3 keys. Together with k1 that
        // makes two fewer members, and those left have moved to new positions that lookups must
        // follow.
        copy.erase(copy.begin());
        EXPECT_EQ(copy.size(), object.size() - 2);
        EXPECT_FALSE(copy.contains("k1"));
        EXPECT_FALSE(copy.contains("k" + std::to_string(keys - 1)));
        for (int i = 2; i < keys - 1; ++i) {
            // On a missing key operator[] would add a member, which is why the size is checked
            // again after the loop.
            ASSERT_EQ(copy["k" + std::to_string(i)].get<int>(), i);
        }
        EXPECT_EQ(copy.size(), object.size() - 2);  // operator[] found every key
        copy["added"] = true;
        EXPECT_EQ(copy.back(), Json(true));
        EXPECT_TRUE(object.contains("k1"));  // the copy was independent
        EXPECT_NE(copy, object);
    }
}

TEST(JsonObject, ConstLookupsAcrossThreads) {
    Json object = Json::object();
    for (int i = 0; i < 2000; ++i) {
        object["key" + std::to_string(i)] = i;
    }
    // The threads look up through a const reference and without a lock, so a const lookup must not
    // change the object in any unsynchronised way.
    const Json& shared = object;
    std::vector<std::thread> readers;
    // Each thread counts in its own element, so the counters need no lock. They are read only
    // after all threads have been joined.
    std::vector<int> misses(4, 0);
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (jsonField(shared, "key" + std::to_string(i)) != Json(i)) {
                    ++misses[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(misses, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace lumbrisk
