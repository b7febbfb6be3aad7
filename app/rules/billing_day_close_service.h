#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/timestamp.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// What the drawer and the UPI account should show for one business day.
// Money fields are rounded to two decimals; the derived figures are too.
struct BillingDayCloseSummary {
    Timestamp businessDate;  // local midnight starting the day
    double openingCash = 0;  // never below 0
    double cashSales = 0;    // cash on bills, less cash refunds, plus cash on exchanges
    double upiSales = 0;
    double creditSales = 0;  // still owed on credit bills, less credit-settled returns
    double cashCollections = 0;
    double upiCollections = 0;
    double cashPurchasePayments = 0;  // less cash refunded by purchase returns
    double upiPurchasePayments = 0;
    double cashSupplierPayments = 0;
    double upiSupplierPayments = 0;
    double cashExpenses = 0;
    double upiExpenses = 0;
    std::int64_t paidBillCount = 0;
    std::int64_t creditBillCount = 0;
    std::int64_t purchaseCount = 0;
    std::int64_t collectionCount = 0;
    std::int64_t expenseCount = 0;
    std::int64_t supplierPaymentCount = 0;

    double cashIn() const;
    double cashOut() const;
    double expectedClosingCash() const;
    double upiIn() const;
    double upiOut() const;
    double netUpiMovement() const;
    double expenseTotal() const;
    double totalSales() const;

    // The same summary with another opening cash (0 or more, two decimals).
    BillingDayCloseSummary copyWithOpeningCash(double openingCash) const;

    // The closed day with the counted cash (0 or more, two decimals) and its
    // difference to the expected cash (positive: more cash than expected).
    BillingDayClose toRecord(const Timestamp& closedAt, std::string id, std::string_view note,
                             double countedCash) const;

    bool operator==(const BillingDayCloseSummary&) const = default;
};

// The store's full record lists a day close walks.
struct BillingDayCloseDocuments {
    RecordView<BillingBill> bills{};
    RecordView<BillingCollection> collections{};
    RecordView<BillingExpense> expenses{};
    RecordView<BillingPurchaseReturn> purchaseReturns{};
    RecordView<BillingPurchase> purchases{};
    RecordView<BillingSalesReturn> salesReturns{};
    RecordView<BillingSupplierPayment> supplierPayments{};
};

class BillingDayCloseService {
public:
    // The figures of the business day holding `businessDate` (bills by
    // `createdAt`, the rest by `date`). `openingCash` is the one recorded
    // for the day, or 0.
    static BillingDayCloseSummary buildSummary(const BillingDayCloseDocuments& documents,
                                               const Timestamp& businessDate, double openingCash);
};

}  // namespace lumbrisk
