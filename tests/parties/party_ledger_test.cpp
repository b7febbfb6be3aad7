/*
 * Feeds hand-built supplier and borrower records through PartyLedger and compares the results with
 * figures worked out by hand. The entries call turns records into dated debit and credit entries,
 * and lines, tag and printRows read those entries with a flag that is true for a supplier. Figures
 * and payment history come from the same records by separate calls, so several tests check that
 * the closing balance of the ledger equals the payable or outstanding figure. For a supplier a
 * credit raises the balance, for a borrower a debit does. The last tests cover the texts made for
 * sharing.
 */
#include "parties/core/party_ledger.h"

#include <gtest/gtest.h>

#include "dashboard/core/dashboard_share_texts.h"
#include "parties/party_records.h"

namespace lumbrisk {
namespace {

using test::collection;
using test::creditBill;
using test::day;
using test::purchase;
using test::salesReturn;
using test::supplierPayment;

PartyRecords supplierRecords() {
    PartyRecords records;
    records.party = {"S", "Sharma Traders", " 98450 12345 ", "supplier"};
    BillingPurchase first = purchase("p1", day(1), 1000, 400, " INV-7 ");
    // A second item line makes the detail of p1 read 2 items, while p2 keeps the single one from
    // its builder.
    first.items.push_back(test::purchaseLine("p1-2", 2, 0));
    records.purchases = {first, purchase("p2", day(3), 600, 0)};
    // Of the 500, 300 is tied to p1, so the detail must name 200 as unallocated. The balance still
    // falls by the whole 500.
    records.supplierPayments = {supplierPayment("pay", day(2), 500, {{"p1", 300}})};
    BillingPurchaseReturn adjusted;
    adjusted.date = day(4);
    adjusted.supplierId = "S";
    adjusted.originalPurchaseId = "p2";
    adjusted.refundMode = "credit_adjustment";
    adjusted.items = {BillingPurchaseReturnItem{}};
    adjusted.items[0].quantity = 1;
    adjusted.items[0].rate = 100;
    // Copied after the item is filled in, so both returns are worth 1 x 100 and both point to p2.
    BillingPurchaseReturn cash = adjusted;
    cash.date = day(5);
    cash.refundMode = "cash";
    cash.originalInvoiceNumber = "INV-9";
    // The later return comes first, so the expected order comes out only if the entries are sorted
    // by date.
    records.purchaseReturns = {cash, adjusted};
    return records;
}

TEST(PartyLedgerTest, SupplierEntriesFiguresAndTags) {
    const PartyRecords records = supplierRecords();
    const auto entries = PartyLedger::entries(records);
    const struct {
        const char* title;
        const char* detail;
        double debit;
        double credit;
        const char* tag;
        // The side of the entry that is not zero: 1000 for the first purchase, 0 for the cash
        // refund, which has neither.
        double amount;
        // Running payable after the entry: 1000 - 400 - 500 + 600 - 100 - 0 = 600.
        double balance;
    } expected[] = {
        {"Purchase Inv INV-7", "2 items | Part credit", 0, 1000, "Purchased", 1000, 1000},
        {"Paid on purchase", "Part credit", 400, 0, "Paid", 400, 600},
        {"Supplier payment", "Cash | Allocated Rs 300.00 | Unallocated Rs 200.00", 500, 0, "Paid",
         500, 100},
        {"Purchase", "1 items | Credit", 0, 600, "Purchased", 600, 700},
        {"Purchase return", "1 items | Due adjustment", 100, 0, "Returned", 100, 600},
        // Refunded in cash: a return that moves no balance.
        {"Purchase return Inv INV-9", "1 items | Cash refund", 0, 0, "Returned", 0, 600},
    };
    // Stops the test on a wrong count, because the loop below uses one index for both lists and
    // would read past the shorter one.
    ASSERT_EQ(entries.size(), std::size(expected));
    const auto lines = PartyLedger::lines(entries, true);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].title, expected[i].title);
        EXPECT_EQ(entries[i].detail, expected[i].detail);
        EXPECT_EQ(entries[i].debit, expected[i].debit);
        EXPECT_EQ(entries[i].credit, expected[i].credit);
        const PartyLedgerTag tag = PartyLedger::tag(entries[i], true);
        EXPECT_EQ(tag.tag, expected[i].tag);
        EXPECT_EQ(tag.amount, expected[i].amount);
        EXPECT_DOUBLE_EQ(lines[i].balance, expected[i].balance);
    }
    const SupplierFigures figures = PartyLedger::supplierFigures(records);
    EXPECT_EQ(figures.totalPurchases, 1600);
    EXPECT_EQ(figures.paid, 900);
    // Returned counts both returns, 100 + 100, but only the credit adjustment lowers the payable:
    // 1600 - 900 - 100 = 600.
    EXPECT_EQ(figures.returned, 200);
    EXPECT_EQ(figures.payable, 600);
    EXPECT_DOUBLE_EQ(lines.back().balance, figures.payable);
}

TEST(PartyLedgerTest, SameTimeOrdersByKindAndANegativeSumIsCarried) {
    PartyRecords records;
    records.party.type = "supplier";
    // Paid 300 before any purchase: shown as 0, yet the next purchase fills it.
    records.supplierPayments = {supplierPayment("early", day(1), 300)};
    // The purchase and the 200 paid on it share one time, so the kind has to decide, with the
    // purchase first.
    records.purchases = {purchase("p", day(2), 1000, 200)};
    const auto lines = PartyLedger::lines(PartyLedger::entries(records), true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].entry.title, "Supplier payment");
    EXPECT_EQ(lines[0].balance, 0);
    EXPECT_EQ(lines[1].entry.kind, PartyLedgerEntry::purchase);
    // The sum carried over is -300, and -300 + 1000 gives 700. Carrying the displayed 0 instead
    // would give 1000 here and 800 on the next line.
    EXPECT_EQ(lines[1].balance, 700);
    EXPECT_EQ(lines[2].entry.kind, PartyLedgerEntry::paidOnPurchase);
    EXPECT_EQ(lines[2].balance, 500);
}

// What was paid at billing and a sales return are credit entries, so the
// ledger closes at the outstanding credit and the history agrees with it.
TEST(PartyLedgerTest, BorrowerLedgerClosesAtTheOutstanding) {
    PartyRecords records;
    records.party = {"B", "Ravi", "", "borrower"};
    // b2 is listed first but dated later, so both the ledger and the payment history must put b1
    // ahead of it. The 100.004 paid on b1 becomes 100 in its entry.
    records.creditBills = {creditBill("b2", 12, day(2), 300),
                           creditBill("b1", 11, day(1), 500, 100.004)};
    // The id with spaces around it must still find b2.
    records.salesReturns = {salesReturn("b1", day(3), 50), salesReturn(" b2 ", day(6), 400)};
    records.collections = {collection("c1", day(4), 200, "upi")};
    records.collections[0].note = "part";

    const BorrowerFigures figures = PartyLedger::borrowerFigures(records);
    // Bills are counted after what was paid at billing and after returns: b1 gives 500 - 100 - 50
    // = 350 and b2 gives 300 - 300 = 0. The 200 collected then leaves 150 outstanding.
    EXPECT_DOUBLE_EQ(figures.bills, 350);
    EXPECT_DOUBLE_EQ(figures.outstanding, 150);

    const auto lines = PartyLedger::lines(PartyLedger::entries(records), false);
    const struct {
        const char* title;
        const char* detail;
        double debit;
        double credit;
        const char* tag;
    } expected[] = {
        {"Credit bill #11", "2 items", 500, 0, "Borrowed"},
        {"Paid at billing", "Bill #11", 0, 100, "Paid"},
        {"Credit bill #12", "2 items", 300, 0, "Borrowed"},
        {"Sales return Bill #11", "1 items", 0, 50, "Returned"},
        {"Collection", "UPI | part", 0, 200, "Collected"},
        // Only what the bill still owed: 300 of a 400 return.
        {"Sales return Bill #12", "1 items", 0, 300, "Returned"},
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].entry.title, expected[i].title);
        EXPECT_EQ(lines[i].entry.detail, expected[i].detail);
        EXPECT_DOUBLE_EQ(lines[i].entry.debit, expected[i].debit);
        EXPECT_DOUBLE_EQ(lines[i].entry.credit, expected[i].credit);
        EXPECT_EQ(PartyLedger::tag(lines[i].entry, false).tag, expected[i].tag);
    }
    // The balance runs 500, 400, 700, 650, 450, 150.
    EXPECT_DOUBLE_EQ(lines.back().balance, figures.outstanding);
    EXPECT_EQ(PartyLedger::printRows(PartyLedger::entries(records), false).back().balanceText,
              "Rs 150.00 due");

    const auto history = PartyLedger::billPaymentHistory(records);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].bill.id, "b1");
    // After billing and the return b1 still owed 350, and the 200 collected goes to it. Its paid
    // figure includes the return: 100 + 50 + 200 = 350.
    EXPECT_EQ(history[0].balance, 150);
    EXPECT_EQ(history[0].paid, 350);
    ASSERT_EQ(history[0].allocations.size(), 1u);
    EXPECT_EQ(history[0].allocations[0].amount, 200);
    // The return alone closes b2, and the 300 it settled counts as paid although no money came in.
    EXPECT_EQ(history[1].balance, 0);
    EXPECT_EQ(history[1].paid, 300);
    EXPECT_EQ(history[0].balance + history[1].balance, figures.outstanding);
    EXPECT_EQ(PartyLedger::historyStatus(history[1]).tag, "Cleared");
}

// Every return on a borrower's bill keeps its line, also one that settled
// nothing of the due; its detail says what went back as money. A credit
// adjustment paid nothing back, whatever an older copy of it carries.
TEST(PartyLedgerTest, ReturnLinesSayWhatWasPaidBack) {
    PartyRecords records;
    records.party = {"B", "Ravi", "", "borrower"};
    records.creditBills = {creditBill("b1", 21, day(1), 1000, 600),
                           creditBill("b2", 22, day(2), 500), creditBill("b3", 23, day(3), 200)};
    // Adds the refund mode and the money paid back to a plain return. The credit is the total less
    // that money, so 700 - 300 = 400 and 200 - 50 - 150 = 0. In credit_adjustment mode the amounts
    // are ignored and 80.50 stays whole.
    const auto returned = [](std::string billId, Timestamp date, double total, const char* mode,
                             double cash, double upi) {
        BillingSalesReturn r = salesReturn(std::move(billId), date, total);
        r.refundMode = mode;
        r.cashRefund = cash;
        r.upiRefund = upi;
        return r;
    };
    records.salesReturns = {returned("b1", day(4), 700, "cash", 300, 0),
                            returned("b2", day(5), 200, "split", 50, 150),
                            returned("b3", day(6), 80.5, "credit_adjustment", 80.5, 0)};

    const auto entries = PartyLedger::entries(records);
    const struct {
        const char* title;
        const char* detail;
        double credit;
    } expected[] = {
        {"Sales return Bill #21", "1 items | Cash refund Rs 300.00", 400},
        {"Sales return Bill #22", "1 items | Cash refund Rs 50.00 | UPI refund Rs 150.00", 0},
        {"Sales return Bill #23", "1 items", 80.5},
    };
    // The bills and the payment on b1 produce entries too, so the returns are picked out first to
    // match the expected rows by index.
    std::vector<PartyLedgerEntry> returns;
    for (const PartyLedgerEntry& entry : entries) {
        if (entry.kind == PartyLedgerEntry::salesReturn) {
            returns.push_back(entry);
        }
    }
    ASSERT_EQ(returns.size(), std::size(expected));
    for (std::size_t i = 0; i < returns.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(returns[i].title, expected[i].title);
        EXPECT_EQ(returns[i].detail, expected[i].detail);
        EXPECT_DOUBLE_EQ(returns[i].debit, 0);
        EXPECT_DOUBLE_EQ(returns[i].credit, expected[i].credit);
        EXPECT_EQ(PartyLedger::tag(returns[i], false).tag, "Returned");
    }
    const double outstanding = PartyLedger::borrowerFigures(records).outstanding;
    // b1 owed 1000 - 600 = 400, which its return clears. b2 keeps its 500 because the 200 went
    // back as money, and b3 owes 200 - 80.50.
    EXPECT_DOUBLE_EQ(outstanding, 0 + 500 + 119.5);
    EXPECT_DOUBLE_EQ(PartyLedger::lines(entries, false).back().balance, outstanding);
}

TEST(PartyLedgerTest, PaymentHistoryAllocations) {
    PartyRecords records;
    records.creditBills = {creditBill("b1", 1, day(1), 1000), creditBill("b2", 2, day(2), 100.009)};
    // c5 stands first but has the latest date, and collections are spent by date, filling b1
    // before b2. The other four make 550.40, so b1 takes 449.60 of c5, b2 takes 100.01 and 4450.39
    // is left over.
    records.collections = {collection("c5", day(9), 5000), collection("c1", day(3), 250.40),
                           collection("c2", day(4), 100, "upi"), collection("c3", day(5), 100),
                           collection("c4", day(6), 100)};
    const auto history = PartyLedger::billPaymentHistory(records);
    ASSERT_EQ(history.size(), 2u);
    // b1 has five allocations; the text names the first three and counts the rest. Amounts are in
    // whole rupees, so 250.40 reads as 250.
    EXPECT_EQ(PartyLedger::allocationText(history[0]),
              "03 Mar 2026 Cash Rs 250, 04 Mar 2026 UPI Rs 100, 05 Mar 2026 Cash Rs 100, +2 more");
    // The excess of the last collection goes to no bill.
    EXPECT_EQ(history[0].balance, 0);
    EXPECT_EQ(history[1].balance, 0);
    // The bill of 100.009 is rounded to two decimals, so it takes 100.01 to close it.
    EXPECT_EQ(history[1].allocations.back().amount, 100.01);
    // The third value is the balance. Less than 0.01 counts as cleared, while exactly 0.01 is
    // still pending.
    EXPECT_EQ(PartyLedger::historyStatus({{}, 0, 0.009, {}}).tag, "Cleared");
    EXPECT_EQ(PartyLedger::historyStatus({{}, 0, 0.01, {}}).tag, "Pending");
}

TEST(PartyLedgerTest, LedgerShareTextListsTheLatestTwelve) {
    PartyRecords records;
    records.party = {"B", "Ravi", "  ", "borrower"};
    for (int i = 0; i < 20; ++i) {
        // Bill number and day both equal i + 1, so the latest twelve are #9 to #20 and #8 is the
        // newest one cut off.
        records.creditBills.push_back(creditBill("b" + std::to_string(i), i + 1, day(1 + i), 10.5));
    }
    const std::string text = PartyLedger::ledgerShareText(records);
    // The blank phone gives no Phone line, and 20 x 10.50 is written as Rs 210 without decimals.
    const std::string head = "LUMBRISK Borrower Ledger\nParty: Ravi\nOutstanding: Rs 210\n\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    // The balance also counts the earlier bills that are not listed: nine bills of 10.50 make
    // 94.50.
    EXPECT_NE(
        text.find("09 Mar 2026 | Credit | Credit bill #9 | 2 items | Rs 10.50 | Bal Rs 94.50\n"),
        std::string::npos);
    EXPECT_EQ(text.find("Credit bill #8 "), std::string::npos);
    // The closing sentence is 32 characters long and must end the text, with no line break after
    // it.
    EXPECT_EQ(text.substr(text.size() - 32), "Showing latest 12 of 20 entries.");
    EXPECT_EQ(PartyLedger::ledgerShareSubject(records.party, false), "Ravi ledger");

    PartyRecords empty;
    empty.party = {"S", "Sharma", "99", "supplier"};
    EXPECT_EQ(PartyLedger::ledgerShareText(empty),
              "LUMBRISK Supplier Statement\nParty: Sharma\nPhone: 99\nPayable: Rs 0\n\n"
              "No ledger entries.");
}

TEST(PartyLedgerTest, ReminderAndMoneyTexts) {
    // A name of spaces only falls back to Customer. Decimals appear only when needed, so 66.5
    // gives Rs 66.50 and 1200 gives Rs 1200.
    EXPECT_EQ(buildPaymentReminderShareText(false, {"B", "  ", "", "borrower"}, 66.5),
              "Hello Customer,\nGentle reminder: your outstanding balance is Rs 66.50. Please "
              "clear the payment when possible.\nThank you.");
    EXPECT_EQ(buildPaymentReminderShareText(true, {"S", " Sharma ", "", "supplier"}, 1200),
              "Hello Sharma,\nAs per our LUMBRISK records, payable balance is Rs 1200. Please "
              "confirm the statement.");
    EXPECT_EQ(PartyLedger::reminderShareSubject(true), "Supplier payment reminder");
    EXPECT_EQ(formatShareMoney(-3), "-Rs 3");
    // The double nearest to 2.675 lies just below it, so rounding the stored value as it is would
    // give 2.67.
    EXPECT_EQ(formatShareMoney(2.675), "Rs 2.68");
    // The sign is the amount's before rounding.
    EXPECT_EQ(formatShareMoney(-0.001), "-Rs 0");
    // Hour 9 and minute 7 must be padded to two digits.
    EXPECT_EQ(PartyLedger::printRows({{day(5, 9, 7), 0, "t", "", 0, 12.5}}, true)[0].dateText,
              "05 Mar 2026 09:07");
}

}  // namespace
}  // namespace lumbrisk
