#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "core/text.h"

namespace lumbrisk {
namespace {

TEST(Text, TrimAndCollapseUseUnicodeWhiteSpace) {
    EXPECT_EQ(trim("  tea \t\n"), "tea");
    EXPECT_EQ(trim("\u00a0\u2003chai\u3000"), "chai");
    EXPECT_EQ(trim("\ufeffmilk"), "milk");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(collapseWhiteSpace("  masala \u00a0  chai\t tea "), "masala chai tea");
    EXPECT_EQ(splitWhiteSpace(" a  b\u2003c "), (std::vector<std::string>{"a", "b", "c"}));
}

// ASCII is answered without ICU: it must answer as ICU does.
TEST(Text, AsciiWhiteSpaceAgreesWithUnicode) {
    for (char32_t cp = 0; cp < 0x80; ++cp) {
        EXPECT_EQ(isUnicodeWhiteSpace(cp), static_cast<bool>(u_hasBinaryProperty(
                                               static_cast<UChar32>(cp), UCHAR_WHITE_SPACE)))
            << static_cast<int>(cp);
    }
    EXPECT_TRUE(isUnicodeWhiteSpace(0x85));
    EXPECT_TRUE(isUnicodeWhiteSpace(0xFEFF));
}

TEST(Text, CaseMappingIsUnicodeAware) {
    EXPECT_EQ(toLower("ÇAY İSTANBUL"), "çay i̇stanbul");
    EXPECT_EQ(toUpper("straße"), "STRASSE");
    EXPECT_EQ(toLower("ПАНИР"), "панир");
    // Plain ASCII maps exactly as it does beside a character that needs the
    // full mapping.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(toLower(ascii) + "é", toLower(ascii + "É"));
    EXPECT_EQ(toUpper(ascii) + "É", toUpper(ascii + "é"));
}

TEST(Text, LengthsCountCodePointsAndUtf16Units) {
    EXPECT_EQ(codePointLength("चाय"), 3u);
    EXPECT_EQ(utf16Length("चाय"), 3u);
    EXPECT_EQ(codePointLength("a😀"), 2u);
    EXPECT_EQ(utf16Length("a😀"), 3u);
    EXPECT_EQ(substrCodePoints("a😀bc", 1, 2), "😀b");
    EXPECT_FALSE(isValidUtf8("\xff\xfe"));
    EXPECT_EQ(codePointLength("\xff"), 1u);  // a bad byte counts as one replacement
}

}  // namespace
}  // namespace lumbrisk
