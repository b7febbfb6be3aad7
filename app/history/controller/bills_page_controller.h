#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_sales_adjustments.h"
#include "history/controller/history_date_filter.h"
#include "history/core/bill_payment_swap.h"
#include "history/core/bills_history.h"
#include "ui/base/list_changes.h"

namespace lumbrisk {

// The dialogs of a payment swap. Each answers nothing when dismissed or
// when its screen goes.
class BillPaymentSwapUi {
public:
    virtual ~BillPaymentSwapUi() = default;
    // "cash", "upi", "split" or "credit".
    virtual QCoro::Task<std::optional<std::string>> chooseSwapPayment(std::string title,
                                                                      std::string current) = 0;
    virtual QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest request) = 0;
    // An offered borrower, or a new one not stored yet.
    virtual QCoro::Task<std::optional<BillingParty>> pickBorrower(
        std::vector<BillingParty> borrowers) = 0;
    // True only for "Swap".
    virtual QCoro::Task<bool> confirmSwap(std::string title, std::string text) = 0;
};

// Where a bill PDF goes. The path dialog answers nothing when cancelled; a
// failure of any step throws.
class BillPdfFiles {
public:
    virtual ~BillPdfFiles() = default;
    virtual QCoro::Task<std::optional<std::string>> choosePath(std::string title,
                                                               std::string suggestedName) = 0;
    virtual bool exists(const std::string& path) = 0;
    // True only when the user agrees to replace the file.
    virtual QCoro::Task<bool> confirmReplace(std::string path) = 0;
    // Written whole or not at all.
    virtual QCoro::Task<void> write(std::string path, std::string bytes) = 0;
};

// What the Bills page reaches outside: the dashboard's gates and commits,
// the actions other parts of Billing Mode run for a bill, and its dialogs.
struct BillsPagePorts {
    // The guide hook: in guide mode shows the entry and answers true.
    std::function<bool(const GuideInfo&)> guide;
    std::function<QCoro::Task<bool>(std::string key, std::string reason)> requireStaffPermission;
    // Replaces the stored bill; true when committed.
    std::function<QCoro::Task<bool>(BillingBill)> updateBill;
    // Adds a party; completes when the commit has finished.
    std::function<QCoro::Task<void>(BillingParty)> upsertParty;
    // The dashboard's reprint, sales return and exchange of a saved bill.
    std::function<QCoro::Task<void>(BillingBill)> reprintBill;
    std::function<QCoro::Task<void>(BillingBill)> openSalesReturn;
    std::function<QCoro::Task<void>(BillingBill)> openSalesExchange;
    // The Billing section.
    std::function<void()> openBilling;
    std::function<void(const std::string&)> showSnackBar;
    std::function<Timestamp()> now;
    // The date actions' single and range pickers.
    HistoryDateFilterPorts dates;
    BillPaymentSwapUi* swapUi = nullptr;
    BillPdfFiles* files = nullptr;
};

// The Bills & Returns page's state and operations: the range and search,
// the merged history with its figures, the active day's strip, the drafts
// of the empty state, and the bill actions (swap, PDF, reprint, return,
// exchange). Lists come from the dashboard on every change; nothing is
// written here, every change goes back through the ports.
class BillsPageController : public QObject {
    Q_OBJECT
public:
    BillsPageController(BillsPagePorts ports, const Timestamp& activeDate,
                        QObject* parent = nullptr);

    // The entry of the guide banner over this page.
    static GuideInfo pageGuide();

    void setLists(BillsHistoryLists lists);
    void setParties(RecordList<BillingParty> parties);
    void setActiveDate(const Timestamp& activeDate);
    void setActiveDay(BillingDayCloseSummary summary);
    // Open drafts with at least one line, in ascending slot order.
    void setActiveDrafts(std::vector<BillsActiveDraft> drafts);
    void setSearchText(std::string text);

    const std::string& searchText() const { return _searchText; }
    HistoryDateFilter& dateFilter() { return *_dates; }
    const HistoryDateRange& range() const { return _dates->range(); }
    const BillsPageState& state() const { return _state; }
    // How the entries changed: some replaced in place (a bill whose payment
    // was swapped), or all of them.
    const ListChanges& entryChanges() const { return _entryChanges; }
    const BillingDayCloseSummary& activeDay() const { return _activeDay; }
    const std::vector<BillsActiveDraft>& activeDrafts() const { return _drafts; }
    const BillsHistory& history() const { return _history; }

    // The general preset's label of a slot, or its custom name.
    std::string slotLabel(std::int64_t slot) const;
    // What a credit bill still owes after every return of it.
    double dueAfterReturns(const BillingBill& bill) const;

    QCoro::Task<void> _openPaymentSwap(BillingBill bill);
    QCoro::Task<void> _exportBillPdf(BillingBill bill);
    QCoro::Task<void> reprint(BillingBill bill);
    QCoro::Task<void> openSalesReturn(BillingBill bill);
    QCoro::Task<void> openSalesExchange(BillingBill bill);
    void openBilling();

signals:
    void changed();

private:
    void _rebuild();
    // Notes how `next` differs from the entries shown now.
    void _compareEntries(const BillsPageState& next);
    void _snack(const std::string& text) const;

    BillsPagePorts _ports;
    HistoryDateFilter* _dates;
    BillsHistory _history;
    RecordList<BillingParty> _parties;
    std::unordered_map<std::string, double> _returnTotals;
    BillingDayCloseSummary _activeDay;
    std::vector<BillsActiveDraft> _drafts;
    std::string _searchText;
    BillsPageState _state;
    ListChanges _entryChanges;
};

}  // namespace lumbrisk
