#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// The sales of one staff name over a report range. Money is rounded to two
// decimals.
struct BillingStaffSalesRow {
    std::string staffName;  // or "Unassigned"
    std::int64_t billCount = 0;
    std::int64_t paidBillCount = 0;
    std::int64_t creditBillCount = 0;
    double grossSales = 0;    // bill totals plus exchange totals
    double returnAmount = 0;  // totals of returns against the name's bills
    double netSales = 0;      // gross less returns, from the unrounded sums
    double cashAmount = 0;    // cash on bills, plus cash received less refunded on returns
    double upiAmount = 0;

    bool operator==(const BillingStaffSalesRow&) const = default;
};

// The cash drawer and UPI account of one shift while it was open. Refunds
// stay apart from sales: every sales return's refund is money out.
struct BillingShiftCashDrawerRow {
    BillingStaffShift shift;
    double cashSales = 0;
    double upiSales = 0;
    double cashCollections = 0;
    double upiCollections = 0;
    double cashRefunds = 0;
    double upiRefunds = 0;
    double cashPurchasePayments = 0;
    double cashPurchaseRefunds = 0;
    double upiPurchaseRefunds = 0;
    double cashSupplierPayments = 0;
    double cashExpenses = 0;
    double upiPurchasePayments = 0;
    double upiSupplierPayments = 0;
    double upiExpenses = 0;

    double cashIn() const;
    double cashOut() const;
    double expectedClosingCash() const;
    // No value while the shift's cash is not counted.
    std::optional<double> difference() const;
    double netUpiMovement() const;
};

struct BillingStaffShiftReportSummary {
    std::vector<BillingStaffSalesRow> staffRows;
    std::vector<BillingShiftCashDrawerRow> shiftRows;
    std::optional<BillingStaffShift> activeShift;
};

// The store's full record lists a shift report walks.
struct BillingStaffShiftDocuments {
    RecordView<BillingBill> bills{};
    RecordView<BillingCollection> collections{};
    RecordView<BillingExpense> expenses{};
    RecordView<BillingPurchaseReturn> purchaseReturns{};
    RecordView<BillingPurchase> purchases{};
    RecordView<BillingSalesReturn> salesReturns{};
    RecordView<BillingStaffShift> shifts{};
    RecordView<BillingSupplierPayment> supplierPayments{};
};

class BillingStaffShiftReportService {
public:
    // Of the open shifts, the one opened last; none when no shift is open.
    static std::optional<BillingStaffShift> activeShift(
        const RecordView<BillingStaffShift>& shifts);

    // Staff sales over [from, to), the drawer of every shift opened in
    // [from, to) (newest first; an open shift counts up to `now`) and the
    // active shift.
    static BillingStaffShiftReportSummary buildSummary(const BillingStaffShiftDocuments& documents,
                                                       const Timestamp& from, const Timestamp& to,
                                                       const Timestamp& now);

private:
    struct _StaffSalesAccumulator {
        std::string staffName;
        std::int64_t billCount = 0;
        std::int64_t paidBillCount = 0;
        std::int64_t creditBillCount = 0;
        double gross = 0;
        double returns = 0;
        double cash = 0;
        double upi = 0;
    };

    class ShiftLookup;

    static std::string _staffNameForBill(const BillingBill& bill, const ShiftLookup& shifts);
    static std::vector<BillingStaffSalesRow> _buildStaffRows(
        const BillingStaffShiftDocuments& documents, const Timestamp& from, const Timestamp& to);
    static std::vector<BillingShiftCashDrawerRow> _buildShiftRows(
        const BillingStaffShiftDocuments& documents, const Timestamp& from, const Timestamp& to,
        const Timestamp& now);
};

}  // namespace lumbrisk
