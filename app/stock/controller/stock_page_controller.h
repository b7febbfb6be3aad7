#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/bill_draft.h"
#include "dashboard/core/dashboard_sections.h"
#include "dashboard/core/slot_layout.h"
#include "history/controller/history_date_filter.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/billing_print_rows.h"
#include "stock/core/purchase_history.h"
#include "stock/core/stock_ledger.h"
#include "stock/core/stock_page_texts.h"
#include "stock/core/stock_report.h"
#include "store/records/billing_store_snapshot.h"
#include "ui/base/list_changes.h"

namespace lumbrisk {

// What the dashboard hands the Stock page, now and after every change.
struct StockPageInputs {
    BillingStoreSnapshot snapshot;
    BillDrafts drafts;
    Timestamp activeDate;
    SlotNames slotNames;
    bool guideMode = false;
    std::optional<BillingPrintProfile> printProfile;
};

// What a ledger print hands the print service.
struct StockLedgerPrintRequest {
    std::optional<BillingPrintProfile> profile;
    std::string subtitle;
    std::string closingText;
    std::string periodText;
    std::vector<BillingLedgerPrintRow> rows;
    std::string title;
    std::string debitLabel;
    std::string creditLabel;
};

// What the page reaches outside: the dashboard's guide hook and permission
// gate, the print service, the file dialogs and the file write.
struct StockPagePorts {
    // In guide mode shows the entry and answers true; the action then stops.
    std::function<bool(const GuideInfo&)> guide;
    // Shows an entry whatever the mode (the guide banner's tap).
    std::function<void(const GuideInfo&)> showGuide;
    std::function<QCoro::Task<bool>(std::string key, std::string reason)> requireStaffPermission;
    std::function<void(const std::string&)> showSnackBar;
    std::function<QCoro::Task<bool>(std::optional<BillingPrintProfile> profile,
                                    std::string periodText, std::vector<BillingStockPrintRow> rows,
                                    std::string title)>
        printStockReport;
    std::function<QCoro::Task<bool>(StockLedgerPrintRequest request)> printLedger;
    // "Export Counter Stock Report": CSV, PDF or nothing.
    std::function<QCoro::Task<std::optional<StockExportFormat>>(std::string title)>
        chooseExportFormat;
    // The dialog title, the suggested file name and the one extension.
    std::function<QCoro::Task<std::optional<std::string>>(
        std::string title, std::string suggestedName, std::string extension)>
        chooseSavePath;
    // Writes the file whole or not at all; throws on failure.
    std::function<QCoro::Task<void>(std::string path, std::string bytes)> writeFile;
    // The single-date picker and the clock of the date card.
    HistoryDateFilterPorts dateFilter;
    // The dashboard's opening stock entry; none hides its tile.
    std::function<void()> onOpeningStock;
};

// The health strip: one tile per metric.
struct StockHealthMetric {
    std::string label;
    std::string value;
    std::string icon;    // a glyph (see glyphIcon)
    std::string colour;  // #RRGGBB
    bool operator==(const StockHealthMetric&) const = default;
};

// What the date filter card shows.
struct StockDateCard {
    std::string title;
    std::string fromLabel;
    std::string toLabel;
    std::vector<std::string> chips;
    bool offerClear = false;
};

// Everything the page draws, worked out afresh on each change.
struct StockPageModel {
    bool purchasesOnly = false;
    std::string location;
    std::string locationLabel;
    StockLocationTotals totals;
    std::string healthTitle;
    std::vector<StockHealthMetric> health;
    StockDateCard dateCard;
    std::string periodText;
    std::string searchLabel;
    // Stock report mode.
    std::vector<std::string> categoryOptions;
    std::string category;
    bool hideZero = true;
    std::vector<StockReportRow> rows;
    StockReportFigures figures;
    std::string alertText;
    std::string reportTitle;  // "Counter Stock Report"
    bool noProducts = false;  // "No stock items yet" rather than "No stock rows found"
    // Purchase history mode.
    PurchaseHistoryReport purchases;
};

// What the Stock page keeps between rebuilds while the store's lists and
// the open bills stay the same (`inputs` counts their changes): the unsaved
// deductions, the location totals and the categories; the report rows of
// every stock product for one period and location, unfiltered, with their
// search; and the purchase history's panel of each purchase for one day.
struct StockReportCache {
    std::uint64_t inputs = 0;
    bool pendingReady = false;
    PendingDeductionDetails details;
    StockQuantityByProduct pendingSums;
    StockQuantityByProduct pendingGtc;
    StockLocationTotals totals;
    bool categoriesReady = false;
    std::vector<std::string> categoryOptions;
    bool rowsReady = false;
    Timestamp from;
    Timestamp to;
    std::string location;
    std::vector<StockReportRow> rows;
    std::optional<StockReport::RowSearch> search;
    Timestamp tilesDay;
    std::unordered_map<const BillingPurchase*, PurchaseHistoryTile> tiles;
};

// The Stock page's state and operations, without widgets: the location, the
// dates, the category, the search and the hide-zero switch, the report and
// its figures, printing and export. With `purchasesOnly` it is the purchase
// history page. Operations check after every wait that the page still
// lives, and say nothing once it is gone.
class StockPageController : public QObject {
    Q_OBJECT
public:
    StockPageController(StockPageInputs inputs, StockPagePorts ports, bool purchasesOnly,
                        QObject* parent = nullptr);

    const StockPageModel& model() const { return _model; }
    const StockPageInputs& inputs() const { return _inputs; }
    const HistoryDateFilter& dateFilter() const { return *_dateFilter; }
    bool offersOpeningStock() const { return !_purchasesOnly && bool(_ports.onOpeningStock); }
    const std::string& search() const { return _search; }

    void setInputs(StockPageInputs inputs);

    // ---- Controls (each asks the guide hook first where it has an entry)

    void _selectLocation(const std::string& location);
    void _selectCategory(const std::string& category);
    void _setHideZero(bool on);
    void _setSearch(const std::string& text);
    QCoro::Task<void> _pickFromDate();
    QCoro::Task<void> _pickToDate();
    void _clearFilter();
    void _showStockGuide();
    void _openOpeningStock();

    // ---- Print and export

    QCoro::Task<void> _printStockReport();
    QCoro::Task<void> _exportStockReport();
    QCoro::Task<void> _printProductLedger(std::size_t rowIndex);

    StockPeriod period() const;
    StockReportInputs reportInputs() const;

    // How the report rows changed: only the figures of some rows (the same
    // products in the same order, the same location), or all of them.
    const ListChanges& rowChanges() const { return _rowChanges; }

signals:
    void changed();

private:
    void _rebuild();
    void _rebuildPurchases();
    // Notes how `next` differs from the rows shown now.
    void _compareRows(const StockPageModel& next);

    StockPageInputs _inputs;
    StockPagePorts _ports;
    bool _purchasesOnly = false;
    HistoryDateFilter* _dateFilter = nullptr;
    std::string _location = "counter";
    std::string _category = "All";
    std::string _search;
    bool _hideZero = true;
    StockPageModel _model;
    std::uint64_t _inputsGeneration = 0;
    StockReportCache _cache;
    ListChanges _rowChanges;
    SlotNames _rowsSlotNames;
};

}  // namespace lumbrisk
