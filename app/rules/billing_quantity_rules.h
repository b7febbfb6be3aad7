#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumbrisk {

// A typed quantity: a whole number from 1 to 999999 in plain ASCII digits
// without leading zeros or a plus sign, white space around it ignored; with
// `allowNegative` also its negative (a correction). Anything else: no value.
std::optional<std::int64_t> parseBillingEntryQuantity(std::string_view text,
                                                      bool allowNegative = false);

}  // namespace lumbrisk
