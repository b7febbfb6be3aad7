#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/json.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_product.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"
#include "store/records/record_list.h"

namespace lumbrisk {

// The whole stored business state as one immutable value. Lists hold shared
// records, so a record that did not change keeps its identity from load to
// save and the store can skip writing it.
struct BillingStoreSnapshot {
    // The stored revision this value was loaded at or last saved as.
    std::int64_t persistenceRevision = 0;
    // False after a load of the essential lists only; no copy changes it.
    bool hasFullHistory = true;
    RecordList<BillingProduct> products;
    RecordList<BillingParty> parties;
    RecordList<BillingPartyDeletionRequest> partyDeletionRequests;
    RecordList<BillingBill> bills;
    RecordList<BillingSalesReturn> salesReturns;
    RecordList<BillingDraft> drafts;
    RecordList<BillingPurchase> purchases;
    RecordList<BillingPurchaseReturn> purchaseReturns;
    RecordList<BillingCollection> collections;
    RecordList<BillingExpense> expenses;
    RecordList<BillingSupplierPayment> supplierPayments;
    RecordList<BillingDayClose> dayCloses;
    RecordList<BillingStaffShift> staffShifts;
    RecordList<BillingGtcTransfer> gtcTransfers;
    RecordList<BillingStockMovement> stockMovements;
    RecordList<BillingKotCancelLog> kotCancelLogs;
    RecordList<BillingProductLog> productLogs;
    std::int64_t nextBillNumber = 1;

    // The highest bill number a sale may take.
    static constexpr std::int64_t kLastBillNumber = 999'999'999'999;
    // A next bill number read from outside (a backup, the database, the
    // settings-held store) brought into [the highest bill number + 1 (at
    // least 1), kLastBillNumber], so no sale repeats a bill's number and none
    // counts past the last one. A number past kLastBillNumber is none the
    // program could have written (a damaged disk, a hand edit): it counts as
    // unreadable and gives the highest + 1, as a reader that finds no number
    // at all (passing 1) does. Bills that already reach the last number give
    // kLastBillNumber + 1: no sale takes a number after that.
    static std::int64_t boundedNextBillNumber(std::int64_t read,
                                              const RecordList<BillingBill>& bills);
    // The same, with the highest bill number already known (0 without bills).
    static std::int64_t boundedNextBillNumber(std::int64_t read, std::int64_t highestBillNumber);

    // Calls f(jsonKey, list) for the seventeen lists in their written order.
    template <typename F>
    void forEachList(F&& f) {
        _forEach(*this, f);
    }
    template <typename F>
    void forEachList(F&& f) const {
        _forEach(*this, f);
    }

    Json toJson() const;
    static BillingStoreSnapshot fromJson(const Json& map);

    // Whether any list but the drafts holds a record, or a draft holds a line.
    bool hasBusinessData() const;

    // Revision 0, full history, no records, next bill number 1.
    static BillingStoreSnapshot empty() { return BillingStoreSnapshot{}; }

    // Copies with the given fields replaced; `hasFullHistory` is always kept.
    struct Changes {
        std::optional<RecordList<BillingProduct>> products = std::nullopt;
        std::optional<RecordList<BillingParty>> parties = std::nullopt;
        std::optional<RecordList<BillingPartyDeletionRequest>> partyDeletionRequests = std::nullopt;
        std::optional<RecordList<BillingBill>> bills = std::nullopt;
        std::optional<RecordList<BillingSalesReturn>> salesReturns = std::nullopt;
        std::optional<RecordList<BillingDraft>> drafts = std::nullopt;
        std::optional<RecordList<BillingPurchase>> purchases = std::nullopt;
        std::optional<RecordList<BillingPurchaseReturn>> purchaseReturns = std::nullopt;
        std::optional<RecordList<BillingCollection>> collections = std::nullopt;
        std::optional<RecordList<BillingExpense>> expenses = std::nullopt;
        std::optional<RecordList<BillingSupplierPayment>> supplierPayments = std::nullopt;
        std::optional<RecordList<BillingDayClose>> dayCloses = std::nullopt;
        std::optional<RecordList<BillingStaffShift>> staffShifts = std::nullopt;
        std::optional<RecordList<BillingGtcTransfer>> gtcTransfers = std::nullopt;
        std::optional<RecordList<BillingStockMovement>> stockMovements = std::nullopt;
        std::optional<RecordList<BillingKotCancelLog>> kotCancelLogs = std::nullopt;
        std::optional<RecordList<BillingProductLog>> productLogs = std::nullopt;
        std::optional<std::int64_t> nextBillNumber = std::nullopt;
        std::optional<std::int64_t> persistenceRevision = std::nullopt;
    };
    BillingStoreSnapshot copyWith(Changes changes) const;

private:
    template <typename Self, typename F>
    static void _forEach(Self& s, F& f) {
        f("products", s.products);
        f("parties", s.parties);
        f("partyDeletionRequests", s.partyDeletionRequests);
        f("bills", s.bills);
        f("salesReturns", s.salesReturns);
        f("drafts", s.drafts);
        f("purchases", s.purchases);
        f("purchaseReturns", s.purchaseReturns);
        f("collections", s.collections);
        f("expenses", s.expenses);
        f("supplierPayments", s.supplierPayments);
        f("dayCloses", s.dayCloses);
        f("staffShifts", s.staffShifts);
        f("gtcTransfers", s.gtcTransfers);
        f("stockMovements", s.stockMovements);
        f("kotCancelLogs", s.kotCancelLogs);
        f("productLogs", s.productLogs);
    }
};

// Whether each list named is the same list in both (the same storage):
// sameLists(a, b, &BillingStoreSnapshot::bills, &BillingStoreSnapshot::purchases).
template <typename... Lists>
bool sameLists(const BillingStoreSnapshot& a, const BillingStoreSnapshot& b, Lists... lists) {
    return (... && (a.*lists).sharesStorageWith(b.*lists));
}

}  // namespace lumbrisk
