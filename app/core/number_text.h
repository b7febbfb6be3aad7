#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrisk {

// Shortest text that reads back to the same double, with at least one
// fractional digit (50 -> "50.0", 0 -> "0.0"). Magnitudes in [1e-6, 1e21)
// and zero are written plainly, everything else in exponent form
// ("1e+21", "1.5e-7"). Non-finite values give "NaN", "Infinity", "-Infinity".
std::string numberText(double value);

// The decimal with `digits` fractional digits nearest to the exact binary
// value of `value`; an exact tie goes away from zero (0.125 -> "0.13",
// 2.675 -> "2.67"). Never gives a negative zero ("-0.00" becomes "0.00").
// Non-finite values give "NaN", "Infinity", "-Infinity".
std::string fixed(double value, int digits);

// Strict, locale-free decimal parsing: white space around the number,
// an optional sign, digits with an optional "." fraction (".5" and "5."
// included) and an optional exponent. No hex, no "inf" or "nan"; a value too
// large for a double does not parse, one too small reads as zero.
std::optional<double> parseDouble(std::string_view text);

// A number as a person types it into an amount or price field: white space
// around, an optional sign, digits with an optional "." fraction (".5" and
// "5." included). No exponent and no digit grouping, so "1e3" and "1,000" do
// not read; neither does a value too large for a double.
std::optional<double> parsePlainDecimal(std::string_view text);

// The largest amount, either way of zero, that any money field takes:
// 999,999,999.99. Far above any shop's figure, and small enough that
// rounding, whole paise and the sums of a year's records stay exact and
// finite (1e20 typed as an expense would be stored as 1e+20).
inline constexpr double kMaxTypedAmount = 999999999.99;

// What an amount field holds: nothing (white space only), a plain decimal
// (`value`) within +-kMaxTypedAmount, or text that is no amount at all
// ("2oo", "1000000000"), which a form refuses with its field's own text
// rather than reading as 0.
struct TypedAmount {
    enum class Kind { empty, number, invalid };
    Kind kind = Kind::empty;
    double value = 0;

    static TypedAmount read(std::string_view text);
    // Whether a number read another way (a price field that takes an
    // exponent) is an amount a form may take: finite and within
    // +-kMaxTypedAmount.
    static bool inRange(double value);
    // `value` when it is in range, else none.
    static std::optional<double> inRangeOrNone(std::optional<double> value);
    bool invalid() const { return kind == Kind::invalid; }
    // The number, or `fallback` for an empty or invalid field.
    double valueOr(double fallback) const { return kind == Kind::number ? value : fallback; }
};

// Whole decimal number with an optional sign and white space around it.
// Values outside the 64-bit range give no value.
std::optional<std::int64_t> parseInt(std::string_view text);

}  // namespace lumbrisk
