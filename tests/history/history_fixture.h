/*
 * Builds a small, fixed set of billing records for history tests. The Store constructor fills
 * plain record members, and lists() copies them into the shared, read-only lists that the history
 * code takes. The records are tied together by text ids: the return points to the credit bill, and
 * the collection carries the same party id as that bill. The date helper also serves the logs
 * fixture.
 */
#pragma once

#include <memory>

#include "history/core/bills_history.h"

namespace lumbrisk::history_fixture {

// The month comes last with March as its default, so a call usually names only day and time: at(5,
// 10) is 05 Mar 2026 10:00.
inline Timestamp at(int day, int hour = 0, int minute = 0, int month = 3) {
    return Timestamp::local(2026, month, day, hour, minute);
}

inline BillingBillItem line(std::string name, double quantity, double rate) {
    BillingBillItem item;
    item.productName = std::move(name);
    item.quantity = quantity;
    item.rate = rate;
    return item;
}

// A paid bill, a part-paid credit bill with a return against it, a
// collection and a transfer on the active day (05 Mar 2026), and one older
// bill on 01 Mar.
struct Store {
    BillingBill paid;
    BillingBill credit;
    BillingBill older;
    BillingSalesReturn creditReturn;
    BillingCollection collection;
    BillingGtcTransfer transfer;

    Store() {
        paid.id = "b1";
        paid.billNumber = 1;
        paid.slotNumber = 1;
        paid.createdAt = at(5, 10);
        paid.items = {line("Tea", 2, 10)};
        paid.subtotal = 20;
        paid.total = 20;
        paid.status = "paid";
        paid.cashPaid = 20;
        paid.paidAt = at(5, 10);

        credit.id = "b2";
        credit.billNumber = 2;
        credit.slotNumber = 12;
        credit.createdAt = at(5, 11);
        credit.items = {line("Rice 5kg", 1, 320)};
        credit.subtotal = 320;
        // The amounts are typed in, not computed, so they must be kept in step by hand: 320 - 20 =
        // 300, of which 50 is paid in cash.
        credit.discountAmount = 20;
        credit.total = 300;
        credit.status = "unpaid";
        credit.cashPaid = 50;
        credit.partyId = "p1";
        credit.partyName = "Ravi";

        older.id = "b112";
        older.billNumber = 112;
        older.slotNumber = 3;
        older.createdAt = at(1, 18);
        older.items = {line("Biscuit 12", 1, 12), line("Milk", 1, 30)};
        older.subtotal = 42;
        older.total = 42;
        older.status = "paid";
        older.upiPaid = 42;

        creditReturn.id = "r1abcdefgh";
        creditReturn.date = at(5, 12);
        // The spaces are deliberate data: an exact comparison with the bill id "b2" fails, and
        // only a trimmed one matches.
        creditReturn.originalBillId = " b2 ";
        creditReturn.originalBillNumber = 2;
        // Creates the one default item that the items[0] lines below write to.
        creditReturn.items = {BillingSalesReturnItem{}};
        creditReturn.items[0].productName = "Rice 5kg";
        creditReturn.items[0].quantity = 1;
        creditReturn.items[0].rate = 100;
        creditReturn.subtotal = 100;
        creditReturn.total = 100;
        creditReturn.refundMode = "credit_adjustment";

        collection.id = "c1";
        collection.date = at(5, 13);
        collection.borrowerId = "p1";
        collection.borrowerName = "Ravi";
        collection.amount = 80;
        collection.paymentMode = "upi";

        transfer.id = "g1";
        transfer.date = at(5, 9);
        // Values are given by position and so depend on the field order of the item type. The
        // quantities add up to 10.5.
        transfer.items = {{"x", "Sugar", "kg", 1},
                          {"y", "Salt", "pcs", 2},
                          {"z", "Oil", "pcs", 3},
                          {"w", "Dal", "kg", 4.5}};
    }

    // Copies the members on every call, so a test must change a member before calling this; lists
    // already handed out do not follow later changes.
    BillsHistoryLists lists() const {
        BillsHistoryLists lists;
        // Newest first by creation time: 05 Mar 11:00, 05 Mar 10:00, 01 Mar 18:00.
        for (const BillingBill* bill : {&credit, &paid, &older}) {
            lists.bills.push_back(std::make_shared<const BillingBill>(*bill));
        }
        lists.salesReturns.push_back(std::make_shared<const BillingSalesReturn>(creditReturn));
        lists.collections.push_back(std::make_shared<const BillingCollection>(collection));
        lists.gtcTransfers.push_back(std::make_shared<const BillingGtcTransfer>(transfer));
        // Names only the credit bill's slot; slots 1 and 3 of the other bills stay without a name.
        lists.slotNames.set(12, "Patio");
        return lists;
    }
};

}  // namespace lumbrisk::history_fixture
