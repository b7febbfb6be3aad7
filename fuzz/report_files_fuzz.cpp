// A report table and a bill built from the input, written as CSV, table PDF
// and bill PDF: nothing may crash, the CSV must read back to the cells'
// texts, and every cross-reference entry of a PDF must point at its object.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/reports/pdf_reader.h"
#include "../tests/support/csv_reader.h"
#include "core/clock.h"
#include "fuzz_input.h"
#include "reports/core/billing_report_export_service.h"

namespace {

using namespace lumbrisk;
using Service = BillingReportExportService;

class Input : public FuzzInput {
public:
    using FuzzInput::FuzzInput;
    // Eight bytes, first one highest; the lowest bit of the last picks the form. When it is clear,
    // the third to sixth bytes are a signed count of hundredths: 00 00 00 00 30 39 00 00 holds
    // 12345, so 123.45.
    double number() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = bits << 8 | byte();
        }
        // Mostly money-sized values, sometimes any double at all.
        if (bits & 1) {
            double value;
            // The bits are taken over unchanged. The lowest is always set here, so NaNs can come
            // up but infinities, whose fraction bits are all zero, cannot.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        return static_cast<double>(static_cast<std::int32_t>(bits >> 16)) / 100.0;
    }
    std::int64_t integer() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = bits << 8 | byte();
        }
        return static_cast<std::int64_t>(bits);
    }
    // The first byte picks the kind and the rest is read as that kind needs; past the end of the
    // input every cell is empty.
    ReportCell cell() {
        switch (byte() % 4) {
            case 0:
                return std::monostate{};
            case 1:
                return text();
            case 2:
                return integer();
            default:
                return number();
        }
    }
};

// Aborts by itself rather than through assert, so the checks still run in builds that define
// NDEBUG.
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "report_files: %s\n", what);
        std::abort();
    }
}

// RFC 4180 reading of the writer's output: rows of cell texts.
std::vector<std::vector<std::string>> readCsv(const std::string& csv) {
    bool endsInsideQuotes = false;
    std::vector<std::vector<std::string>> rows = lumbrisk::testing::readCsv(csv, &endsInsideQuotes);
    check(!endsInsideQuotes, "CSV ends inside quotes");
    return rows;
}

void checkPdf(const std::string& bytes) {
    const auto summary = pdf_reader::read(bytes);
    // Printed here instead of through check so that the message is the reader's own account of the
    // problem.
    if (!summary.wellFormed) {
        std::fprintf(stderr, "report_files: %s\n", summary.problem.c_str());
        std::abort();
    }
    // Newline is the one control byte let through: a tab, a carriage return or any byte above 126
    // in the file fails.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        check(b == '\n' || (b >= 32 && b <= 126), "PDF byte outside printable ASCII");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::string title = in.text();
    const std::string subtitle = in.text();
    const std::string stem = in.text();
    std::vector<std::string> headers(in.byte() % 9);
    for (std::string& header : headers) {
        header = in.text();
    }
    std::vector<ReportRow> rows(in.byte() % 40);
    for (ReportRow& row : rows) {
        // A row has 0 to 9 cells whatever the number of headers (0 to 8), so rows both shorter and
        // longer than the heading are tried.
        row.resize(in.byte() % 10);
        for (ReportCell& cell : row) {
            cell = in.cell();
        }
    }

    const auto csv = Service::buildTableCsv(headers, stem, rows);
    // The length is tested first: on a shorter name size() - 4 would wrap round and compare would
    // throw.
    check(csv.fileName.size() >= 4 && csv.fileName.compare(csv.fileName.size() - 4, 4, ".csv") == 0,
          "CSV name without its extension");
    const auto read = readCsv(csv.bytes);
    // The heading counts as one row even when there are no headers, which is why the rows are read
    // back from index 1.
    check(read.size() == rows.size() + 1, "CSV row count");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ReportRow& row = rows[r];
        const auto& back = read[r + 1];
        // A row without cells reads back as one empty cell, so it would fail the cell count below
        // and is checked apart.
        if (row.empty()) {
            check(back.size() == 1 && back[0].empty(), "empty CSV row");
            continue;
        }
        check(back.size() == row.size(), "CSV cell count");
        for (std::size_t j = 0; j < row.size(); ++j) {
            check(back[j] == Service::_plainValue(row[j]), "CSV cell text");
        }
    }

    // The remainder keeps the sign of the number, so times before zero are tried as well.
    const ManualClock clock(in.integer() % 4102444800000000);
    try {
        // Only invalid_argument is an accepted refusal; any other exception ends the run. The bill
        // PDF at the end has no such allowance and must be built for every bill.
        checkPdf(Service::buildTablePdf(headers, stem, subtitle, rows, title, clock).bytes);
    } catch (const std::invalid_argument&) {
        // No headers, or a heading that leaves no room for a row.
    }

    BillingBill bill;
    bill.billNumber = in.integer();
    bill.createdAt = Timestamp(in.integer() % 4102444800000000, in.byte() & 1);
    bill.status = in.text();
    bill.partyName = in.text();
    bill.staffName = in.text();
    // The amounts are read independently, so total, discount and payments need not agree with each
    // other or with the items.
    bill.subtotal = in.number();
    bill.discountAmount = in.number();
    bill.waiterTip = in.number();
    bill.total = in.number();
    bill.cashPaid = in.number();
    bill.upiPaid = in.number();
    const int lines = in.byte() % 60;
    // Stops once the input is used up, so a short input does not fill the bill with up to 59 blank
    // items.
    for (int i = 0; i < lines && !in.done(); ++i) {
        BillingBillItem item;
        item.productName = in.text();
        item.category = in.text();
        item.unit = in.text();
        item.quantity = in.number();
        item.rate = in.number();
        if (in.byte() & 1) {
            item.lineDiscountType = "percent";
        }
        item.lineDiscountValue = in.number();
        if (in.byte() & 1) {
            item.allocatedGrossAmount = in.number();
            item.allocatedDiscountAmount = in.number();
        }
        bill.items.push_back(std::move(item));
    }
    checkPdf(Service::buildBillPdf(bill, in.text()).bytes);
    return 0;
}
