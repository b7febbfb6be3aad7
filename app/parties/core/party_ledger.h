#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_print_rows.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// Everything of one party that its details show, as the party list selects
// it: credit bills are the party's bills with status "unpaid".
struct PartyRecords {
    BillingParty party;
    std::vector<BillingBill> creditBills;
    std::vector<BillingPurchase> purchases;
    std::vector<BillingPurchaseReturn> purchaseReturns;
    std::vector<BillingCollection> collections;
    std::vector<BillingSalesReturn> salesReturns;
    std::vector<BillingSupplierPayment> supplierPayments;

    // Any type other than "supplier" is shown as a borrower.
    bool isSupplier() const { return party.type == "supplier"; }
};

// One line of a party's ledger; built when shown, never stored. `kind`
// orders entries of the same time.
struct PartyLedgerEntry {
    enum Kind : int {
        // Supplier ledger.
        purchase = 0,
        paidOnPurchase = 1,
        supplierPayment = 2,
        purchaseReturn = 3,
        // Borrower ledger. What was paid at billing and the bill's sales
        // returns are credit entries, so the closing due is the outstanding
        // credit the header and the reminder show.
        creditBill = 0,
        paidAtBilling = 1,
        salesReturn = 2,
        collection = 3,
    };

    Timestamp date;
    int kind = 0;
    std::string title;
    std::string detail;
    double debit = 0;
    double credit = 0;

    bool operator==(const PartyLedgerEntry&) const = default;
};

// An entry with the balance after it (never below 0 as shown).
struct PartyLedgerLine {
    PartyLedgerEntry entry;
    double balance = 0;
};

// The tag, amount and colour of one ledger flow tile.
struct PartyLedgerTag {
    std::string tag;
    double amount = 0;
    std::string colour;  // #RRGGBB

    bool operator==(const PartyLedgerTag&) const = default;
};

struct SupplierFigures {
    double totalPurchases = 0;
    double paid = 0;
    double returned = 0;
    double payable = 0;
};

struct BorrowerFigures {
    double bills = 0;
    double collected = 0;
    double outstanding = 0;
};

// One collection's share of one credit bill.
struct BillCollectionAllocation {
    BillingCollection collection;
    double amount = 0;
};

// A credit bill with what was paid towards it and what is left.
struct BillPaymentHistoryRow {
    BillingBill bill;
    double paid = 0;
    double balance = 0;
    std::vector<BillCollectionAllocation> allocations;
};

// The figures, ledger, payment history and their print and share texts of
// one party. Pure.
class PartyLedger {
public:
    static constexpr const char* kGreen = "#0F7B5F";
    static constexpr const char* kOrange = "#C45A1D";
    static constexpr const char* kRed = "#D8452F";

    static SupplierFigures supplierFigures(const PartyRecords& records);
    static BorrowerFigures borrowerFigures(const PartyRecords& records);
    // Payable for a supplier, outstanding credit for a borrower.
    static double balance(const PartyRecords& records);

    // What is still owed on a credit bill after what was paid at billing
    // and its sales returns, never below 0.
    static double billOutstandingAfterReturns(const BillingBill& bill,
                                              const std::vector<BillingSalesReturn>& salesReturns);

    // Oldest first: by date, then kind; entries of equal date and kind keep
    // the order they were collected in.
    static std::vector<PartyLedgerEntry> entries(const PartyRecords& records);
    // The entries with their balances, oldest first. The running sum is
    // carried unclamped; each shown balance is raised to 0.
    static std::vector<PartyLedgerLine> lines(const std::vector<PartyLedgerEntry>& entries,
                                              bool supplier);
    static PartyLedgerTag tag(const PartyLedgerEntry& entry, bool supplier);

    // The credit bills oldest first, each collection given to the oldest
    // bills still open. Bills start from what is owed after billing and
    // returns, so the balances add up to the outstanding credit.
    static std::vector<BillPaymentHistoryRow> billPaymentHistory(const PartyRecords& records);
    // "Pending" (orange) above 0.009, else "Cleared" (green).
    static PartyLedgerTag historyStatus(const BillPaymentHistoryRow& row);
    // "05 Mar 2026 UPI Rs 250, …" for the first three allocations.
    static std::string allocationText(const BillPaymentHistoryRow& row);

    static std::vector<BillingLedgerPrintRow> printRows(
        const std::vector<PartyLedgerEntry>& entries, bool supplier);
    // "Rs 12.50 payable" or "Rs 12.50 due".
    static std::string balanceText(double balance, bool supplier);
    static std::string printTitle(bool supplier);

    // Money in the text is formatShareMoney's, like every shared text.
    static std::string ledgerShareText(const PartyRecords& records);
    static std::string ledgerShareSubject(const BillingParty& party, bool supplier);
    static std::string reminderShareSubject(bool supplier);
};

}  // namespace lumbrisk
