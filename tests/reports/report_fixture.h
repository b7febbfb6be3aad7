/*
 * Builds the records that the report tests share. The line and bill helpers fill in the common
 * fields and leave the rest at their defaults, for the caller to set afterwards. dayStore links
 * such records into one snapshot through their ids, and inputsOf turns a snapshot into report
 * inputs with a fixed current time. Records are finished first and then wrapped as shared const
 * objects, so changes have to come before the wrapping.
 */
#pragma once

// A store of one business day, 5 March 2026, with a bit of everything the
// report tables read; amounts chosen so every figure can be checked by hand.

#include <memory>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "reports/core/billing_report_tables.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk::report_test {

// The day is a day of March 2026 in local time; day 5 is the business day and day 4 the one
// before.
inline Timestamp at(int day, int hour, int minute = 0) {
    return Timestamp::local(2026, 3, day, hour, minute);
}

// Discount, tax and unit fields keep their defaults; a test that needs them sets them on the
// returned item.
inline BillingBillItem line(std::string productId, std::string name, std::string category,
                            double quantity, double rate) {
    BillingBillItem item;
    item.productId = std::move(productId);
    item.productName = std::move(name);
    item.category = std::move(category);
    item.quantity = quantity;
    item.rate = rate;
    return item;
}

// Derives subtotal and total from the items, so set quantities and rates before the call: later
// changes to the items do not update the sums. Payments are taken as given and not checked against
// the total.
inline BillingBill bill(std::string id, std::int64_t number, Timestamp createdAt,
                        std::string status, std::vector<BillingBillItem> items, double discount,
                        double cash, double upi) {
    BillingBill b;
    b.id = std::move(id);
    b.billNumber = number;
    b.slotNumber = 1;
    b.createdAt = createdAt;
    b.status = std::move(status);
    // Has to run before the items are moved into the bill. It adds gross amounts and ignores line
    // discounts, so the discount argument must include them.
    double subtotal = 0;
    for (const auto& item : items) {
        subtotal += item.quantity * item.rate;
    }
    b.items = std::move(items);
    b.subtotal = subtotal;
    b.discountAmount = discount;
    b.discountValue = discount;
    b.total = subtotal - discount;
    b.cashPaid = cash;
    b.upiPaid = upi;
    return b;
}

template <typename T>
std::shared_ptr<const T> shared(T value) {
    // The value comes in as a copy when the caller passes a variable, so later changes to that
    // variable do not reach the stored record.
    return std::make_shared<const T>(std::move(value));
}

// Bills: #1 paid (Tea and Bun, tip 5 paid in cash), #2 on credit (Bun, bill discount
// 10, 20 paid now), #3 "saved", #4 paid the day before. A return of one
// Tea of bill #4, a collection, an expense, a transfer, a shift and the
// day's saved day close with opening cash 500.
inline BillingStoreSnapshot dayStore() {
    BillingStoreSnapshot s;
    BillingProduct tea;
    tea.id = "p-tea";
    tea.name = "Tea";
    tea.category = "Beverages";
    tea.salePrice = 10;
    tea.purchasePrice = 4;
    tea.counterStock = 50;
    tea.godownStock = 20;
    BillingProduct bun;
    bun.id = "p-bun";
    bun.name = "Bun";
    bun.category = "Bakery";
    bun.salePrice = 30;
    bun.purchasePrice = 10;
    bun.counterStock = 10;
    s.products = {shared(tea), shared(bun)};

    // The price includes the tax: 20 / 1.05 is 19.05 after rounding, and 0.95 of tax brings it
    // back to 20.
    BillingBillItem teaLine = line("p-tea", "Tea", "Beverages", 2, 10);
    teaLine.taxCategory = "gst";
    teaLine.taxRate = 5;
    teaLine.hsnCode = "0902";
    teaLine.taxableValue = 19.05;
    teaLine.taxAmount = 0.95;
    // The cash of 55 is the items' 50 plus the tip of 5.
    BillingBill b1 =
        bill("b1", 1, at(5, 9), "paid", {teaLine, line("p-bun", "Bun", "Bakery", 1, 30)}, 0, 55, 0);
    b1.waiterTip = 5;
    b1.staffName = "Asha";
    b1.staffShiftId = "shift-1";
    // 60 less 10 leaves 50 to pay; with 20 paid, 30 stays due from the party whose id the
    // collection below uses as well.
    BillingBill b2 =
        bill("b2", 2, at(5, 11), "unpaid", {line("p-bun", "Bun", "Bakery", 2, 30)}, 10, 20, 0);
    b2.partyId = "party-ravi";
    b2.partyName = "Ravi";
    b2.staffName = "Asha";
    b2.staffShiftId = "shift-1";
    // Has a staff name but no shift id, unlike the two bills before it.
    BillingBill b3 =
        bill("b3", 3, at(5, 12), "saved", {line("p-tea", "Tea", "Beverages", 1, 10)}, 0, 10, 0);
    b3.staffName = "Bala";
    BillingBill b4 =
        bill("b4", 4, at(4, 18), "paid", {line("p-tea", "Tea", "Beverages", 5, 10)}, 0, 0, 50);
    b4.staffName = "Asha";
    // Oldest first, so the previous day's bill leads although its number is the highest.
    s.bills = {shared(b4), shared(b1), shared(b2), shared(b3)};

    BillingSalesReturn ret;
    ret.id = "r1";
    ret.date = at(5, 14);
    ret.originalBillId = "b4";
    ret.originalBillNumber = 4;
    // One of the five teas on bill 4: 9.52 + 0.48 = 10, split at 5 percent like the sale above.
    BillingSalesReturnItem returned;
    returned.productId = "p-tea";
    returned.productName = "Tea";
    returned.category = "Beverages";
    returned.quantity = 1;
    returned.rate = 10;
    returned.taxCategory = "gst";
    returned.taxRate = 5;
    returned.hsnCode = "0902";
    returned.taxableValue = 9.52;
    returned.taxAmount = 0.48;
    ret.items = {returned};
    ret.subtotal = 10;
    ret.total = 10;
    ret.refundMode = "cash";
    ret.cashRefund = 10;
    s.salesReturns = {shared(ret)};

    BillingCollection collection;
    collection.id = "c1";
    collection.date = at(5, 15);
    collection.borrowerId = "party-ravi";
    collection.borrowerName = "Ravi";
    collection.amount = 10;
    collection.paymentMode = "cash";
    s.collections = {shared(collection)};

    // The comma in the title and the quotes in the note make the CSV export of this record use its
    // quoting.
    BillingExpense expense;
    expense.id = "e1";
    expense.date = at(5, 16);
    expense.category = "Rent";
    expense.title = "Shop rent, March";
    expense.amount = 100;
    expense.paymentMode = "cash";
    expense.note = "Paid to \"Mr. Rao\"";
    s.expenses = {shared(expense)};

    BillingGtcTransfer transfer;
    transfer.id = "t1";
    transfer.date = at(5, 8);
    transfer.items = {{"p-tea", "Tea", "pcs", 12}, {"p-bun", "Bun", "pcs", 4}};
    s.gtcTransfers = {shared(transfer)};

    // Open from 8:30 to 20:00, around the 9:00 and 11:00 bills that carry its id.
    BillingStaffShift shift;
    shift.id = "shift-1";
    shift.staffName = "Asha";
    shift.openedAt = at(5, 8, 30);
    shift.openingCash = 100;
    shift.closedAt = at(5, 20);
    shift.closingCash = 150;
    s.staffShifts = {shared(shift)};

    BillingDayClose dayClose;
    dayClose.id = "d1";
    dayClose.businessDate = at(5, 0);
    dayClose.openingCash = 500;
    s.dayCloses = {shared(dayClose)};
    return s;
}

// The current time is 21:00, after the last record of the day, so that reports do not depend on
// when the tests run.
inline BillingReportInputs inputsOf(const BillingStoreSnapshot& s, Timestamp activeDate) {
    BillingReportInputs in = BillingReportInputs::listsOf(s);
    in.activeDate = activeDate;
    in.now = at(5, 21);
    return in;
}

}  // namespace lumbrisk::report_test
