/*
 * Turns doubles into decimal text and text back into numbers with std::to_chars and
 * std::from_chars, which ignore the locale. On the way out the library supplies the digits, and
 * the code here places the point and exponent and rounds to a fixed number of places. On the way
 * in, a hand-written scan settles which spellings of a decimal are allowed before the library
 * converts it. Form amounts pass a narrower scan first, then that same parser, then a range check.
 * Refused text yields an empty optional, or the invalid kind for a form field.
 */
#include "core/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/text.h"

namespace lumbrisk {
namespace {

std::string nonFiniteText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    return value < 0 ? "-Infinity" : "Infinity";
}

// Shortest round-trip digits (without point) and the decimal exponent of
// the first digit, so that value = 0.d1d2d3... * 10^(exp10 + 1).
void shortestDigits(double magnitude, std::string& digits, int& exp10) {
    std::array<char, 64> buf{};
    // Without a precision argument, to_chars writes the fewest digits that read back to the same
    // double.
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                             std::chars_format::scientific);
    std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const auto ePos = text.find('e');
    std::string_view mantissa = text.substr(0, ePos);
    digits.clear();
    for (char c : mantissa) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    // from_chars takes a leading '-' but not a '+', so a '+' is stepped over: "e+21" gives 21 and
    // "e-07" gives -7.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0),
                    text.data() + text.size(), exponent);
    exp10 = exponent;
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
}

}  // namespace

std::string numberText(double value) {
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // is written as "-0.0".
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::string out = negative ? "-" : "";
    if (magnitude == 0.0) {
        return out + "0.0";
    }
    std::string digits;
    int exp10 = 0;
    shortestDigits(magnitude, digits, exp10);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        if (exp10 >= 0) {
            // The integer part has exp10 + 1 digits. 1500 has digits "15" and exp10 3, so two
            // zeros fill it up to "1500.0"; 1234.5 has digits "12345" and is split after the
            // fourth.
            const auto intLen = static_cast<std::size_t>(exp10) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, intLen);
                out += '.';
                out += digits.substr(intLen);
            }
        } else {
            // The first digit stands at decimal place -exp10, with zeros before it: 0.00123 has
            // digits "123" and exp10 -3, so two zeros go in.
            out += "0.";
            out.append(static_cast<std::size_t>(-exp10 - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += exp10 >= 0 ? "+" : "-";
    out += std::to_string(std::abs(exp10));
    return out;
}

namespace {

// Rounds the fixed text `text` (digits with one '.', no sign) to `digits`
// fractional digits, halves up. The caller makes sure a '5' followed by
// zeros in `text` is the value's exact expansion.
std::string roundFixedText(const std::string& text, int digits) {
    const auto point = text.find('.');
    std::string intPart = text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Pads with zeros so that the deciding digit, one past the last kept, exists.
    if (static_cast<int>(frac.size()) < digits + 1) {
        frac.append(static_cast<std::size_t>(digits + 1) - frac.size(), '0');
    }
    const char decider = frac[static_cast<std::size_t>(digits)];
    // Ties go away from zero, so a '5' rounds up whatever follows it.
    const bool roundUp = decider >= '5';
    // The point is left out here so that a carry runs straight from the fraction into the integer
    // part.
    std::string kept = intPart + frac.substr(0, static_cast<std::size_t>(digits));
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0) {
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
                --i;
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        // Every digit was a 9 and the carry left the front: 9.996 at two digits keeps "999", turns
        // to "000", then "1000", and comes out as "10.00".
        if (i < 0) {
            kept.insert(kept.begin(), '1');
        }
    }
    // Counted from the right, after the carry, because the integer part may have grown by a digit.
    const std::size_t intLen = kept.size() - static_cast<std::size_t>(digits);
    std::string out = kept.substr(0, intLen);
    if (digits > 0) {
        out += '.';
        out += kept.substr(intLen);
    }
    return out;
}

}  // namespace

std::string fixed(double value, int digits) {
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    if (digits < 0) {
        digits = 0;
    }
    // The upper limit also keeps the buffers below large enough: a double has at most 309 integer
    // digits, and the fraction here at most 65.
    if (digits > 40) {
        digits = 40;
    }
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // A quick, correctly rounded text with many extra digits decides nearly
    // every case; only when it looks like an exact tie ("5" then zeros) is the
    // exact expansion needed, because the extra digits may themselves have
    // been rounded up into that shape.
    const int quickPrecision = digits + 25;
    std::vector<char> buf(static_cast<std::size_t>(quickPrecision) + 400);
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                             std::chars_format::fixed, quickPrecision);
    std::string text(buf.data(), res.ptr);
    const auto point = text.find('.');
    // The 25 extra digits guarantee that the tail is not empty. For 2.675 at two digits it starts
    // with "4999", so no tie is suspected; for 0.125 it is "5" and zeros.
    const std::string tail = text.substr(point + 1 + static_cast<std::size_t>(digits));
    const bool looksLikeTie = tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
    if (looksLikeTie) {
        // Every double has at most 1074 fractional digits: this is exact.
        std::vector<char> exact(1500);
        auto r = std::to_chars(exact.data(), exact.data() + exact.size(), magnitude,
                               std::chars_format::fixed, 1080);
        text.assign(exact.data(), r.ptr);
    }
    std::string out = roundFixedText(text, digits);
    // The sign returns only if a nonzero digit survived rounding: -0.004 at two digits gives
    // "0.00".
    if (negative && out.find_first_not_of("0.") != std::string::npos) {
        out.insert(out.begin(), '-');
    }
    return out;
}

std::optional<double> parseDouble(std::string_view input) {
    const std::string trimmed = trim(input);
    std::string_view s = trimmed;
    if (s.empty()) {
        return std::nullopt;
    }
    // The scan fixes the grammar before from_chars sees the text, since from_chars on its own
    // would also accept "inf" and "nan".
    std::size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t bodyStart = i;
    std::size_t intDigits = 0;
    while (i < s.size() && isDecimalDigit(s[i])) {
        ++i;
        ++intDigits;
    }
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDecimalDigit(s[i])) {
            ++i;
            ++fracDigits;
        }
    }
    // One digit on either side of the point is enough, so a lone sign or "." is refused.
    if (intDigits + fracDigits == 0) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < s.size() && isDecimalDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    // The sign was taken off above: from_chars does not accept a leading '+'.
    std::string body(s.substr(bodyStart));
    double value = 0;
    auto res =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large has no finite value, and a
        // number that could never be written back does not parse.
        const auto ePos = body.find_first_of("eE");
        // The scan required a digit after the 'e', so the character read here exists. "1e-400"
        // becomes 0, while "1e400" is refused.
        const bool tiny = ePos != std::string::npos && body[ePos + 1] == '-';
        if (!tiny) {
            return std::nullopt;
        }
        value = 0.0;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> parsePlainDecimal(std::string_view input) {
    const std::string trimmed = trim(input);
    std::string_view s = trimmed;
    // Skips a single sign; a second one, as in "+-5", fails the digit test in the loop.
    std::size_t i = s.empty() || (s[0] != '+' && s[0] != '-') ? 0 : 1;
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDecimalDigit(s[i])) {
            digits = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    // The scan has ruled out exponents, and parseDouble does the conversion, so both parsers agree
    // on the value of a plain decimal.
    const std::optional<double> value = parseDouble(s);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

TypedAmount TypedAmount::read(std::string_view text) {
    // Blank text has to be told apart first, because parsePlainDecimal gives no value for blank
    // and malformed text alike.
    if (trim(text).empty()) {
        return {};
    }
    const std::optional<double> value = parsePlainDecimal(text);
    if (!value || !inRange(*value)) {
        return {Kind::invalid, 0};
    }
    return {Kind::number, *value};
}

bool TypedAmount::inRange(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxTypedAmount;
}

std::optional<double> TypedAmount::inRangeOrNone(std::optional<double> value) {
    if (value && !inRange(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseInt(std::string_view input) {
    const std::string trimmed = trim(input);
    std::string_view s = trimmed;
    if (s.empty()) {
        return std::nullopt;
    }
    std::size_t i = 0;
    if (s[0] == '+') {
        i = 1;
        // from_chars would accept the '-' left after a skipped '+', and "+-5" would read as -5.
        if (s.size() > 1 && s[1] == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    auto res = std::from_chars(s.data() + i, s.data() + s.size(), value, 10);
    // The end pointer must reach the end of the text, or "12a" would pass as 12 and "5.0" as 5.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace lumbrisk
