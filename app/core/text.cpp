/*
 * Trims, splits, measures, slices and case-maps UTF-8 text, and converts it to and from code
 * points. The scanning functions walk a byte index through nextCodePoint(), so positions fall on
 * code point boundaries and a bad sequence counts as one U+FFFD. Trimming and splitting share
 * isUnicodeWhiteSpace() and cut the original bytes, so bad sequences inside the result stay as
 * they were. No state is kept between calls.
 */
#include "core/text.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace lumbrisk {
namespace {

// Decodes the code point at `i` and advances `i`; bad sequences give U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    int32_t pos = static_cast<int32_t>(i);
    const auto length = static_cast<int32_t>(text.size());
    UChar32 c = 0;
    // U8_NEXT moves `pos` past at least one byte even on a bad sequence, where it sets `c`
    // negative, so loops that run until the index reaches the size come to an end. It must not be
    // called at the end of the text.
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), pos, length, c);
    i = static_cast<std::size_t>(pos);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// The lead byte carries the top bits and each following byte six more: U+00E9 gives 0xC0 | 3 =
// 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Surrogates have no UTF-8 form; U+FFFD also takes three bytes, so the code below still
        // fits.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Recurses once only, as 0xFFFD falls in the three-byte branch.
        appendUtf8(out, 0xFFFD);
    }
}

}  // namespace

bool isUnicodeWhiteSpace(char32_t cp) {
    // ASCII answers without ICU: trims run over every record of a year.
    if (cp < 0x80) {
        return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
    }
    // The byte-order mark counts as white space too, as text pasted from
    // other programs often starts with one.
    return cp == 0xFEFF || u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

namespace {

// Where the text starts after its leading white space.
std::size_t trimmedStart(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Decoding moves a copy, so that `i` still points at the first code point to keep when the
        // loop breaks.
        std::size_t next = i;
        if (!isUnicodeWhiteSpace(nextCodePoint(text, next))) {
            break;
        }
        i = next;
    }
    return i;
}

// Where the text ends before its trailing white space.
std::size_t trimmedEnd(std::string_view text) {
    // Scans forward and remembers the byte after the last code point that is not white space: for
    // "a b  " `end` becomes 1, then 3, and stays there. Text of white space alone leaves it 0.
    std::size_t end = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = nextCodePoint(text, i);
        if (!isUnicodeWhiteSpace(cp)) {
            end = i;
        }
    }
    return end;
}

}  // namespace

std::string trimLeft(std::string_view text) {
    return std::string(text.substr(trimmedStart(text)));
}

std::string trimRight(std::string_view text) {
    return std::string(text.substr(0, trimmedEnd(text)));
}

std::string trim(std::string_view text) {
    // The start is cut first; if nothing but white space was there, `rest` is empty and
    // trimmedEnd() gives 0.
    const std::string_view rest = text.substr(trimmedStart(text));
    return std::string(rest.substr(0, trimmedEnd(rest)));
}

std::vector<std::string> splitWhiteSpace(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    // npos means that no part is open; otherwise this is the byte where the current part began.
    std::size_t start = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t cp = nextCodePoint(text, i);
        if (isUnicodeWhiteSpace(cp)) {
            if (start != std::string_view::npos) {
                parts.emplace_back(text.substr(start, at - start));
                start = std::string_view::npos;
            }
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    // A part that runs to the end of the text has no white space after it to close it.
    if (start != std::string_view::npos) {
        parts.emplace_back(text.substr(start));
    }
    return parts;
}

std::string collapseWhiteSpace(std::string_view text) {
    std::string out;
    for (const auto& part : splitWhiteSpace(text)) {
        // Parts are never empty, so `out` is empty only before the first one.
        if (!out.empty()) {
            out.push_back(' ');
        }
        out += part;
    }
    return out;
}

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// ASCII text maps as ICU's root locale maps it, without a round trip through
// UTF-16: reports lower-case names by the hundred thousand.
std::string toLower(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string toUpper(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return out;
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Mapping can change the length, as "ß" becomes "SS", so this can't be done in place byte by
    // byte.
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::size_t codePointLength(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        nextCodePoint(text, i);
        ++count;
    }
    return count;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Code points above U+FFFF need a surrogate pair in UTF-16, so U+1F600 counts 2 and U+00E9
        // counts 1.
        count += nextCodePoint(text, i) > 0xFFFF ? 2 : 1;
    }
    return count;
}

std::u32string toCodePoints(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        out.push_back(nextCodePoint(text, i));
    }
    return out;
}

std::string fromCodePoints(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints) {
        appendUtf8(out, cp);
    }
    return out;
}

// For "aéb" with start 1 and count 1, the first loop stops at byte 1 and the second at byte 3,
// which gives the two bytes of "é". A start past the end gives an empty string.
std::string substrCodePoints(std::string_view text, std::size_t start, std::size_t count) {
    std::size_t i = 0;
    std::size_t index = 0;
    while (i < text.size() && index < start) {
        nextCodePoint(text, i);
        ++index;
    }
    const std::size_t from = i;
    std::size_t taken = 0;
    // Counts what was taken instead of comparing with start + count, which would overflow for the
    // default count of npos.
    while (i < text.size() && taken < count) {
        nextCodePoint(text, i);
        ++taken;
    }
    return std::string(text.substr(from, i - from));
}

// Decodes directly, because nextCodePoint() would make a bad sequence look the same as a genuine
// U+FFFD in the text.
bool isValidUtf8(std::string_view text) {
    int32_t pos = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (pos < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), pos, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr() clamps the length, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size check must come first: the subtraction would wrap for a longer suffix and substr()
    // would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace lumbrisk
