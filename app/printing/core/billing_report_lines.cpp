/*
 * Builds the printed form of ledgers, the stock report, party lists and plain report tables as
 * lists of PrintLine, from rows whose text is mostly formatted beforehand. Every builder takes its
 * line width from the profile and appends lines in print order: headings, then rows, then a
 * closing part. Text that has to stay on one line is fitted to the width, while text that may run
 * on is wrapped and can add several lines. No state is kept between calls, so the result depends
 * on the arguments alone.
 */
#include "printing/core/billing_report_lines.h"

#include <algorithm>

#include "core/text.h"
#include "printing/core/stock_report_layout.h"

namespace lumbrisk {
namespace {

using RL = ReceiptLayout;

// All four builders take their print stamp from here, so the wording and date form stay the same
// across documents.
std::string _printed(const Timestamp& printedAt) {
    return "Printed " + RL::_formatReceiptDate(printedAt);
}

}  // namespace

// The caller supplies the balance, period and closing texts ready to print; only the debit and
// credit amounts are formatted here. With no rows the two separators stand directly under each
// other and the closing line still prints.
std::vector<PrintLine> BillingReportLines::_ledgerLines(
    const BillingPrintProfile& profile, std::string_view storeLabel, std::string_view title,
    std::string_view subtitle, std::string_view periodText,
    const std::vector<BillingLedgerPrintRow>& rows, std::string_view closingText,
    std::string_view debitLabel, std::string_view creditLabel, const Timestamp& printedAt) {
    const int width = RL::_billingLineWidth(&profile);
    const std::string separator = RL::_separatorLine(width);
    std::vector<PrintLine> lines = RL::_buildBillingHeaderLines(profile, storeLabel);
    lines.push_back(RL::_receiptTextLine(RL::_fitReceiptText(toUpper(title), width), 1, 1, 2));
    // The subtitle is tested as it stands, while a row's detail further down is trimmed before its
    // test.
    if (!subtitle.empty()) {
        appendPrintLines(lines, RL::_wrappedReceiptTextLines(subtitle, 2, width, 0, 1, 1));
    }
    lines.push_back(RL::_receiptTextLine("Period: " + std::string(periodText)));
    lines.push_back(RL::_receiptTextLine(separator, 1));
    for (const BillingLedgerPrintRow& row : rows) {
        lines.push_back(RL::_receiptTextLine(row.dateText));
        lines.push_back(RL::_receiptTextLine(RL::_fitReceiptText(row.title, width), 0, 1, 1));
        // A detail made only of blanks adds no line, so such a row takes three lines: date with
        // title, amounts and balance would otherwise be split by an empty one.
        if (!trim(row.detail).empty()) {
            appendPrintLines(lines, RL::_wrappedReceiptTextLines(trim(row.detail), 2, width));
        }
        // Both amounts share one line with labels chosen by the caller, so the same layout serves
        // any pair of column names.
        lines.push_back(RL::_receiptTextLine(RL::_twoColumnReceiptLine(
            std::string(debitLabel) + " " + RL::_compactMoney(row.debit),
            std::string(creditLabel) + " " + RL::_compactMoney(row.credit), width)));
        lines.push_back(
            RL::_receiptTextLine(RL::_fitReceiptText("Bal: " + row.balanceText, width)));
    }
    lines.push_back(RL::_receiptTextLine(separator, 1));
    appendPrintLines(lines, RL::_wrappedReceiptTextLines("Closing: " + std::string(closingText), 2,
                                                         width, 0, 1, 2));
    lines.push_back(RL::_receiptTextLine(_printed(printedAt), 1, 3));
    return lines;
}

// The widths add up to 14 + 4 * 6 = 38 on 58 mm paper and 22 + 4 * 6 = 46 otherwise.
// _stockReportLines uses only the alignment from this table and takes its widths from
// StockReportLayout, so a new width here does not move the columns printed there.
std::vector<ReceiptLayout::ReceiptColumn> BillingReportLines::_stockTableColumns(
    const BillingPrintProfile& profile) {
    return {{"ITEM NAME", profile.is58mm() ? 14 : 22, false, true},
            {"OP", 6, true, false},
            {"REC", 6, true, false},
            {"SALE", 6, true, false},
            {"CLO", 6, true, false}};
}

// Derives the right-aligned column indexes from the column table, so the two cannot drift apart.
// With the present columns the result is {1, 2, 3, 4}: everything but the item name.
std::set<int> BillingReportLines::_stockTableRightAligned(const BillingPrintProfile& profile) {
    std::set<int> right;
    const std::vector<ReceiptLayout::ReceiptColumn> columns = _stockTableColumns(profile);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].rightAligned) {
            right.insert(static_cast<int>(i));
        }
    }
    return right;
}

// Unlike the other builders, this one starts directly with the title and prints no store header.
std::vector<PrintLine> BillingReportLines::_stockReportLines(
    const BillingPrintProfile& profile, std::string_view rangeLabel,
    const std::vector<BillingStockPrintRow>& rows, std::string_view title, bool rawThermal,
    const Timestamp& printedAt) {
    const int width = RL::_billingLineWidth(&profile);
    const std::string separator = RL::_separatorLine(width);
    // The five widths pair by position with the heading cells and the row cells below, so a column
    // added or moved must change in all of these places and in _stockTableColumns.
    const std::array<int, 5> fixedWidths = StockReportLayout::widths(width);
    const std::vector<int> widths(fixedWidths.begin(), fixedWidths.end());
    const std::set<int> right = _stockTableRightAligned(profile);

    std::vector<PrintLine> lines;
    lines.push_back(RL::_receiptTextLine(RL::_fitReceiptText(toUpper(title), width), 1, 1, 2));
    lines.push_back(RL::_receiptTextLine(RL::_fitReceiptText(rangeLabel, width)));
    lines.push_back(RL::_receiptTextLine("Items: " + std::to_string(rows.size())));
    lines.push_back(RL::_receiptTextLine(separator, 1));
    lines.push_back(RL::_receiptTextLine(
        RL::_receiptTableLine({"ITEM NAME", "OP", "REC", "SALE", "CLO"}, widths, right), 0, 1, 1));
    lines.push_back(RL::_receiptTextLine(separator, 1));
    // A separator follows every item, so the table needs no closing rule of its own; with no rows,
    // the one under the headings ends it.
    for (const BillingStockPrintRow& row : rows) {
        const std::string name =
            profile.uppercaseItemNames ? toUpper(trim(row.productName)) : trim(row.productName);
        lines.push_back(RL::_receiptTextLine(RL::_receiptTableLine(
            {name, row.opening, row.received, row.sale, row.closing}, widths, right)));
        lines.push_back(RL::_receiptTextLine(separator, 1));
    }
    // In the raw form another line comes after the stamp, so the larger value that ends the
    // document otherwise is not used here.
    lines.push_back(RL::_receiptTextLine(_printed(printedAt), 1, rawThermal ? 1 : 3));
    if (rawThermal) {
        lines.push_back(RL::_receiptTextLine("Powered by Lumbrisk", 1));
    }
    return lines;
}

// The print stamp stands in the heading here, which leaves the closing separator as the last line.
std::vector<PrintLine> BillingReportLines::_partyListLines(
    const BillingPrintProfile& profile, std::string_view storeLabel,
    const std::vector<BillingPartyPrintRow>& rows, std::string_view filterText,
    std::string_view title, const Timestamp& printedAt) {
    const int width = RL::_billingLineWidth(&profile);
    const std::string separator = RL::_separatorLine(width);
    std::vector<PrintLine> lines = RL::_buildBillingHeaderLines(profile, storeLabel);
    lines.push_back(RL::_receiptTextLine(RL::_fitReceiptText(toUpper(title), width), 1, 1, 2));
    if (!trim(filterText).empty()) {
        appendPrintLines(lines, RL::_wrappedReceiptTextLines(trim(filterText), 2, width));
    }
    lines.push_back(RL::_receiptTextLine("Parties: " + std::to_string(rows.size())));
    lines.push_back(RL::_receiptTextLine(_printed(printedAt)));
    lines.push_back(RL::_receiptTextLine(separator, 1));
    // Numbers follow the order of the rows given, starting at 1, and the number is wrapped
    // together with the name.
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const BillingPartyPrintRow& row = rows[n];
        appendPrintLines(
            lines, RL::_wrappedReceiptTextLines(std::to_string(n + 1) + ". " + toUpper(row.name), 2,
                                                width, 0, 1, 1));
        if (!trim(row.phone).empty()) {
            lines.push_back(RL::_receiptTextLine("Mob: " + trim(row.phone)));
        }
        appendPrintLines(lines, RL::_wrappedReceiptTextLines(row.balanceText, 2, width));
    }
    lines.push_back(RL::_receiptTextLine(separator, 1, 3));
    return lines;
}

// Only the table body is laid out here by ThermalReportLayout; the store header comes from the
// profile as in the other builders.
std::vector<PrintLine> BillingReportLines::_simpleReportLines(
    const BillingPrintProfile& profile, std::string_view storeLabel,
    const std::vector<std::string>& headers, std::string_view subtitle,
    const std::vector<ThermalReportRow>& rows, std::string_view title, const Timestamp& printedAt) {
    // The cap applies to the table alone: a profile set to 64 characters on wider paper gives
    // min(64, 48) = 48, and a narrower setting is kept.
    const int width = std::min(RL::_billingLineWidth(&profile), profile.is58mm() ? 32 : 48);
    std::vector<ThermalReportLine> report =
        ThermalReportLayout::build(headers, subtitle, rows, title, width);
    std::vector<PrintLine> lines = RL::_buildBillingHeaderLines(profile, storeLabel);
    // The loop variable is a non-const reference because each text is moved out; the report's
    // lines must not be read after this loop.
    for (ThermalReportLine& line : report) {
        lines.push_back(RL::_receiptTextLine(std::move(line.text), 0, 1, line.bold ? 1 : 0));
    }
    lines.push_back(RL::_receiptTextLine(_printed(printedAt), 1, 3));
    return lines;
}

}  // namespace lumbrisk
