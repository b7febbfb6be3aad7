/*
 * Turns bills, drafts and their lines into JSON and back, and works out the discount, received and
 * due amounts that follow from them. The fromJson methods and the readFromTape overloads end in
 * the same reader templates, so a row gives the same record by either route. A bill's reader
 * builds its lines first, then subtotal, discount, total and cash, because each of these can fall
 * back on the ones before it. The toJson methods write the keys those readers look up, so a key
 * changed on one side must change on the other.
 */
#include "store/records/billing_bill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/billing_discount_math.h"
#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "store/records/billing_json.h"
#include "store/records/stored_record_reader.h"

namespace lumbrisk {
namespace {

// Whole number nearest to `value`, halves away from zero, saturating.
std::int64_t roundedWhole(double value) {
    return saturatingToInt64(std::round(value));
}

// Printed quantities never exceed the line's whole quantity.
template <typename V>
std::int64_t printedQuantity(const V& value, double quantity) {
    // The upper bound is held at 0 or more so the range never turns inside out. A quantity of 2.5
    // rounds to 3, so a stored 5 becomes 3; a quantity of -1 allows only 0.
    const std::int64_t upper = std::max<std::int64_t>(0, roundedWhole(quantity));
    return clampValue<std::int64_t>(BillingJsonReader<V>::_readInt(value), 0, upper);
}

// The value written with two fixed decimals and read back.
double roundThroughFixedText(double value) {
    // If the text does not parse back, the unrounded value is kept. Otherwise 10.129 becomes
    // 10.13.
    return parseDouble(fixed(value, 2)).value_or(value);
}

// Amounts derived from stored values stay finite, so that whatever was read
// can be written again: a result beyond the double range becomes the largest
// finite value of its sign.
double finite(double value) {
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it back unchanged.
    if (std::isnan(value)) {
        return 0;
    }
    return std::clamp(value, -std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::max());
}

// Sums the lines before discounts, preferring a line's allocated gross to quantity x rate: a line
// of 2 x 50 and one with an allocated gross of 80 give 180. Each product and each running sum is
// limited separately, so an infinity never enters the next addition.
double linesGross(const std::vector<BillingBillItem>& items) {
    double sum = 0;
    for (const auto& item : items) {
        sum = finite(sum + finite(item.allocatedGrossAmount ? *item.allocatedGrossAmount
                                                            : item.quantity * item.rate));
    }
    return sum;
}

// The readers, written once for Json and for tape values (a load's stored
// rows).

template <typename V>
BillingPaymentSwapLog swapLogOf(const V& map) {
    // The test is made at compile time, so each instantiation contains only the call that accepts
    // its value type.
    if constexpr (std::is_same_v<V, Json>) {
        return BillingPaymentSwapLog::fromJson(map);
    } else {
        return readFromTape(RecordTag<BillingPaymentSwapLog>{}, map);
    }
}

template <typename V>
BillingFrozenStockDeduction readFrozenStockDeduction(const V& map) {
    using J = BillingJsonReader<V>;
    BillingFrozenStockDeduction d;
    d.sourceProductId = J::textOr(jsonField(map, "sourceProductId"));
    d.sourceName = J::textOr(jsonField(map, "sourceName"));
    d.stockQuantityPerSaleUnit = J::_readDouble(jsonField(map, "stockQuantityPerSaleUnit"));
    d.ingredientQuantityPerSaleUnit =
        J::_readDouble(jsonField(map, "ingredientQuantityPerSaleUnit"));
    d.ingredientUnit = J::textOr(jsonField(map, "ingredientUnit"));
    const auto& cost = jsonField(map, "unitCostPerStockUnitAtSale");
    // A null cost leaves the field unset, which keeps an unknown cost apart from a cost of 0.
    if (!cost.is_null()) {
        d.unitCostPerStockUnitAtSale = J::_readDouble(cost);
    }
    return d;
}

// Takes the whole line rather than its list, because older rows keep the needed values beside it.
// For example, source "p1" with 0.25 per unit and unit "kg" gives one deduction of 0.25 from "p1",
// its name empty and its cost unset.
template <typename V>
std::vector<BillingFrozenStockDeduction> readFrozenStockDeductions(const V& line) {
    using J = BillingJsonReader<V>;
    const auto& stored = jsonField(line, "stockDeductions");
    // An array wins even when it is empty, so a line stored with no deductions does not gain one
    // from the older fields.
    if (stored.is_array()) {
        return J::_decodeList(stored, readFrozenStockDeduction<V>);
    }
    const auto& sourceId = jsonField(line, "stockSourceProductId");
    const auto perUnit =
        J::_readOptionalNonNegativeDouble(jsonField(line, "stockDeductionPerUnit"));
    // Both parts are required. Trimming serves only this test for a blank id; the id itself is
    // stored as textOr returns it.
    if (J::trimmedTextOr(sourceId).empty() || !perUnit) {
        return {};
    }
    BillingFrozenStockDeduction d;
    d.sourceProductId = J::textOr(sourceId);
    d.stockQuantityPerSaleUnit = *perUnit;
    d.ingredientQuantityPerSaleUnit = 0;
    d.ingredientUnit = J::textOr(jsonField(line, "unit"), "pcs");
    return {std::move(d)};
}

template <typename V>
BillingQuantityChange readQuantityChange(const V& map) {
    using J = BillingJsonReader<V>;
    BillingQuantityChange c;
    c.amount = J::_readInt(jsonField(map, "amount"));
    c.source = J::textOr(jsonField(map, "source"), "manual");
    return c;
}

template <typename V>
BillingBillItem readBillItem(const V& map) {
    using J = BillingJsonReader<V>;
    BillingBillItem i;
    i.productId = J::textOr(jsonField(map, "productId"));
    i.stockSourceProductId = J::textOr(jsonField(map, "stockSourceProductId"));
    i.stockDeductionPerUnit =
        J::_readOptionalNonNegativeDouble(jsonField(map, "stockDeductionPerUnit"));
    i.stockDeductions = readFrozenStockDeductions(map);
    i.productName = J::textOr(jsonField(map, "productName"));
    i.category = J::_readNonEmptyString(jsonField(map, "category"), "General");
    i.unit = J::textOr(jsonField(map, "unit"), "pcs");
    i.quantity = J::_readDouble(jsonField(map, "quantity"));
    i.rate = J::_readDouble(jsonField(map, "rate"));
    i.lineDiscountType = J::_readDiscountType(jsonField(map, "lineDiscountType"));
    // 0 stands for no line discount, matching toJson, which leaves the discount keys out unless
    // the value is above 0.
    i.lineDiscountValue =
        J::_readOptionalNonNegativeDouble(jsonField(map, "lineDiscountValue")).value_or(0);
    // The allocated amounts stay optional because netTotal treats an unset one as a request to
    // calculate, while a stored 0 is used as it is.
    i.allocatedDiscountAmount =
        J::_readOptionalNonNegativeDouble(jsonField(map, "allocatedDiscountAmount"));
    i.allocatedGrossAmount =
        J::_readOptionalNonNegativeDouble(jsonField(map, "allocatedGrossAmount"));
    i.kotEnabled = J::trueOnlyWhenTrue(jsonField(map, "kotEnabled"));
    i.kotType = J::_readNonEmptyString(jsonField(map, "kotType"), "Kitchen");
    // The quantity must be read by now: it limits both printed counts and is the target for the
    // quantity changes below.
    i.kotPrintedQuantity = printedQuantity(jsonField(map, "kotPrintedQuantity"), i.quantity);
    i.tokenEnabled = J::trueOnlyWhenTrue(jsonField(map, "tokenEnabled"));
    i.tokenPrintedQuantity = printedQuantity(jsonField(map, "tokenPrintedQuantity"), i.quantity);
    i.quantityChanges = BillingBillItem::_normalizeQuantityChanges(
        J::_decodeList(jsonField(map, "quantityChanges"), readQuantityChange<V>), i.quantity);
    J::_readLineTaxFields(i, map);
    return i;
}

template <typename V>
BillingBill readBill(const V& map) {
    using J = BillingJsonReader<V>;
    BillingBill b;
    // The lines come first because the subtotal's fallback adds them up.
    b.items = J::_decodeList(jsonField(map, "items"), readBillItem<V>);
    b.createdAt = J::timeOrNow(jsonField(map, "createdAt"));
    b.subtotal = J::_readDouble(jsonField(map, "subtotal"), linesGross(b.items));
    b.discountType = J::_readDiscountType(jsonField(map, "discountType"));
    b.discountValue = J::_readDouble(jsonField(map, "discountValue"));
    // The fallback uses the subtotal just read, and the total's fallback uses this discount in
    // turn. With lines worth 200, a 10 percent discount and no stored amounts, the row reads as
    // subtotal 200, discount 20 and total 180.
    b.discountAmount = J::_readDouble(
        jsonField(map, "discountAmount"),
        BillingBill::_calculateDiscountAmount(b.discountType, b.discountValue, b.subtotal));
    // A negative subtotal leaves no range to clamp into: such a row totals 0.
    b.total = J::_readDouble(jsonField(map, "total"),
                             safeClamp(b.subtotal - b.discountAmount, 0, b.subtotal));
    b.waiterTip = atLeastZero(J::_readDouble(jsonField(map, "waiterTip")));
    b.status = J::textOr(jsonField(map, "status"), "saved");
    b.cashPaid = J::_readDouble(jsonField(map, "cashPaid"));
    b.upiPaid = J::_readDouble(jsonField(map, "upiPaid"));
    // Paid bills of older versions kept no split: the whole amount was cash.
    if (b.status == "paid" && b.cashPaid <= 0 && b.upiPaid <= 0) {
        // The tip is added because the total excludes it: a total of 180 with a tip of 20 gives
        // 200 in cash. Two finite amounts can still add up to infinity, hence the limit.
        b.cashPaid = finite(b.waiterTip + b.total);
    }
    b.id = J::idOrNew(jsonField(map, "id"));
    b.billNumber = J::_readInt(jsonField(map, "billNumber"));
    b.slotNumber = J::_readInt(jsonField(map, "slotNumber"));
    b.paidAt = J::optionalTime(jsonField(map, "paidAt"));
    // A paid bill without a payment time takes its creation time, so createdAt must be read
    // earlier. Bills in another status keep paidAt unset.
    if (!b.paidAt && b.status == "paid") {
        b.paidAt = b.createdAt;
    }
    b.partyId = J::optionalText(jsonField(map, "partyId"));
    b.partyName = J::optionalText(jsonField(map, "partyName"));
    b.staffShiftId = J::textOr(jsonField(map, "staffShiftId"));
    b.staffName = J::textOr(jsonField(map, "staffName"));
    b.paymentSwapLogs = J::_decodeList(jsonField(map, "paymentSwapLogs"), swapLogOf<V>);
    return b;
}

// A draft stores no subtotal, discount amount or total, so nothing is derived here and the order
// of the reads is free.
template <typename V>
BillingDraft readDraft(const V& map) {
    using J = BillingJsonReader<V>;
    BillingDraft d;
    d.slotNumber = J::_readInt(jsonField(map, "slotNumber"));
    d.updatedAt = J::timeOrNow(jsonField(map, "updatedAt"));
    d.items = J::_decodeList(jsonField(map, "items"), readBillItem<V>);
    d.discountType = J::_readDiscountType(jsonField(map, "discountType"));
    d.discountValue = J::_readDouble(jsonField(map, "discountValue"));
    d.waiterTip = atLeastZero(J::_readDouble(jsonField(map, "waiterTip")));
    d.estimatePrinted = J::trueOnlyWhenTrue(jsonField(map, "estimatePrinted"));
    return d;
}

}  // namespace

// --- BillingFrozenStockDeduction ---------------------------------------------

Json BillingFrozenStockDeduction::toJson() const {
    Json out = Json::object();
    out["sourceProductId"] = sourceProductId;
    out["sourceName"] = sourceName;
    out["stockQuantityPerSaleUnit"] = BillingJson::number(stockQuantityPerSaleUnit);
    out["ingredientQuantityPerSaleUnit"] = BillingJson::number(ingredientQuantityPerSaleUnit);
    out["ingredientUnit"] = ingredientUnit;
    out["unitCostPerStockUnitAtSale"] = BillingJson::optionalNumber(unitCostPerStockUnitAtSale);
    return out;
}

BillingFrozenStockDeduction BillingFrozenStockDeduction::fromJson(const Json& map) {
    return readFrozenStockDeduction(map);
}

std::vector<BillingFrozenStockDeduction> BillingFrozenStockDeduction::_readFrozenStockDeductions(
    const Json& line) {
    return readFrozenStockDeductions(line);
}

// --- BillingQuantityChange ---------------------------------------------------

Json BillingQuantityChange::toJson() const {
    Json out = Json::object();
    out["amount"] = BillingJson::integer(amount);
    out["source"] = source;
    return out;
}

BillingQuantityChange BillingQuantityChange::fromJson(const Json& map) {
    return readQuantityChange(map);
}

// --- BillingBillItem -----------------------------------------------------------

std::vector<BillingQuantityChange> BillingBillItem::_normalizeQuantityChanges(
    std::vector<BillingQuantityChange> changes, double quantity) {
    // Filtered in place: a load normalises every line it reads.
    std::erase_if(changes, [](const BillingQuantityChange& change) { return change.amount == 0; });
    for (auto& change : changes) {
        if (change.source.empty()) {
            change.source = "manual";
        }
    }
    // The target is at least 1 even for a smaller quantity: 0.4 rounds to 0 and gives 1, while 2.5
    // gives 3.
    const std::int64_t target = std::max<std::int64_t>(1, roundedWhole(quantity));

    std::int64_t sum = 0;
    bool overflow = false;
    for (const auto& change : changes) {
        // The flag stays set once raised and stops further additions. After an overflow the sum
        // holds a wrapped value, which later steps could otherwise bring back to the target by
        // chance.
        overflow = overflow || __builtin_add_overflow(sum, change.amount, &sum);
    }
    // For a quantity of 2, the steps +3 and -1 are kept, while a lone +3 is replaced by one manual
    // change of 2.
    if (!changes.empty() && !overflow && sum == target) {
        return changes;
    }
    return {BillingQuantityChange{target, "manual"}};
}

Json BillingBillItem::toJson() const {
    using J = BillingJson;
    Json out = Json::object();
    out["productId"] = productId;
    out["stockSourceProductId"] = stockSourceProductId;
    out["stockDeductionPerUnit"] = J::optionalNumber(stockDeductionPerUnit);
    out["stockDeductions"] = J::recordArray(stockDeductions);
    out["productName"] = productName;
    out["category"] = category;
    out["unit"] = unit;
    out["quantity"] = J::number(quantity);
    out["rate"] = J::number(rate);
    // Type and value are left out together, so a discount type chosen without a value is not
    // stored.
    if (lineDiscountValue > 0) {
        out["lineDiscountType"] = lineDiscountType;
        out["lineDiscountValue"] = J::number(lineDiscountValue);
    }
    if (allocatedDiscountAmount) {
        out["allocatedDiscountAmount"] = J::number(*allocatedDiscountAmount);
    }
    if (allocatedGrossAmount) {
        out["allocatedGrossAmount"] = J::number(*allocatedGrossAmount);
    }
    out["kotEnabled"] = kotEnabled;
    out["kotType"] = kotType;
    out["kotPrintedQuantity"] = J::integer(kotPrintedQuantity);
    out["tokenEnabled"] = tokenEnabled;
    out["tokenPrintedQuantity"] = J::integer(tokenPrintedQuantity);
    // Normalised again here because the quantity or the changes may have been altered since the
    // line was read. It works on a copy, so the record in memory keeps its own list.
    out["quantityChanges"] = J::recordArray(_normalizeQuantityChanges(quantityChanges, quantity));
    J::_writeLineTaxFields(*this, out);
    return out;
}

BillingBillItem BillingBillItem::fromJson(const Json& map) {
    return readBillItem(map);
}

double BillingBillItem::lineDiscountAmount() const {
    return BillingDiscountMath::line(lineDiscountType, quantity * rate, lineDiscountValue);
}

double BillingBillItem::netTotal() const {
    // Gross and discount each fall back separately. An allocated gross of 120 with an allocated
    // discount of 15 gives 105, whatever the quantity and rate now say.
    const double gross = allocatedGrossAmount ? *allocatedGrossAmount : quantity * rate;
    const double discount =
        allocatedDiscountAmount ? *allocatedDiscountAmount : lineDiscountAmount();
    return r2(gross - discount);
}

// --- BillingBill -----------------------------------------------------------------

double BillingBill::_calculateDiscountAmount(std::string_view type, double value, double subtotal) {
    // Written as negated comparisons so that NaN also ends here, along with zero and negative
    // values.
    if (!(subtotal > 0) || !(value > 0)) {
        return 0;
    }
    // A type other than "percent" counts as a fixed amount. On a subtotal of 80, 250 percent is
    // cut to 100 percent and gives 80; a fixed 90 is cut to 80 by the last clamp.
    const double amount = type == "percent" ? safeClamp(value, 0, 100) / 100 * subtotal : value;
    return safeClamp(amount, 0, subtotal);
}

Json BillingBill::toJson() const {
    using J = BillingJson;
    Json out = Json::object();
    out["id"] = id;
    out["billNumber"] = J::integer(billNumber);
    out["slotNumber"] = J::integer(slotNumber);
    out["createdAt"] = J::time(createdAt);
    out["items"] = J::recordArray(items);
    out["subtotal"] = J::number(subtotal);
    out["discountType"] = discountType;
    out["discountValue"] = J::number(discountValue);
    out["discountAmount"] = J::number(discountAmount);
    out["total"] = J::number(total);
    out["waiterTip"] = J::number(waiterTip);
    out["status"] = status;
    out["cashPaid"] = J::number(cashPaid);
    out["upiPaid"] = J::number(upiPaid);
    out["paidAt"] = J::optionalTimeJson(paidAt);
    out["partyId"] = J::optionalString(partyId);
    out["partyName"] = J::optionalString(partyName);
    out["staffShiftId"] = staffShiftId;
    out["staffName"] = staffName;
    out["paymentSwapLogs"] = J::recordArray(paymentSwapLogs);
    return out;
}

BillingBill BillingBill::fromJson(const Json& map) {
    return readBill(map);
}

BillingBill BillingBill::copyWith(const BillingBillChanges& changes) const {
    BillingBill copy = *this;
    if (changes.status) {
        copy.status = *changes.status;
    }
    if (changes.cashPaid) {
        copy.cashPaid = *changes.cashPaid;
    }
    if (changes.upiPaid) {
        copy.upiPaid = *changes.upiPaid;
    }
    if (changes.waiterTip) {
        copy.waiterTip = *changes.waiterTip;
    }
    // An unset change means "keep", so it cannot empty an optional field; the clear flags exist
    // for that and are tested first.
    if (changes.clearPaidAt) {
        copy.paidAt.reset();
    } else if (changes.paidAt) {
        copy.paidAt = changes.paidAt;
    }
    if (changes.clearParty) {
        copy.partyId.reset();
        copy.partyName.reset();
    } else {
        if (changes.partyId) {
            copy.partyId = changes.partyId;
        }
        if (changes.partyName) {
            copy.partyName = changes.partyName;
        }
    }
    if (changes.paymentSwapLogs) {
        // The list is replaced, not appended to, so the caller passes the complete log, newest
        // entry first.
        copy.paymentSwapLogs = *changes.paymentSwapLogs;
    }
    return copy;
}

double BillingBill::itemDiscountAmount() const {
    double sum = 0;
    for (const auto& item : items) {
        sum += item.lineDiscountAmount();
    }
    // Rounding the sum removes the binary residue that adding decimal amounts leaves, as in 0.1 +
    // 0.2.
    return r2(sum);
}

double BillingBill::billDiscountAmount() const {
    // The stored discount includes the line discounts, so the remainder is the bill's own: 50 in
    // all with 20 from lines leaves 30. When the lines alone exceed the stored amount, the result
    // is 0.
    return r2(maxZero(discountAmount - itemDiscountAmount()));
}

double billingBillReceivedAmount(const BillingBill& bill) {
    const double received = bill.cashPaid + bill.upiPaid;
    return received > 0 ? roundThroughFixedText(received) : 0;
}

double billingBillDueAmount(const BillingBill& bill) {
    // A total of 180 with 100 received leaves 80 due; an overpayment gives 0, not a negative due.
    const double due = bill.total - billingBillReceivedAmount(bill);
    return due > 0 ? roundThroughFixedText(due) : 0;
}

// --- BillingDraft ------------------------------------------------------------------

Json BillingDraft::toJson() const {
    using J = BillingJson;
    Json out = Json::object();
    out["slotNumber"] = J::integer(slotNumber);
    out["updatedAt"] = J::time(updatedAt);
    out["items"] = J::recordArray(items);
    out["discountType"] = discountType;
    out["discountValue"] = J::number(discountValue);
    out["waiterTip"] = J::number(waiterTip);
    out["estimatePrinted"] = estimatePrinted;
    return out;
}

BillingDraft BillingDraft::fromJson(const Json& map) {
    return readDraft(map);
}

// The tag argument carries no data: overloads cannot differ by return type alone, so it selects
// which record to read.
BillingBill readFromTape(RecordTag<BillingBill>, const JsonTapeValue& map) {
    return readBill(map);
}

BillingDraft readFromTape(RecordTag<BillingDraft>, const JsonTapeValue& map) {
    return readDraft(map);
}

}  // namespace lumbrisk
