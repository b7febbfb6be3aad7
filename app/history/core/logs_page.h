#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/core/dashboard_sections.h"
#include "dashboard/core/slot_layout.h"
#include "history/core/history_date_range.h"
#include "history/core/history_tiles.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_purchase.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"
#include "store/records/record_list.h"

namespace lumbrisk {

// What the Logs page reads of the store, as the dashboard hands it over
// (the snapshot's lists, shared, not copied).
struct LogsPageLists {
    SlotNames slotNames;
    RecordList<BillingBill> bills;
    RecordList<BillingSalesReturn> salesReturns;
    RecordList<BillingPurchaseReturn> purchaseReturns;
    RecordList<BillingGtcTransfer> gtcTransfers;
    RecordList<BillingKotCancelLog> kotCancelLogs;
    RecordList<BillingProductLog> productLogs;
};

// One payment swap of a saved bill; a bill swapped twice gives two entries.
struct BillSwapLogEntry {
    BillingBill bill;
    BillingPaymentSwapLog log;
};

// The six logs in kind order: the order of the page's cards.
enum class LogKind { billSwap, salesReturn, purchaseReturn, product, kotCancel, gtc };
inline constexpr LogKind kLogKinds[] = {LogKind::billSwap,       LogKind::salesReturn,
                                        LogKind::purchaseReturn, LogKind::product,
                                        LogKind::kotCancel,      LogKind::gtc};

// The records of each log that lie in one range, newest first. Copies, so a
// log screen keeps what it was opened with while the store moves on.
struct LogsSelection {
    std::vector<BillSwapLogEntry> swaps;
    std::vector<BillingSalesReturn> salesReturns;
    std::vector<BillingPurchaseReturn> purchaseReturns;
    std::vector<BillingProductLog> productLogs;
    std::vector<BillingKotCancelLog> kotCancelLogs;
    std::vector<BillingGtcTransfer> gtcTransfers;

    // Dated records by their date (returns, transfers) or time (product and
    // KOT logs). A swap is listed when its bill was created in the range or
    // the swap was made in it, ordered by the swap's time.
    static LogsSelection select(const LogsPageLists& lists, const HistoryDateRange& range);

    std::size_t count(LogKind kind) const;
    // The filter card's figure texts in their order.
    std::vector<std::string> chips() const;
};

// What a card of the page shows and the guide entry its tap hands over.
struct LogCardTexts {
    std::string name;  // object name of the card
    std::string title;
    std::string description;
    std::string icon;
    std::uint32_t accent = 0;
    GuideInfo guide;
};

struct LogsPageTexts {
    // The page's guide, shown from the guide mode banner.
    static GuideInfo pageGuide();
    static LogCardTexts card(LogKind kind, const std::string& rangeLabel);
    // "3 logs"
    static std::string countText(std::size_t count);
};

// One entry of a log screen: icon, title, the amount at the right, an
// optional pill and the lines below; `details` is what a tap opens. An
// accent of 0 is the dashboard's own accent colour.
struct LogEntryTexts {
    std::string icon;
    std::uint32_t accent = 0;
    std::string title;
    std::string amount;
    std::string pill;
    std::vector<std::string> lines;
    // Name and figure rows under the lines (a transfer's products).
    std::vector<std::pair<std::string, std::string>> rows;
    std::optional<HistoryDetails> details;
};

// A titled group of entries (the KOT log's two), or the one untitled group
// of the other logs. Without entries the group shows its empty state.
struct LogEntryGroup {
    std::string title;
    std::string description;
    std::string badge;
    std::string icon;
    std::uint32_t accent = 0;
    std::vector<LogEntryTexts> entries;
    std::string emptyTitle;
    std::string emptyMessage;
};

// A log screen: its title with the count, the range for the banner, the
// panel's header lines and its groups. With no records at all the panel
// holds one empty state instead of the groups (the product log keeps its
// count line above it).
struct LogScreenContent {
    std::string name;  // object name of the screen
    std::string title;
    std::string rangeLabel;
    std::vector<std::string> headerLines;
    std::vector<LogEntryGroup> groups;
    bool empty = false;
    std::string emptyIcon;
    std::string emptyTitle;
    std::string emptyMessage;
};

class LogScreens {
public:
    static LogScreenContent screen(LogKind kind, const LogsSelection& selection,
                                   const SlotNames& slotNames, const std::string& rangeLabel);

    static LogScreenContent billSwap(const std::vector<BillSwapLogEntry>& entries,
                                     const SlotNames& slotNames, const std::string& rangeLabel);
    static LogScreenContent salesReturns(const std::vector<BillingSalesReturn>& returns,
                                         const std::string& rangeLabel);
    static LogScreenContent purchaseReturns(const std::vector<BillingPurchaseReturn>& returns,
                                            const std::string& rangeLabel);
    static LogScreenContent productLogs(const std::vector<BillingProductLog>& logs,
                                        const std::string& rangeLabel);
    static LogScreenContent kotCancels(const std::vector<BillingKotCancelLog>& logs,
                                       const SlotNames& slotNames, const std::string& rangeLabel);
    static LogScreenContent gtcTransfers(const std::vector<BillingGtcTransfer>& transfers,
                                         const std::string& rangeLabel);

    static LogEntryTexts billSwapTile(const BillSwapLogEntry& entry, const SlotNames& slotNames);
    static LogEntryTexts salesReturnTile(const BillingSalesReturn& record);
    static LogEntryTexts purchaseReturnTile(const BillingPurchaseReturn& record);
    static LogEntryTexts productLogTile(const BillingProductLog& log);
    static LogEntryTexts kotCancelTile(const BillingKotCancelLog& log, std::int64_t quantity,
                                       const std::string& groupTitle, std::uint32_t accent,
                                       const SlotNames& slotNames);
    static LogEntryTexts gtcTile(const BillingGtcTransfer& transfer);

    static HistoryDetails purchaseReturnDetails(const BillingPurchaseReturn& record);

    // The product log's label of an action ("Price changed"); a "party_deleted"
    // entry reads "Party deleted", anything unknown "Added".
    static std::string productLogLabel(const std::string& action);
    static std::string productLogTitle(const BillingProductLog& log);
};

}  // namespace lumbrisk
