/*
 * Turns report tables into CSV or PDF bytes and a saved bill into PDF bytes, and pairs the result
 * with a cleaned file name. CSV output runs the header texts and the data through the same cell
 * path: the plain text of the cell first, then quoting where it is needed. A table PDF hands its
 * cells to the table document unformatted, while a bill is first flattened into text lines. The
 * functions share no state, so they may be called in any order.
 */
#include "reports/core/billing_report_export_service.h"

#include <type_traits>
#include <utility>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/billing_receipt_sections.h"
#include "reports/core/simple_pdf_document.h"
#include "reports/core/table_pdf_document.h"

namespace lumbrisk {
namespace {

// Plain range tests do not depend on the locale, and they stay well defined for negative `char`
// values, which a `<cctype>` call would not.
bool isFileNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Only A to Z change, so UTF-8 bytes pass through untouched. The text is taken by value, which
// leaves the caller's spelling as it was.
std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

std::string BillingReportExportService::_withExtension(std::string_view stem,
                                                       std::string_view extension) {
    // Byte-wise is enough: the bytes of a character outside ASCII are all
    // outside the allowed set, so its run becomes one "_" either way.
    std::string name;
    // Remembers whether the previous byte was replaced. " Day Close / May " with "csv" becomes
    // "Day_Close_May.csv": the three bytes " / " add one "_". An underscore already in the stem is
    // an allowed character and ends a run, so "a_ b" becomes "a__b".
    bool inRun = false;
    for (const char c : trim(stem)) {
        const bool allowed = isFileNameCharacter(c);
        if (allowed) {
            name += c;
        } else if (!inRun) {
            name += '_';
        }
        inRun = !allowed;
    }
    const std::string suffix = "." + std::string(extension);
    // Only the name is lower-cased for this test, so `extension` must come in lower case or a
    // matching ending is not recognised. "Sales.CSV" is returned with its capitals, and an empty
    // stem gives just ".csv".
    if (endsWith(asciiLower(name), suffix)) {
        return name;
    }
    return name + suffix;
}

std::string BillingReportExportService::_plainValue(const ReportCell& value) {
    return std::visit(
        [](const auto& cell) -> std::string {
            using T = std::decay_t<decltype(cell)>;
            // The branches are chosen at compile time for each alternative of the cell. Whatever
            // is not empty, text or integer lands in the last branch, so a new alternative needs
            // its own branch before it.
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return cell;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(cell);
            } else {
                return fixed(r2(cell), 2);
            }
        },
        value);
}

std::string BillingReportExportService::_csvCell(const ReportCell& value) {
    std::string text = _plainValue(value);
    // Spaces at the ends do not cause quoting. The text `5" pipe, red` has both a quote and a
    // comma and is written as `"5"" pipe, red"`.
    if (text.find_first_of("\",\n\r") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string BillingReportExportService::_toCsv(const std::vector<ReportRow>& rows) {
    std::string csv;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The line feed goes in front of a row, not behind it, which keeps the end of the file
        // free of one. No rows give an empty text, and a row without cells gives an empty line.
        if (i > 0) {
            csv += '\n';
        }
        const ReportRow& row = rows[i];
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j > 0) {
                csv += ',';
            }
            csv += _csvCell(row[j]);
        }
    }
    return csv;
}

BillingReportExportFile BillingReportExportService::_csvFile(std::string fileName,
                                                             std::string csv) {
    return {std::move(fileName), std::move(csv)};
}

BillingReportExportFile BillingReportExportService::buildTableCsv(
    const std::vector<std::string>& headers, std::string_view fileStem,
    const std::vector<ReportRow>& rows) {
    std::vector<ReportRow> all;
    all.reserve(rows.size() + 1);
    ReportRow headerRow;
    headerRow.reserve(headers.size());
    // Headers become text cells, so a header with a comma is quoted just as data is. An empty
    // header list is accepted here and leaves an empty first row.
    for (const std::string& header : headers) {
        headerRow.emplace_back(header);
    }
    all.push_back(std::move(headerRow));
    all.insert(all.end(), rows.begin(), rows.end());
    return _csvFile(_withExtension(fileStem, "csv"), _toCsv(all));
}

BillingReportExportFile BillingReportExportService::buildTablePdf(
    const std::vector<std::string>& headers, std::string_view fileStem, const std::string& subtitle,
    const std::vector<ReportRow>& rows, const std::string& title, const Clock& clock) {
    // Checked before the document is constructed, so the caller gets this message whatever the
    // rows hold.
    if (headers.empty()) {
        throw std::invalid_argument("Report requires columns");
    }
    TablePdfDocument document(title, subtitle, headers, rows);
    return {_withExtension(fileStem, "pdf"), document.build(clock)};
}

std::string BillingReportExportService::_moneyText(double amount) {
    return "Rs " + fixed(r2(amount), 2);
}

std::vector<std::string> BillingReportExportService::_billPdfLines(const BillingBill& bill,
                                                                   const std::string& slotLabel) {
    std::vector<std::string> lines;
    lines.push_back("LUMBRISK BILL");
    lines.push_back("Bill No: " + std::to_string(bill.billNumber));
    lines.push_back("Date: " + bill.createdAt.toText());
    lines.push_back("Slot: " + slotLabel);
    lines.push_back("Status: " + bill.status);
    // A missing party and one made of blanks are treated alike: neither leaves a "Party:" line.
    // The staff name below follows the same rule.
    if (bill.partyName) {
        std::string party = trim(*bill.partyName);
        if (!party.empty()) {
            lines.push_back("Party: " + party);
        }
    }
    std::string staff = trim(bill.staffName);
    if (!staff.empty()) {
        lines.push_back("Staff: " + staff);
    }
    lines.push_back("");
    lines.push_back("ITEMS");
    // The order of the tests matters. An item row can carry an amount too, so `line` is tested
    // first; otherwise its quantity, unit and rate would be lost. A row with neither is printed as
    // bare text.
    for (const BillingReceiptRow& row : BillingReceiptSections::build(bill)) {
        if (row.line) {
            const BillingBillItem& line = *row.line;
            // An item row without an amount shows "Rs 0.00" instead of dropping its last column.
            lines.push_back(line.productName + " | " + numberText(line.quantity) + " " + line.unit +
                            " x " + _moneyText(line.rate) + " | " +
                            _moneyText(row.amount.value_or(0)));
        } else if (row.amount) {
            lines.push_back(row.text + ": " + _moneyText(*row.amount));
        } else {
            lines.push_back(row.text);
        }
    }
    lines.push_back("");
    lines.push_back("Gross subtotal: " + _moneyText(bill.subtotal));
    lines.push_back("Discount total: " + _moneyText(bill.discountAmount));
    const double itemDiscounts = bill.itemDiscountAmount();
    // The split is printed only when there are item discounts; otherwise the discount total above
    // stands alone. These two lines explain that total and are not further deductions.
    if (itemDiscounts > 0) {
        lines.push_back("Item discounts: " + _moneyText(itemDiscounts));
        lines.push_back("Bill discount: " + _moneyText(bill.billDiscountAmount()));
    }
    // The tip is left out when it is zero, while the total, both payments and the due amount are
    // printed even at zero.
    if (bill.waiterTip > 0) {
        lines.push_back("Tip: " + _moneyText(bill.waiterTip));
    }
    lines.push_back("Total: " + _moneyText(bill.total));
    lines.push_back("Cash Paid: " + _moneyText(bill.cashPaid));
    lines.push_back("UPI Paid: " + _moneyText(bill.upiPaid));
    lines.push_back("Due: " + _moneyText(billingBillDueAmount(bill)));
    return lines;
}

BillingReportExportFile BillingReportExportService::buildBillPdf(const BillingBill& bill,
                                                                 const std::string& slotLabel) {
    SimplePdfDocument document;
    document.lines = _billPdfLines(bill, slotLabel);
    document.fontName = "Helvetica";
    // Digits, "_" and letters all survive the name cleaning, so bill 27 is offered as
    // "bill_27.pdf".
    return {_withExtension("bill_" + std::to_string(bill.billNumber), "pdf"), document.build()};
}

}  // namespace lumbrisk
