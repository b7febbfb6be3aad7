/*
 * Checks the figures of one business day: which records fall into it, how payments and returns
 * split into cash, UPI and credit, and what cash should be in the drawer at closing. The builders
 * fill in just the fields that a figure depends on, and buildSummary gets the records, a moment
 * within the day and the opening cash. Its result is then checked directly, through derived sums
 * such as cashIn(), or as the record made by toRecord(). Local times depend on the pinned time
 * zone, so the zone has to be in place before the first timestamp is made.
 */
#include "rules/billing_day_close_service.h"

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "pinned_zone.h"

namespace lumbrisk {
namespace {

// The id comes from the creation time, so bills made for the same moment share an id. The tests
// below do this and still expect each bill to count on its own.
BillingBill dayBill(Timestamp createdAt, std::string status, double total, double cash,
                    double upi = 0) {
    BillingBill b;
    b.id = "b" + std::to_string(createdAt.micros());
    b.createdAt = createdAt;
    b.status = std::move(status);
    b.total = total;
    b.cashPaid = cash;
    b.upiPaid = upi;
    return b;
}

// Total and refunds are set independently. With a mode other than a credit adjustment, the part of
// the total that is not refunded is what the return settled on the due.
BillingSalesReturn daySalesReturn(Timestamp date, std::string refundMode, double total,
                                  double cashRefund, double upiRefund = 0, double cashReceived = 0,
                                  double upiReceived = 0) {
    BillingSalesReturn r;
    r.date = date;
    r.refundMode = std::move(refundMode);
    r.total = total;
    r.cashRefund = cashRefund;
    r.upiRefund = upiRefund;
    r.cashReceived = cashReceived;
    r.upiReceived = upiReceived;
    return r;
}

// Works for collections, expenses and supplier payments alike, because the three share the fields
// date, amount and paymentMode.
template <typename Record>
Record moneyRecord(Timestamp date, double amount, std::string mode) {
    Record r;
    r.date = date;
    r.amount = amount;
    r.paymentMode = std::move(mode);
    return r;
}

// Sets no items or total, since the day's figures are built from what was paid.
BillingPurchase dayPurchase(Timestamp date, double paid, std::string mode) {
    BillingPurchase p;
    p.date = date;
    p.paidAmount = paid;
    p.paymentMode = std::move(mode);
    return p;
}

BillingPurchaseReturn dayPurchaseReturn(Timestamp date, std::string mode, double cash, double upi) {
    BillingPurchaseReturn r;
    r.date = date;
    r.refundMode = std::move(mode);
    r.cashRefund = cash;
    r.upiRefund = upi;
    return r;
}

// A new fixture is made for each test, so the zone is pinned before the test body creates its
// first local timestamp.
class BillingDayCloseServiceTest : public ::testing::Test {
protected:
    test::PinnedZone zone{"Asia/Kolkata"};
};

// The window includes its first instant and excludes the next midnight, so 10 + 20 = 30 is counted
// while the bills of 1 and 40 stay out. The 15:30 passed in is cut back to midnight for
// businessDate.
TEST_F(BillingDayCloseServiceTest, WindowRunsFromMidnightToTheNextMidnight) {
    const std::vector<BillingBill> bills{
        dayBill(Timestamp::local(2026, 3, 4, 23, 59, 59, 999, 999), "paid", 1, 1),  // day before
        dayBill(Timestamp::local(2026, 3, 5), "paid", 10, 10),                      // first instant
        dayBill(Timestamp::local(2026, 3, 5, 23, 59, 59), "paid", 20, 20),
        dayBill(Timestamp::local(2026, 3, 6), "paid", 40, 40),  // next day
    };
    const auto summary = BillingDayCloseService::buildSummary(
        {.bills = bills}, Timestamp::local(2026, 3, 5, 15, 30), 0);
    EXPECT_EQ(summary.businessDate, Timestamp::local(2026, 3, 5));
    EXPECT_EQ(summary.cashSales, 30);
    EXPECT_EQ(summary.paidBillCount, 2);
}

// All records share one moment, so the window plays no part here and each figure can be traced to
// the amounts listed.
TEST_F(BillingDayCloseServiceTest, FiguresOfOneDay) {
    const Timestamp day = Timestamp::local(2026, 3, 5, 9);
    const std::vector<BillingBill> bills{
        dayBill(day, "paid", 2500, 2000, 500), dayBill(day, "unpaid", 500, 200),  // 300 still owed
        dayBill(day, "unpaid", 300, 100, 200),  // fully paid, still a credit bill
        dayBill(day, "saved", 50, 50),          // no status: counted in neither
    };
    const std::vector<BillingSalesReturn> returns{
        daySalesReturn(day, "cash", 100, 100), daySalesReturn(day, "upi", 40, 0, 40),
        daySalesReturn(day, "credit_adjustment", 70, 0, 0, 15, 5),  // exchange money still counts
    };
    const std::vector<BillingPurchase> purchases{dayPurchase(day, 400, "cash"),
                                                 dayPurchase(day, 600, "upi"),
                                                 dayPurchase(day, 100, "credit")};
    const std::vector<BillingPurchaseReturn> purchaseReturns{
        dayPurchaseReturn(day, "cash", 30, 0), dayPurchaseReturn(day, "split", 10, 20),
        dayPurchaseReturn(day, "credit_adjustment", 999, 999)};
    const std::vector<BillingCollection> collections{
        moneyRecord<BillingCollection>(day, 300, "cash"),
        moneyRecord<BillingCollection>(day, 80, "upi")};
    const std::vector<BillingExpense> expenses{moneyRecord<BillingExpense>(day, 200, "cash"),
                                               moneyRecord<BillingExpense>(day, 25.5, "upi")};
    const std::vector<BillingSupplierPayment> payments{
        moneyRecord<BillingSupplierPayment>(day, 400, "cash"),
        moneyRecord<BillingSupplierPayment>(day, 60, "upi")};

    const auto summary = BillingDayCloseService::buildSummary({.bills = bills,
                                                               .collections = collections,
                                                               .expenses = expenses,
                                                               .purchaseReturns = purchaseReturns,
                                                               .purchases = purchases,
                                                               .salesReturns = returns,
                                                               .supplierPayments = payments},
                                                              day, 1000);
    EXPECT_EQ(summary.openingCash, 1000);
    // Cash from all four bills counts, even the "saved" one that neither bill count includes. The
    // cash refund of 100 is taken off and the 15 received for an exchange is added, which gives
    // 2265.
    EXPECT_EQ(summary.cashSales, 2000 + 200 + 100 + 50 - 100 + 15);
    EXPECT_EQ(summary.upiSales, 500 + 200 - 40 + 5);
    // The open part of the unpaid bills is 500 - 200 = 300, plus 0 for the one fully paid. The
    // credit adjustment takes off its 70; the other two returns were refunded in full and leave
    // nothing to settle.
    EXPECT_EQ(summary.creditSales, 300 - 70);
    EXPECT_EQ(summary.paidBillCount, 1);
    EXPECT_EQ(summary.creditBillCount, 2);
    // The purchase in "credit" mode had 100 paid, and that counts as cash. The refunds of 30 and
    // 10 lower the sum to 460, while the 999 on the credit adjustment is ignored.
    EXPECT_EQ(summary.cashPurchasePayments, 400 + 100 - 30 - 10);
    EXPECT_EQ(summary.upiPurchasePayments, 600 - 20);
    // All three purchases count, whatever their payment mode.
    EXPECT_EQ(summary.purchaseCount, 3);
    EXPECT_EQ(summary.cashCollections, 300);
    EXPECT_EQ(summary.upiCollections, 80);
    EXPECT_EQ(summary.collectionCount, 2);
    EXPECT_EQ(summary.cashExpenses, 200);
    EXPECT_EQ(summary.upiExpenses, 25.5);
    EXPECT_EQ(summary.expenseCount, 2);
    EXPECT_EQ(summary.cashSupplierPayments, 400);
    EXPECT_EQ(summary.upiSupplierPayments, 60);
    EXPECT_EQ(summary.supplierPaymentCount, 2);
    EXPECT_EQ(summary.cashIn(), 2265 + 300);
    EXPECT_EQ(summary.cashOut(), 460 + 400 + 200);
    // Opening cash plus cash in minus cash out: 1000 + 2565 - 1060 = 2505.
    EXPECT_EQ(summary.expectedClosingCash(), 1000 + 2565 - 1060);
    EXPECT_EQ(summary.upiIn(), 665 + 80);
    EXPECT_EQ(summary.upiOut(), 580 + 60 + 25.5);
    EXPECT_EQ(summary.netUpiMovement(), 745 - 665.5);
    EXPECT_EQ(summary.expenseTotal(), 225.5);
    // The sum is 3160. It can be checked from the other side: bills of 3350, less returns of 210,
    // plus 20 received for the exchange.
    EXPECT_EQ(summary.totalSales(), 2265 + 665 + 230);
}

// A return on a credit bill that settles part of the due and refunds the
// rest lowers both; a credit adjustment lowers only the credit sales, by its
// whole total, whatever refund amounts an older copy of it carries.
TEST_F(BillingDayCloseServiceTest, WhatAReturnSettledAndWhatItPaidBack) {
    const Timestamp day = Timestamp::local(2026, 3, 5, 9);
    // Together the bills leave 400 + 900 = 1300 open, with 600 received in cash. The first return
    // gives back 300 in cash and settles 700 - 300 = 400, so 300 cash and 900 credit remain. The
    // second takes its full 700 off the credit, leaving 600, and does not touch the cash.
    const std::vector<BillingBill> bills{dayBill(day, "unpaid", 1000, 600),
                                         dayBill(day, "unpaid", 900, 0)};
    const struct {
        const char* name;
        BillingSalesReturn salesReturn;
        double cash, upi, credit;
    } cases[] = {
        {"400 settled, 300 back in cash", daySalesReturn(day, "cash", 700, 300), 300, 0, 900},
        {"a credit adjustment carrying refunds",
         daySalesReturn(day, "credit_adjustment", 700, 300, 50), 600, 0, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto summary = BillingDayCloseService::buildSummary(
            {.bills = bills, .salesReturns = std::vector{c.salesReturn}}, day, 0);
        EXPECT_EQ(summary.cashSales, c.cash);
        EXPECT_EQ(summary.upiSales, c.upi);
        EXPECT_EQ(summary.creditSales, c.credit);
    }
}

TEST_F(BillingDayCloseServiceTest, ExpectedCashAndTheClosedDayRecord) {
    const Timestamp day = Timestamp::local(2026, 3, 5, 9);
    const std::vector<BillingBill> bills{dayBill(day, "paid", 2500, 2500)};
    const std::vector<BillingCollection> collections{
        moneyRecord<BillingCollection>(day, 300, "cash")};
    const std::vector<BillingExpense> expenses{moneyRecord<BillingExpense>(day, 200, "cash")};
    const std::vector<BillingSupplierPayment> payments{
        moneyRecord<BillingSupplierPayment>(day, 400, "cash")};
    const std::vector<BillingPurchase> purchases{dayPurchase(day, 100, "cash")};
    const auto summary = BillingDayCloseService::buildSummary({.bills = bills,
                                                               .collections = collections,
                                                               .expenses = expenses,
                                                               .purchases = purchases,
                                                               .supplierPayments = payments},
                                                              day, 1000);
    // 1000 + 2500 + 300 comes in and 200 + 400 + 100 goes out, which leaves 3100.
    EXPECT_EQ(summary.expectedClosingCash(), 3100);

    const Timestamp closedAt = Timestamp::local(2026, 3, 5, 22, 15);
    // The closing time is stored as given, while the business date stays at midnight. The
    // difference is counted minus expected, 3050 - 3100 = -50, so a negative value means cash is
    // short. The note loses its outer spaces and line break.
    const BillingDayClose record = summary.toRecord(closedAt, "dc1", "  short by 50 \n", 3050);
    EXPECT_EQ(record.id, "dc1");
    EXPECT_EQ(record.businessDate, Timestamp::local(2026, 3, 5));
    EXPECT_EQ(record.closedAt, closedAt);
    EXPECT_EQ(record.openingCash, 1000);
    EXPECT_EQ(record.expectedClosingCash, 3100);
    EXPECT_EQ(record.countedCash, 3050);
    EXPECT_EQ(record.difference, -50);
    EXPECT_EQ(record.cashSales, 2500);
    EXPECT_EQ(record.cashCollections, 300);
    EXPECT_EQ(record.cashPurchasePayments, 100);
    EXPECT_EQ(record.cashSupplierPayments, 400);
    EXPECT_EQ(record.cashExpenses, 200);
    EXPECT_EQ(record.paidBillCount, 1);
    EXPECT_EQ(record.purchaseCount, 1);
    EXPECT_EQ(record.note, "short by 50");

    // Negative cash is taken as 0.
    const auto emptied = summary.copyWithOpeningCash(-5);
    // The copy replaces the opening cash and keeps the sales, and the new amount is rounded to two
    // decimals, so 10.006 becomes 10.01. A negative count passed to toRecord() is likewise taken
    // as 0.
    EXPECT_EQ(emptied.openingCash, 0);
    EXPECT_EQ(emptied.cashSales, 2500);
    EXPECT_EQ(summary.copyWithOpeningCash(10.006).openingCash, 10.01);
    EXPECT_EQ(summary.toRecord(closedAt, "dc2", "", -1).countedCash, 0);
    EXPECT_EQ(summary.toRecord(closedAt, "dc3", "", 3100).difference, 0);
}

TEST_F(BillingDayCloseServiceTest, EmptyDayAndNoNegativeZero) {
    const auto summary =
        BillingDayCloseService::buildSummary({}, Timestamp::local(2026, 3, 5), -20);
    // The negative opening cash passed to buildSummary is raised to 0, just as copyWithOpeningCash
    // does.
    EXPECT_EQ(summary.openingCash, 0);
    const auto withCash = summary.copyWithOpeningCash(250);
    EXPECT_EQ(withCash.expectedClosingCash(), 250);
    EXPECT_EQ(withCash.totalSales(), 0);

    // A refund below half a paisa rounds to zero, never to a stored -0.0.
    const std::vector<BillingSalesReturn> returns{
        daySalesReturn(Timestamp::local(2026, 3, 5, 10), "cash", 0.004, 0.004)};
    const auto tiny = BillingDayCloseService::buildSummary({.salesReturns = returns},
                                                           Timestamp::local(2026, 3, 5), 0);
    // Compared as text because -0.0 == 0 is true in floating point, so a numeric check would let
    // the sign slip through. Taking 0.004 off zero and rounding is the kind of step that can
    // produce it.
    EXPECT_EQ(numberText(tiny.cashSales), "0.0");
    EXPECT_EQ(numberText(tiny.totalSales()), "0.0");
}

// A day with a clock change: each business day ends at the next local
// midnight, so every record lands in exactly one day.
TEST(BillingDayCloseDaylightSavingTest, ShortAndLongDaysEndAtMidnight) {
    // This test pins its own zone, because Asia/Kolkata has no clock change on these dates. It has
    // to come before the bills, whose local times depend on it.
    test::PinnedZone zone("Europe/Berlin");
    // The amounts are powers of two, so a wrong sum tells which bills were counted. A fixed
    // 24-hour window would run to 01:00 on 30 March and give 1 + 2 = 3 for the short day. On the
    // long day it would stop at 23:00 and miss the 4.
    const std::vector<BillingBill> bills{
        dayBill(Timestamp::local(2026, 3, 29, 23, 30), "paid", 1, 1),   // end of the 23-hour day
        dayBill(Timestamp::local(2026, 3, 30, 0, 30), "paid", 2, 2),    // next day
        dayBill(Timestamp::local(2026, 10, 25, 23, 30), "paid", 4, 4),  // end of the 25-hour day
        dayBill(Timestamp::local(2026, 10, 26, 0, 0), "paid", 8, 8),
    };
    // Asks with noon of the day, well away from the clock change, so the service has to find both
    // midnights itself.
    const auto sales = [&](int month, int day) {
        return BillingDayCloseService::buildSummary({.bills = bills},
                                                    Timestamp::local(2026, month, day, 12), 0)
            .cashSales;
    };
    EXPECT_EQ(sales(3, 29), 1);
    EXPECT_EQ(sales(3, 30), 2);
    EXPECT_EQ(sales(10, 25), 4);
    EXPECT_EQ(sales(10, 26), 8);
}

}  // namespace
}  // namespace lumbrisk
