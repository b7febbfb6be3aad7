/*
 * Pins the exact text that DashboardFormats produces for dates, money, quantities, categories,
 * payments, refunds, stock places and tax rates. Most tests walk a table whose rows hold the
 * inputs beside the expected strings and compare them through static calls on F, so no state
 * passes from one test to another and they can run in any order. The rows sit mostly at the edges:
 * amounts next to a rounding half, empty or missing text, and letter case that must or must not
 * matter. A change to a label or to the rounding has to be matched by the rows here.
 */
#include "dashboard/core/dashboard_formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dashboard_test_records.h"

namespace lumbrisk {
namespace {

using F = DashboardFormats;

// The time defaults to midnight, so a date-only call such as civil(999, 1, 1) is expected to print
// 00:00. Nothing checks the ranges; the caller must pass a real date.
DateTimeFields civil(int year, int month, int day, int hour = 0, int minute = 0) {
    DateTimeFields f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    return f;
}

// The year 999 row separates two rules. The key pads the year to four digits, which keeps keys in
// date order when compared as text, while the display date leaves it unpadded.
TEST(DashboardFormatsTest, DatesAndTimesFromCivilFields) {
    const struct {
        DateTimeFields at;
        const char* key;
        const char* date;
        const char* time;
        const char* dateTime;
    } cases[] = {
        {civil(2025, 3, 5, 14, 30), "2025-03-05", "05 Mar 2025", "14:30", "05 Mar 2025 14:30"},
        {civil(999, 1, 1), "0999-01-01", "01 Jan 999", "00:00", "01 Jan 999 00:00"},
        {civil(2026, 12, 31, 23, 59), "2026-12-31", "31 Dec 2026", "23:59", "31 Dec 2026 23:59"},
        {civil(2026, 1, 1, 0, 5), "2026-01-01", "01 Jan 2026", "00:05", "01 Jan 2026 00:05"},
        {civil(2024, 2, 29, 9, 7), "2024-02-29", "29 Feb 2024", "09:07", "29 Feb 2024 09:07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::_dateKey(c.at), c.key);
        EXPECT_EQ(F::_formatDateOnly(c.at), c.date);
        EXPECT_EQ(F::_formatTimeOnly(c.at), c.time);
        EXPECT_EQ(F::_formatDateTime(c.at), c.dateTime);
    }
    // Month numbers start at 1. Comparing the whole list at once also catches two swapped names.
    std::vector<std::string> months;
    for (int m = 1; m <= 12; ++m) {
        months.emplace_back(F::_monthName(m));
    }
    EXPECT_EQ(months, (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                                "Aug", "Sep", "Oct", "Nov", "Dec"}));
}

TEST(DashboardFormatsTest, TimeStampsUseTheFieldsTheyHold) {
    // A local stamp reads as its own wall clock; a UTC one as its UTC day.
    const Timestamp local = Timestamp::local(2025, 3, 5, 23, 45);
    EXPECT_EQ(F::_formatDateTime(local), "05 Mar 2025 23:45");
    EXPECT_EQ(F::_dateKey(local), "2025-03-05");
    // In a zone well ahead of UTC, such as Asia/Kolkata, 22:00 UTC is already 6 March, so a
    // conversion to local time would show up here as a wrong day and hour.
    const Timestamp utc = Timestamp::utcOf(2025, 3, 5, 22, 0);
    EXPECT_EQ(F::_formatDateTime(utc), "05 Mar 2025 22:00");
    EXPECT_EQ(F::_dateKey(utc), "2025-03-05");
}

TEST(DashboardFormatsTest, MoneyInputText) {
    const struct {
        double amount;
        const char* text;
        double rounded;
    } cases[] = {
        {12, "12", 12},           {12.5, "12.50", 12.5},
        {-3, "-3", -3},           {0.004, "0", 0},
        {0.005, "0.01", 0.01},    {-0.004, "0", 0},  // never "-0"
        {1.005, "1", 1},                             // 100.49999999999999 below the half
        {2.675, "2.68", 2.68},                       // below 2.675, but x * 100 rounds to 267.5
        {0.125, "0.13", 0.13},                       // an exact binary half goes away from zero
        {-0.125, "-0.13", -0.13}, {1234567.891, "1234567.89", 1234567.89},
        {99.999, "100", 100},
    };
    // EXPECT_EQ compares doubles exactly, so a rounded result that is off in its last bit fails.
    // It treats -0.0 and 0 as equal, though, so only the text check can catch a negative zero for
    // -0.004.
    for (const auto& c : cases) {
        EXPECT_EQ(F::_formatMoneyInput(c.amount), c.text) << c.amount;
        EXPECT_EQ(F::_roundMoney(c.amount), c.rounded) << c.amount;
    }
}

// Each change is written with its sign, the first without a plus, followed by "=" and the
// quantity; with no changes the quantity stands alone. The source word, such as "step", leaves no
// trace in the text. In each row with changes they add up to the quantity, so no row settles what
// a mismatch prints.
TEST(DashboardFormatsTest, QuantityExpression) {
    const struct {
        std::vector<BillingQuantityChange> changes;
        std::int64_t quantity;
        const char* text;
    } cases[] = {
        {{}, 3, "3"},
        {{{1, "manual"}, {1, "step"}, {1, "step"}}, 3, "1+1+1=3"},
        {{{4, "manual"}, {-2, "step"}}, 2, "4-2=2"},
        {{{-1, "step"}, {3, "step"}}, 2, "-1+3=2"},
        {{{2, "manual"}, {3, "quick"}, {-1, "step"}}, 4, "2+3-1=4"},
        {{{5, "manual"}}, 5, "5=5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::_formatQuantityExpression(c.changes, c.quantity), c.text);
    }
}

// In UTF-8 "é" takes two bytes, so upper-casing just the first byte would fail that row. Later
// words keep their case, and a leading digit leaves the text as it was.
TEST(DashboardFormatsTest, CapitalizeFirst) {
    EXPECT_EQ(F::_capitalizeFirst(""), "");
    EXPECT_EQ(F::_capitalizeFirst("hold bills"), "Hold bills");
    EXPECT_EQ(F::_capitalizeFirst("tables"), "Tables");
    EXPECT_EQ(F::_capitalizeFirst("élan vital"), "Élan vital");
    EXPECT_EQ(F::_capitalizeFirst("1st table"), "1st table");
}

// Spaces around the name and its letter case are ignored; unknown, empty and missing names all
// become "Other". The icon lookup gets the same raw input, so it has to apply the same clean-up
// itself: "  rent " must still find the shop front.
TEST(DashboardFormatsTest, ExpenseCategories) {
    const struct {
        std::optional<std::string> given;
        const char* category;
        ExpenseCategoryIcon icon;
    } cases[] = {
        {"  rent ", "Rent", ExpenseCategoryIcon::shopFront},
        {"SALARY", "Salary", ExpenseCategoryIcon::identityBadge},
        {"Electricity", "Electricity", ExpenseCategoryIcon::lightningBolt},
        {"transport", "Transport", ExpenseCategoryIcon::deliveryLorry},
        {"packaging", "Packaging", ExpenseCategoryIcon::parcelBox},
        {"maintenance", "Maintenance", ExpenseCategoryIcon::tool},
        {"internet", "Internet", ExpenseCategoryIcon::wirelessSignal},
        {"marketing", "Marketing", ExpenseCategoryIcon::megaphone},
        {"fuel", "Other", ExpenseCategoryIcon::threeDots},
        {std::nullopt, "Other", ExpenseCategoryIcon::threeDots},
        {"", "Other", ExpenseCategoryIcon::threeDots},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::_normalizedExpenseCategory(c.given), c.category) << c.given.value_or("(none)");
        EXPECT_EQ(F::_expenseCategoryIcon(c.given), c.icon) << c.given.value_or("(none)");
    }
    // Eight named categories in the table plus "Other" make nine. A new category needs both a row
    // above and a new count.
    EXPECT_EQ(F::_expenseCategories().size(), 9u);
}

// The status picks the family of labels, and then the parts that are still above zero after
// rounding pick the wording. With no part left, "paid" falls back to "Cash" but "unpaid" to
// "Credit / Unpaid". The status is matched with its case, so "PAID" lands on the fallback "Saved".
TEST(DashboardFormatsTest, PaymentLabels) {
    const struct {
        const char* status;
        double cash;
        double upi;
        const char* label;
    } cases[] = {
        {"paid", 100, 0, "Cash"},
        {"paid", 0, 100, "UPI"},
        {"paid", 60, 40, "Split"},
        {"paid", 0, 0, "Cash"},
        {"paid", 100, 0.004, "Cash"},  // rounds to no UPI part
        {"unpaid", 0, 0, "Credit / Unpaid"},
        {"unpaid", 20, 0, "Part Paid Cash"},
        {"unpaid", 0, 20, "Part Paid UPI"},
        {"unpaid", 10, 10, "Part Paid Split"},
        {"unpaid", 0.004, 0, "Credit / Unpaid"},
        {"printed", 10, 0, "Printed"},
        {"saved", 10, 0, "Saved"},
        {"PAID", 10, 0, "Saved"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::_paymentLabelFor(c.status, c.cash, c.upi), c.label)
            << c.status << " " << c.cash << " " << c.upi;
        // The same row goes through a whole bill, which keeps the two entry points from drifting
        // apart.
        BillingBill b;
        b.status = c.status;
        b.cashPaid = c.cash;
        b.upiPaid = c.upi;
        EXPECT_EQ(F::_billPaymentLabel(b), c.label);
    }
    EXPECT_EQ(F::_collectionModeLabel("upi"), "UPI");
    EXPECT_EQ(F::_collectionModeLabel("UPI"), "Cash");
    EXPECT_EQ(F::_collectionModeLabel(""), "Cash");
}

// For an exchange the label follows the taken amount minus the returned amount. At 150 - 100 = 50
// the customer pays extra, and the received amounts name the mode; at 100 - 150 = -50 the refund
// amounts do. If neither mode holds money, a neutral label is used.
TEST(DashboardFormatsTest, SalesReturnSettlementLabels) {
    // The taken amount goes into both the single exchange line and exchangeTotal, so the two
    // agree.
    const auto exchange = [](double returned, double taken, double cashIn, double upiIn,
                             double cashOut, double upiOut) {
        BillingSalesReturn r;
        r.total = returned;
        r.exchangeItems = {test::soldLine("New", 1, taken)};
        r.exchangeTotal = taken;
        r.cashReceived = cashIn;
        r.upiReceived = upiIn;
        r.cashRefund = cashOut;
        r.upiRefund = upiOut;
        return r;
    };
    const auto plain = [](std::string mode) {
        BillingSalesReturn r;
        r.total = 50;
        r.refundMode = std::move(mode);
        r.cashRefund = 50;  // amounts do not matter for a plain return
        return r;
    };
    const struct {
        BillingSalesReturn salesReturn;
        const char* label;
    } cases[] = {
        {exchange(100, 100, 0, 0, 0, 0), "Even exchange"},
        {exchange(100.004, 100, 0, 0, 0, 5), "Even exchange"},  // -0.004 rounds to zero
        {exchange(100, 150, 20, 30, 0, 0), "Extra paid by Cash + UPI"},
        {exchange(100, 150, 0, 50, 0, 0), "Extra paid by UPI"},
        {exchange(100, 150, 50, 0, 0, 0), "Extra paid by Cash"},
        {exchange(100, 150, 0, 0, 0, 0), "Extra payment received"},
        {exchange(150, 100, 0, 0, 20, 30), "Refund by Cash + UPI"},
        {exchange(150, 100, 0, 0, 0, 50), "Refund by UPI"},
        {exchange(150, 100, 0, 0, 50, 0), "Refund by Cash"},
        {exchange(150, 100, 0, 0, 0, 0), "Refund adjusted"},
        {plain("none"), "No refund"},
        {plain("upi"), "UPI refund"},
        {plain("split"), "Split refund"},
        {plain("credit_adjustment"), "Credit adjustment"},
        {plain("cash"), "Cash refund"},
        {plain("UPI"), "Cash refund"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::_salesReturnSettlementLabel(c.salesReturn), c.label) << c.label;
    }
}

// Apart from "upi" and "cash", the modes tried here all read "Due adjustment". Sales returns name
// "none" and "split" separately, so the two label functions cannot be merged.
TEST(DashboardFormatsTest, PurchaseReturnStockLocationAndTaxRateLabels) {
    for (const auto& [mode, label] :
         std::vector<std::pair<std::string, std::string>>{{"upi", "UPI refund"},
                                                          {"cash", "Cash refund"},
                                                          {"credit_adjustment", "Due adjustment"},
                                                          {"none", "Due adjustment"},
                                                          {"split", "Due adjustment"}}) {
        BillingPurchaseReturn r;
        r.refundMode = mode;
        EXPECT_EQ(F::_purchaseReturnRefundLabel(r), label) << mode;
    }
    // Matching is exact: the empty text and "Counter" with a capital both fall back to "Godown
    // Stock".
    EXPECT_EQ(F::_stockLocationLabel("counter"), "Counter Stock");
    EXPECT_EQ(F::_stockLocationLabel("purchase"), "Purchase");
    EXPECT_EQ(F::_stockLocationLabel("godown"), "Godown Stock");
    EXPECT_EQ(F::_stockLocationLabel(""), "Godown Stock");
    EXPECT_EQ(F::_stockLocationLabel("Counter"), "Godown Stock");

    // Rates follow the money rounding: 5.5 prints as 5.50, 17.999 as 18 and 2.125 as 2.13. Cess is
    // added only when it is not zero, and an unmatched category gives "No Tax" whatever the rate
    // and cess hold.
    const struct {
        const char* category;
        double rate;
        double cess;
        const char* label;
    } taxes[] = {
        {"gst", 18, 0, "GST 18%"},
        {"gst", 12, 1, "GST 12% + Cess 1%"},
        {"vat", 5.5, 0, "VAT / State Tax 5.50%"},
        {"gst", 17.999, 0, "GST 18%"},
        {"gst", 2.125, 0.5, "GST 2.13% + Cess 0.50%"},
        {"none", 18, 0, "No Tax"},
        {"GST", 18, 0, "No Tax"},
        {"", 5, 1, "No Tax"},
    };
    for (const auto& t : taxes) {
        EXPECT_EQ(F::_taxRateLabel(t.category, t.rate, t.cess), t.label) << t.category << t.rate;
    }
}

}  // namespace
}  // namespace lumbrisk
