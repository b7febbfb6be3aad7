#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// All text is UTF-8. Invalid byte sequences decode as U+FFFD.

bool isUnicodeWhiteSpace(char32_t codePoint);

// '0'-'9' only; takes a char or a stream's int (end of input is negative).
inline bool isDecimalDigit(int c) {
    return c >= '0' && c <= '9';
}

// The four white-space characters JSON allows between tokens.
inline bool isJsonWhiteSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Removes Unicode white space at both ends.
std::string trim(std::string_view text);
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);

// Trims and replaces every run of Unicode white space inside by one space.
std::string collapseWhiteSpace(std::string_view text);

// Splits on runs of Unicode white space; no empty parts.
std::vector<std::string> splitWhiteSpace(std::string_view text);

// Unicode-aware case mapping in the root locale.
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);

// Lengths in code points and in UTF-16 code units.
std::size_t codePointLength(std::string_view text);
std::size_t utf16Length(std::string_view text);

std::u32string toCodePoints(std::string_view text);
std::string fromCodePoints(std::u32string_view codePoints);

// The code points [start, start + count) of `text` as UTF-8.
std::string substrCodePoints(std::string_view text, std::size_t start,
                             std::size_t count = std::string::npos);

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

}  // namespace lumbrisk
