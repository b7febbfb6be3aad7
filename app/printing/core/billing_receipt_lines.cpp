/*
 * Composes a line receipt from top to bottom as a list of print lines. _buildBillingReceiptLines()
 * sets the order and appends what the item, tax and QR methods return, each of which may also be
 * called alone. The paper decides wording and money format, while the line width, taken from the
 * profile, drives the columns. Items come either from the compact receipt or from the rows of
 * BillingReceiptSections, whose amounts are already rounded to add up. The methods keep no state,
 * so everything they need arrives as arguments.
 */
#include "printing/core/billing_receipt_lines.h"

#include <algorithm>

#include "core/money.h"
#include "core/text.h"
#include "printing/core/billing_compact_receipt.h"
#include "printing/core/billing_receipt_sections.h"
#include "printing/core/receipt_layout.h"
#include "rules/billing_tax_service.h"

namespace lumbrisk {
namespace {

using L = ReceiptLayout;

// Alignment codes handed to _receiptTextLine() and to the QR line; bold() passes 0 when its caller
// names none.
constexpr int kCentre = 1;
constexpr int kRight = 2;

// Line receipts use two money texts: the compact one (no decimals for a
// whole amount) on 58 mm and in tables, exactly two decimals after "Rs ".
std::string compactMoney(double value) {
    return L::_compactMoney(value);
}
std::string twoDecimals(double value) {
    // Goes through the same function as the category rows, so both round and format an amount
    // alike.
    return BillingReceiptSections::money(value);
}

PrintLine plain(std::string text) {
    return L::_receiptTextLine(std::move(text));
}
PrintLine bold(std::string text, int align = 0) {
    return L::_receiptTextLine(std::move(text), align, 1, 1);
}

std::string joinedWithBlanks(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        // The blank is added only once something has been collected, so "#12" and "S4" give "#12
        // S4" and a single part gets no stray blank in front.
        out += out.empty() ? part : " " + part;
    }
    return out;
}

}  // namespace

std::string BillingReceiptLines::_receiptSlot(std::string_view slotLabel, const BillingBill& bill) {
    // Trimming comes first, so a label of blanks counts as missing: with slot number 4 it gives
    // "S4".
    const std::string slot = trim(slotLabel);
    return slot.empty() ? "S" + std::to_string(bill.slotNumber) : slot;
}

std::vector<PrintLine> BillingReceiptLines::_buildBillingReceiptLines(
    const BillingBill& bill, const BillingPrintProfile& profile, std::string_view slot,
    std::string_view storeLabel, std::string_view title, const std::optional<std::string>& qrData) {
    const bool is58mm = profile.is58mm();
    // The header, totals and footer are laid out with this one width. The item section derives it
    // again from the same profile, so its columns line up with the table header printed here.
    const int width = L::_billingLineWidth(&profile);
    const std::string separator = L::_separatorLine(width);
    std::vector<PrintLine> lines = L::_buildBillingHeaderLines(profile, storeLabel, true);

    std::vector<std::string> metaParts;
    if (profile.showBillNumber) {
        metaParts.push_back("#" + std::to_string(bill.billNumber));
    }
    if (profile.showSlotLabel) {
        metaParts.push_back(std::string(slot));
    }
    const std::string meta = joinedWithBlanks(metaParts);
    const std::string upperTitle = toUpper(title);
    // The narrow paper puts title and bill details on one line to save height; the wide one
    // centres the title and gives the details their own line. With both details switched off, the
    // title stands alone on either paper.
    if (is58mm) {
        lines.push_back(
            bold(meta.empty() ? upperTitle : L::_twoColumnReceiptLine(upperTitle, meta, width)));
    } else {
        lines.push_back(bold(upperTitle, kCentre));
        if (!meta.empty()) {
            lines.push_back(plain(meta));
        }
    }
    if (profile.showBillDateTime) {
        lines.push_back(plain(L::_formatReceiptDate(bill.createdAt) + " " +
                              L::_formatReceiptTime(bill.createdAt)));
    }
    if (profile.showPartyName && bill.partyName && !trim(*bill.partyName).empty()) {
        lines.push_back(plain(L::_fitReceiptText("Party: " + trim(*bill.partyName), width)));
    }
    lines.push_back(L::_receiptTextLine(separator, kCentre));
    // Only the detailed layout prints column titles. They use the same widths and right-aligned
    // set as the item rows, so a change to one must reach the other.
    if (profile.useDetailedItemLayout()) {
        lines.push_back(bold(L::_receiptTableLine(L::_billTableHeaderValues(profile),
                                                  L::_billTableWidthsForProfile(width, profile),
                                                  L::_billTableRightAligned(profile))));
    }
    appendPrintLines(lines, _categorizedBillItemLines(bill, profile));
    appendPrintLines(lines, BillingCompactReceipt::beforeTotal(bill, width));
    // The tax block ends with its own separator, so when it is empty no second rule appears before
    // the totals.
    appendPrintLines(
        lines, _billingReceiptTaxLines(bill, is58mm, width, separator, profile.showTaxBreakup));

    const bool tipped = bill.waiterTip > 0;
    // The tip is not part of bill.total. With a total of 500 and a tip of 50, three lines show
    // 500, 50 and 550, and only the payable one is bold; without a tip a single total line is
    // enough.
    const double payable = bill.total + bill.waiterTip;
    if (is58mm) {
        if (tipped) {
            lines.push_back(
                plain(L::_twoColumnReceiptLine("BILL TOTAL", compactMoney(bill.total), width)));
            lines.push_back(
                plain(L::_twoColumnReceiptLine("TIP", compactMoney(bill.waiterTip), width)));
            lines.push_back(
                bold(L::_twoColumnReceiptLine("PAYABLE", compactMoney(payable), width)));
        } else {
            lines.push_back(
                bold(L::_twoColumnReceiptLine("TOTAL", compactMoney(bill.total), width)));
        }
    } else if (tipped) {
        lines.push_back(L::_receiptTextLine("Bill Total: Rs " + twoDecimals(bill.total), kRight));
        lines.push_back(
            L::_receiptTextLine("Waiter Tip: Rs " + twoDecimals(bill.waiterTip), kRight));
        lines.push_back(bold("PAYABLE: Rs " + twoDecimals(payable), kRight));
    } else {
        lines.push_back(bold("TOTAL: Rs " + twoDecimals(bill.total), kRight));
    }

    appendPrintLines(lines, BillingCompactReceipt::savings(bill, width));
    // Cash and UPI are tested separately, so a split payment prints both lines and a part that is
    // zero or negative prints none.
    if (bill.cashPaid > 0) {
        lines.push_back(
            plain(is58mm ? L::_twoColumnReceiptLine("CASH", compactMoney(bill.cashPaid), width)
                         : "Cash: Rs " + twoDecimals(bill.cashPaid)));
    }
    if (bill.upiPaid > 0) {
        lines.push_back(
            plain(is58mm ? L::_twoColumnReceiptLine("UPI", compactMoney(bill.upiPaid), width)
                         : "UPI: Rs " + twoDecimals(bill.upiPaid)));
    }
    if (profile.showPaymentStatus) {
        lines.push_back(bold(L::_paymentStatusForPrint(bill), kCentre));
    }
    // Both a missing value and a blank one mean no QR code, which also leaves out the caption that
    // would ask for payment.
    if (qrData && !trim(*qrData).empty()) {
        appendPrintLines(lines, _paymentQrLines(bill, *qrData, is58mm));
    }
    appendPrintLines(
        lines, L::_billingFooterLines(is58mm ? "Thank you" : "Thank you for your business", is58mm,
                                      is58mm ? 1 : 2, profile, width));
    return lines;
}

std::vector<PrintLine> BillingReceiptLines::_paymentQrLines(const BillingBill& bill,
                                                            std::string_view qrData, bool is58mm) {
    // Must be the same sum as the payable amount in the totals. The caption takes it from the bill
    // and does not read it from qrData, so the caller has to build the link for this amount, tip
    // included.
    const double payable = bill.total + bill.waiterTip;
    PrintLine qr;
    qr.type = "qrcode";
    qr.content = trim(qrData);
    qr.size = is58mm ? 6 : 8;
    qr.align = kCentre;
    qr.weight = 0;
    qr.fontZoom = 1;
    qr.linefeed = 1;
    std::vector<PrintLine> lines{qr};
    if (is58mm) {
        lines.push_back(L::_receiptTextLine("Pay Rs " + compactMoney(payable), kCentre, 1));
    } else {
        lines.push_back(L::_receiptTextLine("Scan to pay Rs " + twoDecimals(payable), kCentre, 3));
    }
    return lines;
}

std::vector<PrintLine> BillingReceiptLines::_categorizedBillItemLines(
    const BillingBill& bill, const BillingPrintProfile& profile) {
    const int width = L::_billingLineWidth(&profile);
    const bool classic = profile.useClassicItemLayout();
    const bool detailed = profile.useDetailedItemLayout();
    // Any style that is neither classic nor detailed uses the compact list, which does its own
    // layout and returns before the sections are built.
    if (!classic && !detailed) {
        return BillingCompactReceipt::items(bill, profile.is58mm(), profile.showItemRate,
                                            profile.showItemSerial, profile.showItemTotal,
                                            profile.uppercaseItemNames, width);
    }
    const std::vector<int> widths = L::_billTableWidthsForProfile(width, profile);
    const std::set<int> rightAligned = L::_billTableRightAligned(profile);
    std::vector<PrintLine> lines;
    // The rows arrive grouped by category, each group as a heading, its items with their
    // discounts, and a subtotal. Rows that carry a bill line are items; the others hold only text
    // and perhaps an amount.
    for (const BillingReceiptRow& row : BillingReceiptSections::build(bill)) {
        if (row.line) {
            BillingBillItem copy = *row.line;
            // Hands the item formatters the section's rounded amount in place of the line's own
            // gross, so that the printed items can add up to the subtotals. The change is made on
            // a copy because the bill is const.
            copy.allocatedGrossAmount = row.amount;
            // Row numbers start at 1 and run on across categories, while the formatters take an
            // index from 0.
            const int index = row.itemNumber - 1;
            // Classic is tested first, so it wins if the profile reports both layouts.
            if (classic) {
                appendPrintLines(lines, L::_classicBillItemLines(copy, index, profile, width));
            } else {
                for (std::string& text :
                     L::_receiptTableWrappedRows(profile.is58mm() ? 2 : 3, rightAligned,
                                                 L::_billItemTableValues(copy, index, profile),
                                                 widths, profile.showItemSerial ? 1 : 0)) {
                    lines.push_back(plain(std::move(text)));
                }
            }
            // These extra lines are requested after the item in the classic and the detailed
            // layout alike.
            appendPrintLines(lines, L::_detailedBillItemLines(copy, profile, width));
            continue;
        }
        // Headings and subtotals are bold to frame a category; discount and net rows stay plain
        // beneath their item.
        const bool strong = row.kind == BillingReceiptRowKind::category ||
                            row.kind == BillingReceiptRowKind::categoryTotal;
        for (std::string& text : BillingReceiptSections::textLines(row, width)) {
            lines.push_back(strong ? bold(std::move(text)) : plain(std::move(text)));
        }
    }
    return lines;
}

std::vector<PrintLine> BillingReceiptLines::_billingReceiptTaxLines(const BillingBill& bill,
                                                                    bool is58mm, int width,
                                                                    const std::string& separator,
                                                                    bool showTaxBreakup) {
    if (!showTaxBreakup) {
        return {};
    }
    // The tax service sums a list of bills, so this one is passed as a list of one pointer. The
    // bill must outlive the call, which the reference parameter provides.
    const std::vector<const BillingBill*> one{&bill};
    const BillingTaxSummary summary = BillingTaxService::buildSummary(one);
    // Compares the rounded sum, so a tax of 0.004 counts as none and the block is left out.
    // Written as "not greater than zero", the test also rejects a NaN.
    if (!(r2(summary.taxAmount() + summary.cessAmount()) > 0)) {
        return {};
    }
    // Four columns for code, taxable value, tax and cess. A width of 42 takes the wider set and 32
    // the narrower; column 0 stays left-aligned because only 1 to 3 are in the set below.
    const std::vector<int> widths =
        width > 34 ? std::vector<int>{12, 9, 8, 8} : std::vector<int>{8, 7, 7, 7};
    const std::set<int> rightAligned{1, 2, 3};
    std::vector<PrintLine> lines;
    lines.push_back(is58mm ? bold("TAX SUMMARY") : bold("Tax Summary", kCentre));
    lines.push_back(
        bold(L::_receiptTableLine({"HSN", "Taxable", "Tax", "Cess"}, widths, rightAligned)));

    // Limits the length of the slip, not the sums: with six taxed codes on 58 mm four are printed,
    // yet the totals further down still cover all six.
    const std::size_t hsnLimit = is58mm ? 4 : 8;
    std::size_t hsnShown = 0;
    for (const BillingTaxHsnRow& row : summary.hsnRows()) {
        if (hsnShown == hsnLimit) {
            break;
        }
        // Skipped before it is counted, so codes without tax do not use up the places of taxed
        // ones.
        if (!(r2(row.taxAmount + row.cessAmount) > 0)) {
            continue;
        }
        ++hsnShown;
        // Goods without a code carry the word "Unmapped" in the summary; the dash keeps that
        // internal word off the receipt.
        const std::string code = row.hsnCode == "Unmapped" ? "-" : row.hsnCode;
        lines.push_back(
            plain(L::_receiptTableLine({code, compactMoney(row.taxableValue),
                                        compactMoney(row.taxAmount), compactMoney(row.cessAmount)},
                                       widths, rightAligned)));
    }
    const std::size_t categoryLimit = is58mm ? 3 : 6;
    std::size_t categoriesShown = 0;
    for (const BillingTaxCategoryRow& row : summary.categoryRows()) {
        if (categoriesShown == categoryLimit) {
            break;
        }
        // Tax and cess are added before rounding, so the single figure shown is rounded once. The
        // limit counts printed rows only, as for the codes above.
        const double tax = r2(row.taxAmount + row.cessAmount);
        if (!(tax > 0)) {
            continue;
        }
        ++categoriesShown;
        lines.push_back(plain(L::_twoColumnReceiptLine(
            L::_taxRateLabel(row.category, row.taxRate, row.cessRate), compactMoney(tax), width)));
    }

    // Formats one total line for either paper; on the wide one "Rs " goes before the amount, which
    // keeps the compact form without forced decimals.
    const auto pair = [&](std::string_view label, double value, bool strong = false) {
        const std::string amount = is58mm ? compactMoney(value) : "Rs " + compactMoney(value);
        std::string text = L::_twoColumnReceiptLine(label, amount, width);
        return strong ? bold(std::move(text)) : plain(std::move(text));
    };
    // These figures come from the whole summary, not from adding up the rows above, which may have
    // been cut short by the limits.
    lines.push_back(pair(is58mm ? "TAXABLE" : "Taxable Value", summary.taxableValue()));
    lines.push_back(pair("GST/VAT", summary.taxAmount()));
    if (summary.cessAmount() > 0) {
        lines.push_back(pair(is58mm ? "CESS" : "Cess", summary.cessAmount()));
    }
    lines.push_back(pair(is58mm ? "TOTAL TAX" : "Total Tax", summary.totalTaxAmount(), true));
    // Closes the block, so the caller gets the rule only together with a tax summary.
    lines.push_back(L::_receiptTextLine(separator, kCentre));
    return lines;
}

}  // namespace lumbrisk
