/*
 * Checks how billing documents turn into double-entry ledger lines, with the expected accounts and
 * amounts worked out by hand. Small builders make bills, purchases and returns; buildSummary turns
 * them into lines, and the table test reduces those lines to plain tuples before comparing them in
 * order. A large randomized set then goes through both buildSummary and buildTotals, which have to
 * agree on balances, totals and line count. The last tests pass lines straight to fromLines to pin
 * down sorting, rounding of running totals and the limits of isBalanced. Amounts are compared with
 * exact equality, so a stray binary fraction in a result is enough to fail a test.
 */
#include "rules/billing_accounting_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>
#include <vector>

#include "rules_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::purchaseLine;
using test::saleLine;
using test::withSnapshot;

using Posting = std::tuple<std::string, double, double>;  // account, debit, credit

// Drops the date and description and keeps the ledger's line order, so a comparison with the
// expected list also checks the order in which a document posts its accounts.
std::vector<Posting> postings(const BillingAccountingSummary& summary) {
    std::vector<Posting> out;
    for (const auto& line : summary.lines()) {
        out.emplace_back(line.accountId, line.debit, line.credit);
    }
    return out;
}

// The payments are set after the bill is built and are not checked against its total. That lets a
// caller make an underpaid or overpaid bill on purpose. The bill number 5 is what later shows up
// as "Bill #5" in the descriptions.
BillingBill paidBill(std::vector<BillingBillItem> items, double discount, double cash,
                     double upi = 0, double tip = 0) {
    auto b = bill("b1", 5, std::move(items), discount);
    b.cashPaid = cash;
    b.upiPaid = upi;
    b.waiterTip = tip;
    return b;
}

// A purchase that costs 1180: 1000 taxable plus 180 GST on top. The paid amount is independent of
// that, so 500 leaves 680 owed and 1300 is 120 too much.
BillingPurchase accountingPurchase(double paid, std::string mode, std::string invoice = "INV-1") {
    BillingPurchase p;
    p.id = "pu1";
    p.invoiceNumber = std::move(invoice);
    // The lambda is called on the spot, so the line can be completed with its stored tax figures
    // before it goes into the initializer list.
    p.items = {[] {
        auto line = purchaseLine(1, 1000, "gst", 18, 0, false);
        line.taxableValue = 1000;
        line.taxAmount = 180;
        return line;
    }()};
    p.paymentMode = std::move(mode);
    p.paidAmount = paid;
    return p;
}

// Stores the amounts as given, without working any of them out. For a consistent line, taxable
// plus tax equals gross minus discount, as in 90 + 16.2 = 118 - 11.8. The quantity is 1, which is
// why the rate equals the gross amount.
BillingSalesReturnItem returnedLine(double taxable, double tax, double gross, double discount) {
    BillingSalesReturnItem item;
    item.originalLineIndex = 0;
    item.productId = "p1";
    item.quantity = 1;
    item.rate = gross;
    item.allocatedGrossAmount = gross;
    item.allocatedDiscountAmount = discount;
    item.taxCategory = "gst";
    item.taxRate = 18;
    item.taxableValue = taxable;
    item.taxAmount = tax;
    return item;
}

// One row of the postings table. The documents are built inside a function, so this happens while
// the row's name is on the trace and a failure or exception can be tied to its row.
struct LedgerCase {
    const char* name;
    std::function<BillingAccountingSummary()> build;
    std::vector<Posting> expected;
};

// The postings of one plain return of goods worth 118 (GST 18 included).
BillingAccountingSummary returnOf118(const char* refundMode, double cash, double upi) {
    BillingSalesReturn r;
    r.id = "r1";
    r.items = {returnedLine(100, 18, 118, 0)};
    r.subtotal = 118;
    r.total = 118;
    // The mode decides whether the refund amounts count. With "cash", a refund of 18 leaves 118 -
    // 18 = 100 to be credited to accountsReceivable. With "credit_adjustment" the whole 118 goes
    // there, even when the refunds passed in are 18 and 100.
    r.refundMode = refundMode;
    r.cashRefund = cash;
    r.upiRefund = upi;
    return BillingAccountingService::buildSummary({.salesReturns = std::vector{r}});
}

// Each row must match line for line: same accounts, same amounts, same order, and no extra zero
// lines. The separate balance check guards the expected lists too, since a row with a wrong
// hand-made figure would no longer balance.
TEST(BillingAccountingServiceTest, PostingsTable) {
    const std::vector<LedgerCase> cases = {
        {"untaxed bill paid in cash",
         [] {
             return BillingAccountingService::buildSummary(
                 {.bills = std::vector{paidBill({saleLine(1, 100)}, 0, 100)}});
         },
         {{"cash", 100, 0}, {"sales", 0, 100}}},
        {"gst 18 included",
         [] {
             // The price contains the tax, so it is split: 118 / 1.18 = 100 for sales and 18 for
             // the tax payable.
             return BillingAccountingService::buildSummary(
                 {.bills = std::vector{paidBill({saleLine(1, 118, "gst", 18)}, 0, 118)}});
         },
         {{"cash", 118, 0}, {"sales", 0, 100}, {"outputTaxPayable", 0, 18}}},
        {"gst 18 included with a bill discount of 11.80",
         [] {
             // The discount also contains tax. The customer pays 118 - 11.8 = 106.2, which is 90
             // taxable plus 16.2 tax. Sales stay at the undiscounted 100 and the discount is
             // posted net, 11.8 / 1.18 = 10, so both sides come to 116.2.
             return BillingAccountingService::buildSummary(
                 {.bills = std::vector{paidBill({saleLine(1, 118, "gst", 18)}, 11.8, 106.2)}});
         },
         {{"cash", 106.2, 0},
          {"salesDiscounts", 10, 0},
          {"sales", 0, 100},
          {"outputTaxPayable", 0, 16.2}}},
        {"tax-excluded price posts no output tax",
         [] {
             // The last argument marks the price as not including tax. The bill is settled by 100,
             // and that whole amount is posted to sales.
             return BillingAccountingService::buildSummary(
                 {.bills = std::vector{paidBill({saleLine(1, 100, "gst", 18, 0, false)}, 0, 100)}});
         },
         {{"cash", 100, 0}, {"sales", 0, 100}}},
        {"credit bill part paid",
         [] {
             // 200 of the 500 is paid, so the other 300 is debited to accountsReceivable while
             // sales still get the full amount.
             auto b = paidBill({saleLine(1, 500)}, 0, 200);
             b.status = "unpaid";
             return BillingAccountingService::buildSummary({.bills = std::vector{b}});
         },
         {{"cash", 200, 0}, {"accountsReceivable", 300, 0}, {"sales", 0, 500}}},
        {"tip and overpayment",
         [] {
             // The 120 received is used up in steps: 100 for the goods, 10 for the tip, and the
             // remaining 10 is held as a customer advance. Cash is debited with the full 120.
             return BillingAccountingService::buildSummary(
                 {.bills = std::vector{paidBill({saleLine(1, 100)}, 0, 120, 0, 10)}});
         },
         {{"cash", 120, 0},
          {"sales", 0, 100},
          {"waiterTipsPayable", 0, 10},
          {"customerAdvances", 0, 10}}},
        {"purchase part paid by upi",
         [] {
             // The purchase costs 1000 + 180 = 1180. After 500 by UPI, 680 stays in
             // accountsPayable.
             return BillingAccountingService::buildSummary(
                 {.purchases = std::vector{accountingPurchase(500, "upi")}});
         },
         {{"inventoryPurchases", 1000, 0},
          {"inputTaxCredit", 180, 0},
          {"upi", 0, 500},
          {"accountsPayable", 0, 680}}},
        {"purchase overpaid in cash",
         [] {
             // 1300 - 1180 = 120 was paid too much. It becomes a debit to supplierAdvances, and no
             // accountsPayable line is posted.
             return BillingAccountingService::buildSummary(
                 {.purchases = std::vector{accountingPurchase(1300, "cash")}});
         },
         {{"inventoryPurchases", 1000, 0},
          {"inputTaxCredit", 180, 0},
          {"supplierAdvances", 120, 0},
          {"cash", 0, 1300}}},
        {"purchase return set against the payable",
         [] {
             // No refund amount is set, so the full 100 + 18 = 118 lowers what is owed to the
             // supplier. Stock and input tax credit are reversed separately.
             BillingPurchaseReturn r;
             r.id = "pr1";
             r.refundMode = "credit_adjustment";
             auto line = BillingPurchaseReturnItem{};
             line.quantity = 1;
             line.rate = 100;
             line.taxCategory = "gst";
             line.taxRate = 18;
             line.taxIncluded = false;
             line.taxableValue = 100;
             line.taxAmount = 18;
             r.items = {line};
             return BillingAccountingService::buildSummary({.purchaseReturns = std::vector{r}});
         },
         {{"accountsPayable", 118, 0}, {"inventoryPurchases", 0, 100}, {"inputTaxCredit", 0, 18}}},
        {"return with discount refunded in cash",
         [] {
             // Mirrors the discounted sale. The returned goods are posted at 100 before discount,
             // the net discount of 10 is taken back, and 16.2 of tax is reversed: 100 + 16.2 = 10
             // + 106.2.
             BillingSalesReturn r;
             r.id = "r1";
             r.originalBillNumber = 5;
             r.items = {returnedLine(90, 16.2, 118, 11.8)};
             r.subtotal = 118;
             r.discountAmount = 11.8;
             r.total = 106.2;
             r.cashRefund = 106.2;
             return BillingAccountingService::buildSummary({.salesReturns = std::vector{r}});
         },
         {{"salesReturns", 100, 0},
          {"outputTaxPayable", 16.2, 0},
          {"salesDiscounts", 0, 10},
          {"cash", 0, 106.2}}},
        {"return with exchange, difference refunded",
         [] {
             // The exchange is posted as a sale of its own, 59 / 1.18 = 50 plus 9 tax, ahead of
             // the return. The two outputTaxPayable lines stay separate instead of being netted to
             // 9. Cash gives back 118 - 59 = 59, so both sides come to 118.
             BillingSalesReturn r;
             r.id = "r1";
             r.originalBillNumber = 5;
             r.items = {returnedLine(100, 18, 118, 0)};
             r.subtotal = 118;
             r.total = 118;
             r.exchangeItems = {saleLine(1, 59, "gst", 18)};
             r.exchangeSubtotal = 59;
             r.exchangeTotal = 59;
             r.cashRefund = 59;
             return BillingAccountingService::buildSummary({.salesReturns = std::vector{r}});
         },
         {{"sales", 0, 50},
          {"outputTaxPayable", 0, 9},
          {"salesReturns", 100, 0},
          {"outputTaxPayable", 18, 0},
          {"cash", 0, 59}}},
        {"return set against the borrower",
         [] { return returnOf118("credit_adjustment", 0, 0); },
         {{"salesReturns", 100, 0}, {"outputTaxPayable", 18, 0}, {"accountsReceivable", 0, 118}}},
        {"return set against the borrower, an older copy carrying a refund",
         [] { return returnOf118("credit_adjustment", 18, 100); },
         {{"salesReturns", 100, 0}, {"outputTaxPayable", 18, 0}, {"accountsReceivable", 0, 118}}},
        {"return settling part of the due, the rest refunded in cash",
         [] { return returnOf118("cash", 18, 0); },
         {{"salesReturns", 100, 0},
          {"outputTaxPayable", 18, 0},
          {"cash", 0, 18},
          {"accountsReceivable", 0, 100}}},
        {"collection, expense and supplier payment",
         [] {
             // The dates are left at their defaults, so the three documents tie on date and the
             // description decides their order. The expense sets no payment mode and is expected
             // to be posted to cash.
             BillingCollection c;
             c.id = "c1";
             c.amount = 40;
             c.paymentMode = "upi";
             BillingExpense e;
             e.id = "e1";
             e.amount = 25.5;
             BillingSupplierPayment s;
             s.id = "s1";
             s.amount = 300;
             s.paymentMode = "upi";
             return BillingAccountingService::buildSummary({.collections = std::vector{c},
                                                            .expenses = std::vector{e},
                                                            .supplierPayments = std::vector{s}});
         },
         // Same date: sorted by description ("Collection c1", "Other", "Supplier payment s1").
         {{"upi", 40, 0},
          {"accountsReceivable", 0, 40},
          {"operatingExpenses", 25.5, 0},
          {"cash", 0, 25.5},
          {"accountsPayable", 300, 0},
          {"upi", 0, 300}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto summary = c.build();
        EXPECT_EQ(postings(summary), c.expected);
        EXPECT_TRUE(summary.isBalanced());
    }
}

// The totals alone (what the Reports page needs) agree with the full ledger:
// balances in the order of their first sorted line, both totals and the line
// count. The documents come out of date order and share dates, so an
// account's first line is not its first posting.
TEST(BillingAccountingServiceTest, TotalsAgreeWithTheLedger) {
    // The fixed seed gives the same sequence of draws on each run. Several draws appear as
    // arguments of one call, whose evaluation order is up to the compiler, so the documents can
    // differ between compilers. The checks below therefore compare two results and use no fixed
    // amounts.
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % n); };
    // Whole hundredths from 0 up to just below the limit: paise(5) gives 0.00 to 4.99. The limit
    // has to be positive, because pick() takes a remainder by it.
    const auto paise = [&](int most) { return pick(most * 100) / 100.0; };
    // Five days with three hours each make 15 possible times, so the 300 bills are bound to share
    // dates and the description has to break ties.
    const auto someDay = [&] { return Timestamp::local(2026, 1, 1 + pick(5), 9 + pick(3)); };
    std::vector<BillingBill> bills;
    std::vector<BillingSalesReturn> returns;
    std::vector<BillingPurchase> purchases;
    std::vector<BillingCollection> collections;
    std::vector<BillingExpense> expenses;
    std::vector<BillingSupplierPayment> payments;
    // Payments are mixed on purpose: about two in three bills are paid exactly, the others get a
    // random amount below 100 that may fall short or exceed the total. The total has to come from
    // the builder first, since the payment is set from it.
    for (int i = 0; i < 300; ++i) {
        auto b = paidBill({saleLine(1 + pick(3), paise(200), pick(2) ? "gst" : "none", 5),
                           saleLine(1, paise(50))},
                          pick(4) == 0 ? paise(5) : 0, 0);
        b.id = "b" + std::to_string(i);
        // 300 bills share 40 numbers, so different bills can tie on both date and description.
        b.billNumber = 1 + pick(40);
        b.createdAt = someDay();
        (pick(2) ? b.cashPaid : b.upiPaid) = pick(3) ? b.total : paise(100);
        b.waiterTip = pick(10) == 0 ? 10 : 0;
        b.status = pick(3) ? "paid" : "unpaid";
        bills.push_back(b);
    }
    for (int i = 0; i < 40; ++i) {
        BillingSalesReturn r;
        r.id = "r" + std::to_string(i);
        r.originalBillNumber = 1 + pick(40);
        r.date = someDay();
        // Taxable value and tax are left at zero here; the amount is carried by the rate and the
        // gross amount.
        r.items = {returnedLine(0, 0, paise(100), 0)};
        r.subtotal = r.total = r.items[0].rate;
        if (pick(2)) {
            r.cashRefund = r.total;
        } else {
            r.refundMode = "credit_adjustment";
        }
        if (pick(3) == 0) {
            // The return itself is already refunded in full or set against the due, so the
            // exchange has to be paid for separately. That is why upiReceived takes the whole
            // exchange total.
            r.exchangeItems = {saleLine(1, paise(80), "gst", 18)};
            r.exchangeSubtotal = r.exchangeTotal = r.exchangeItems[0].rate;
            r.upiReceived = r.exchangeTotal;
        }
        returns.push_back(r);
    }
    for (int i = 0; i < 30; ++i) {
        // A payment between 0 and 1499.99 against a cost of 1180 gives both part-paid and overpaid
        // purchases. Nine invoice numbers for 30 purchases repeat some descriptions.
        auto p = accountingPurchase(paise(1500), pick(2) ? "cash" : "upi",
                                    "INV-" + std::to_string(pick(9)));
        p.id = "pu" + std::to_string(i);
        p.date = someDay();
        purchases.push_back(p);
        BillingCollection c;
        c.id = "c" + std::to_string(i);
        c.date = someDay();
        c.amount = paise(90);
        c.paymentMode = pick(2) ? "cash" : "upi";
        collections.push_back(c);
        BillingExpense e;
        e.id = "e" + std::to_string(i);
        e.date = someDay();
        // An empty title sends the description to its fallback, which changes where the expense
        // sorts.
        e.title = pick(2) ? "Tea" : "";
        e.amount = paise(60);
        expenses.push_back(e);
        BillingSupplierPayment s;
        s.id = "s" + std::to_string(i);
        s.date = someDay();
        s.amount = paise(400);
        payments.push_back(s);
    }
    const BillingAccountingDocuments documents{.bills = bills,
                                               .collections = collections,
                                               .expenses = expenses,
                                               .purchases = purchases,
                                               .salesReturns = returns,
                                               .supplierPayments = payments};
    const auto ledger = BillingAccountingService::buildSummary(documents);
    const auto totals = BillingAccountingService::buildTotals(documents);
    // Makes sure the comparison covers a ledger of real size. As an ASSERT it ends the test,
    // because agreement on a nearly empty ledger would prove little.
    ASSERT_GT(ledger.lines().size(), 1000u);
    // buildTotals leaves the lines out but still reports how many there would be, so lineCount()
    // cannot simply be the size of lines().
    EXPECT_TRUE(totals.lines().empty());
    EXPECT_EQ(totals.lineCount(), ledger.lines().size());
    EXPECT_EQ(ledger.lineCount(), ledger.lines().size());
    // Compares the accounts in order as well as their amounts. Both ways of building have to agree
    // on which account comes first in the sorted ledger.
    EXPECT_EQ(totals.balances(), ledger.balances());
    EXPECT_EQ(totals.totalDebit(), ledger.totalDebit());
    EXPECT_EQ(totals.totalCredit(), ledger.totalCredit());
    EXPECT_EQ(totals.isBalanced(), ledger.isBalanced());
}

TEST(BillingAccountingServiceTest, NoDocuments) {
    const auto summary = BillingAccountingService::buildSummary({});
    EXPECT_TRUE(summary.lines().empty());
    EXPECT_TRUE(summary.balances().empty());
    EXPECT_EQ(summary.totalDebit(), 0);
    EXPECT_EQ(summary.totalCredit(), 0);
    EXPECT_TRUE(summary.isBalanced());
    // balances() is empty, yet asking for one account still works: the answer carries the chart's
    // name and kind for "cash" with zero on both sides.
    const auto cash = summary.balanceFor("cash");
    EXPECT_EQ(cash.account, (BillingAccount{"cash", "Cash", "asset"}));
    EXPECT_EQ(cash.debit, 0);
    EXPECT_EQ(cash.credit, 0);
}

TEST(BillingAccountingServiceTest, Descriptions) {
    // Title and category hold nothing but spaces, so the description falls back to the id,
    // "Expense e9". The two copies below each fill one field: a category is used when the title is
    // blank, and both texts are trimmed.
    BillingExpense blank;
    blank.id = "e9";
    blank.amount = 1;
    blank.title = "  ";
    blank.category = " ";
    BillingExpense byCategory = blank;
    byCategory.category = " Rent ";
    BillingExpense titled = blank;
    titled.title = " Milk ";
    // An invoice number made of spaces counts as missing, so the purchase is described by its id,
    // "Purchase pu1".
    auto spaces = accountingPurchase(0, "credit", "   ");
    BillingPurchaseReturn back;
    back.id = "pr7";
    back.originalInvoiceNumber = " INV-9 ";
    // The return has no items, so this refund is the one amount it brings to the ledger.
    back.cashRefund = 5;
    const auto summary = BillingAccountingService::buildSummary(
        {.bills = std::vector{paidBill({saleLine(1, 10)}, 0, 10)},
         .expenses = std::vector{blank, byCategory, titled},
         .purchaseReturns = std::vector{back},
         .purchases = std::vector{spaces}});
    std::vector<std::string> descriptions;
    for (const auto& line : summary.lines()) {
        // A document posts several lines with the same description. Skipping neighbours that
        // repeat leaves one entry per document, which works because the sort keeps them together.
        if (descriptions.empty() || descriptions.back() != line.description) {
            descriptions.push_back(line.description);
        }
    }
    // The bill is the only document with a later date.
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Expense e9", "Milk", "Purchase pu1",
                                                      "Purchase return INV-9", "Rent", "Bill #5"}));
}

TEST(BillingAccountingServiceTest, ChartAndUnknownAccounts) {
    ASSERT_EQ(BillingAccountingAccounts::all().size(), 14u);
    EXPECT_EQ(BillingAccountingAccounts::byId("customerAdvances"),
              (BillingAccount{"customerAdvances", "Customer Advance / Overpayment", "liability"}));
    EXPECT_EQ(BillingAccountingAccounts::byId("salesDiscounts").kind, "contraIncome");
    // An id that is not in the chart is not an error. It gets an account that uses the id as its
    // name and "asset" as its kind.
    EXPECT_EQ(BillingAccountingAccounts::byId("tips"), (BillingAccount{"tips", "tips", "asset"}));

    const auto summary =
        BillingAccountingSummary::fromLines({{Timestamp::local(2026, 1, 1), "x", "tips", 5, 0}});
    // Stops the test before the index below could read past the end of an empty list.
    ASSERT_EQ(summary.balances().size(), 1u);
    EXPECT_EQ(summary.balances()[0].account, (BillingAccount{"tips", "tips", "asset"}));
}

TEST(BillingAccountingServiceTest, SortingRunningTotalsAndBalanceOrder) {
    const Timestamp morning = Timestamp::local(2026, 1, 2, 9, 0);
    const Timestamp noon = Timestamp::local(2026, 1, 2, 12, 0);
    // The earliest document is given last, so the order checked below can only come from sorting.
    // Lines of one document share date and description and must keep their cash-before-sales
    // order.
    const auto summary = BillingAccountingSummary::fromLines({
        {noon, "Bill #9", "cash", 0.1, 0},
        {noon, "Bill #9", "sales", 0, 0.1},
        {noon, "Bill #10", "upi", 0.1, 0},
        {noon, "Bill #10", "sales", 0, 0.1},
        {morning, "Z", "cash", 0.1, 0},
        {morning, "Z", "sales", 0, 0.1},
    });
    std::vector<std::string> order;
    for (const auto& line : summary.lines()) {
        order.push_back(line.description + ":" + line.accountId);
    }
    // Date first, then description by code units ("Bill #10" before "Bill #9"),
    // posting order kept within a document.
    EXPECT_EQ(order, (std::vector<std::string>{"Z:cash", "Z:sales", "Bill #10:upi",
                                               "Bill #10:sales", "Bill #9:cash", "Bill #9:sales"}));
    std::vector<std::string> accounts;
    for (const auto& balance : summary.balances()) {
        accounts.push_back(balance.account.id);
    }
    EXPECT_EQ(accounts, (std::vector<std::string>{"cash", "sales", "upi"}));
    // Running totals are rounded at every step: 0.1 three times is 0.30.
    EXPECT_EQ(summary.balanceFor("sales").credit, 0.3);
    // The net amount shows on one side: 0.3 as a credit balance, while the debit balance is 0 and
    // not -0.3.
    EXPECT_EQ(summary.balanceFor("sales").creditBalance(), 0.3);
    EXPECT_EQ(summary.balanceFor("sales").debitBalance(), 0);
    EXPECT_EQ(summary.balanceFor("cash").debit, 0.2);
    EXPECT_EQ(summary.totalDebit(), 0.3);
}

TEST(BillingAccountingServiceTest, BalanceTolerance) {
    const Timestamp day = Timestamp::local(2026, 1, 2);
    struct Case {
        double debit;
        double credit;
        bool balanced;
    };
    const std::vector<Case> cases = {
        {100, 100, true},
        {100.009, 100, false},  // totals are rounded first: 100.01 against 100
        {100.004, 100, true},   // 100.00 against 100
        {100.01, 100, false},
        // 100.02 - 100.01 is 0.00999999999999090505 in binary; one paisa apart
        // is still unbalanced.
        {100.02, 100.01, false},
        {0.3, 0.1 + 0.2, true},
    };
    for (const auto& c : cases) {
        // One debit and one credit line, so each total is a single rounded amount. 0.1 + 0.2 is
        // slightly above 0.3 in binary, but rounds to 0.30 and balances.
        const auto summary = BillingAccountingSummary::fromLines(
            {{day, "d", "cash", c.debit, 0}, {day, "d", "sales", 0, c.credit}});
        EXPECT_EQ(summary.isBalanced(), c.balanced) << c.debit << " / " << c.credit;
    }
}

}  // namespace
}  // namespace lumbrisk
