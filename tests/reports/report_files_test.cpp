/*
 * Pins down the exact text and bytes of exported CSV files, table PDFs and bill PDFs. The first
 * tests feed small helpers (file names, cell text, text clean-up, wrapping, column widths) from
 * tables of inputs and results. The later ones build whole files, so a change in a helper also
 * moves the page positions expected further down. PDF bytes go through pdf_reader::read first, and
 * the tests then search the content of single pages for exact drawing operators. Table PDFs print
 * the time they were made, so those tests pass a fixed clock.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/number_text.h"
#include "reports/core/billing_report_export_service.h"
#include "reports/core/simple_pdf_document.h"
#include "reports/core/table_pdf_document.h"
#include "reports/pdf_reader.h"
#include "reports/report_fixture.h"

namespace lumbrisk {
namespace {

using Service = BillingReportExportService;
using namespace report_test;

// The 9 seconds do not reach the page: table PDFs made with this clock print 2026-03-05 14:07.
ManualClock fixedClock() {
    return ManualClock(Timestamp::local(2026, 3, 5, 14, 7, 9).micros());
}

// The stem is trimmed, Unicode spaces included, and each run of characters that a file name does
// not keep becomes one underscore. An underscore already in the stem is kept as it is: in the "a
// /_b" case the space and slash give one, the literal one follows, and the two Devanagari
// characters after b give a single one more, hence a__b_c. An extension already present is matched
// without regard to case and keeps its spelling, but it needs its dot, so the stem "csv" becomes
// csv.csv.
TEST(BillingReportFilesTest, FileNames) {
    struct Case {
        std::string stem;
        std::string extension;
        std::string name;
    };
    const Case cases[] = {
        {"day_close", "csv", "day_close.csv"},
        {"  Day Close  ", "csv", "Day_Close.csv"},
        {"Sales / Report.PDF", "pdf", "Sales_Report.PDF"},
        {"bill_12", "pdf", "bill_12.pdf"},
        {"\u20B9 totals", "csv", "_totals.csv"},
        {"", "csv", ".csv"},
        {"report.Csv", "csv", "report.Csv"},
        {"report.pdf", "csv", "report.pdf.csv"},
        {"csv", "csv", "csv.csv"},
        {"a /_b\u0915\u093Fc", "pdf", "a__b_c.pdf"},
        {"\t\u00A0tabs\u2003", "csv", "tabs.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Service::_withExtension(c.stem, c.extension), c.name) << c.stem;
    }
}

// A double gets two decimals even when it is whole, while an int64 gets none, so 3.0 and 3 differ
// in the file. Halves round up on the value times 100: 0.125 gives 12.5 and then 0.13. A tiny
// negative such as -0.001 must not print as -0.00.
TEST(BillingReportFilesTest, CellTextAndCsvQuoting) {
    struct Case {
        ReportCell cell;
        std::string plain;
        std::string csv;
    };
    const Case cases[] = {
        {std::monostate{}, "", ""},
        {12.5, "12.50", "12.50"},
        {1.005, "1.00", "1.00"},  // 100.49999999999999 rounds down
        {0.125, "0.13", "0.13"},
        {2.675, "2.68", "2.68"},  // 2.675 x 100 is 267.5 in double precision
        {-3.0, "-3.00", "-3.00"},
        {-0.001, "0.00", "0.00"},
        {1234567.891, "1234567.89", "1234567.89"},
        {std::int64_t{3}, "3", "3"},
        {3.0, "3.00", "3.00"},
        {std::int64_t{-42}, "-42", "-42"},
        {std::string("He said \"hi\", then"), "He said \"hi\", then",
         "\"He said \"\"hi\"\", then\""},
        {std::string("two\nlines"), "two\nlines", "\"two\nlines\""},
        {std::string("carriage\rreturn"), "carriage\rreturn", "\"carriage\rreturn\""},
        {std::string("a,b"), "a,b", "\"a,b\""},
        {std::string(" leading space"), " leading space", " leading space"},
        {std::string("semi;colon\ttab "), "semi;colon\ttab ", "semi;colon\ttab "},
        {std::string("\u0939\u093F\u0902\u0926\u0940"), "\u0939\u093F\u0902\u0926\u0940",
         "\u0939\u093F\u0902\u0926\u0940"},
        {std::string(""), "", ""},
    };
    // In CSV a comma, a double quote, a line feed or a carriage return puts the cell in quotes,
    // with inner quotes doubled. Semicolons, tabs and outer spaces do not, and they are kept
    // untrimmed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Service::_plainValue(c.cell), c.plain);
        EXPECT_EQ(Service::_csvCell(c.cell), c.csv);
    }
    // The minus sign stands after the currency prefix, not before it.
    EXPECT_EQ(Service::_moneyText(12.5), "Rs 12.50");
    EXPECT_EQ(Service::_moneyText(-3), "Rs -3.00");
}

TEST(BillingReportFilesTest, CsvFile) {
    // Lines are joined by line feeds rather than ended by them, so a file with headers alone has
    // no newline at its end.
    const auto headersOnly = Service::buildTableCsv({"Metric", "Value"}, "day_close", {});
    EXPECT_EQ(headersOnly.fileName, "day_close.csv");
    EXPECT_EQ(headersOnly.bytes, "Metric,Value");

    // Rows are written with the cells they have: a short one is not padded to the three headers
    // and a long one is not cut. The empty last row is an empty line, which is where the final
    // newline in the expected bytes comes from.
    const std::vector<ReportRow> rows = {
        {std::string("Tea, masala"), std::int64_t{3}, 3.0},
        {std::string("short")},
        {std::string("long"), std::monostate{}, std::string("extra"), 1.5},
        {},
    };
    const auto file = Service::buildTableCsv({"Name", "Count", "Amount"}, "\u20B9 totals", rows);
    EXPECT_EQ(file.fileName, "_totals.csv");
    EXPECT_EQ(file.bytes, "Name,Count,Amount\n\"Tea, masala\",3,3.00\nshort\nlong,,extra,1.50\n");

    // UTF-8 kept, no byte-order mark.
    const auto utf8 = Service::buildTableCsv({"\u0939"}, "x", {{std::string("caf\u00E9")}});
    EXPECT_EQ(utf8.bytes, "\xE0\xA4\xB9\ncaf\xC3\xA9");
}

// Clean-up comes before escaping: a run of whitespace becomes one space, a trailing run goes away
// but a leading one stays as a single space, and control and non-ASCII characters are dropped.
// Escaping then puts a backslash before parentheses and backslashes, which would otherwise end or
// alter a PDF string.
TEST(BillingReportFilesTest, PdfTextHelpers) {
    struct TextCase {
        std::string in;
        std::string pdf;
        std::string escaped;
    };
    const TextCase texts[] = {
        {"(a) \\ b", "(a) \\ b", "\\(a\\) \\\\ b"},
        {"  lead\t\ttab\r\nend  ", " lead tab end", " lead tab end"},
        {"\u20B9 500 caf\u00E9", " 500 caf", " 500 caf"},
        {"", "", ""},
        {"\x7F\x01", "", ""},
    };
    for (const TextCase& c : texts) {
        EXPECT_EQ(SimplePdfDocument::_pdfText(c.in), c.pdf) << c.in;
        EXPECT_EQ(SimplePdfDocument::_escapePdfText(c.in), c.escaped) << c.in;
    }
    struct WrapCase {
        std::string in;
        int width;
        std::vector<std::string> lines;
    };
    // Width counts characters. A line breaks at the last space at or before index width, and the
    // spaces around the break are dropped; without such a space the text is cut at the width. For
    // "ab cd ef" and width 5 the space at index 5 counts, so "ab cd" fits whole. An empty text
    // still gives one empty line.
    const WrapCase wraps[] = {
        {"", 5, {""}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"abc def", 3, {"abc", "def"}},  // the space at the limit breaks there
        {"ab cd ef", 5, {"ab cd", "ef"}},
        {"ab   cd", 3, {"ab", "cd"}},
        {" abc", 2, {" a", "bc"}},  // a space at position 0 does not break
        {"exactly", 7, {"exactly"}},
    };
    for (const WrapCase& c : wraps) {
        EXPECT_EQ(SimplePdfDocument::_wrap(c.in, c.width), c.lines) << c.in;
    }
}

// Widths share out the 523 points between the page margins. Two columns split them 2 to 1; with
// three or more the shares are 1.4, 1.6 and then 1 for each further column. Four columns add up to
// 5 shares, so one share is 104.6 and the first column gets 146.44.
TEST(BillingReportFilesTest, ColumnWidthsAndCharactersPerLine) {
    struct Case {
        std::size_t columns;
        std::vector<std::string> widths;
        std::vector<int> characters;
    };
    // The character count is the width less an inset of 6 on both sides, divided by 5.4 (0.6 of
    // the 9 point font) and rounded down. For 174.33 that is 162.33 / 5.4 = 30.06, so 30.
    const Case cases[] = {
        {1, {"523.0"}, {94}},
        {2, {"348.6666666666667", "174.33333333333334"}, {62, 30}},
        {3, {"183.04999999999998", "209.20000000000002", "130.75"}, {31, 36, 21}},
        {4, {"146.44", "167.36", "104.6", "104.6"}, {24, 28, 17, 17}},
        {5,
         {"122.03333333333332", "139.46666666666667", "87.16666666666667", "87.16666666666667",
          "87.16666666666667"},
         {20, 23, 13, 13, 13}},
        {7,
         {"91.52499999999999", "104.60000000000001", "65.375", "65.375", "65.375", "65.375",
          "65.375"},
         {14, 17, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        const auto widths = TablePdfDocument::_columnWidths(c.columns);
        std::vector<std::string> texts;
        std::vector<int> characters;
        for (const double width : widths) {
            // Compared as text because the same digits end up in the page content, where the
            // position checks below look for them to the last decimal.
            texts.push_back(numberText(width));
            characters.push_back(TablePdfDocument::_charactersPerLine(width));
        }
        EXPECT_EQ(texts, c.widths);
        EXPECT_EQ(characters, c.characters);
    }
}

// Labels count from 1 but values from 0, so "Row 1" holds 0.00. Both cells fit on one line, which
// keeps each row at the smallest height.
std::vector<ReportRow> numberedRows(int count) {
    std::vector<ReportRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({std::string("Row ") + std::to_string(i + 1), static_cast<double>(i)});
    }
    return rows;
}

// A one-line row is 24 points high and the first starts under the header row at y 712. After 27
// rows y is 712 - 27 * 24 = 64, and a 28th would reach down to 40, below where table rows may go,
// so 60 rows need three pages.
TEST(BillingReportFilesTest, TablePdfPagesAndPositions) {
    const ManualClock clock = fixedClock();
    const auto file = Service::buildTablePdf({"Metric", "Value"}, "Day Close", "05 Mar 2026",
                                             numberedRows(60), "Day Close", clock);
    EXPECT_EQ(file.fileName, "Day_Close.pdf");
    const auto pdf = pdf_reader::read(file.bytes);
    ASSERT_TRUE(pdf.wellFormed) << pdf.problem;
    ASSERT_EQ(pdf.pageCount, 3u);
    // The cross-reference entries must be true byte offsets. The header line "%PDF-1.4" with its
    // newline takes 9 bytes, so object 1 starts at 9; it is 49 bytes long, so object 2 starts at
    // 58.
    EXPECT_NE(file.bytes.find("\n0000000009 00000 n \n0000000058 00000 n \n"), std::string::npos);
    // Page objects have the even numbers from 4 up, which leaves one number after each for a
    // second object of that page.
    EXPECT_NE(file.bytes.find("/Kids [4 0 R 6 0 R 8 0 R] /Count 3"), std::string::npos);
    EXPECT_NE(file.bytes.find("/BaseFont /Courier"), std::string::npos);

    // The second column starts at 36 + 348.67 = 384.67, and header text sits 6 points inside its
    // cell, at x 42.
    const std::string& first = pdf.contents[0];
    for (const char* expected : {
             "BT /F1 13.0 Tf 0.08 0.16 0.19 rg 1 0 0 1 36.0 802.0 Tm (LUMBRISK Billing) Tj ET\n",
             "BT /F1 12.0 Tf 0.08 0.16 0.19 rg 1 0 0 1 36.0 781.0 Tm (Day Close) Tj ET\n",
             "BT /F1 9.0 Tf 0.08 0.16 0.19 rg 1 0 0 1 36.0 766.0 Tm (05 Mar 2026) Tj ET\n",
             "1 0 0 1 36.0 754.0 Tm (Generated: 2026-03-05 14:07) Tj ET\n",
             "0.88 0.94 0.94 rg 36.0 712.0 523.0 24.0 re f\n",
             "1 0 0 1 42.0 721.0 Tm (Metric) Tj ET\n",
             "0.78 0.84 0.85 RG 0.3 w 36.0 712.0 348.6666666666667 24.0 re S\n",
             "0.78 0.84 0.85 RG 0.3 w 384.6666666666667 712.0 174.33333333333334 24.0 re S\n",
         }) {
        EXPECT_NE(first.find(expected), std::string::npos) << expected;
    }
    // 27 rows on each full page, the rest on the last; the header repeats.
    const auto count = [](const std::string& content, const std::string& what) {
        // Counts matches by searching again one character past the last hit.
        std::size_t n = 0;
        for (std::size_t at = content.find(what); at != std::string::npos;
             at = content.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    const std::size_t rowsPerPage[] = {27, 27, 6};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(count(pdf.contents[i], "Tm (Row "), rowsPerPage[i]);
        EXPECT_EQ(count(pdf.contents[i], "(LUMBRISK Billing)"), 1u);
        EXPECT_EQ(count(pdf.contents[i], "(Metric)"), 1u);
        // The footer carries the total number of pages, so even page 1 can be completed only once
        // all rows have been laid out. It is the last thing drawn on its page.
        const std::string footer =
            "1 0 0 1 36.0 27.0 Tm (Page " + std::to_string(i + 1) + " of 3) Tj ET\n";
        EXPECT_TRUE(pdf.contents[i].ends_with(footer))
            << pdf.contents[i].substr(pdf.contents[i].size() - 80);
    }
    // Row index 2 is white, index 3 shaded; a number is right aligned.
    EXPECT_NE(first.find("1 1 1 rg 36.0 640.0 523.0 24.0 re f\n"), std::string::npos);
    // Row i, counted from 0, has its lower edge at 712 - 24 * (i + 1): 640 for row 2 and 616 for
    // row 3.
    EXPECT_NE(first.find("0.96 0.97 0.98 rg 36.0 616.0 523.0 24.0 re f\n"), std::string::npos);
}

// Alignment follows the cell's type, not its look: the double 1234.5 and the string "1234.50"
// print the same digits, but only the double goes to the right edge.
TEST(BillingReportFilesTest, TablePdfCellAlignmentAndEscapes) {
    const ManualClock clock = fixedClock();
    const auto file = Service::buildTablePdf(
        {"Name", "Amount"}, "t", "",
        {{std::string("(a) \\ b"), 1234.5}, {std::string("Text"), std::string("1234.50")}}, "T",
        clock);
    const auto pdf = pdf_reader::read(file.bytes);
    ASSERT_TRUE(pdf.wellFormed) << pdf.problem;
    const std::string& page = pdf.contents[0];
    // An empty subtitle still takes its line.
    EXPECT_NE(page.find("36.0 766.0 Tm () Tj ET\n"), std::string::npos);
    // This line stays at y 754, as with a filled subtitle, so the table below starts at the same
    // height either way.
    EXPECT_NE(page.find("36.0 754.0 Tm (Generated: "), std::string::npos);
    EXPECT_NE(page.find("Tm (\\(a\\) \\\\ b) Tj ET"), std::string::npos);
    // (174.33333333333334 + 384.6666666666667) - 6 - 7 * 9 * 0.6; the same
    // digits as text start at the cell's inset.
    EXPECT_NE(page.find("1 0 0 1 515.2 697.0 Tm (1234.50) Tj ET"), std::string::npos) << page;
    // The second row starts at 712 - 24 = 688 and its text sits 15 points lower, at 673; x is the
    // column's left edge 384.67 plus the inset of 6.
    EXPECT_NE(page.find("1 0 0 1 390.6666666666667 673.0 Tm (1234.50) Tj ET"), std::string::npos);
}

TEST(BillingReportFilesTest, TallRowSplitsAcrossPagesInItsShade) {
    const ManualClock clock = fixedClock();
    // 140 words of exactly the column's 62 characters: 140 lines.
    std::string tall;
    // Two such words would need 125 characters, so each word fills a line of its own. The space
    // after it falls on index 62, exactly at the limit, where wrapping still breaks.
    for (int i = 0; i < 140; ++i) {
        tall += std::string(62, static_cast<char>('a' + i % 26)) + " ";
    }
    const auto file = Service::buildTablePdf(
        {"Metric", "Value"}, "t", "s", {{std::string("first"), 1.0}, {tall, 2.0}}, "T", clock);
    const auto pdf = pdf_reader::read(file.bytes);
    ASSERT_TRUE(pdf.wellFormed) << pdf.problem;
    // The tall row does not fit under the first (y 688, below 700), so it
    // starts on a fresh page: 54 lines there, 54 on the next, 32 on the last,
    // every chunk shaded and under the repeated header row.
    ASSERT_EQ(pdf.pageCount, 4u);
    // The first page holds row 0 alone, which is white. The tall row has index 1, so its shade
    // must not show up before page 2.
    EXPECT_EQ(pdf.contents[0].find("0.96 0.97 0.98 rg"), std::string::npos);
    // A chunk of n lines is n * 12 + 12 points high. For 54 lines that is 660, from 712 down to
    // 52; for the last 32 it is 396, down to 316.
    const char* bands[] = {"0.96 0.97 0.98 rg 36.0 52.0 523.0 660.0 re f\n",
                           "0.96 0.97 0.98 rg 36.0 52.0 523.0 660.0 re f\n",
                           "0.96 0.97 0.98 rg 36.0 316.0 523.0 396.0 re f\n"};
    for (std::size_t page = 1; page < 4; ++page) {
        EXPECT_NE(pdf.contents[page].find(bands[page - 1]), std::string::npos) << page;
        EXPECT_NE(pdf.contents[page].find("(Metric)"), std::string::npos) << page;
    }
    // The one-line amount belongs to the first chunk of the split row and must not be printed
    // again on the pages that continue it.
    EXPECT_NE(pdf.contents[1].find("(2.00)"), std::string::npos);
    EXPECT_EQ(pdf.contents[2].find("(2.00)"), std::string::npos);
}

TEST(BillingReportFilesTest, TablePdfRefusals) {
    const ManualClock clock = fixedClock();
    // Caught by hand rather than with EXPECT_THROW because the message itself is checked too.
    try {
        Service::buildTablePdf({}, "t", "", numberedRows(1), "T", clock);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Report requires columns");
    }
    // A title of 44 lines leaves y at 712 - 43 * 15 = 67 after the header
    // row: no room for a row line on any page. Without rows it is a file.
    std::string title;
    // Two words of 60 letters would need 121 characters, more than a heading line takes, so each
    // word adds one line to the title.
    for (int i = 0; i < 44; ++i) {
        title += std::string(60, 'T') + " ";
    }
    // A one-line row needs 24 points and would end at 67 - 24 = 43. As the heading repeats on
    // every page, a new page would not help, so the build has to throw instead of adding pages
    // without end.
    EXPECT_THROW(Service::buildTablePdf({"A", "B"}, "t", "", numberedRows(1), title, clock),
                 std::invalid_argument);
    const auto empty = Service::buildTablePdf({"A", "B"}, "t", "", {}, title, clock);
    EXPECT_TRUE(pdf_reader::read(empty.bytes).wellFormed);
    // One line fewer leaves y at 82: one row line a page.
    title.resize(43 * 61);
    // The first row now ends at 82 - 24 = 58 and a second would end at 34, so the two rows take a
    // page each.
    const auto tight = Service::buildTablePdf({"A", "B"}, "t", "", numberedRows(2), title, clock);
    const auto pdf = pdf_reader::read(tight.bytes);
    ASSERT_TRUE(pdf.wellFormed) << pdf.problem;
    EXPECT_EQ(pdf.pageCount, 2u);
}

// A table without rows still gives a complete page, with its heading, header row and a notice 20
// points below the header row.
TEST(BillingReportFilesTest, EmptyTableAndOnePageFile) {
    const ManualClock clock = fixedClock();
    const auto file = Service::buildTablePdf({"Date", "Category", "Title"}, "expenses", "range", {},
                                             "Expenses", clock);
    const auto pdf = pdf_reader::read(file.bytes);
    ASSERT_TRUE(pdf.wellFormed) << pdf.problem;
    EXPECT_EQ(pdf.pageCount, 1u);
    EXPECT_NE(pdf.contents[0].find("1 0 0 1 42.0 692.0 Tm (No report data) Tj ET\n"),
              std::string::npos);
    // One page makes five objects, and /Size also counts the reserved entry 0, hence 6. The number
    // after startxref must be the byte offset of the xref table, so it is looked up in the file
    // itself.
    EXPECT_TRUE(file.bytes.starts_with("%PDF-1.4\n1 0 obj\n"));
    EXPECT_TRUE(file.bytes.ends_with("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" +
                                     std::to_string(file.bytes.find("xref\n0 6\n")) + "\n%%EOF"));
}

// Two categories and half a piece: 2 * 10 + 0.5 * 30 = 35, paid in full in cash, so nothing is
// due.
BillingBill cashBill() {
    BillingBill b =
        bill("b7", 7, Timestamp::local(2026, 3, 5, 9, 30, 5, 120), "paid",
             {line("p-tea", "Tea", "Beverages", 2, 10), line("p-bun", "Bun", "Bakery", 0.5, 30)}, 0,
             35, 0);
    return b;
}

// The first bill has no party, staff, tip or item discount, so those lines are left out rather
// than printed empty or as zero. The payment lines appear even at Rs 0.00.
TEST(BillingReportFilesTest, BillPdfLines) {
    EXPECT_EQ(Service::_billPdfLines(cashBill(), "Slot 3"),
              (std::vector<std::string>{"LUMBRISK BILL",
                                        "Bill No: 7",
                                        "Date: 2026-03-05T09:30:05.120",
                                        "Slot: Slot 3",
                                        "Status: paid",
                                        "",
                                        "ITEMS",
                                        "Beverages",
                                        "Tea | 2.0 pcs x Rs 10.00 | Rs 20.00",
                                        "Beverages subtotal: Rs 20.00",
                                        "Bakery",
                                        "Bun | 0.5 pcs x Rs 30.00 | Rs 15.00",
                                        "Bakery subtotal: Rs 15.00",
                                        "",
                                        "Gross subtotal: Rs 35.00",
                                        "Discount total: Rs 0.00",
                                        "Total: Rs 35.00",
                                        "Cash Paid: Rs 35.00",
                                        "UPI Paid: Rs 0.00",
                                        "Due: Rs 0.00"}));

    // Takes 10 percent off 20, that is 2, so the item's net is 18 and its category subtotal is
    // marked as net.
    BillingBillItem discounted = line("p-tea", "Tea", "Beverages", 2, 10);
    discounted.lineDiscountType = "percent";
    discounted.lineDiscountValue = 10;
    discounted.allocatedGrossAmount = 20;
    discounted.allocatedDiscountAmount = 2;
    // The discount of 5 covers the whole bill, item discounts included: 2 come from the item, so 3
    // remain as the bill discount. A UTC time ends in Z, and the 7 microseconds bring six decimals
    // where the first bill shows three.
    BillingBill credit =
        bill("b8", 8, Timestamp::utcOf(2026, 3, 5, 4, 0, 0, 0, 7), "unpaid", {discounted}, 5, 0, 0);
    credit.partyName = "  Ravi  ";
    credit.staffName = " Asha ";
    credit.waiterTip = 3;
    // Names are printed trimmed. The tip of 3 has its own line but is not part of the total, which
    // stays at 20 - 5 = 15.
    EXPECT_EQ(Service::_billPdfLines(credit, "T2"),
              (std::vector<std::string>{"LUMBRISK BILL",
                                        "Bill No: 8",
                                        "Date: 2026-03-05T04:00:00.000007Z",
                                        "Slot: T2",
                                        "Status: unpaid",
                                        "Party: Ravi",
                                        "Staff: Asha",
                                        "",
                                        "ITEMS",
                                        "Beverages",
                                        "Tea | 2.0 pcs x Rs 10.00 | Rs 20.00",
                                        "Item discount (10.00%): Rs -2.00",
                                        "Item net: Rs 18.00",
                                        "Beverages subtotal (net): Rs 18.00",
                                        "",
                                        "Gross subtotal: Rs 20.00",
                                        "Discount total: Rs 5.00",
                                        "Item discounts: Rs 2.00",
                                        "Bill discount: Rs 3.00",
                                        "Tip: Rs 3.00",
                                        "Total: Rs 15.00",
                                        "Cash Paid: Rs 0.00",
                                        "UPI Paid: Rs 0.00",
                                        "Due: Rs 15.00"}));
}

TEST(BillingReportFilesTest, BillPdfFile) {
    BillingBill b = cashBill();
    // Replaces the name after the bill was made; the amounts do not depend on it. The item line
    // must then wrap at the space between the two words.
    b.items[0].productName = std::string(80, 'A') + " " + std::string(60, 'B');
    const auto file = Service::buildBillPdf(b, "Slot 3");
    EXPECT_EQ(file.fileName, "bill_7.pdf");
    const auto pdf = pdf_reader::read(file.bytes);
    ASSERT_TRUE(pdf.wellFormed) << pdf.problem;
    ASSERT_EQ(pdf.pageCount, 1u);
    EXPECT_TRUE(
        pdf.contents[0].starts_with("BT\n/F1 11 Tf\n40 800 Td\n14 TL\n(LUMBRISK BILL) Tj\nT*\n"));
    EXPECT_TRUE(pdf.contents[0].ends_with("(Due: Rs 0.00) Tj\nT*\nET"));
    // The second piece has 60 letters plus 32 characters of quantity and price, 92 in all, and
    // still fits on one line.
    EXPECT_NE(pdf.contents[0].find("(" + std::string(80, 'A') + ") Tj\nT*\n(" +
                                   std::string(60, 'B') + " | 2.0 pcs x Rs 10.00 | Rs 20.00) Tj\n"),
              std::string::npos);
    EXPECT_NE(file.bytes.find("/BaseFont /Helvetica"), std::string::npos);

    // 30 lines in three categories: more than 48 document lines, two pages.
    std::vector<BillingBillItem> items;
    for (int i = 0; i < 30; ++i) {
        items.push_back(line("p" + std::to_string(i), "Item " + std::to_string(i),
                             "Cat " + std::to_string(i % 3), 1, 1));
    }
    // The bill comes to 50 lines: 7 down to the ITEMS heading, 30 items, a heading and a subtotal
    // for each of the three categories, and 7 at the end.
    const auto longBill = Service::buildBillPdf(
        bill("b9", 9, Timestamp::local(2026, 3, 5), "paid", items, 0, 30, 0), "1");
    const auto two = pdf_reader::read(longBill.bytes);
    ASSERT_TRUE(two.wellFormed) << two.problem;
    EXPECT_EQ(two.pageCount, 2u);
    // Font, start position and line spacing are set again on the second page, since text state
    // does not carry over from one PDF page to the next.
    EXPECT_TRUE(two.contents[1].starts_with("BT\n/F1 11 Tf\n40 800 Td\n14 TL\n("));
    // No lines at all: one page saying so.
    EXPECT_EQ(SimplePdfDocument::_paginate({}),
              (std::vector<std::vector<std::string>>{{"No report data"}}));
}

}  // namespace
}  // namespace lumbrisk
