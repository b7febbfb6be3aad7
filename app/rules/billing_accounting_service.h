#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "rules/billing_tax_service.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// One entry of the chart of accounts.
struct BillingAccount {
    std::string id;
    std::string label;
    std::string kind;  // "asset", "expense", "liability", "income" or "contraIncome"

    bool operator==(const BillingAccount&) const = default;
};

// The fixed chart of fourteen accounts.
class BillingAccountingAccounts {
public:
    static constexpr std::string_view cash = "cash";
    static constexpr std::string_view upi = "upi";
    static constexpr std::string_view accountsReceivable = "accountsReceivable";
    static constexpr std::string_view supplierAdvances = "supplierAdvances";
    static constexpr std::string_view inventoryPurchases = "inventoryPurchases";
    static constexpr std::string_view inputTaxCredit = "inputTaxCredit";
    static constexpr std::string_view operatingExpenses = "operatingExpenses";
    static constexpr std::string_view accountsPayable = "accountsPayable";
    static constexpr std::string_view waiterTipsPayable = "waiterTipsPayable";
    static constexpr std::string_view customerAdvances = "customerAdvances";
    static constexpr std::string_view outputTaxPayable = "outputTaxPayable";
    static constexpr std::string_view sales = "sales";
    static constexpr std::string_view salesReturns = "salesReturns";
    static constexpr std::string_view salesDiscounts = "salesDiscounts";

    // The chart in its fixed order.
    static const std::vector<BillingAccount>& all();
    // The chart entry of `id`; an id outside the chart gives an entry with
    // that id as its label and kind "asset".
    static BillingAccount byId(std::string_view id);
};

// One posting: exactly one of debit and credit is above zero on every line
// the builder keeps.
struct BillingLedgerLine {
    Timestamp date;
    std::string description;
    std::string accountId;
    double debit = 0;
    double credit = 0;

    bool operator==(const BillingLedgerLine&) const = default;
};

// An account's totals.
struct BillingAccountBalance {
    BillingAccount account;
    double debit = 0;
    double credit = 0;

    // The side that is larger, by how much; the other is 0.
    double debitBalance() const;
    double creditBalance() const;
    bool operator==(const BillingAccountBalance&) const = default;
};

// Sorted ledger lines and per-account totals.
class BillingAccountingSummary {
public:
    // Sorts the lines by date, then description (keeping posting order within
    // a document), and sums them per account.
    static BillingAccountingSummary fromLines(std::vector<BillingLedgerLine> lines);

    // Empty when the summary was built for its totals alone
    // (BillingAccountingService::buildTotals); lineCount() still counts them.
    const std::vector<BillingLedgerLine>& lines() const { return _lines; }
    std::size_t lineCount() const { return _lineCount; }
    // Accounts in the order they first occur in the sorted lines.
    const std::vector<BillingAccountBalance>& balances() const { return _balances; }
    // The account's balance; zero totals for an account no line touched.
    BillingAccountBalance balanceFor(std::string_view id) const;

    double totalDebit() const;
    double totalCredit() const;
    // Debits and credits agree to within less than a paisa.
    bool isBalanced() const;

private:
    friend class BillingLedgerPostings;

    std::vector<BillingLedgerLine> _lines;
    std::vector<BillingAccountBalance> _balances;
    std::size_t _lineCount = 0;
    double _totalDebit = 0;
    double _totalCredit = 0;
};

// Where a ledger's postings go: kept as lines, or, where only the totals are
// wanted, summed per account as they come (a year's ledger has about a
// million lines).
class BillingLedgerPostings {
public:
    explicit BillingLedgerPostings(bool keepLines) : _keepLines(keepLines) {}

    // One posting of rounded amounts.
    void add(std::string_view accountId, const Timestamp& date, const std::string& description,
             double debit, double credit);
    // The summary; the same totals and account order either way.
    BillingAccountingSummary finish() &&;

private:
    // An account's running totals and the sort key of its first line in
    // ledger order (date, then description; posting order breaks ties).
    struct Account {
        std::string id;
        double debit = 0;
        double credit = 0;
        Timestamp firstDate;
        std::string firstDescription;
        std::size_t firstPosting = 0;
    };

    bool _keepLines;
    std::vector<BillingLedgerLine> _lines;
    std::vector<Account> _accounts;
    std::size_t _count = 0;
    std::int64_t _debitPaise = 0;
    std::int64_t _creditPaise = 0;
};

// The documents of a ledger.
struct BillingAccountingDocuments {
    RecordView<BillingBill> bills = {};
    RecordView<BillingCollection> collections = {};
    RecordView<BillingExpense> expenses = {};
    RecordView<BillingPurchaseReturn> purchaseReturns = {};
    RecordView<BillingPurchase> purchases = {};
    RecordView<BillingSalesReturn> salesReturns = {};
    RecordView<BillingSupplierPayment> supplierPayments = {};
};

// Builds the double-entry ledger of a period from its documents.
class BillingAccountingService {
public:
    // Working value: a document's sales split for posting, two decimals.
    // (A leading underscore before a capital is reserved in C++, hence the
    // plain name.)
    struct BillAccountingTaxSplit {
        double grossSales = 0;
        double discounts = 0;
        double outputTax = 0;
    };

    static BillingAccountingSummary buildSummary(const BillingAccountingDocuments& documents);
    // The same balances, totals and line count, without keeping the lines.
    static BillingAccountingSummary buildTotals(const BillingAccountingDocuments& documents);
    static void _post(const BillingAccountingDocuments& documents, BillingLedgerPostings& lines);

    // Tax breakdown of a saved bill line: its stored snapshot, else the
    // calculation with the bill's discount.
    static BillingItemTaxBreakdown _billItemSnapshotOrTaxBreakdown(const BillingBillItem& line,
                                                                   const BillingBill& bill);
    // The same for a sales return line, taxed as a bill line with the
    // return's discount and subtotal.
    static BillingItemTaxBreakdown _salesReturnItemSnapshotOrTaxBreakdown(
        const BillingSalesReturnItem& line, const BillingSalesReturn& salesReturn);

    static BillAccountingTaxSplit _billAccountingTaxSplit(const BillingBill& bill);
    static BillAccountingTaxSplit _salesReturnAccountingTaxSplit(
        const BillingSalesReturn& salesReturn);

    static void _addBillLines(BillingLedgerPostings& lines, const BillingBill& bill);
    static void _addSalesReturnLines(BillingLedgerPostings& lines,
                                     const BillingSalesReturn& salesReturn);
    static void _addPurchaseLines(BillingLedgerPostings& lines, const BillingPurchase& purchase);
    static void _addPurchaseReturnLines(BillingLedgerPostings& lines,
                                        const BillingPurchaseReturn& purchaseReturn);
    static void _addCollectionLines(BillingLedgerPostings& lines,
                                    const BillingCollection& collection);
    static void _addExpenseLines(BillingLedgerPostings& lines, const BillingExpense& expense);
    static void _addSupplierPaymentLines(BillingLedgerPostings& lines,
                                         const BillingSupplierPayment& payment);

    // Appends a line with both amounts through r2, unless neither is above
    // zero.
    static void _addLine(BillingLedgerPostings& lines, std::string_view accountId,
                         const Timestamp& date, const std::string& description, double debit,
                         double credit);
    static void _addDebit(BillingLedgerPostings& lines, std::string_view accountId,
                          const Timestamp& date, const std::string& description, double amount);
    static void _addCredit(BillingLedgerPostings& lines, std::string_view accountId,
                           const Timestamp& date, const std::string& description, double amount);
};

}  // namespace lumbrisk
