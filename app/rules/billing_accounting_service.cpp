/*
 * Turns bills, purchases, returns, collections, expenses and supplier payments into double-entry
 * lines and sums them per account. Each kind of document has its own method, which posts through
 * _addDebit and _addCredit into one BillingLedgerPostings. That collector either keeps the lines
 * and sorts them at the end, or keeps only running totals for callers that need no lines. Both
 * ways have to give the same balances, in the same account order, so a change to sorting or
 * rounding in one belongs in the other too. Amounts are rounded to whole paise before they are
 * posted.
 */
#include "rules/billing_accounting_service.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <unordered_map>

#include "core/money.h"
#include "core/text.h"
#include "rules/billing_sales_report_entry.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

using Accounts = BillingAccountingAccounts;

// Adds one line's part of a document's tax split. `before` is the line's tax
// without any discount, `after` its tax as saved.
void addToSplit(BillingAccountingService::BillAccountingTaxSplit& split,
                const BillingItemTaxBreakdown& before, const BillingItemTaxBreakdown& after,
                std::string_view category, double taxRate, double cessRate, bool taxIncluded) {
    // A line counts as taxed only with a tax category and a rate above zero; cess alone is enough.
    const bool taxed = BillingTaxCategory::normalize(category) != BillingTaxCategory::none &&
                       taxRate + cessRate > 0;
    // With 100 taxable before the discount, 90 after it and 16.20 tax saved, the split grows by
    // 100 gross sales, 10 discount and 16.20 output tax. Sales are thus posted in full and the
    // discount shows up in its own account.
    split.grossSales += before.taxableValue;
    const double discount = before.taxableValue - after.taxableValue;
    // Saved figures can lie above the recalculated ones; such a difference is not taken as a
    // negative discount.
    if (discount > 0) {
        split.discounts += discount;
    }
    // Tax on top of a tax-excluded price is never charged, so never posted.
    if (taxed && taxIncluded) {
        // Rounded line by line, so that the sum is made of the amounts of the single lines.
        split.outputTax += r2(after.taxAmount + after.cessAmount);
    }
}

BillingAccountingService::BillAccountingTaxSplit rounded(
    const BillingAccountingService::BillAccountingTaxSplit& split) {
    // Adding doubles leaves tiny remainders, which are taken off once all lines are in.
    return {r2(split.grossSales), r2(split.discounts), r2(split.outputTax)};
}

std::string_view paymentAccount(std::string_view paymentMode) {
    // Whatever is not exactly "upi" counts as cash, an empty mode included.
    return paymentMode == "upi" ? Accounts::upi : Accounts::cash;
}

// Running totals per account in the order the accounts first occur.
struct RunningBalances {
    std::vector<BillingAccountBalance> balances;
    // Holds positions rather than pointers, because the vector moves its elements when it grows.
    std::unordered_map<std::string, std::size_t> index;

    // The reference is good only until the next call, which may add an account and move the
    // vector.
    BillingAccountBalance& of(const std::string& id) {
        const auto found = index.find(id);
        if (found != index.end()) {
            return balances[found->second];
        }
        // The size before the push is the position the new balance is about to get.
        index.emplace(id, balances.size());
        balances.push_back({Accounts::byId(id), 0, 0});
        return balances.back();
    }
};

}  // namespace

// --- BillingAccountingAccounts -------------------------------------------------

const std::vector<BillingAccount>& BillingAccountingAccounts::all() {
    // The ids are the keys that postings use. A new account needs a row here, or byId treats it as
    // an asset named after its id.
    static const std::vector<BillingAccount> chart = {
        {"cash", "Cash", "asset"},
        {"upi", "UPI / Bank", "asset"},
        {"accountsReceivable", "Borrower Receivable", "asset"},
        {"supplierAdvances", "Supplier Advance", "asset"},
        {"inventoryPurchases", "Inventory Purchases", "asset"},
        {"inputTaxCredit", "Input Tax Credit", "asset"},
        {"operatingExpenses", "Operating Expenses", "expense"},
        {"accountsPayable", "Supplier Payable", "liability"},
        {"waiterTipsPayable", "Waiter Tips Payable", "liability"},
        {"customerAdvances", "Customer Advance / Overpayment", "liability"},
        {"outputTaxPayable", "Output Tax Payable", "liability"},
        {"sales", "Sales", "income"},
        {"salesReturns", "Sales Returns", "contraIncome"},
        {"salesDiscounts", "Sales Discounts", "contraIncome"},
    };
    return chart;
}

BillingAccount BillingAccountingAccounts::byId(std::string_view id) {
    // Built once on first use. The pointers into the chart stay valid because the chart is static
    // and const.
    static const std::unordered_map<std::string, const BillingAccount*> index = [] {
        std::unordered_map<std::string, const BillingAccount*> out;
        for (const auto& account : all()) {
            out.emplace(account.id, &account);
        }
        return out;
    }();
    const auto found = index.find(std::string(id));
    if (found != index.end()) {
        return *found->second;
    }
    // An unknown id still gets an account, so its amounts stay visible in the balances and are not
    // lost.
    return {std::string(id), std::string(id), "asset"};
}

// --- BillingAccountBalance / BillingAccountingSummary ----------------------------

double BillingAccountBalance::debitBalance() const {
    // An account has its balance on one side only: with 150 debit and 200 credit this gives 0 and
    // creditBalance() gives 50. Rounding before the comparison keeps a remainder below a paisa
    // from showing as a balance.
    const double balance = r2(debit - credit);
    return balance > 0 ? balance : 0.0;
}

double BillingAccountBalance::creditBalance() const {
    const double balance = r2(credit - debit);
    return balance > 0 ? balance : 0.0;
}

// Sorts by date, then description, and adds up in that order. The order of the balances follows
// from it: an account stands where its first line stands.
BillingAccountingSummary BillingAccountingSummary::fromLines(std::vector<BillingLedgerLine> lines) {
    // Stable, so the lines of one document keep their posting order.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        if (a.date != b.date) {
            return a.date < b.date;
        }
        return compareCodeUnits(a.description, b.description) < 0;
    });
    RunningBalances running;
    for (const auto& line : lines) {
        BillingAccountBalance& balance = running.of(line.accountId);
        // Rounded at every step, as the collector without lines does it, so both ways reach the
        // same balances.
        balance.debit = r2(balance.debit + line.debit);
        balance.credit = r2(balance.credit + line.credit);
    }
    BillingAccountingSummary summary;
    double debit = 0;
    double credit = 0;
    for (const auto& line : lines) {
        debit += line.debit;
        credit += line.credit;
    }
    summary._totalDebit = r2(debit);
    summary._totalCredit = r2(credit);
    // The count is read before the lines are moved out, as it would be lost afterwards.
    summary._lineCount = lines.size();
    summary._lines = std::move(lines);
    summary._balances = std::move(running.balances);
    return summary;
}

// An account without postings gives a zero balance, so callers need no check for missing ones.
BillingAccountBalance BillingAccountingSummary::balanceFor(std::string_view id) const {
    for (const auto& balance : _balances) {
        if (balance.account.id == id) {
            return balance;
        }
    }
    return {BillingAccountingAccounts::byId(id), 0, 0};
}

double BillingAccountingSummary::totalDebit() const {
    return _totalDebit;
}

double BillingAccountingSummary::totalCredit() const {
    return _totalCredit;
}

// Looks at the totals of the whole ledger; it does not show which document a gap comes from.
bool BillingAccountingSummary::isBalanced() const {
    // The totals are whole paise; the difference of two such doubles can land
    // a hair below 0.01 (100.02 - 100.01), so it is rounded to six decimals
    // before the comparison, and a gap of one paisa is never "balanced".
    return std::abs(r6(totalDebit() - totalCredit())) < 0.01;
}

// --- BillingLedgerPostings ---------------------------------------------------------

void BillingLedgerPostings::add(std::string_view accountId, const Timestamp& date,
                                const std::string& description, double debit, double credit) {
    // The number serves two ends: it breaks ties between accounts in finish(), and the final count
    // is the number of lines, even when none are kept.
    const std::size_t posting = _count++;
    if (_keepLines) {
        // Balances and totals are left to fromLines in this mode; the running figures below stay
        // unused.
        _lines.push_back({date, description, std::string(accountId), debit, credit});
        return;
    }
    // Amounts are whole paise, so their sum is exact in paise, and running
    // totals rounded at every step do not depend on the order of the lines.
    _debitPaise += static_cast<std::int64_t>(std::llround(debit * 100.0));
    // Rounding matters here, a plain cast would cut: 0.29 * 100 is slightly below 29 as a double
    // and would become 28 paise.
    _creditPaise += static_cast<std::int64_t>(std::llround(credit * 100.0));
    // A plain search will do, as there is one entry per account and the chart is short.
    auto account = std::find_if(_accounts.begin(), _accounts.end(),
                                [&](const Account& a) { return a.id == accountId; });
    if (account == _accounts.end()) {
        // The first line seen is remembered with its date, description and number, since the
        // account's place in the result depends on the earliest line.
        _accounts.push_back({std::string(accountId), 0, 0, date, description, posting});
        account = std::prev(_accounts.end());
    } else if (date < account->firstDate ||
               (date == account->firstDate &&
                compareCodeUnits(description, account->firstDescription) < 0)) {
        // An earlier line in ledger order has turned up, as documents arrive by kind and not by
        // date. On equal date and description nothing is replaced, so the lower posting number
        // stays.
        account->firstDate = date;
        account->firstDescription = description;
        account->firstPosting = posting;
    }
    account->debit = r2(account->debit + debit);
    account->credit = r2(account->credit + credit);
}

// Uses the collector up, which is why it can be called only on an rvalue: the lines are moved out,
// not copied.
BillingAccountingSummary BillingLedgerPostings::finish() && {
    if (_keepLines) {
        return BillingAccountingSummary::fromLines(std::move(_lines));
    }
    // Accounts in the order of their first line in ledger order; the
    // earlier posting wins a tie, as the stable sort of the lines keeps it
    // first.
    std::sort(_accounts.begin(), _accounts.end(), [](const Account& a, const Account& b) {
        if (a.firstDate != b.firstDate) {
            return a.firstDate < b.firstDate;
        }
        // Must compare as fromLines does, or the two ways would list the accounts in a different
        // order.
        if (const int cmp = compareCodeUnits(a.firstDescription, b.firstDescription); cmp != 0) {
            return cmp < 0;
        }
        return a.firstPosting < b.firstPosting;
    });
    BillingAccountingSummary summary;
    for (const Account& account : _accounts) {
        summary._balances.push_back(
            {BillingAccountingAccounts::byId(account.id), account.debit, account.credit});
    }
    // Here the count is set while the list of lines stays empty, so the number of postings has to
    // be read from the count.
    summary._lineCount = _count;
    summary._totalDebit = static_cast<double>(_debitPaise) / 100.0;
    summary._totalCredit = static_cast<double>(_creditPaise) / 100.0;
    return summary;
}

// --- BillingAccountingService ----------------------------------------------------

BillingAccountingSummary BillingAccountingService::buildSummary(
    const BillingAccountingDocuments& documents) {
    // True keeps every line, for callers that show the ledger itself.
    BillingLedgerPostings lines(true);
    _post(documents, lines);
    return std::move(lines).finish();
}

BillingAccountingSummary BillingAccountingService::buildTotals(
    const BillingAccountingDocuments& documents) {
    // False drops each line once it is added up, so memory grows with the accounts and not with
    // the documents.
    BillingLedgerPostings lines(false);
    _post(documents, lines);
    return std::move(lines).finish();
}

// The order of the kinds is part of the result: lines with equal date and description stay in the
// order they are posted here. Both builders go through this method, so they see the same postings.
void BillingAccountingService::_post(const BillingAccountingDocuments& documents,
                                     BillingLedgerPostings& lines) {
    for (const auto& bill : documents.bills) {
        _addBillLines(lines, bill);
    }
    for (const auto& purchase : documents.purchases) {
        _addPurchaseLines(lines, purchase);
    }
    for (const auto& purchaseReturn : documents.purchaseReturns) {
        _addPurchaseReturnLines(lines, purchaseReturn);
    }
    for (const auto& collection : documents.collections) {
        _addCollectionLines(lines, collection);
    }
    for (const auto& expense : documents.expenses) {
        _addExpenseLines(lines, expense);
    }
    for (const auto& salesReturn : documents.salesReturns) {
        _addSalesReturnLines(lines, salesReturn);
    }
    for (const auto& payment : documents.supplierPayments) {
        _addSupplierPaymentLines(lines, payment);
    }
}

// Figures saved with the line win, so later changes in the calculation leave an old bill's ledger
// as it was. Only a line without them is calculated, with the discount and subtotal of the whole
// bill to find its share.
BillingItemTaxBreakdown BillingAccountingService::_billItemSnapshotOrTaxBreakdown(
    const BillingBillItem& line, const BillingBill& bill) {
    if (BillingTaxService::_hasSnapshot(line.taxableValue, line.taxAmount, line.cessAmount)) {
        return {r2(line.taxableValue), r2(line.taxAmount), r2(line.cessAmount)};
    }
    return BillingTaxService::calculateItemTax(line, bill.discountAmount, bill.subtotal);
}

// The same rule for returned lines. They are turned into bill items first, as the calculation
// works on those.
BillingItemTaxBreakdown BillingAccountingService::_salesReturnItemSnapshotOrTaxBreakdown(
    const BillingSalesReturnItem& line, const BillingSalesReturn& salesReturn) {
    if (BillingTaxService::_hasSnapshot(line.taxableValue, line.taxAmount, line.cessAmount)) {
        return {r2(line.taxableValue), r2(line.taxAmount), r2(line.cessAmount)};
    }
    return BillingTaxService::calculateItemTax(BillingSalesReportEntry::returnItem(line),
                                               salesReturn.discountAmount, salesReturn.subtotal);
}

BillingAccountingService::BillAccountingTaxSplit BillingAccountingService::_billAccountingTaxSplit(
    const BillingBill& bill) {
    BillAccountingTaxSplit split;
    for (const auto& line : bill.items) {
        // A discount of zero gives the line's value before any discount; the gap to `after` is the
        // line's share of the discount.
        const auto before = BillingTaxService::calculateItemTax(line, 0, bill.subtotal);
        const auto after = _billItemSnapshotOrTaxBreakdown(line, bill);
        addToSplit(split, before, after, line.taxCategory, line.taxRate, line.cessRate,
                   line.taxIncluded);
    }
    return rounded(split);
}

BillingAccountingService::BillAccountingTaxSplit
BillingAccountingService::_salesReturnAccountingTaxSplit(const BillingSalesReturn& salesReturn) {
    BillAccountingTaxSplit split;
    for (const auto& line : salesReturn.items) {
        // Also calculated without a discount, so a return takes back gross sales and discount
        // separately, just as the sale posted them.
        const auto before = BillingTaxService::calculateItemTax(
            BillingSalesReportEntry::returnItem(line), 0, salesReturn.subtotal);
        const auto after = _salesReturnItemSnapshotOrTaxBreakdown(line, salesReturn);
        addToSplit(split, before, after, line.taxCategory, line.taxRate, line.cessRate,
                   line.taxIncluded);
    }
    return rounded(split);
}

void BillingAccountingService::_addLine(BillingLedgerPostings& lines, std::string_view accountId,
                                        const Timestamp& date, const std::string& description,
                                        double debit, double credit) {
    const double d = r2(debit);
    const double c = r2(credit);
    // Amounts of zero or less leave no line; a negative one is dropped, not moved to the other
    // side. Callers rely on this and pass amounts that may be zero without a check. Written as !(d
    // > 0), the test also drops a value that is not a number.
    if (!(d > 0) && !(c > 0)) {
        return;
    }
    lines.add(accountId, date, description, d, c);
}

void BillingAccountingService::_addDebit(BillingLedgerPostings& lines, std::string_view accountId,
                                         const Timestamp& date, const std::string& description,
                                         double amount) {
    _addLine(lines, accountId, date, description, amount, 0);
}

void BillingAccountingService::_addCredit(BillingLedgerPostings& lines, std::string_view accountId,
                                          const Timestamp& date, const std::string& description,
                                          double amount) {
    _addLine(lines, accountId, date, description, 0, amount);
}

void BillingAccountingService::_addBillLines(BillingLedgerPostings& lines,
                                             const BillingBill& bill) {
    const auto split = _billAccountingTaxSplit(bill);
    const double received = r2(r2(bill.cashPaid) + r2(bill.upiPaid));
    // The tip is part of what the customer owes, but is credited to its own liability account and
    // not to sales.
    const double due = r2(r2(bill.total) + r2(bill.waiterTip));
    const std::string description = "Bill #" + std::to_string(bill.billNumber);
    const Timestamp& date = bill.createdAt;
    _addDebit(lines, Accounts::cash, date, description, r2(bill.cashPaid));
    _addDebit(lines, Accounts::upi, date, description, r2(bill.upiPaid));
    // This and the customer advance at the end are two sides of one difference: underpaid posts
    // here, overpaid there, and a bill paid exactly posts neither.
    _addDebit(lines, Accounts::accountsReceivable, date, description, maxZero(r2(due - received)));
    _addDebit(lines, Accounts::salesDiscounts, date, description, split.discounts);
    _addCredit(lines, Accounts::sales, date, description, split.grossSales);
    _addCredit(lines, Accounts::outputTaxPayable, date, description, split.outputTax);
    _addCredit(lines, Accounts::waiterTipsPayable, date, description, r2(bill.waiterTip));
    _addCredit(lines, Accounts::customerAdvances, date, description, maxZero(r2(received - due)));
}

// An exchange posts two sets of lines under different descriptions: the goods handed out as a
// sale, then the goods brought back as a return. A plain return posts only the second set.
void BillingAccountingService::_addSalesReturnLines(BillingLedgerPostings& lines,
                                                    const BillingSalesReturn& salesReturn) {
    const Timestamp& date = salesReturn.date;
    const std::string billNumber = std::to_string(salesReturn.originalBillNumber);
    if (salesReturn.isExchange()) {
        // A stand-alone bill is filled from the exchange so that the split for bills can be used
        // on it. That split reads the items, the subtotal and the discount amount.
        BillingBill exchange;
        exchange.id = salesReturn.id;
        exchange.billNumber = salesReturn.originalBillNumber;
        exchange.createdAt = salesReturn.date;
        exchange.items = salesReturn.exchangeItems;
        exchange.subtotal = salesReturn.exchangeSubtotal;
        exchange.discountType = "amount";
        exchange.discountValue = salesReturn.exchangeDiscountAmount;
        exchange.discountAmount = salesReturn.exchangeDiscountAmount;
        exchange.total = salesReturn.exchangeTotal;
        exchange.waiterTip = 0;
        exchange.status = "paid";
        // Stays zero because the money received is posted from the return itself further down.
        exchange.cashPaid = 0;
        exchange.upiPaid = 0;
        const auto split = _billAccountingTaxSplit(exchange);
        const std::string description = "Exchange Bill #" + billNumber;
        _addCredit(lines, Accounts::sales, date, description, split.grossSales);
        _addCredit(lines, Accounts::outputTaxPayable, date, description, split.outputTax);
        _addDebit(lines, Accounts::salesDiscounts, date, description, split.discounts);
        _addDebit(lines, Accounts::cash, date, description, salesReturn.cashReceived);
        _addDebit(lines, Accounts::upi, date, description, salesReturn.upiReceived);
    }
    // The return mirrors a sale: returned sales and output tax are debited and the discount is
    // credited back. With 100 gross, 10 discount and 16.20 tax, 106.20 is left to be settled.
    const auto split = _salesReturnAccountingTaxSplit(salesReturn);
    const std::string description = "Return Bill #" + billNumber;
    _addDebit(lines, Accounts::salesReturns, date, description, split.grossSales);
    _addDebit(lines, Accounts::outputTaxPayable, date, description, split.outputTax);
    _addCredit(lines, Accounts::salesDiscounts, date, description, split.discounts);
    // Splits what the customer gets back into cash, UPI and a part set against an open due. Only
    // that last part lowers the receivable.
    const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(salesReturn);
    _addCredit(lines, Accounts::cash, date, description, r2(settlement.cashRefund));
    _addCredit(lines, Accounts::upi, date, description, r2(settlement.upiRefund));
    _addCredit(lines, Accounts::accountsReceivable, date, description, r2(settlement.dueSettled));
}

void BillingAccountingService::_addPurchaseLines(BillingLedgerPostings& lines,
                                                 const BillingPurchase& purchase) {
    const std::string invoice = trim(purchase.invoiceNumber);
    // A blank invoice number is replaced by the purchase id, so the line can still be traced.
    const std::string description = "Purchase " + (invoice.empty() ? purchase.id : invoice);
    const Timestamp& date = purchase.date;
    const double total = r2(purchase.total());
    const double paid = r2(purchase.paidAmount);
    _addDebit(lines, Accounts::inventoryPurchases, date, description, r2(purchase.inventoryCost()));
    _addDebit(lines, Accounts::inputTaxCredit, date, description, r2(purchase.inputTaxAmount()));
    // With a total of 500 and 600 paid, 100 becomes an advance to the supplier; with 300 paid, 200
    // is credited to the payable below. At most one of the two is posted.
    _addDebit(lines, Accounts::supplierAdvances, date, description, maxZero(r2(paid - total)));
    _addCredit(lines, paymentAccount(purchase.paymentMode), date, description, paid);
    _addCredit(lines, Accounts::accountsPayable, date, description, maxZero(r2(total - paid)));
}

void BillingAccountingService::_addPurchaseReturnLines(
    BillingLedgerPostings& lines, const BillingPurchaseReturn& purchaseReturn) {
    const std::string invoice = trim(purchaseReturn.originalInvoiceNumber);
    const std::string description =
        "Purchase return " + (invoice.empty() ? purchaseReturn.id : invoice);
    const Timestamp& date = purchaseReturn.date;
    _addDebit(lines, Accounts::cash, date, description, r2(purchaseReturn.cashRefund));
    _addDebit(lines, Accounts::upi, date, description, r2(purchaseReturn.upiRefund));
    // The payable goes down only when the refund is set against what is owed. In other modes the
    // zero makes _addLine skip the entry, and the refund shows in cash or UPI.
    _addDebit(lines, Accounts::accountsPayable, date, description,
              purchaseReturn.refundMode == "credit_adjustment" ? r2(purchaseReturn.total()) : 0.0);
    // Stock and input tax credit are taken back in the same two parts in which a purchase posts
    // them.
    _addCredit(lines, Accounts::inventoryPurchases, date, description,
               r2(purchaseReturn.inventoryCost()));
    _addCredit(lines, Accounts::inputTaxCredit, date, description,
               r2(purchaseReturn.inputTaxAmount()));
}

void BillingAccountingService::_addCollectionLines(BillingLedgerPostings& lines,
                                                   const BillingCollection& collection) {
    // Collections pay off earlier credit, so they lower the receivable and leave sales alone,
    // which were posted with the bill.
    const std::string description = "Collection " + collection.id;
    _addDebit(lines, paymentAccount(collection.paymentMode), collection.date, description,
              collection.amount);
    _addCredit(lines, Accounts::accountsReceivable, collection.date, description,
               collection.amount);
}

void BillingAccountingService::_addExpenseLines(BillingLedgerPostings& lines,
                                                const BillingExpense& expense) {
    // The first text that is not blank wins: title, category, then the id. It is also a sort key,
    // so it decides the order among lines of the same date.
    std::string description = trim(expense.title);
    if (description.empty()) {
        description = trim(expense.category);
    }
    if (description.empty()) {
        description = "Expense " + expense.id;
    }
    _addDebit(lines, Accounts::operatingExpenses, expense.date, description, expense.amount);
    _addCredit(lines, paymentAccount(expense.paymentMode), expense.date, description,
               expense.amount);
}

void BillingAccountingService::_addSupplierPaymentLines(BillingLedgerPostings& lines,
                                                        const BillingSupplierPayment& payment) {
    // Paying a supplier lowers the payable that a purchase left open. No expense is posted, as the
    // cost went to inventory with the purchase.
    const std::string description = "Supplier payment " + payment.id;
    _addDebit(lines, Accounts::accountsPayable, payment.date, description, payment.amount);
    _addCredit(lines, paymentAccount(payment.paymentMode), payment.date, description,
               payment.amount);
}

}  // namespace lumbrisk
