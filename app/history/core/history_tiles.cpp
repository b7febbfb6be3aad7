/*
 * Turns stored billing records into finished display text: a compact tile for the history list and
 * a line-by-line dialog for one record. Nothing is kept between calls, and each result depends
 * only on the arguments. Tiles and dialogs draw on the same helpers for exchange differences, line
 * amounts and payment labels, so a record reads the same in both. The dialog builders append lines
 * in display order, so the order of the `push_back` calls is the layout. The bill dialog also
 * carries share text.
 */
#include "history/core/history_tiles.h"

#include <cmath>

#include "core/billing_discount_math.h"
#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_share_texts.h"
#include "history/core/bills_history.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

using Line = HistoryDetailLine;
using Kind = HistoryDetailLine::Kind;

std::string _dateTime(const Timestamp& time) {
    return DashboardFormats::_formatDateTime(time);
}

// The line helpers fill `HistoryDetailLine` by position: kind, left, right, sub, colour. Three of
// these are strings, so swapping such fields in the struct would still compile but put text in the
// wrong place.
Line _text(std::string text) {
    return {Kind::text, std::move(text), "", "", std::nullopt};
}

Line _strong(std::string text) {
    return {Kind::strong, std::move(text), "", "", std::nullopt};
}

Line _divider() {
    return {Kind::divider, "", "", "", std::nullopt};
}

// The sign goes in front of the whole formatted amount, so callers pass a deduction as a positive
// number and set the flag.
Line _amountLine(std::string label, double amount, bool deduction) {
    return {Kind::amount, std::move(label), (deduction ? "-" : "") + historyMoney(amount), "",
            std::nullopt};
}

// A missing name and one made of blanks both count as absent, which keeps a bare "Borrower: " line
// out of the dialogs.
bool _present(const std::optional<std::string>& text) {
    return text && !trim(*text).empty();
}

// "name 2" for a line entry.
std::string _lineEntry(const std::string& name, double quantity) {
    return name + " " + formatStockQty(quantity);
}

// The discount is worked out on quantity times rate, not on the allocated gross that the same row
// may show as its amount. Two items at 50 give a base of 100 even if the allocated gross is 99.
double _lineDiscount(const BillingBillItem& item) {
    return BillingDiscountMath::line(item.lineDiscountType, item.quantity * item.rate,
                                     item.lineDiscountValue);
}

}  // namespace

// An allocated gross wins whenever it is set, even when it is 0. Three items at 40 give 120
// without one, but 118 if 118 was allocated to the line.
double HistoryTiles::lineAmount(double quantity, double rate,
                                std::optional<double> allocatedGross) {
    return allocatedGross ? *allocatedGross : quantity * rate;
}

// Above zero the customer pays extra, below zero money goes back. The tile's sign and the dialog's
// closing line both take their case from this value, so they can't disagree about the direction.
double HistoryTiles::exchangeDifference(const BillingSalesReturn& record) {
    return r2(record.netExchangeDifference());
}

// Takes the first eight code points rather than bytes, so a multi-byte character is not cut in
// half: "a1b2c3d4e5" becomes "A1B2C3D4".
std::string HistoryTiles::shortId(const std::string& id) {
    return toUpper(substrCodePoints(id, 0, 8));
}

// Names at most two products on each side and drops the rest without a mark. An exchange could
// read "Return: Tea 2, Bun 1 | Exchange: Milk 1". The result is empty for a plain return with no
// items, and callers rely on that to leave the line out.
std::string HistoryTiles::lineSummary(const BillingSalesReturn& record) {
    // A generic lambda, because returned and exchanged items are different types that share
    // `productName` and `quantity`.
    const auto firstTwo = [](const auto& lines) {
        std::string out;
        for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
            out += (i ? ", " : "") + _lineEntry(lines[i].productName, lines[i].quantity);
        }
        return out;
    };
    std::string summary;
    if (!record.items.empty()) {
        summary = "Return: " + firstTwo(record.items);
    }
    // The separator is added only after a return part, so an exchange without returned items
    // starts straight with "Exchange: ".
    if (record.isExchange()) {
        summary += (summary.empty() ? "" : " | ") + ("Exchange: " + firstTwo(record.exchangeItems));
    }
    return summary;
}

// A plain return is money going out, so its total gets a minus. For an exchange just the
// difference counts. A negative difference is negated before formatting, which puts the sign
// before the currency: -50 gives "-Rs 50.00", not "Rs -50.00".
std::string HistoryTiles::signedAmount(const BillingSalesReturn& record) {
    if (!record.isExchange()) {
        return "-Rs " + fixed(record.total, 2);
    }
    const double difference = exchangeDifference(record);
    if (difference > 0) {
        return "+Rs " + fixed(difference, 2);
    }
    if (difference < 0) {
        return "-Rs " + fixed(-difference, 2);
    }
    return "Rs 0.00";
}

// The status "unpaid" alone makes a bill a credit bill, and that one flag picks the icon, pill,
// colours, background and the Due part together. `due` is read for credit bills only, so its value
// doesn't matter for the others.
HistoryTileTexts HistoryTiles::billTile(const BillingBill& bill, const std::string& slotLabel,
                                        double due) {
    const bool credit = bill.status == "unpaid";
    const std::string payment = DashboardFormats::_billPaymentLabel(bill);
    HistoryTileTexts tile;
    tile.icon = credit ? "◧" : "▤";
    tile.title = "Bill #" + std::to_string(bill.billNumber) + " - " + slotLabel;
    tile.pill = credit ? std::string("CREDIT") : toUpper(payment);
    tile.pillColour = credit ? HistoryColours::credit : HistoryColours::bill;
    tile.subtitle = _dateTime(bill.createdAt) + " | Slot " + slotLabel + " (" +
                    std::to_string(bill.slotNumber) + ") | " + std::to_string(bill.items.size()) +
                    " lines | " + payment;
    if (bill.discountAmount > 0) {
        tile.subtitle += " | Disc Rs " + fixed(bill.discountAmount, 0);
    }
    if (bill.partyName && !bill.partyName->empty()) {
        tile.subtitle += " | " + *bill.partyName;
    }
    if (credit) {
        tile.subtitle += " | Due Rs " + fixed(due, 2);
    }
    // The tip is part of what the customer hands over: a total of 480 with a tip of 20 shows 500,
    // the same sum the details dialog calls "Payable".
    tile.amount = historyMoney(bill.waiterTip > 0 ? bill.total + bill.waiterTip : bill.total);
    tile.amountColour = tile.pillColour;
    tile.background =
        credit ? HistoryTileTexts::Background::credit : HistoryTileTexts::Background::surface;
    return tile;
}

// A transfer moves stock, not money, so `amount` stays empty and the quantity goes in the
// subtitle. The preview stops after three items, while the dialog from `gtcDetails` lists them
// all.
HistoryTileTexts HistoryTiles::gtcTile(const BillingGtcTransfer& transfer) {
    HistoryTileTexts tile;
    tile.icon = "⬇";
    tile.title = "GTC Transfer";
    tile.pill = "GTC";
    tile.pillColour = HistoryColours::gtc;
    tile.subtitle = _dateTime(transfer.date) + " | " + std::to_string(transfer.items.size()) +
                    " items | Qty " + formatStockQty(transfer.totalQuantity());
    for (std::size_t i = 0; i < transfer.items.size() && i < 3; ++i) {
        tile.extra +=
            (i ? ", " : "") + _lineEntry(transfer.items[i].productName, transfer.items[i].quantity);
    }
    tile.amountColour = HistoryColours::gtc;
    tile.background = HistoryTileTexts::Background::gtc;
    return tile;
}

HistoryTileTexts HistoryTiles::collectionTile(const BillingCollection& collection) {
    HistoryTileTexts tile;
    tile.icon = "₹";
    tile.title = "Collection Bill";
    tile.pill = "COLLECT";
    tile.pillColour = HistoryColours::collection;
    tile.subtitle = _dateTime(collection.date) + " | " + collection.borrowerName + " | " +
                    DashboardFormats::_collectionModeLabel(collection.paymentMode);
    tile.extra = collection.note;
    tile.amount = historyMoney(collection.amount);
    tile.amountColour = HistoryColours::collection;
    return tile;
}

// The item count of the exchange side appears only for an exchange. Both kinds sit on a dark
// background, so `onDark` is set for either. The amount is white for an exchange, whose sign can
// go both ways, and red for a plain return.
HistoryTileTexts HistoryTiles::salesReturnTile(const BillingSalesReturn& record) {
    const bool exchange = record.isExchange();
    HistoryTileTexts tile;
    tile.icon = "↩";
    tile.title = (exchange ? "Exchange for Bill #" : "Return for Bill #") +
                 std::to_string(record.originalBillNumber);
    tile.pill = exchange ? "EXCHANGE" : "RETURN";
    tile.pillColour = exchange ? HistoryColours::exchangeGreen : HistoryColours::returnRed;
    tile.subtitle =
        _dateTime(record.date) + " | Return " + std::to_string(record.items.size()) + " lines";
    if (exchange) {
        tile.subtitle += " | Exchange " + std::to_string(record.exchangeItems.size()) + " lines";
    }
    tile.subtitle += " | " + DashboardFormats::_salesReturnSettlementLabel(record);
    tile.extra = lineSummary(record);
    tile.amount = signedAmount(record);
    tile.amountColour = exchange ? 0xFFFFFF : HistoryColours::returnRed;
    tile.onDark = true;
    tile.background = exchange ? HistoryTileTexts::Background::exchange
                               : HistoryTileTexts::Background::plainReturn;
    return tile;
}

// The labels are built from the status and paid amounts saved in the log, not from the bill as it
// stands, so an old swap keeps its wording after later swaps.
std::string HistoryTiles::swapLogLine(const BillingPaymentSwapLog& log) {
    return DashboardFormats::_formatDateOnly(log.time) + " " +
           DashboardFormats::_formatTimeOnly(log.time) + " | " +
           DashboardFormats::_paymentLabelFor(log.oldStatus, log.oldCashPaid, log.oldUpiPaid) +
           " -> " +
           DashboardFormats::_paymentLabelFor(log.newStatus, log.newCashPaid, log.newUpiPaid);
}

// Lays out the bill in blocks: heading, items, money, payment, then any swaps. `due` matters only
// for an unpaid bill; a caller that has counted returns should pass it, since the fallback is
// worked out from the bill alone.
HistoryDetails HistoryTiles::billDetails(const BillingBill& bill, const std::string& slotLabel,
                                         std::optional<double> due) {
    HistoryDetails details;
    details.name = "billDetailsDialog";
    details.title = "Bill #" + std::to_string(bill.billNumber) + " - " + slotLabel;
    auto& lines = details.lines;
    lines.push_back(_text(_dateTime(bill.createdAt)));
    lines.push_back(_text("Slot: " + slotLabel + " (" + std::to_string(bill.slotNumber) + ")"));
    for (const BillingBillItem& item : bill.items) {
        Line row{Kind::row, item.productName + " x " + formatStockQty(item.quantity),
                 historyMoney(lineAmount(item.quantity, item.rate, item.allocatedGrossAmount)), "",
                 std::nullopt};
        if (const double discount = _lineDiscount(item); discount > 0) {
            row.left += " | Item discount Rs " + fixed(discount, 2);
        }
        // A single change says no more than the quantity already in the row, so the expression
        // needs at least two. The quantity is rounded to the nearest whole number for it: 2.6 is
        // passed as 3.
        if (item.quantityChanges.size() >= 2) {
            row.sub = DashboardFormats::_formatQuantityExpression(
                item.quantityChanges, static_cast<std::int64_t>(std::llround(item.quantity)));
        }
        lines.push_back(std::move(row));
    }
    lines.push_back(_divider());
    lines.push_back(_amountLine("Subtotal", bill.subtotal, false));
    // Once a line has its own discount, the two kinds are shown apart, and "Bill discount" appears
    // even when it is zero. Without line discounts the whole amount stands in one "Discount" line.
    // With no discount at all, neither form is added.
    const double itemDiscounts = bill.itemDiscountAmount();
    if (itemDiscounts > 0) {
        lines.push_back(_amountLine("Item discounts", itemDiscounts, true));
        lines.push_back(_amountLine("Bill discount", bill.billDiscountAmount(), true));
    } else if (bill.discountAmount > 0) {
        lines.push_back(_amountLine("Discount", bill.discountAmount, true));
    }
    if (bill.waiterTip > 0) {
        lines.push_back(_amountLine("Waiter tip", bill.waiterTip, false));
    }
    lines.push_back({Kind::total,
                     bill.waiterTip > 0 ? "Payable: Rs " + fixed(bill.total + bill.waiterTip, 2)
                                        : "Total: Rs " + fixed(bill.total, 2),
                     "", "", std::nullopt});
    lines.push_back(_text("Status: " + DashboardFormats::_billStatusLabel(bill.status)));
    if (_present(bill.partyName)) {
        lines.push_back(_text("Borrower: " + *bill.partyName));
    }
    lines.push_back(_text("Payment: " + DashboardFormats::_billPaymentLabel(bill)));
    // The Due line sits inside this check, so it appears on an unpaid bill once some cash or UPI
    // has been paid. A bill with both amounts at zero gets none of these lines.
    if (bill.cashPaid > 0 || bill.upiPaid > 0) {
        if (bill.cashPaid > 0) {
            lines.push_back(_text("Cash paid: " + historyMoney(bill.cashPaid)));
        }
        if (bill.upiPaid > 0) {
            lines.push_back(_text("UPI paid: " + historyMoney(bill.upiPaid)));
        }
        if (bill.status == "unpaid") {
            lines.push_back(
                _text("Due: " + historyMoney(due.value_or(billingBillDueAmount(bill)))));
        }
    }
    if (!bill.paymentSwapLogs.empty()) {
        lines.push_back(_divider());
        lines.push_back({Kind::heading, "Payment Swap Log", "", "", std::nullopt});
        for (const BillingPaymentSwapLog& log : bill.paymentSwapLogs) {
            lines.push_back(_text(swapLogLine(log)));
        }
    }
    details.shareText = buildBillShareText(bill, slotLabel);
    details.shareSubject = "Bill #" + std::to_string(bill.billNumber);
    return details;
}

HistoryDetails HistoryTiles::gtcDetails(const BillingGtcTransfer& transfer) {
    HistoryDetails details;
    details.name = "gtcTransferDetailsDialog";
    details.title = "GTC Transfer";
    auto& lines = details.lines;
    lines.push_back(_strong("GTC #" + transfer.id));
    lines.push_back(_text(_dateTime(transfer.date)));
    lines.push_back(_divider());
    for (const BillingGtcItem& item : transfer.items) {
        lines.push_back(
            {Kind::row, item.productName, formatStockQty(item.quantity), "", HistoryColours::gtc});
    }
    // The total row has an empty left side, which puts the quantity in the same right-hand column
    // as the item quantities above.
    lines.push_back(_divider());
    lines.push_back({Kind::row, "", "Total Qty: " + formatStockQty(transfer.totalQuantity()), "",
                     std::nullopt});
    return details;
}

HistoryDetails HistoryTiles::collectionDetails(const BillingCollection& collection) {
    HistoryDetails details;
    details.name = "collectionDetailsDialog";
    details.title = "Collection Bill";
    auto& lines = details.lines;
    lines.push_back(_text("Receipt: " + shortId(collection.id)));
    lines.push_back(_text("Date: " + _dateTime(collection.date)));
    lines.push_back(_text("Borrower: " + collection.borrowerName));
    lines.push_back(
        _text("Payment: " + DashboardFormats::_collectionModeLabel(collection.paymentMode)));
    lines.push_back({Kind::strong, "Amount: " + historyMoney(collection.amount), "", "",
                     HistoryColours::collection});
    if (!collection.note.empty()) {
        lines.push_back(_text("Note: " + collection.note));
    }
    return details;
}

// Returned items always come first. The exchange section, the exchange total and the closing
// difference are added under the same flag, so a plain return shows none of them.
HistoryDetails HistoryTiles::salesReturnDetails(const BillingSalesReturn& record) {
    const bool exchange = record.isExchange();
    HistoryDetails details;
    details.name = "salesReturnDetailsDialog";
    details.title = (exchange ? "Exchange Bill #" : "Return Bill #") +
                    std::to_string(record.originalBillNumber);
    auto& lines = details.lines;
    // The conditional yields a plain character pointer, so one operand has to be a `std::string`
    // for the joining to compile.
    lines.push_back(
        _strong((exchange ? "Exchange" : "Return") + std::string(" ID: ") + shortId(record.id)));
    lines.push_back(_text("Date: " + _dateTime(record.date)));
    lines.push_back(_text("Settlement: " + DashboardFormats::_salesReturnSettlementLabel(record)));
    if (_present(record.partyName)) {
        lines.push_back(_text("Borrower: " + *record.partyName));
    }
    lines.push_back(_divider());
    lines.push_back({Kind::heading, "Returned items", "", "", std::nullopt});
    for (const BillingSalesReturnItem& item : record.items) {
        lines.push_back(
            {Kind::row, item.productName + " x " + formatStockQty(item.quantity),
             historyMoney(lineAmount(item.quantity, item.rate, item.allocatedGrossAmount)), "",
             std::nullopt});
    }
    if (exchange) {
        lines.push_back(_divider());
        lines.push_back({Kind::heading, "Exchange items", "", "", std::nullopt});
        for (const BillingBillItem& item : record.exchangeItems) {
            lines.push_back(
                {Kind::row, item.productName + " x " + formatStockQty(item.quantity),
                 historyMoney(lineAmount(item.quantity, item.rate, item.allocatedGrossAmount)), "",
                 std::nullopt});
        }
    }
    lines.push_back(_divider());
    lines.push_back(_amountLine("Return subtotal", record.subtotal, false));
    // The discount given on the returned goods is taken off again: a subtotal of 200 with 20
    // reversed gives a return value of 180 when the record is consistent. The total is read from
    // the record, not computed here.
    if (record.discountAmount > 0) {
        lines.push_back(_amountLine("Discount reversed", record.discountAmount, true));
    }
    lines.push_back(
        {Kind::total,
         (exchange ? "Return value" : "Refund") + std::string(": ") + historyMoney(record.total),
         "", "", std::nullopt});
    if (exchange) {
        lines.push_back(_amountLine("Exchange total", record.exchangeTotal, false));
    }
    // A return on a credit bill may settle part of the due and refund the
    // rest: both parts are shown.
    const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(record);
    // The table order is the display order, and parts at zero are skipped. A settlement of 200
    // against the due and 100 in cash gives two lines. The first three amounts come from the
    // settlement, the received ones directly from the record.
    const std::pair<const char*, double> money[] = {{"Credit adjustment: ", settlement.dueSettled},
                                                    {"Cash refund: ", settlement.cashRefund},
                                                    {"UPI refund: ", settlement.upiRefund},
                                                    {"Cash received: ", record.cashReceived},
                                                    {"UPI received: ", record.upiReceived}};
    for (const auto& [label, amount] : money) {
        if (amount > 0) {
            lines.push_back(_text(label + historyMoney(amount)));
        }
    }
    // Exactly one of the three texts closes the money part, and a negative difference is shown as
    // a positive amount because the wording already gives its direction.
    if (exchange) {
        const double difference = exchangeDifference(record);
        lines.push_back(_strong(difference > 0   ? "Extra paid: " + historyMoney(difference)
                                : difference < 0 ? "Amount returned: " + historyMoney(-difference)
                                                 : std::string("Even exchange")));
    }
    if (!trim(record.note).empty()) {
        lines.push_back(_text("Note: " + record.note));
    }
    return details;
}

}  // namespace lumbrisk
