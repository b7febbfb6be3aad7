#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rules/billing_tax_service.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// What can still be returned of one saved bill, and what a new return line
// is worth. Every money share of a new line is the cumulative share after it
// less what earlier returns took, so a line returned in pieces adds up to
// exactly its own amounts. Built once; never changes afterwards.
class BillingSalesReturnCalculator {
public:
    static constexpr const char* kQuantityExceedsRemaining =
        "Return quantity exceeds remaining bill quantity";

    // `salesReturns` may hold returns of any bill; only those against this
    // bill count, in the given order.
    BillingSalesReturnCalculator(const BillingBill& bill,
                                 const RecordView<BillingSalesReturn>& salesReturns);

    const BillingBill& bill() const { return _bill; }
    const std::vector<BillingSalesReturn>& earlierReturns() const { return _returns; }
    // Quantity already returned per bill line.
    const std::vector<double>& returned() const { return _returned; }

    // Quantity of bill line `index` that can still be returned (0 for an
    // index outside the bill).
    double available(std::size_t index) const;
    // A new return line for `quantity` of bill line `index`. Throws
    // std::invalid_argument with kQuantityExceedsRemaining when the quantity
    // is not finite, not above 0 or above what remains, and
    // std::out_of_range for an index outside the bill.
    BillingSalesReturnItem item(std::size_t index, double quantity) const;

    double subtotalForItems(const std::vector<BillingSalesReturnItem>& lines) const;
    double discountForItems(const std::vector<BillingSalesReturnItem>& lines) const;
    // Proportional shares from a plain gross amount.
    double subtotalFor(double gross) const;
    double discountFor(double gross) const;

    // Key and match of a bill line against a return line.
    static std::string _key(const BillingBillItem& line);
    static bool _matches(const BillingBillItem& billLine, const BillingSalesReturnItem& returnLine);
    // Tax basis of a bill line: its stored snapshot, else the calculation
    // with the bill's discount.
    BillingItemTaxBreakdown _basis(const BillingBillItem& line) const;

private:
    void _replay(const BillingSalesReturnItem& line);

    BillingBill _bill;
    std::vector<BillingSalesReturn> _returns;
    std::vector<double> _returned;
    std::vector<double> _gross;
    std::vector<double> _discount;
    std::vector<double> _taxable;
    std::vector<double> _tax;
    std::vector<double> _cess;
};

}  // namespace lumbrisk
