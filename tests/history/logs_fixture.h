/*
 * Supplies the log records that the Logs page logic and view tests work on. Small builder
 * functions make one record each from the few values a test cares about and fix the rest, listOf
 * wraps records as shared constants, and store() combines them into one set of lists. Tests use
 * either the whole store or single built records. Many expected counts, sums and titles in those
 * tests come straight from the values here, so changing a record means recalculating them.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "history/core/logs_page.h"
#include "history_fixture.h"

// The records the Logs page tests share.
namespace lumbrisk::logs_fixture {

// The same March 2026 times as the bills history tests.
using history_fixture::at;

// Set in mid-afternoon while records of the same day run from 00:00 to 23:59, so a range that kept
// the time of day instead of covering the whole day would lose some of them.
inline const Timestamp kActive = at(5, 14, 30);

// Sets only the cash part of the old and new payment; other amounts keep the defaults of the log
// type. A swap to "upi" is therefore written with a new cash amount of 0.
inline BillingPaymentSwapLog swapAt(const Timestamp& time, std::string oldStatus, double oldCash,
                                    std::string newStatus, double newCash) {
    BillingPaymentSwapLog log;
    log.time = time;
    log.oldStatus = std::move(oldStatus);
    log.oldCashPaid = oldCash;
    log.newStatus = std::move(newStatus);
    log.newCashPaid = newCash;
    return log;
}

// The bill is paid with 120 in cash whatever its swap logs say, since nothing here derives the
// status from them. The id follows the number: 3 gives "b3".
inline BillingBill billOn(std::int64_t number, const Timestamp& createdAt,
                          std::vector<BillingPaymentSwapLog> swaps) {
    BillingBill bill;
    bill.id = "b" + std::to_string(number);
    bill.billNumber = number;
    bill.slotNumber = 3;
    bill.createdAt = createdAt;
    bill.total = 120;
    bill.status = "paid";
    bill.cashPaid = 120;
    bill.paymentSwapLogs = std::move(swaps);
    return bill;
}

// The id is taken from the date, so two returns built for the same moment would share one.
inline BillingSalesReturn salesReturnOn(const Timestamp& date, double quantity, double total,
                                        std::string refundMode = "cash") {
    BillingSalesReturn record;
    record.id = "sr-" + std::to_string(date.micros());
    record.date = date;
    record.originalBillNumber = 7;
    BillingSalesReturnItem item;
    item.productName = "Soap";
    item.quantity = quantity;
    // Works back from the total, so quantity must not be zero: 149.6 / 2 gives 74.8, and 30 / 1.5
    // gives 20.
    item.rate = total / quantity;
    record.items = {item};
    record.total = total;
    record.refundMode = refundMode;
    // A cash return refunds its whole total in cash; with another mode the cash part is 0 and the
    // total is left to that mode.
    record.cashRefund = refundMode == "cash" ? total : 0;
    return record;
}

inline BillingPurchaseReturnItem purchaseLine(std::string name, double quantity, double rate) {
    BillingPurchaseReturnItem item;
    item.productName = std::move(name);
    item.quantity = quantity;
    item.rate = rate;
    return item;
}

// The cancelled quantity is the sum of both parts and is taken off a starting quantity of 4:
// generated 2 and not generated 1 give 3 cancelled and 1 left.
inline BillingKotCancelLog kotLog(const Timestamp& time, std::int64_t generated,
                                  std::int64_t notGenerated) {
    BillingKotCancelLog log;
    log.time = time;
    log.slotNumber = 3;
    log.productName = "Paneer Tikka";
    log.quantity = generated + notGenerated;
    log.generatedQuantity = generated;
    log.notGeneratedQuantity = notGenerated;
    log.previousQuantity = 4;
    log.newQuantity = 4 - log.quantity;
    return log;
}

inline BillingProductLog productLog(std::string action, std::string name, std::string details = {},
                                    const Timestamp& time = at(5, 9)) {
    BillingProductLog log;
    log.time = time;
    log.action = std::move(action);
    log.productName = std::move(name);
    log.details = std::move(details);
    return log;
}

// Makes one line for each quantity, so an empty vector gives a transfer without lines.
inline BillingGtcTransfer transferOn(std::string id, const Timestamp& date,
                                     std::vector<double> quantities) {
    BillingGtcTransfer transfer;
    transfer.id = std::move(id);
    transfer.date = date;
    for (double quantity : quantities) {
        BillingGtcItem item;
        item.productName = "Oil 1L";
        item.quantity = quantity;
        transfer.items.push_back(item);
    }
    return transfer;
}

// Takes the vector by value, so the records can be moved out of it into shared constants; their
// order is kept. Callers must name R, because it cannot be deduced from a braced list.
template <typename R>
inline RecordList<R> listOf(std::vector<R> records) {
    RecordList<R> list;
    for (R& record : records) {
        list.push_back(std::make_shared<const R>(std::move(record)));
    }
    return list;
}

// A small store around the active day 05 Mar 2026: records on the range's
// edges, before it and after it.
inline LogsPageLists store() {
    LogsPageLists lists;
    lists.bills = listOf<BillingBill>({
        // Created last week, swapped today: listed for today.
        billOn(1, at(1, 10), {swapAt(at(5, 12), "unpaid", 0, "paid", 120)}),
        // Created today, swapped tomorrow: listed for today too.
        billOn(2, at(5, 11), {swapAt(at(6, 9), "paid", 120, "upi", 0)}),
        // Swapped twice today: two entries.
        billOn(3, at(4, 8),
               {swapAt(at(5, 16), "paid", 120, "unpaid", 0),
                swapAt(at(5, 0), "unpaid", 0, "paid", 120)}),
        // Neither the bill nor its swap in range.
        billOn(4, at(3, 8), {swapAt(at(4, 23, 59), "paid", 120, "unpaid", 0)}),
    });
    // Listed out of date order, so a newest-first result has to come from the selection and not
    // from the order here.
    lists.salesReturns =
        listOf<BillingSalesReturn>({salesReturnOn(at(5, 0), 2, 149.6),
                                    salesReturnOn(at(6, 0), 1, 10),  // the midnight after: outside
                                    salesReturnOn(at(5, 18), 1.5, 30, "credit_adjustment")});
    BillingPurchaseReturn purchase;
    purchase.id = "pr-1";
    purchase.date = at(5, 13);
    purchase.supplierName = "Metro Traders";
    // 2 x 100 + 1 x 50.4 = 250.4 over a quantity of 3, which the summary chip shows rounded as Rs
    // 250.
    purchase.items = {purchaseLine("Oil 1L", 2, 100), purchaseLine("Rice", 1, 50.4)};
    purchase.refundMode = "credit_adjustment";
    purchase.cashRefund = 0;
    lists.purchaseReturns = listOf<BillingPurchaseReturn>({purchase});
    // The two logs of the active day give 2 generated and 1 + 2 = 3 not generated; the third
    // belongs to the day before.
    lists.kotCancelLogs = listOf<BillingKotCancelLog>(
        {kotLog(at(5, 20), 2, 1), kotLog(at(5, 21), 0, 2), kotLog(at(4, 21), 5, 0)});
    // The deletion at 23:59 tests the last minute of the day, and the entry of 02 Mar must drop
    // out.
    lists.productLogs = listOf<BillingProductLog>(
        {productLog("edited", "Tea", {}, at(5, 9)),
         productLog("party_deleted", "Ravi", "Owner email OTP verified.", at(5, 23, 59)),
         productLog("added", "Old", {}, at(2, 9))});
    lists.gtcTransfers = listOf<BillingGtcTransfer>(
        {transferOn("t1", at(5, 8), {2, 0.5}), transferOn("t0", at(4, 8), {1})});
    return lists;
}

}  // namespace lumbrisk::logs_fixture
