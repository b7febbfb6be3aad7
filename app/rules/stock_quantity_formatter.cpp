#include "rules/stock_quantity_formatter.h"

#include <cmath>

#include "core/money.h"
#include "core/number_text.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

// Within this of a whole number (or of a full pack) counts as exactly it.
constexpr double kWholeTolerance = 0.005;

bool nearlyEqual(double a, double b) {
    return a - b == 0 || std::fabs(a - b) < kWholeTolerance;
}

// A whole double as digits, never "-0".
std::string wholeText(double value) {
    return fixed(value, 0);
}

// The loose amount after the pack count: a whole number, or up to two
// decimals without trailing zeros (37.5, 12.25).
std::string _formatLooseMeasuredQuantity(double amount) {
    const double x = r2(amount);
    const double r = std::round(x);
    if (nearlyEqual(x, r)) {
        return wholeText(r);
    }
    std::string text = fixed(x, 2);
    const auto lastNonZero = text.find_last_not_of('0');
    text.erase(lastNonZero + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string formatStockQty(double quantity) {
    const double q = r2(quantity);
    const double r = std::round(q);
    if (nearlyEqual(q, r)) {
        return wholeText(r);
    }
    return fixed(q, 2);
}

std::string formatMeasuredStockQty(std::string_view packUnit, double packSize, double quantity) {
    // A quantity or pack size that is not finite has no pack count to show.
    if (!(packSize > 0) || !std::isfinite(packSize) || !std::isfinite(quantity) ||
        !BillingDashboardKit::_unitRequiresMeasuredSize(packUnit)) {
        return formatStockQty(quantity);
    }
    const std::string sign = quantity < 0 ? "-" : "";
    const double magnitude = std::fabs(quantity);
    double packs = std::floor(magnitude);
    double remainder = r2((magnitude - packs) * packSize);
    if (nearlyEqual(remainder, packSize)) {
        packs += 1;
        remainder = 0;
    }
    if (remainder == 0 || std::fabs(remainder) < kWholeTolerance) {
        return sign + wholeText(packs);
    }
    if (BillingDashboardKit::_normalizeStockUnit(packUnit) == "kg") {
        remainder = r2(remainder * 1000);
    }
    return sign + wholeText(packs) + "." + _formatLooseMeasuredQuantity(remainder);
}

}  // namespace lumbrisk
