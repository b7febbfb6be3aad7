/*
 * Turns stored bills, returns, collections and GTC transfers into the content of the transaction
 * history page: header text, figures, and one list sorted newest first. BillsHistory holds the
 * lists given to setLists; build picks the records inside the date range, hands them to
 * BillsFigures::of for the sums, then wraps them as entries. A non-empty search narrows the page
 * to matching bills. The search methods are const yet fill two caches of lowered text, so
 * simultaneous builds on one object need outside locking. The remaining functions word the draft
 * texts, gather the day summary and complete a PDF path.
 */
#include "history/bills_history.h"

#include <algorithm>

#include "core/money.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/sales_adjustment_rules.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// Lower case without ICU for the common all-ASCII name; the same result.
std::string _lower(std::string_view text) {
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be negative
    // and pass as ASCII.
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

// Plain substring test, case-sensitive, so both sides must be lowered beforehand. An empty query
// is found in every text.
bool _contains(std::string_view text, std::string_view query) {
    return text.find(query) != std::string_view::npos;
}

// Keeps the records with from <= date < end, in list order, and skips null pointers. The end is
// exclusive: a record dated exactly at range.end() is left out, so two ranges that meet at that
// instant can't both count it.
template <typename Record>
std::vector<std::shared_ptr<const Record>> _datedInRange(const RecordList<Record>& list,
                                                         const HistoryDateRange& range) {
    const Timestamp from = range._effectiveFrom();
    const Timestamp end = range.end();
    std::vector<std::shared_ptr<const Record>> out;
    for (const auto& record : list) {
        if (record && record->date >= from && record->date < end) {
            out.push_back(record);
        }
    }
    return out;
}

std::string _count(std::size_t n) {
    return std::to_string(n);
}

}  // namespace

std::string historyMoney(double amount) {
    return "Rs " + fixed(amount, 2);
}

// Fills only the pointer that matches kind, so readers must look at kind first. The argument must
// not be null, as its time is read straight away; the other three factories work the same way.
BillingHistoryEntry BillingHistoryEntry::ofBill(std::shared_ptr<const BillingBill> bill) {
    BillingHistoryEntry entry;
    entry.kind = Kind::bill;
    // Must come before the move below, which leaves the parameter null. Bills are placed by
    // createdAt, the other record kinds by date.
    entry.time = bill->createdAt;
    entry.bill = std::move(bill);
    return entry;
}

BillingHistoryEntry BillingHistoryEntry::ofGtc(std::shared_ptr<const BillingGtcTransfer> transfer) {
    BillingHistoryEntry entry;
    entry.kind = Kind::gtc;
    entry.time = transfer->date;
    entry.gtc = std::move(transfer);
    return entry;
}

BillingHistoryEntry BillingHistoryEntry::ofCollection(
    std::shared_ptr<const BillingCollection> collection) {
    BillingHistoryEntry entry;
    entry.kind = Kind::collection;
    entry.time = collection->date;
    entry.collection = std::move(collection);
    return entry;
}

BillingHistoryEntry BillingHistoryEntry::ofSalesReturn(
    std::shared_ptr<const BillingSalesReturn> record) {
    BillingHistoryEntry entry;
    entry.kind = Kind::salesReturn;
    entry.time = record->date;
    entry.salesReturn = std::move(record);
    return entry;
}

void BillsHistory::setLists(BillsHistoryLists lists) {
    // Cached labels were made from the old slot names, so they are dropped when the names differ.
    // The comparison has to run before the new lists are moved in, or it would compare against a
    // moved-from object.
    if (!(lists.slotNames == _lists.slotNames)) {
        _slotLabels.clear();
    }
    _lists = std::move(lists);
    // Lowered names of bills no longer listed would pile up over a long
    // session; start afresh once the cache outgrows the list.
    if (_namesByBill.size() > 2 * _lists.bills.size() + 64) {
        _namesByBill.clear();
    }
}

// Trimming makes a search of blanks an empty query, which build treats as no search. Lowering here
// is what lets the matching below ignore case.
std::string BillsHistory::searchQuery(std::string_view searchText) {
    return _lower(trim(searchText));
}

// Returns the trimmed, lowered product names of a bill, worked out once per bill object and reused
// by later searches. The reference points into the cache, so don't keep it across setLists, which
// may clear that cache.
const std::vector<std::string>& BillsHistory::_lowerNames(
    const std::shared_ptr<const BillingBill>& bill) const {
    auto found = _namesByBill.find(bill.get());
    // The key is a bare address, but the entry also stores the shared pointer. That keeps the bill
    // alive, so its address can't be taken by another bill while the entry exists.
    if (found == _namesByBill.end() || found->second.first != bill) {
        std::vector<std::string> names;
        names.reserve(bill->items.size());
        for (const BillingBillItem& item : bill->items) {
            names.push_back(_lower(trim(item.productName)));
        }
        found = _namesByBill.insert_or_assign(bill.get(), std::pair{bill, std::move(names)}).first;
    }
    return found->second.second;
}

// Lowered label of a slot, computed on first use and kept until setLists brings different slot
// names.
const std::string& BillsHistory::_lowerSlotLabel(std::int64_t slot) const {
    auto found = _slotLabels.find(slot);
    if (found == _slotLabels.end()) {
        found = _slotLabels.emplace(slot, _lower(SlotLayout::_slotLabelFor(slot, _lists.slotNames)))
                    .first;
    }
    return found->second;
}

// Expects a query already prepared by searchQuery. Numbers match by substring too: "12" finds bill
// 12, but also 112 and 120.
bool BillsHistory::_matchesBillSearch(const std::shared_ptr<const BillingBill>& bill,
                                      std::string_view query) const {
    if (query.empty()) {
        return true;
    }
    if (_contains(std::to_string(bill->billNumber), query) ||
        _contains(std::to_string(bill->slotNumber), query) ||
        _contains(_lowerSlotLabel(bill->slotNumber), query)) {
        return true;
    }
    // Product names come last, so a bill already matched by number or slot label needs no lowered
    // name list.
    const std::vector<std::string>& names = _lowerNames(bill);
    return std::any_of(names.begin(), names.end(),
                       [query](const std::string& name) { return _contains(name, query); });
}

std::vector<std::shared_ptr<const BillingBill>> BillsHistory::_visibleBills(
    const HistoryDateRange& range, std::string_view query) const {
    const Timestamp from = range._effectiveFrom();
    const Timestamp end = range.end();
    std::vector<std::shared_ptr<const BillingBill>> out;
    for (const auto& bill : _lists.bills) {
        // The date tests stand before the search, so names are lowered only for bills inside the
        // range. Null entries are dropped here, which later code relies on when it dereferences
        // the bills.
        if (bill && bill->createdAt >= from && bill->createdAt < end &&
            _matchesBillSearch(bill, query)) {
            out.push_back(bill);
        }
    }
    return out;
}

std::vector<std::shared_ptr<const BillingGtcTransfer>> BillsHistory::_visibleGtcTransfers(
    const HistoryDateRange& range) const {
    auto transfers = _datedInRange(_lists.gtcTransfers, range);
    // Newest first; the stable sort keeps transfers of the same date in list order.
    std::stable_sort(transfers.begin(), transfers.end(),
                     [](const auto& a, const auto& b) { return a->date > b->date; });
    return transfers;
}

std::vector<std::shared_ptr<const BillingCollection>> BillsHistory::_visibleCollections(
    const HistoryDateRange& range) const {
    return _datedInRange(_lists.collections, range);
}

std::vector<std::shared_ptr<const BillingSalesReturn>> BillsHistory::_visibleSalesReturns(
    const HistoryDateRange& range) const {
    return _datedInRange(_lists.salesReturns, range);
}

BillsPageState BillsHistory::build(const HistoryDateRange& range,
                                   std::string_view searchText) const {
    BillsPageState state;
    state.rangeText = range.rangeText();
    // Looks at the whole lists, not at the range. With no records at all the state returns without
    // cards, details or entries; with records that merely fall outside the range, build goes on
    // and yields zero figures and the empty texts below.
    if (_lists.bills.empty() && _lists.salesReturns.empty() && _lists.gtcTransfers.empty() &&
        _lists.collections.empty()) {
        state.noHistory = true;
        state.headerText = "No saved transactions";
        return state;
    }
    const std::string query = searchQuery(searchText);
    state.searchActive = !query.empty();
    const auto bills = _visibleBills(range, query);
    std::vector<std::shared_ptr<const BillingGtcTransfer>> transfers;
    std::vector<std::shared_ptr<const BillingCollection>> collections;
    std::vector<std::shared_ptr<const BillingSalesReturn>> returns;
    // During a search these three stay empty, so both the figures and the entry list cover the
    // matching bills alone.
    if (!state.searchActive) {
        transfers = _visibleGtcTransfers(range);
        collections = _visibleCollections(range);
        returns = _visibleSalesReturns(range);
    }

    state.headerText =
        (state.searchActive ? "Matching bills only | " : "Transaction totals | ") + state.rangeText;
    BillsFigures figures = BillsFigures::of(bills, returns, collections, transfers);
    state.cards = std::move(figures.cards);
    state.details = std::move(figures.details);

    state.entries.reserve(bills.size() + transfers.size() + collections.size() + returns.size());
    for (const auto& bill : bills) {
        state.entries.push_back(BillingHistoryEntry::ofBill(bill));
    }
    for (const auto& transfer : transfers) {
        state.entries.push_back(BillingHistoryEntry::ofGtc(transfer));
    }
    for (const auto& collection : collections) {
        state.entries.push_back(BillingHistoryEntry::ofCollection(collection));
    }
    for (const auto& record : returns) {
        state.entries.push_back(BillingHistoryEntry::ofSalesReturn(record));
    }
    // Entries with equal times keep the order in which they were added above: bills, transfers,
    // collections, returns.
    std::stable_sort(
        state.entries.begin(), state.entries.end(),
        [](const BillingHistoryEntry& a, const BillingHistoryEntry& b) { return a.time > b.time; });
    state.historyHeading = "Transaction history • " + _count(state.entries.size()) + " records";
    // The empty texts are filled in even when there are entries; their wording depends only on
    // whether a search is active.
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

// Sums the records it is given without filtering by date or checking for null, so callers pass
// lists that are already filtered, as build does.
BillsFigures BillsFigures::of(
    const std::vector<std::shared_ptr<const BillingBill>>& bills,
    const std::vector<std::shared_ptr<const BillingSalesReturn>>& returns,
    const std::vector<std::shared_ptr<const BillingCollection>>& collections,
    const std::vector<std::shared_ptr<const BillingGtcTransfer>>& transfers) {
    const auto returnTotals = SalesAdjustmentRules::_salesReturnTotalByOriginalBillId(returns);
    double savedTotal = 0, discounts = 0, paidTotal = 0, unpaidOutstanding = 0, subtotal = 0;
    double cashPaid = 0, upiPaid = 0, tips = 0;
    std::size_t discounted = 0, paidCount = 0, unpaidCount = 0;
    for (const auto& bill : bills) {
        savedTotal += bill->total;
        discounts += bill->discountAmount;
        subtotal += bill->subtotal;
        cashPaid += bill->cashPaid;
        upiPaid += bill->upiPaid;
        tips += bill->waiterTip;
        if (bill->discountAmount > 0) {
            ++discounted;
        }
        // A bill with any other status still counts in the saved total, discounts, payments and
        // tips, but in neither the paid nor the unpaid card.
        if (bill->status == "paid") {
            paidTotal += bill->total;
            ++paidCount;
        } else if (bill->status == "unpaid") {
            // Unpaid bills add what is still owed once returns are taken into account, not their
            // full total, so paid plus unpaid need not equal the saved total.
            unpaidOutstanding +=
                SalesAdjustmentRules::_billOutstandingAfterReturns(*bill, returnTotals);
            ++unpaidCount;
        }
    }
    double returnTotal = 0, cashRefund = 0, upiRefund = 0, cashReceived = 0, upiReceived = 0;
    for (const auto& record : returns) {
        returnTotal += record->total;
        cashRefund += record->cashRefund;
        upiRefund += record->upiRefund;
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
    // Cards appear in the order of these calls. A colour of nullopt means the card names none of
    // its own.
    const auto card = [&](std::string title, double value, std::string subtitle, std::string icon,
                          std::optional<std::uint32_t> colour) {
        figures.cards.push_back(
            {std::move(title), historyMoney(value), std::move(subtitle), std::move(icon), colour});
    };
    card("Saved bill total", savedTotal, _count(bills.size()) + " bills • before returns", "🧾",
         BillsOverviewColours::savedTotal);
    card("Discounts", discounts, _count(discounted) + " discounted bills", "🏷",
         BillsOverviewColours::discounts);
    card("Paid bills", paidTotal, _count(paidCount) + " bills • before refunds", "✔", std::nullopt);
    card("Unpaid credit", unpaidOutstanding, _count(unpaidCount) + " credit bills", "👛",
         BillsOverviewColours::unpaidCredit);
    card("Returns", returnTotal, _count(returns.size()) + " return records", "↩",
         BillsOverviewColours::returns);
    card("Collections", collected, _count(collections.size()) + " receipts", "💰", std::nullopt);

    // Takes the value as finished text, since some rows show two amounts or a count instead of a
    // single sum.
    const auto detail = [&](std::string title, std::string value, std::string subtitle) {
        figures.details.push_back(
            {std::move(title), std::move(value), std::move(subtitle), "", std::nullopt});
    };
    detail("Gross bill value", historyMoney(subtotal), "Before bill discounts");
    detail("Discounts", historyMoney(discounts), _count(discounted) + " bills");
    detail("Saved bill total", historyMoney(savedTotal), "Before returns; not the drawer balance");
    // Refunds leave the drawer and exchange receipts enter it: 500 paid, 80 refunded and 30
    // received give 450.
    detail("Cash from bills & adjustments", historyMoney(cashPaid - cashRefund + cashReceived),
           "After cash refunds and exchange receipts; excludes collections");
    detail("UPI from bills & adjustments", historyMoney(upiPaid - upiRefund + upiReceived),
           "After UPI refunds and exchange receipts; excludes collections");
    detail("Customer refunds",
           "Cash Rs " + fixed(cashRefund, 2) + " / UPI Rs " + fixed(upiRefund, 2),
           "Already included in net payment figures");
    detail("Collections", historyMoney(collected), "Cash and UPI combined");
    detail("Tips", historyMoney(tips), "Recorded bill tips");
    // Transfers move stock, so their quantity is shown in the subtitle and enters none of the
    // money sums.
    detail("Stock transfers", _count(transfers.size()) + " GTC",
           "Quantity " + formatStockQty(quantity) + " • not cash receipts");
    return figures;
}

// Adds the raw totals and formats once, so rounding to whole rupees happens only on the sum. One
// draft reads "1 open slot"; zero or several read "slots".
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

// Finds the opening cash recorded for the active day, then passes the snapshot's full lists along
// with that day to the day-close service.
BillingDayCloseSummary billsActiveDaySummary(const BillingStoreSnapshot& snapshot,
                                             const Timestamp& activeDate) {
    const Timestamp day = activeDate.toLocal().dateOnly();
    double openingCash = 0;
    for (const auto& close : snapshot.dayCloses) {
        // Both sides are converted to local time before the time of day is cut off. Otherwise a
        // stamp near midnight could land on the wrong day: at UTC+5:30, 20:00 UTC is already 01:30
        // of the next day. The first matching close wins; without one the opening cash stays 0.
        if (close && close->businessDate.toLocal().dateOnly() == day) {
            openingCash = close->openingCash;
            break;
        }
    }
    return BillingDayCloseService::buildSummary(
        {snapshot.bills, snapshot.collections, snapshot.expenses, snapshot.purchaseReturns,
         snapshot.purchases, snapshot.salesReturns, snapshot.supplierPayments},
        day, openingCash);
}

// Lowers a copy for the test only, so the chosen spelling is kept: "Bill.PDF" stays as it is,
// "bill" becomes "bill.pdf", and "bill.txt" becomes "bill.txt.pdf".
std::string billPdfSavePath(std::string_view chosen) {
    std::string path(chosen);
    if (!endsWith(_lower(path), ".pdf")) {
        path += ".pdf";
    }
    return path;
}

}  // namespace lumbrisk
