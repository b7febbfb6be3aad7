/*
 * Works out taxable value, tax and cess for bill and purchase lines and freezes the results on
 * copies of those lines. Sale and purchase lines share one path: a gross amount is reduced to a
 * net, and the net is taxed on top or split, depending on whether the price includes tax. Sale
 * lines first lose their share of the bill discount, while purchase lines have none. The purchase
 * helpers at the end prefer amounts already stored on a line and calculate only when there are
 * none. Inputs are not modified.
 */
#include "rules/billing_tax_service.h"

#include <algorithm>
#include <cmath>

#include "core/billing_discount_math.h"
#include "core/money.h"
#include "core/numeric.h"

namespace lumbrisk {
namespace {

// Tax of a line's net amount. A tax-excluded price is taxed on top of the net
// (reported, never charged here); a tax-included price is split so that
// taxable value, tax and cess add up to the net exactly to the paisa.
BillingItemTaxBreakdown taxOfNet(double net, std::string_view category, double taxRate,
                                 double cessRate, bool taxIncluded) {
    const std::string c = BillingTaxCategory::normalize(category);
    const double t = BillingTaxService::_rate(taxRate);
    const double s = BillingTaxService::_rate(cessRate);
    // An untaxed line still reports its whole net as taxable value. This exit also keeps t + s
    // above zero for the division further down.
    if (c == BillingTaxCategory::none || !(t + s > 0)) {
        return {net, 0, 0};
    }
    if (!taxIncluded) {
        return {net, r2(t * net / 100), r2(s * net / 100)};
    }
    // For a net of 100 at 12% tax and 3% cess, 100 / 1.15 gives 86.96, leaving 13.04 to share. Tax
    // takes 12/15 of that, 10.43, and cess the remaining 2.61. Rounding each part on its own could
    // miss the net by a paisa, so the last two steps subtract.
    const double taxable = r2(net / ((t + s) / 100 + 1));
    const double totalTax = r2(net - taxable);
    const double tax = r2(t / (t + s) * totalTax);
    const double cess = r2(totalTax - tax);
    return {taxable, tax, cess};
}

// Gross of a line before rounding; nothing below zero (or not finite) counts.
double positiveGross(double gross) {
    return std::isfinite(gross) && gross > 0 ? gross : 0.0;
}

// Stored amounts are rounded but not recalculated, so a later change to a line's rate does not
// alter them.
BillingItemTaxBreakdown storedBreakdown(double taxableValue, double taxAmount, double cessAmount) {
    return {r2(taxableValue), r2(taxAmount), r2(cessAmount)};
}

}  // namespace

// --- BillingTaxCategory ------------------------------------------------------

std::string BillingTaxCategory::normalize(std::string_view category) {
    // The match is exact, and an unknown or empty category becomes none, which taxOfNet leaves
    // untaxed.
    if (category == gst) {
        return std::string(gst);
    }
    if (category == vat) {
        return std::string(vat);
    }
    return std::string(none);
}

std::string BillingTaxCategory::label(std::string_view category) {
    const std::string c = normalize(category);
    if (c == gst) {
        return "GST";
    }
    if (c == vat) {
        return "VAT / State Tax";
    }
    return "No Tax";
}

// --- BillingTaxService: line tax ---------------------------------------------

double BillingTaxService::_rate(double value) {
    // Rates are percentages held within 0 to 100, so 150 counts as 100 and -5 as 0.
    return safeClamp(value, 0, 100);
}

// Three zeros cannot be told from a line that was never taxed, so such a line is calculated again.
bool BillingTaxService::_hasSnapshot(double taxableValue, double taxAmount, double cessAmount) {
    return taxableValue > 0 || taxAmount > 0 || cessAmount > 0;
}

BillingItemTaxBreakdown BillingTaxService::calculateItemTax(const BillingBillItem& line,
                                                            double discountAmount,
                                                            double subtotal) {
    // A gross frozen on the line wins over quantity times rate.
    const double gross = r2(positiveGross(line.allocatedGrossAmount ? *line.allocatedGrossAmount
                                                                    : line.quantity * line.rate));
    double discount = 0;
    // The check on the subtotal prevents a division by zero. A frozen discount share is also used
    // only when the bill has a discount.
    if (subtotal > 0 && discountAmount > 0) {
        // A line of 250 in a subtotal of 1000 with a discount of 100 bears 25 and is taxed on 225.
        discount = line.allocatedDiscountAmount ? *line.allocatedDiscountAmount
                                                : discountAmount * (gross / subtotal);
    }
    // A share larger than the line would make the net negative, so it stops at the gross.
    discount = safeClamp(discount, 0, gross);
    const double net = r2(gross - r2(discount));
    return taxOfNet(net, line.taxCategory, line.taxRate, line.cessRate, line.taxIncluded);
}

BillingBillItem BillingTaxService::applyItemTaxSnapshot(const BillingBillItem& line,
                                                        double discountAmount, double subtotal) {
    const BillingItemTaxBreakdown tax = calculateItemTax(line, discountAmount, subtotal);
    BillingBillItem copy = line;
    copy.taxCategory = BillingTaxCategory::normalize(line.taxCategory);
    // Rates are stored as they were applied, after clamping, so the line's rates and amounts
    // agree.
    copy.taxRate = _rate(line.taxRate);
    copy.cessRate = _rate(line.cessRate);
    copy.taxableValue = tax.taxableValue;
    copy.taxAmount = tax.taxAmount;
    copy.cessAmount = tax.cessAmount;
    return copy;
}

std::vector<BillingBillItem> BillingTaxService::applyTaxSnapshots(
    const std::vector<BillingBillItem>& lines, double discountAmount, double subtotal) {
    std::vector<BillingBillItem> out = lines;
    const bool anyLineDiscount = std::any_of(
        lines.begin(), lines.end(), [](const auto& line) { return line.lineDiscountValue > 0; });
    // With line discounts the bill discount is spread exactly (in paise) and
    // frozen on the lines; otherwise each line takes its proportional share
    // when taxed.
    if (anyLineDiscount) {
        std::vector<BillingDiscountAllocationLine> allocation;
        allocation.reserve(lines.size());
        for (const auto& line : lines) {
            // Entries follow the order of the lines because the shares are read back by the same
            // index.
            allocation.push_back({line.lineDiscountAmount(), line.quantity * line.rate});
        }
        const std::vector<double> shares =
            BillingDiscountMath::allocate(allocation, discountAmount);
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i].allocatedGrossAmount = r2(out[i].quantity * out[i].rate);
            out[i].allocatedDiscountAmount = shares[i];
        }
    }
    // Has to run after the shares are frozen, since calculateItemTax prefers the allocated amounts
    // to its own proportional share.
    for (auto& line : out) {
        line = applyItemTaxSnapshot(line, discountAmount, subtotal);
    }
    return out;
}

BillingItemTaxBreakdown BillingTaxService::calculatePurchaseItemTax(
    const BillingPurchaseItem& line) {
    const double net = r2(positiveGross(line.quantity * line.rate));
    return taxOfNet(net, line.taxCategory, line.taxRate, line.cessRate, line.taxIncluded);
}

// Writes the category and rates in the same normalized form that the calculation used.
BillingPurchaseItem BillingTaxService::applyPurchaseTaxSnapshot(const BillingPurchaseItem& line) {
    const BillingItemTaxBreakdown tax = calculatePurchaseItemTax(line);
    BillingPurchaseItemChanges changes;
    changes.taxCategory = BillingTaxCategory::normalize(line.taxCategory);
    changes.taxRate = _rate(line.taxRate);
    changes.cessRate = _rate(line.cessRate);
    changes.taxableValue = tax.taxableValue;
    changes.taxAmount = tax.taxAmount;
    changes.cessAmount = tax.cessAmount;
    return line.copyWith(changes);
}

BillingItemTaxBreakdown BillingTaxService::_purchaseSnapshotOrCalculatedBreakdown(
    const BillingPurchaseItem& line) {
    if (_hasSnapshot(line.taxableValue, line.taxAmount, line.cessAmount)) {
        return storedBreakdown(line.taxableValue, line.taxAmount, line.cessAmount);
    }
    return calculatePurchaseItemTax(line);
}

BillingItemTaxBreakdown BillingTaxService::_purchaseReturnSnapshotOrCalculatedBreakdown(
    const BillingPurchaseReturnItem& line) {
    if (_hasSnapshot(line.taxableValue, line.taxAmount, line.cessAmount)) {
        return storedBreakdown(line.taxableValue, line.taxAmount, line.cessAmount);
    }
    // Without stored amounts, the return is recast as a purchase line so both follow the same
    // rounding. The result depends only on quantity, rate and the tax fields.
    BillingPurchaseItem asPurchase;
    asPurchase.lineId = "";
    asPurchase.productId = line.productId;
    asPurchase.productName = line.productName;
    asPurchase.unit = line.unit;
    asPurchase.quantity = line.quantity;
    asPurchase.rate = line.rate;
    asPurchase.hsnCode = line.hsnCode;
    asPurchase.taxCategory = line.taxCategory;
    asPurchase.taxRate = line.taxRate;
    asPurchase.cessRate = line.cessRate;
    asPurchase.taxIncluded = line.taxIncluded;
    return calculatePurchaseItemTax(asPurchase);
}

}  // namespace lumbrisk
