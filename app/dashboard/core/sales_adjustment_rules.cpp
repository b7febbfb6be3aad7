/*
 * Works out what a sales return or exchange does to counter stock and to the money owed on the
 * original bill. On the stock side, addStockOf turns each line into quantities per source product;
 * the same routine decides which lines are returnable and changes the product list, so the two
 * agree. On the money side, the part of each return set against the due is subtracted from what
 * the bill still owes, and the rest of the methods shape the settlement choice and its texts.
 * Nothing is stored here: results are returned as new values.
 */
#include "dashboard/core/sales_adjustment_rules.h"

#include <algorithm>
#include <memory>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/billing_sales_return_calculator.h"

namespace lumbrisk {
namespace {

using ProductsByKey = std::unordered_map<std::string, const BillingProduct*>;

// The map points into the given products, so they must outlive it. When two products share a key,
// the later one wins.
ProductsByKey productsByKey(const RecordView<BillingProduct>& products) {
    ProductsByKey byKey;
    for (const BillingProduct& product : products) {
        byKey[SalesAdjustmentRules::_productKey(product.name, product.unit)] = &product;
    }
    return byKey;
}

// The line's product by id, else by name and unit; null when gone.
template <typename Line>
const BillingProduct* findProduct(const Line& line, const DashboardProductsById& byId,
                                  const ProductsByKey& byKey) {
    // The id comes first because it still matches after a rename; name and unit serve lines whose
    // id is no longer among the products.
    if (const auto it = byId.find(line.productId); it != byId.end()) {
        return it->second;
    }
    if (const auto it = byKey.find(SalesAdjustmentRules::_productKey(line.productName, line.unit));
        it != byKey.end()) {
        return it->second;
    }
    return nullptr;
}

// The stock one line moves, by source product, for its whole quantity.
template <typename Line>
void addStockOf(const Line& line, const DashboardProductsById& byId, const ProductsByKey& byKey,
                std::unordered_map<std::string, double>& into) {
    // Recorded deductions take precedence even when none of them is usable, because the return
    // below keeps the current product from being consulted. The line then moves the stock recorded
    // with it, whatever the product looks like now.
    if (!line.stockDeductions.empty()) {
        for (const BillingFrozenStockDeduction& d : line.stockDeductions) {
            if (!trim(d.sourceProductId).empty() && d.stockQuantityPerSaleUnit > 0) {
                // At 0.5 per sale unit, a quantity of 4 moves 2. Adding instead of assigning lets
                // several deductions and lines draw on the same source.
                into[d.sourceProductId] += d.stockQuantityPerSaleUnit * line.quantity;
            }
        }
        return;
    }
    const BillingProduct* product = findProduct(line, byId, byKey);
    if (product == nullptr) {
        return;
    }
    const StockDeduction deduction = DashboardStockUnits::_stockDeductionForSoldProduct(
        line.stockSourceProductId, byId, *product, line.quantity, line.stockDeductionPerUnit);
    // Entries without a source or an amount stay out of the map, so a line that moves no stock
    // leaves it untouched.
    if (!deduction.productId.empty() && deduction.quantity > 0) {
        into[deduction.productId] += deduction.quantity;
    }
}

}  // namespace

std::string SalesAdjustmentRules::_productKey(std::string_view name, std::string_view unit) {
    // Only the name is normalised: " Milk" with unit "kg" gives "milk|kg", while the unit "Kg"
    // would give a different key.
    return toLower(trim(name)) + "|" + std::string(unit);
}

std::vector<std::size_t> SalesAdjustmentRules::_returnableStockItemsForBill(
    const BillingBill& bill, const RecordView<BillingProduct>& products) {
    const DashboardProductsById byId = DashboardStockUnits::_productsById(products);
    const ProductsByKey byKey = productsByKey(products);
    std::vector<std::size_t> returnable;
    for (std::size_t i = 0; i < bill.items.size(); ++i) {
        // A fresh map for each line keeps the stock of one line from making the next look
        // returnable.
        std::unordered_map<std::string, double> moved;
        addStockOf(bill.items[i], byId, byKey, moved);
        if (std::any_of(moved.begin(), moved.end(), [](const auto& m) { return m.second > 0; })) {
            returnable.push_back(i);
        }
    }
    return returnable;
}

double SalesAdjustmentRules::_remainingReturnableQuantity(
    const BillingBill& bill, const std::vector<std::size_t>& returnable,
    const RecordView<BillingSalesReturn>& earlier) {
    const BillingSalesReturnCalculator calculator(bill, earlier);
    double remaining = 0;
    for (const std::size_t index : returnable) {
        // Each line is held at 0 on its own, so an excess on one does not eat into another:
        // quantities 5 and 3 with 6 and 1 returned leave 0 + 2 = 2. The indexes must come from
        // this same bill, since they address both its items and the returned quantities.
        remaining += std::max(0.0, bill.items[index].quantity - calculator.returned()[index]);
    }
    return remaining;
}

RecordList<BillingProduct> SalesAdjustmentRules::_productsAfterSalesReturn(
    const RecordList<BillingProduct>& products, const BillingSalesReturn& record) {
    const RecordView<BillingProduct> view(products);
    const DashboardProductsById byId = DashboardStockUnits::_productsById(view);
    const ProductsByKey byKey = productsByKey(view);
    // Returned and issued quantities are collected over the whole record first, so each product is
    // changed once even if several lines draw on it. A source that is not in the product list has
    // no effect.
    std::unordered_map<std::string, double> returned;
    std::unordered_map<std::string, double> issued;
    for (const BillingSalesReturnItem& line : record.items) {
        addStockOf(line, byId, byKey, returned);
    }
    for (const BillingBillItem& line : record.exchangeItems) {
        addStockOf(line, byId, byKey, issued);
    }
    RecordList<BillingProduct> out;
    out.reserve(products.size());
    for (const auto& product : products) {
        const auto r = returned.find(product->id);
        const auto s = issued.find(product->id);
        const double back = r == returned.end() ? 0 : r->second;
        const double out_ = s == issued.end() ? 0 : s->second;
        if (back > 0 || out_ > 0) {
            // The change goes into a copy because the record is shared with the old list, which
            // must keep its figures. With 10 on the counter, 2 returned and 3 issued, the copy
            // holds 9.
            auto changed = std::make_shared<BillingProduct>(*product);
            changed->counterStock = product->counterStock + back - out_;
            out.push_back(std::move(changed));
        } else {
            out.push_back(product);
        }
    }
    return out;
}

std::unordered_map<std::string, double> SalesAdjustmentRules::_salesReturnTotalByOriginalBillId(
    const RecordView<BillingSalesReturn>& returns) {
    std::unordered_map<std::string, double> totals;
    for (const BillingSalesReturn& record : returns) {
        const std::string id = trim(record.originalBillId);
        const double settled = billingSalesReturnSettlement(record).dueSettled;
        // Returns without a bill id, and those paid back entirely as money, add no entry; a bill
        // missing from the map is later read as 0.
        if (!id.empty() && settled > 0) {
            totals[id] += settled;
        }
    }
    return totals;
}

double SalesAdjustmentRules::_billOutstandingAfterReturns(
    const BillingBill& bill, const std::unordered_map<std::string, double>& totals) {
    const auto it = totals.find(bill.id);
    const double returned = it == totals.end() ? 0 : it->second;
    // A total of 1000 with 600 received and 150 set against the due leaves 250. With 900 received
    // the result would be -50 and becomes 0.
    return std::max(0.0, bill.total - billingBillReceivedAmount(bill) - returned);
}

double SalesAdjustmentRules::_refundBeyondDue(const BillingBill& bill,
                                              const std::vector<BillingSalesReturn>& earlier,
                                              double borrowerOutstanding, double returnTotal) {
    double settled = 0;
    for (const BillingSalesReturn& record : earlier) {
        // The list may hold returns of other bills, so only those naming this bill count.
        if (trim(record.originalBillId) == bill.id) {
            settled += billingSalesReturnSettlement(record).dueSettled;
        }
    }
    const double billDue = bill.total - billingBillReceivedAmount(bill) - settled;
    // The smaller of the two debts is what the return can still cancel. With 200 left on the bill,
    // 150 owed by the borrower and a return of 400, 150 cancels debt and 250 is refunded. A debt
    // below 0 counts as 0, so the whole return is then refunded.
    const double due = std::max(0.0, std::min(billDue, borrowerOutstanding));
    return std::max(0.0, r2(returnTotal - std::min(returnTotal, due)));
}

// Above 0 the customer pays extra, below 0 money goes back. Rounding also removes tiny
// floating-point remainders, which matters because _exchangeSavedText compares the difference with
// exact zero.
double SalesAdjustmentRules::_exchangeDifference(double exchangeTotal, double returnTotal) {
    return r2(exchangeTotal - returnTotal);
}

RefundChoice SalesAdjustmentRules::_refundChoiceFor(std::string_view mode, double amount) {
    if (mode == "cash") {
        return {"cash", amount, 0};
    }
    if (mode == "upi") {
        return {"upi", 0, amount};
    }
    // Other modes keep their name with both parts at 0, so a split must have its amounts filled in
    // by the caller.
    return {std::string(mode), 0, 0};
}

ExchangeSettlementChoice SalesAdjustmentRules::_receivedChoiceFor(std::string_view mode,
                                                                  double diff) {
    // The refund parts stay 0 here, and a mode other than cash or UPI leaves the received parts at
    // 0 too.
    ExchangeSettlementChoice choice;
    choice.mode = std::string(mode);
    if (mode == "cash") {
        choice.cashReceived = diff;
    } else if (mode == "upi") {
        choice.upiReceived = diff;
    }
    return choice;
}

std::string SalesAdjustmentRules::_exchangeNote(std::string_view returnNote,
                                                std::string_view exchangeNote) {
    std::vector<std::string> parts;
    // Trimming before the test drops a note made of spaces only, label included.
    if (const std::string r = trim(returnNote); !r.empty()) {
        parts.push_back("Return: " + r);
    }
    if (const std::string e = trim(exchangeNote); !e.empty()) {
        parts.push_back("Exchange: " + e);
    }
    std::string note;
    for (const std::string& part : parts) {
        // The separator is added only once something is there, so a single note stands without it.
        note += (note.empty() ? "" : " | ") + part;
    }
    return note;
}

std::string SalesAdjustmentRules::_exchangeSavedText(std::int64_t billNumber, double difference) {
    std::string text = "Exchange saved for Bill #" + std::to_string(billNumber) + ". ";
    if (difference > 0) {
        text += "Received extra Rs " + fixed(difference, 2) + ".";
    } else if (difference < 0) {
        // The sign is turned so that the text shows a positive amount: -150 reads "Returned Rs
        // 150.00."
        text += "Returned Rs " + fixed(-difference, 2) + ".";
    } else {
        text += "No extra amount difference.";
    }
    return text;
}

}  // namespace lumbrisk
