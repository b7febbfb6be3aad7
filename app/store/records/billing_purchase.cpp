/*
 * Converts purchases, purchase returns and supplier payments to and from JSON, and derives their
 * money figures from their lines. The templates at the top hold the fields and formulas that
 * purchase and return lines share; the line methods forward to them, and the record methods add up
 * the line methods. Those sums are recomputed on every call and are not written to JSON. Reading
 * depends on order: lines are decoded before an amount that falls back to their total, and the
 * payment or refund mode before the amounts whose fallback it selects.
 */
#include "store/records/billing_purchase.h"

#include <string_view>

#include "core/money.h"
#include "core/numeric.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

// Purchase lines and purchase return lines share every field from
// `productId` to `cessAmount`, with the same readers, order and sums.
template <typename Line>
void readLineFields(Line& line, const Json& map) {
    line.productId = BillingJson::textOr(jsonField(map, "productId"));
    line.productName = BillingJson::textOr(jsonField(map, "productName"));
    // The fallback equals the member's default in the header, so a row without a unit reads like a
    // freshly built line.
    line.unit = BillingJson::textOr(jsonField(map, "unit"), "pcs");
    line.quantity = BillingJson::_readDouble(jsonField(map, "quantity"));
    line.rate = BillingJson::_readDouble(jsonField(map, "rate"));
    // The members from `hsnCode` to `cessAmount` go through this shared helper, so they are not
    // listed here. `_writeLineTaxFields` is its counterpart, and the two must agree on the keys.
    BillingJson::_readLineTaxFields(line, map);
}

template <typename Line>
void writeLineFields(const Line& line, Json& out) {
    out["productId"] = line.productId;
    out["productName"] = line.productName;
    out["unit"] = line.unit;
    out["quantity"] = BillingJson::number(line.quantity);
    out["rate"] = BillingJson::number(line.rate);
    BillingJson::_writeLineTaxFields(line, out);
}

// Only an unset optional keeps the old value. A given 0 or empty string still overwrites, so a
// caller can clear a tax amount as well as change it.
template <typename T>
void assignIfGiven(T& field, const std::optional<T>& given) {
    if (given) {
        field = *given;
    }
}

// Uses the stored tax amounts and does not recompute them from the percentages. With quantity 2,
// rate 50, tax 18 and no cess, the total is 100 when the rate includes tax and 118 when it does
// not.
template <typename Line>
double lineTotal(const Line& line) {
    const double gross = line.quantity * line.rate;
    return line.taxIncluded ? gross : gross + line.taxAmount + line.cessAmount;
}

// Quantity 2 at a tax-inclusive rate of 59 with a taxable value of 100 costs 100, without the tax.
// With a taxable value of 0 the same line costs 118, so the fallback contains tax whenever the
// rate does.
template <typename Line>
double lineInventoryCost(const Line& line) {
    return line.taxableValue > 0 ? line.taxableValue : line.quantity * line.rate;
}

template <typename Line>
double sumTotal(const std::vector<Line>& lines) {
    double sum = 0;
    for (const auto& line : lines) {
        sum += line.total();
    }
    return sum;
}

// Adds tax and cess whether or not the rate includes them, as both are stored apart from the rate.
// A tax-included line of 118 with 18 tax adds 18 here, although its total does not add that 18
// again.
template <typename Line>
double sumInputTax(const std::vector<Line>& lines) {
    double sum = 0;
    for (const auto& line : lines) {
        sum += line.taxAmount + line.cessAmount;
    }
    return sum;
}

// The choice between taxable value and quantity × rate is made per line, so one purchase can mix
// both kinds.
template <typename Line>
double sumInventoryCost(const std::vector<Line>& lines) {
    double sum = 0;
    for (const auto& line : lines) {
        sum += line.inventoryCost();
    }
    return sum;
}

}  // namespace

// ---- BillingPurchaseItem ----

double BillingPurchaseItem::total() const {
    return lineTotal(*this);
}

double BillingPurchaseItem::inventoryCost() const {
    return lineInventoryCost(*this);
}

// Quantity, rate and `taxIncluded` cannot be replaced here, and nothing is recomputed. A caller
// that changes `taxRate` must also pass the matching taxable value and tax amounts, or the copy
// keeps the old ones.
BillingPurchaseItem BillingPurchaseItem::copyWith(const BillingPurchaseItemChanges& changes) const {
    BillingPurchaseItem copy = *this;
    assignIfGiven(copy.lineId, changes.lineId);
    assignIfGiven(copy.taxCategory, changes.taxCategory);
    assignIfGiven(copy.taxRate, changes.taxRate);
    assignIfGiven(copy.cessRate, changes.cessRate);
    assignIfGiven(copy.taxableValue, changes.taxableValue);
    assignIfGiven(copy.taxAmount, changes.taxAmount);
    assignIfGiven(copy.cessAmount, changes.cessAmount);
    return copy;
}

Json BillingPurchaseItem::toJson() const {
    Json out = Json::object();
    out["lineId"] = lineId;
    writeLineFields(*this, out);
    return out;
}

BillingPurchaseItem BillingPurchaseItem::fromJson(const Json& map) {
    BillingPurchaseItem line;
    // An empty id is replaced by the purchase's legacy id when the purchase
    // is read; a line read alone keeps what is stored.
    line.lineId = BillingJson::textOr(jsonField(map, "lineId"));
    readLineFields(line, map);
    return line;
}

// ---- BillingPurchase ----

double BillingPurchase::total() const {
    return sumTotal(items);
}

// Looks only at this record's own `paidAmount`; supplier payments and purchase returns are not
// consulted. A total of 100 with 120 paid gives 0, so an overpayment does not show as a credit.
double BillingPurchase::dueAmount() const {
    return maxZero(total() - paidAmount);
}

double BillingPurchase::inputTaxAmount() const {
    return sumInputTax(items);
}

double BillingPurchase::inventoryCost() const {
    return sumInventoryCost(items);
}

Json BillingPurchase::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    out["supplierId"] = supplierId;
    out["supplierName"] = supplierName;
    out["stockLocation"] = stockLocation;
    out["items"] = BillingJson::recordArray(items);
    out["invoiceNumber"] = invoiceNumber;
    out["invoiceDate"] = BillingJson::optionalTimeJson(invoiceDate);
    out["dueDate"] = BillingJson::optionalTimeJson(dueDate);
    out["paymentMode"] = paymentMode;
    out["paidAmount"] = BillingJson::number(paidAmount);
    out["note"] = note;
    return out;
}

BillingPurchase BillingPurchase::fromJson(const Json& map) {
    BillingPurchase p;
    // Read first because the legacy line ids below are built from it.
    p.id = BillingJson::idOrNew(jsonField(map, "id"));
    // Must come before the paid amount, whose fallback calls `total()` and would be 0 while the
    // list is still empty.
    p.items = BillingJson::_decodeList(jsonField(map, "items"), BillingPurchaseItem::fromJson);
    // Rows from before line ids existed: a stable id from the purchase id and
    // the line's place among the lines read, so returns can point at it.
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        // The position counts lines that have their own id too: in purchase "p7", a third line
        // without an id becomes "legacy:p7:2". Changing this format or the order of the lines
        // would break the link from returns that already store such an id.
        if (p.items[i].lineId.empty()) {
            p.items[i].lineId = "legacy:" + p.id + ":" + std::to_string(i);
        }
    }
    // Selects the fallback for the paid amount, so it is read ahead of it. For lines worth 250 and
    // no stored amount, a "cash" row reads as 250 paid and nothing due, a "credit" row as 0 paid
    // and 250 due.
    p.paymentMode = BillingJson::_readPurchasePaymentMode(jsonField(map, "paymentMode"));
    // Older rows lack the paid amount: a credit purchase was unpaid, any
    // other was paid in full.
    p.paidAmount = BillingJson::_readDouble(jsonField(map, "paidAmount"),
                                            p.paymentMode == "credit" ? 0.0 : p.total());
    p.date = BillingJson::timeOrNow(jsonField(map, "date"));
    p.supplierId = BillingJson::textOr(jsonField(map, "supplierId"));
    p.supplierName = BillingJson::textOr(jsonField(map, "supplierName"));
    p.stockLocation = BillingJson::_readStockLocation(jsonField(map, "stockLocation"));
    p.invoiceNumber = BillingJson::textOr(jsonField(map, "invoiceNumber"));
    p.invoiceDate = BillingJson::optionalTime(jsonField(map, "invoiceDate"));
    p.dueDate = BillingJson::optionalTime(jsonField(map, "dueDate"));
    p.note = BillingJson::textOr(jsonField(map, "note"));
    return p;
}

// ---- BillingPurchaseReturnItem ----

double BillingPurchaseReturnItem::total() const {
    return lineTotal(*this);
}

// Same formula as for purchase lines, so a return line with the same figures as its purchase line
// has the same cost.
double BillingPurchaseReturnItem::inventoryCost() const {
    return lineInventoryCost(*this);
}

Json BillingPurchaseReturnItem::toJson() const {
    Json out = Json::object();
    out["purchaseLineId"] = purchaseLineId;
    writeLineFields(*this, out);
    return out;
}

BillingPurchaseReturnItem BillingPurchaseReturnItem::fromJson(const Json& map) {
    BillingPurchaseReturnItem line;
    line.purchaseLineId = BillingJson::textOr(jsonField(map, "purchaseLineId"));
    readLineFields(line, map);
    return line;
}

// ---- BillingPurchaseReturn ----

double BillingPurchaseReturn::total() const {
    return sumTotal(items);
}

// Not negated for a return: positive line amounts give a positive sum, and a caller that nets
// returns against purchases has to subtract it.
double BillingPurchaseReturn::inputTaxAmount() const {
    return sumInputTax(items);
}

double BillingPurchaseReturn::inventoryCost() const {
    return sumInventoryCost(items);
}

Json BillingPurchaseReturn::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    out["originalPurchaseId"] = originalPurchaseId;
    out["originalInvoiceNumber"] = originalInvoiceNumber;
    out["supplierId"] = supplierId;
    out["supplierName"] = supplierName;
    out["stockLocation"] = stockLocation;
    out["items"] = BillingJson::recordArray(items);
    out["refundMode"] = refundMode;
    out["cashRefund"] = BillingJson::number(cashRefund);
    out["upiRefund"] = BillingJson::number(upiRefund);
    out["note"] = note;
    return out;
}

BillingPurchaseReturn BillingPurchaseReturn::fromJson(const Json& map) {
    BillingPurchaseReturn r;
    r.id = BillingJson::idOrNew(jsonField(map, "id"));
    r.date = BillingJson::timeOrNow(jsonField(map, "date"));
    r.originalPurchaseId = BillingJson::textOr(jsonField(map, "originalPurchaseId"));
    r.originalInvoiceNumber = BillingJson::textOr(jsonField(map, "originalInvoiceNumber"));
    r.supplierId = BillingJson::textOr(jsonField(map, "supplierId"));
    r.supplierName = BillingJson::textOr(jsonField(map, "supplierName"));
    r.stockLocation = BillingJson::_readStockLocation(jsonField(map, "stockLocation"));
    // Decoded before `total()` is taken below, which would otherwise be 0 and turn a full refund
    // into none.
    r.items =
        BillingJson::_decodeList(jsonField(map, "items"), BillingPurchaseReturnItem::fromJson);
    r.refundMode = BillingJson::_readRefundMode(jsonField(map, "refundMode"));
    // Older rows lack the amounts: a cash or UPI return was refunded in full
    // that way; a split one stored without amounts reads as nothing refunded.
    const double total = r.total();
    // The mode only picks the fallback; a stored amount is used whatever the mode. For a total of
    // 300 without stored amounts, "cash" reads as 300 and 0, "upi" as 0 and 300, and
    // "credit_adjustment" as 0 and 0.
    r.cashRefund = BillingJson::_readDouble(jsonField(map, "cashRefund"),
                                            r.refundMode == "cash" ? total : 0.0);
    r.upiRefund =
        BillingJson::_readDouble(jsonField(map, "upiRefund"), r.refundMode == "upi" ? total : 0.0);
    r.note = BillingJson::textOr(jsonField(map, "note"));
    return r;
}

// ---- BillingSupplierPayment ----

Json BillingSupplierPayment::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    out["supplierId"] = supplierId;
    out["supplierName"] = supplierName;
    out["amount"] = BillingJson::number(amount);
    out["paymentMode"] = paymentMode;
    out["note"] = note;
    // Starts as an empty object, so a payment without allocations is written as {} and not as
    // null.
    Json allocations = Json::object();
    for (const auto& [purchaseId, allocated] : invoiceAllocations) {
        allocations[purchaseId] = BillingJson::number(allocated);
    }
    out["invoiceAllocations"] = std::move(allocations);
    return out;
}

BillingSupplierPayment BillingSupplierPayment::fromJson(const Json& map) {
    BillingSupplierPayment s;
    s.id = BillingJson::idOrNew(jsonField(map, "id"));
    s.date = BillingJson::timeOrNow(jsonField(map, "date"));
    s.supplierId = BillingJson::textOr(jsonField(map, "supplierId"));
    s.supplierName = BillingJson::textOr(jsonField(map, "supplierName"));
    s.amount = BillingJson::_readDouble(jsonField(map, "amount"));
    s.paymentMode = BillingJson::_readCollectionMode(jsonField(map, "paymentMode"));
    s.note = BillingJson::textOr(jsonField(map, "note"));
    const Json& allocations = jsonField(map, "invoiceAllocations");
    // A missing value or one of another type leaves the list empty, and the payment keeps its
    // amount. The amount is read on its own and is not derived from the allocations.
    if (allocations.is_object()) {
        for (const auto& [purchaseId, allocated] : allocations.items()) {
            s.invoiceAllocations.emplace_back(purchaseId, BillingJson::_readDouble(allocated));
        }
    }
    return s;
}

}  // namespace lumbrisk
