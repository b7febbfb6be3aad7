/*
 * Builds small store records with fixed, readable values and moves them in and out of a store
 * service, so its tests need not spell every field out. The builders return plain records; share
 * wraps them in the const shared pointers that a snapshot's lists hold, and everyKind combines
 * both into one snapshot whose records refer to each other by id. The load and save helpers run
 * the service's tasks through runTask and hand back the resulting snapshot.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/persistence/billing_store_service.h"
#include "store_db_test_support.h"

// Records and helpers the store service's tests share.
namespace lumbrisk::testing {

// Takes the record by value, so a named record passed in is copied and a temporary is moved.
// Pointing to const lets several snapshots hold one record without any of them changing it for the
// others.
template <typename R>
std::shared_ptr<const R> share(R record) {
    return std::make_shared<const R>(std::move(record));
}

// The bytes of another program's SQLite database: schema version 0 with a

inline Timestamp at(int day, int hour = 10, int minute = 0) {
    // Year and month are fixed, so day, hour and minute alone order the records: at(5, 11) is
    // 11:00 on 5 March 2026.
    return Timestamp::local(2026, 3, day, hour, minute, 0, 120);
}

inline BillingProduct product(std::string id, std::string name) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = "Snacks";
    p.salePrice = 20;
    return p;
}

inline BillingBillItem line(double quantity, double rate) {
    BillingBillItem item;
    // Fixed to the first product of everyKind, so a snapshot using these lines needs a product
    // "p1" if its references are to resolve.
    item.productId = "p1";
    item.productName = "Tea";
    item.quantity = quantity;
    item.rate = rate;
    return item;
}

inline BillingBill bill(std::string id, std::int64_t number, Timestamp createdAt) {
    BillingBill b;
    b.id = std::move(id);
    b.billNumber = number;
    b.slotNumber = 1;
    b.createdAt = createdAt;
    // 2 x 50 = 100, which subtotal, total and cashPaid repeat as literals. Nothing is computed
    // here, so changing this line means changing them too.
    b.items = {line(2, 50)};
    b.subtotal = 100;
    b.total = 100;
    b.status = "paid";
    b.cashPaid = 100;
    b.paidAt = createdAt;
    return b;
}

inline BillingDraft draft(std::int64_t slot, int lines) {
    BillingDraft d;
    d.slotNumber = slot;
    d.updatedAt = at(5);
    // With lines at 0 the loop adds nothing and the draft stays empty.
    for (int i = 0; i < lines; ++i) {
        d.items.push_back(line(1, 10));
    }
    return d;
}

inline BillingKotCancelLog kotLog(std::string id) {
    BillingKotCancelLog log;
    log.id = std::move(id);
    log.time = at(5, 11);
    log.productName = "Soup";
    log.quantity = 1;
    return log;
}

// A store with one record of every kind.
inline BillingStoreSnapshot everyKind() {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea")), share(product("p2", "Coffee"))};
    BillingParty party;
    party.id = "party1";
    party.name = "Ravi";
    party.phone = "98450";
    party.type = "supplier";
    s.parties = {share(party)};
    BillingPartyDeletionRequest request;
    request.partyId = "party1";
    request.partyName = "Ravi";
    request.requestedAt = at(4);
    s.partyDeletionRequests = {share(request)};
    BillingBill credit = bill("b2", 2, at(3));
    credit.status = "unpaid";
    credit.partyId = "party1";
    credit.partyName = "Ravi";
    // Bill 2 of 3 March stands before bill 1 of 2 March, so list order differs from bill number
    // order.
    s.bills = {share(credit), share(bill("b1", 1, at(2)))};
    BillingSalesReturn salesReturn;
    salesReturn.id = "r1";
    salesReturn.date = at(4);
    salesReturn.originalBillId = "b1";
    s.salesReturns = {share(salesReturn)};
    // One draft with two lines and one with none, covering both a filled and an empty slot.
    s.drafts = {share(draft(1, 2)), share(draft(0, 0))};
    BillingPurchase purchase;
    purchase.id = "pu1";
    purchase.date = at(1);
    purchase.supplierId = "party1";
    s.purchases = {share(purchase)};
    BillingPurchaseReturn purchaseReturn;
    purchaseReturn.id = "pr1";
    purchaseReturn.date = at(2);
    purchaseReturn.originalPurchaseId = "pu1";
    purchaseReturn.supplierId = "party1";
    s.purchaseReturns = {share(purchaseReturn)};
    BillingCollection collection;
    collection.id = "c1";
    collection.date = at(3);
    collection.borrowerId = "party2";
    collection.amount = 50;
    s.collections = {share(collection)};
    BillingExpense expense;
    expense.id = "e1";
    expense.date = at(3);
    expense.amount = 12.5;
    s.expenses = {share(expense)};
    BillingSupplierPayment payment;
    payment.id = "sp1";
    payment.date = at(3);
    payment.supplierId = "party1";
    s.supplierPayments = {share(payment)};
    BillingDayClose close;
    close.id = "dc1";
    close.businessDate = Timestamp::local(2026, 3, 3);
    close.closedAt = at(3, 23);
    s.dayCloses = {share(close)};
    BillingStaffShift shift;
    shift.id = "sh1";
    shift.staffName = "Asha";
    shift.openedAt = at(3, 9);
    s.staffShifts = {share(shift)};
    BillingGtcTransfer transfer;
    transfer.id = "g1";
    transfer.date = at(3);
    s.gtcTransfers = {share(transfer)};
    BillingStockMovement movement;
    movement.id = "m1";
    movement.date = at(3);
    movement.productId = "p1";
    s.stockMovements = {share(movement)};
    s.kotCancelLogs = {share(kotLog("k1"))};
    BillingProductLog productLog;
    productLog.id = "pl1";
    productLog.time = at(3);
    productLog.productId = "p1";
    s.productLogs = {share(productLog)};
    // One above the highest bill number used above, 2.
    s.nextBillNumber = 3;
    return s;
}

// Loads the full store and saves `change(snapshot)` on top of it.
inline BillingStoreSnapshot loadFull(BillingStoreService& store) {
    return runTask(store.load(BillingStoreLoadScope::full));
}

inline BillingStoreSnapshot saveFresh(BillingStoreService& store, BillingStoreSnapshot snapshot) {
    const BillingStoreSnapshot loaded = loadFull(store);
    // Replaces whatever revision the caller's snapshot held with the store's present one. Nothing
    // else of the loaded store is carried over: its records are not merged into the snapshot.
    snapshot.persistenceRevision = loaded.persistenceRevision;
    return runTask(store.save(std::move(snapshot)));
}

// Keeps list order and duplicates, so a test can compare order as well as content. R needs an id
// member, and no entry may be null.
template <typename R>
std::vector<std::string> ids(const RecordList<R>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) {
        out.push_back(r->id);
    }
    return out;
}
// Adds nothing to StoreTest; it gives these tests a suite name of their own and a base that
// fixtures such as WriteAccessTest extend.
class StoreServiceTest : public StoreTest {};

}  // namespace lumbrisk::testing
