// Report and bill files against golden files in tests/fixtures/reports. After
// a deliberate change, rewrite them by running the test program itself with
// LUMBRISK_UPDATE_GOLDEN=1 (refused under CTest, so a test run never blesses
// its own output), then review the diff of the files: they are plain text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/clock.h"
#include "reports/core/billing_report_export_service.h"
#include "reports/core/billing_report_tables.h"
#include "reports/pdf_reader.h"
#include "reports/report_fixture.h"

namespace lumbrisk {
namespace {

using Service = BillingReportExportService;
using namespace report_test;

// The name serves both as the file's path below the golden folder and as the file name the export
// must return. make builds the file only when called, so a failure inside it is reported under
// that name.
struct GoldenFile {
    std::string name;
    std::function<BillingReportExportFile(const Clock&)> make;
};

// Returns a reference into data, so data must outlive its use.
const ReportArtifact& tableOf(const BillingReportData& data, const std::string& key) {
    return *std::find_if(data.tables.begin(), data.tables.end(),
                         [&key](const ReportArtifact& table) { return table.key == key; });
}

// The table's key becomes the stem of the file name, so changing a key also changes which name is
// expected.
BillingReportExportFile tablePdf(const ReportArtifact& table, const Clock& clock) {
    return Service::buildTablePdf(table.headers, table.key, table.subtitle, table.rows, table.title,
                                  clock);
}

// Seven columns, rows of one to several lines, a long row split over a page
// break, texts outside ASCII and with PDF delimiters, numbers right aligned.
ReportArtifact longTable() {
    ReportArtifact table{
        "Sold Items (all categories) \u2014 a title long enough to wrap onto a "
        "second line of the heading",
        "sold_items",
        "01 Mar 2026 - 31 Mar 2026",
        {"Rank", "Product", "Category", "Quantity", "Unit", "Bills", "Amount"},
        {}};
    // Every seventh name wraps over several lines and ends in a backslash and a letter; every
    // eleventh has characters that PDF text drops. No number up to 70 is a multiple of both.
    for (int i = 1; i <= 70; ++i) {
        std::string name = "Item " + std::to_string(i);
        if (i % 7 == 0) {
            name += " (family pack) with a name that wraps over two or three lines \\ x";
        }
        if (i % 11 == 0) {
            name += " \u0939\u093F\u0902\u0926\u0940 \u20B9";
        }
        // The quantity and amount are doubles and print with two decimals, while rank and bill
        // count are integers; row 1 has 1.25 and 1234.57.
        table.rows.push_back({std::int64_t{i}, name, std::string(i % 2 ? "Snacks" : "Beverages"),
                              i * 1.25, std::string("pcs"), std::int64_t{i % 5}, i * 1234.5678});
    }
    // The second of seven columns holds 17 characters, which is two of these words per line.
    std::string notes;
    for (int i = 0; i < 150; ++i) {  // about 75 lines: more than a page holds
        notes += "note" + std::to_string(i) + " ";
    }
    // Goes in behind item 30, so it starts in the middle of the table, and needs the 70 rows to
    // exist already. It has two cells for seven columns, which also covers short rows.
    table.rows.insert(table.rows.begin() + 30, ReportRow{std::int64_t{0}, notes});
    return table;
}

// The gross sum is 25 + 200 + 14 = 239. Of the discount of 12.5, 2.5 belong to the tea (10 percent
// of 25), which leaves 10 for the bill; the total is 226.5, of which 150 is paid. The third item's
// category differs from the first only in case and outer spaces, so the golden file records how
// such categories are grouped.
BillingBill discountedBill() {
    BillingBillItem tea = line("p-tea", "Masala Tea", "Beverages", 2, 12.5);
    tea.lineDiscountType = "percent";
    tea.lineDiscountValue = 10;
    tea.allocatedGrossAmount = 25;
    tea.allocatedDiscountAmount = 2.5;
    BillingBillItem cake = line("p-cake", "Cake (eggless) \u20B9", "Bakery", 0.5, 400);
    BillingBill b = bill("b12", 12, Timestamp::local(2026, 3, 5, 14, 7, 9, 120, 456), "unpaid",
                         {tea, cake, line("", "Ginger Tea", " beverages ", 1, 14)}, 12.5, 100, 50);
    b.partyName = "Ravi Kumar";
    b.staffName = "Asha";
    b.waiterTip = 10;
    return b;
}

// The categories alternate from item to item, so the export has to gather them into groups. There
// are enough items for a second page.
BillingBill longBill() {
    std::vector<BillingBillItem> items;
    for (int i = 0; i < 30; ++i) {
        items.push_back(line("p" + std::to_string(i), "Item " + std::to_string(i),
                             "Category " + std::to_string(i % 3), 1 + i % 4, 10 + i));
    }
    // The sum is worked out here so that it can be passed as cash, which makes the bill paid in
    // full.
    double total = 0;
    for (const auto& item : items) {
        total += item.quantity * item.rate;
    }
    return bill("b30", 30, Timestamp::local(2026, 3, 5, 20, 0), "paid", items, 0, total, 0);
}

std::vector<GoldenFile> goldenFiles() {
    // Static because the lambdas below use day after this function has returned. The store comes
    // first, since day is built from it.
    static const BillingStoreSnapshot store = dayStore();
    static const BillingReportData day = BillingReportTables::build(inputsOf(store, at(5, 0)));
    return {
        {"day_close.pdf", [](const Clock& c) { return tablePdf(tableOf(day, "day_close"), c); }},
        {"accounting_snapshot.pdf",
         [](const Clock& c) { return tablePdf(tableOf(day, "accounting_snapshot"), c); }},
        {"sold_items.pdf", [](const Clock& c) { return tablePdf(longTable(), c); }},
        {"expenses_empty.pdf",
         [](const Clock& c) {
             // A copy, so that clearing the rows leaves the shared table intact for expenses.csv.
             // The new key gives the file its own name.
             ReportArtifact empty = tableOf(day, "expenses");
             empty.rows.clear();
             empty.key = "expenses_empty";
             return tablePdf(empty, c);
         }},
        {"expenses.csv",
         [](const Clock&) {
             const auto& table = tableOf(day, "expenses");
             return Service::buildTableCsv(table.headers, table.key, table.rows);
         }},
        {"tax_summary.csv",
         [](const Clock&) {
             const auto& table = tableOf(day, "tax_summary");
             return Service::buildTableCsv(table.headers, table.key, table.rows);
         }},
        {"bill_12.pdf", [](const Clock&) { return Service::buildBillPdf(discountedBill(), "T3"); }},
        {"bill_30.pdf", [](const Clock&) { return Service::buildBillPdf(longBill(), "Slot 1"); }},
    };
}

// Shows up to 200 bytes on either side of the difference. Near the start the window begins at 0,
// since the unsigned subtraction would wrap around; near the end substr shortens it.
std::string around(const std::string& bytes, std::size_t at) {
    const std::size_t from = at > 200 ? at - 200 : 0;
    return bytes.substr(from, 400);
}

TEST(BillingReportGoldenTest, Files) {
    const std::filesystem::path folder = std::filesystem::path(LUMBRISK_FIXTURES_DIR) / "reports";
    // Being set is what counts, not the value: LUMBRISK_UPDATE_GOLDEN=0 rewrites the files as
    // well.
    const bool update = std::getenv("LUMBRISK_UPDATE_GOLDEN") != nullptr;
    if (update && std::getenv("LUMBRISK_UNDER_CTEST") != nullptr) {
        // FAIL leaves the test here, before a file is touched.
        FAIL() << "LUMBRISK_UPDATE_GOLDEN is refused under CTest: run the test program itself";
    }
    // One millisecond before 14:08, so a generated time that rounded to the minute instead of
    // cutting would differ from the golden file.
    const ManualClock clock(Timestamp::local(2026, 3, 5, 14, 7, 59, 999).micros());
    for (const GoldenFile& golden : goldenFiles()) {
        SCOPED_TRACE(golden.name);
        const BillingReportExportFile file = golden.make(clock);
        EXPECT_EQ(file.fileName, golden.name);
        // Checked in update mode too, so a malformed PDF is reported even while it is being
        // written as the new golden file.
        if (file.fileName.ends_with(".pdf")) {
            const auto pdf = pdf_reader::read(file.bytes);
            EXPECT_TRUE(pdf.wellFormed) << pdf.problem;
        }
        const auto path = folder / golden.name;
        if (update) {
            std::filesystem::create_directories(folder);
            // Binary mode here and in the reading below keeps line ends from being translated, as
            // the comparison is byte for byte.
            std::ofstream(path, std::ios::binary) << file.bytes;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // A missing file ends the whole test, whereas a difference in content is only recorded and
        // the loop goes on to the next file.
        ASSERT_TRUE(in) << "missing golden file " << path;
        const std::string expected((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (file.bytes != expected) {
            // With both ends given, the search stops at the shorter text. If one file is just the
            // start of the other, the reported position is the shorter one's length.
            const auto mismatch = std::mismatch(file.bytes.begin(), file.bytes.end(),
                                                expected.begin(), expected.end());
            const auto at = static_cast<std::size_t>(mismatch.first - file.bytes.begin());
            ADD_FAILURE() << "first difference at byte " << at << "\n--- expected ---\n"
                          << around(expected, at) << "\n--- actual ---\n"
                          << around(file.bytes, at);
        }
    }
}

}  // namespace
}  // namespace lumbrisk
