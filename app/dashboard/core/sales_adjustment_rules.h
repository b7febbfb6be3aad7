#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// A refund: "credit_adjustment", "cash", "upi" or "split", with its parts.
struct RefundChoice {
    std::string mode;
    double cashRefund = 0;
    double upiRefund = 0;
    bool operator==(const RefundChoice&) const = default;
};

// An exchange's settlement: "none", "cash", "upi" or "split".
struct ExchangeSettlementChoice {
    std::string mode = "none";
    double cashRefund = 0;
    double upiRefund = 0;
    double cashReceived = 0;
    double upiReceived = 0;
    bool operator==(const ExchangeSettlementChoice&) const = default;
};

// The stock and money rules of sales returns and exchanges against a saved
// bill: which lines can come back, how much is left to return, what a
// return or an exchange does to counter stock, and the figures of a
// settlement. Only counter stock changes; godown stock never does.
class SalesAdjustmentRules {
public:
    // Trimmed, lower-cased name + "|" + unit.
    static std::string _productKey(std::string_view name, std::string_view unit);

    // Indexes of the bill's lines that put stock back when returned: a
    // frozen deduction with a source and a quantity above 0, or else a
    // product still found (by id, else by name and unit) whose deduction
    // draws on a stock-managed source.
    static std::vector<std::size_t> _returnableStockItemsForBill(
        const BillingBill& bill, const RecordView<BillingProduct>& products);
    // What can still be returned over those lines, given the earlier returns.
    static double _remainingReturnableQuantity(const BillingBill& bill,
                                               const std::vector<std::size_t>& returnable,
                                               const RecordView<BillingSalesReturn>& earlier);
    // The products with the record's counter stock change applied (returned
    // lines put back, exchange lines taken out); unchanged products keep
    // their identity and the list its order.
    static RecordList<BillingProduct> _productsAfterSalesReturn(
        const RecordList<BillingProduct>& products, const BillingSalesReturn& record);
    // Trimmed bill id -> what its returns set against the bill's due (the
    // part of each return not paid back as cash or UPI).
    static std::unordered_map<std::string, double> _salesReturnTotalByOriginalBillId(
        const RecordView<BillingSalesReturn>& returns);
    // Still due on the bill after its payments and returns; not below 0.
    static double _billOutstandingAfterReturns(
        const BillingBill& bill, const std::unordered_map<std::string, double>& totals);

    // What of a return on a credit bill goes back as money: the part above
    // what the bill still owes after its payments and earlier returns, and
    // never above what the borrower owes in all (their collections may have
    // paid the bill already); two decimals.
    static double _refundBeyondDue(const BillingBill& bill,
                                   const std::vector<BillingSalesReturn>& earlier,
                                   double borrowerOutstanding, double returnTotal);

    // Exchange total less return total, two decimals.
    static double _exchangeDifference(double exchangeTotal, double returnTotal);
    // A refund of `amount` in a single-mode choice ("cash", "upi",
    // "credit_adjustment"); "split" takes its parts from the split dialog.
    static RefundChoice _refundChoiceFor(std::string_view mode, double amount);
    // The extra an exchange customer pays in "cash" or "upi".
    static ExchangeSettlementChoice _receivedChoiceFor(std::string_view mode, double diff);
    // "Return: …" and "Exchange: …" joined with " | ", each only when given.
    static std::string _exchangeNote(std::string_view returnNote, std::string_view exchangeNote);
    // The snack bar after an exchange was saved.
    static std::string _exchangeSavedText(std::int64_t billNumber, double difference);
};

}  // namespace lumbrisk
