/*
 * Lays out kitchen tickets, godown transfer slips and sales return receipts as lists of print
 * lines, which are returned to the caller. Each layout takes its line width from the profile,
 * starts with the shared billing header and adds its body between separator lines. Lines are
 * appended in printing order, so moving a block of code moves it on paper. _kotTickets makes the
 * tickets that _kotTicketLines prints one at a time, and _gtcRows makes rows in the form that
 * _gtcSlipLines takes. On 58 mm paper, amounts use short labels in two columns; wider paper gets a
 * full label followed by the amount.
 */
#include "printing/core/billing_document_lines.h"

#include <algorithm>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "printing/core/receipt_layout.h"

namespace lumbrisk {
namespace {

using RL = ReceiptLayout;

// Width, height and zoom all n; scale 1 is the plain size.
PrintLine _scaled(PrintLine line, int scale) {
    // A scale of 1 leaves the sizes the line came with, instead of overwriting them.
    if (scale > 1) {
        line.width = scale;
        line.height = scale;
        line.fontZoom = scale;
    }
    return line;
}

std::string _receiptDateTime(const Timestamp& time) {
    return RL::_formatReceiptDate(time) + " " + RL::_formatReceiptTime(time);
}

// An allocated amount counts as soon as it is present, even at 0. Without one, 2 at 45 gives 90.
double _returnAmount(const BillingSalesReturnItem& item) {
    return item.allocatedGrossAmount ? *item.allocatedGrossAmount : item.quantity * item.rate;
}

// The tax and category fields of a return line, so the detail line follows
// the bill line's rules.
BillingBillItem _detailTwin(const BillingSalesReturnItem& item) {
    // Quantity, rate and amounts keep their defaults, so the twin serves the detail line only and
    // must not be used to print or add up money. A further field needed by the detail line has to
    // be copied here too.
    BillingBillItem twin;
    twin.productName = item.productName;
    twin.category = item.category;
    twin.hsnCode = item.hsnCode;
    twin.taxCategory = item.taxCategory;
    twin.taxRate = item.taxRate;
    twin.cessRate = item.cessRate;
    return twin;
}

// A label and an amount: two columns with the compact amount on narrow
// paper, "label" and the two-decimal amount on 80 mm.
PrintLine _amountLine(bool narrow, int width, std::string_view narrowLabel,
                      std::string_view wideLabel, double amount, int wideAlign,
                      std::string_view narrowPrefix = "", int weight = 0) {
    // The prefix reaches narrow paper only, and the alignment wide paper only. A minus sign on
    // wide paper must therefore be part of the wide label: 12.5 with "Discount Reversed: -Rs "
    // prints "Discount Reversed: -Rs 12.50".
    if (narrow) {
        return RL::_receiptTextLine(
            RL::_twoColumnReceiptLine(narrowLabel,
                                      std::string(narrowPrefix) + RL::_compactMoney(amount), width),
            0, 1, weight);
    }
    return RL::_receiptTextLine(std::string(wideLabel) + fixed(amount, 2), wideAlign, 1, weight);
}

}  // namespace

// Groups the lines by kitchen. Tickets stand in the order in which their kitchens first appear,
// and lines keep their order within a ticket: Bar, blank, Bar gives a Bar ticket with two lines,
// then a Kitchen ticket with one.
std::vector<BillingDocumentLines::KotTicket> BillingDocumentLines::_kotTickets(
    const std::vector<BillingBillItem>& lines) {
    std::vector<KotTicket> tickets;
    for (const BillingBillItem& line : lines) {
        // A blank kitchen falls under "Kitchen", together with lines that carry that very name.
        // Other names are compared exactly as stored, letter case and spaces included.
        const std::string kitchen = trim(line.kotType).empty() ? "Kitchen" : line.kotType;
        auto found = std::find_if(tickets.begin(), tickets.end(),
                                  [&](const KotTicket& t) { return t.kitchen == kitchen; });
        if (found == tickets.end()) {
            tickets.push_back(KotTicket{kitchen, {}});
            // Adding a ticket can move the vector's storage and invalidate the iterator, so it is
            // set again to the new last element before use.
            found = tickets.end() - 1;
        }
        found->lines.push_back(line);
    }
    return tickets;
}

std::vector<PrintLine> BillingDocumentLines::_kotTicketLines(
    const KotTicket& ticket, const BillingPrintProfile& profile, std::string_view storeLabel,
    const Timestamp& time, std::string_view slotLabel, std::int64_t slotNumber) {
    const int width = RL::_billingLineWidth(&profile);
    const std::string separator = RL::_separatorLine(width);
    const bool large = profile.kotLargeItems;
    std::vector<PrintLine> lines = RL::_buildBillingHeaderLines(profile, storeLabel);
    // On 58 mm paper the heading keeps its plain size even when large items are switched on; on
    // other paper that setting doubles it.
    lines.push_back(
        _scaled(RL::_receiptTextLine(RL::_fitReceiptText("KOT - " + toUpper(ticket.kitchen), width),
                                     1, 1, 2),
                large && !profile.is58mm() ? 2 : 1));
    if (profile.showSlotLabel) {
        lines.push_back(RL::_receiptTextLine(RL::_twoColumnReceiptLine(
            slotLabel, "Slot " + std::to_string(static_cast<long long>(slotNumber)), width)));
    }
    if (profile.showBillDateTime) {
        lines.push_back(RL::_receiptTextLine(_receiptDateTime(time)));
    }
    lines.push_back(RL::_receiptTextLine(separator, 1));
    // Each item gives its wrapped name and then a line with the quantity. Prices are left out of
    // kitchen tickets.
    for (const BillingBillItem& item : ticket.lines) {
        appendPrintLines(lines,
                         RL::_wrappedReceiptTextLines(RL::_printItemName(item.productName, profile),
                                                      large ? 2 : 1, width, 0, 1, large ? 2 : 1));
        lines.push_back(RL::_receiptTextLine(" Qty " + RL::_compactMoney(item.quantity)));
    }
    lines.push_back(RL::_receiptTextLine(separator, 1, 2));
    return lines;
}

// Rows given by the caller are used as they are. Only when there are none are rows made from the
// transfer's items, with "-" for the opening and closing stock, which are not taken from the
// transfer. A transfer without items gives no rows.
std::vector<BillingGtcStockPrintRow> BillingDocumentLines::_gtcRows(
    const std::vector<BillingGtcStockPrintRow>& rows, const BillingGtcTransfer& transfer) {
    if (!rows.empty()) {
        return rows;
    }
    std::vector<BillingGtcStockPrintRow> made;
    made.reserve(transfer.items.size());
    for (const BillingGtcItem& item : transfer.items) {
        made.push_back(BillingGtcStockPrintRow{item.productName, item.unit, "-",
                                               RL::_compactMoney(item.quantity), "-"});
    }
    return made;
}

std::vector<PrintLine> BillingDocumentLines::_gtcSlipLines(
    const BillingPrintProfile& profile, const std::vector<BillingGtcStockPrintRow>& rows,
    std::string_view storeLabel, std::string_view title, const BillingGtcTransfer& transfer,
    const std::optional<std::string>& footer) {
    const int width = RL::_billingLineWidth(&profile);
    const std::string separator = RL::_separatorLine(width);
    const bool narrow = profile.is58mm();
    // The widths belong to name, G, OUT and C, in that order, and are shared by the header and the
    // rows, so all three must keep four columns. They add up to 39 on lines wider than 34
    // characters and to 28 otherwise.
    const std::vector<int> widths =
        width > 34 ? std::vector<int>{18, 6, 8, 7} : std::vector<int>{12, 5, 6, 5};
    // Column numbers count from 0: the three stock figures align right, and the name in column 0
    // does not.
    const std::set<int> right{1, 2, 3};

    std::vector<PrintLine> lines = RL::_buildBillingHeaderLines(profile, storeLabel);
    lines.push_back(
        _scaled(RL::_receiptTextLine(RL::_fitReceiptText(title, width), 1, 1, 2), narrow ? 1 : 2));
    lines.push_back(RL::_receiptTextLine("GODOWN -> COUNTER", 1));
    lines.push_back(RL::_receiptTextLine("GODOWN STOCK OUT", 1, 1, 1));
    lines.push_back(RL::_receiptTextLine(RL::_fitReceiptText("GTC #" + transfer.id, width)));
    lines.push_back(RL::_receiptTextLine(_receiptDateTime(transfer.date)));
    lines.push_back(RL::_receiptTextLine(separator, 1));
    lines.push_back(RL::_receiptTextLine(
        RL::_receiptTableLine({"Name", "G", "OUT", "C"}, widths, right), 0, 1, 1));
    lines.push_back(RL::_receiptTextLine(separator, 1));
    for (const BillingGtcStockPrintRow& row : rows) {
        // A long name may wrap over two lines on 58 mm paper and three on wider paper; the final 0
        // names the column that wraps. The outgoing quantity stands in brackets between opening
        // and closing stock, so 12 shows as [12].
        for (std::string& text :
             RL::_receiptTableWrappedRows(narrow ? 2 : 3, right,
                                          {toUpper(row.productName), row.godownOpening,
                                           "[" + row.outgoing + "]", row.godownClosing},
                                          widths, 0)) {
            lines.push_back(RL::_receiptTextLine(std::move(text), 0, 1, 1));
        }
    }
    lines.push_back(RL::_receiptTextLine(separator, 1));
    // This total is taken from the transfer, so it does not change with the rows that were passed
    // in.
    lines.push_back(RL::_receiptTextLine(
        RL::_twoColumnReceiptLine("Total Out", RL::_compactMoney(transfer.totalQuantity()), width),
        0, 1, 2));
    // A footer made only of spaces counts as none, and the legend then ends the slip.
    const bool withFooter = footer && !trim(*footer).empty();
    // The legend closes the slip unless a footer follows it.
    lines.push_back(RL::_receiptTextLine(std::string(kGtcLegend), 0, withFooter ? 1 : 3));
    if (withFooter) {
        lines.push_back(RL::_receiptTextLine(trim(*footer), 1, 3, 2));
    }
    return lines;
}

// Shortens the id to its first 8 characters in upper case, so "a1b2c3d4e5" prints as "A1B2C3D4".
// The cut counts code points, not bytes, and so cannot split a character. The designed return
// document shortens its id the same way; change both together, or the two printouts will show
// different ids.
std::string BillingDocumentLines::_salesReturnId(const BillingSalesReturn& salesReturn) {
    return toUpper(substrCodePoints(salesReturn.id, 0, 8));
}

// The values must match the table's header, widths and right-aligned columns in number and order,
// and those are derived from the same profile. With every column on there are five values: serial,
// name, quantity, rate, amount. Without serial and rate, three are left.
std::vector<std::string> BillingDocumentLines::_salesReturnItemTableValues(
    const BillingSalesReturnItem& item, int index, const BillingPrintProfile& profile) {
    std::vector<std::string> values;
    if (profile.showItemSerial) {
        values.push_back(std::to_string(index + 1));
    }
    values.push_back(RL::_printItemName(item.productName, profile));
    values.push_back(RL::_compactMoney(item.quantity));
    if (profile.showItemRate) {
        values.push_back(RL::_compactMoney(item.rate));
    }
    if (profile.showItemTotal) {
        values.push_back(RL::_compactMoney(_returnAmount(item)));
    }
    return values;
}

// The form without table columns: the name, wrapped if needed, and below it one line of amounts
// such as "Qty 2  Rate 45  Amt 90". The quantity always shows, while rate and amount follow the
// profile. The amounts line is fitted to the width, not wrapped.
std::vector<PrintLine> BillingDocumentLines::_classicSalesReturnItemLines(
    const BillingSalesReturnItem& item, int index, const BillingPrintProfile& profile, int width) {
    std::string name = profile.showItemSerial ? std::to_string(index + 1) + ". " : std::string();
    name += RL::_printItemName(item.productName, profile);
    std::string amounts = "Qty " + RL::_compactMoney(item.quantity);
    if (profile.showItemRate) {
        amounts += "  Rate " + RL::_compactMoney(item.rate);
    }
    if (profile.showItemTotal) {
        amounts += "  Amt " + RL::_compactMoney(_returnAmount(item));
    }
    std::vector<PrintLine> lines =
        RL::_wrappedReceiptTextLines(name, profile.is58mm() ? 2 : 3, width, 0, 1, 1);
    lines.push_back(RL::_receiptTextLine(RL::_fitReceiptText(amounts, width), 2));
    return lines;
}

std::vector<PrintLine> BillingDocumentLines::_detailedSalesReturnItemLines(
    const BillingSalesReturnItem& item, const BillingPrintProfile& profile, int width) {
    // The bill's own detail layout is reused through the twin, so a returned item shows its
    // details by the same rules as a sold one.
    return RL::_detailedBillItemLines(_detailTwin(item), profile, width);
}

// Builds the whole receipt in one pass: header, title and ids, returned items, exchange items if
// there are any, totals, payments, status, note and footer. Subtotal, discount and totals are read
// from the record, not added up from the lines.
std::vector<PrintLine> BillingDocumentLines::_salesReturnReceiptLines(
    const BillingSalesReturn& salesReturn, const BillingPrintProfile& profile,
    std::string_view storeLabel) {
    const int width = RL::_billingLineWidth(&profile);
    const std::string separator = RL::_separatorLine(width);
    const bool narrow = profile.is58mm();
    const bool exchange = salesReturn.isExchange();
    const bool classic = profile.useClassicItemLayout();
    const int wideAlign = narrow ? 0 : 2;
    const int maxNameLines = narrow ? 2 : 3;
    // The serial number takes column 0 when it is shown and moves the name to column 1. Wrapping
    // has to follow the name, or the wrong column would be split over lines.
    const int nameColumn = profile.showItemSerial ? 1 : 0;
    const std::vector<int> widths = RL::_billTableWidthsForProfile(width, profile);
    const std::set<int> right = RL::_billTableRightAligned(profile);
    const std::string returnId = _salesReturnId(salesReturn);
    const std::string title = exchange ? "SALES EXCHANGE" : "SALES RETURN";

    std::vector<std::string> metaParts;
    if (profile.showBillNumber) {
        metaParts.push_back("BILL #" + std::to_string(salesReturn.originalBillNumber));
    }
    // The return id in the title area depends on the slot label setting. With the bill number on
    // as well, the text reads like "BILL #120 RTN A1B2C3D4".
    if (profile.showSlotLabel) {
        metaParts.push_back("RTN " + returnId);
    }
    std::string meta;
    for (const std::string& part : metaParts) {
        meta += (meta.empty() ? "" : " ") + part;
    }

    std::vector<PrintLine> lines = RL::_buildBillingHeaderLines(profile, storeLabel, true);
    // Narrow paper puts the title and the ids on one line, or the title alone when both ids are
    // switched off. Wider paper gives the ids a line of their own and omits it when there is
    // nothing to show.
    if (narrow) {
        lines.push_back(RL::_receiptTextLine(
            meta.empty() ? title : RL::_twoColumnReceiptLine(title, meta, width), 0, 1, 1));
    } else {
        lines.push_back(RL::_receiptTextLine(title, 1, 1, 2));
        if (!meta.empty()) {
            lines.push_back(RL::_receiptTextLine(meta));
        }
    }
    if (profile.showBillDateTime) {
        lines.push_back(RL::_receiptTextLine(_receiptDateTime(salesReturn.date)));
    }
    // This line follows the bill number setting, so on narrow paper the return id can appear even
    // with the slot label off.
    if (profile.showBillNumber && narrow) {
        lines.push_back(RL::_receiptTextLine("Return ID: " + returnId));
    }
    // The party name is optional, so its presence is tested before it is read; a blank name prints
    // no line.
    if (profile.showPartyName && salesReturn.partyName && !trim(*salesReturn.partyName).empty()) {
        lines.push_back(RL::_receiptTextLine(
            RL::_fitReceiptText("Party: " + trim(*salesReturn.partyName), width)));
    }
    lines.push_back(RL::_receiptTextLine(separator, 1));
    // Called once for the returned items and again for the exchange items. The classic layout has
    // no columns, so nothing is added there.
    const auto tableHeader = [&] {
        if (!classic) {
            lines.push_back(RL::_receiptTextLine(
                RL::_receiptTableLine(RL::_billTableHeaderValues(profile), widths, right), 0, 1,
                1));
        }
    };
    const auto tableRows = [&](const std::vector<std::string>& values) {
        for (std::string& text :
             RL::_receiptTableWrappedRows(maxNameLines, right, values, widths, nameColumn)) {
            lines.push_back(RL::_receiptTextLine(std::move(text)));
        }
    };
    tableHeader();
    if (exchange) {
        lines.push_back(RL::_receiptTextLine("RETURN ITEMS", 1, 1, 1));
    }
    // The index starts at 0 for this list and again for the exchange list, so the serial numbers
    // of both begin at 1.
    for (std::size_t i = 0; i < salesReturn.items.size(); ++i) {
        const BillingSalesReturnItem& item = salesReturn.items[i];
        const int index = static_cast<int>(i);
        if (classic) {
            appendPrintLines(lines, _classicSalesReturnItemLines(item, index, profile, width));
        } else {
            tableRows(_salesReturnItemTableValues(item, index, profile));
        }
        appendPrintLines(lines, _detailedSalesReturnItemLines(item, profile, width));
    }
    lines.push_back(RL::_receiptTextLine(separator, 1));
    lines.push_back(_amountLine(narrow, width, "RETURN SUB", "Return Subtotal: Rs ",
                                salesReturn.subtotal, wideAlign));
    // The exchange block stands between the return subtotal and the discount, so the discount and
    // return value further down still concern the returned goods.
    if (exchange) {
        lines.push_back(RL::_receiptTextLine("EXCHANGE ITEMS", 1, 1, 1));
        tableHeader();
        for (std::size_t i = 0; i < salesReturn.exchangeItems.size(); ++i) {
            const BillingBillItem& item = salesReturn.exchangeItems[i];
            const int index = static_cast<int>(i);
            if (classic) {
                appendPrintLines(lines, RL::_classicBillItemLines(item, index, profile, width));
            } else {
                tableRows(RL::_billItemTableValues(item, index, profile));
            }
            appendPrintLines(lines, RL::_detailedBillItemLines(item, profile, width));
        }
        lines.push_back(RL::_receiptTextLine(separator, 1));
        lines.push_back(_amountLine(narrow, width, "EXCH TOTAL", "Exchange Total: Rs ",
                                    salesReturn.exchangeTotal, wideAlign));
    }
    // A discount of zero prints no line. The minus comes from the prefix on narrow paper and from
    // the label on wide paper.
    if (salesReturn.discountAmount > 0) {
        lines.push_back(_amountLine(narrow, width, "DISC REV", "Discount Reversed: -Rs ",
                                    salesReturn.discountAmount, wideAlign, "-"));
    }
    // In an exchange this amount is the value of the returned goods, so it is not labelled as a
    // refund.
    lines.push_back(_amountLine(narrow, width, exchange ? "RETURN VAL" : "REFUND",
                                exchange ? "Return Value: Rs " : "REFUND: Rs ", salesReturn.total,
                                wideAlign, "", 2));
    if (exchange) {
        // The sign picks the label, and the amount prints without it: 50 gives "Extra Paid: Rs
        // 50.00", -50 gives "Amount Returned: Rs 50.00" on wide paper. Rounding comes first, so
        // the zero case is decided on the rounded value.
        const double d = r2(salesReturn.netExchangeDifference());
        if (d > 0) {
            lines.push_back(
                _amountLine(narrow, width, "EXTRA PAID", "Extra Paid: Rs ", d, wideAlign));
        } else if (d < 0) {
            lines.push_back(
                _amountLine(narrow, width, "RETURNED", "Amount Returned: Rs ", -d, wideAlign));
        } else {
            lines.push_back(
                narrow ? RL::_receiptTextLine(RL::_twoColumnReceiptLine("DIFF", "0", width))
                       : RL::_receiptTextLine("Even Exchange", 2));
        }
    }
    // A return on a credit bill may settle part of the due and refund the
    // rest: the customer sees both parts.
    const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(salesReturn);
    // The order of the entries is the order on paper: what was settled or refunded first, then
    // what was received.
    const struct {
        double amount;
        const char* narrowLabel;
        const char* wideLabel;
    } payments[] = {
        {settlement.dueSettled, "Credit adjustment", "Credit adjustment: Rs "},
        {settlement.cashRefund, "CASH", "Cash Refund: Rs "},
        {settlement.upiRefund, "UPI", "UPI Refund: Rs "},
        {salesReturn.cashReceived, "CASH REC", "Cash Received: Rs "},
        {salesReturn.upiReceived, "UPI REC", "UPI Received: Rs "},
    };
    // Only amounts above zero print. With 120 settled against the due and 80 refunded in cash, two
    // lines appear; a return without any payment amounts adds none.
    for (const auto& payment : payments) {
        if (payment.amount > 0) {
            lines.push_back(_amountLine(narrow, width, payment.narrowLabel, payment.wideLabel,
                                        payment.amount, 0));
        }
    }
    if (profile.showPaymentStatus) {
        lines.push_back(RL::_receiptTextLine(RL::_salesReturnStatusForPrint(salesReturn), 1, 1, 2));
    }
    // A note of only spaces is skipped. Narrow paper allows it two lines, wider paper four.
    if (!trim(salesReturn.note).empty()) {
        appendPrintLines(lines, RL::_wrappedReceiptTextLines("Note: " + trim(salesReturn.note),
                                                             narrow ? 2 : 4, width));
    }
    appendPrintLines(
        lines, RL::_billingFooterLines("RETURN RECEIPT", narrow, narrow ? 1 : 2, profile, width));
    return lines;
}

}  // namespace lumbrisk
