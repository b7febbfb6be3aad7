/*
 * Works out what a further return on one bill may take back, given the returns already made
 * against it. The constructor replays those returns into running sums per bill line, item()
 * measures a new line against these sums, and the subtotal and discount methods do the same for
 * the whole document. Amounts mostly follow one pattern: round the cumulative amount, then
 * subtract what earlier returns took, so that partial returns add up to the full amount. The sums
 * are filled during construction, so after another return is saved a new calculator is needed.
 */
#include "rules/billing_sales_return_calculator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "rules/billing_sales_report_entry.h"

namespace lumbrisk {
namespace {

// Quantity left below this is treated as fully placed.
constexpr double kReturnQuantityTolerance = 0.0000001;

// A stored gross amount wins over quantity times rate, which serves lines that carry none.
double returnLineGross(const BillingSalesReturnItem& line) {
    return line.allocatedGrossAmount ? *line.allocatedGrossAmount : line.quantity * line.rate;
}

}  // namespace

BillingSalesReturnCalculator::BillingSalesReturnCalculator(
    const BillingBill& bill, const RecordView<BillingSalesReturn>& salesReturns)
    : _bill(bill) {
    for (const auto& salesReturn : salesReturns) {
        if (salesReturn.originalBillId == _bill.id) {
            _returns.push_back(salesReturn);
        }
    }
    const std::size_t n = _bill.items.size();
    // These vectors run parallel to the bill's items: entry i holds what earlier returns took from
    // bill line i.
    _returned.assign(n, 0.0);
    _gross.assign(n, 0.0);
    _discount.assign(n, 0.0);
    _taxable.assign(n, 0.0);
    _tax.assign(n, 0.0);
    _cess.assign(n, 0.0);

    // Lines that name their bill line first, so that older lines without an
    // index only take what is left.
    for (const auto& salesReturn : _returns) {
        for (const auto& line : salesReturn.items) {
            if (line.originalLineIndex) {
                _replay(line);
            }
        }
    }
    for (const auto& salesReturn : _returns) {
        for (const auto& line : salesReturn.items) {
            if (!line.originalLineIndex) {
                _replay(line);
            }
        }
    }
}

// Spreads one earlier return line over the bill lines it matches. A line of quantity 4 without an
// index, against matching bill lines of 2 and 3, takes 2 from the first and 2 from the second,
// each with a share of 0.5 of its amounts.
void BillingSalesReturnCalculator::_replay(const BillingSalesReturnItem& line) {
    const std::size_t n = _bill.items.size();
    std::size_t first = 0;
    std::size_t last = n;  // exclusive
    if (line.originalLineIndex) {
        const std::int64_t index = *line.originalLineIndex;
        // An index outside the bill drops the line from the per-line sums; its return still counts
        // in the document totals of subtotalFor and discountFor.
        if (index < 0 || static_cast<std::uint64_t>(index) >= n) {
            return;
        }
        first = static_cast<std::size_t>(index);
        last = first + 1;
    }
    const double f = line.quantity;
    const bool ownSnapshot =
        BillingTaxService::_hasSnapshot(line.taxableValue, line.taxAmount, line.cessAmount);
    double remaining = f;
    for (std::size_t i = first; i < last; ++i) {
        const BillingBillItem& billLine = _bill.items[i];
        if (!_matches(billLine, line)) {
            continue;
        }
        const double w = std::min(remaining, maxZero(billLine.quantity - _returned[i]));
        // Past this check the bill line's quantity is above zero, which the divisions below rely
        // on.
        if (!(w > 0)) {
            continue;
        }
        _returned[i] += w;
        const double share = f > 0 ? w / f : 0.0;
        // Tax stored on the return line is split by share; without it, the bill line's own tax is
        // taken in proportion to the quantity placed.
        if (ownSnapshot) {
            _taxable[i] += line.taxableValue * share;
            _tax[i] += line.taxAmount * share;
            _cess[i] += line.cessAmount * share;
        } else {
            const BillingItemTaxBreakdown basis = _basis(billLine);
            _taxable[i] += basis.taxableValue * w / billLine.quantity;
            _tax[i] += basis.taxAmount * w / billLine.quantity;
            _cess[i] += basis.cessAmount * w / billLine.quantity;
        }
        // This is the discount for the whole return line, cut down by share afterwards. A bill
        // line of 5 with discount 10 gives 8 for a return of 4, and 4 for a placed part of 2.
        const double discount =
            line.allocatedDiscountAmount
                ? *line.allocatedDiscountAmount
                : billLine.allocatedDiscountAmount.value_or(0.0) * f / billLine.quantity;
        _discount[i] += discount * share;
        _gross[i] += returnLineGross(line) * share;
        remaining -= w;
        if (remaining <= kReturnQuantityTolerance) {
            break;
        }
    }
}

// Name and category stand in for a missing product id. The rate is compared as text with four
// decimals, so tiny floating-point differences do not separate equal lines.
std::string BillingSalesReturnCalculator::_key(const BillingBillItem& line) {
    std::string key = trim(line.productId);
    if (key.empty()) {
        key = toLower(trim(line.productName)) + "|" + toLower(trim(line.category));
    }
    key += "|";
    key += trim(line.stockSourceProductId);
    key += "|";
    key += fixed(line.rate, 4);
    key += "|";
    key += toLower(trim(line.unit));
    return key;
}

bool BillingSalesReturnCalculator::_matches(const BillingBillItem& billLine,
                                            const BillingSalesReturnItem& returnLine) {
    if (_key(billLine) != _key(BillingSalesReportEntry::returnItem(returnLine))) {
        return false;
    }
    // Deductions are compared only when both lines have them, and then in order; a line without
    // them matches on the key alone.
    const auto& a = billLine.stockDeductions;
    const auto& b = returnLine.stockDeductions;
    if (a.empty() || b.empty()) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].sourceProductId != b[i].sourceProductId ||
            a[i].stockQuantityPerSaleUnit != b[i].stockQuantityPerSaleUnit) {
            return false;
        }
    }
    return true;
}

BillingItemTaxBreakdown BillingSalesReturnCalculator::_basis(const BillingBillItem& line) const {
    if (BillingTaxService::_hasSnapshot(line.taxableValue, line.taxAmount, line.cessAmount)) {
        return {line.taxableValue, line.taxAmount, line.cessAmount};
    }
    return BillingTaxService::calculateItemTax(line, _bill.discountAmount, _bill.subtotal);
}

double BillingSalesReturnCalculator::available(std::size_t index) const {
    if (index >= _bill.items.size()) {
        return 0;
    }
    return maxZero(_bill.items[index].quantity - _returned[index]);
}

BillingSalesReturnItem BillingSalesReturnCalculator::item(std::size_t index,
                                                          double quantity) const {
    if (index >= _bill.items.size()) {
        throw std::out_of_range("Bill line index out of range");
    }
    // The negated comparison refuses zero and negative quantities, and the tolerance admits a full
    // return whose remainder is slightly off through floating-point arithmetic.
    if (!std::isfinite(quantity) || !(quantity > 0) ||
        quantity > available(index) + kReturnQuantityTolerance) {
        throw std::invalid_argument(kQuantityExceedsRemaining);
    }
    const BillingBillItem& billLine = _bill.items[index];
    const BillingItemTaxBreakdown basis = _basis(billLine);
    // The part of the line returned once this return is saved.
    const double d = (_returned[index] + quantity) / billLine.quantity;

    BillingSalesReturnItem line;
    line.originalLineIndex = static_cast<std::int64_t>(index);
    line.productId = billLine.productId;
    line.stockSourceProductId = billLine.stockSourceProductId;
    line.stockDeductionPerUnit = billLine.stockDeductionPerUnit;
    line.stockDeductions = billLine.stockDeductions;
    line.productName = billLine.productName;
    line.category = billLine.category;
    line.unit = billLine.unit;
    line.quantity = quantity;
    line.rate = billLine.rate;
    // Three single returns from a line of 3 with discount 10 get 3.33, 3.34 and 3.33, together
    // exactly 10. Without an allocated discount both amounts stay unset, which sends the document
    // methods below to their cumulative calculation.
    if (billLine.allocatedDiscountAmount) {
        const double discountPart =
            r2(maxZero(r2(*billLine.allocatedDiscountAmount * d) - _discount[index]));
        const double netPart =
            r2(maxZero(r2(billLine.netTotal() * d) - (_gross[index] - _discount[index])));
        line.allocatedDiscountAmount = discountPart;
        // Gross is rebuilt from the two rounded parts, so that gross minus discount gives exactly
        // the net part.
        line.allocatedGrossAmount = r2(netPart + discountPart);
    }
    line.hsnCode = billLine.hsnCode;
    line.taxCategory = billLine.taxCategory;
    line.taxRate = billLine.taxRate;
    line.cessRate = billLine.cessRate;
    line.taxIncluded = billLine.taxIncluded;
    line.taxableValue = r2(maxZero(r2(basis.taxableValue * d) - _taxable[index]));
    line.taxAmount = r2(maxZero(r2(basis.taxAmount * d) - _tax[index]));
    line.cessAmount = r2(maxZero(r2(basis.cessAmount * d) - _cess[index]));
    return line;
}

// With an earlier gross of 10.004 stored as subtotal 10.00, another 10.004 yields 20.01 - 10.00 =
// 10.01.
double BillingSalesReturnCalculator::subtotalFor(double gross) const {
    double earlierGross = 0;
    double earlierSubtotal = 0;
    for (const auto& salesReturn : _returns) {
        for (const auto& line : salesReturn.items) {
            earlierGross += returnLineGross(line);
        }
        earlierSubtotal += salesReturn.subtotal;
    }
    return r2(maxZero(r2(earlierGross + gross) - earlierSubtotal));
}

double BillingSalesReturnCalculator::subtotalForItems(
    const std::vector<BillingSalesReturnItem>& lines) const {
    double sum = 0;
    bool allAllocated = true;
    for (const auto& line : lines) {
        sum += returnLineGross(line);
        allAllocated = allAllocated && line.allocatedGrossAmount.has_value();
    }
    // Allocated amounts from item() already account for earlier returns. A single line without one
    // moves the whole sum to the cumulative way.
    return allAllocated ? r2(sum) : subtotalFor(sum);
}

// For a bill of 200 with discount 20, after a return of 50 with discount 5, a gross of 100 brings
// the share to 0.75 and the cumulative discount to 15, so 10 is left for this return.
double BillingSalesReturnCalculator::discountFor(double gross) const {
    if (!(gross > 0) || !(_bill.subtotal > 0)) {
        return 0;
    }
    double earlierSubtotal = 0;
    double earlierDiscount = 0;
    for (const auto& salesReturn : _returns) {
        earlierSubtotal += salesReturn.subtotal;
        earlierDiscount += salesReturn.discountAmount;
    }
    const double share = safeClamp((earlierSubtotal + gross) / _bill.subtotal, 0, 1);
    const double cumulative = r2(_bill.discountAmount * share);
    const double remaining = maxZero(_bill.discountAmount - earlierDiscount);
    // The upper limit keeps the discount within both this return's gross and what remains of the
    // bill's discount.
    return r2(safeClamp(cumulative - earlierDiscount, 0, std::min(gross, remaining)));
}

double BillingSalesReturnCalculator::discountForItems(
    const std::vector<BillingSalesReturnItem>& lines) const {
    double sum = 0;
    bool allAllocated = true;
    for (const auto& line : lines) {
        if (line.allocatedDiscountAmount) {
            sum += *line.allocatedDiscountAmount;
        } else {
            allAllocated = false;
        }
    }
    // If a line lacks its discount, the partial sum is discarded and the discount is derived from
    // the subtotal of all lines.
    return allAllocated ? r2(sum) : discountFor(subtotalForItems(lines));
}

}  // namespace lumbrisk
