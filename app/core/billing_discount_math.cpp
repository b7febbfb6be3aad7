/*
 * Works out discounts without keeping state: line() computes in doubles, allocate() in integer
 * paise. allocate() first caps and totals the lines' own discounts, then walks the running net and
 * gives each line the difference between two successive rounded shares.
 */
#include "core/billing_discount_math.h"

#include <cmath>
#include <cstdint>

#include "core/money.h"

namespace lumbrisk {

double BillingDiscountMath::line(std::string_view type, double gross, double value) {
    if (!std::isfinite(gross) || !(gross > 0) || !std::isfinite(value) || !(value > 0)) {
        return 0;
    }
    const double upper = r2(gross);
    // With a gross of 200, 12.5 percent gives 25, while a fixed 300 is cut to 200.
    const double raw = type == "percent" ? gross * value / 100.0 : value;
    return r2(safeClamp(raw, 0.0, upper));
}

std::vector<double> BillingDiscountMath::allocate(
    const std::vector<BillingDiscountAllocationLine>& lines, double totalDiscount) {
    const std::size_t n = lines.size();
    std::vector<std::int64_t> cap(n);
    std::vector<std::int64_t> own(n);
    std::int64_t sumOwn = 0;
    std::int64_t sumCap = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A negative gross would put the cap below zero; treat it as nothing.
        cap[i] = std::max<std::int64_t>(0, paise(lines[i].gross));
        own[i] = clampValue<std::int64_t>(paise(lines[i].discount), 0, cap[i]);
        sumOwn += own[i];
        sumCap += cap[i];
    }
    const std::int64_t net = sumCap - sumOwn;
    // A total below the sum of the own discounts gives a zero bill part, so those discounts still
    // stand in full. The zero test also avoids dividing by an empty net.
    const std::int64_t billPart =
        net == 0 ? 0 : clampValue<std::int64_t>(paise(totalDiscount) - sumOwn, 0, net);

    std::vector<double> result(n);
    std::int64_t running = 0;
    std::int64_t previousShare = 0;
    for (std::size_t i = 0; i < n; ++i) {
        running += cap[i] - own[i];
        std::int64_t cumulative = 0;
        if (net != 0) {
            // The product can exceed 2^53 only for absurd amounts; it is taken
            // as a 64-bit integer first, as the rule asks.
            cumulative = static_cast<std::int64_t>(
                std::round(static_cast<double>(billPart * running) / static_cast<double>(net)));
        }
        // Three nets of 100 sharing 100 paise reach cumulative 33, 67 and 100, so the shares are
        // 33, 34 and 33.
        result[i] = static_cast<double>(own[i] + cumulative - previousShare) / 100.0;
        previousShare = cumulative;
    }
    return result;
}

}  // namespace lumbrisk
