/*
 * Checks the figures a dashboard derives from a store snapshot: best-selling products, what
 * borrowers owe, supplier totals and payables, and the days that have logs. The tests fill a
 * snapshot's record lists, build an index and compare whole results, the order of keys included. A
 * builder does the same work in steps: walkBills returns true when it stops with bills left, and
 * finish yields the index. Given the previous index as well, it must reach the answer of a full
 * walk while taking in only the records added in front. That relies on snapshots sharing their
 * older records.
 */
#include "dashboard/core/billing_dashboard_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dashboard_test_records.h"

namespace lumbrisk {
namespace {

using test::bill;
using test::creditBill;
using test::product;
using test::records;
using test::soldLine;

std::vector<std::string> names(const RecordList<BillingProduct>& products) {
    std::vector<std::string> out;
    for (const auto& p : products) {
        out.push_back(p->name);
    }
    return out;
}

// Copies the amounts in the map's own order, so comparing two results checks the order of the keys
// as well as the values.
std::vector<std::pair<std::string, double>> entries(const BillingAmountsById& amounts) {
    return {amounts.begin(), amounts.end()};
}

BillingParty party(std::string id) {
    BillingParty p;
    p.id = std::move(id);
    return p;
}

TEST(BillingDashboardIndexTest, EmptyStore) {
    const auto index = BillingDashboardIndex::fromStore(BillingStoreSnapshot::empty());
    EXPECT_TRUE(index.topSoldProducts().empty());
    EXPECT_TRUE(index.borrowerOutstandingByParty().empty());
    EXPECT_TRUE(index.supplierPurchaseTotalByParty().empty());
    EXPECT_TRUE(index.supplierPayableByParty().empty());
    EXPECT_TRUE(index.logDateKeys().empty());
    // A party without an entry reads as 0 rather than as an error.
    EXPECT_EQ(index.borrowerOutstandingFor(party("b1")), 0);
    const auto empty = BillingDashboardIndex::empty();
    EXPECT_TRUE(empty.topSoldProducts().empty());
    EXPECT_TRUE(empty.logDateKeys().empty());
}

TEST(BillingDashboardIndexTest, TopProductsByQuantityThenName) {
    // In the first case Tea has 1 + 2 = 3 against 2 for Coffee, once "Tea " and "tea" count as one
    // name. The blank line's 9 goes to no product, so Zed leads with 1. The case of ten shows the
    // limit of eight: p09, p07 and p05 by quantity, then the unsold ones by name, with p08 and p10
    // cut off. Fractions are kept: sugar's 0.25 + 0.5 beats rice's 0.5.
    const struct {
        const char* name;
        std::vector<std::string> products;
        std::vector<BillingBill> bills;
        std::vector<std::string> expected;
    } cases[] = {
        {"names trimmed and lower-cased",
         {"Tea", "Coffee"},
         {bill("b1", {soldLine("Tea ", 1), soldLine("tea", 2)}),
          bill("b2", {soldLine("COFFEE", 2)})},
         {"Tea", "Coffee"}},
        {"product name with other case and spaces",
         {" coffee", "TEA  "},
         {bill("b1", {soldLine("tea", 1), soldLine("Coffee", 3)})},
         {" coffee", "TEA  "}},
        {"ties by lower-case name",
         {"banana", "Apple", "cherry"},
         {bill("b1", {soldLine("banana", 2), soldLine("apple", 2), soldLine("cherry", 2)})},
         {"Apple", "banana", "cherry"}},
        {"blank lines count for nothing",
         {"Zed", "Alpha"},
         {bill("b1", {soldLine("  ", 9), soldLine("zed", 1)})},
         {"Zed", "Alpha"}},
        {"ten products, three sold",
         {"p10", "p09", "p08", "p07", "p06", "p05", "p04", "p03", "p02", "p01"},
         {bill("b1", {soldLine("p05", 1), soldLine("p09", 3), soldLine("p07", 2)})},
         {"p09", "p07", "p05", "p01", "p02", "p03", "p04", "p06"}},
        {"fractional quantities add up",
         {"Sugar", "Rice"},
         {bill("b1", {soldLine("sugar", 0.25), soldLine("rice", 0.5), soldLine("Sugar", 0.5)})},
         {"Sugar", "Rice"}},
    };
    for (const auto& c : cases) {
        std::vector<BillingProduct> products;
        for (const auto& n : c.products) {
            products.push_back(product("id-" + n, n));
        }
        BillingStoreSnapshot snapshot;
        snapshot.products = records(products);
        snapshot.bills = records(c.bills);
        const auto index = BillingDashboardIndex::fromStore(snapshot);
        // Products come back under the name as stored, such as " coffee" with its space; trimming
        // and lower case serve only to match and sort.
        EXPECT_EQ(names(index.topSoldProducts()), c.expected) << c.name;
    }
}

TEST(BillingDashboardIndexTest, TopProductsKeepTheSnapshotRecords) {
    BillingStoreSnapshot snapshot;
    snapshot.products = records(std::vector<BillingProduct>{product("a", "A"), product("b", "B")});
    const auto index = BillingDashboardIndex::fromStore(snapshot);
    // Must stop the test on failure, since the next check indexes the list. Neither product was
    // sold, so A comes first by name.
    ASSERT_EQ(index.topSoldProducts().size(), 2u);
    // Records are held by shared pointer, so this compares addresses: an equal copy of the product
    // would fail.
    EXPECT_EQ(index.topSoldProducts()[0], snapshot.products[0]);  // the same record
}

TEST(BillingDashboardIndexTest, BorrowerOutstanding) {
    BillingSalesReturn ret;
    ret.originalBillId = " c1 ";  // trimmed before it is matched
    ret.total = 100;
    BillingSalesReturn zero = ret;
    zero.total = 0;
    // A return that names no bill has nothing to reduce, and its 100 must not be taken off
    // anybody's balance.
    BillingSalesReturn blank = ret;
    blank.originalBillId = "  ";

    BillingCollection collected;
    collected.borrowerId = "b1";
    collected.amount = 250;
    BillingCollection otherBorrower = collected;
    otherBorrower.borrowerId = "b3";
    otherBorrower.amount = 10;
    // Without a borrower id the collection is dropped; the result has no blank key.
    BillingCollection noBorrower = collected;
    noBorrower.borrowerId = "";

    // Names b1 as its party but isn't a credit bill, so its 80 isn't owed.
    BillingBill paidWithParty = bill("p1", {soldLine("Tea", 1, 80)});
    paidWithParty.partyId = "b1";
    // Credit without a party has no key to go under, so the 70 shows nowhere in the result.
    BillingBill creditNoParty = creditBill("c9", "", 70);
    // 60 received on 50: the due is held at 0 for this bill by itself. Were it counted as -10, it
    // would eat into the borrower's other bill and b2 would show 30.25 instead of 40.25.
    BillingBill overpaid = creditBill("c3", "b2", 50, 60);

    BillingStoreSnapshot snapshot;
    snapshot.bills = records(std::vector<BillingBill>{creditBill("c1", "b1", 500, 150, 50),
                                                      paidWithParty, creditNoParty, overpaid,
                                                      creditBill("c4", "b2", 40.5, 0, 0.25)});
    snapshot.salesReturns = records(std::vector<BillingSalesReturn>{ret, zero, blank});

    // Before collections: 500 - 200 received - 100 returned.
    EXPECT_EQ(entries(BillingDashboardIndex::fromStore(snapshot).borrowerOutstandingByParty()),
              (std::vector<std::pair<std::string, double>>{{"b1", 200}, {"b2", 40.25}}));

    snapshot.collections =
        records(std::vector<BillingCollection>{collected, otherBorrower, noBorrower});
    const auto index = BillingDashboardIndex::fromStore(snapshot);
    // 200 - 250 is never below zero; a collection alone keeps its key at 0.
    EXPECT_EQ(entries(index.borrowerOutstandingByParty()),
              (std::vector<std::pair<std::string, double>>{{"b1", 0}, {"b2", 40.25}, {"b3", 0}}));
    EXPECT_EQ(index.borrowerOutstandingFor(party("b2")), 40.25);
    EXPECT_EQ(index.borrowerOutstandingFor(party("nobody")), 0);
}

TEST(BillingDashboardIndexTest, SupplierTotalsAndPayables) {
    // The value of a purchase is quantity times rate, summed over its lines; here there is one
    // line.
    const auto purchase = [](std::string supplier, double quantity, double rate, double paid) {
        BillingPurchase p;
        p.supplierId = std::move(supplier);
        BillingPurchaseItem line;
        line.quantity = quantity;
        line.rate = rate;
        p.items = {line};
        p.paidAmount = paid;
        return p;
    };
    // The refund mode decides whether a return lowers the payable: "credit_adjustment" does,
    // "cash" does not, as that money has already come back.
    const auto purchaseReturn = [](std::string supplier, double value, std::string mode) {
        BillingPurchaseReturn r;
        r.supplierId = std::move(supplier);
        BillingPurchaseReturnItem line;
        line.quantity = 1;
        line.rate = value;
        r.items = {line};
        r.refundMode = std::move(mode);
        return r;
    };
    BillingSupplierPayment payment;
    payment.supplierId = "s1";
    payment.amount = 100;
    BillingSupplierPayment toNewSupplier = payment;
    toNewSupplier.supplierId = "s3";

    BillingStoreSnapshot snapshot;
    snapshot.purchases = records(
        std::vector<BillingPurchase>{purchase("s1", 10, 50, 200), purchase("s2", 2, 100, 300),
                                     purchase("s1", 1, 100, 0), purchase("", 1, 999, 0)});
    snapshot.supplierPayments =
        records(std::vector<BillingSupplierPayment>{payment, toNewSupplier});
    snapshot.purchaseReturns = records(std::vector<BillingPurchaseReturn>{
        purchaseReturn("s1", 40, "credit_adjustment"), purchaseReturn("s1", 500, "cash"),
        purchaseReturn("s4", 30, "credit_adjustment")});
    const auto index = BillingDashboardIndex::fromStore(snapshot);

    using Entries = std::vector<std::pair<std::string, double>>;
    // Gross purchases: s1 has 10 x 50 + 1 x 100 = 600 and s2 has 2 x 100 = 200. Payments and
    // returns don't lower these totals. s3 and s4 have no purchase and so no key here, and the 999
    // bought from a blank supplier is left out.
    EXPECT_EQ(entries(index.supplierPurchaseTotalByParty()), (Entries{{"s1", 600}, {"s2", 200}}));
    // s1: unpaid 300 + 100, less 100 paid, less the 40 credit adjustment (the
    // cash refund changes nothing); s2 overpaid stays 0.
    EXPECT_EQ(entries(index.supplierPayableByParty()),
              (Entries{{"s1", 260}, {"s2", 0}, {"s3", 0}, {"s4", 0}}));
}

TEST(BillingDashboardIndexTest, PositiveBalanceMapKeyOrder) {
    const BillingAmountsById plus{{"a", 10}, {"b", 5}};
    const BillingAmountsById minus{{"c", 1}, {"a", 3}};
    const BillingAmountsById adjustments{{"d", 2}, {"b", 1}};
    using Entries = std::vector<std::pair<std::string, double>>;
    // Adjustments are the first argument but the last to add keys. a is 10 - 3 = 7 and b is 5 - 1
    // = 4; c and d have nothing to be taken from, so they are held at 0 instead of -1 and -2.
    EXPECT_EQ(entries(BillingDashboardIndex::_positiveBalanceMap(adjustments, plus, minus)),
              (Entries{{"a", 7}, {"b", 4}, {"c", 0}, {"d", 0}}));
}

TEST(BillingDashboardIndexTest, SettledBalancesLeaveNoFloatingPointResidue) {
    // 0.1 + 0.2 billed, 0.3 collected: 5.55e-17 left by the doubles.
    const BillingAmountsById billed{{"settled", 0.1 + 0.2}, {"owing", 10.01}};
    const BillingAmountsById collected{{"settled", 0.3}, {"owing", 10}};
    using Entries = std::vector<std::pair<std::string, double>>;
    const Entries balances =
        entries(BillingDashboardIndex::_positiveBalanceMap({}, billed, collected));
    ASSERT_EQ(balances.size(), 2u);
    // An exact comparison: the leftover must become a true 0, or a settled party would still count
    // as owing.
    EXPECT_EQ(balances[0], (std::pair<std::string, double>{"settled", 0}));
    EXPECT_EQ(balances[1].first, "owing");
    // 10.01 - 10 isn't exactly 0.01 in doubles, hence the tolerance. Clearing the residue must not
    // swallow a real balance this small.
    EXPECT_NEAR(balances[1].second, 0.01, 1e-9);
}

// Amounts are compared exactly and in key order, so an index that was built on another must add up
// to the very same doubles as a full walk, not just to close ones. Products are compared by name
// only.
void expectSameIndex(const BillingDashboardIndex& actual, const BillingDashboardIndex& expected) {
    EXPECT_EQ(names(actual.topSoldProducts()), names(expected.topSoldProducts()));
    EXPECT_EQ(entries(actual.borrowerOutstandingByParty()),
              entries(expected.borrowerOutstandingByParty()));
    EXPECT_EQ(entries(actual.supplierPurchaseTotalByParty()),
              entries(expected.supplierPurchaseTotalByParty()));
    EXPECT_EQ(entries(actual.supplierPayableByParty()), entries(expected.supplierPayableByParty()));
    EXPECT_EQ(actual.logDateKeys(), expected.logDateKeys());
}

template <typename R>
void putInFront(RecordList<R>& list, R record) {
    // Adds one new record and leaves the pointers behind it as they were. That is the kind of
    // growth a builder can follow from the previous index; a list made anew with records() holds
    // different pointers even for equal contents.
    list.insert(list.begin(), std::make_shared<const R>(std::move(record)));
}

// A return of `total` against a bill, with what went back as money.
BillingSalesReturn salesReturn(std::string billId, double total, double cash = 0, double upi = 0) {
    BillingSalesReturn r;
    r.originalBillId = std::move(billId);
    r.date = Timestamp::local(2026, 3, 9, 11, 0);
    r.total = total;
    r.cashRefund = cash;
    r.upiRefund = upi;
    // The mode follows from the money given back: both kinds make "split", one makes "cash" or
    // "upi", none makes "credit_adjustment". For example, a return of 12 with 1 in cash and 2 by
    // upi is "split", and the other 9 did not go back as money.
    r.refundMode =
        cash > 0 ? (upi > 0 ? "split" : "cash") : (upi > 0 ? "upi" : "credit_adjustment");
    return r;
}

BillingPurchase purchaseFrom(std::string supplier, double value, double paid) {
    BillingPurchase p;
    p.supplierId = std::move(supplier);
    p.date = Timestamp::local(2026, 3, 4, 9, 0);
    BillingPurchaseItem line;
    // With a quantity of 1 the rate is the whole value of the purchase.
    line.quantity = 1;
    line.rate = value;
    p.items = {line};
    p.paidAmount = paid;
    return p;
}

// An index built on the previous one takes in only what each list gained in
// front, and answers exactly what a walk of the whole store answers.
TEST(BillingDashboardIndexTest, AnIndexBuiltOnThePreviousOneMatchesAFullWalk) {
    BillingStoreSnapshot before = BillingStoreSnapshot::empty();
    before.products = records(std::vector<BillingProduct>{
        product("p1", "Tea"), product("p2", "Coffee"), product("p3", "Cake")});
    // Enough history that walking it whole stops on the way.
    std::vector<BillingBill> history;
    // Every third bill is credit for b3, so 400 of them owe 10.1 each, and the other 800 sell 0.1
    // Tea. Neither amount is exact in binary, so the sums show it if the order of adding differs.
    for (int i = 0; i < 1200; ++i) {
        history.push_back(i % 3 == 0 ? creditBill("h" + std::to_string(i), "b3", 10.1)
                                     : bill("h" + std::to_string(i), {soldLine("Tea", 0.1)}));
    }
    // These go in front, which makes 1203 bills and puts s1 at position 1, where the case that
    // changes a bill in place expects it. The first history bill, h0, is a credit bill of 10.1.
    history.insert(history.begin(), {creditBill("c1", "b1", 100, 20),
                                     bill("s1", {soldLine("Tea", 3)}), creditBill("c2", "b2", 50)});
    before.bills = records(history);
    before.salesReturns = records(std::vector<BillingSalesReturn>{salesReturn("c1", 30)});
    BillingCollection collected;
    collected.borrowerId = "b2";
    collected.amount = 10;
    before.collections = records(std::vector<BillingCollection>{collected});
    before.purchases = records(
        std::vector<BillingPurchase>{purchaseFrom("s1", 300, 100), purchaseFrom("s2", 80, 0)});
    BillingSupplierPayment payment;
    payment.supplierId = "s1";
    payment.amount = 50;
    before.supplierPayments = records(std::vector<BillingSupplierPayment>{payment});
    BillingPurchaseReturn backToSupplier;
    backToSupplier.supplierId = "s2";
    backToSupplier.refundMode = "credit_adjustment";
    backToSupplier.items = {BillingPurchaseReturnItem{}};
    backToSupplier.items[0].quantity = 1;
    backToSupplier.items[0].rate = 20;
    before.purchaseReturns = records(std::vector<BillingPurchaseReturn>{backToSupplier});
    BillingGtcTransfer transfer;
    transfer.date = Timestamp::local(2026, 3, 2, 9, 0);
    before.gtcTransfers = records(std::vector<BillingGtcTransfer>{transfer});

    // The bill and its swap fall on different days, and both have to show up as log days.
    BillingBill swapped = bill("s2", {soldLine("Cake", 5)}, Timestamp::local(2026, 3, 7, 9, 0));
    BillingPaymentSwapLog swap;
    swap.time = Timestamp::local(2026, 3, 8, 9, 0);
    swapped.paymentSwapLogs = {swap};
    // Goods worth 30 come back, 25 worth are taken in exchange and 5 is paid out in cash.
    BillingSalesReturn exchange = salesReturn("s1", 30, 5);
    exchange.exchangeItems = {soldLine("Coffee", 2)};
    exchange.exchangeTotal = 25;
    // This and the following logs each get a day of their own, so a list that is skipped leaves
    // its day missing from the keys instead of hiding behind another log.
    exchange.date = Timestamp::local(2026, 3, 20, 9, 0);
    BillingKotCancelLog cancel;
    cancel.time = Timestamp::local(2026, 3, 21, 9, 0);
    BillingProductLog productLog;
    productLog.time = Timestamp::local(2026, 3, 22, 9, 0);
    BillingGtcTransfer laterTransfer;
    laterTransfer.date = Timestamp::local(2026, 3, 23, 9, 0);
    BillingCollection fromNewBorrower;
    fromNewBorrower.borrowerId = "b7";
    fromNewBorrower.amount = 5;
    BillingCollection fromOldBorrower = collected;
    fromOldBorrower.borrowerId = "b1";
    fromOldBorrower.amount = 0.3;
    BillingSupplierPayment toNewSupplier = payment;
    toNewSupplier.supplierId = "s9";
    BillingPurchaseReturn cashBack = backToSupplier;
    cashBack.refundMode = "cash";

    using Change = std::function<void(BillingStoreSnapshot&)>;
    // The flag is what the first walkBills call must return. True means that all 1203 bills are
    // read again, since only then is there a stop on the way. Removing a return forces this too,
    // because returns change what is due on bills; replacing collections, purchases or the other
    // logs does not, so the last case expects false.
    const struct {
        const char* name;
        Change change;
        bool billsWalkedWhole;
    } cases[] = {
        {"a sale and a credit bill of a known borrower",
         [](auto& s) {
             putInFront(s.bills, bill("s3", {soldLine("Coffee", 9)}));
             putInFront(s.bills, creditBill("c3", "b1", 40, 0, 15));
         },
         false},
        {"a bill with a payment swap", [&](auto& s) { putInFront(s.bills, swapped); }, false},
        {"a borrower met for the first time",
         [](auto& s) { putInFront(s.bills, creditBill("c4", "b9", 70)); }, false},
        {"an older borrower met again comes first",
         [](auto& s) { putInFront(s.bills, creditBill("c5", "b3", 7.7)); }, false},
        {"a return saved with its bill",
         [](auto& s) {
             putInFront(s.bills, creditBill("c6", "b2", 25));
             putInFront(s.salesReturns, salesReturn("c6", 5));
         },
         false},
        {"returns on an old credit bill: settled, refunded, split, over the due",
         [](auto& s) {
             putInFront(s.salesReturns, salesReturn("c2", 10));
             putInFront(s.salesReturns, salesReturn("c2", 10, 10));
             putInFront(s.salesReturns, salesReturn("c2", 12, 1, 2));
             putInFront(s.salesReturns, salesReturn(" h0 ", 99));
         },
         false},
        {"an exchange", [&](auto& s) { putInFront(s.salesReturns, exchange); }, false},
        {"a log of every kind",
         [&](auto& s) {
             putInFront(s.kotCancelLogs, cancel);
             putInFront(s.productLogs, productLog);
             putInFront(s.gtcTransfers, laterTransfer);
         },
         false},
        {"collections from a new and a known borrower",
         [&](auto& s) {
             putInFront(s.collections, fromNewBorrower);
             putInFront(s.collections, fromOldBorrower);
         },
         false},
        {"purchases, payments and supplier returns",
         [&](auto& s) {
             putInFront(s.purchases, purchaseFrom("s2", 40, 40));
             putInFront(s.purchases, purchaseFrom("s8", 15, 0));
             putInFront(s.supplierPayments, toNewSupplier);
             putInFront(s.purchaseReturns, cashBack);
             putInFront(s.purchaseReturns, backToSupplier);
         },
         false},
        {"a product renamed",
         [](auto& s) {
             s.products = records(
                 std::vector<BillingProduct>{product("p1", "Cake"), product("p2", "Coffee")});
         },
         false},
        {"nothing new", [](auto&) {}, false},
        // Lists not built on the previous ones are taken in whole.
        {"a bill changed in place",
         [](auto& s) {
             std::vector<BillingBill> bills;
             for (const auto& b : s.bills) {
                 bills.push_back(*b);
             }
             bills[1].status = "unpaid";
             bills[1].partyId = "b1";
             s.bills = records(bills);
         },
         true},
        {"a return removed",
         [](auto& s) { s.salesReturns = records(std::vector<BillingSalesReturn>{}); }, true},
        {"every other list replaced",
         [&](auto& s) {
             s.collections = records(std::vector<BillingCollection>{fromNewBorrower});
             s.purchases = records(std::vector<BillingPurchase>{purchaseFrom("s4", 9, 1)});
             s.supplierPayments = records(std::vector<BillingSupplierPayment>{});
             s.purchaseReturns = records(std::vector<BillingPurchaseReturn>{cashBack});
             s.gtcTransfers = records(std::vector<BillingGtcTransfer>{});
             s.kotCancelLogs = records(std::vector<BillingKotCancelLog>{cancel});
             s.productLogs = records(std::vector<BillingProductLog>{});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because a builder uses up the state of the index it is given.
        // One shared by all cases would serve the first only, and the later ones would walk every
        // bill.
        const BillingDashboardIndex previous = BillingDashboardIndex::fromStore(before);
        // The copy holds the same record pointers, so whatever the change leaves alone is
        // recognised as already taken in.
        BillingStoreSnapshot after = before;
        c.change(after);
        BillingDashboardIndexBuilder builder(after, previous);
        // The new bills are a handful; the whole list stops on the way.
        EXPECT_EQ(builder.walkBills(), c.billsWalkedWhole);
        // finish reads the bills that are still left, so it may be called after a single
        // walkBills, even one that returned true. It is called on an rvalue: the builder is spent
        // afterwards.
        const BillingDashboardIndex next = std::move(builder).finish();
        expectSameIndex(next, BillingDashboardIndex::fromStore(after));

        // Commits in a row, each on the index of the one before.
        BillingStoreSnapshot further = after;
        // Touches bills, returns, collections and logs at once, with a part refund on c2, a bill
        // from the first snapshot, so older dues must still be known two builds later.
        putInFront(further.bills, creditBill("c7", "b2", 3));
        putInFront(further.salesReturns, salesReturn("c2", 4, 1));
        putInFront(further.collections, collected);
        putInFront(further.productLogs, productLog);
        BillingDashboardIndexBuilder again(further, next);
        // Holds after the cases that walked everything as well: an index from a whole walk can be
        // built on like any other.
        EXPECT_FALSE(again.walkBills());
        expectSameIndex(std::move(again).finish(), BillingDashboardIndex::fromStore(further));
    }
}

// Only the last index built on a state may build on it: a second build on
// the same index, or one after a build that never finished, walks it all.
TEST(BillingDashboardIndexTest, AStaleOrAbandonedIndexIsNotBuiltOn) {
    BillingStoreSnapshot first = BillingStoreSnapshot::empty();
    first.bills = records(std::vector<BillingBill>{creditBill("c1", "b1", 100)});
    const BillingDashboardIndex base = BillingDashboardIndex::fromStore(first);

    BillingStoreSnapshot second = first;
    putInFront(second.bills, creditBill("c2", "b1", 20));
    // The previous balance of 100 plus the new bill's 20. From here on it is `built`, and no
    // longer `base`, that can be continued.
    const BillingDashboardIndex built = BillingDashboardIndexBuilder(second, base).finish();
    EXPECT_EQ(built.borrowerOutstandingFor(party("b1")), 120);

    BillingStoreSnapshot other = first;
    putInFront(other.salesReturns, salesReturn("c1", 40));
    {
        // Built on `base` again: `built` took its state further.
        const BillingDashboardIndex again = BillingDashboardIndexBuilder(other, base).finish();
        // 100 - 40 = 60. Had the state that `built` moved on been used, its extra bill of 20 would
        // make this 80.
        EXPECT_EQ(again.borrowerOutstandingFor(party("b1")), 60);
    }
    {
        // Making the builder is enough to take the state away from `built`. The inner scope ends
        // the builder before the next one starts.
        BillingDashboardIndexBuilder abandoned(other, built);  // never finished
    }
    BillingStoreSnapshot third = second;
    putInFront(third.bills, creditBill("c3", "b1", 1));
    // `built` still answers for its own snapshot but can't be continued, so the three bills are
    // walked again: 100 + 20 + 1 = 121 for b1, without the return of 40 that only `other` had.
    expectSameIndex(BillingDashboardIndexBuilder(third, built).finish(),
                    BillingDashboardIndex::fromStore(third));
}

TEST(BillingDashboardIndexTest, LogDays) {
    // 23:50 here and 00:10 for the swap lie close to midnight, so days cut by UTC would give other
    // keys wherever the local clock is far enough from it.
    BillingBill swapped = bill("s1", {soldLine("Tea", 1)}, Timestamp::local(2026, 3, 5, 23, 50));
    BillingPaymentSwapLog swap;
    swap.time = Timestamp::local(2026, 3, 7, 0, 10);
    swapped.paymentSwapLogs = {swap};
    // A bill without a swap is no log, so the 9th must stay out of the keys.
    BillingBill plain = bill("p1", {soldLine("Tea", 1)}, Timestamp::local(2026, 3, 9, 12, 0));

    BillingSalesReturn ret;
    ret.date = Timestamp::local(2026, 3, 10, 9, 0);
    BillingGtcTransfer transfer;
    transfer.date = Timestamp::local(2026, 3, 11, 9, 0);
    BillingKotCancelLog cancel;
    cancel.time = Timestamp::local(2026, 3, 12, 9, 0);
    BillingProductLog productLog;
    productLog.time = Timestamp::local(2026, 3, 13, 9, 0);
    // Purchase returns and stock movements don't make log days: the 14th and 15th are absent from
    // the expected keys.
    BillingPurchaseReturn purchaseReturn;
    purchaseReturn.date = Timestamp::local(2026, 3, 14, 9, 0);
    BillingStockMovement movement;
    movement.date = Timestamp::local(2026, 3, 15, 9, 0);

    BillingStoreSnapshot snapshot;
    snapshot.bills = records(std::vector<BillingBill>{swapped, plain});
    snapshot.salesReturns = records(std::vector<BillingSalesReturn>{ret});
    snapshot.gtcTransfers = records(std::vector<BillingGtcTransfer>{transfer});
    snapshot.kotCancelLogs = records(std::vector<BillingKotCancelLog>{cancel});
    snapshot.productLogs = records(std::vector<BillingProductLog>{productLog});
    snapshot.purchaseReturns = records(std::vector<BillingPurchaseReturn>{purchaseReturn});
    snapshot.stockMovements = records(std::vector<BillingStockMovement>{movement});
    const auto index = BillingDashboardIndex::fromStore(snapshot);

    const std::set<std::string> keys = index.logDateKeys();
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
              (std::vector<std::string>{"2026-03-05", "2026-03-07", "2026-03-10", "2026-03-11",
                                        "2026-03-12", "2026-03-13"}));
    // The swapped bill shows on both its own day and the swap day.
    EXPECT_TRUE(index.hasLogsForDate(Timestamp::local(2026, 3, 5, 8, 0)));
    EXPECT_TRUE(index.hasLogsForDate(Timestamp::local(2026, 3, 7)));
    EXPECT_FALSE(index.hasLogsForDate(Timestamp::local(2026, 3, 6)));
    EXPECT_FALSE(index.hasLogsForDate(Timestamp::local(2026, 3, 9)));
}

TEST(BillingDashboardIndexTest, BuilderStopsAfterEvery500thBill) {
    const auto stopsFor = [](std::size_t billCount) {
        std::vector<BillingBill> bills;
        for (std::size_t i = 0; i < billCount; ++i) {
            // Each bill owes 1, so the balance at the end equals the number of bills read.
            bills.push_back(creditBill("c" + std::to_string(i), "b1", 1));
        }
        BillingStoreSnapshot snapshot;
        snapshot.bills = records(bills);
        BillingDashboardIndexBuilder builder(snapshot);
        snapshot = BillingStoreSnapshot::empty();  // the builder keeps its own copy
        int stops = 0;
        // True means stopped with bills left, so the loop counts the stops and ends once the walk
        // is complete.
        while (builder.walkBills()) {
            ++stops;
        }
        const auto index = std::move(builder).finish();
        // A bill skipped or read twice around a stop would move this off the count.
        EXPECT_EQ(index.borrowerOutstandingByParty().valueOr("b1", 0), billCount);
        return stops;
    };
    EXPECT_EQ(stopsFor(0), 0);
    EXPECT_EQ(stopsFor(501), 0);  // the stop after bill 500 would end the walk anyway
    // Counting bills from 0, the stop comes after bill 500, and now bill 501 is left to read.
    EXPECT_EQ(stopsFor(502), 1);
    // Stops after bills 500, 1000 and 1500, the last with only bill 1501 to go.
    EXPECT_EQ(stopsFor(1502), 3);
}

}  // namespace
}  // namespace lumbrisk
