/*
 * Converts sales returns to and from JSON and works out how a return's value divides between the
 * bill's due, cash and UPI. Unlike the purchase records, a sales return stores its subtotals and
 * totals; on reading, the lines only supply fallbacks for them, so the lines are decoded first.
 * Amounts are brought into range while reading, and the settlement function then works from those
 * fields alone. Differences and settled parts pass through two-decimal text, which removes binary
 * rounding noise.
 */
#include "store/records/billing_sales_return.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/number_text.h"
#include "core/numeric.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

// A JSON number not below 0, cut toward zero; anything else is no index.
std::optional<std::int64_t> readLineIndex(const Json& value) {
    // Unsigned first: is_number_integer() holds for those too.
    if (value.is_number_unsigned()) {
        // Values beyond the signed range are capped; a plain conversion to a signed type would
        // make them negative.
        return saturatingUnsignedToInt64(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        const auto index = value.get<std::int64_t>();
        // 0 is a valid index, the bill's first line; -1 reads as no index.
        return index >= 0 ? std::optional(index) : std::nullopt;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The sign is tested before the cut, so 2.9 gives 2 while -0.5 gives no index instead of
        // 0. NaN fails the comparison and gives none either.
        return number >= 0 ? std::optional(saturatingToInt64(std::trunc(number))) : std::nullopt;
    }
    return std::nullopt;
}

// Sums of stored lines stay finite, so that whatever was read can be written
// again: a sum beyond the double range becomes the largest finite value.
double finiteAmount(double value) {
    // Tested on its own because `std::clamp` returns NaN unchanged, its comparisons with NaN being
    // false. NaN can arise here from 0 × infinity.
    if (std::isnan(value)) {
        return 0;
    }
    return std::clamp(value, -std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::max());
}

// An allocated gross takes precedence even when it is 0. Quantity 3 at rate 10 adds 28.5 if that
// was allocated, else 30. Both the product and the running sum are limited, since either can
// overflow. Serves returned lines and exchange lines alike.
template <typename Line>
double linesGross(const std::vector<Line>& lines) {
    double sum = 0;
    for (const auto& line : lines) {
        sum =
            finiteAmount(sum + finiteAmount(line.allocatedGrossAmount ? *line.allocatedGrossAmount
                                                                      : line.quantity * line.rate));
    }
    return sum;
}

}  // namespace

Json BillingSalesReturnItem::toJson() const {
    using J = BillingJson;
    Json out = Json::object();
    // The key is left out when there is no index, whereas an unset `stockDeductionPerUnit` still
    // gets its key.
    if (originalLineIndex) {
        out["originalLineIndex"] = J::integer(*originalLineIndex);
    }
    out["productId"] = productId;
    out["stockSourceProductId"] = stockSourceProductId;
    out["stockDeductionPerUnit"] = J::optionalNumber(stockDeductionPerUnit);
    out["stockDeductions"] = J::recordArray(stockDeductions);
    out["productName"] = productName;
    out["category"] = category;
    out["unit"] = unit;
    out["quantity"] = J::number(quantity);
    out["rate"] = J::number(rate);
    if (allocatedDiscountAmount) {
        out["allocatedDiscountAmount"] = J::number(*allocatedDiscountAmount);
    }
    // Writing 0 for an unset amount would change the meaning: `linesGross` would count the line as
    // 0 instead of using quantity × rate.
    if (allocatedGrossAmount) {
        out["allocatedGrossAmount"] = J::number(*allocatedGrossAmount);
    }
    J::_writeLineTaxFields(*this, out);
    return out;
}

BillingSalesReturnItem BillingSalesReturnItem::fromJson(const Json& map) {
    using J = BillingJson;
    BillingSalesReturnItem i;
    i.stockSourceProductId = J::textOr(jsonField(map, "stockSourceProductId"));
    i.stockDeductionPerUnit =
        J::_readOptionalNonNegativeDouble(jsonField(map, "stockDeductionPerUnit"));
    i.stockDeductions = BillingFrozenStockDeduction::_readFrozenStockDeductions(map);
    i.originalLineIndex = readLineIndex(jsonField(map, "originalLineIndex"));
    i.productId = J::textOr(jsonField(map, "productId"));
    i.productName = J::textOr(jsonField(map, "productName"));
    i.category = J::_readNonEmptyString(jsonField(map, "category"), "General");
    i.unit = J::textOr(jsonField(map, "unit"), "pcs");
    // Negative quantities and rates become 0, so a damaged line cannot lower the subtotal that is
    // derived from the lines.
    i.quantity = atLeastZero(J::_readDouble(jsonField(map, "quantity")));
    i.rate = atLeastZero(J::_readDouble(jsonField(map, "rate")));
    i.allocatedDiscountAmount =
        J::_readOptionalNonNegativeDouble(jsonField(map, "allocatedDiscountAmount"));
    i.allocatedGrossAmount =
        J::_readOptionalNonNegativeDouble(jsonField(map, "allocatedGrossAmount"));
    J::_readLineTaxFields(i, map);
    return i;
}

Json BillingSalesReturn::toJson() const {
    using J = BillingJson;
    Json out = Json::object();
    out["id"] = id;
    out["date"] = J::time(date);
    out["originalBillId"] = originalBillId;
    out["originalBillNumber"] = J::integer(originalBillNumber);
    out["partyId"] = J::optionalString(partyId);
    out["partyName"] = J::optionalString(partyName);
    out["items"] = J::recordArray(items);
    out["subtotal"] = J::number(subtotal);
    out["discountAmount"] = J::number(discountAmount);
    out["total"] = J::number(total);
    out["refundMode"] = refundMode;
    out["cashRefund"] = J::number(cashRefund);
    out["upiRefund"] = J::number(upiRefund);
    out["exchangeItems"] = J::recordArray(exchangeItems);
    out["exchangeSubtotal"] = J::number(exchangeSubtotal);
    out["exchangeDiscountAmount"] = J::number(exchangeDiscountAmount);
    out["exchangeTotal"] = J::number(exchangeTotal);
    out["settlementMode"] = settlementMode;
    out["cashReceived"] = J::number(cashReceived);
    out["upiReceived"] = J::number(upiReceived);
    out["note"] = note;
    return out;
}

BillingSalesReturn BillingSalesReturn::fromJson(const Json& map) {
    using J = BillingJson;
    BillingSalesReturn r;
    r.items = J::_decodeList(jsonField(map, "items"), BillingSalesReturnItem::fromJson);
    r.exchangeItems = J::_decodeList(jsonField(map, "exchangeItems"), BillingBillItem::fromJson);
    // The stored subtotal wins; the lines count only without one. Lines of 2 × 50 and 1 × 30 give
    // 130. A discount of 20 then makes the fallback total 110, and a discount of 150 is cut to
    // 130, which makes it 0.
    r.subtotal = J::_readDouble(jsonField(map, "subtotal"), linesGross(r.items));
    // A negative subtotal leaves no range to clamp into: both read as 0.
    r.discountAmount = safeClamp(J::_readDouble(jsonField(map, "discountAmount")), 0, r.subtotal);
    r.total = atLeastZero(J::_readDouble(jsonField(map, "total"),
                                         safeClamp(r.subtotal - r.discountAmount, 0, r.subtotal)));
    r.id = J::idOrNew(jsonField(map, "id"));
    r.date = J::timeOrNow(jsonField(map, "date"));
    r.originalBillId = J::textOr(jsonField(map, "originalBillId"));
    r.originalBillNumber = J::_readInt(jsonField(map, "originalBillNumber"));
    r.partyId = J::optionalText(jsonField(map, "partyId"));
    r.partyName = J::optionalText(jsonField(map, "partyName"));
    r.refundMode = J::_readRefundMode(jsonField(map, "refundMode"));
    r.cashRefund = atLeastZero(J::_readDouble(jsonField(map, "cashRefund")));
    r.upiRefund = atLeastZero(J::_readDouble(jsonField(map, "upiRefund")));
    // Without exchange lines this is 0, so a plain return that lacks the exchange keys reads with
    // exchange amounts of 0.
    const double exchangeGross = linesGross(r.exchangeItems);
    r.exchangeSubtotal =
        atLeastZero(J::_readDouble(jsonField(map, "exchangeSubtotal"), exchangeGross));
    r.exchangeDiscountAmount =
        atLeastZero(J::_readDouble(jsonField(map, "exchangeDiscountAmount")));
    r.exchangeTotal = atLeastZero(J::_readDouble(jsonField(map, "exchangeTotal"), exchangeGross));
    r.settlementMode = J::_readRefundMode(jsonField(map, "settlementMode"));
    r.cashReceived = atLeastZero(J::_readDouble(jsonField(map, "cashReceived")));
    r.upiReceived = atLeastZero(J::_readDouble(jsonField(map, "upiReceived")));
    r.note = J::textOr(jsonField(map, "note"));
    return r;
}

double BillingSalesReturn::netExchangeDifference() const {
    const double difference = exchangeTotal - total;
    // An exchange of 150.10 against a return of 100 leaves 50.099999999999994 in binary, which
    // comes back from its text as 50.1. If the text does not parse, the unrounded difference is
    // kept.
    return parseDouble(fixed(difference, 2)).value_or(difference);
}

namespace {

// Above 0: the amount through its two-decimal text; otherwise 0.
double settledPart(double amount) {
    // A remainder such as 0.004 becomes "0.00" and so 0, which keeps tiny leftovers from counting
    // as a settled due. NaN fails the comparison and gives 0.
    return amount > 0 ? parseDouble(fixed(amount, 2)).value_or(amount) : 0;
}

}  // namespace

// Decides by `refundMode` and by whether exchange lines exist; `settlementMode` and the received
// amounts play no part.
BillingSalesReturnSettlement billingSalesReturnSettlement(const BillingSalesReturn& salesReturn) {
    BillingSalesReturnSettlement settlement;
    if (salesReturn.refundMode == "credit_adjustment") {
        // The sign is flipped because the difference is negative when the return is worth more.
        // Return 100 against exchange 80 gives -20, so 20 is settled; against exchange 120 it
        // gives 20, which flips to -20 and settles 0.
        settlement.dueSettled = settledPart(
            salesReturn.isExchange() ? -salesReturn.netExchangeDifference() : salesReturn.total);
        return settlement;
    }
    // `fromJson` already raises negatives to 0, but a record built in memory may hold one, and
    // subtracting it below would inflate the settled due.
    settlement.cashRefund = std::max(0.0, salesReturn.cashRefund);
    settlement.upiRefund = std::max(0.0, salesReturn.upiRefund);
    if (!salesReturn.isExchange()) {
        // A total of 500 with 200 in cash and 100 by UPI settles 200. Refunds above the total
        // settle 0.
        settlement.dueSettled =
            settledPart(salesReturn.total - settlement.cashRefund - settlement.upiRefund);
    }
    return settlement;
}

}  // namespace lumbrisk
