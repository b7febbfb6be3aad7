/*
 * Builds the content of the Logs page: which records fall in the date range, the cards and chips
 * that summarise them, and a screen for each kind of log. Data flows one way.
 * `LogsSelection::select` filters and sorts the lists once, and `count`, `chips` and
 * `LogScreens::screen` then read that selection. The screen builders don't filter again, so with
 * the same selection a card's count matches its screen's title. Each builder adds up its header
 * totals while turning records into tiles, then sets texts for the empty case.
 */
#include "history/core/logs_page.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "history/core/bills_history.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// These accents mark the kind of an entry, and some serve more than one kind: the red also marks
// deleted products and cancelled items that had reached the kitchen, and the orange also marks
// price changes.
constexpr std::uint32_t kSwapOrange = 0xE87922;
constexpr std::uint32_t kReturnRed = 0xD8452F;
constexpr std::uint32_t kSupplierBrown = 0xC45A1D;
constexpr std::uint32_t kChangeGreen = 0x2E7D32;
constexpr std::uint32_t kGtcPurple = 0x5E35B1;
constexpr std::uint32_t kImportBlue = 0x60A5FA;

// Newest first by `timeOf`; equal times keep no particular order.
template <typename Record, typename TimeOf>
std::vector<Record> _selectNewestFirst(const RecordList<Record>& records,
                                       const HistoryDateRange& range, TimeOf timeOf) {
    // Works for any record type, since `timeOf` says which field holds its time. The same function
    // is used for the filter and the sort, so a record can't be chosen by one time and ordered by
    // another.
    std::vector<Record> selected;
    for (const auto& record : records) {
        if (range.contains(timeOf(*record))) {
            selected.push_back(*record);
        }
    }
    // The comparison is strict, as the sort requires. Records with the same microsecond keep the
    // order they had in the source list.
    std::stable_sort(selected.begin(), selected.end(), [&](const Record& a, const Record& b) {
        return timeOf(a).micros() > timeOf(b).micros();
    });
    return selected;
}

// Adds up line quantities across whole records, for header lines and chips. Units are not looked
// at, so 2 packets and 3 bottles give 5. An empty list gives 0.
template <typename Record>
double _lineQuantity(const std::vector<Record>& records) {
    double sum = 0;
    for (const Record& record : records) {
        for (const auto& item : record.items) {
            sum += item.quantity;
        }
    }
    return sum;
}

template <typename Lines>
double _quantityOf(const Lines& lines) {
    double sum = 0;
    for (const auto& line : lines) {
        sum += line.quantity;
    }
    return sum;
}

// Used for the secondary sums, which are shown without decimals. Because each is rounded on its
// own, they need not add up exactly to a main amount printed with two decimals beside them.
std::string _whole(double amount) {
    return fixed(amount, 0);
}

std::string _logDateTime(const Timestamp& time) {
    return DashboardFormats::_formatDateTime(time);
}

// A note of blanks becomes an empty string, which `_addLine` then drops. The two work as a pair:
// pushing the result straight into `lines` would leave a blank line on the tile.
std::string _note(const std::string& note) {
    const std::string trimmed{trim(note)};
    return trimmed.empty() ? std::string() : "Note: " + trimmed;
}

void _addLine(LogEntryTexts& entry, std::string line) {
    if (!line.empty()) {
        entry.lines.push_back(std::move(line));
    }
}

// Sets the parts common to all log screens. The title number and the `empty` flag both come from
// `count`, so callers pass the number of records, not of tiles: a kitchen cancellation can produce
// two tiles.
LogScreenContent _frame(std::string name, const std::string& title, std::size_t count,
                        const std::string& rangeLabel) {
    LogScreenContent content;
    content.name = std::move(name);
    content.title = title + " (" + std::to_string(count) + ")";
    content.rangeLabel = rangeLabel;
    content.empty = count == 0;
    return content;
}

// Fills in the texts whether or not the screen is empty. The `empty` flag from `_frame` is what
// tells the two cases apart, so the builders need no branch for it.
void _emptyState(LogScreenContent& content, std::string icon, std::string title,
                 std::string message) {
    content.emptyIcon = std::move(icon);
    content.emptyTitle = std::move(title);
    content.emptyMessage = std::move(message);
}

}  // namespace

// Takes the lists as they are and returns a new selection, newest first in each kind. Swaps need
// their own loop because they are stored inside bills and have two dates that can match.
LogsSelection LogsSelection::select(const LogsPageLists& lists, const HistoryDateRange& range) {
    LogsSelection selection;
    for (const auto& shared : lists.bills) {
        const BillingBill& bill = *shared;
        const bool billInRange = range.contains(bill.createdAt);
        for (const BillingPaymentSwapLog& log : bill.paymentSwapLogs) {
            // A swap counts if either its bill or the swap itself falls in the range. A bill of 03
            // Mar swapped on 05 Mar is therefore found under both days. The test is made per swap,
            // so one bill can give several entries, or just some of its swaps.
            if (billInRange || range.contains(log.time)) {
                selection.swaps.push_back({bill, log});
            }
        }
    }
    // Sorted by the time of the swap, not of the bill, so an old bill corrected today comes before
    // a new bill corrected yesterday.
    std::stable_sort(selection.swaps.begin(), selection.swaps.end(),
                     [](const BillSwapLogEntry& a, const BillSwapLogEntry& b) {
                         return a.log.time.micros() > b.log.time.micros();
                     });
    // The written return type hands back a reference to the record's field. With a plain `auto`
    // return, the sort would copy a timestamp at each comparison. Returns and transfers keep their
    // time in `date`, the two log types in `time`.
    const auto byDate = [](const auto& record) -> const Timestamp& { return record.date; };
    const auto byTime = [](const auto& record) -> const Timestamp& { return record.time; };
    selection.salesReturns = _selectNewestFirst(lists.salesReturns, range, byDate);
    selection.purchaseReturns = _selectNewestFirst(lists.purchaseReturns, range, byDate);
    selection.productLogs = _selectNewestFirst(lists.productLogs, range, byTime);
    selection.kotCancelLogs = _selectNewestFirst(lists.kotCancelLogs, range, byTime);
    selection.gtcTransfers = _selectNewestFirst(lists.gtcTransfers, range, byDate);
    return selection;
}

// The switch has no default, which lets a compiler warn when a new `LogKind` is added without a
// case. The 0 after it is reached only by a value outside the listed kinds.
std::size_t LogsSelection::count(LogKind kind) const {
    switch (kind) {
        case LogKind::billSwap:
            return swaps.size();
        case LogKind::salesReturn:
            return salesReturns.size();
        case LogKind::purchaseReturn:
            return purchaseReturns.size();
        case LogKind::product:
            return productLogs.size();
        case LogKind::kotCancel:
            return kotCancelLogs.size();
        case LogKind::gtc:
            return gtcTransfers.size();
    }
    return 0;
}

// The first six chips are plain counts and are there even at zero. The two return sums appear only
// when such returns exist, while the KOT and GTC sums always follow. The list thus has eight to
// ten chips, and a caller can't rely on a fixed position after the sixth.
std::vector<std::string> LogsSelection::chips() const {
    std::vector<std::string> chips{
        std::to_string(swaps.size()) + " swap logs",
        std::to_string(salesReturns.size()) + " return logs",
        std::to_string(purchaseReturns.size()) + " supplier return logs",
        std::to_string(productLogs.size()) + " change logs",
        std::to_string(gtcTransfers.size()) + " GTC logs",
        std::to_string(kotCancelLogs.size()) + " KOT cancel logs",
    };
    if (!salesReturns.empty()) {
        double amount = 0;
        for (const BillingSalesReturn& record : salesReturns) {
            // Adds the value of the returned goods. For an exchange this is the return side alone,
            // not the difference the customer paid or got back.
            amount += record.total;
        }
        chips.push_back("Return Qty " + formatStockQty(_lineQuantity(salesReturns)) + " | Rs " +
                        _whole(amount));
    }
    if (!purchaseReturns.empty()) {
        double amount = 0;
        for (const BillingPurchaseReturn& record : purchaseReturns) {
            amount += record.total();
        }
        chips.push_back("Supplier Return Qty " + formatStockQty(_lineQuantity(purchaseReturns)) +
                        " | Rs " + _whole(amount));
    }
    // Kitchen quantities are whole numbers and are summed as integers, apart from the stock
    // quantities, which are doubles and need `formatStockQty`.
    std::int64_t made = 0;
    std::int64_t notMade = 0;
    for (const BillingKotCancelLog& log : kotCancelLogs) {
        made += log.generatedQuantity;
        notMade += log.notGeneratedQuantity;
    }
    chips.push_back("KOT made " + std::to_string(made) + " / not made " + std::to_string(notMade));
    double gtcQuantity = 0;
    for (const BillingGtcTransfer& transfer : gtcTransfers) {
        gtcQuantity += transfer.totalQuantity();
    }
    chips.push_back("GTC Qty " + formatStockQty(gtcQuantity));
    return chips;
}

GuideInfo LogsPageTexts::pageGuide() {
    return {"Logs Guide",
            "This screen stores audit trails for important billing changes.",
            {"Bill swap logs show corrected payment type changes.",
             "Sales return logs show returned stock items and refund mode.",
             "Purchase return logs show stock sent back to suppliers.",
             "Product logs show product/security changes.",
             "Kitchen logs show KOT generated and not-generated item cancellations."}};
}

std::string LogsPageTexts::countText(std::size_t count) {
    return std::to_string(count) + " logs";
}

// The values are positional: object name, title, description, icon, accent, guide. `rangeLabel` is
// placed inside a sentence after "in", so it should be a phrase that reads on from there, without
// a full stop of its own.
LogCardTexts LogsPageTexts::card(LogKind kind, const std::string& rangeLabel) {
    switch (kind) {
        case LogKind::billSwap:
            return {"billSwapLogCard",
                    "Bill Swap Log",
                    "Payment type corrections made in " + rangeLabel + " only.",
                    "⇄",
                    kSwapOrange,
                    {"Bill Swap Log",
                     "Shows saved bill payment corrections like Cash to UPI or Credit to Paid.",
                     {"Every swap keeps old and new payment values.",
                      "Use this to audit staff corrections."}}};
        case LogKind::salesReturn:
            return {"salesReturnLogCard",
                    "Sales Return Log",
                    "Returned stock items and refund modes recorded in " + rangeLabel + ".",
                    "↩",
                    kReturnRed,
                    {"Sales Return Log",
                     "Shows stock items returned from saved bills with refund details.",
                     {"Only stock-returnable bill items can be returned.",
                      "Each log shows item quantities, refund mode and refund amount.",
                      "Use this to audit stock coming back to counter stock."}}};
        case LogKind::purchaseReturn:
            return {"purchaseReturnLogCard",
                    "Purchase Return Log",
                    "Supplier stock returns and refund modes recorded in " + rangeLabel + ".",
                    "↶",
                    kSupplierBrown,
                    {"Purchase Return Log",
                     "Shows stock returned to suppliers with refund or due adjustment details.",
                     {"Each return reduces stock from the original purchase location.",
                      "Due adjustment returns reduce supplier payable balance.",
                      "Cash or UPI refund returns are visible in accounting reports."}}};
        case LogKind::product:
            return {"productLogCard",
                    "Product & Security Log",
                    "Product edits, imports and security changes in " + rangeLabel + ".",
                    "▣",
                    kChangeGreen,
                    {"Product Change Log",
                     "Shows products added, edited, deleted, imported, preset changes and security "
                     "resets.",
                     {"Useful for checking price and stock-setting changes.",
                      "Helps detect accidental product edits."}}};
        case LogKind::kotCancel:
            return {"kotCancelLogCard",
                    "Kitchen KOT Cancel Log",
                    "Kitchen cancellations in " + rangeLabel +
                        ", split by KOT generated and not generated.",
                    "✗",
                    kReturnRed,
                    {"Kitchen KOT Cancel Log",
                     "Shows Kitchen KOT items reduced or removed from active bills.",
                     {"Generated KOT items were already sent to kitchen.",
                      "Not generated KOT items were removed before KOT print.",
                      "This helps detect kitchen/bar item manipulation."}}};
        case LogKind::gtc:
            return {"gtcLogCard",
                    "GTC Transfer Log",
                    "Godown to counter transfers made in " + rangeLabel + " only.",
                    "⤓",
                    kGtcPurple,
                    {"GTC Transfer Log",
                     "Shows godown to counter stock transfer records.",
                     {"Use it to audit stock moved from godown to counter.",
                      "GTC also appears in Bills with clear GTC color and name."}}};
    }
    return {};
}

// Picks the builder and passes it the matching list. Slot names go only to the swap and kitchen
// screens, whose records carry a slot number. A value outside the listed kinds gives blank
// content.
LogScreenContent LogScreens::screen(LogKind kind, const LogsSelection& selection,
                                    const SlotNames& slotNames, const std::string& rangeLabel) {
    switch (kind) {
        case LogKind::billSwap:
            return billSwap(selection.swaps, slotNames, rangeLabel);
        case LogKind::salesReturn:
            return salesReturns(selection.salesReturns, rangeLabel);
        case LogKind::purchaseReturn:
            return purchaseReturns(selection.purchaseReturns, rangeLabel);
        case LogKind::product:
            return productLogs(selection.productLogs, rangeLabel);
        case LogKind::kotCancel:
            return kotCancels(selection.kotCancelLogs, slotNames, rangeLabel);
        case LogKind::gtc:
            return gtcTransfers(selection.gtcTransfers, rangeLabel);
    }
    return {};
}

// --- Bill swap log ---------------------------------------------------------

LogEntryTexts LogScreens::billSwapTile(const BillSwapLogEntry& entry, const SlotNames& slotNames) {
    // One tile stands for one swap, so a bill swapped twice appears twice, with the same title and
    // amount but different payment lines.
    const BillingBill& bill = entry.bill;
    const BillingPaymentSwapLog& log = entry.log;
    LogEntryTexts tile;
    tile.icon = "⇄";
    tile.accent = kSwapOrange;
    tile.title = "Bill #" + std::to_string(bill.billNumber) + " swapped";
    // This is the bill total as it stands now, without the waiter tip.
    tile.amount = historyMoney(bill.total);
    // The line starts with the moment of the swap and ends with the day of the bill. Both are
    // needed because `select` may have matched either one: a swap made on 05 Mar can belong to a
    // bill of 03 Mar.
    tile.lines = {
        _logDateTime(log.time) + " | " + SlotLayout::_slotRecordLabel(bill.slotNumber, slotNames) +
            " | Bill date " + DashboardFormats::_formatDateOnly(bill.createdAt),
        DashboardFormats::_paymentLabelFor(log.oldStatus, log.oldCashPaid, log.oldUpiPaid) +
            " -> " +
            DashboardFormats::_paymentLabelFor(log.newStatus, log.newCashPaid, log.newUpiPaid)};
    // The bill as it is now, its due worked out by the dialog.
    tile.details = HistoryTiles::billDetails(
        bill, SlotLayout::_slotLabelFor(bill.slotNumber, slotNames), std::nullopt);
    return tile;
}

LogScreenContent LogScreens::billSwap(const std::vector<BillSwapLogEntry>& entries,
                                      const SlotNames& slotNames, const std::string& rangeLabel) {
    LogScreenContent content =
        _frame("billSwapLogScreen", "Bill Swap Log", entries.size(), rangeLabel);
    content.headerLines = {"Bill Swap Log",
                           std::to_string(entries.size()) + " payment swap records"};
    _emptyState(content, "⇄", "No bill swap logs",
                "When a saved bill payment type is swapped, the record will appear here.");
    // The screen has a single group without a title. Tiles follow the order of `entries`, which
    // `select` has already sorted.
    LogEntryGroup group;
    for (const BillSwapLogEntry& entry : entries) {
        group.entries.push_back(billSwapTile(entry, slotNames));
    }
    content.groups.push_back(std::move(group));
    return content;
}

// --- Sales return log ------------------------------------------------------

LogEntryTexts LogScreens::salesReturnTile(const BillingSalesReturn& record) {
    // The first line is always present. The item summary and the note go through `_addLine`, so a
    // record without them gives a shorter tile. Amount, summary and dialog come from
    // `HistoryTiles`, which keeps this log in step with the merged history.
    LogEntryTexts tile;
    tile.icon = "↩";
    tile.accent = kReturnRed;
    tile.title = "Bill #" + std::to_string(record.originalBillNumber) +
                 (record.isExchange() ? " exchanged" : " returned");
    // Signed from the shop's side: a plain return is always negative, while an exchange is
    // positive when the customer paid extra.
    tile.amount = HistoryTiles::signedAmount(record);
    std::string line = _logDateTime(record.date) + " | Return " +
                       std::to_string(record.items.size()) + " lines | Qty " +
                       formatStockQty(_quantityOf(record.items));
    if (record.isExchange()) {
        line += " | Exchange " + std::to_string(record.exchangeItems.size()) + " lines";
    }
    line += " | " + DashboardFormats::_salesReturnSettlementLabel(record);
    tile.lines.push_back(std::move(line));
    _addLine(tile, HistoryTiles::lineSummary(record));
    _addLine(tile, _note(record.note));
    tile.details = HistoryTiles::salesReturnDetails(record);
    return tile;
}

// The header adds up each record's full return value, whereas an exchange tile shows its
// difference. If goods worth 100 are exchanged and the customer pays 50 more, the tile says "+Rs
// 50.00" and the header total grows by 100, so the tiles don't sum to the header.
LogScreenContent LogScreens::salesReturns(const std::vector<BillingSalesReturn>& returns,
                                          const std::string& rangeLabel) {
    LogScreenContent content =
        _frame("salesReturnLogScreen", "Sales Return Log", returns.size(), rangeLabel);
    double amount = 0, cashRefund = 0, upiRefund = 0, cashReceived = 0, upiReceived = 0;
    double creditAdjusted = 0;
    LogEntryGroup group;
    for (const BillingSalesReturn& record : returns) {
        amount += record.total;
        // Refunds and the credit adjustment come from the computed settlement, because a return on
        // a credit bill may be split between them. Money received is stored on the record and is
        // added directly.
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(record);
        cashRefund += settlement.cashRefund;
        upiRefund += settlement.upiRefund;
        cashReceived += record.cashReceived;
        upiReceived += record.upiReceived;
        creditAdjusted += settlement.dueSettled;
        group.entries.push_back(salesReturnTile(record));
    }
    content.headerLines = {std::to_string(returns.size()) + " return records | Qty " +
                               formatStockQty(_lineQuantity(returns)),
                           "Return Rs " + fixed(amount, 2) + " | Refund Cash " +
                               _whole(cashRefund) + " | Refund UPI " + _whole(upiRefund) +
                               " | Received Cash " + _whole(cashReceived) + " | Received UPI " +
                               _whole(upiReceived) + " | Credit adjusted " +
                               _whole(creditAdjusted)};
    // The group is moved, not copied, so it must not be used after this. All tiles have to be in
    // place by then.
    content.groups.push_back(std::move(group));
    _emptyState(content, "↩", "No sales return logs",
                "Returned stock items for the selected date range will appear here.");
    return content;
}

// --- Purchase return log ---------------------------------------------------

LogEntryTexts LogScreens::purchaseReturnTile(const BillingPurchaseReturn& record) {
    LogEntryTexts tile;
    tile.icon = "↶";
    tile.accent = kSupplierBrown;
    // Without an invoice number the title falls back to the supplier's name followed by "return";
    // with number 42 it ends in "Inv 42". Only a truly empty number counts as missing here, not
    // one of blanks.
    tile.title = record.originalInvoiceNumber.empty()
                     ? record.supplierName + " return"
                     : record.supplierName + " Inv " + record.originalInvoiceNumber;
    tile.amount = "-Rs " + fixed(record.total(), 2);
    tile.lines.push_back(_logDateTime(record.date) + " | " + std::to_string(record.items.size()) +
                         " lines | Qty " + formatStockQty(_quantityOf(record.items)) + " | " +
                         DashboardFormats::_purchaseReturnRefundLabel(record));
    // Previews at most three items, and further ones are left out without a mark. The first line
    // still gives the full line count and quantity, and the dialog lists every item. A record with
    // no items leaves this string empty, and `_addLine` skips it.
    std::string firstThree;
    for (std::size_t i = 0; i < record.items.size() && i < 3; ++i) {
        firstThree += (i ? ", " : "") + record.items[i].productName + " " +
                      formatStockQty(record.items[i].quantity);
    }
    _addLine(tile, std::move(firstThree));
    _addLine(tile, _note(record.note));
    tile.details = purchaseReturnDetails(record);
    return tile;
}

// Lists what went back to the supplier, what it was worth and how it was settled. Total, goods and
// tax come from the record's own methods, so the dialog repeats no arithmetic that could drift
// from the tile or the header.
HistoryDetails LogScreens::purchaseReturnDetails(const BillingPurchaseReturn& record) {
    using Kind = HistoryDetailLine::Kind;
    // Shortens the many two-string lines below. `right` defaults to empty for the kinds that use
    // the left side alone, and no line here has a sub line or a colour of its own.
    const auto line = [](Kind kind, std::string left, std::string right = {}) {
        return HistoryDetailLine{kind, std::move(left), std::move(right), "", std::nullopt};
    };
    HistoryDetails details;
    details.name = "purchaseReturnDetailsDialog";
    details.title = "Purchase Return";
    auto& lines = details.lines;
    lines.push_back(line(Kind::strong, "Return ID: " + HistoryTiles::shortId(record.id)));
    lines.push_back(line(Kind::text, "Date: " + _logDateTime(record.date)));
    lines.push_back(line(Kind::text, "Supplier: " + record.supplierName));
    lines.push_back(line(Kind::text, "Original invoice: " + (record.originalInvoiceNumber.empty()
                                                                 ? std::string("No invoice")
                                                                 : record.originalInvoiceNumber)));
    lines.push_back(
        line(Kind::text, "Mode: " + DashboardFormats::_purchaseReturnRefundLabel(record)));
    lines.push_back(
        line(Kind::text, "Stock: " + DashboardFormats::_stockLocationLabel(record.stockLocation)));
    lines.push_back(line(Kind::divider, ""));
    for (const BillingPurchaseReturnItem& item : record.items) {
        lines.push_back(line(
            Kind::row, item.productName + " x " + formatStockQty(item.quantity) + " " + item.unit,
            historyMoney(item.total())));
    }
    lines.push_back(line(Kind::divider, ""));
    lines.push_back(line(Kind::amount, "Goods", historyMoney(record.inventoryCost())));
    // The tax line is left out at zero, and the goods line then stands alone above the total.
    if (record.inputTaxAmount() > 0) {
        lines.push_back(
            line(Kind::amount, "Input tax reversed", historyMoney(record.inputTaxAmount())));
    }
    lines.push_back(line(Kind::total, "Return: " + historyMoney(record.total())));
    if (record.cashRefund > 0) {
        lines.push_back(line(Kind::text, "Cash refund: " + historyMoney(record.cashRefund)));
    }
    if (record.upiRefund > 0) {
        lines.push_back(line(Kind::text, "UPI refund: " + historyMoney(record.upiRefund)));
    }
    // A due adjustment has no amount field read here: the mode alone says that the whole total
    // went against the supplier's due. `purchaseReturns` applies the same rule to its header sum,
    // so the two must change together.
    if (record.refundMode == "credit_adjustment") {
        lines.push_back(line(Kind::text, "Supplier due adjusted: " + historyMoney(record.total())));
    }
    if (!trim(record.note).empty()) {
        lines.push_back(line(Kind::text, "Note: " + record.note));
    }
    return details;
}

// Cash and UPI are summed from each record, and the due adjustment takes the full total of records
// in that mode. With a 300 cash refund and a 200 due adjustment, the header shows 500 returned,
// cash 300 and due adjusted 200.
LogScreenContent LogScreens::purchaseReturns(const std::vector<BillingPurchaseReturn>& returns,
                                             const std::string& rangeLabel) {
    LogScreenContent content =
        _frame("purchaseReturnLogScreen", "Purchase Return Log", returns.size(), rangeLabel);
    double amount = 0, cash = 0, upi = 0, dueAdjusted = 0;
    LogEntryGroup group;
    for (const BillingPurchaseReturn& record : returns) {
        const double total = record.total();
        amount += total;
        cash += record.cashRefund;
        upi += record.upiRefund;
        if (record.refundMode == "credit_adjustment") {
            dueAdjusted += total;
        }
        group.entries.push_back(purchaseReturnTile(record));
    }
    content.headerLines = {std::to_string(returns.size()) + " supplier return records | Qty " +
                               formatStockQty(_lineQuantity(returns)),
                           "Returned Rs " + fixed(amount, 2) + " | Cash " + _whole(cash) +
                               " | UPI " + _whole(upi) + " | Due adjusted " + _whole(dueAdjusted)};
    content.groups.push_back(std::move(group));
    _emptyState(content, "↶", "No purchase return logs",
                "Supplier stock returns for the selected date range will appear here.");
    return content;
}

// --- Product and security log ----------------------------------------------

std::string LogScreens::productLogLabel(const std::string& action) {
    // Actions are matched exactly, including case. Whatever matches none of them reads "Added", so
    // a new action needs its own line here, and one in `productLogTile` if it is to have its own
    // icon.
    if (action == "opening_stock")
        return "Opening stock approved";
    if (action == "deleted")
        return "Deleted";
    if (action == "party_deleted")
        return "Party deleted";
    if (action == "price_changed")
        return "Price changed";
    if (action == "preset_changed")
        return "Preset changed";
    if (action == "imported")
        return "Imported";
    if (action == "security_changed")
        return "Security changed";
    if (action == "edited")
        return "Edited";
    return "Added";
}

// The usual form is label plus name: "edited" with the name Tea gives "Edited Tea", and a blank
// name gives "Edited product". Two actions leave this pattern, and both are tested first because
// the generic forms below would otherwise catch them.
std::string LogScreens::productLogTitle(const BillingProductLog& log) {
    const std::string label = productLogLabel(log.action);
    const bool blankName = trim(log.productName).empty();
    // For a security change the name field serves as the whole title, with no label in front. The
    // label is used only when that field is blank.
    if (log.action == "security_changed") {
        return blankName ? label : log.productName;
    }
    // The name is ignored even when present, so the title is always "Preset changed".
    if (log.action == "preset_changed") {
        return label;
    }
    if (blankName) {
        // A deleted party always has a name; the label alone stands if not.
        return log.action == "party_deleted" ? label : label + " product";
    }
    return label + " " + log.productName;
}

// Picks the icon and accent from the action, then takes the title from `productLogTitle`. The
// final branch also takes "opening_stock", which gets the icon of an added product although its
// title says "Opening stock approved". No `details` are set, so these tiles carry no dialog
// content.
LogEntryTexts LogScreens::productLogTile(const BillingProductLog& log) {
    LogEntryTexts tile;
    const std::string& action = log.action;
    if (action == "deleted" || action == "party_deleted") {
        tile.icon = "🗑";
        tile.accent = kReturnRed;
    } else if (action == "price_changed") {
        tile.icon = "₹";
        tile.accent = kSwapOrange;
    } else if (action == "preset_changed") {
        tile.icon = "☰";
        tile.accent = kChangeGreen;
    } else if (action == "imported") {
        tile.icon = "⇪";
        tile.accent = kImportBlue;
    } else if (action == "security_changed") {
        tile.icon = "⛨";
        tile.accent = 0;
    } else if (action == "edited") {
        tile.icon = "✎";
        tile.accent = kChangeGreen;
    } else {
        tile.icon = "⊞";
        tile.accent = kChangeGreen;
    }
    tile.title = productLogTitle(log);
    tile.lines.push_back(_logDateTime(log.time));
    // Shown as stored, blanks included, unless there is nothing but blanks.
    if (!trim(log.details).empty()) {
        tile.lines.push_back(log.details);
    }
    return tile;
}

// Product logs have no quantity or money to add up, so the header is a single count line and the
// loop builds nothing but tiles.
LogScreenContent LogScreens::productLogs(const std::vector<BillingProductLog>& logs,
                                         const std::string& rangeLabel) {
    LogScreenContent content =
        _frame("productLogScreen", "Product & Security Log", logs.size(), rangeLabel);
    content.headerLines = {std::to_string(logs.size()) + " change records"};
    LogEntryGroup group;
    for (const BillingProductLog& log : logs) {
        group.entries.push_back(productLogTile(log));
    }
    content.groups.push_back(std::move(group));
    _emptyState(content, "▣", "No change logs",
                "Product additions, edits, price changes, deletions and security resets for the "
                "selected range will appear here.");
    return content;
}

// --- Kitchen KOT cancel log ------------------------------------------------

LogEntryTexts LogScreens::kotCancelTile(const BillingKotCancelLog& log, std::int64_t quantity,
                                        const std::string& groupTitle, std::uint32_t accent,
                                        const SlotNames& slotNames) {
    // `quantity` is the share that belongs to the tile's group, not the whole cancellation, and
    // the caller passes the matching title and accent. The bill quantities in the second line
    // describe the whole change, so they are the same on both tiles of a split cancellation.
    LogEntryTexts tile;
    tile.icon = "✗";
    tile.accent = accent;
    tile.title = log.productName + " cancelled";
    tile.amount = "-" + std::to_string(quantity) + " " + log.unit;
    tile.pill = groupTitle;
    tile.lines = {_logDateTime(log.time) + " | " +
                      SlotLayout::_slotRecordLabel(log.slotNumber, slotNames) + " | " +
                      log.kotType + " KOT",
                  "Bill quantity " + std::to_string(log.previousQuantity) + " -> " +
                      std::to_string(log.newQuantity)};
    return tile;
}

// Sorts cancellations into items already sent to the kitchen and items not yet sent. One log may
// belong to both groups. If a bill goes from 5 to 2, with 2 of the cancelled items sent and 1 not,
// the first group gets a "-2" tile and the second a "-1" tile.
LogScreenContent LogScreens::kotCancels(const std::vector<BillingKotCancelLog>& logs,
                                        const SlotNames& slotNames, const std::string& rangeLabel) {
    LogScreenContent content =
        _frame("kotCancelLogScreen", "Kitchen KOT Cancel Log", logs.size(), rangeLabel);
    // The empty third value is the badge, filled in after the loop when the counts are known. The
    // empty list is for the tiles. The last two texts are the group's own empty message, needed
    // when only the other group has entries.
    LogEntryGroup generated{"KOT generated items",
                            "These cancelled items had already been sent to Kitchen KOT.",
                            "",
                            "🍽",
                            kReturnRed,
                            {},
                            "No generated KOT cancellations",
                            "No already-generated Kitchen KOT items were cancelled in this range."};
    LogEntryGroup notGenerated{"KOT not generated items",
                               "These items were removed before Kitchen KOT was generated.",
                               "",
                               "⏳",
                               kSwapOrange,
                               {},
                               "No non-generated KOT cancellations",
                               "No pending Kitchen KOT items were cancelled in this range."};
    std::int64_t total = 0, made = 0, notMade = 0;
    for (const BillingKotCancelLog& log : logs) {
        total += log.quantity;
        // The two tests are independent, not an either-or, because a split cancellation has to
        // pass both. A share below 1 adds no tile and nothing to the group's sum.
        if (log.generatedQuantity >= 1) {
            made += log.generatedQuantity;
            generated.entries.push_back(
                kotCancelTile(log, log.generatedQuantity, generated.title, kReturnRed, slotNames));
        }
        if (log.notGeneratedQuantity >= 1) {
            notMade += log.notGeneratedQuantity;
            notGenerated.entries.push_back(kotCancelTile(
                log, log.notGeneratedQuantity, notGenerated.title, kSwapOrange, slotNames));
        }
    }
    // Counts tiles first, then units: the 5 to 2 example alone gives "1 | Qty 2" here and "1 | Qty
    // 1" for the other group. This must come before the groups are moved into `content`.
    generated.badge = std::to_string(generated.entries.size()) + " | Qty " + std::to_string(made);
    notGenerated.badge =
        std::to_string(notGenerated.entries.size()) + " | Qty " + std::to_string(notMade);
    // The first quantity is summed from each log's own `quantity` field, not from the two shares.
    // It equals their sum as long as each log's shares add up to that field.
    content.headerLines = {
        std::to_string(logs.size()) + " cancel records | Qty " + std::to_string(total),
        "KOT generated qty " + std::to_string(made) + " | KOT not generated qty " +
            std::to_string(notMade)};
    // Both groups are added even when one has no tiles, so the split stays visible and the group's
    // own message can explain the gap.
    content.groups.push_back(std::move(generated));
    content.groups.push_back(std::move(notGenerated));
    _emptyState(content, "✗", "No kitchen KOT cancel logs",
                "When a Kitchen KOT item is reduced or removed from an active bill, it will appear "
                "here.");
    return content;
}

// --- GTC log ---------------------------------------------------------------

LogEntryTexts LogScreens::gtcTile(const BillingGtcTransfer& transfer) {
    // Every item gets a row on the tile itself, without the limit of three used in the history
    // list. No dialog content is set. The first line has the day without a time, unlike the tiles
    // of the other logs.
    LogEntryTexts tile;
    tile.icon = "⇄";
    tile.accent = kGtcPurple;
    tile.title = "GTC #" + transfer.id;
    tile.lines.push_back(DashboardFormats::_formatDateOnly(transfer.date) + " | " +
                         std::to_string(transfer.items.size()) + " items | " +
                         formatStockQty(transfer.totalQuantity()) + " qty");
    for (const BillingGtcItem& item : transfer.items) {
        tile.rows.emplace_back(item.productName, formatStockQty(item.quantity));
    }
    return tile;
}

// The header quantity adds up each transfer's own total, the same figure its tile prints, so
// header and tiles come from one source. With no transfers the header still reads "0 GTC
// transfers", and the empty texts are there to be shown instead of tiles.
LogScreenContent LogScreens::gtcTransfers(const std::vector<BillingGtcTransfer>& transfers,
                                          const std::string& rangeLabel) {
    LogScreenContent content = _frame("gtcLogScreen", "GTC Log", transfers.size(), rangeLabel);
    double quantity = 0;
    LogEntryGroup group;
    for (const BillingGtcTransfer& transfer : transfers) {
        quantity += transfer.totalQuantity();
        group.entries.push_back(gtcTile(transfer));
    }
    content.headerLines = {std::to_string(transfers.size()) + " GTC transfers | Qty " +
                           formatStockQty(quantity)};
    content.groups.push_back(std::move(group));
    _emptyState(content, "⤓", "No GTC logs",
                "Saved GTC transfers for the selected date range will appear here.");
    return content;
}

}  // namespace lumbrisk
