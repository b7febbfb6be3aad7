#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dashboard/core/slot_layout.h"
#include "history/core/history_date_range.h"
#include "rules/billing_day_close_service.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// One row of the merged history: exactly one of a bill, a godown-to-counter
// transfer, a collection or a sales return, with its time (the bill's
// creation time, else the record's date). It points into the lists it was
// made from; whoever holds entries holds those lists too (BillsPageState
// does), so 100k entries cost no reference counting.
struct BillingHistoryEntry {
    enum class Kind { bill, gtc, collection, salesReturn };

    Kind kind = Kind::bill;
    const BillingBill* bill = nullptr;
    const BillingGtcTransfer* gtc = nullptr;
    const BillingCollection* collection = nullptr;
    const BillingSalesReturn* salesReturn = nullptr;
    Timestamp time;

    static BillingHistoryEntry ofBill(const BillingBill& bill);
    static BillingHistoryEntry ofGtc(const BillingGtcTransfer& transfer);
    static BillingHistoryEntry ofCollection(const BillingCollection& collection);
    static BillingHistoryEntry ofSalesReturn(const BillingSalesReturn& record);
};

// A figure of the Bills overview: a card or a detail row. A colour of
// nothing is the default one.
struct BillsOverviewMetric {
    std::string title;
    std::string value;
    std::string subtitle;
    std::string icon;
    std::optional<std::uint32_t> colour;  // 0xRRGGBB

    bool operator==(const BillsOverviewMetric&) const = default;
};

// The card colours.
struct BillsOverviewColours {
    static constexpr std::uint32_t savedTotal = 0x173D39;
    static constexpr std::uint32_t discounts = 0x705025;
    static constexpr std::uint32_t unpaidCredit = 0x9A481B;
    static constexpr std::uint32_t returns = 0xAF3333;
};

// What the Bills page reads of the store: the whole lists, not filtered.
struct BillsHistoryLists {
    RecordList<BillingBill> bills;
    RecordList<BillingSalesReturn> salesReturns;
    RecordList<BillingGtcTransfer> gtcTransfers;
    RecordList<BillingCollection> collections;
    SlotNames slotNames;
};

// The open drafts that hold lines, for the empty state's drafts card.
struct BillsActiveDraft {
    std::int64_t slot = 0;
    std::int64_t lineCount = 0;
    double total = 0;

    bool operator==(const BillsActiveDraft&) const = default;
};

// Everything the Bills page shows for one range and search, computed afresh
// on each change.
struct BillsPageState {
    // The lists the entries point into, kept alive with them.
    BillsHistoryLists lists;
    // No bill, return, transfer or collection stored at all: the page shows
    // the overview without figures above the drafts or next-step card.
    bool noHistory = false;
    bool searchActive = false;
    std::string rangeText;
    // "Matching bills only | …", "Transaction totals | …" or, with no
    // history, "No saved transactions".
    std::string headerText;
    std::vector<BillsOverviewMetric> cards;
    std::vector<BillsOverviewMetric> details;
    // Newest first.
    std::vector<BillingHistoryEntry> entries;
    // "Transaction history • 3 records"
    std::string historyHeading;
    // The inline message of an empty history: title and text.
    std::string emptyTitle;
    std::string emptyMessage;
};

// What the figures read of one bill, kept beside it so a range of 100k
// bills is summed without visiting each record.
struct BillAmounts {
    const BillingBill* bill = nullptr;
    double subtotal = 0;
    double total = 0;
    double discount = 0;
    double cash = 0;
    double upi = 0;
    double tip = 0;
    bool paid = false;    // status "paid"
    bool unpaid = false;  // status "unpaid" (credit)

    static BillAmounts of(const BillingBill& bill);
};

// The merged history of the Bills page: its search, its range, its figures.
// Holds the lists it was handed and a cache of each searched bill's lower
// case product names, kept across keystrokes and commits (records keep their
// identity, so a new bill list reuses what was already lowered).
class BillsHistory {
public:
    void setLists(BillsHistoryLists lists);
    const BillsHistoryLists& lists() const { return _lists; }

    // The page for the range and the search text as typed.
    BillsPageState build(const HistoryDateRange& range, std::string_view searchText) const;

    // The search rule: the query (trimmed, lower case) is a substring of the
    // bill number, the slot number, the slot label in lower case (custom
    // name, else the general preset's default) or a line's product name
    // (trimmed, lower case). An empty query matches every bill.
    bool _matchesBillSearch(const BillingBill& bill, std::string_view query) const;
    // The query the search text gives: trimmed and in lower case.
    static std::string searchQuery(std::string_view searchText);

    // The bills created in the range that match the query, in list order;
    // the records of the lists handed in, valid while those are.
    std::vector<const BillingBill*> _visibleBills(const HistoryDateRange& range,
                                                  std::string_view query) const;
    // Newest first.
    std::vector<const BillingGtcTransfer*> _visibleGtcTransfers(
        const HistoryDateRange& range) const;
    // In list order.
    std::vector<const BillingCollection*> _visibleCollections(const HistoryDateRange& range) const;
    std::vector<const BillingSalesReturn*> _visibleSalesReturns(
        const HistoryDateRange& range) const;

private:
    // One bill of the list with what the page reads of it on every change,
    // side by side in memory: its creation time and, once it was searched,
    // its search text (bill number, slot number and lower case product
    // names, each ended by a unit separator).
    struct BillRow {
        std::int64_t created = 0;
        const BillingBill* bill = nullptr;
        BillAmounts amounts;
        mutable std::string searchText;
        mutable bool searchable = false;
    };

    static BillRow _rowOf(const BillingBill& bill);
    const std::string& _searchText(const BillRow& row) const;
    bool _slotLabelMatches(std::int64_t slot, std::string_view query) const;
    bool _matches(const BillRow& row, std::string_view query) const;
    std::vector<const BillRow*> _visibleRows(const HistoryDateRange& range,
                                             std::string_view query) const;
    // The returns dated in the range against the bills of `rows`.
    std::vector<const BillingSalesReturn*> _returnsOfRows(
        const HistoryDateRange& range, const std::vector<const BillRow*>& rows) const;

    BillsHistoryLists _lists;
    std::vector<BillRow> _rows;
    // Every bill of the list has its row at its own place (no empty
    // record was left out).
    bool _fillsEveryRow = true;
    // The lower case slot label of each slot seen, for the names handed in.
    mutable std::unordered_map<std::int64_t, std::string> _slotLabels;
};

// The figures of the visible lists: the six cards and the nine detail rows.
struct BillsFigures {
    std::vector<BillsOverviewMetric> cards;
    std::vector<BillsOverviewMetric> details;

    static BillsFigures of(const std::vector<const BillAmounts*>& bills,
                           const std::vector<const BillingSalesReturn*>& returns,
                           const std::vector<const BillingCollection*>& collections,
                           const std::vector<const BillingGtcTransfer*>& transfers);
};

// Texts of the Bills page's empty state.
struct BillsEmptyStateTexts {
    // "2 open slots | Rs 150"
    static std::string draftsSummary(const std::vector<BillsActiveDraft>& drafts);
    // "3 items"
    static std::string draftLines(std::int64_t lineCount);
    // "Rs 150"
    static std::string draftTotal(double total);
};

// The active business day's summary the overview's strip shows: the whole
// store's figures of that day, with the opening cash of its day close.
BillingDayCloseSummary billsActiveDaySummary(const BillingStoreSnapshot& snapshot,
                                             const Timestamp& activeDate);

// The path a bill PDF is written to: the chosen path, with ".pdf" appended
// unless it ends so in any letter case.
std::string billPdfSavePath(std::string_view chosen);

// "Rs " and the amount with two decimals.
std::string historyMoney(double amount);

}  // namespace lumbrisk
