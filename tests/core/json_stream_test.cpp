#include "core/json_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/json.h"

namespace lumbrisk {
namespace {

// A reader over `text` that gets at most `piece` bytes per fill, so values
// straddle the buffer's ends.
JsonStreamReader inPieces(std::string_view text, std::size_t piece) {
    return JsonStreamReader(
        [text, at = std::size_t{0}, piece](char* buffer, std::size_t size) mutable {
            const std::size_t n = std::min({piece, size, text.size() - at});
            std::copy_n(text.data() + at, n, buffer);
            at += n;
            return n;
        },
        piece);
}

bool streamAccepts(JsonStreamReader in) {
    try {
        in.skipValue(0);
        return in.atEnd();
    } catch (const JsonStreamError&) {
        return false;
    }
}

// The reader takes exactly the texts the parser takes, whatever the pieces
// the input comes in.
TEST(JsonStreamReader, AcceptsWhatTheParserAccepts) {
    const std::string deep(kJsonNestingLimit, '[');
    const std::string tooDeep(kJsonNestingLimit + 1, '[');
    const std::string texts[] = {
        "{}",
        " [ ] ",
        "\xEF\xBB\xBF{\"a\":1}",
        R"({"a":[1,-2.5e+3,0,true,false,null,"x"],"b":{"c":{}}})",
        R"("\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t")",
        "\"caf\xC3\xA9 \xE2\x82\xB9 \xF0\x9F\x98\x80\"",
        "-0.0e-0",
        deep + std::string(kJsonNestingLimit, ']'),
        // refused
        "",
        "   ",
        "{",
        "[1,]",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({a:1})",
        "[1 2]",
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "tru",
        "nul",
        "[true false]",
        "\"\\x\"",
        "\"\\u12g4\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"tab\there\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"",
        "\xEF\xBB{}",
        "{} {}",
        "[1]]",
        "{]",
        tooDeep + std::string(kJsonNestingLimit + 1, ']'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const bool parsed = parseJson(text).has_value();
        EXPECT_EQ(streamAccepts(JsonStreamReader(text)), parsed);
        for (const std::size_t piece : {1u, 2u, 3u, 7u}) {
            EXPECT_EQ(streamAccepts(inPieces(text, piece)), parsed) << "pieces of " << piece;
        }
    }
}

// A NUL byte ends no text early, and a number too large for a double is
// refused wherever it stands (one too small reads as 0): the parser and the
// reader say the same of each, skipped values included.
TEST(JsonStreamReader, NulBytesAndNumbersBeyondADoubleReadAlikeInBoth) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {"1\0"s, false},
        {"{\"a\":1}\0{broken"s, false},
        {"\0"s, false},
        {"[1,\0 2]"s, false},
        {"\"a\0b\""s, false},
        {"1e400", false},
        {"-1e400", false},
        {"[1,{\"x\":[2,1e309]}]", false},
        {"1.797693134862315808e308", false},
        {"179769313486231580793728971405303415079934132710037826936173778980444968292764750946649"
         "017977587207096330286416692887910946555547851940402630657488671505820681908902000708383"
         "676273854845817711531764475730270069855571366959622842914819860834936475292719074168444"
         "365510704342711559699508093042880177904174497792",
         false},  // exactly half way past the largest double: rounds up, out of range
        {"1.7976931348623157e308", true},
        {"0.00000000000000000000000000000000001e343", true},
        {"1e-400", true},
        {"[0.0e999999999999]", true},
        {"-0.000e400", true},
        {"[1e308, 123456789012345678901234567890]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(parseJson(c.text).has_value(), c.accepted);
        EXPECT_EQ(streamAccepts(JsonStreamReader(c.text)), c.accepted);
        for (const std::size_t piece : {1u, 3u}) {
            EXPECT_EQ(streamAccepts(inPieces(c.text, piece)), c.accepted) << "pieces of " << piece;
        }
    }
}

// A caller walks the outer object itself and takes each inner value as
// decoded text, as raw text, or skips it.
TEST(JsonStreamReader, WalksAnObjectTakingValuesThreeWays) {
    const std::string text =
        "{\n  \"na\\u006De\": \"Chai \\\"L\\\"\",\n  \"skip\": [1, {\"x\": []}],\n"
        "  \"row\": {\n    \"id\": \"7\",\n    \"n\": [1.5, null]\n  }\n}";
    for (const std::size_t piece : {1u, 4u, 1000u}) {
        SCOPED_TRACE(piece);
        JsonStreamReader in = inPieces(text, piece);
        in.expect('{');
        EXPECT_EQ(in.readString(), "name");
        in.expect(':');
        EXPECT_EQ(in.readString(), "Chai \"L\"");
        ASSERT_TRUE(in.take(','));
        EXPECT_EQ(in.readString(), "skip");
        in.expect(':');
        in.skipValue(1);
        ASSERT_TRUE(in.take(','));
        EXPECT_EQ(in.readString(), "row");
        in.expect(':');
        EXPECT_EQ(in.peek(), '{');
        std::string row = "kept:";
        in.copyValue(row, 1);
        EXPECT_EQ(row, "kept:{\n    \"id\": \"7\",\n    \"n\": [1.5, null]\n  }");
        EXPECT_FALSE(in.take(','));
        in.expect('}');
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(in.consumed(), text.size());
    }
}

// The nesting limit counts the containers the caller opened: a value two
// levels down may nest two levels less.
TEST(JsonStreamReader, NestingCountsFromTheOutermostContainer) {
    const std::string value =
        std::string(kJsonNestingLimit - 2, '[') + std::string(kJsonNestingLimit - 2, ']');
    JsonStreamReader fits(value);
    EXPECT_NO_THROW(fits.skipValue(2));
    JsonStreamReader deeper(value);
    EXPECT_THROW(deeper.skipValue(3), JsonStreamError);
    JsonStreamReader notAString("5");
    EXPECT_THROW(notAString.readString(), JsonStreamError);
}

}  // namespace
}  // namespace lumbrisk
