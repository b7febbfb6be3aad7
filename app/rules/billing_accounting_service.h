#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "rules/billing_tax_service.h"
#include "rules/record_view.h"
#include "store/billing_bill.h"
#include "store/billing_party.h"
#include "store/billing_purchase.h"
#include "store/billing_sales_return.h"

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

    const std::vector<BillingLedgerLine>& lines() const { return _lines; }
    // Accounts in the order they first occur in the sorted lines.
    const std::vector<BillingAccountBalance>& balances() const { return _balances; }
    // The account's balance; zero totals for an account no line touched.
    BillingAccountBalance balanceFor(std::string_view id) const;

    double totalDebit() const;
    double totalCredit() const;
    // Debits and credits agree to within less than a paisa.
    bool isBalanced() const;

private:
    std::vector<BillingLedgerLine> _lines;
    std::vector<BillingAccountBalance> _balances;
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

    static void _addBillLines(std::vector<BillingLedgerLine>& lines, const BillingBill& bill);
    static void _addSalesReturnLines(std::vector<BillingLedgerLine>& lines,
                                     const BillingSalesReturn& salesReturn);
    static void _addPurchaseLines(std::vector<BillingLedgerLine>& lines,
                                  const BillingPurchase& purchase);
    static void _addPurchaseReturnLines(std::vector<BillingLedgerLine>& lines,
                                        const BillingPurchaseReturn& purchaseReturn);
    static void _addCollectionLines(std::vector<BillingLedgerLine>& lines,
                                    const BillingCollection& collection);
    static void _addExpenseLines(std::vector<BillingLedgerLine>& lines,
                                 const BillingExpense& expense);
    static void _addSupplierPaymentLines(std::vector<BillingLedgerLine>& lines,
                                         const BillingSupplierPayment& payment);

    // Appends a line with both amounts through r2, unless neither is above
    // zero.
    static void _addLine(std::vector<BillingLedgerLine>& lines, std::string_view accountId,
                         const Timestamp& date, const std::string& description, double debit,
                         double credit);
    static void _addDebit(std::vector<BillingLedgerLine>& lines, std::string_view accountId,
                          const Timestamp& date, const std::string& description, double amount);
    static void _addCredit(std::vector<BillingLedgerLine>& lines, std::string_view accountId,
                           const Timestamp& date, const std::string& description, double amount);
};

}  // namespace lumbrisk
