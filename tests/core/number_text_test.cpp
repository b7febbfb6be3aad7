/*
 * Fixes how numbers turn into text and text into numbers. Writing has two forms with different
 * rules: the shortest text that reads back as the same double, and a fixed count of decimals.
 * Reading goes from lenient to narrow: parseDouble takes exponents, parseInt takes whole numbers,
 * and typed amounts take plain decimals within a bound. Failure is a value in each reader, either
 * nullopt or an invalid kind, so the tables list refused input beside accepted input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/number_text.h"
#include "core/numeric.h"

namespace lumbrisk {
namespace {

// Whole numbers keep a ".0". Plain digits run from 0.000001 up to below 1e21, and outside that
// range the exponent form takes over, without ".0" on a whole mantissa: 1e20 is written out, 1e21
// is not. Comparing text rather than doubles also tells "-0.0" from "0.0".
TEST(NumberText, ShortestRoundTripWithFraction) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {50, "50.0"},
        {-3, "-3.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {7.25, "7.25"},
        {1.005, "1.005"},
        {123456789.125, "123456789.125"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {0.00000099, "9.9e-7"},
        {1e-7, "1e-7"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {-2.5e-10, "-2.5e-10"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberText(c.value), c.text) << c.text;
    }
    EXPECT_EQ(numberText(std::nan("")), "NaN");
    EXPECT_EQ(numberText(-HUGE_VAL), "-Infinity");
}

// Rounds the stored binary value, not a product as r2 does, so the two differ on 2.675: r2 gives
// 2.68 while this gives "2.67". Carries may lengthen the whole part, as 9.999 becomes "10.00".
TEST(NumberText, FixedUsesExactBinaryValueWithTiesAwayFromZero) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.125, 2, "0.13"},  // exact tie
        {-0.125, 2, "-0.13"},
        {2.675, 2, "2.67"},  // binary value is below the tie
        {1.005, 2, "1.00"},
        {0.285, 2, "0.28"},
        {0.5, 0, "1"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.45, 1, "1.4"},  // 1.4499999...
        {9.995, 2, "9.99"},
        {9.999, 2, "10.00"},
        {99.995, 2, "100.00"},  // 99.99500000000000454...
        {-0.001, 2, "0.00"},    // never a negative zero
        {-0.0, 2, "0.00"},
        {1234567.891, 3, "1234567.891"},
        {1e22, 2, "10000000000000000000000.00"},
        {5e-324, 2, "0.00"},
        {0.0625, 3, "0.063"},  // exact tie at the third digit
        {42, 0, "42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed(c.value, c.digits), c.text) << c.value << " @" << c.digits;
    }
    EXPECT_EQ(fixed(std::nan(""), 2), "NaN");
}

// Overflow and underflow part ways here: 1e999 is refused rather than read as infinity, while
// 1e-999 reads as 0.0. The whole text must be consumed, so "1e" and "1 2" fail instead of yielding
// 1.
TEST(NumberText, ParseDoubleIsStrictAndLocaleFree) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"7", 7.0},
        {"7.25", 7.25},
        {"  7.25 \t", 7.25},
        {"\u00a07.25\u2003", 7.25},  // Unicode white space around it
        {"-3.5", -3.5},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1.5E-2", 0.015},
        {"1e+2", 100.0},
        {"1e999", std::nullopt},
        {"1e-999", 0.0},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"NaN", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDouble(c.text), c.value) << '"' << c.text << '"';
    }
}

// The largest 64-bit value is read to its last digit and one more is refused, which a detour
// through a double could not tell apart.
TEST(NumberText, ParseIntTakesWholeNumbersOnly) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"12", 12},
        {" -7 ", -7},
        {"+4", 4},
        {"12.0", std::nullopt},
        {"12.5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseInt(c.text), c.value) << '"' << c.text << '"';
    }
}

// Conversion drops the fraction toward zero, so -3.5 gives -3. NaN becomes 0 there and the lower
// bound in safeClamp. Crossed bounds also give the lower argument, where std::clamp would have
// undefined behaviour.
TEST(Numeric, SaturatingConversionAndSafeClamp) {
    EXPECT_EQ(saturatingToInt64(12.9), 12);
    EXPECT_EQ(saturatingToInt64(-3.5), -3);
    EXPECT_EQ(saturatingToInt64(1e300), INT64_MAX);
    EXPECT_EQ(saturatingToInt64(-1e300), INT64_MIN);
    EXPECT_EQ(saturatingToInt64(std::nan("")), 0);
    EXPECT_EQ(safeClamp(std::nan(""), 0, 100), 0);
    EXPECT_EQ(safeClamp(150, 0, 100), 100);
    EXPECT_EQ(safeClamp(-1, 0, 100), 0);
    EXPECT_EQ(safeClamp(5, 10, 0), 10);  // crossed bounds
}

TEST(NumberText, TypedAmountsArePlainDecimals) {
    using Kind = TypedAmount::Kind;
    const struct {
        const char* text;
        Kind kind;
        double value;
    } cases[] = {
        {"", Kind::empty, 0},        {" \t", Kind::empty, 0},     {" 12.5 ", Kind::number, 12.5},
        {"200", Kind::number, 200},  {"-20", Kind::number, -20},  {"+3.", Kind::number, 3},
        {".5", Kind::number, 0.5},   {"2oo", Kind::invalid, 0},   {"1e3", Kind::invalid, 0},
        {"1E3", Kind::invalid, 0},   {"1,000", Kind::invalid, 0}, {"Rs 10", Kind::invalid, 0},
        {"1.2.3", Kind::invalid, 0}, {".", Kind::invalid, 0},     {"-", Kind::invalid, 0},
        {"0x10", Kind::invalid, 0},  {"inf", Kind::invalid, 0},   {"1 000", Kind::invalid, 0},
    };
    for (const auto& c : cases) {
        const TypedAmount read = TypedAmount::read(c.text);
        EXPECT_EQ(read.kind, c.kind) << '"' << c.text << '"';
        // Empty and invalid text both fall back to 0 here, so the kind checked above is what
        // separates a blank field from a mistyped one.
        EXPECT_EQ(read.valueOr(0), c.value) << '"' << c.text << '"';
        EXPECT_EQ(parsePlainDecimal(c.text).has_value(), c.kind == Kind::number) << c.text;
    }
    // Digits beyond any double do not read as infinity.
    EXPECT_TRUE(TypedAmount::read(std::string(400, '9')).invalid());
}

// One bound for every money field: no typed amount can make a record that
// rounding or a sum turns into an unwritable number.
TEST(NumberText, TypedAmountsStopAtTheMoneyBound) {
    // The bound itself is accepted and compared by value, so the extra zero in 999999999.990 does
    // no harm while 999999999.991 is refused. Text beyond the bound is invalid, not cut down to
    // it.
    const struct {
        std::string text;
        bool number;
    } cases[] = {
        {"999999999.99", true},
        {"-999999999.99", true},
        {" 999999999.990 ", true},
        {"999999999.991", false},
        {"1000000000", false},
        {"-1000000000", false},
        {"100000000000000000000", false},  // 1e20, written out
        {"1" + std::string(308, '0'), false},
    };
    for (const auto& c : cases) {
        const TypedAmount read = TypedAmount::read(c.text);
        EXPECT_EQ(read.kind == TypedAmount::Kind::number, c.number) << c.text;
        EXPECT_EQ(read.invalid(), !c.number) << c.text;
    }
    EXPECT_TRUE(TypedAmount::inRange(kMaxTypedAmount));
    EXPECT_FALSE(TypedAmount::inRange(1e20));
    EXPECT_FALSE(TypedAmount::inRange(std::nan("")));
    EXPECT_EQ(TypedAmount::inRangeOrNone(-12.5), -12.5);
    EXPECT_EQ(TypedAmount::inRangeOrNone(1e20), std::nullopt);
    EXPECT_EQ(TypedAmount::inRangeOrNone(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace lumbrisk
