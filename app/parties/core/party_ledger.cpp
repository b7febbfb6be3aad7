/*
 * Works out what a supplier is owed or a borrower owes, and lays the same records out as a dated
 * statement. `entries` turns records into sorted debit and credit entries, `lines` adds the
 * running balance, and printRows and ledgerShareText put those into words. A supplier's balance
 * grows with credits, a borrower's with debits. The headline balance comes from the figures
 * functions and not from the entries, so a change to one has to be matched in the other. No
 * function filters by party: the records are taken to be one party's already.
 */
#include "parties/core/party_ledger.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/billing_dashboard_index.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_record_rules.h"
#include "dashboard/core/dashboard_share_texts.h"

namespace lumbrisk {
namespace {

// The closing line of ledgerShareText spells this number out as text, so the two have to change
// together.
constexpr std::size_t kSharedEntries = 12;
// allocationText names this many collections and counts the rest as "more".
constexpr std::size_t kListedAllocations = 3;

std::string money2(double value) {
    return fixed(value, 2);
}

// Tells a return from a payment by its title, so tag and ledgerShareText depend on the wording
// that `entries` gives a purchase return. Renaming that title without the word "return" would
// label credited returns as paid.
bool containsReturn(const std::string& title) {
    return toLower(title).find("return") != std::string::npos;
}

std::string itemsText(std::size_t count) {
    return std::to_string(count) + " items";
}

// "2 items", then what went back as money: " | Cash refund Rs 300.00",
// " | UPI refund Rs 50.00".
std::string returnDetail(std::size_t count, const BillingSalesReturnSettlement& settlement) {
    // The refund parts appear only when above 0, so a return settled wholly against the due shows
    // just its item count.
    std::string detail = itemsText(count);
    if (settlement.cashRefund > 0) {
        detail += " | Cash refund Rs " + money2(settlement.cashRefund);
    }
    if (settlement.upiRefund > 0) {
        detail += " | UPI refund Rs " + money2(settlement.upiRefund);
    }
    return detail;
}

// A credit bill's sales returns, oldest first; those the figures leave out
// (no total above 0) are left out here too.
std::vector<const BillingSalesReturn*> returnsOf(const BillingBill& bill,
                                                 const std::vector<BillingSalesReturn>& returns) {
    // Holds pointers into `returns`, valid only while that list is alive and unchanged.
    std::vector<const BillingSalesReturn*> result;
    for (const BillingSalesReturn& salesReturn : returns) {
        // Only the return's bill id is trimmed; the bill's own id has to match as stored.
        if (trim(salesReturn.originalBillId) == bill.id && salesReturn.total > 0) {
            result.push_back(&salesReturn);
        }
    }
    // Stable, so returns of the same date keep their record order.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto* a, const auto* b) { return a->date < b->date; });
    return result;
}

}  // namespace

// With dues of 800 after 200 was paid at purchase, a later payment of 300 and a credited return of
// 100, paid is 500, returned is 100 and payable is 400.
SupplierFigures PartyLedger::supplierFigures(const PartyRecords& records) {
    SupplierFigures figures;
    double dues = 0;
    for (const BillingPurchase& purchase : records.purchases) {
        figures.totalPurchases += purchase.total();
        figures.paid += purchase.paidAmount;
        // The due is taken as already reduced by what was paid at purchase, so further down only
        // the later payments are subtracted from it.
        dues += purchase.dueAmount();
    }
    double payments = 0;
    for (const BillingSupplierPayment& payment : records.supplierPayments) {
        payments += payment.amount;
    }
    figures.paid += payments;
    double credited = 0;
    for (const BillingPurchaseReturn& purchaseReturn : records.purchaseReturns) {
        figures.returned += purchaseReturn.total();
        // A return refunded in cash or UPI counts as returned but leaves the payable alone, since
        // the money came back instead of being set against the dues.
        if (purchaseReturn.refundMode == "credit_adjustment") {
            credited += purchaseReturn.total();
        }
    }
    // Held at 0, so an overpaid supplier shows nothing payable and not a negative amount.
    figures.payable = maxZero(dues - payments - credited);
    return figures;
}

// Counts only the part of a return that was set against the due, not what was paid back. A bill of
// 1000 with 200 received and 300 settled by returns leaves 500. Collections are not looked at;
// billPaymentHistory spreads those afterwards.
double PartyLedger::billOutstandingAfterReturns(const BillingBill& bill,
                                                const std::vector<BillingSalesReturn>& returns) {
    double returned = 0;
    for (const BillingSalesReturn* salesReturn : returnsOf(bill, returns)) {
        returned += billingSalesReturnSettlement(*salesReturn).dueSettled;
    }
    return maxZero(bill.total - billingBillReceivedAmount(bill) - returned);
}

BorrowerFigures PartyLedger::borrowerFigures(const PartyRecords& records) {
    BorrowerFigures figures;
    // Gathered once by bill id, so the loop below needs no search through the returns for each
    // bill. A bill without returns reads as 0.
    const BillingAmountsById returnsByBill =
        BillingDashboardIndex::_salesReturnTotalByOriginalBillId(records.salesReturns);
    for (const BillingBill& bill : records.creditBills) {
        // Held at 0 per bill, so a bill settled beyond its total cannot lower what the other bills
        // add.
        figures.bills += maxZero(bill.total - billingBillReceivedAmount(bill) -
                                 returnsByBill.valueOr(bill.id, 0.0));
    }
    for (const BillingCollection& collection : records.collections) {
        figures.collected += collection.amount;
    }
    // `bills` is already net of receipts and returns, and collections come off the sum, not off
    // single bills: bills of 500 and 300 with 600 collected leave 200.
    figures.outstanding = maxZero(figures.bills - figures.collected);
    return figures;
}

double PartyLedger::balance(const PartyRecords& records) {
    return records.isSupplier() ? supplierFigures(records).payable
                                : borrowerFigures(records).outstanding;
}

// Each entry gives its debit before its credit. For a supplier, purchases are credits and whatever
// lowers the payable is a debit; for a borrower, bills are debits and the rest are credits.
// `lines` and `tag` rely on these sides.
std::vector<PartyLedgerEntry> PartyLedger::entries(const PartyRecords& records) {
    std::vector<PartyLedgerEntry> result;
    if (records.isSupplier()) {
        for (const BillingPurchase& purchase : records.purchases) {
            const std::string invoice = trim(purchase.invoiceNumber);
            const std::string label = DashboardRecordRules::_purchasePaymentLabel(purchase);
            result.push_back({purchase.date, PartyLedgerEntry::purchase,
                              invoice.empty() ? "Purchase" : "Purchase Inv " + invoice,
                              std::to_string(purchase.items.size()) + " items | " + label, 0,
                              purchase.total()});
            // The purchase is entered at its full total, so what was paid with it needs a line of
            // its own: 1000 with 200 paid gives a credit of 1000 and a debit of 200, moving the
            // balance by 800.
            if (purchase.paidAmount > 0) {
                result.push_back({purchase.date, PartyLedgerEntry::paidOnPurchase,
                                  "Paid on purchase", label, purchase.paidAmount, 0});
            }
        }
        for (const BillingSupplierPayment& payment : records.supplierPayments) {
            double allocated = 0;
            for (const auto& allocation : payment.invoiceAllocations) {
                allocated += allocation.second;
            }
            // Held at 0, and the allocated figure is derived from it so that the two add up to the
            // payment. Allocations of 600 on a payment of 500 show as 500 allocated and 0
            // unallocated. The debit is the whole payment either way.
            const double unallocated = maxZero(payment.amount - allocated);
            std::string detail = DashboardFormats::_collectionModeLabel(payment.paymentMode) +
                                 " | Allocated Rs " + money2(payment.amount - unallocated) +
                                 " | Unallocated Rs " + money2(unallocated);
            if (!payment.note.empty()) {
                detail += " | " + payment.note;
            }
            result.push_back({payment.date, PartyLedgerEntry::supplierPayment, "Supplier payment",
                              std::move(detail), payment.amount, 0});
        }
        for (const BillingPurchaseReturn& purchaseReturn : records.purchaseReturns) {
            const std::string invoice = trim(purchaseReturn.originalInvoiceNumber);
            // A refund in cash or UPI gets 0 on both sides: the line stays visible but moves no
            // balance, in step with supplierFigures.
            result.push_back(
                {purchaseReturn.date, PartyLedgerEntry::purchaseReturn,
                 invoice.empty() ? "Purchase return" : "Purchase return Inv " + invoice,
                 std::to_string(purchaseReturn.items.size()) + " items | " +
                     DashboardFormats::_purchaseReturnRefundLabel(purchaseReturn),
                 purchaseReturn.refundMode == "credit_adjustment" ? purchaseReturn.total() : 0, 0});
        }
    } else {
        for (const BillingBill& bill : records.creditBills) {
            const std::string number = std::to_string(bill.billNumber);
            result.push_back({bill.createdAt, PartyLedgerEntry::creditBill,
                              "Credit bill #" + number, itemsText(bill.items.size()), bill.total,
                              0});
            // The bill's credit side, each part held to what the bill still
            // owes, so the bill adds exactly its outstanding to the balance.
            double owed = maxZero(bill.total);
            // Money received beyond the total is cut off: 1200 received on a bill of 1000 is
            // entered as 1000. The full amount would push the balance below what borrowerFigures
            // counts for the bill.
            const double paid = std::min(billingBillReceivedAmount(bill), owed);
            if (paid > 0) {
                result.push_back({bill.createdAt, PartyLedgerEntry::paidAtBilling,
                                  "Paid at billing", "Bill #" + number, 0, paid});
                owed -= paid;
            }
            // Every return keeps its line, also one that settled nothing
            // of the due: what was paid back is said in its detail.
            for (const BillingSalesReturn* salesReturn : returnsOf(bill, records.salesReturns)) {
                const BillingSalesReturnSettlement settlement =
                    billingSalesReturnSettlement(*salesReturn);
                // On a bill of 1000 with 200 paid, a return that settled 900 is entered as 800,
                // and a later return as 0. Because returns come oldest first, the earlier ones use
                // up the due. The lower bound keeps a negative settlement from adding to the debt.
                const double taken = std::max(0.0, std::min(settlement.dueSettled, owed));
                owed -= taken;
                result.push_back({salesReturn->date, PartyLedgerEntry::salesReturn,
                                  "Sales return Bill #" + number,
                                  returnDetail(salesReturn->items.size(), settlement), 0, taken});
            }
        }
        // Entered in full and not tied to a bill, as borrowerFigures also takes collections off
        // the sum.
        for (const BillingCollection& collection : records.collections) {
            std::string detail = DashboardFormats::_collectionModeLabel(collection.paymentMode);
            if (!collection.note.empty()) {
                detail += " | " + collection.note;
            }
            result.push_back({collection.date, PartyLedgerEntry::collection, "Collection",
                              std::move(detail), 0, collection.amount});
        }
    }
    // Entries of equal date follow the numeric order of their kind, so reordering those
    // enumerators changes the statement. This matters because a payment made with a purchase or
    // bill carries the same date as that purchase or bill.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        if (a.date != b.date) {
            return a.date < b.date;
        }
        return a.kind < b.kind;
    });
    return result;
}

std::vector<PartyLedgerLine> PartyLedger::lines(const std::vector<PartyLedgerEntry>& entries,
                                                bool supplier) {
    std::vector<PartyLedgerLine> result;
    result.reserve(entries.size());
    double running = 0;
    for (const PartyLedgerEntry& entry : entries) {
        // The sum itself may go below 0; only the shown balance is held at 0. A supplier paid 100
        // in advance and then billed 300 shows 0 and then 200. Holding the sum at 0 would lose the
        // advance and show 300. The entries must already be in date order.
        running += supplier ? entry.credit - entry.debit : entry.debit - entry.credit;
        result.push_back({entry, maxZero(running)});
    }
    return result;
}

PartyLedgerTag PartyLedger::tag(const PartyLedgerEntry& entry, bool supplier) {
    if (supplier) {
        if (entry.debit > 0) {
            // Both payments and credited returns are debits here, so the title decides which word
            // is used.
            return {containsReturn(entry.title) ? "Returned" : "Paid", entry.debit, kGreen};
        }
        // A return refunded in cash or UPI moves no balance: still a return.
        if (entry.kind == PartyLedgerEntry::purchaseReturn) {
            return {"Returned", 0, kGreen};
        }
        return {"Purchased", entry.credit, kOrange};
    }
    // Among a borrower's entries only credit bills carry a debit, so the amount alone identifies
    // them and the kind matters just for credits.
    if (entry.debit > 0) {
        return {"Borrowed", entry.debit, kRed};
    }
    switch (entry.kind) {
        case PartyLedgerEntry::paidAtBilling:
            return {"Paid", entry.credit, kGreen};
        case PartyLedgerEntry::salesReturn:
            return {"Returned", entry.credit, kGreen};
        default:
            return {"Collected", entry.credit, kGreen};
    }
}

// Spreads the collections over the bills, oldest first on both sides, whatever bill the borrower
// had in mind. Bills of 500 and 300 with one collection of 600 give 500 to the first and 100 to
// the second, which keeps a balance of 200.
std::vector<BillPaymentHistoryRow> PartyLedger::billPaymentHistory(const PartyRecords& records) {
    std::vector<BillPaymentHistoryRow> rows;
    // Runs parallel to `rows`: the same index means the same bill, so both are filled in one loop
    // and must not be sorted afterwards.
    std::vector<double> remaining;
    std::vector<const BillingBill*> bills;
    for (const BillingBill& bill : records.creditBills) {
        bills.push_back(&bill);
    }
    std::stable_sort(bills.begin(), bills.end(),
                     [](const auto* a, const auto* b) { return a->createdAt < b->createdAt; });
    for (const BillingBill* bill : bills) {
        rows.push_back({*bill, 0, 0, {}});
        // Starts from what receipts at billing and returns left open, so the loop below has only
        // collections to spread.
        remaining.push_back(r2(billOutstandingAfterReturns(*bill, records.salesReturns)));
    }
    std::vector<const BillingCollection*> collections;
    for (const BillingCollection& collection : records.collections) {
        collections.push_back(&collection);
    }
    std::stable_sort(collections.begin(), collections.end(),
                     [](const auto* a, const auto* b) { return a->date < b->date; });
    for (const BillingCollection* collection : collections) {
        double left = r2(collection->amount);
        if (!(left > 0)) {
            continue;
        }
        // Stops when the collection is used up. What is left after the last bill appears in no
        // row.
        for (std::size_t i = 0; i < rows.size() && left > 0; ++i) {
            if (!(remaining[i] > 0)) {
                continue;
            }
            const double share = r2(std::min(left, remaining[i]));
            if (!(share > 0)) {
                continue;
            }
            rows[i].allocations.push_back({*collection, share});
            // Rounded after every step, as 0.3 - 0.1 is slightly below 0.2 in doubles. Such traces
            // would build up and upset the tests against 0.
            remaining[i] = r2(remaining[i] - share);
            left = r2(left - share);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double total = rows[i].bill.total;
        // Everything that is no longer open counts as paid, returns included: a bill of 1000 with
        // 200 received, 300 returned against the due and 100 collected shows 600 paid and 400
        // open. The upper bound is itself held at 0, because `std::clamp` is undefined when the
        // upper bound is below the lower.
        rows[i].paid = std::clamp(r2(total - maxZero(remaining[i])), 0.0, std::max(0.0, total));
        rows[i].balance = r2(maxZero(remaining[i]));
    }
    return rows;
}

PartyLedgerTag PartyLedger::historyStatus(const BillPaymentHistoryRow& row) {
    // The balance has two decimals, so the smallest open amount, 0.01, is still pending, and
    // anything below the threshold is in effect 0.
    return row.balance > 0.009 ? PartyLedgerTag{"Pending", row.balance, kOrange}
                               : PartyLedgerTag{"Cleared", row.balance, kGreen};
}

// Five allocations give the first three followed by ", +2 more"; none gives an empty text. Amounts
// are shown in whole rupees.
std::string PartyLedger::allocationText(const BillPaymentHistoryRow& row) {
    std::string text;
    const std::size_t listed = std::min(row.allocations.size(), kListedAllocations);
    for (std::size_t i = 0; i < listed; ++i) {
        const BillCollectionAllocation& allocation = row.allocations[i];
        if (i > 0) {
            text += ", ";
        }
        text += DashboardFormats::_formatDateOnly(allocation.collection.date) + " " +
                DashboardFormats::_collectionModeLabel(allocation.collection.paymentMode) + " Rs " +
                fixed(allocation.amount, 0);
    }
    if (row.allocations.size() > kListedAllocations) {
        text += ", +" + std::to_string(row.allocations.size() - kListedAllocations) + " more";
    }
    return text;
}

std::string PartyLedger::balanceText(double balance, bool supplier) {
    return "Rs " + money2(balance) + (supplier ? " payable" : " due");
}

std::string PartyLedger::printTitle(bool supplier) {
    return supplier ? "Supplier Statement" : "Borrower Ledger";
}

// Prints every entry passed in, unlike ledgerShareText, which keeps only the latest. The entries
// have to be sorted already, since the balances are summed in the given order.
std::vector<BillingLedgerPrintRow> PartyLedger::printRows(
    const std::vector<PartyLedgerEntry>& entries, bool supplier) {
    std::vector<BillingLedgerPrintRow> rows;
    for (const PartyLedgerLine& line : lines(entries, supplier)) {
        const PartyLedgerEntry& entry = line.entry;
        rows.push_back({DashboardFormats::_formatDateOnly(entry.date) + " " +
                            DashboardFormats::_formatTimeOnly(entry.date),
                        entry.title, entry.detail, entry.debit, entry.credit,
                        balanceText(line.balance, supplier)});
    }
    return rows;
}

std::string PartyLedger::ledgerShareText(const PartyRecords& records) {
    const bool supplier = records.isSupplier();
    const std::vector<PartyLedgerEntry> all = entries(records);
    std::string text = std::string("LUMBRISK ") + printTitle(supplier) + "\n";
    text += "Party: " + records.party.name + "\n";
    if (!trim(records.party.phone).empty()) {
        text += "Phone: " + records.party.phone + "\n";
    }
    // Taken from the figures and not from the last line, so it is there even when no entry exists.
    text += std::string(supplier ? "Payable" : "Outstanding") + ": " +
            formatShareMoney(balance(records)) + "\n\n";
    if (all.empty()) {
        text += "No ledger entries.";
        return trim(text);
    }
    // Balances are computed over all entries before the list is cut, so the first line shown
    // already includes the earlier ones.
    const std::vector<PartyLedgerLine> withBalances = lines(all, supplier);
    // With 15 entries this starts at index 3 and shows the last 12; with 12 or fewer it starts at
    // 0.
    const std::size_t first =
        withBalances.size() > kSharedEntries ? withBalances.size() - kSharedEntries : 0;
    for (std::size_t i = first; i < withBalances.size(); ++i) {
        const PartyLedgerEntry& entry = withBalances[i].entry;
        std::string word;
        if (supplier) {
            // Makes the same distinctions as the supplier side of `tag` but with its own words, so
            // a new kind of entry needs handling in both places. The second "Return" is for
            // refunds that carry no debit.
            word = entry.debit > 0 ? (containsReturn(entry.title) ? "Return" : "Paid")
                   : entry.kind == PartyLedgerEntry::purchaseReturn ? "Return"
                                                                    : "Purchase";
        } else {
            word = entry.debit > 0                                 ? "Credit"
                   : entry.kind == PartyLedgerEntry::paidAtBilling ? "Paid"
                   : entry.kind == PartyLedgerEntry::salesReturn   ? "Return"
                                                                   : "Collected";
        }
        text += DashboardFormats::_formatDateOnly(entry.date) + " | " + word + " | " + entry.title;
        if (!trim(entry.detail).empty()) {
            text += " | " + entry.detail;
        }
        // An entry has at most one side above 0, so this picks the one that moved. A refunded
        // purchase return shows a zero amount, and its detail tells how it was refunded.
        text += " | " + formatShareMoney(entry.debit > 0 ? entry.debit : entry.credit) + " | Bal " +
                formatShareMoney(withBalances[i].balance) + "\n";
    }
    if (withBalances.size() > kSharedEntries) {
        text += "Showing latest 12 of " + std::to_string(withBalances.size()) + " entries.";
    }
    // Removes the line break left after the last entry when no closing line follows.
    return trim(text);
}

std::string PartyLedger::ledgerShareSubject(const BillingParty& party, bool supplier) {
    return party.name + (supplier ? " statement" : " ledger");
}

std::string PartyLedger::reminderShareSubject(bool supplier) {
    return supplier ? "Supplier payment reminder" : "Payment reminder";
}

}  // namespace lumbrisk
