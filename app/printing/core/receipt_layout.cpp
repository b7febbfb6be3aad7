/*
 * Receipt content is built in steps: a line width is taken from the profile, raw strings are
 * collapsed, then cut or wrapped to it, and the results become PrintLine values with alignment,
 * feed and weight. The bill table rests on _billTableColumns, from which widths, right-aligned
 * indexes and header labels are derived. _billItemTableValues repeats the same switches in the
 * same order, so all of these must get the same profile or cells and columns fall out of step.
 * Nothing is kept between calls. Lengths go through receipt_text, so multi-byte letters count as
 * one character.
 */
#include "printing/core/receipt_layout.h"

#include <algorithm>
#include <cmath>

#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "printing/core/receipt_text.h"
#include "rules/billing_tax_service.h"

namespace lumbrisk {
namespace {

namespace rt = receipt_text;

// Separators go only between parts. An empty part still gets its separator, which keeps the blank
// cells of a table row in their columns.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

// At least two digits, with a leading zero.
std::string twoDigits(int value) {
    std::string digits = std::to_string(value);
    return digits.size() < 2 ? "0" + digits : digits;
}

// An allocated amount wins whenever it is present, even if it is 0; only a missing one falls back
// to the product, so 3 at 12.5 gives 37.5.
double billLineGross(const BillingBillItem& item) {
    return item.allocatedGrossAmount ? *item.allocatedGrossAmount : item.quantity * item.rate;
}

}  // namespace

int ReceiptLayout::_billingLineWidth(const BillingPrintProfile* profile) {
    // A missing profile reads as 0 and so takes the same default path as a width that was not set.
    const std::int64_t configured = profile ? profile->lineWidthChars() : 0;
    if (configured < 1) {
        return profile && !profile->is58mm() ? 42 : 32;
    }
    // The clamp runs on the 64-bit value before the cast, so a huge setting ends at 64 instead of
    // wrapping around. A setting of 10 becomes 24.
    return static_cast<int>(clampValue<std::int64_t>(configured, 24, 64));
}

std::string ReceiptLayout::_separatorLine(int width) {
    return rt::repeat('-', width);
}

std::string ReceiptLayout::_fitReceiptText(std::string_view text, int width) {
    std::string collapsed = collapseWhiteSpace(text);
    if (rt::length(collapsed) <= width) {
        return collapsed;
    }
    // At width 32 a text of exactly 32 characters is returned whole above, while one of 33 comes
    // out with 31. Width 1 is exempt because taking one off would leave nothing.
    return rt::first(collapsed, width <= 1 ? width : width - 1);
}

// The size fields of PrintLine keep their defaults here; _buildBillingHeaderLines sets them itself
// for a large shop name.
PrintLine ReceiptLayout::_receiptTextLine(std::string text, int align, int linefeed, int weight) {
    PrintLine line;
    line.content = std::move(text);
    line.align = align;
    line.linefeed = linefeed;
    line.weight = weight;
    return line;
}

std::string ReceiptLayout::_twoColumnReceiptLine(std::string_view label, std::string_view value,
                                                 int width) {
    // The value is fitted first and the label gets the rest, so a long label is shortened before
    // an amount is. At width 32 the value "1250.50" takes 7 and leaves 24 for the label; "Total"
    // then gets a gap of 20.
    const std::string fittedValue = _fitReceiptText(trim(value), width);
    const int valueLength = rt::length(fittedValue);
    const int labelRoom = std::max(1, width - valueLength - 1);
    const std::string fittedLabel = _fitReceiptText(trim(label), labelRoom);
    const int gap = std::max(1, width - rt::length(fittedLabel) - valueLength);
    return fittedLabel + rt::repeat(' ', gap) + fittedValue;
}

// Lengths are tested on the candidate line with its joining blank included. At width 10 "Main Road
// Corner" gives "Main Road" (9) and "Corner". A blank text gives no lines at all, which callers
// use to leave a part out.
std::vector<std::string> ReceiptLayout::_compactProfileLines(std::string_view text, int width) {
    std::vector<std::string> lines;
    std::string current;
    for (const std::string& word : splitWhiteSpace(text)) {
        std::string candidate = current.empty() ? word : current + " " + word;
        if (rt::length(candidate) > width) {
            // Without this test an overlong first word would put an empty line in front of itself.
            if (!current.empty()) {
                lines.push_back(current);
            }
            current = word;
        } else {
            current = std::move(candidate);
        }
    }
    if (!current.empty()) {
        lines.push_back(current);
    }
    return lines;
}

std::vector<PrintLine> ReceiptLayout::_wrappedReceiptTextLines(std::string_view text, int maxLines,
                                                               int width, int align, int linefeed,
                                                               int weight) {
    std::vector<std::string> wrapped = _compactProfileLines(text, width);
    if (maxLines < 1) {
        return {};
    }
    // Words beyond the last allowed line are dropped without any mark in the output.
    if (static_cast<int>(wrapped.size()) > maxLines) {
        wrapped.resize(static_cast<std::size_t>(maxLines));
    }
    std::vector<PrintLine> lines;
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        // Lines within the text advance by one, so a larger feed opens space only after the whole
        // block. When the text is blank there is no line to carry the feed.
        const bool last = i + 1 == wrapped.size();
        // The second fitting matters for a single word longer than the width, which the wrapping
        // leaves whole; other lines pass through unchanged.
        lines.push_back(_receiptTextLine(_fitReceiptText(wrapped[i], width), align,
                                         last ? linefeed : 1, weight));
    }
    return lines;
}

std::string ReceiptLayout::_fitReceiptColumn(std::string_view text, int width, bool rightAligned) {
    if (width < 1) {
        return {};
    }
    std::string cell = collapseWhiteSpace(text);
    if (rt::length(cell) > width) {
        // The cut uses the full width, unlike _fitReceiptText, because the blank between
        // neighbouring cells is added later by _receiptTableLine.
        cell = rightAligned ? rt::last(cell, width) : rt::first(cell, width);
    }
    return rightAligned ? rt::padLeft(cell, width) : rt::padRight(cell, width);
}

std::string ReceiptLayout::_receiptTableLine(const std::vector<std::string>& values,
                                             const std::vector<int>& widths,
                                             const std::set<int>& rightAlignedIndexes) {
    // Surplus values or widths are ignored, so a mismatch shortens the row instead of reading past
    // the end. A row of n cells takes the sum of its widths plus n - 1 separators.
    const std::size_t count = std::min(values.size(), widths.size());
    std::vector<std::string> cells;
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        cells.push_back(_fitReceiptColumn(values[i], widths[i],
                                          rightAlignedIndexes.count(static_cast<int>(i)) > 0));
    }
    return joined(cells, " ");
}

std::vector<std::string> ReceiptLayout::_receiptTableWrappedRows(
    int maxLines, const std::set<int>& rightAlignedIndexes, const std::vector<std::string>& values,
    const std::vector<int>& widths, int wrapIndex) {
    // An index outside either list means there is nothing to wrap, and the row is printed once
    // with its cells cut to fit.
    if (wrapIndex < 0 || static_cast<std::size_t>(wrapIndex) >= values.size() ||
        static_cast<std::size_t>(wrapIndex) >= widths.size()) {
        return {_receiptTableLine(values, widths, rightAlignedIndexes)};
    }
    const auto at = static_cast<std::size_t>(wrapIndex);
    const std::vector<std::string> nameLines = _compactProfileLines(values[at], widths[at]);
    std::vector<std::string> first = values;
    if (!nameLines.empty()) {
        first[at] = nameLines.front();
    }
    std::vector<std::string> rows{_receiptTableLine(first, widths, rightAlignedIndexes)};
    // Subtracting min(size, 1) keeps the unsigned count from wrapping below zero when the name is
    // blank. With 4 name lines and maxLines 2 this gives min(3, 1) = 1 further row. The first row
    // is printed even when maxLines is 0.
    const std::size_t more = std::min(nameLines.size() - std::min<std::size_t>(nameLines.size(), 1),
                                      static_cast<std::size_t>(std::max(0, maxLines - 1)));
    for (std::size_t i = 1; i <= more; ++i) {
        // The other cells stay empty and are padded to their widths, so the continued name lines
        // up under its own column.
        std::vector<std::string> row(values.size());
        row[at] = nameLines[i];
        rows.push_back(_receiptTableLine(row, widths, rightAlignedIndexes));
    }
    return rows;
}

// This list fixes the column order for the whole bill table; a column added here needs its value
// added at the same place in _billItemTableValues. The width given for Item is not used by
// _billTableWidthsForProfile, which works it out from the line.
std::vector<ReceiptLayout::ReceiptColumn> ReceiptLayout::_billTableColumns(
    const BillingPrintProfile& profile) {
    const bool narrow = profile.is58mm();
    std::vector<ReceiptColumn> columns;
    if (profile.showItemSerial) {
        columns.push_back({"#", narrow ? 2 : 3, true, false});
    }
    columns.push_back({"Item", narrow ? 12 : 18, false, true});
    columns.push_back({"Qty", narrow ? 4 : 5, true, false});
    if (profile.showItemRate) {
        columns.push_back({"Rate", narrow ? 6 : 7, true, false});
    }
    if (profile.showItemTotal) {
        columns.push_back({"Total", narrow ? 7 : 9, true, false});
    }
    return columns;
}

std::vector<int> ReceiptLayout::_billTableWidthsForProfile(int width,
                                                           const BillingPrintProfile& profile) {
    const std::vector<ReceiptColumn> columns = _billTableColumns(profile);
    int fixedWidth = 0;
    for (const auto& column : columns) {
        if (!column.flexible) {
            fixedWidth += column.width;
        }
    }
    // One blank is counted for each separator that _receiptTableLine puts between cells.
    const int gaps = columns.size() >= 2 ? static_cast<int>(columns.size()) - 1 : 0;
    // With every column on at 58 mm the fixed ones take 2 + 4 + 6 + 7 = 19 and the gaps 4, so a
    // 32-character line leaves 9 for Item. At 80 mm, 42 - 24 - 4 leaves 14.
    const int flexibleWidth = std::max(6, width - fixedWidth - gaps);
    std::vector<int> widths;
    for (const auto& column : columns) {
        widths.push_back(column.flexible ? flexibleWidth : column.width);
    }
    return widths;
}

// The positions shift with the switches, so they are computed and not fixed: all columns on gives
// 0, 2, 3, 4, while turning the serial off gives 1, 2, 3.
std::set<int> ReceiptLayout::_billTableRightAligned(const BillingPrintProfile& profile) {
    const std::vector<ReceiptColumn> columns = _billTableColumns(profile);
    std::set<int> indexes;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].rightAligned) {
            indexes.insert(static_cast<int>(i));
        }
    }
    return indexes;
}

std::vector<std::string> ReceiptLayout::_billTableHeaderValues(const BillingPrintProfile& profile) {
    std::vector<std::string> labels;
    for (const auto& column : _billTableColumns(profile)) {
        labels.push_back(column.label);
    }
    return labels;
}

// The pushes must follow the order and conditions of _billTableColumns, since cells are matched to
// widths by position alone.
std::vector<std::string> ReceiptLayout::_billItemTableValues(const BillingBillItem& item, int index,
                                                             const BillingPrintProfile& profile) {
    std::vector<std::string> values;
    if (profile.showItemSerial) {
        // The index counts from 0 and the print from 1; widening before the addition keeps the
        // largest int from overflowing.
        values.push_back(std::to_string(static_cast<long long>(index) + 1));
    }
    values.push_back(_printItemName(item.productName, profile));
    values.push_back(_compactMoney(item.quantity));
    if (profile.showItemRate) {
        values.push_back(_compactMoney(item.rate));
    }
    if (profile.showItemTotal) {
        values.push_back(_compactMoney(billLineGross(item)));
    }
    return values;
}

std::string ReceiptLayout::_printItemName(std::string_view name,
                                          const BillingPrintProfile& profile) {
    std::string trimmed = trim(name);
    return profile.uppercaseItemNames ? toUpper(trimmed) : trimmed;
}

std::vector<PrintLine> ReceiptLayout::_classicBillItemLines(const BillingBillItem& item, int index,
                                                            const BillingPrintProfile& profile,
                                                            int width) {
    std::string name;
    if (profile.showItemSerial) {
        name = std::to_string(static_cast<long long>(index) + 1) + ". ";
    }
    name += _printItemName(item.productName, profile);
    // Quantities share the money format, so 2 prints as "2" and 1.5 as "1.50". A full line reads
    // like "Qty 2  Rate 50  Amt 100".
    std::vector<std::string> parts{"Qty " + _compactMoney(item.quantity)};
    if (profile.showItemRate) {
        parts.push_back("Rate " + _compactMoney(item.rate));
    }
    if (profile.showItemTotal) {
        parts.push_back("Amt " + _compactMoney(billLineGross(item)));
    }
    // The serial is part of the wrapped text and counts towards the width. If the serial is off
    // and the name is blank, no name line appears and only the figures follow.
    std::vector<PrintLine> lines =
        _wrappedReceiptTextLines(name, profile.is58mm() ? 2 : 3, width, 0, 1, 1);
    lines.push_back(_receiptTextLine(_fitReceiptText(joined(parts, "  "), width), 2));
    return lines;
}

std::vector<PrintLine> ReceiptLayout::_detailedBillItemLines(const BillingBillItem& item,
                                                             const BillingPrintProfile& profile,
                                                             int width) {
    if (profile.billTemplateStyle() != "detailed") {
        return {};
    }
    std::vector<std::string> parts;
    const std::string category = trim(item.category);
    // "general" in any letter case is treated like a missing category, so it takes no room on the
    // line.
    if (!category.empty() && toLower(category) != "general") {
        parts.push_back(category);
    }
    const std::string hsn = trim(item.hsnCode);
    if (!hsn.empty()) {
        parts.push_back("HSN " + hsn);
    }
    if (BillingTaxCategory::normalize(item.taxCategory) != BillingTaxCategory::none) {
        parts.push_back(_taxRateLabel(item.taxCategory, item.taxRate, item.cessRate));
    }
    // With nothing to show the item gets no extra line, rather than a blank one.
    if (parts.empty()) {
        return {};
    }
    return {_receiptTextLine(_fitReceiptText(joined(parts, " | "), width))};
}

std::string ReceiptLayout::_taxRateLabel(std::string_view taxCategory, double taxRate,
                                         double cessRate) {
    const std::string label = BillingTaxCategory::label(taxCategory);
    if (BillingTaxCategory::normalize(taxCategory) == BillingTaxCategory::none) {
        return label;
    }
    // The negated test also sends a cess rate that is not a number into this branch. A rate of 18
    // with a cess of 12 ends in "18%+C 12%".
    if (!(cessRate <= 0)) {
        return label + " " + _compactMoney(taxRate) + "%+C " + _compactMoney(cessRate) + "%";
    }
    return label + " " + _compactMoney(taxRate) + "%";
}

std::string ReceiptLayout::_compactMoney(double value) {
    // Infinity equals its own truncation, so the finite test is needed to keep it from counting as
    // whole. The test looks at the unrounded value: 12.001 is not whole and prints with two
    // decimals, as 12.00.
    const bool whole = std::isfinite(value) && value == std::trunc(value);
    return fixed(value, whole ? 0 : 2);
}

std::string ReceiptLayout::_formatReceiptDate(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    return twoDigits(f.day) + "/" + twoDigits(f.month) + "/" + std::to_string(f.year);
}

std::string ReceiptLayout::_formatReceiptTime(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    return twoDigits(f.hour) + ":" + twoDigits(f.minute) + ":" + twoDigits(f.second);
}

std::string ReceiptLayout::_formatStoreLabel(std::string_view name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) {
        trimmed = "STORE";
    }
    std::vector<std::string> words;
    for (const std::string& word : splitWhiteSpace(toUpper(trimmed))) {
        std::string spaced;
        // Going by code points keeps a multi-byte letter in one piece when blanks are put between
        // letters.
        for (char32_t c : toCodePoints(word)) {
            if (!spaced.empty()) {
                spaced += ' ';
            }
            spaced += fromCodePoints(std::u32string(1, c));
        }
        words.push_back(spaced);
    }
    // Three blanks between words keep them apart now that the letters have one. "Main Road" grows
    // from 9 to 21 characters, which matters when the label is fitted to a line.
    return words.empty() ? "* S T O R E *" : "* " + joined(words, "   ") + " *";
}

// Statuses are compared exactly, letter case included, and whatever matches none of the four ends
// as "CREDIT".
std::string ReceiptLayout::_paymentStatusForPrint(const BillingBill& bill) {
    if (bill.status == "estimate") {
        return "ESTIMATE";
    }
    if (bill.status == "printed") {
        return "PRINTED";
    }
    if (bill.status == "saved") {
        return "SAVED";
    }
    if (bill.status == "paid") {
        // Amounts go through r2 before the test, so a remainder that it brings to 0 does not count
        // as a payment. A paid bill with neither amount prints plain "PAID".
        const bool cash = r2(bill.cashPaid) > 0;
        const bool upi = r2(bill.upiPaid) > 0;
        if (cash && upi) {
            return "PAID CASH+UPI";
        }
        if (upi) {
            return "PAID UPI";
        }
        return cash ? "PAID CASH" : "PAID";
    }
    return "CREDIT";
}

std::string ReceiptLayout::_salesReturnStatusForPrint(const BillingSalesReturn& salesReturn) {
    if (salesReturn.isExchange()) {
        const double difference = r2(salesReturn.netExchangeDifference());
        if (difference == 0) {
            return "EVEN EXCHANGE";
        }
        // Only a positive difference is settled with money received. A negative one leaves this
        // block and is worded as a refund below.
        if (difference > 0) {
            const bool cash = r2(salesReturn.cashReceived) > 0;
            const bool upi = r2(salesReturn.upiReceived) > 0;
            if (cash && upi) {
                return "EXCHANGE CASH+UPI";
            }
            if (upi) {
                return "EXCHANGE UPI";
            }
            return cash ? "EXCHANGE CASH" : "EXCHANGE";
        }
    }
    // This comes before the refund amounts are looked at, so a credit adjustment is named as such
    // whatever they hold.
    if (salesReturn.refundMode == "credit_adjustment") {
        return "CREDIT ADJUSTED";
    }
    const bool cash = r2(salesReturn.cashRefund) > 0;
    const bool upi = r2(salesReturn.upiRefund) > 0;
    if (cash && upi) {
        return "REFUND CASH+UPI";
    }
    if (upi) {
        return "REFUND UPI";
    }
    return cash ? "REFUND CASH" : "REFUND";
}

std::vector<PrintLine> ReceiptLayout::_buildBillingHeaderLines(const BillingPrintProfile& profile,
                                                               std::string_view storeLabel,
                                                               bool largeStoreLabel) {
    const int width = _billingLineWidth(&profile);
    const bool narrow = profile.is58mm();
    std::vector<PrintLine> lines;
    if (profile.hasBusinessDetails()) {
        const std::string shopName = trim(profile.shopName);
        if (!shopName.empty()) {
            // Large print needs a name of at most half the line, 16 characters on a line of 32. A
            // longer name is printed at normal size, where it has the full width.
            const bool large = largeStoreLabel && rt::length(shopName) <= width / 2;
            lines.push_back(_receiptTextLine(_separatorLine(width), 1));
            PrintLine name = _receiptTextLine(
                _fitReceiptText(toUpper(shopName), large ? width / 2 : width), 1, 1, 2);
            if (large) {
                name.width = 1;
                name.height = 1;
                name.fontZoom = 2;
            }
            lines.push_back(std::move(name));
        }
        // On 58 mm the address wraps two characters short of the line and keeps two lines at most;
        // on 80 mm all its lines are printed.
        std::vector<std::string> address =
            _compactProfileLines(profile.address, narrow ? width - 2 : width);
        if (narrow && address.size() > 2) {
            address.resize(2);
        }
        for (const std::string& line : address) {
            lines.push_back(_receiptTextLine(_fitReceiptText(line, width), 1, 1, 1));
        }
        const std::string mobile = trim(profile.mobile);
        if (!mobile.empty()) {
            lines.push_back(_receiptTextLine("Mob: " + mobile, 1, 1, 1));
        }
        if (profile.showStoreUid) {
            lines.push_back(_receiptTextLine(
                (narrow ? "UID: " : "Lumbrisk UID: ") + std::string(storeLabel), 1));
        }
        // The opening rule comes only with a shop name, while this closing one follows any
        // business details.
        lines.push_back(_receiptTextLine(_separatorLine(width), 1));
    } else if (profile.showStoreUid) {
        // Without business details the store label is the whole header, and with the UID switched
        // off the result is empty. Here largeStoreLabel changes only the weight.
        lines.push_back(
            _receiptTextLine(_fitReceiptText(storeLabel, width), 1, 1, largeStoreLabel ? 1 : 0));
    }
    return lines;
}

std::vector<PrintLine> ReceiptLayout::_billingFooterLines(std::string_view defaultText, bool is58mm,
                                                          int lastLinefeed,
                                                          const BillingPrintProfile& profile,
                                                          int width) {
    const std::string footer = trim(profile.footerText);
    const std::string text = footer.empty() ? std::string(defaultText) : footer;
    std::vector<PrintLine> lines;
    if (!text.empty()) {
        // The given feed lands on the last line of the footer text, so it sets the space before
        // the brand line and not the space after the block.
        lines = _wrappedReceiptTextLines(text, is58mm ? 2 : 3, width, 1, lastLinefeed);
    }
    // The brand text has 34 characters. On a 32-character line its last word wraps, hence the two
    // lines allowed on 58 mm; a 42-character line holds it in one.
    for (PrintLine& line : _wrappedReceiptTextLines(kPoweredBy, is58mm ? 2 : 1, width, 1, 1)) {
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace lumbrisk
