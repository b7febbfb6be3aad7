/*
 * Holds JsonTape against parseJson, which serves as the reference: the tape may refuse a text, but
 * one it takes must give the parser's value. read() comes first, and root() is asked for values
 * only after it has succeeded. expectTapeAgrees runs both readers on one text, and sameJson walks
 * the two resulting trees side by side. Tests reuse a single tape for many texts, so a read must
 * leave nothing behind from the text before it.
 */
#include "core/json_tape.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lumbrisk {
namespace {

// Equal in kind as well as value at every level (Json's own == takes 1 and
// 1.0 for equal), with object members in the same order.
::testing::AssertionResult sameJson(const Json& a, const Json& b) {
    // Kinds are settled first, so the branches below can test a alone and know that b is of the
    // same kind.
    if (a.type() != b.type()) {
        return ::testing::AssertionFailure()
               << "kinds differ: " << a.type_name() << " vs " << b.type_name();
    }
    if (a.is_object()) {
        // The loop below advances y with x but tests only x for the end, so unequal sizes must be
        // ruled out before it starts.
        if (a.size() != b.size()) {
            return ::testing::AssertionFailure() << "member counts differ";
        }
        auto x = a.items().begin();
        auto y = b.items().begin();
        for (; x != a.items().end(); ++x, ++y) {
            // Keys are compared by position, so {"a":1,"b":2} and {"b":2,"a":1} already differ at
            // the first member.
            if (x.key() != y.key()) {
                return ::testing::AssertionFailure() << x.key() << " vs " << y.key();
            }
            // Each level adds its own key to the failure on the way out, so the path reads from
            // the inside outwards: a mismatch in b within a ends in "at b at a".
            if (auto same = sameJson(x.value(), y.value()); !same) {
                return same << " at " << x.key();
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return ::testing::AssertionFailure() << "element counts differ";
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (auto same = sameJson(a[i], b[i]); !same) {
                return same << " at [" << i << "]";
            }
        }
        return ::testing::AssertionSuccess();
    }
    // 0.0 and -0.0 compare equal as doubles, so a lost minus sign would pass the == below.
    if (a.is_number_float() && std::signbit(a.get<double>()) != std::signbit(b.get<double>())) {
        return ::testing::AssertionFailure() << "signs of zero differ";
    }
    return a == b ? ::testing::AssertionSuccess()
                  : ::testing::AssertionFailure() << writeJson(a) << " vs " << writeJson(b);
}

// Whatever the tape takes, the parser takes too, with the same value.
// Whether the tape took the text.
bool expectTapeAgrees(const std::string& text, JsonTape& tape) {
    // A refusal is an answer here and not a test failure. Tests that require the text to be taken
    // have to check that themselves.
    if (!tape.read(text)) {
        return false;
    }
    const std::optional<Json> parsed = parseJson(text);
    EXPECT_TRUE(parsed.has_value()) << "the tape took what the parser refuses: " << text;
    if (parsed) {
        EXPECT_TRUE(sameJson(tape.root().toJson(), *parsed)) << text;
    }
    return true;
}

// The texts reach the edges of the plain form: white space on both sides, the largest unsigned and
// smallest signed 64-bit integers, the smallest and largest positive doubles, a repeated key,
// surrogate pairs, and single values outside any container.
TEST(JsonTape, TakesThePlainFormWithTheParsersValues) {
    const std::vector<std::string> texts = {
        R"({})",
        R"([])",
        R"(  {"a" : 1 , "b":[ ] ,"c" :{ }}  )",
        "{\"a\":1}\r\n\t ",
        R"({"n":null,"t":true,"f":false,"s":"","u":"अ₹😀"})",
        R"({"zero":0,"minusZero":-0,"neg":-12,"big":18446744073709551615,"min":-9223372036854775808})",
        R"({"r":0.5,"nz":-0.0,"e":1e5,"E":2E-3,"p":1.5e+2,"tiny":5e-324,"max":1.7976931348623157e308})",
        R"({"list":[1,"2",[3,[4]],{"x":null}],"nested":{"a":{"b":{"c":[]}}}})",
        R"({"dup":1,"other":2,"dup":"last"})",
        R"({"q":"5\" pipe","e":"\\ \/ \b\f\n\r\t","u":"\u20b9\u0041\u0000x","s":"\ud83d\ude00"})",
        R"({"a":["\"",{"b":"\u00e9t\u00E9"}],"c":"plain"})",
        R"("just text")",
        R"(12)",
        R"(null)",
    };
    JsonTape tape;
    for (const auto& text : texts) {
        // Asserted separately because expectTapeAgrees returns false without failing when the tape
        // refuses a text. It then reads the same text into the same tape again.
        ASSERT_TRUE(tape.read(text)) << text;
        expectTapeAgrees(text, tape);
    }
}

TEST(JsonTape, LeavesEverythingElseToTheParser) {
    // The text ending in a NUL is built with an explicit length of 8, its seven visible characters
    // and the NUL, since a plain literal would stop before it. Among the later entries, the two
    // integers lie one past either end of the 64-bit ranges. The 70 nested arrays are refused
    // although parseJson takes that depth.
    const std::vector<std::string> texts = {
        // Malformed.
        "",
        "   ",
        "{",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({a:1})",
        R"([1,])",
        R"({"a":1} x)",
        R"({"a":01})",
        R"({"a":1.})",
        R"({"a":.5})",
        R"({"a":-})",
        R"({"a":+1})",
        R"({"a":1e})",
        R"({"a":tru})",
        R"({"a":True})",
        R"({"a":NaN})",
        "{\"a\":\"tab\there\"}",
        "{\"a\":\"\xC3\x28\"}",
        "{\"a\":\"\xED\xA0\x80\"}",
        "{\"a\":\"\xC0\xAF\"}",
        "{\"a\":\"\xF4\x90\x80\x80\"}",
        "{\"a\":\"cut \xE2\x82\"}",
        std::string("{\"a\":1}\0", 8),
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
        R"({"a":"\u12g4"})",
        R"({"a":"\ud83d"})",
        R"({"a":"\ud83dx"})",
        R"({"a":"\ud83d\u0041"})",
        R"({"a":"\ude00"})",
        "{\"a\":\"\\u00e9\xC3\"}",
        "{\"a\":\"esc\\n\ttab\"}",
        R"({"a":"\)",
        // Valid, but for the parser to decide.
        R"({"a\n":1})",
        "\xEF\xBB\xBF{\"a\":1}",
        R"({"a":18446744073709551616})",
        R"({"a":-9223372036854775809})",
        R"({"a":1e400})",
        R"({"a":1e-400})",
        std::string(70, '[') + std::string(70, ']'),
    };
    JsonTape tape;
    for (const auto& text : texts) {
        EXPECT_FALSE(tape.read(text)) << text;
    }
}

// One text goes to both readers, and every answer of the tape's value is compared with that of the
// Json for the same key.
TEST(JsonTape, ValuesAnswerAsJsonDoes) {
    JsonTape tape;
    ASSERT_TRUE(tape.read(
        R"({"i":-3,"u":7,"f":2.5,"b":true,"s":"x","n":null,"a":[1,2,3],"o":{"k":1},"d":1,"d":2})"));
    const JsonTapeValue root = tape.root();
    const Json json = *parseJson(R"({"i":-3,"u":7,"f":2.5,"b":true,"s":"x","n":null,)"
                                 R"("a":[1,2,3],"o":{"k":1},"d":1,"d":2})");
    // The list has one key for each kind, the repeated "d", whose last value 2 counts, and
    // "missing", for which both sides must answer with null.
    for (const char* key : {"i", "u", "f", "b", "s", "n", "a", "o", "d", "missing"}) {
        const JsonTapeValue value = jsonField(root, key);
        const Json& expected = jsonField(json, key);
        EXPECT_EQ(value.type(), expected.type()) << key;
        EXPECT_EQ(value.is_number_integer(), expected.is_number_integer()) << key;
        EXPECT_EQ(value.is_number_unsigned(), expected.is_number_unsigned()) << key;
        EXPECT_EQ(value.is_number(), expected.is_number()) << key;
        EXPECT_EQ(value.size(), expected.size()) << key;
        EXPECT_EQ(root.contains(key), json.contains(key)) << key;
        if (expected.is_number()) {
            // Numbers are read as three C++ types whatever their own kind, so 2.5 asked for as an
            // integer and -3 as an unsigned must convert just as Json converts them.
            EXPECT_EQ(value.get<double>(), expected.get<double>()) << key;
            EXPECT_EQ(value.get<std::int64_t>(), expected.get<std::int64_t>()) << key;
            EXPECT_EQ(value.get<std::uint64_t>(), expected.get<std::uint64_t>()) << key;
        } else {
            // Nothing but a number reads as a double: true must not become 1, nor null 0.
            EXPECT_THROW(value.get<double>(), std::exception) << key;
            EXPECT_THROW(expected.get<double>(), std::exception) << key;
        }
        // Written text also covers what arrays and objects contain, which the checks above see
        // only by kind and size.
        EXPECT_EQ(writeJson(value), writeJson(expected)) << key;
    }
    // A member holding null is present. jsonField gives null both for it and for a missing key, so
    // only contains tells them apart.
    EXPECT_TRUE(root.contains("n"));
    EXPECT_EQ(jsonField(root, "d").get<std::int64_t>(), 2);
    EXPECT_THROW(jsonField(root, "s").get<double>(), std::exception);
    EXPECT_THROW(jsonField(root, "i").get<std::string>(), std::exception);
    std::vector<std::int64_t> elements;
    for (const auto& element : jsonField(root, "a")) {
        elements.push_back(element.get<std::int64_t>());
    }
    EXPECT_EQ(elements, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(jsonField(jsonField(root, "o"), "k").get<std::int64_t>(), 1);
    // Asking an array for a member gives null and does not throw, so lookups can be chained
    // without testing the kind in between.
    EXPECT_TRUE(jsonField(jsonField(root, "a"), "k").is_null());
}

// Lookups start after the member found last: whatever order the fields are
// asked for in, with misses between, each answer is the parser's (the last
// of a repeated key, also when the repeat is far from the first).
TEST(JsonTape, FieldsInAnyOrderAnswerAsTheParser) {
    // In the third text "a" is the second member and also the tenth, so a search that stops at the
    // first match answers 1 where the parser has 9.
    const std::vector<std::string> texts = {
        R"({"a":1,"b":2,"c":3,"d":4})",
        R"({"a":1,"b":2,"a":3})",
        R"({"x":0,"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"a":9})",
        R"({"a":{"k":1,"k":2},"b":[{"k":3},{"j":4,"k":5}],"k":6})",
        R"({})",
    };
    // The orders run forwards, backwards, twice in a row for the same key, and across keys that
    // some or all texts lack.
    const std::vector<std::vector<std::string>> orders = {
        {"a", "b", "c", "d", "x", "k"},
        {"d", "c", "b", "a", "a", "d"},
        {"b", "missing", "b", "a", "zz", "c", "k", "a"},
        {"h", "a", "h", "g", "x", "x"},
    };
    JsonTape tape;
    for (const std::string& text : texts) {
        ASSERT_TRUE(tape.read(text)) << text;
        const Json json = *parseJson(text);
        for (const auto& order : orders) {
            for (const std::string& key : order) {
                EXPECT_EQ(writeJson(jsonField(tape.root(), key)), writeJson(jsonField(json, key)))
                    << text << " key " << key;
                const Json& inner = jsonField(json, "a");
                // Switching between the root and "a" after every lookup shows that a position
                // found in one object does not disturb the other: in the fourth text "k" is 2
                // inside "a" but 6 at the root. Where "a" is a number or missing, both sides give
                // null.
                EXPECT_EQ(writeJson(jsonField(jsonField(tape.root(), "a"), "k")),
                          writeJson(jsonField(inner, "k")))
                    << text;
            }
        }
    }
}

// Random damage to a stored row's text: the tape never takes a text the
// parser refuses, and never reads a value other than the parser's.
TEST(JsonTape, AgreesWithTheParserOnDamagedText) {
    const std::string base =
        R"({"id":"1712345678901234","name":"Tea \u0026 \"Toast\"","salePrice":12.5,"stock":-3,)"
        R"("aliases":["A1","b 2"],"kot":true,"cost":null,"tax":{"rate":5,"cat":"gst"},)"
        R"("big":18446744073709551615,"exp":1.5e-7,"text":"मसाला","nul":"\u0000"})";
    // Besides punctuation, digits and letters of the literals, the alphabet holds the three UTF-8
    // bytes of one letter of the base text and a lone continuation byte, so edits can split
    // characters or leave stray bytes.
    const std::string alphabet = "{}[]\":,.-+eE0123456789 \\tfnul\xE0\xA4\xAE\x80";
    // The fixed seed gives the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(15);
    JsonTape tape;
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which lets an insertion append. Erasing and
            // replacing need an existing byte and skip the edit there, so a round can leave the
            // text as it was.
            const std::size_t at = random() % (text.size() + 1);
            const char ch = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), ch);
                    break;
                case 1:
                    if (at < text.size()) {
                        text.erase(at, 1);
                    }
                    break;
                default:
                    if (at < text.size()) {
                        text[at] = ch;
                    }
            }
        }
        taken += expectTapeAgrees(text, tape) ? 1 : 0;
        // EXPECT failures do not end the test, so without this stop one fault could be reported
        // for thousands of rounds.
        if (HasFailure()) {
            return;
        }
    }
    // Enough damaged texts stay readable for the comparison to mean something.
    EXPECT_GT(taken, 2000);
}

}  // namespace
}  // namespace lumbrisk
