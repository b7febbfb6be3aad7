/*
 * Checks that a store snapshot is turned into the expected report tables and headline figures. The
 * build tests take the fixture day from dayStore, set a date window through inputsOf, run
 * BillingReportTables::build and compare the outcome as dumped text, row counts or single cells.
 * The others call the window rule and the sold item grouping directly with small hand-made input.
 * Tables are often addressed by position, so inserting or moving one in the build order shifts the
 * indexes used here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/core/billing_report_tables.h"
#include "reports/report_fixture.h"
#include "reports/report_test_support.h"

namespace lumbrisk {
namespace {

using namespace report_test;

// The counts come back in build order, so one vector comparison pins both the number of tables and
// the rows each keeps when there is nothing to report.
std::vector<std::size_t> rowCounts(const BillingReportData& data) {
    std::vector<std::size_t> counts;
    for (const ReportArtifact& table : data.tables) {
        counts.push_back(table.rows.size());
    }
    return counts;
}

// Every table of the fixture day, cell by cell with its kind. Only the
// paid and the credit bill count in the window's tables; the "saved" bill
// #3 shows only through the day close (cash sales 55 + 20 + 10 - 10 refund)
// and the staff summaries (Bala), and bill #4 of the day before only through
// its return.
TEST(BillingReportTablesTest, DayStoreTableByTable) {
    const BillingStoreSnapshot store = dayStore();
    const BillingReportData data = BillingReportTables::build(inputsOf(store, at(5, 0)));
    // The strings must match dump byte for byte, including the newline after the last row, which
    // is why each literal closes on a line of its own. The "d" suffix makes the cell kind part of
    // the check: a bill count is a bare 2, while an amount that lost its double kind would fail
    // even with the same value.
    const std::vector<std::string> expected = {
        R"(Day Close [day_close] Business date: 05 Mar 2026
Metric | Value
'Opening cash' | 500.00d
'Cash sales' | 75.00d
'Cash collections' | 10.00d
'Cash out' | 100.00d
'Expected closing cash' | 485.00d
'UPI in' | 0.00d
'UPI out' | 0.00d
'Net UPI movement' | 0.00d
'Total sales' | 105.00d
'Expenses' | 100.00d
)",
        R"(Payment Mix [payment_mix] 05 Mar 2026 active date
Metric | Value
'Bill cash' | 75.00d
'Bill UPI' | 0.00d
'Cash refunds' | 10.00d
'UPI refunds' | 0.00d
'Cash collections' | 10.00d
'UPI collections' | 0.00d
'Total cash received' | 75.00d
'Total UPI received' | 0.00d
'Total received' | 75.00d
)",
        R"(Credit Control [credit_control] 05 Mar 2026 active date
Metric | Value
'Outstanding credit' | 20.00d
'Pending bills' | 1
'Collected' | 10.00d
'Collections' | 1
)",
        R"(Discount Report [discount_report] 05 Mar 2026 active date
Metric | Value
'Gross sales' | 110.00d
'Discounts' | 10.00d
'Net sales' | 90.00d
'Discounted bills' | 1
'Average discount' | 10.00d
)",
        R"(Accounting Snapshot [accounting_snapshot] 05 Mar 2026 active date
Account | Type | Debit | Credit | Balance
'Cash' | 'asset' | 85.00d | 110.00d | -25.00d
'Sales' | 'income' | 0.00d | 109.05d | -109.05d
'Output Tax Payable' | 'liability' | 0.48d | 0.95d | -0.47d
'Waiter Tips Payable' | 'liability' | 0.00d | 5.00d | -5.00d
'Borrower Receivable' | 'asset' | 30.00d | 10.00d | 20.00d
'Sales Discounts' | 'contraIncome' | 10.00d | 0.00d | 10.00d
'Sales Returns' | 'contraIncome' | 9.52d | 0.00d | 9.52d
'Operating Expenses' | 'expense' | 100.00d | 0.00d | 100.00d
'TOTAL' | 'Balanced' | 235.00d | 235.00d | 0.00d
)",
        R"(Expenses [expenses] 05 Mar 2026 active date
Date | Category | Title | Mode | Amount | Note
'05 Mar 2026' | 'Rent' | 'Shop rent, March' | 'cash' | 100.00d | 'Paid to "Mr. Rao"'
)",
        R"(Tax Summary [tax_summary] 05 Mar 2026 active date
Section | Tax/HSN | Taxable value | Tax | Cess | Items
'Summary' | 'Output tax' | 89.53d | 0.47d | 0.00d | 6
'Summary' | 'Input credit' | 0.00d | 0.00d | 0.00d | 0
'Summary' | 'Net payable' | '' | 0.47d | '' | ''
'Sales HSN' | '0902' | 9.53d | 0.47d | 0.00d | 3
'Sales HSN' | 'Unmapped' | 80.00d | 0.00d | 0.00d | 3
)",
        R"(Profit and Stock Value [profit_stock_value] 05 Mar 2026 active date
Section | Name | Quantity/Value | Revenue | Cost | Profit
'Summary' | 'Revenue' | 90.00d | '' | '' | ''
'Summary' | 'Known cost' | 34.00d | '' | '' | ''
'Summary' | 'Gross profit' | 56.00d | '' | '' | ''
'Summary' | 'Expenses' | 100.00d | '' | '' | ''
'Summary' | 'Net profit' | -44.00d | '' | '' | ''
'Stock' | 'Counter value' | 300.00d | '' | '' | ''
'Stock' | 'Godown value' | 80.00d | '' | '' | ''
'Product' | 'Bun' | 3.00d | 80.00d | 30.00d | 50.00d
'Product' | 'Tea' | 1.00d | 10.00d | 4.00d | 6.00d
)",
        R"(Staff Shift [staff_shift] 05 Mar 2026 active date
Staff | Opened | Closed | Opening cash | Closing cash
'Asha' | '2026-03-05T08:30:00.000' | '2026-03-05T20:00:00.000' | 100.00d | 150.00d
)",
        R"(Staff Sales [staff_sales] 05 Mar 2026 active date
Staff | Bills | Paid | Credit | Gross | Returns | Net
'Asha' | 2 | 1 | 1 | 100.00d | 10.00d | 90.00d
'Bala' | 1 | 0 | 0 | 10.00d | 0.00d | 10.00d
)",
        R"(Shift Cash Drawer [shift_cash_drawer] 05 Mar 2026 active date
Staff | Opening | Cash in | Cash out | Expected | Counted | Difference
'Asha' | 100.00d | 95.00d | 110.00d | 85.00d | 150.00d | 65.00d
)",
        R"(Business Pulse [business_pulse] 05 Mar 2026 active date
Metric | Value
'Net sales' | 90.00d
'Bills' | 2
'Outstanding credit' | 20.00d
'Pending bills' | 1
'Collections' | 10.00d
'Tips' | 5.00d
'Discounts' | 10.00d
)",
        R"(Sold Items [sold_items] 05 Mar 2026 active date
Rank | Product | Category | Quantity | Unit | Bills | Amount
1 | 'Bun' | 'Bakery' | 3.00d | 'pcs' | 2 | 90.00d
2 | 'Tea' | 'Beverages' | 1.00d | 'pcs' | 2 | 10.00d
)",
        R"(GTC Movement [gtc_movement] 05 Mar 2026 active date
Date | Transfer | Product | Quantity | Unit
'05 Mar 2026' | 't1' | 'Tea' | 12.00d | 'pcs'
'05 Mar 2026' | 't1' | 'Bun' | 4.00d | 'pcs'
)",
    };
    // Has to be an ASSERT, because the loop below indexes data.tables up to expected.size() and
    // would read past the end if a table were missing.
    ASSERT_EQ(data.tables.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(dump(data.tables[i]), expected[i]) << "table " << i;
    }

    const BillingReportFigures& f = data.figures;
    EXPECT_EQ(f.cashMix, 65);  // bill cash 75 less the 10 refunded
    EXPECT_EQ(f.upiMix, 0);
    // The share follows from the mix: 65 of 65 + 0 is cash, hence 1, with UPI at 0.
    EXPECT_EQ(f.cashShare, 1);
    EXPECT_EQ(f.upiShare, 0);
    EXPECT_EQ(f.billCount, 2);
    // Net sales of 90 spread over the 2 counted bills.
    EXPECT_EQ(f.averageBill, 45);
    EXPECT_EQ(f.transferCount, 1);
    // Sums both lines of transfer t1, 12 Tea and 4 Bun, while transferCount counts the transfer
    // once.
    EXPECT_EQ(f.movedQuantity, 16);
    EXPECT_EQ(f.soldQuantity, 4);
    // Bun 90 plus Tea 10 from the Sold Items table. It differs from the net sales of 90 because
    // the bill discount of 10 is not taken off there.
    EXPECT_EQ(f.soldAmount, 100);
    EXPECT_EQ(f.expenseTotal, 100);
    ASSERT_TRUE(data.savedDayClose);
    EXPECT_EQ(data.savedDayClose->id, "d1");
}

// The day's return set against Ravi's credit bill #2 as an older copy of a
// credit adjustment stores it, with the cash refund it never paid: the
// drawer, the refunds and the books leave it out, and its whole total comes
// off what Ravi owes.
TEST(BillingReportTablesTest, ACreditAdjustmentCarryingARefundPaysNothingBack) {
    BillingStoreSnapshot store = dayStore();
    // Dereferencing copies the record, so the edits below change only this copy until it replaces
    // the whole return list of the local store.
    BillingSalesReturn adjusted = *store.salesReturns[0];
    adjusted.originalBillId = "b2";
    adjusted.originalBillNumber = 2;
    adjusted.partyId = "party-ravi";
    adjusted.refundMode = "credit_adjustment";
    // Guards the premise of the test. If the fixture's return no longer carried a cash refund, the
    // rows below would pass without showing that the refund is ignored.
    ASSERT_EQ(adjusted.cashRefund, 10);
    store.salesReturns = {shared(adjusted)};
    const BillingReportData data = BillingReportTables::build(inputsOf(store, at(5, 0)));
    // Finds a table by its key instead of its position. An unknown key yields an empty string, in
    // which no row can be found, so a renamed table fails the expectation rather than slipping
    // through.
    const auto table = [&](const std::string& key) {
        for (const ReportArtifact& artifact : data.tables) {
            if (artifact.key == key) {
                return dump(artifact);
            }
        }
        return std::string();
    };
    // Each entry is a fragment searched for in the dumped table, and the trailing newline pins the
    // end of the row. Compared with the plain fixture day, cash sales rise from 75 to 85, the cash
    // credit falls from 110 to 100, and the outstanding credit drops from 20 to 10. The drawer
    // then expects 100 + 95 - 100 = 95, which leaves 150 - 95 = 55 as the difference.
    const std::pair<const char*, const char*> rows[] = {
        {"day_close", "'Cash sales' | 85.00d\n"},
        {"payment_mix", "'Cash refunds' | 0.00d\n"},
        {"payment_mix", "'Total cash received' | 85.00d\n"},
        {"credit_control", "'Outstanding credit' | 10.00d\n"},
        {"accounting_snapshot", "'Cash' | 'asset' | 85.00d | 100.00d | -15.00d\n"},
        {"accounting_snapshot", "'Borrower Receivable' | 'asset' | 30.00d | 20.00d | 10.00d\n"},
        {"accounting_snapshot", "'TOTAL' | 'Balanced'"},
        {"shift_cash_drawer", "'Asha' | 100.00d | 95.00d | 100.00d | 95.00d | 150.00d | 55.00d\n"},
    };
    for (const auto& [key, row] : rows) {
        EXPECT_NE(table(key).find(row), std::string::npos) << key << ": " << row << table(key);
    }
    EXPECT_EQ(data.figures.cashRefunds, 0);
    // Bill cash of 75 with nothing subtracted, where the same return paid out in cash gives 65.
    EXPECT_EQ(data.figures.cashMix, 75);
}

TEST(BillingReportTablesTest, EmptyWindowKeepsTheFixedRows) {
    // To before the active date: the start lies after the end, nothing is
    // in the window, while Day Close still shows the active date and the
    // stock values the stock now.
    const BillingStoreSnapshot store = dayStore();
    BillingReportInputs in = inputsOf(store, at(5, 0));
    // With From unset the window starts on 5 March, and this To ends it at midnight after 1 March.
    // Start is then later than end, so no timestamp can fall inside.
    in.to = at(1, 13);
    const BillingReportData data = BillingReportTables::build(in);
    // Tables with fixed metric rows keep them: 10 for Day Close, 9 for Payment Mix, 7 for Business
    // Pulse. Tables that list records drop to 0, the accounting table keeps just its TOTAL row,
    // and the tax and profit tables lose their per-HSN and per-product rows.
    EXPECT_EQ(rowCounts(data),
              (std::vector<std::size_t>{10, 9, 4, 5, 1, 0, 3, 7, 0, 0, 0, 7, 0, 0}));
    EXPECT_EQ(data.tables[1].subtitle, "05 Mar 2026 - 01 Mar 2026");
    EXPECT_EQ(dump(data.tables[4]),
              R"(Accounting Snapshot [accounting_snapshot] 05 Mar 2026 - 01 Mar 2026
Account | Type | Debit | Credit | Balance
'TOTAL' | 'Balanced' | 0.00d | 0.00d | 0.00d
)");
    EXPECT_EQ(data.tables[0].rows[1][1], ReportCell(75.0));  // the active day's cash sales
    // Row 5 is the counter value, after the five summary rows, and column 2 holds the amount.
    // Stock does not depend on the window, so it stays at 300.
    EXPECT_EQ(data.tables[7].rows[5][2], ReportCell(300.0));
    // Comparing with a default object also covers the averages and shares: a division by a zero
    // bill count or zero mix would give NaN, which equals nothing.
    EXPECT_EQ(data.figures, BillingReportFigures{});

    // An empty store: the same fixed rows, all zero.
    const BillingStoreSnapshot none;
    const BillingReportData empty = BillingReportTables::build(inputsOf(none, at(5, 0)));
    EXPECT_EQ(rowCounts(empty),
              (std::vector<std::size_t>{10, 9, 4, 5, 1, 0, 3, 7, 0, 0, 0, 7, 0, 0}));
    for (const ReportArtifact& table : empty.tables) {
        for (const ReportRow& row : table.rows) {
            for (const ReportCell& cell : row) {
                // A cell is a variant, and get_if gives null for another kind, so labels are
                // passed over and just the numeric cells are held to zero.
                if (const double* value = std::get_if<double>(&cell)) {
                    EXPECT_EQ(*value, 0) << table.key;
                }
                if (const std::int64_t* value = std::get_if<std::int64_t>(&cell)) {
                    EXPECT_EQ(*value, 0) << table.key;
                }
            }
        }
    }
}

// Pins how optional From and To dates become a half-open range of whole days. The start is
// midnight of From, or of the active date without one. The end is midnight after To, or after the
// start day if To is unset, so From on 2 March alone gives 2 March 00:00 to 3 March 00:00.
TEST(BillingReportTablesTest, WindowRule) {
    struct Case {
        const char* name;
        std::optional<Timestamp> from;
        std::optional<Timestamp> to;
        Timestamp start;
        Timestamp end;
        const char* label;
        bool singleDay;
    };
    // Deliberately not midnight, so the cases also show that the time of day is cut off.
    const Timestamp active = at(5, 17, 45);
    const Case cases[] = {
        {"nothing set", std::nullopt, std::nullopt, at(5, 0), at(6, 0), "05 Mar 2026 active date",
         true},
        {"only From is that one day", at(2, 9), std::nullopt, at(2, 0), at(3, 0),
         "02 Mar 2026 - 02 Mar 2026", true},
        {"From and To", at(2, 9), at(4, 23), at(2, 0), at(5, 0), "02 Mar 2026 - 04 Mar 2026",
         false},
        {"only To, before the active date", std::nullopt, at(1, 0), at(5, 0), at(2, 0),
         "05 Mar 2026 - 01 Mar 2026", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = BillingReportWindow::resolve(c.from, c.to, active);
        EXPECT_EQ(window.start, c.start);
        EXPECT_EQ(window.end, c.end);
        EXPECT_EQ(window.rangeLabel(), c.label);
        EXPECT_EQ(window.isSingleDay(), c.singleDay);
        // The start belongs to the window unless the window is reversed, as in the last case,
        // where 5 March is the start and 2 March the end.
        EXPECT_TRUE(window.contains(c.start) || !(c.start < c.end));
        EXPECT_FALSE(window.contains(c.end));
    }
    // The end is 86,400 seconds after the last midnight, not a calendar day.
    const auto window = BillingReportWindow::resolve(at(5, 0), std::nullopt, active);
    // 23:59 plus 59,999,999 microseconds is the last microsecond of the day, so the exclusive end
    // at the next midnight leaves no gap.
    EXPECT_TRUE(window.contains(at(5, 23, 59).addMicros(59999999)));
    // The year is written without zero padding, even below 1000.
    EXPECT_EQ(BillingReportDates::_formatDateOnly(Timestamp::local(999, 12, 1)), "01 Dec 999");
}

TEST(BillingReportTablesTest, SeveralDaysKeepTheStartDayInDayClose) {
    const BillingStoreSnapshot store = dayStore();
    BillingReportInputs in = inputsOf(store, at(5, 0));
    in.from = at(4, 0);
    in.to = at(5, 0);
    const BillingReportData data = BillingReportTables::build(in);
    // The saved close d1 is for 5 March. A range takes its Day Close from the start day, here the
    // 4th, so that record must not be picked up.
    EXPECT_FALSE(data.savedDayClose);
    EXPECT_EQ(data.tables[0].subtitle, "Business date: 04 Mar 2026");
    EXPECT_EQ(data.tables[0].rows[0][1], ReportCell(0.0));   // no saved close: opening cash 0
    EXPECT_EQ(data.tables[0].rows[1][1], ReportCell(0.0));   // 4 March took UPI only
    EXPECT_EQ(data.tables[0].rows[5][1], ReportCell(50.0));  // UPI in
    // Bill #4 is in the window now; its return nets its Tea.
    EXPECT_EQ(data.figures.billCount, 3);
    // The 90 of the fixture day plus the 50 that bill #4 brings in.
    EXPECT_EQ(data.figures.netSales, 140);
}

// Builds a paid bill in which only the id and the lines vary, so that differences in the sold item
// rows come from the lines alone.
BillingBill soldBill(std::string id, std::vector<BillingBillItem> items) {
    return bill(std::move(id), 9, at(5, 10), "paid", std::move(items), 0, 0, 0);
}

// Lines without a product id are grouped by name and unit, ignoring case and outer spaces: "Tea"
// and "tea " give 1 + 2 + 1 = 4 pieces for 10 + 20 + 15 = 45, whereas the cup line stays apart.
// Lines with an id are grouped by it and keep the first name seen, so "Bun roll" counts as Bun.
// Several lines on one bill count as one bill.
TEST(BillingReportTablesTest, SoldItemKeysCountsAndCategories) {
    BillingBillItem discounted = line("p-cake", "Cake", "Bakery", 1, 100);
    // The allocated amounts replace quantity times rate as the basis. 99.995 less 10 is 89.995,
    // and the row is expected to show 90.
    discounted.allocatedGrossAmount = 99.995;
    discounted.allocatedDiscountAmount = 10;
    const std::vector<BillingBill> bills = {
        soldBill("s1", {line("", "Tea", "Drinks", 1, 10), line("", "tea ", " Drinks ", 2, 10),
                        line("", "Tea", "Drinks", 1, 15)}),
        soldBill("s2", {[] {
                            auto cup = line("", "Tea", "Drinks", 3, 12);
                            cup.unit = "cup";
                            return cup;
                        }(),
                        line("p-bun", "Bun", "", 1, 30), line("p-bun", "Bun roll", "", 1, 30),
                        discounted}),
    };
    struct Case {
        const char* category;
        std::vector<BillingSoldItemReportRow> rows;
    };
    // Rows are ranked by falling quantity, not amount: Cake brings in 90 but comes last with one
    // piece. An empty category is reported as "General". The filter ignores case and outer spaces,
    // and ranks are given after filtering, so Bun is third under "All" but first under "general".
    const Case cases[] = {
        {"All",
         {{1, "Tea", "Drinks", "pcs", 4, 45, 1},
          {2, "Tea", "Drinks", "cup", 3, 36, 1},
          {3, "Bun", "General", "pcs", 2, 60, 1},
          {4, "Cake", "Bakery", "pcs", 1, 90, 1}}},
        {" drinks ",
         {{1, "Tea", "Drinks", "pcs", 4, 45, 1}, {2, "Tea", "Drinks", "cup", 3, 36, 1}}},
        {"general", {{1, "Bun", "General", "pcs", 2, 60, 1}}},
        {"Toys", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(BillingReportTables::_buildSoldItemRows(bills, {}, c.category), c.rows);
    }
}

// Returned goods are subtracted and exchange goods added to the same product row: 2 - 2 + 1 = 1
// piece, and 20 - 20 + 10 = 10 as the amount.
TEST(BillingReportTablesTest, SoldOnABillAndReturnedCountsTwoBills) {
    const std::vector<BillingBill> bills = {
        soldBill("s1", {line("p-tea", "Tea", "Drinks", 2, 10)})};
    BillingSalesReturn ret;
    ret.id = "r";
    ret.date = at(5, 12);
    BillingSalesReturnItem returned;
    returned.productId = "p-tea";
    returned.productName = "Tea";
    returned.quantity = 2;
    returned.rate = 10;
    ret.items = {returned};
    ret.exchangeItems = {line("p-tea", "Tea", "Drinks", 1, 10)};
    const std::vector<BillingSalesReturn> returns = {ret};
    const auto rows = BillingReportTables::_buildSoldItemRows(bills, returns, "All");
    // All three sources share the id p-tea and must merge into one row, which also makes the
    // rows[0] reads below valid.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].quantity, 1);
    EXPECT_EQ(rows[0].amount, 10);
    EXPECT_EQ(rows[0].bills, 3);  // the bill, the return and the exchange
}

}  // namespace
}  // namespace lumbrisk
