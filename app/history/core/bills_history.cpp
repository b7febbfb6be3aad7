/*
 * Turns the stored bills, returns, stock transfers and collections into the page state for a date
 * range and a search text. setLists prepares one row per bill with its time and amounts. build
 * then filters the rows, has BillsFigures sum what is left and merges the kinds into one
 * newest-first list. Rows, entries and filtered lists hold bare pointers to records, so those
 * records must stay alive as long as the pointers are used. Search texts and slot labels are
 * cached on first use, even by const methods, and setLists decides which of them survive.
 */
#include "history/core/bills_history.h"

#include <algorithm>
#include <unordered_set>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/sales_adjustment_rules.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// Lower case without ICU for the common all-ASCII name; the same result.
std::string _lower(std::string_view text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there, pass the
    // test and be taken for ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        return toLower(text);
    }
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool _contains(std::string_view text, std::string_view query) {
    return text.find(query) != std::string_view::npos;
}

// Keeps the list's order and drops empty records. The range is half open: a record dated exactly
// at `from` is in, one dated exactly at `end` is out, so two ranges that meet share no record.
template <typename Record>
std::vector<const Record*> _datedInRange(const RecordList<Record>& list,
                                         const HistoryDateRange& range) {
    const Timestamp from = range._effectiveFrom();
    const Timestamp end = range.end();
    std::vector<const Record*> out;
    for (const auto& record : list) {
        if (record && record->date >= from && record->date < end) {
            out.push_back(record.get());
        }
    }
    return out;
}

// Newest first, sorting small keys rather than the entries themselves; the
// usual newest-first bill list is already in order and costs one pass.
void _sortNewestFirst(std::vector<BillingHistoryEntry>& entries) {
    // Strictly newer, as a sort needs. Entries of equal time pass the sorted check and keep their
    // order.
    const auto newer = [](const BillingHistoryEntry& a, const BillingHistoryEntry& b) {
        return a.time > b.time;
    };
    if (std::is_sorted(entries.begin(), entries.end(), newer)) {
        return;
    }
    // Each key is a time and the entry's old place. Times 5, 9, 5 give (5,0), (9,1), (5,2) and
    // sort to places 1, 0, 2, since the stable sort leaves equal times in their old order.
    std::vector<std::pair<std::int64_t, std::uint32_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys.emplace_back(entries[i].time.micros(), static_cast<std::uint32_t>(i));
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BillingHistoryEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) {
        sorted.push_back(std::move(entries[key.second]));
    }
    entries = std::move(sorted);
}

// Appends the name trimmed and in lower case; an all-ASCII name (the usual
// one) without building temporary strings.
void _appendSearchName(std::string& text, std::string_view name) {
    // Both paths must treat a name as searchQuery treats the typed text, or a name would not be
    // found in its own bill.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        text += _lower(trim(name));
        return;
    }
    // The ASCII white space of the text kit's trim.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // For "  Tea Cup " these end at 2 and 9, and "tea cup" is added. In a name of white space
    // alone they meet, so nothing is added.
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && space(name[first])) {
        ++first;
    }
    while (last > first && space(name[last - 1])) {
        --last;
    }
    for (std::size_t i = first; i < last; ++i) {
        const char c = name[i];
        text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

std::string _count(std::size_t n) {
    return std::to_string(n);
}

}  // namespace

std::string historyMoney(double amount) {
    return "Rs " + fixed(amount, 2);
}

// Takes the address of the bill, so the argument must be a record that outlives the entry. The
// three makers below work alike: each sets `kind` together with its one pointer and leaves the
// others null.
BillingHistoryEntry BillingHistoryEntry::ofBill(const BillingBill& bill) {
    BillingHistoryEntry entry;
    entry.kind = Kind::bill;
    entry.bill = &bill;
    entry.time = bill.createdAt;
    return entry;
}

BillingHistoryEntry BillingHistoryEntry::ofGtc(const BillingGtcTransfer& transfer) {
    BillingHistoryEntry entry;
    entry.kind = Kind::gtc;
    entry.gtc = &transfer;
    entry.time = transfer.date;
    return entry;
}

BillingHistoryEntry BillingHistoryEntry::ofCollection(const BillingCollection& collection) {
    BillingHistoryEntry entry;
    entry.kind = Kind::collection;
    entry.collection = &collection;
    entry.time = collection.date;
    return entry;
}

BillingHistoryEntry BillingHistoryEntry::ofSalesReturn(const BillingSalesReturn& record) {
    BillingHistoryEntry entry;
    entry.kind = Kind::salesReturn;
    entry.salesReturn = &record;
    entry.time = record.date;
    return entry;
}

void BillsHistory::setLists(BillsHistoryLists lists) {
    // A label depends on the slot and the names alone, so new bills leave the cached labels good.
    // The comparison has to come before `_lists` is replaced.
    if (!(lists.slotNames == _lists.slotNames)) {
        _slotLabels.clear();
    }
    // The old lists still hold their records here, so an address seen in
    // both lists is the same record. A list of the same length whose records
    // mostly stayed in place (a bill swapped or edited) keeps those rows as
    // they are and makes rows for the others alone.
    if (lists.bills.size() == _rows.size() && _fillsEveryRow) {
        std::size_t index = 0;
        for (const auto& bill : lists.bills) {
            // Row i belongs to bill i here. If the second of 3 bills was edited into a new record,
            // rows 0 and 2 keep their amounts and search text and only row 1 is made again, not
            // yet searched.
            BillRow& row = _rows[index++];
            if (row.bill != bill.get()) {
                row = _rowOf(*bill);
            }
        }
        // The old lists are given up only after the last comparison, as the address test holds
        // only while they keep their records.
        _lists = std::move(lists);
        return;
    }
    // Otherwise a bill that stays keeps its search text across the new list.
    std::unordered_map<const BillingBill*, std::string> searched;
    for (BillRow& row : _rows) {
        if (row.searchable) {
            searched.emplace(row.bill, std::move(row.searchText));
        }
    }
    _rows.clear();
    _rows.reserve(lists.bills.size());
    _fillsEveryRow = true;
    for (const auto& bill : lists.bills) {
        if (!bill) {
            // A left-out record shifts the later rows, so places in the list and the rows no
            // longer agree. Of 5 places with one empty, 4 rows remain; a later list of 4 bills
            // would match in size, and this flag stops it from being patched in place.
            _fillsEveryRow = false;
            continue;
        }
        BillRow row = _rowOf(*bill);
        if (!searched.empty()) {
            if (auto found = searched.find(bill.get()); found != searched.end()) {
                row.searchText = std::move(found->second);
                row.searchable = true;
            }
        }
        _rows.push_back(std::move(row));
    }
    _lists = std::move(lists);
}

// The time and amounts are copied out here, so a later change inside the same record would not
// reach the row; a changed bill has to arrive as a new record.
BillsHistory::BillRow BillsHistory::_rowOf(const BillingBill& bill) {
    BillRow row;
    row.created = bill.createdAt.micros();
    row.bill = &bill;
    row.amounts = BillAmounts::of(bill);
    return row;
}

// The matching functions take their query as it is, so text as typed has to pass through here
// first.
std::string BillsHistory::searchQuery(std::string_view searchText) {
    return _lower(trim(searchText));
}

namespace {

// Ends each field of a bill's search text; a query holding it is matched
// field by field instead.
constexpr char kFieldEnd = '\x1f';

}  // namespace

// Builds the text on the first search that needs it and keeps it in the row's mutable fields. Bill
// 105 of slot 7 with the line " Tea " gives the fields 105, 7 and tea.
const std::string& BillsHistory::_searchText(const BillRow& row) const {
    if (!row.searchable) {
        const BillingBill& bill = *row.bill;
        std::string text = std::to_string(bill.billNumber);
        // The separator keeps a query from running across two fields: bill 12 of slot 3 is not
        // found by "123". The last field gets one too, so the field loop in _matches finds an end
        // for each.
        text += kFieldEnd;
        text += std::to_string(bill.slotNumber);
        text += kFieldEnd;
        for (const BillingBillItem& item : bill.items) {
            _appendSearchName(text, item.productName);
            text += kFieldEnd;
        }
        row.searchText = std::move(text);
        row.searchable = true;
    }
    return row.searchText;
}

// Lowers the label once for each slot and keeps it until setLists sees other slot names. The query
// must be in lower case already.
bool BillsHistory::_slotLabelMatches(std::int64_t slot, std::string_view query) const {
    auto found = _slotLabels.find(slot);
    if (found == _slotLabels.end()) {
        found = _slotLabels.emplace(slot, _lower(SlotLayout::_slotLabelFor(slot, _lists.slotNames)))
                    .first;
    }
    return _contains(found->second, query);
}

// The slot label is tried first: its cache is shared by the bills of a slot, so a hit there saves
// building the bill's own text. An empty query touches neither cache.
bool BillsHistory::_matches(const BillRow& row, std::string_view query) const {
    if (query.empty()) {
        return true;
    }
    if (_slotLabelMatches(row.bill->slotNumber, query)) {
        return true;
    }
    const std::string& text = _searchText(row);
    if (query.find(kFieldEnd) == std::string_view::npos) {
        return _contains(text, query);
    }
    // A query that holds the separator itself: field by field.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(kFieldEnd, start);
        if (_contains(std::string_view(text).substr(start, end - start), query)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Searches through a row made for this call, so the bill's text is built again each time and only
// the slot label stays cached. The bill need not be in the lists handed in.
bool BillsHistory::_matchesBillSearch(const BillingBill& bill, std::string_view query) const {
    BillRow row;
    row.bill = &bill;
    return _matches(row, query);
}

// The dates are tested before the query, so bills outside the range get no search text built here.
// The pointers lead into `_rows` and must not be used after the next setLists.
std::vector<const BillsHistory::BillRow*> BillsHistory::_visibleRows(const HistoryDateRange& range,
                                                                     std::string_view query) const {
    const std::int64_t from = range._effectiveFrom().micros();
    const std::int64_t end = range.end().micros();
    std::vector<const BillRow*> out;
    for (const BillRow& row : _rows) {
        if (row.created >= from && row.created < end && _matches(row, query)) {
            out.push_back(&row);
        }
    }
    return out;
}

std::vector<const BillingBill*> BillsHistory::_visibleBills(const HistoryDateRange& range,
                                                            std::string_view query) const {
    std::vector<const BillingBill*> out;
    for (const BillRow* row : _visibleRows(range, query)) {
        out.push_back(row->bill);
    }
    return out;
}

std::vector<const BillingGtcTransfer*> BillsHistory::_visibleGtcTransfers(
    const HistoryDateRange& range) const {
    auto transfers = _datedInRange(_lists.gtcTransfers, range);
    // The filter above keeps list order, so this sort is what puts the newest first; transfers of
    // the same date stay as the list had them.
    std::stable_sort(transfers.begin(), transfers.end(),
                     [](const auto& a, const auto& b) { return a->date > b->date; });
    return transfers;
}

std::vector<const BillingCollection*> BillsHistory::_visibleCollections(
    const HistoryDateRange& range) const {
    return _datedInRange(_lists.collections, range);
}

std::vector<const BillingSalesReturn*> BillsHistory::_visibleSalesReturns(
    const HistoryDateRange& range) const {
    return _datedInRange(_lists.salesReturns, range);
}

// A return counts when it is dated in the range and its trimmed original bill id is the id of a
// given row. A return on a bill that has no row, such as one created before the range, is left
// out.
std::vector<const BillingSalesReturn*> BillsHistory::_returnsOfRows(
    const HistoryDateRange& range, const std::vector<const BillRow*>& rows) const {
    std::unordered_set<std::string> ids;
    ids.reserve(rows.size());
    for (const BillRow* row : rows) {
        ids.insert(row->bill->id);
    }
    std::vector<const BillingSalesReturn*> returns = _visibleSalesReturns(range);
    std::erase_if(returns, [&ids](const BillingSalesReturn* record) {
        return !ids.contains(trim(record->originalBillId));
    });
    return returns;
}

BillsPageState BillsHistory::build(const HistoryDateRange& range,
                                   std::string_view searchText) const {
    BillsPageState state;
    state.rangeText = range.rangeText();
    // This looks at the whole lists, not the range: a range with nothing in it goes on below and
    // gets zero figures and its own message. The early return leaves `state.lists`, the cards and
    // the entries empty.
    if (_lists.bills.empty() && _lists.salesReturns.empty() && _lists.gtcTransfers.empty() &&
        _lists.collections.empty()) {
        state.noHistory = true;
        state.headerText = "No saved transactions";
        return state;
    }
    const std::string query = searchQuery(searchText);
    state.searchActive = !query.empty();
    state.lists = _lists;
    const std::vector<const BillRow*> rows = _visibleRows(range, query);
    // Under a search the first two stay empty, so the transfer and collection figures come out as
    // zero.
    std::vector<const BillingGtcTransfer*> transfers;
    std::vector<const BillingCollection*> collections;
    std::vector<const BillingSalesReturn*> returns;
    if (!state.searchActive) {
        transfers = _visibleGtcTransfers(range);
        collections = _visibleCollections(range);
        returns = _visibleSalesReturns(range);
    } else {
        // The matching bills' own returns in the range: the figures of the
        // bills shown follow every return made on them (the tiles already
        // count them), though the history still lists the bills alone.
        returns = _returnsOfRows(range, rows);
    }

    state.headerText =
        (state.searchActive ? "Matching bills only | " : "Transaction totals | ") + state.rangeText;
    std::vector<const BillAmounts*> amounts;
    amounts.reserve(rows.size());
    for (const BillRow* row : rows) {
        amounts.push_back(&row->amounts);
    }
    BillsFigures figures = BillsFigures::of(amounts, returns, collections, transfers);
    state.cards = std::move(figures.cards);
    state.details = std::move(figures.details);

    // The few transfers, collections and returns, newest first, merged into
    // the bills, which the store keeps newest first already; bills in
    // another order are sorted with the rest.
    if (state.searchActive) {
        // This has to wait until the figures are made, as they need these returns.
        returns.clear();
    }
    std::vector<BillingHistoryEntry> others;
    others.reserve(transfers.size() + collections.size() + returns.size());
    for (const BillingGtcTransfer* transfer : transfers) {
        others.push_back(BillingHistoryEntry::ofGtc(*transfer));
    }
    for (const BillingCollection* collection : collections) {
        others.push_back(BillingHistoryEntry::ofCollection(*collection));
    }
    for (const BillingSalesReturn* record : returns) {
        others.push_back(BillingHistoryEntry::ofSalesReturn(*record));
    }
    // Being stable, this leaves records of the same time in the order added: transfer, collection,
    // return.
    _sortNewestFirst(others);
    const bool billsInOrder =
        std::is_sorted(rows.begin(), rows.end(),
                       [](const BillRow* a, const BillRow* b) { return a->created > b->created; });
    state.entries.reserve(rows.size() + others.size());
    auto other = others.begin();
    for (const BillRow* row : rows) {
        // Takes only what is strictly newer than this bill, so at equal times the bill comes
        // first. Bills at 9 and 5 with others at 7 and 5 give bill 9, other 7, bill 5, other 5.
        while (billsInOrder && other != others.end() && other->time.micros() > row->created) {
            state.entries.push_back(*other++);
        }
        BillingHistoryEntry entry;
        entry.bill = row->bill;
        entry.time = Timestamp(row->created, false);
        state.entries.push_back(entry);
    }
    state.entries.insert(state.entries.end(), other, others.end());
    if (!billsInOrder) {
        // The bills stand before the others here, so the stable sort orders equal times as the
        // merge does: bills first.
        _sortNewestFirst(state.entries);
    }
    state.historyHeading = "Transaction history • " + _count(state.entries.size()) + " records";
    if (state.searchActive) {
        state.emptyTitle = "No saved bills match this search";
        state.emptyMessage =
            "Search checks bill number, slot number, slot name and product name from saved bills.";
    } else {
        state.emptyTitle = "No bills, returns, collections or GTC in this date range";
        state.emptyMessage =
            "Showing " + state.rangeText + ". Change From/To date to view older bills.";
    }
    return state;
}

// The values fill the struct by position, so they must follow the field order of BillAmounts; two
// swapped doubles would still compile. Any status but the two exact words leaves both flags false:
// the bill then counts in the saved total but as neither paid nor unpaid.
BillAmounts BillAmounts::of(const BillingBill& bill) {
    return {&bill,
            bill.subtotal,
            bill.total,
            bill.discountAmount,
            bill.cashPaid,
            bill.upiPaid,
            bill.waiterTip,
            bill.status == "paid",
            bill.status == "unpaid"};
}

// Sums lists that the caller has filtered already. `returns` is used twice: for the return
// figures, and grouped by original bill for what the unpaid bills still owe.
BillsFigures BillsFigures::of(const std::vector<const BillAmounts*>& bills,
                              const std::vector<const BillingSalesReturn*>& returns,
                              const std::vector<const BillingCollection*>& collections,
                              const std::vector<const BillingGtcTransfer*>& transfers) {
    const auto returnTotals = SalesAdjustmentRules::_salesReturnTotalByOriginalBillId(returns);
    double savedTotal = 0, discounts = 0, paidTotal = 0, unpaidOutstanding = 0, subtotal = 0;
    double cashPaid = 0, upiPaid = 0, tips = 0;
    std::size_t discounted = 0, paidCount = 0, unpaidCount = 0;
    for (const BillAmounts* bill : bills) {
        savedTotal += bill->total;
        discounts += bill->discount;
        subtotal += bill->subtotal;
        cashPaid += bill->cash;
        upiPaid += bill->upi;
        tips += bill->tip;
        if (bill->discount > 0) {
            ++discounted;
        }
        if (bill->paid) {
            // A paid bill counts in full here; refunds show up in the return and net payment
            // figures instead.
            paidTotal += bill->total;
            ++paidCount;
        } else if (bill->unpaid) {
            unpaidOutstanding +=
                SalesAdjustmentRules::_billOutstandingAfterReturns(*bill->bill, returnTotals);
            ++unpaidCount;
        }
    }
    double returnTotal = 0, cashRefund = 0, upiRefund = 0, cashReceived = 0, upiReceived = 0;
    for (const auto& record : returns) {
        returnTotal += record->total;
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(*record);
        cashRefund += settlement.cashRefund;
        upiRefund += settlement.upiRefund;
        cashReceived += record->cashReceived;
        upiReceived += record->upiReceived;
    }
    double collected = 0;
    for (const auto& collection : collections) {
        collected += collection->amount;
    }
    double quantity = 0;
    for (const auto& transfer : transfers) {
        quantity += transfer->totalQuantity();
    }

    BillsFigures figures;
    const auto card = [&](std::string title, double value, std::string subtitle, std::string icon,
                          std::optional<std::uint32_t> colour) {
        figures.cards.push_back(
            {std::move(title), historyMoney(value), std::move(subtitle), std::move(icon), colour});
    };
    card("Saved bill total", savedTotal, _count(bills.size()) + " bills • before returns", "▤",
         BillsOverviewColours::savedTotal);
    card("Discounts", discounts, _count(discounted) + " discounted bills", "🏷",
         BillsOverviewColours::discounts);
    card("Paid bills", paidTotal, _count(paidCount) + " bills • before refunds", "✔", std::nullopt);
    card("Unpaid credit", unpaidOutstanding, _count(unpaidCount) + " credit bills", "◧",
         BillsOverviewColours::unpaidCredit);
    card("Returns", returnTotal, _count(returns.size()) + " return records", "↩",
         BillsOverviewColours::returns);
    card("Collections", collected, _count(collections.size()) + " receipts", "₹", std::nullopt);

    const auto detail = [&](std::string title, std::string value, std::string subtitle) {
        figures.details.push_back(
            {std::move(title), std::move(value), std::move(subtitle), "", std::nullopt});
    };
    detail("Gross bill value", historyMoney(subtotal), "Before bill discounts");
    detail("Discounts", historyMoney(discounts), _count(discounted) + " bills");
    detail("Saved bill total", historyMoney(savedTotal), "Before returns; not the drawer balance");
    // Refunds are taken off and money received on return records is added: 500 paid, 120 refunded
    // and 30 received give Rs 410.00.
    detail("Cash from bills & adjustments", historyMoney(cashPaid - cashRefund + cashReceived),
           "After cash refunds and exchange receipts; excludes collections");
    detail("UPI from bills & adjustments", historyMoney(upiPaid - upiRefund + upiReceived),
           "After UPI refunds and exchange receipts; excludes collections");
    detail("Customer refunds",
           "Cash Rs " + fixed(cashRefund, 2) + " / UPI Rs " + fixed(upiRefund, 2),
           "Already included in net payment figures");
    detail("Collections", historyMoney(collected), "Cash and UPI combined");
    detail("Tips", historyMoney(tips), "Recorded bill tips");
    detail("Stock transfers", _count(transfers.size()) + " GTC",
           "Quantity " + formatStockQty(quantity) + " • not cash receipts");
    return figures;
}

// One draft gives "1 open slot"; none gives "0 open slots", as every count but one takes the
// plural.
std::string BillsEmptyStateTexts::draftsSummary(const std::vector<BillsActiveDraft>& drafts) {
    double total = 0;
    for (const BillsActiveDraft& draft : drafts) {
        total += draft.total;
    }
    return _count(drafts.size()) + " open slot" + (drafts.size() == 1 ? "" : "s") + " | " +
           draftTotal(total);
}

std::string BillsEmptyStateTexts::draftLines(std::int64_t lineCount) {
    return std::to_string(lineCount) + " item" + (lineCount == 1 ? "" : "s");
}

std::string BillsEmptyStateTexts::draftTotal(double total) {
    return "Rs " + fixed(total, 0);
}

BillingDayCloseSummary billsActiveDaySummary(const BillingStoreSnapshot& snapshot,
                                             const Timestamp& activeDate) {
    // Both sides are turned to local time before they are cut to a date, so closes are matched by
    // local calendar day.
    const Timestamp day = activeDate.toLocal().dateOnly();
    // Where the list holds several closes of the day, the last one counts.
    double openingCash = 0;
    // Without a close of that day the opening cash stays 0.
    for (const auto& close : snapshot.dayCloses) {
        if (close && close->businessDate.toLocal().dateOnly() == day) {
            openingCash = close->openingCash;
        }
    }
    // The lists are given by position, so their order must match the service's input.
    return BillingDayCloseService::buildSummary(
        {snapshot.bills, snapshot.collections, snapshot.expenses, snapshot.purchaseReturns,
         snapshot.purchases, snapshot.salesReturns, snapshot.supplierPayments},
        day, openingCash);
}

std::string billPdfSavePath(std::string_view chosen) {
    std::string path(chosen);
    // Lower case is for the test alone; the path keeps its own letters. "Bill.PDF" stays as it is,
    // "bill.txt" becomes "bill.txt.pdf".
    if (!endsWith(_lower(path), ".pdf")) {
        path += ".pdf";
    }
    return path;
}

}  // namespace lumbrisk
