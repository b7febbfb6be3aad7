/*
 * Feeds the token price list and its JSON format fixed values and compares the results exactly,
 * without opening a file. Reading comes in two strengths: `_decodeMap` turns a text it cannot read
 * into an empty list, while `decodeStrict` returns no value for it, so a caller can tell a damaged
 * text from an empty one. The remaining tests cover the exact text written, the order kept by
 * `set` and `remove`, the backup window and the export file name.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tokens/core/token_price_list.h"

namespace lumbrisk {
namespace {

using Entries = std::vector<TokenPriceList::Entry>;

TEST(TokenPriceListReading, NamesTrimmedPricesTolerantOrderKept) {
    struct Case {
        const char* text;
        Entries expected;
    };
    // Keys are trimmed before they are compared, which is why " Tea" overwrites "Tea" while "tea"
    // stays a product of its own. A name that trims to nothing is dropped with its price. A price
    // that cannot be used becomes 0 and the name stays; only a broken text as a whole gives an
    // empty list.
    for (const auto& c : std::initializer_list<Case>{
             {R"({" Tea ":"12.5","":5,"Coffee":null,"Milk":20})",
              {{"Tea", 12.5}, {"Coffee", 0}, {"Milk", 20}}},
             {R"({"a":true,"b":"abc","c":[1],"d":{"x":1},"e":" 7 ","f":1e2})",
              {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 7}, {"f", 100}}},
             // A repeated name takes the later price and keeps its first place.
             {R"({"Tea":1,"tea":2," Tea":3,"   ":4})", {{"Tea", 3}, {"tea", 2}}},
             {R"({"चाय":15})", {{"चाय", 15}}},
             {"  \n", {}},
             {"{}", {}},
             {"[1,2]", {}},
             {"12", {}},
             {"{\"Tea\":1", {}},
             {"{\"Tea\":1} x", {}},
             {"{\"Tea\":1e400}", {}},
             // Prices no typed price could be read as no price.
             {R"({"a":1e308,"b":-5,"c":1.2e22,"d":"-3","e":999999999,"f":999999999.5,"g":"1e308"})",
              {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 999999999}, {"f", 0}, {"g", 0}}},
         }) {
        EXPECT_EQ(TokenPriceListFormat::_decodeMap(c.text).entries(), c.expected) << c.text;
    }
}

TEST(TokenPriceListReading, StrictReadingTellsEmptyFromUnreadable) {
    EXPECT_EQ(TokenPriceListFormat::decodeStrict(""), TokenPriceList());
    EXPECT_EQ(TokenPriceListFormat::decodeStrict(" {} "), TokenPriceList());
    // One unreadable price does not make the text unreadable: "x" becomes 0 and the list still has
    // a value.
    EXPECT_EQ(TokenPriceListFormat::decodeStrict(R"({"Tea":"x"})")->entries(),
              (Entries{{"Tea", 0}}));
    // Valid JSON that is not an object is refused too, as are a trailing comma and a stray byte
    // after the closing brace.
    for (const char* text : {"[]", "\"Tea\"", "{\"Tea\":1,}", "{\"Tea\":1}\xff", "\xff\xfe"}) {
        EXPECT_FALSE(TokenPriceListFormat::decodeStrict(text).has_value()) << text;
    }
}

TEST(TokenPriceListWriting, ExactJson) {
    TokenPriceList list;
    list.set("Tea", 12.5);
    list.set("Coffee", 20);
    list.set("Soda \"Big\"", 0);
    list.set("Ice", 0.1);
    EXPECT_EQ(TokenPriceListFormat::encode(list),
              R"({"Tea":12.5,"Coffee":20.0,"Soda \"Big\"":0.0,"Ice":0.1})");
    EXPECT_EQ(TokenPriceListFormat::encode({}), "{}");
    EXPECT_EQ(TokenPriceListFormat::_decodeMap(TokenPriceListFormat::encode(list)), list);
    // JSON has no way to write infinity, so encoding throws and produces no text at all.
    list.set("Bad", std::numeric_limits<double>::infinity());
    EXPECT_THROW(TokenPriceListFormat::encode(list), std::domain_error);
}

TEST(TokenPriceListModel, SetAndRemoveKeepOrder) {
    TokenPriceList list;
    list.set("a", 1);
    list.set("b", 2);
    list.set("c", 3);
    list.set("a", 4);
    EXPECT_EQ(list.entries(), (Entries{{"a", 4}, {"b", 2}, {"c", 3}}));
    EXPECT_TRUE(list.remove("a"));
    EXPECT_FALSE(list.remove("a"));
    list.set("d", 5);
    // "c" is still in the list, so it keeps its place before "d"; "a" was removed first and would
    // have gone to the end if set again.
    list.set("c", 6);
    EXPECT_EQ(list.entries(), (Entries{{"b", 2}, {"c", 6}, {"d", 5}}));
    EXPECT_EQ(list.price("c"), 6);
    EXPECT_FALSE(list.price("a").has_value());
}

TEST(TokenPriceListBackup, WindowEdges) {
    constexpr std::int64_t t = 1'772'700'000'000;
    EXPECT_TRUE(TokenPriceListFormat::isWithinBackupWindow(t, t));
    EXPECT_TRUE(TokenPriceListFormat::isWithinBackupWindow(t + 86'400'000, t));
    // The limit is inclusive: a difference of 86'400'000 passes and one more does not.
    EXPECT_FALSE(TokenPriceListFormat::isWithinBackupWindow(t + 86'400'001, t));
    EXPECT_TRUE(TokenPriceListFormat::isWithinBackupWindow(t, t + 5));  // in the future
    // Subtracting the smallest 64-bit value from `t` would overflow, so the age cannot come from a
    // plain difference; the answer must still be "too old".
    EXPECT_FALSE(
        TokenPriceListFormat::isWithinBackupWindow(t, std::numeric_limits<std::int64_t>::min()));
    EXPECT_TRUE(
        TokenPriceListFormat::isWithinBackupWindow(t, std::numeric_limits<std::int64_t>::max()));
}

TEST(TokenPriceListFiles, ExportNames) {
    const Timestamp at = Timestamp::local(2026, 3, 5, 14, 7, 9, 45);
    EXPECT_EQ(TokenPriceListFormat::exportFileName(at),
              "lumbrisk_inventory_2026-03-05T14-07-09.045.json");
    // The fraction has three digits when the time ends on a whole millisecond and six otherwise,
    // so 045 becomes 045123.
    EXPECT_EQ(TokenPriceListFormat::exportFileName(at.addMicros(123)),
              "lumbrisk_inventory_2026-03-05T14-07-09.045123.json");
}

}  // namespace
}  // namespace lumbrisk
