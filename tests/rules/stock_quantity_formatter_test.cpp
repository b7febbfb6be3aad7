/*
 * Checks a parser of typed whole quantities and two formatters of stock quantities against tables
 * of inputs and results. The loops use EXPECT and print their inputs, so one wrong row does not
 * hide the others.
 */
#include "rules/stock_quantity_formatter.h"

#include <gtest/gtest.h>

#include <limits>

#include "rules/billing_quantity_rules.h"

namespace lumbrisk {
namespace {

// An expected nullopt means the text is refused. The rows put the limit at six digits, 999999
// either side of zero, and refuse zero itself, leading zeros and a plus sign even where negatives
// are allowed.
TEST(BillingQuantityRulesTest, EntryQuantity) {
    const struct {
        const char* text;
        bool allowNegative;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"12", false, 12},
        {"  12\t", false, 12},
        {"\u00a012\u2003", false, 12},  // Unicode white space around it
        {"999999", false, 999999},
        {"1000000", false, std::nullopt},
        {"1234567", false, std::nullopt},
        {"-3", false, std::nullopt},
        {"-3", true, -3},
        {"-999999", true, -999999},
        {"-0", true, std::nullopt},
        {"-", true, std::nullopt},
        {"--3", true, std::nullopt},
        {"0", false, std::nullopt},
        {"007", false, std::nullopt},
        {"1.5", false, std::nullopt},
        {"+4", false, std::nullopt},
        {"+4", true, std::nullopt},
        {"1 000", false, std::nullopt},
        {"\xd9\xa3", false, std::nullopt},  // an Arabic-Indic digit is no digit here
        {"", false, std::nullopt},
        {"x2", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseBillingEntryQuantity(c.text, c.allowNegative), c.expected)
            << "'" << c.text << "' " << c.allowNegative;
    }
}

// Rounding comes before the choice of decimals: 1.995 becomes 2.00 and shows as 2, while 2.5 keeps
// both places. A value that rounds to zero must lose its minus sign, as -0.004 does.
TEST(StockQuantityFormatterTest, FormatStockQty) {
    const struct {
        double quantity;
        const char* text;
    } cases[] = {
        {2.004, "2"},  {0.125, "0.13"},  {-0.004, "0"}, {12, "12"},
        {2.5, "2.50"}, {-1.75, "-1.75"}, {-3, "-3"},    {2.675, "2.68"},
        {1.995, "2"},  {0, "0"},         {-0.0, "0"},   {1e7 + 0.5, "10000000.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatStockQty(c.quantity), c.text) << c.quantity;
    }
}

TEST(StockQuantityFormatterTest, FormatMeasuredStockQty) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* packUnit;
        double packSize;
        double quantity;
        const char* text;
    } cases[] = {
        {"ml", 750, 2.5, "2.375"},
        {"kg", 1, 3.25, "3.250"},
        {"KGS", 1, 3.5, "3.500"},
        {"ml", 750, -1.2, "-1.150"},
        {"ml", 750, 1.99999999, "2"},  // a remainder of a full pack carries over
        {"ml", 750, 0, "0"},
        {"ml", 750, -2, "-2"},
        {"gram", 500, 1.075, "1.37.5"},  // loose part without trailing zeros
        {"g", 1000, 0.01225, "0.12.25"},
        {"ml", 0, 2.5, "2.50"},     // no pack size
        {"pcs", 10, 2.5, "2.50"},   // not a measured unit
        {"litre", 1, 2.5, "2.50"},  // not measured by the dashboard's normaliser
        {"gms", 500, 2.5, "2.50"},
        {"ml", 750, nan, "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMeasuredStockQty(c.packUnit, c.packSize, c.quantity), c.text)
            << c.packUnit << " " << c.packSize << " " << c.quantity;
    }
}

}  // namespace
}  // namespace lumbrisk
