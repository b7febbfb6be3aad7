// The evening: every report of the day read against the stored records and
// exported.
#include "day_evening_steps.h"

namespace lumbrisk::shopday::evening {

namespace {

// ---- The reports ------------------------------------------------------------------

struct ReportCase {
    // chooseFocus matches this against the end of a focus button's text, so it has to be the tail
    // of that label. Cases of one tab stand next to each other, because the loop clicks a tab only
    // when the name changes.
    const char* tab;
    const char* title;  // the board's header
    // Stem of the CSV file name, so two cases must not share one: the later export would go to the
    // same path as the earlier.
    const char* key;
    // Compared with the first CSV row as a whole, so a moved, missing or extra column fails.
    std::vector<std::string> headers;
    // Gets the rows with the header still at index 0, so data starts at index 1 and a table of n
    // records has n + 1 rows. It is skipped when the empty predicate below says there is nothing
    // to export.
    std::function<void(const std::vector<CsvRow>&, const DayFigures&)> check;
    // When the day's records give the table no rows (nothing to export).
    std::function<bool(const DayFigures&)> empty = nullptr;
    // The table's own title (its messages and files) where the header differs.
    const char* table = nullptr;
};

}  // namespace

// Works in three passes over one set of expected figures: the key figures panel, a CSV export for
// each table, then one PDF. A failed ASSERT here returns from this function only, so a caller that
// must stop as well has to test for a fatal failure itself.
void checkReports(ShopDay& day, const fs::path& exports) {
    ASSERT_TRUE(day.openSection(kReportsSection)) << "Reports section";
    ASSERT_NE(day.waitFor(QStringLiteral("reportsPage")), nullptr);

    // Whatever the afternoon did, the figures come from what the store holds.
    const BillingStoreSnapshot store = day.readStore();
    // The figures hold plain pointers into the snapshot, so it stays a named local for the whole
    // function; handing over a temporary could leave them dangling.
    const DayFigures d = figuresOf(store, day.controller().activeBillingDate());
    EXPECT_FALSE(d.bills.empty()) << "the morning's bills are in the store";

    // The key figures over the tabs.
    QWidget* kpi = day.waitFor(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr);
    const QString shown = visibleText(kpi);
    // A search for a part of the text, so labels and layout around a figure can change without
    // failing the test. The full text is printed when a part is not found.
    const auto shows = [&shown](const std::string& part) {
        return shown.contains(QString::fromStdString(part));
    };
    EXPECT_TRUE(shows(dateOnlyText(d.day) + " active date")) << shown.toStdString();
    EXPECT_TRUE(shows(wholeRupees(d.netSales))) << shown.toStdString();
    // Saved bills are the paid and the unpaid ones together: 5 paid and 2 unpaid give "7 saved
    // bills" here and "2 credit bills" below.
    EXPECT_TRUE(shows(std::to_string(d.bills.size()) + " saved bills")) << shown.toStdString();
    EXPECT_TRUE(shows(std::to_string(d.credit.size()) + " credit bills")) << shown.toStdString();
    // Cash and UPI are added first and rounded once. With 10.50 and 20.50 that gives Rs 31, while
    // rounding each part first would give 11 + 21 = 32.
    EXPECT_TRUE(shows(wholeRupees(d.totalCashReceived() + d.totalUpiReceived())))
        << shown.toStdString();

    // One text serves for each expense and transfer row, since figuresOf picked those records by
    // this same day.
    const std::string days = dateOnlyText(d.day);
    // The checks capture by reference and read the local above, so they must not outlive this
    // function. The order of the list is the order of the exports.
    const std::vector<ReportCase> reports = {
        {"Overview",
         "Day Close",
         "day_close",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             // The whole first column is compared, so an added, dropped or reordered metric fails
             // even where its amount is not checked below.
             EXPECT_EQ(
                 firstColumn(rows),
                 (std::vector<std::string>{"Opening cash", "Cash sales", "Cash collections",
                                           "Cash out", "Expected closing cash", "UPI in", "UPI out",
                                           "Net UPI movement", "Total sales", "Expenses"}));
             EXPECT_EQ(metric(rows, "Expenses"), money2(f.expenseTotal));
             EXPECT_EQ(metric(rows, "Cash collections"), money2(f.cashCollections));
         }},
        {"Overview",
         "Payment Mix",
         "payment_mix",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Bill cash"), money2(f.billCash));
             EXPECT_EQ(metric(rows, "Bill UPI"), money2(f.billUpi));
             EXPECT_EQ(metric(rows, "Cash refunds"), money2(f.cashRefunds));
             EXPECT_EQ(metric(rows, "UPI refunds"), money2(f.upiRefunds));
             EXPECT_EQ(metric(rows, "Cash collections"), money2(f.cashCollections));
             EXPECT_EQ(metric(rows, "UPI collections"), money2(f.upiCollections));
             EXPECT_EQ(metric(rows, "Total cash received"), money2(f.totalCashReceived()));
             EXPECT_EQ(metric(rows, "Total UPI received"), money2(f.totalUpiReceived()));
             EXPECT_EQ(metric(rows, "Total received"),
                       money2(f.totalCashReceived() + f.totalUpiReceived()));
         }},
        {"Overview",
         "Credit Control",
         "credit_control",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Pending bills"), std::to_string(f.credit.size()));
             EXPECT_EQ(metric(rows, "Collected"), money2(f.collected));
             // Here "Collections" is how many there were; the Business Pulse table uses the same
             // word for their amount.
             EXPECT_EQ(metric(rows, "Collections"), std::to_string(f.collections.size()));
         }},
        {"Overview",
         "Discount Report",
         "discount_report",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Gross sales"), money2(f.gross));
             EXPECT_EQ(metric(rows, "Discounts"), money2(f.discounts));
             EXPECT_EQ(metric(rows, "Net sales"), money2(f.netSales));
             EXPECT_EQ(metric(rows, "Discounted bills"), std::to_string(f.discountedBills));
         }},
        {"Accounts",
         "Accounting Snapshot",
         "accounting_snapshot",
         {"Account", "Type", "Debit", "Credit", "Balance"},
         [&](const auto& rows, const DayFigures&) {
             // The header and the TOTAL row are the least this table can have, and the checks
             // below rely on TOTAL being last.
             ASSERT_GE(rows.size(), 2u);
             const CsvRow& total = rows.back();
             ASSERT_EQ(total.size(), 5u);
             EXPECT_EQ(total[0], "TOTAL");
             EXPECT_EQ(total[1], "Balanced");
             // Both cells are compared as exported text, so they must agree to the last printed
             // digit.
             EXPECT_EQ(total[2], total[3]) << "debits equal credits";
             EXPECT_EQ(total[4], "0.00");
         }},
        {"Accounts",
         "Expenses",
         "expenses",
         {"Date", "Category", "Title", "Mode", "Amount", "Note"},
         [&](const auto& rows, const DayFigures& f) {
             // The sizes must agree before the loop, which pairs expense i with row i + 1. That
             // also fixes the row order to the order in the store.
             ASSERT_EQ(rows.size(), f.expenses.size() + 1);
             for (std::size_t i = 0; i < f.expenses.size(); ++i) {
                 const BillingExpense& e = *f.expenses[i];
                 EXPECT_EQ(rows[i + 1], (CsvRow{days, e.category, e.title, e.paymentMode,
                                                money2(e.amount), e.note}));
             }
         },
         [](const DayFigures& f) { return f.expenses.empty(); }},
        {"Accounts",
         "Tax Summary",
         "tax_summary",
         {"Section", "Tax/HSN", "Taxable value", "Tax", "Cess", "Items"},
         [&](const auto& rows, const DayFigures&) {
             // Rows 1 to 3 are read by position below, so the header plus three rows must be there
             // first.
             ASSERT_GE(rows.size(), 4u);
             EXPECT_EQ(rows[1][1], "Output tax");
             EXPECT_EQ(rows[2][1], "Input credit");
             EXPECT_EQ(rows[3][1], "Net payable");
         }},
        {"Accounts",
         "Profit & Stock Value",
         "profit_stock_value",
         {"Section", "Name", "Quantity/Value", "Revenue", "Cost", "Profit"},
         [&](const auto& rows, const DayFigures& f) {
             // The highest row read is index 7, hence eight rows including the header.
             ASSERT_GE(rows.size(), 8u);
             EXPECT_EQ(rows[4][1], "Expenses");
             EXPECT_EQ(rows[4][2], money2(f.expenseTotal));
             EXPECT_EQ(rows[1][1], "Revenue");
             EXPECT_EQ(rows[6][1], "Counter value");
             EXPECT_EQ(rows[7][1], "Godown value");
         },
         nullptr,
         "Profit and Stock Value"},
        {"Staff",
         "Staff Shift",
         "staff_shift",
         {"Staff", "Opened", "Closed", "Opening cash", "Closing cash"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_EQ(rows.size(), f.shifts.size() + 1);
             // Multisets leave the row order free but still count repeats: two shifts with the
             // same name and amounts need two rows, which a plain set would merge into one.
             std::multiset<std::string> expected, got;
             for (const BillingStaffShift* s : f.shifts) {
                 // A shift without closing cash is expected to show an empty cell, not "0.00". The
                 // opened and closed times are left out of the comparison.
                 expected.insert(s->staffName + "|" + money2(s->openingCash) + "|" +
                                 (s->closingCash ? money2(*s->closingCash) : std::string()));
             }
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 got.insert(rows[i][0] + "|" + rows[i][3] + "|" + rows[i][4]);
             }
             EXPECT_EQ(got, expected);
         },
         [](const DayFigures& f) { return f.shifts.empty(); }},
        {"Staff",
         "Staff Sales",
         "staff_sales",
         {"Staff", "Bills", "Paid", "Credit", "Gross", "Returns", "Net"},
         [&](const auto& rows, const DayFigures& f) {
             // Every staff member who sold today has a row.
             std::set<std::string> staff;
             for (const BillingBill* bill : f.bills) {
                 // Bills without a staff name ask for no name in the table, but they still count
                 // in the bill total further down.
                 if (!bill->staffName.empty()) {
                     staff.insert(bill->staffName);
                 }
             }
             const std::vector<std::string> names = firstColumn(rows);
             for (const std::string& name : staff) {
                 EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
             }
             // Every bill of the day once, and the day's net sales between them.
             std::size_t bills = 0;
             double net = 0;
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 ASSERT_EQ(rows[i].size(), 7u);
                 bills += std::stoul(rows[i][1]);
                 net += std::stod(rows[i][6]);
             }
             EXPECT_EQ(bills, f.bills.size());
             // The sum is built from cells already cut to two decimals, and adding doubles can
             // leave a tiny remainder, so both sides are formatted before they are compared.
             EXPECT_EQ(money2(net), money2(f.netSales));
         },
         [](const DayFigures& f) { return f.bills.empty() && f.returns.empty(); }},
        {"Staff",
         "Shift Cash Drawer",
         "shift_cash_drawer",
         {"Staff", "Opening", "Cash in", "Cash out", "Expected", "Counted", "Difference"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_EQ(rows.size(), f.shifts.size() + 1);
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 ASSERT_EQ(rows[i].size(), 7u);
                 // With no counted cash there is no difference to work out, and std::stod would
                 // throw on the empty cell. Otherwise a count of 480.00 against 500.00 expected
                 // must show -20.00.
                 if (!rows[i][5].empty()) {
                     // Difference = counted − expected.
                     EXPECT_EQ(rows[i][6], money2(std::stod(rows[i][5]) - std::stod(rows[i][4])));
                 }
             }
         },
         [](const DayFigures& f) { return f.shifts.empty(); }},
        {"Activity",
         "Business Pulse",
         "business_pulse",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Net sales"), money2(f.netSales));
             EXPECT_EQ(metric(rows, "Bills"), std::to_string(f.bills.size()));
             EXPECT_EQ(metric(rows, "Pending bills"), std::to_string(f.credit.size()));
             // This is the amount over all collections whatever their mode, the same figure as
             // "Collected" in Credit Control.
             EXPECT_EQ(metric(rows, "Collections"), money2(f.collected));
             EXPECT_EQ(metric(rows, "Tips"), money2(f.tips));
             EXPECT_EQ(metric(rows, "Discounts"), money2(f.discounts));
         }},
        {"Activity",
         "Sold Items",
         "sold_items",
         {"Rank", "Product", "Category", "Quantity", "Unit", "Bills", "Amount"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_EQ(rows.size(), f.sold.size() + 1);
             std::map<std::string, std::string> expected, got;
             // The figures are keyed by product id, or by name and unit, but the table shows only
             // names, so both sides are brought to name against "quantity amount", such as "4.00
             // 80.00".
             for (const auto& [key, figures] : f.sold) {
                 expected[f.soldNames.at(key)] =
                     money2(figures.first) + " " + money2(figures.second);
             }
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 EXPECT_EQ(rows[i][0], std::to_string(i)) << "ranks run from 1";
                 got[rows[i][1]] = rows[i][3] + " " + rows[i][6];
                 // The first data row has only the header above it, and std::stod would throw on
                 // the word "Quantity". Equal quantities pass in either order.
                 if (i > 1) {
                     EXPECT_GE(std::stod(rows[i - 1][3]), std::stod(rows[i][3]))
                         << "largest quantity first";
                 }
             }
             EXPECT_EQ(got, expected);
         },
         [](const DayFigures& f) { return f.sold.empty(); }},
        {"Activity",
         "GTC Movement",
         "gtc_movement",
         {"Date", "Transfer", "Product", "Quantity", "Unit"},
         [&](const auto& rows, const DayFigures& f) {
             // Starts from the table's own header, which the loop has already compared with the
             // expected one, so that the full row lists can be compared in one go.
             std::vector<CsvRow> expected = {rows.front()};
             for (const BillingGtcTransfer* t : f.transfers) {
                 // A row stands for one line of a transfer, so a transfer with three items gives
                 // three rows with the same id and one without items gives none.
                 for (const BillingGtcItem& line : t->items) {
                     expected.push_back(
                         {days, t->id, line.productName, money2(line.quantity), line.unit});
                 }
             }
             EXPECT_EQ(rows, expected);
         },
         [](const DayFigures& f) {
             // std::all_of is true for an empty list, so this covers a day without transfers as
             // well as one whose transfers have no items.
             return std::all_of(f.transfers.begin(), f.transfers.end(),
                                [](const BillingGtcTransfer* t) { return t->items.empty(); });
         }},
    };

    // Starts empty, so the first case always differs and has its tab chosen.
    QString tab;
    for (const ReportCase& report : reports) {
        SCOPED_TRACE(report.title);
        if (tab != QLatin1String(report.tab)) {
            tab = QString::fromLatin1(report.tab);
            ASSERT_TRUE(chooseFocus(day, tab));
        }
        const QString header = QString::fromLatin1(report.title);
        // Messages and the save dialog use this name while the button is found by the header:
        // "Profit & Stock Value" on the board, "Profit and Stock Value" in the texts.
        const QString title = QString::fromLatin1(report.table ? report.table : report.title);
        ASSERT_NE(headerButton(day, header, QStringLiteral("exportButton")), nullptr)
            << "the " << report.tab << " tab shows " << report.title;
        // A case without this predicate is expected to have rows whatever the day held, so it goes
        // straight on to the export.
        if (report.empty && report.empty(d)) {
            // Nothing to export: said so, and no file is offered.
            day.click(headerButton(day, header, QStringLiteral("exportButton")));
            // The title is lowered as a whole, abbreviations included: "GTC Movement" gives "No
            // gtc movement data to export."
            const QString none =
                QStringLiteral("No ") + title.toLower() + QStringLiteral(" data to export.");
            EXPECT_EQ(day.waitForSnack(none), none);
            // Looked for only after the message has been waited for, so the click has been handled
            // by then.
            EXPECT_EQ(day.find(QStringLiteral("exportFormatDialog")), nullptr);
            continue;
        }
        const fs::path path = exports / (std::string(report.key) + ".csv");
        const std::string bytes = exportTable(day, header, title, QStringLiteral("csv"), path);
        // exportTable gives back empty text after reporting its own failure. Stopping here also
        // guards the call to back() below, which needs at least one byte.
        ASSERT_FALSE(bytes.empty());
        EXPECT_NE(bytes.back(), '\n') << "no line end after the last row";
        EXPECT_EQ(bytes.find('\r'), std::string::npos);
        const std::vector<CsvRow> rows = testing::readCsv(bytes);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), report.headers);
        // An ASSERT that fails inside a check leaves that check only; the loop goes on with the
        // next report.
        report.check(rows, d);
    }

    // One table as PDF: the title and the range in its page text.
    ASSERT_TRUE(chooseFocus(day, QStringLiteral("Overview")));
    const fs::path pdfPath = exports / "payment_mix.pdf";
    const std::string pdf =
        exportTable(day, QStringLiteral("Payment Mix"), QStringLiteral("Payment Mix"),
                    QStringLiteral("pdf"), pdfPath);
    ASSERT_GE(pdf.size(), 5u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    // PDF writes literal strings in parentheses. This search and the two after it read the raw
    // bytes, so they hold only while the page text is stored uncompressed.
    EXPECT_NE(pdf.find("(Payment Mix)"), std::string::npos);
    EXPECT_NE(pdf.find(days + " active date"), std::string::npos);
    EXPECT_NE(pdf.find(money2(d.billCash)), std::string::npos);
}

}  // namespace lumbrisk::shopday::evening
