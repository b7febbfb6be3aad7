/*
 * Turns a bill into the receipt lines of the compact style, each a PrintLine with its text, weight
 * and reverse flag. items takes the ordered rows from BillingReceiptSections::build, measures the
 * figure columns over them and from that picks one layout for the whole bill, a column table or
 * stacked lines. beforeTotal and savings add the parts around the total, and both use pair for
 * their label and value lines. Nothing is kept between calls, and every width is in the units of
 * rt::length.
 */
#include "printing/core/billing_compact_receipt.h"

#include <algorithm>
#include <cmath>

#include "core/billing_discount_math.h"
#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/billing_receipt_sections.h"
#include "printing/core/receipt_text.h"

namespace lumbrisk {
namespace {

namespace rt = receipt_text;

// Both endings include their leading space, so cutting one off leaves no blank before the new "
// total".
constexpr std::string_view kSubtotalSuffix = " subtotal";
constexpr std::string_view kNetSuffix = " subtotal (net)";

// The category total text with its ending " subtotal" or " subtotal (net)"
// made " total".
std::string categoryTotalLabel(const std::string& text) {
    // Neither ending is the tail of the other, so their order here does not matter. Text with
    // neither is returned unchanged.
    for (std::string_view suffix : {kNetSuffix, kSubtotalSuffix}) {
        if (endsWith(text, suffix)) {
            return text.substr(0, text.size() - suffix.size()) + " total";
        }
    }
    return text;
}

}  // namespace

PrintLine BillingCompactReceipt::text(std::string text, bool bold, bool reverse) {
    PrintLine line;
    line.content = std::move(text);
    line.weight = bold ? 1 : 0;
    line.reverse = reverse ? 1 : 0;
    return line;
}

std::vector<PrintLine> BillingCompactReceipt::pair(std::string_view label, std::string_view value,
                                                   int width, bool bold) {
    return _pair(label, value, width, bold);
}

std::vector<PrintLine> BillingCompactReceipt::_pair(std::string_view label, std::string_view value,
                                                    int width, bool bold) {
    const int labelLength = rt::length(label);
    std::vector<PrintLine> lines;
    // The extra 1 keeps at least one space between the two. A label of 8 and a value of 6 share a
    // line at width 15 but are wrapped separately at 14.
    if (width < labelLength + rt::length(value) + 1) {
        for (std::string& line : BillingReceiptSections::wrap(label, width)) {
            lines.push_back(text(std::move(line), bold));
        }
        // The value goes below the label, padded to the right edge so that it lines up with the
        // one-line pairs.
        for (const std::string& line : BillingReceiptSections::wrap(value, width)) {
            lines.push_back(text(rt::padLeft(line, width), bold));
        }
        return lines;
    }
    // The value is padded to the room the label leaves: at width 32 with a label of 8 it fills 24.
    lines.push_back(text(std::string(label) + rt::padLeft(value, width - labelLength), bold));
    return lines;
}

std::string BillingCompactReceipt::quantity(double value) {
    // Infinity equals its own trunc, so isfinite keeps it from counting as whole. 3 gives "3" and
    // 1.5 gives "1.50".
    const bool whole = std::isfinite(value) && value == std::trunc(value);
    return fixed(value, whole ? 0 : 2);
}

std::vector<PrintLine> BillingCompactReceipt::items(const BillingBill& bill, bool is58mm,
                                                    bool showItemRate, bool showItemSerial,
                                                    bool showItemTotal, bool uppercaseItemNames,
                                                    int width) {
    using Kind = BillingReceiptRowKind;
    const auto money = BillingReceiptSections::money;
    const std::vector<BillingReceiptRow> rows = BillingReceiptSections::build(bill);

    // Labels here and values in valuesOf must be added under the same flags and in the same order,
    // because columnWidths matches them by index.
    std::vector<std::string> labels{"Qty"};
    if (showItemRate) {
        labels.push_back("Rate");
    }
    if (showItemTotal) {
        labels.push_back("Disc");
        labels.push_back("Net");
    }
    // Call this only for rows that have a line; with showItemTotal on, the row needs an amount
    // too.
    auto valuesOf = [&](const BillingReceiptRow& row) {
        const BillingBillItem& line = *row.line;
        const double discount = line.lineDiscountAmount();
        std::vector<std::string> values{quantity(line.quantity)};
        if (showItemRate) {
            values.push_back(money(line.rate));
        }
        if (showItemTotal) {
            values.push_back(discount > 0 ? money(discount) : "-");
            values.push_back(money(r2(*row.amount - discount)));
        }
        return values;
    };

    // Each column starts as wide as its label and widens to the longest figure in the bill, so one
    // set of widths serves all categories.
    std::vector<int> columnWidths;
    for (const std::string& label : labels) {
        columnWidths.push_back(rt::length(label));
    }
    for (const BillingReceiptRow& row : rows) {
        if (!row.line) {
            continue;
        }
        const std::vector<std::string> values = valuesOf(row);
        for (std::size_t i = 0; i < values.size(); ++i) {
            columnWidths[i] = std::max(columnWidths[i], rt::length(values[i]));
        }
    }
    // One space goes before each figure column. At width 48 with columns of 3, 6, 4 and 6, the
    // name gets 48 - 4 - 19 = 25. The result can fall below zero, but then table is false and
    // tableRow is not used.
    int nameWidth = width - static_cast<int>(columnWidths.size());
    for (int columnWidth : columnWidths) {
        nameWidth -= columnWidth;
    }
    // The name needs 32 percent of the width and at least 14: width 48 gives ceil(15.36) = 16,
    // while width 32 gives 11 and is raised to 14.
    const int minimumName =
        std::max(static_cast<int>(std::ceil(static_cast<double>(width) * 0.32)), 14);
    const bool table = !is58mm && nameWidth >= minimumName;

    // Missing values become blank cells, so the later lines of a wrapped name keep the full width.
    auto tableRow = [&](const std::string& name, const std::vector<std::string>& values) {
        std::string out = rt::padRight(name, nameWidth);
        for (std::size_t i = 0; i < columnWidths.size(); ++i) {
            out += " " + rt::padLeft(i < values.size() ? values[i] : "", columnWidths[i]);
        }
        return out;
    };

    std::vector<PrintLine> lines;
    // categorySeen puts a blank line before each category after the first; groupHasItem keeps the
    // dotted line strictly between items of one category.
    bool categorySeen = false;
    bool groupHasItem = false;
    for (const BillingReceiptRow& row : rows) {
        switch (row.kind) {
            case Kind::category: {
                if (categorySeen) {
                    lines.push_back(text(""));
                }
                for (const std::string& part :
                     BillingReceiptSections::wrap(toUpper(row.text), width)) {
                    // Padding to the full width makes the reverse print cover the whole line, not
                    // just the words. An odd space goes to the right: 5 letters at width 32 get 13
                    // before and 14 after.
                    const int indent = (width - rt::length(part)) / 2;
                    lines.push_back(
                        text(rt::padRight(rt::repeat(' ', indent) + part, width), true, true));
                }
                // The column header prints once, under the first category heading, so this test
                // must come before categorySeen is set.
                if (table && !categorySeen) {
                    lines.push_back(text(tableRow("Item", labels)));
                }
                categorySeen = true;
                groupHasItem = false;
                break;
            }
            case Kind::item: {
                const BillingBillItem& line = *row.line;
                if (groupHasItem) {
                    lines.push_back(text(rt::repeat('.', width)));
                }
                groupHasItem = true;
                std::string name =
                    showItemSerial ? std::to_string(row.itemNumber) + ". " : std::string();
                name += uppercaseItemNames ? toUpper(line.productName) : line.productName;
                if (table) {
                    const std::vector<std::string> values = valuesOf(row);
                    std::vector<std::string> nameLines =
                        BillingReceiptSections::wrap(name, nameWidth);
                    if (nameLines.empty()) {
                        // A blank name still prints its figures.
                        nameLines.emplace_back();
                    }
                    // The figures belong to the item as a whole, so only the first line of its
                    // name carries them.
                    bool firstLine = true;
                    for (const std::string& part : nameLines) {
                        lines.push_back(text(
                            tableRow(part, firstLine ? values : std::vector<std::string>{}), true));
                        firstLine = false;
                    }
                    // Leaves the switch, so the stacked form below runs only when the table was
                    // ruled out.
                    break;
                }
                const double discount = line.lineDiscountAmount();
                if (showItemTotal) {
                    for (PrintLine& printed :
                         _pair(name, money(r2(*row.amount - discount)), width, true)) {
                        lines.push_back(std::move(printed));
                    }
                } else {
                    for (std::string& part : BillingReceiptSections::wrap(name, width)) {
                        lines.push_back(text(std::move(part), true));
                    }
                }
                std::string quantityText =
                    quantity(line.quantity) + (showItemRate ? " x " + money(line.rate) : " qty");
                // Worked out from quantity times rate with the line's own discount type and value.
                // A percent discount also shows its rate, so 10 percent adds "Disc 10%" and then
                // the amount with a minus sign.
                const double lineDiscount = BillingDiscountMath::line(
                    line.lineDiscountType, line.quantity * line.rate, line.lineDiscountValue);
                if (showItemTotal && lineDiscount > 0) {
                    quantityText += "  Disc";
                    if (line.lineDiscountType == "percent") {
                        quantityText += " " + quantity(line.lineDiscountValue) + "%";
                    }
                    quantityText += " -" + money(lineDiscount);
                }
                for (std::string& part : BillingReceiptSections::wrap(quantityText, width)) {
                    lines.push_back(text(std::move(part)));
                }
                break;
            }
            case Kind::categoryTotal: {
                // The dashed line and the total go together; with totals off, neither prints.
                if (!showItemTotal) {
                    break;
                }
                lines.push_back(text(rt::repeat('-', width)));
                for (PrintLine& printed :
                     _pair(categoryTotalLabel(row.text), money(*row.amount), width, true)) {
                    lines.push_back(std::move(printed));
                }
                break;
            }
            // The item lines above already show discount and net, so these rows print nothing.
            case Kind::discount:
            case Kind::itemNet:
                break;
        }
    }
    return lines;
}

std::vector<PrintLine> BillingCompactReceipt::beforeTotal(const BillingBill& bill, int width) {
    std::vector<PrintLine> lines{text(rt::repeat('-', width))};
    const double billDiscount = bill.billDiscountAmount();
    if (billDiscount > 0) {
        const auto money = BillingReceiptSections::money;
        // This subtotal is after item discounts, so the bill discount below can be taken straight
        // from it: 500 less 30 on items shows 470, then a bill discount of 20. Without a bill
        // discount only the dashed line prints.
        for (PrintLine& line :
             pair("Subtotal", money(r2(bill.subtotal - bill.itemDiscountAmount())), width)) {
            lines.push_back(std::move(line));
        }
        for (PrintLine& line : pair("Bill discount", "-" + money(billDiscount), width)) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<PrintLine> BillingCompactReceipt::savings(const BillingBill& bill, int width) {
    std::vector<PrintLine> lines;
    // Without a discount the list stays empty and no savings block prints.
    if (bill.discountAmount > 0) {
        lines = pair("You saved", BillingReceiptSections::money(bill.discountAmount), width);
        for (std::string& part :
             BillingReceiptSections::wrap("Discounts already included above.", width)) {
            lines.push_back(text(std::move(part)));
        }
    }
    return lines;
}

}  // namespace lumbrisk
