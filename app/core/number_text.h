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

// What an amount field holds: nothing (white space only), a plain decimal
// (`value`), or text that is no amount at all ("2oo"), which a form refuses
// rather than reading as 0.
struct TypedAmount {
    enum class Kind { empty, number, invalid };
    Kind kind = Kind::empty;
    double value = 0;

    static TypedAmount read(std::string_view text);
    bool invalid() const { return kind == Kind::invalid; }
    // The number, or `fallback` for an empty or invalid field.
    double valueOr(double fallback) const { return kind == Kind::number ? value : fallback; }
};

// Whole decimal number with an optional sign and white space around it.
// Values outside the 64-bit range give no value.
std::optional<std::int64_t> parseInt(std::string_view text);

}  // namespace lumbrisk
