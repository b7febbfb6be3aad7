/*
 * Turns typed text into a whole quantity or no value, checking the trimmed characters first and
 * converting only text that passed.
 */
#include "rules/billing_quantity_rules.h"

#include <string>

#include "core/number_text.h"
#include "core/text.h"

namespace lumbrisk {
namespace {

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int64_t> parseBillingEntryQuantity(std::string_view text, bool allowNegative) {
    const std::string value = trim(text);
    std::size_t first = 0;
    if (allowNegative && !value.empty() && value[0] == '-') {
        first = 1;
    }
    const std::size_t digits = value.size() - first;
    // The length test runs first, so value[first] is not read for empty text or a lone "-". "007"
    // fails on its leading zero, "1000000" on its seven digits.
    if (digits < 1 || digits > 6 || value[first] < '1' || value[first] > '9') {
        return std::nullopt;
    }
    for (std::size_t i = first; i < value.size(); ++i) {
        if (!isAsciiDigit(value[i])) {
            return std::nullopt;
        }
    }
    const auto parsed = parseInt(value);
    if (!parsed || *parsed > 999999 || *parsed < -999999) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace lumbrisk
