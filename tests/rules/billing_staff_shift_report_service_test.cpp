/*
 * Checks how a summary is built from billing records over a date range whose end is excluded, with
 * a given "now" that ends the drawer of a shift still open. Builders make the shifts, bills and
 * returns, and the tests pass them to buildSummary and read two views of the result. Staff rows
 * credit a sale to a name found through the bill or a shift. Shift rows collect money by time span
 * alone, so one bill may count in several drawers.
 */
#include "rules/billing_staff_shift_report_service.h"

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "pinned_zone.h"

namespace lumbrisk {
namespace {

// Hours are wall-clock time, so this has to be called while the fixture holds the zone. India
// keeps no daylight saving time, so at(5, 14) is exactly five hours after at(5, 9).
Timestamp at(int day, int hour, int minute = 0) {
    return Timestamp::local(2026, 3, day, hour, minute);
}

// Without closedAt the shift is open. Without closingCash the drawer was not counted, which
// differs from a count of 0: the report then has no difference to show.
BillingStaffShift shift(std::string id, std::string staff, Timestamp openedAt,
                        std::optional<Timestamp> closedAt = std::nullopt, double openingCash = 0,
                        std::optional<double> closingCash = std::nullopt) {
    BillingStaffShift s;
    s.id = std::move(id);
    s.staffName = std::move(staff);
    s.openedAt = openedAt;
    s.closedAt = closedAt;
    s.openingCash = openingCash;
    s.closingCash = closingCash;
    return s;
}

// The total is not derived from cash and upi, so a part-paid bill can be made, such as total 200
// with cash 100. Empty staffName and staffShiftId send a bill to the lookup by time.
BillingBill shiftBill(std::string id, Timestamp createdAt, double total, double cash,
                      double upi = 0, std::string staffName = "", std::string shiftId = "",
                      std::string status = "paid") {
    BillingBill b;
    b.id = std::move(id);
    b.createdAt = createdAt;
    b.total = total;
    b.cashPaid = cash;
    b.upiPaid = upi;
    b.staffName = std::move(staffName);
    b.staffShiftId = std::move(shiftId);
    b.status = std::move(status);
    return b;
}

// The value of the goods and the money moved are set separately, and nothing here makes them
// balance. One return can pay money out and take money in, in both payment modes.
BillingSalesReturn shiftSalesReturn(std::string billId, Timestamp date, double total,
                                    std::string refundMode, double cashRefund, double upiRefund = 0,
                                    double exchangeTotal = 0, double cashReceived = 0,
                                    double upiReceived = 0) {
    BillingSalesReturn r;
    r.originalBillId = std::move(billId);
    r.date = date;
    r.total = total;
    r.refundMode = std::move(refundMode);
    r.cashRefund = cashRefund;
    r.upiRefund = upiRefund;
    r.exchangeTotal = exchangeTotal;
    r.cashReceived = cashReceived;
    r.upiReceived = upiReceived;
    return r;
}

// The pointer leads into summary.staffRows, so it must not outlive the summary. Null means that
// the name has no row at all, not a row of zeros.
const BillingStaffSalesRow* rowOf(const BillingStaffShiftReportSummary& summary,
                                  const std::string& name) {
    for (const auto& row : summary.staffRows) {
        if (row.staffName == name) {
            return &row;
        }
    }
    return nullptr;
}

class BillingStaffShiftReportServiceTest : public ::testing::Test {
protected:
    test::PinnedZone zone{"Asia/Kolkata"};
};

TEST_F(BillingStaffShiftReportServiceTest, ActiveShiftIsTheLatestOpenOne) {
    const std::vector<BillingStaffShift> shifts{
        shift("s1", "Asha", at(5, 9)),
        shift("s2", "Ravi", at(5, 11), at(5, 12)),  // opened later but closed
        shift("s3", "Mina", at(5, 10)),
    };
    // Ravi's 11:00 start is the latest but that shift is closed; of the open ones, Mina's 10:00
    // beats Asha's 9:00.
    EXPECT_EQ(BillingStaffShiftReportService::activeShift(shifts)->id, "s3");
    EXPECT_FALSE(BillingStaffShiftReportService::activeShift(
                     std::vector<BillingStaffShift>{shift("s", "A", at(5, 9), at(5, 10))})
                     .has_value());
}

TEST_F(BillingStaffShiftReportServiceTest, StaffNamesOfBills) {
    const std::vector<BillingStaffShift> shifts{
        shift("s1", "Asha", at(5, 9), at(5, 13)),
        shift("s2", "Ravi", at(5, 14), at(5, 18)),
    };
    // The bills go down the lookup step by step: name, shift id, shift open at the time, no one.
    // An id that matches no shift does not end the search, so b4 at 12:00 still reaches Asha's
    // shift, while b5 at 13:30 falls in the gap before Ravi's 14:00 start.
    const std::vector<BillingBill> bills{
        shiftBill("b1", at(5, 10), 100, 100, 0, "  Kiran "),  // own name, trimmed
        shiftBill("b2", at(5, 10), 50, 50, 0, "", "s2"),      // by shift id
        shiftBill("b3", at(5, 11), 30, 30),                   // open shift at its time
        shiftBill("b4", at(5, 12), 20, 20, 0, "", "gone"),    // unknown shift id: by time
        shiftBill("b5", at(5, 13, 30), 10, 10),               // no shift open
    };
    const auto summary = BillingStaffShiftReportService::buildSummary(
        {.bills = bills, .shifts = shifts}, at(5, 0), at(6, 0), at(5, 20));
    ASSERT_EQ(summary.staffRows.size(), 4u);
    EXPECT_EQ(rowOf(summary, "Kiran")->grossSales, 100);
    EXPECT_EQ(rowOf(summary, "Ravi")->grossSales, 50);
    EXPECT_EQ(rowOf(summary, "Asha")->grossSales, 50);
    EXPECT_EQ(rowOf(summary, "Asha")->billCount, 2);
    EXPECT_EQ(rowOf(summary, "Unassigned")->grossSales, 10);
}

// Shifts that overlap, listed out of time order, one of them open and one id
// given twice: a bill without a name takes the first listed shift open at
// its time, or the first shift with its id; each drawer counts every bill of
// its own span, wherever else the bill counts.
TEST_F(BillingStaffShiftReportServiceTest, OverlappingShiftsOutOfOrder) {
    // The list order is part of the test: Mina stands before Asha and Ravi to win at 10:30, and
    // Asha before Twin to win both at 12:30 and for the doubled id.
    const std::vector<BillingStaffShift> shifts{
        shift("s3", "Mina", at(5, 10), at(5, 11)),
        shift("s1", "Asha", at(5, 9), at(5, 17)),
        shift("s2", "Ravi", at(5, 8)),  // still open
        shift("s1", "Twin", at(5, 12), at(5, 13)),
        shift("s4", "Old", at(4, 6), at(4, 7)),
    };
    // The amounts are powers of two, so a sum tells which bills are in it: a drawer of 15 can be
    // just b1, b2, b3 and b4.
    const std::vector<BillingBill> bills{
        shiftBill("b1", at(5, 8, 30), 1, 1),             // Ravi's alone
        shiftBill("b2", at(5, 10, 30), 2, 2),            // Mina's, Asha's and Ravi's: Mina first
        shiftBill("b3", at(5, 12, 30), 4, 4),            // Asha first
        shiftBill("b4", at(5, 18), 8, 8),                // only the open shift
        shiftBill("b5", at(5, 7), 16, 16),               // before every shift of the day
        shiftBill("b6", at(5, 7), 32, 32, 0, "", "s1"),  // the first s1
        shiftBill("b7", at(4, 6, 30), 64, 64),           // an old closed shift
    };
    const auto summary = BillingStaffShiftReportService::buildSummary(
        {.bills = bills, .shifts = shifts}, at(4, 0), at(6, 0), at(5, 20));
    const std::vector<std::pair<std::string, double>> expected = {
        {"Ravi", 1 + 8}, {"Mina", 2}, {"Asha", 4 + 32}, {"Unassigned", 16}, {"Old", 64}};
    for (const auto& [name, gross] : expected) {
        ASSERT_NE(rowOf(summary, name), nullptr) << name;
        EXPECT_EQ(rowOf(summary, name)->grossSales, gross) << name;
    }
    EXPECT_EQ(rowOf(summary, "Twin"), nullptr);

    // Pairs kept in row order check amounts and sorting at once: latest opening first, whatever
    // the input order. Asha's drawer lacks the 32 of b6, because that bill was made at 7:00,
    // before the shift opened, and its shift id has no say in the drawer.
    std::vector<std::pair<std::string, double>> drawers;
    for (const auto& row : summary.shiftRows) {
        drawers.emplace_back(row.shift.staffName, row.cashSales);
    }
    EXPECT_EQ(
        drawers,
        (std::vector<std::pair<std::string, double>>{
            {"Twin", 4}, {"Mina", 2}, {"Asha", 2 + 4}, {"Ravi", 1 + 2 + 4 + 8}, {"Old", 64}}));
}

TEST_F(BillingStaffShiftReportServiceTest, StaffRowsWithReturnsAndOrder) {
    // The old bill adds no sales but has to be in the input, because the return against it finds
    // its staff name there.
    const std::vector<BillingBill> bills{
        shiftBill("old", at(3, 10), 500, 500, 0, "Asha"),  // before the range
        shiftBill("b1", at(5, 10), 200, 100, 0, "Chetan", "", "unpaid"),
        shiftBill("b2", at(5, 11), 200, 150, 50, "Ravi"),
        shiftBill("b3", at(5, 12), 200, 0, 200, "bina"),
        shiftBill("b4", at(5, 12), 200, 200, 0, "Asha"),
    };
    const std::vector<BillingSalesReturn> returns{
        // Against a bill before the range: still the bill's staff.
        shiftSalesReturn("old", at(5, 13), 80, "cash", 80),
        // An exchange adds to gross; money both ways.
        shiftSalesReturn("b2", at(5, 14), 50, "split", 20, 10, 70, 15, 5),
        // A bill the store no longer holds.
        shiftSalesReturn("missing", at(5, 15), 5, "cash", 5),
        // At the end of the range: outside it.
        shiftSalesReturn("b3", at(6, 0), 200, "upi", 0, 200),
    };
    const auto summary = BillingStaffShiftReportService::buildSummary(
        {.bills = bills, .salesReturns = returns}, at(5, 0), at(6, 0), at(5, 23));
    // By net sales, then by name ignoring case ("bina" before "Chetan").
    const std::vector<BillingStaffSalesRow> expected{
        {"Ravi", 1, 1, 0, 270, 50, 220, 145, 45}, {"bina", 1, 1, 0, 200, 0, 200, 0, 200},
        {"Chetan", 1, 0, 1, 200, 0, 200, 100, 0}, {"Asha", 1, 1, 0, 200, 80, 120, 120, 0},
        {"Unassigned", 0, 0, 0, 0, 5, -5, -5, 0},
    };
    // Ravi's row traced: gross 200 + 70 exchanged = 270, less 50 returned gives net 220; cash is
    // 150 - 20 + 15 = 145 and UPI 50 - 10 + 5 = 45. The missing bill's return makes an Unassigned
    // row with no bills and a net of -5. Row order is compared too.
    EXPECT_EQ(summary.staffRows, expected);
    EXPECT_TRUE(summary.shiftRows.empty());
    EXPECT_FALSE(summary.activeShift.has_value());
}

TEST_F(BillingStaffShiftReportServiceTest, ShiftCashDrawer) {
    // Morning closes at the instant evening opens. A shift holds its opening time but not its
    // closing time, or the bill at 14:00 would be in both drawers.
    const std::vector<BillingStaffShift> shifts{
        shift("before", "Old", at(4, 20)),  // opened before `from`
        shift("morning", "Asha", at(5, 9), at(5, 14), 500, 1165),
        shift("evening", "Ravi", at(5, 14), std::nullopt, 200),  // still open
    };
    const std::vector<BillingBill> bills{
        shiftBill("b1", at(5, 9), 400, 300, 100),  // first instant of the morning
        shiftBill("b2", at(5, 14), 100, 100),      // closing instant: evening only
        shiftBill("b3", at(5, 21), 70, 70),        // after now
    };
    const std::vector<BillingSalesReturn> returns{
        shiftSalesReturn("b1", at(5, 10), 50, "cash", 50, 0, 20, 20, 0),
        shiftSalesReturn("b1", at(5, 11), 40, "credit_adjustment", 0),
        shiftSalesReturn("b1", at(5, 12), 30, "upi", 0, 30),
    };
    BillingCollection cashCollection;
    cashCollection.date = at(5, 10);
    cashCollection.amount = 200;
    // The copy takes the date along, so the date has to be set first. The cash one keeps the
    // default paymentMode, which counts as cash.
    BillingCollection upiCollection = cashCollection;
    upiCollection.paymentMode = "upi";
    upiCollection.amount = 60;
    BillingExpense expense;
    expense.date = at(5, 15);
    expense.amount = 30;
    BillingPurchase purchase;
    purchase.date = at(5, 11);
    purchase.paidAmount = 150;
    BillingPurchaseReturn cashBack;
    cashBack.date = at(5, 12);
    cashBack.refundMode = "cash";
    cashBack.cashRefund = 25;
    // The refund mode decides whether cashRefund counts, not the amount alone: if the 999 were
    // added, cashPurchaseRefunds would be 1024 and not 25.
    BillingPurchaseReturn credited = cashBack;
    credited.refundMode = "credit_adjustment";
    credited.cashRefund = 999;
    BillingSupplierPayment payment;
    payment.date = at(5, 13);
    payment.amount = 100;
    payment.paymentMode = "upi";

    const std::vector<BillingCollection> collections{cashCollection, upiCollection};
    const std::vector<BillingExpense> expenses{expense};
    const std::vector<BillingPurchase> purchases{purchase};
    const std::vector<BillingPurchaseReturn> purchaseReturns{cashBack, credited};
    const std::vector<BillingSupplierPayment> payments{payment};
    const auto summary =
        BillingStaffShiftReportService::buildSummary({.bills = bills,
                                                      .collections = collections,
                                                      .expenses = expenses,
                                                      .purchaseReturns = purchaseReturns,
                                                      .purchases = purchases,
                                                      .salesReturns = returns,
                                                      .shifts = shifts,
                                                      .supplierPayments = payments},
                                                     at(5, 0), at(6, 0), at(5, 20));

    ASSERT_EQ(summary.shiftRows.size(), 2u);
    const auto& evening = summary.shiftRows[0];  // newest first
    const auto& morning = summary.shiftRows[1];
    EXPECT_EQ(evening.shift.id, "evening");
    // Just b2 is left: b1 came before the opening, and b3 at 21:00 lies after the 20:00 now that
    // ends an open shift's span.
    EXPECT_EQ(evening.cashSales, 100);
    EXPECT_EQ(evening.cashExpenses, 30);
    EXPECT_EQ(evening.expectedClosingCash(), 200 + 100 - 30);
    EXPECT_FALSE(evening.difference().has_value());

    EXPECT_EQ(morning.shift.id, "morning");
    EXPECT_EQ(morning.cashSales, 300 + 20);
    EXPECT_EQ(morning.upiSales, 100);
    EXPECT_EQ(morning.cashCollections, 200);
    EXPECT_EQ(morning.upiCollections, 60);
    EXPECT_EQ(morning.cashRefunds, 50);  // the credit-settled return adds nothing
    EXPECT_EQ(morning.upiRefunds, 30);
    EXPECT_EQ(morning.cashPurchasePayments, 150);
    EXPECT_EQ(morning.cashPurchaseRefunds, 25);
    EXPECT_EQ(morning.upiPurchaseRefunds, 0);
    EXPECT_EQ(morning.upiSupplierPayments, 100);
    // Opening cash is not part of cashIn; it joins in the expected closing, 500 + 545 - 200 = 845.
    // The supplier payment went by UPI, so it lowers netUpiMovement to 30 and leaves cashOut at
    // 200.
    EXPECT_EQ(morning.cashIn(), 320 + 200 + 25);
    EXPECT_EQ(morning.cashOut(), 50 + 150);
    EXPECT_EQ(morning.expectedClosingCash(), 500 + 545 - 200);
    EXPECT_EQ(morning.netUpiMovement(), 100 + 60 - 30 - 100);
    ASSERT_TRUE(morning.difference().has_value());
    // The difference is counted minus expected, so a surplus is positive, here 320.
    EXPECT_EQ(*morning.difference(), 1165 - 845);

    EXPECT_EQ(summary.activeShift->id, "evening");
    // The shift opened before the range has no drawer row, but the bills of
    // its time still count for its staff (it comes first in the list).
    ASSERT_NE(rowOf(summary, "Old"), nullptr);
    // Even b3 at 21:00 counts: the now that cuts off the evening drawer does not cut off the staff
    // lookup by time.
    EXPECT_EQ(rowOf(summary, "Old")->billCount, 3);
}

TEST_F(BillingStaffShiftReportServiceTest, DifferenceBelowHalfAPaisaIsZeroNotNegativeZero) {
    // The drawer should hold about 0.3, so the count is short by about 0.000001, which rounds to
    // zero from the negative side.
    const std::vector<BillingStaffShift> shifts{
        shift("s", "Asha", at(5, 9), at(5, 17), 0.1, 0.299999)};
    const std::vector<BillingBill> bills{shiftBill("b", at(5, 10), 0.2, 0.2)};
    const auto summary = BillingStaffShiftReportService::buildSummary(
        {.bills = bills, .shifts = shifts}, at(5, 0), at(6, 0), at(5, 20));
    ASSERT_EQ(summary.shiftRows.size(), 1u);
    // The check goes through text because -0.0 == 0.0 is true for doubles, so a numeric comparison
    // would pass with the sign still there.
    EXPECT_EQ(numberText(*summary.shiftRows[0].difference()), "0.0");
}

}  // namespace
}  // namespace lumbrisk
