#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// One line's input to the bill discount allocation.
struct BillingDiscountAllocationLine {
    double discount = 0;  // the line's own discount in money
    double gross = 0;     // quantity x rate, not rounded
};

class BillingDiscountMath {
public:
    // The discount of one line: a percentage of gross when `type` is exactly
    // "percent", otherwise a fixed amount; kept within [0, r2(gross)] and
    // rounded to two decimals. Non-finite or non-positive inputs give 0.
    static double line(std::string_view type, double gross, double value);

    // Spreads the bill's total discount (line discounts plus the bill-level
    // part) over the lines in proportion to each line's own net, in whole
    // paise with cumulative rounding, so the results add up exactly. Each
    // result is the line's own discount plus its share.
    static std::vector<double> allocate(const std::vector<BillingDiscountAllocationLine>& lines,
                                        double totalDiscount);
};

class BillingDiscountValidationException : public std::runtime_error {
public:
    static constexpr const char* kQuantityBelowDiscount =
        "Reduce the item discount before reducing this quantity.";

    explicit BillingDiscountValidationException(const std::string& message)
        : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

}  // namespace lumbrisk
