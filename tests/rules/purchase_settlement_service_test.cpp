/*
 * Checks what is owed to a supplier as a whole, what is still due on a single invoice, and whether
 * a new payment fits both. A payment lowers the supplier's payable by its full amount but lowers
 * an invoice only by the part allocated to it, so the two views need not add up. Credit returns
 * lower both, cash refunds neither. Validation of a payment rests on these same balances, which is
 * why the last tests set up earlier payments and purchases first. Balances never drop below zero
 * in the cases here, and tiny remainders count as settled.
 */
#include "rules/purchase_settlement_service.h"

#include <gtest/gtest.h>

#include <limits>

#include "pinned_zone.h"

namespace lumbrisk {
namespace {

constexpr const char* kBadAmount = "Enter a valid payment amount.";
constexpr const char* kAbovePayable =
    "Payment exceeds the current supplier payable. Review the amount.";
constexpr const char* kBadAllocation = "Enter valid invoice allocations.";
// Also expected when the invoice belongs to another supplier, or when two purchases share the id
// and the target is ambiguous.
constexpr const char* kInvoiceGone = "An allocated invoice is no longer available.";
constexpr const char* kAboveBalance =
    "Allocation exceeds the invoice balance. Review the allocation.";
constexpr const char* kAboveAmount = "Invoice allocations exceed the payment amount.";

// A single line of quantity 1 makes the total equal to the given figure. Paid may exceed it, which
// the overpaid case uses.
BillingPurchase settlementPurchase(std::string id, double total, double paid,
                                   std::string supplier = "S") {
    BillingPurchase p;
    p.id = std::move(id);
    p.supplierId = std::move(supplier);
    p.paymentMode = paid > 0 ? "cash" : "credit";
    BillingPurchaseItem line;
    line.quantity = 1;
    line.rate = total;
    p.items = {line};
    p.paidAmount = paid;
    return p;
}

BillingSupplierPayment payment(double amount, BillingInvoiceAllocations allocations = {},
                               std::string supplier = "S") {
    BillingSupplierPayment p;
    p.supplierId = std::move(supplier);
    p.amount = amount;
    p.invoiceAllocations = std::move(allocations);
    return p;
}

// The default mode is the one that reduces what is owed; passing "cash" stands for money handed
// back, which leaves the debt as it was.
BillingPurchaseReturn creditReturn(std::string purchaseId, double total,
                                   std::string mode = "credit_adjustment") {
    BillingPurchaseReturn r;
    r.originalPurchaseId = std::move(purchaseId);
    r.supplierId = "S";
    r.refundMode = std::move(mode);
    BillingPurchaseReturnItem line;
    line.quantity = 1;
    line.rate = total;
    r.items = {line};
    return r;
}

TEST(PurchaseSettlementServiceTest, PayableAndInvoiceBalancesAreTwoViews) {
    const std::vector<BillingPurchase> purchases{
        settlementPurchase("a", 500, 0), settlementPurchase("b", 300, 0),
        settlementPurchase("over", 100, 120), settlementPurchase("t", 900, 0, "T")};
    const std::vector<BillingSupplierPayment> payments{payment(200)};
    // 500 + 300 - 200 = 600. The overpaid purchase counts as 0 and not as -20, which would give
    // 580, and supplier T's 900 is left out.
    EXPECT_EQ(PurchaseSettlementService::payable("S", purchases, payments, {}), 600);
    for (const auto& p : {purchases[0], purchases[1]}) {
        const auto settlement = PurchaseSettlementService::invoice(p, payments, {});
        // The 200 names no invoice, so both invoices stay due in full even though the payable has
        // dropped.
        EXPECT_EQ(settlement.due(), p.total());
        EXPECT_EQ(settlement.status(), "Due");
    }
    const auto overpaid = PurchaseSettlementService::invoice(purchases[2], payments, {});
    EXPECT_EQ(overpaid.due(), 0);
    EXPECT_EQ(overpaid.status(), "Settled");
    // Paying 2000 against 800 stops at zero instead of turning negative.
    EXPECT_EQ(PurchaseSettlementService::payable(
                  "S", purchases, std::vector<BillingSupplierPayment>{payment(2000)}, {}),
              0);
}

TEST(PurchaseSettlementServiceTest, StatusOfAnInvoice) {
    const BillingPurchase p = settlementPurchase("p", 100, 0);
    // The payment is always 100, so the result depends on the allocations alone and not on the
    // amount.
    const auto statusWith = [&](BillingInvoiceAllocations allocations) {
        return PurchaseSettlementService::invoice(
            p, std::vector<BillingSupplierPayment>{payment(100, allocations)}, {});
    };
    EXPECT_EQ(statusWith({{"p", 40}}).due(), 60);
    EXPECT_EQ(statusWith({{"p", 40}}).status(), "Part settled");
    EXPECT_EQ(statusWith({{"p", 100}}).status(), "Settled");
    EXPECT_EQ(statusWith({}).status(), "Due");
    // Leaves 0.0000009 open, which is within the tolerance and must not show as part settled.
    EXPECT_EQ(statusWith({{"p", 99.9999991}}).status(), "Settled");
    // Another supplier's payment allocates nothing here.
    EXPECT_EQ(PurchaseSettlementService::invoice(
                  p, std::vector<BillingSupplierPayment>{payment(100, {{"p", 40}}, "T")}, {})
                  .due(),
              100);
    // Nothing to pay means settled, although no payment or return exists.
    EXPECT_EQ(PurchaseSettlementService::invoice(settlementPurchase("z", 0, 0), {}, {}).status(),
              "Settled");
    // A repeated id counts once, with its last amount.
    EXPECT_EQ(statusWith({{"p", 10}, {"p", 30}}).allocatedPayments, 30);
}

TEST(PurchaseSettlementServiceTest, CreditReturnsLowerPayableAndBalance) {
    const std::vector<BillingPurchase> purchases{settlementPurchase("p", 100, 0)};
    const std::vector<BillingPurchaseReturn> cash{creditReturn("p", 30, "cash")};
    const std::vector<BillingPurchaseReturn> credit{creditReturn("p", 30)};
    EXPECT_EQ(PurchaseSettlementService::payable("S", purchases, {}, cash), 100);
    EXPECT_EQ(PurchaseSettlementService::invoice(purchases[0], {}, cash).due(), 100);
    EXPECT_EQ(PurchaseSettlementService::payable("S", purchases, {}, credit), 70);
    const auto settlement = PurchaseSettlementService::invoice(purchases[0], {}, credit);
    EXPECT_EQ(settlement.due(), 70);
    EXPECT_EQ(settlement.creditReturns, 30);
    // A credit return is enough for this status; no payment has been made.
    EXPECT_EQ(settlement.status(), "Part settled");
    // A credit return against another purchase lowers only the payable.
    const std::vector<BillingPurchaseReturn> elsewhere{creditReturn("q", 30)};
    EXPECT_EQ(PurchaseSettlementService::invoice(purchases[0], {}, elsewhere).due(), 100);
}

TEST(PurchaseSettlementServiceTest, OverdueByCalendarDay) {
    // Must come before the first Timestamp::local call, so that all dates here use the same zone.
    test::PinnedZone zone("Asia/Kolkata");
    BillingPurchase p = settlementPurchase("p", 100, 0);
    // Two seconds after the due time below, but on the next local day. In UTC both fall on 4 March
    // (18:30:01 and 18:29:59), so a UTC comparison would miss that the invoice is overdue.
    const Timestamp today = Timestamp::local(2026, 3, 5, 0, 0, 1);
    p.dueDate = Timestamp::local(2026, 3, 4, 23, 59, 59);
    EXPECT_TRUE(PurchaseSettlementService::invoice(p, {}, {}).overdue(today));
    p.dueDate = Timestamp::local(2026, 3, 4, 0, 0);
    EXPECT_TRUE(PurchaseSettlementService::invoice(p, {}, {}).overdue(today));
    p.dueDate = Timestamp::local(2026, 3, 5, 23, 0);
    EXPECT_FALSE(PurchaseSettlementService::invoice(p, {}, {}).overdue(today));
    // Without a due date an invoice cannot become overdue, whatever is still open.
    p.dueDate.reset();
    EXPECT_FALSE(PurchaseSettlementService::invoice(p, {}, {}).overdue(today));
    // A balance within the tolerance is settled and never overdue.
    BillingPurchase nearlyPaid = settlementPurchase("n", 100, 99.9999991);
    // More than two months before today, so only the settled balance keeps this invoice from being
    // overdue.
    nearlyPaid.dueDate = Timestamp::local(2026, 1, 1);
    const auto settlement = PurchaseSettlementService::invoice(nearlyPaid, {}, {});
    EXPECT_EQ(settlement.status(), "Settled");
    EXPECT_FALSE(settlement.overdue(today));
}

TEST(PurchaseSettlementServiceTest, Unallocated) {
    EXPECT_EQ(PurchaseSettlementService::unallocated(payment(100, {{"a", 30}, {"b", 50}})), 20);
    // 80 + 50 is more than the payment of 100; the result is 0 and not -30.
    EXPECT_EQ(PurchaseSettlementService::unallocated(payment(100, {{"a", 80}, {"b", 50}})), 0);
    EXPECT_EQ(PurchaseSettlementService::unallocated(payment(100)), 100);
}

TEST(PurchaseSettlementServiceTest, Validate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Invoice "t" exists but belongs to T, and "dup" appears twice. Both "dup" purchases still
    // count towards the payable, which is where the 20 below comes from.
    const std::vector<BillingPurchase> purchases{
        settlementPurchase("a", 500, 0), settlementPurchase("b", 300, 0),
        settlementPurchase("t", 100, 0, "T"), settlementPurchase("dup", 10, 0),
        settlementPurchase("dup", 10, 0)};
    // Payable: 500 + 300 + 20 - 100 = 720; "a" has 100 allocated already.
    const std::vector<BillingSupplierPayment> stored{payment(100, {{"a", 100}})};
    // Several rows break more than one rule, so the expected message also fixes the order of
    // checks. Allocating 400.01 from a payment of 400 exceeds both the balance and the amount, and
    // the balance is reported. With "a" at 500 and "b" at -1, the fault in "a" wins because its
    // checks finish before "b" is looked at. The sum is compared last: 60 + 60 = 120 against 100,
    // each fitting its own invoice.
    const struct {
        const char* name;
        BillingSupplierPayment payment;
        std::optional<std::string> expected;
    } cases[] = {
        {"zero", payment(0), kBadAmount},
        {"nan", payment(nan), kBadAmount},
        {"the payable", payment(720), std::nullopt},
        {"payable plus a hair", payment(720.0000005), std::nullopt},
        {"payable plus a paisa", payment(720.01), kAbovePayable},
        {"zero allocation", payment(50, {{"a", 0}}), kBadAllocation},
        {"negative allocation", payment(50, {{"a", -5}}), kBadAllocation},
        {"other supplier's invoice", payment(50, {{"t", 10}}), kInvoiceGone},
        {"removed invoice", payment(50, {{"gone", 10}}), kInvoiceGone},
        {"ambiguous invoice", payment(5, {{"dup", 5}}), kInvoiceGone},
        {"balance", payment(400, {{"a", 400}}), std::nullopt},
        {"above balance", payment(400, {{"a", 400.01}}), kAboveBalance},
        {"checks one allocation fully before the next", payment(100, {{"a", 500}, {"b", -1}}),
         kAboveBalance},
        {"allocations above amount", payment(100, {{"a", 60}, {"b", 60}}), kAboveAmount},
        {"unallocated part", payment(100, {{"a", 60}}), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PurchaseSettlementService::validate(c.payment, purchases, stored, {}), c.expected)
            << c.name;
    }
}

// The payment screen prefills the payable and shows invoice balances rounded
// to two decimals; those figures must pass. Half a unit at 20.01 is held as
// 10.00499…, which rounds up to 10.01.
TEST(PurchaseSettlementServiceTest, ValidateHoldsRoundedFigures) {
    BillingPurchase half = settlementPurchase("h", 0, 0);
    // Quantity and rate are set after construction and the total follows from them: 0.5 x 20.01.
    // Nothing is paid, so payable and invoice balance are both this figure.
    half.items[0].quantity = 0.5;
    half.items[0].rate = 20.01;
    // Confirms that the case still tests something: if 10.01 were within the small tolerance of
    // the held total, the rows below would pass without any rounding of the limit.
    ASSERT_GT(10.01, half.total() + 0.000001);  // beyond the payable as held
    const std::vector<BillingPurchase> purchases{half};
    // Both limits are taken as rounded, 10.01, and hold there: one paisa more is refused. In the
    // last row the allocation also exceeds the payment amount, but the balance is reported first.
    const struct {
        const char* name;
        BillingSupplierPayment payment;
        std::optional<std::string> expected;
    } cases[] = {
        {"prefilled payable", payment(10.01), std::nullopt},
        {"prefilled payable allocated", payment(10.01, {{"h", 10.01}}), std::nullopt},
        {"a paisa above", payment(10.02), kAbovePayable},
        {"allocation a paisa above", payment(10.01, {{"h", 10.02}}), kAboveBalance},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PurchaseSettlementService::validate(c.payment, purchases, {}, {}), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace lumbrisk
