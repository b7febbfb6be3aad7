/*
 * Presents bills, returns and exchanges as one stream of signed bills, so that a consumer can
 * total them with a single loop. Stored bills are passed on by reference, while a return or
 * exchange is first rewritten as a bill with positive amounts, its direction carried by the sign
 * alone. The iterator holds just a position and the current entry, and builds a document when it
 * arrives there. Cash and UPI movements of returns are not part of these bills; they are summed
 * separately from the return records.
 */
#include "rules/billing_sales_report_entry.h"

#include "core/money.h"

namespace lumbrisk {
namespace {

// The parts of a pseudo bill that return and exchange documents share.
BillingBill pseudoBill(const BillingSalesReturn& salesReturn, std::string id,
                       std::vector<BillingBillItem> items, double subtotal, double discountAmount,
                       double total) {
    // Both payment fields stay zero even though the status is "paid", so the payments of a return
    // have to be taken from fromReturns, not from this bill.
    BillingBill bill;
    bill.id = std::move(id);
    bill.billNumber = salesReturn.originalBillNumber;
    bill.slotNumber = 0;
    bill.createdAt = salesReturn.date;
    bill.items = std::move(items);
    bill.subtotal = subtotal;
    // The discount is already a sum of money, so the type is "amount" and value and amount carry
    // the same number.
    bill.discountType = "amount";
    bill.discountValue = discountAmount;
    bill.discountAmount = discountAmount;
    bill.total = total;
    bill.waiterTip = 0;
    bill.status = "paid";
    bill.cashPaid = 0;
    bill.upiPaid = 0;
    return bill;
}

}  // namespace

// --- BillingSalesReportEntry ---------------------------------------------------

BillingBillItem BillingSalesReportEntry::returnItem(const BillingSalesReturnItem& line) {
    // The return calculator also uses this conversion to compare a return line with a bill line,
    // so a change to the product, name, category, unit, rate or stock source fields here affects
    // that matching too.
    BillingBillItem item;
    item.productId = line.productId;
    item.stockSourceProductId = line.stockSourceProductId;
    item.stockDeductionPerUnit = line.stockDeductionPerUnit;
    item.stockDeductions = line.stockDeductions;
    item.productName = line.productName;
    item.category = line.category;
    item.unit = line.unit;
    item.quantity = line.quantity;
    item.rate = line.rate;
    item.lineDiscountType = "amount";
    item.lineDiscountValue = 0;
    item.allocatedDiscountAmount = line.allocatedDiscountAmount;
    item.allocatedGrossAmount = line.allocatedGrossAmount;
    item.kotEnabled = false;
    item.kotType = "Kitchen";
    item.kotPrintedQuantity = 0;
    item.tokenEnabled = false;
    item.tokenPrintedQuantity = 0;
    item.quantityChanges.clear();
    item.hsnCode = line.hsnCode;
    item.taxCategory = line.taxCategory;
    item.taxRate = line.taxRate;
    item.cessRate = line.cessRate;
    item.taxIncluded = line.taxIncluded;
    item.taxableValue = line.taxableValue;
    item.taxAmount = line.taxAmount;
    item.cessAmount = line.cessAmount;
    return item;
}

BillingBill BillingSalesReportEntry::_returnBill(const BillingSalesReturn& salesReturn) {
    std::vector<BillingBillItem> items;
    items.reserve(salesReturn.items.size());
    for (const auto& line : salesReturn.items) {
        items.push_back(returnItem(line));
    }
    // The prefix keeps the two documents of one return apart: a return with id "r7" gives
    // "return:r7" and "exchange:r7".
    return pseudoBill(salesReturn, "return:" + salesReturn.id, std::move(items),
                      salesReturn.subtotal, salesReturn.discountAmount, salesReturn.total);
}

BillingBill BillingSalesReportEntry::_exchangeBill(const BillingSalesReturn& salesReturn) {
    return pseudoBill(salesReturn, "exchange:" + salesReturn.id, salesReturn.exchangeItems,
                      salesReturn.exchangeSubtotal, salesReturn.exchangeDiscountAmount,
                      salesReturn.exchangeTotal);
}

BillingSalesReportEvents BillingSalesReportEntry::events(
    const RecordView<BillingBill>& bills, const RecordView<BillingSalesReturn>& salesReturns) {
    return BillingSalesReportEvents(bills, salesReturns);
}

// --- BillingSalesReportEvents ----------------------------------------------------

BillingSalesReportEvents::iterator::iterator(const BillingSalesReportEvents* events,
                                             std::size_t position)
    : _events(events), _position(position) {
    // Loading at once lets begin() be dereferenced without a prior increment; for the end position
    // it leaves no entry.
    _load();
}

// Maps the position to a document. With 3 bills and 2 returns the end is 7: positions 0 to 2 are
// bills, 3 and 4 the return and exchange of the first return, 5 and 6 those of the second. An odd
// offset past the bills is therefore an exchange, and half the offset is the index of the return.
void BillingSalesReportEvents::iterator::_load() {
    const std::size_t end = _events->_endPosition();
    const std::size_t billCount = _events->_bills.size();
    // A return without exchange lines has no exchange document.
    while (_position < end && _position >= billCount && (_position - billCount) % 2 == 1 &&
           !_events->_salesReturns[(_position - billCount) / 2].isExchange()) {
        ++_position;
    }
    // Skipping a missing last exchange lands exactly on the end position, so the iterator then
    // equals end(), which compares positions only.
    if (_position >= end) {
        _current.reset();
        return;
    }
    if (_position < billCount) {
        _current.emplace(_events->_bills[_position], 1);
        return;
    }
    const BillingSalesReturn& salesReturn = _events->_salesReturns[(_position - billCount) / 2];
    if ((_position - billCount) % 2 == 0) {
        _current.emplace(
            std::make_shared<const BillingBill>(BillingSalesReportEntry::_returnBill(salesReturn)),
            -1);
    } else {
        _current.emplace(std::make_shared<const BillingBill>(
                             BillingSalesReportEntry::_exchangeBill(salesReturn)),
                         1);
    }
}

BillingSalesReportEvents::iterator& BillingSalesReportEvents::iterator::operator++() {
    ++_position;
    _load();
    return *this;
}

BillingSalesReportEvents::iterator BillingSalesReportEvents::begin() const {
    return iterator(this, 0);
}

BillingSalesReportEvents::iterator BillingSalesReportEvents::end() const {
    return iterator(this, _endPosition());
}

std::vector<BillingSalesReportEntry> BillingSalesReportEvents::toList() const {
    std::vector<BillingSalesReportEntry> out;
    for (const auto& entry : *this) {
        out.push_back(entry);
    }
    return out;
}

// --- BillingSalesAdjustmentTotals ------------------------------------------------

BillingSalesAdjustmentTotals BillingSalesAdjustmentTotals::fromReturns(
    const RecordView<BillingSalesReturn>& salesReturns) {
    BillingSalesAdjustmentTotals sums;
    for (const auto& r : salesReturns) {
        // Positive when the customer takes more than was brought back: goods of 120 exchanged for
        // a return of 100 add 20.
        sums.netExchangeDifference += r.exchangeTotal - r.total;
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(r);
        sums.netCash += r.cashReceived - settlement.cashRefund;
        sums.netUpi += r.upiReceived - settlement.upiRefund;
        sums.exchangeSubtotal += r.exchangeSubtotal;
        sums.exchangeDiscountAmount += r.exchangeDiscountAmount;
    }
    // Rounding happens once, after the loop, so that rounding differences of single returns do not
    // add up.
    return {r2(sums.netExchangeDifference), r2(sums.netCash), r2(sums.netUpi),
            r2(sums.exchangeSubtotal), r2(sums.exchangeDiscountAmount)};
}

}  // namespace lumbrisk
