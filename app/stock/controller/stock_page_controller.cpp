/*
 * Turns the inputs, the date range and the user's filter choices into one StockPageModel, and runs
 * the print and export actions on what that model holds. A change of data or of a control ends in
 * `_rebuild`, which refreshes the stale parts of `_cache`, fills a new model, compares its rows
 * with the old ones, swaps it in and emits `changed`. Setters therefore only store their value and
 * rebuild. The coroutines work on copies of the ports and test a QPointer after a wait, since the
 * controller may be destroyed while they are suspended.
 */
#include "stock/controller/stock_page_controller.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "core/clock.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// One permission key covers the printed report, the export and the product ledger; only the reason
// text passed beside it differs.
constexpr const char* kPrintStockReport = "printStockReport";

}  // namespace

StockPageController::StockPageController(StockPageInputs inputs, StockPagePorts ports,
                                         bool purchasesOnly, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _ports(std::move(ports)),
      _purchasesOnly(purchasesOnly) {
    // The date filter gets the page's own guide hook in place of whatever `dateFilter.guide` held,
    // so guide mode acts the same on the date controls.
    HistoryDateFilterPorts datePorts = _ports.dateFilter;
    datePorts.guide = _ports.guide;
    _dateFilter = new HistoryDateFilter(HistoryDateFilterTexts::stock(), std::move(datePorts),
                                        _inputs.activeDate, this);
    connect(_dateFilter, &HistoryDateFilter::changed, this, [this] { _rebuild(); });
    // The first model is built here, after the filter exists, because `_rebuild` reads its range.
    _rebuild();
}

namespace {

// Whether the open bills hold the same lines (lines never change in place).
bool sameDraftLines(const BillDrafts& a, const BillDrafts& b) {
    // Equal sizes must be established first: the loop below advances `other` without testing it
    // against the end of `b`.
    if (a.size() != b.size()) {
        return false;
    }
    auto other = b.begin();
    for (const auto& [slot, draft] : a) {
        // Only the slot and the items count, so a draft that differs in anything else is still
        // taken as the same and causes no new report.
        if (slot != other->first || draft.items() != other->second.items()) {
            return false;
        }
        ++other;
    }
    return true;
}

// Whether the page would show the same report and purchases for both.
bool sameReportInputs(const StockPageInputs& a, const StockPageInputs& b) {
    using S = BillingStoreSnapshot;
    // Guide mode and the print profile are left out because `_rebuild` does not read them.
    // Anything `_rebuild` newly reads from the inputs has to be added here, or the page keeps
    // showing the old result.
    return sameLists(a.snapshot, b.snapshot, &S::products, &S::bills, &S::salesReturns,
                     &S::purchases, &S::purchaseReturns, &S::gtcTransfers, &S::productLogs,
                     &S::supplierPayments) &&
           a.activeDate == b.activeDate && a.slotNames == b.slotNames &&
           sameDraftLines(a.drafts, b.drafts);
}

}  // namespace

void StockPageController::setInputs(StockPageInputs inputs) {
    // The dashboard hands its state over on every change of its own; the
    // report is worked out again only when what it reads changed.
    if (sameReportInputs(inputs, _inputs)) {
        // Has to be worked out before the move below overwrites the old guide mode.
        const bool guideChanged = inputs.guideMode != _inputs.guideMode;
        _inputs = std::move(inputs);
        // The model does not hold the guide mode, so no rebuild is needed, but listeners that read
        // it through `inputs()` must still be told. A new print profile is stored without a signal
        // and is picked up by the next print.
        if (guideChanged) {
            emit changed();
        }
        return;
    }
    _inputs = std::move(inputs);
    // Makes the whole cache stale: `_rebuild` compares this number with the one the cache was
    // filled under.
    ++_inputsGeneration;
    // Rebuilds through `changed` when the business date moved.
    const QSignalBlocker quiet(_dateFilter);
    // With the filter's signals blocked, a moved date does not start a rebuild of its own, so the
    // explicit call below is the only one. The blocker silences the filter alone; this
    // controller's `changed` still goes out.
    _dateFilter->setActiveDate(_inputs.activeDate);
    _rebuild();
}

StockPeriod StockPageController::period() const {
    const HistoryDateRange& range = _dateFilter->range();
    return {range._effectiveFrom(), range.end()};
}

StockReportInputs StockPageController::reportInputs() const {
    const BillingStoreSnapshot& s = _inputs.snapshot;
    StockReportInputs in;
    in.products = s.products;
    in.bills = s.bills;
    in.salesReturns = s.salesReturns;
    in.purchases = s.purchases;
    in.purchaseReturns = s.purchaseReturns;
    in.gtcTransfers = s.gtcTransfers;
    in.productLogs = s.productLogs;
    // This points into the controller's own state, so the result must not outlive the controller,
    // and it sees other drafts once `setInputs` has run. Fetch it afresh after a wait instead of
    // keeping it.
    in.drafts = &_inputs.drafts;
    in.activeDate = _inputs.activeDate;
    return in;
}

void StockPageController::_rebuild() {
    const StockReportInputs in = reportInputs();
    const HistoryDateRange& range = _dateFilter->range();
    StockPageModel model;
    model.purchasesOnly = _purchasesOnly;
    model.location = _location;
    model.locationLabel = StockPageTexts::locationLabel(_location);
    model.periodText = range.rangeText();
    model.hideZero = _hideZero;

    // What reads the whole store is kept while the store's lists and the
    // open bills stay the same: a keystroke in the search or a switch only
    // filters.
    StockReportCache& cache = _cache;
    if (!cache.pendingReady || cache.inputs != _inputsGeneration) {
        // Replacing the whole struct also clears the flags for categories and rows and drops the
        // search and the purchase tiles, so each is worked out again when next needed.
        cache = StockReportCache{};
        cache.inputs = _inputsGeneration;
        cache.details = StockReport::_pendingCounterDeductionDetailsByProduct(in);
        cache.pendingSums = StockReport::_pendingCounterDeductionsFromDetails(cache.details);
        cache.pendingGtc = StockReport::_pendingGtcQuantityByProduct(in);
        cache.totals = StockReport::locationTotals(in, cache.pendingSums, cache.pendingGtc);
        cache.pendingReady = true;
    }
    model.totals = cache.totals;
    // The totals are worked out without the period, category or search, so "Total Qty" stands for
    // the whole location while the other health tiles follow the filtered rows.
    const double locationTotal =
        _location == StockReport::kCounter ? model.totals.counter : model.totals.godown;

    model.dateCard.title = model.periodText;
    model.dateCard.fromLabel = range.fromLabel();
    model.dateCard.toLabel = range.toLabel();
    // A search of blanks only does not count: with "  " no row search is built and Clear is not
    // offered on its account.
    const bool searching = !trim(_search).empty();

    if (_purchasesOnly) {
        model.searchLabel = "Search purchase by supplier or item";
        const auto listed = PurchaseHistory::listed(in.purchases, _location, period(), _search);
        // A purchase's settlement walks every payment and return: worked
        // out once per purchase while the lists and the day stay.
        const Timestamp now = Timestamp::now();
        const Timestamp today = now.toLocal().dateOnly();
        // The tiles are worked out against the current time, so they are kept for one local day.
        // On a page left open past midnight, the first rebuild of the new day empties them.
        if (cache.tilesDay != today) {
            cache.tiles.clear();
            cache.tilesDay = today;
        }
        // Returns a reference into the cache. Further inserts leave references to unordered_map
        // elements valid, but a `clear` would not, so the tiles must not be emptied while the
        // report is being built.
        const auto tileOf = [&](const BillingPurchase& purchase) -> const PurchaseHistoryTile& {
            // The key is the purchase's address, not its id, so a tile is found again only while
            // the purchase object stays where it was.
            auto found = cache.tiles.find(&purchase);
            if (found == cache.tiles.end()) {
                const PurchaseSettlement settlement = PurchaseSettlementService::invoice(
                    purchase, _inputs.snapshot.supplierPayments, _inputs.snapshot.purchaseReturns);
                found =
                    cache.tiles.emplace(&purchase, PurchaseHistory::tile(settlement, now)).first;
            }
            return found->second;
        };
        model.purchases =
            PurchaseHistory::report(listed, _location, tileOf, _inputs.snapshot.supplierPayments);
        model.healthTitle = model.locationLabel + " purchase control";
        const bool owing = model.purchases.due > 0;
        model.health = {
            {"Purchases", std::to_string(listed.size()), "▤", "#E87922"},
            {"Total", "Rs " + PurchaseHistory::wholeRupees(model.purchases.total), "₹", "#063B35"},
            {"Due", "Rs " + PurchaseHistory::wholeRupees(model.purchases.due), owing ? "⚠" : "✓",
             owing ? "#D8452F" : "#0F7B5F"},
        };
        model.dateCard.chips = PurchaseHistory::chips(model.purchases);
        // Category and hide-zero play no part in the purchase history, so they do not make Clear
        // available here.
        model.dateCard.offerClear = range.hasDates() || searching;
        _compareRows(model);
        _model = std::move(model);
        emit changed();
        return;
    }

    model.searchLabel = "Search stock item or category";
    // Filled on the first stock-mode rebuild after a change of inputs. Only stock-managed products
    // are passed on, so a category used solely by other products is not offered.
    if (!cache.categoriesReady) {
        std::vector<BillingProduct> stockProducts;
        for (const BillingProduct& product : in.products) {
            if (DashboardStockUnits::_isStockManagedProduct(product)) {
                stockProducts.push_back(product);
            }
        }
        cache.categoryOptions = DashboardProducts::_productCategoryOptions(stockProducts);
        cache.categoriesReady = true;
    }
    model.categoryOptions = cache.categoryOptions;
    // A category that left the products falls back to "All".
    if (std::find(model.categoryOptions.begin(), model.categoryOptions.end(), _category) ==
        model.categoryOptions.end()) {
        // The member itself is overwritten, so the old choice does not return if its category
        // reappears later.
        _category = std::string(DashboardProducts::kAllCategories);
    }
    model.category = _category;

    const StockPeriod span = period();
    // The key is period and location only. Switching from counter to godown works the rows out
    // again, whereas typing in the search, choosing a category or flipping hide-zero just filters
    // the kept rows below.
    if (!cache.rowsReady || cache.from != span.from || cache.to != span.toExclusive ||
        cache.location != _location) {
        cache.rows = StockReport::_allStockReportRows(in, span, _location, cache.details,
                                                      cache.pendingSums, cache.pendingGtc);
        // The search was built from the previous rows, so it must go whenever they are replaced.
        cache.search.reset();
        cache.from = span.from;
        cache.to = span.toExclusive;
        cache.location = _location;
        cache.rowsReady = true;
    }
    StockReportFilter filter;
    filter.location = _location;
    filter.category = _category;
    filter.search = _search;
    filter.hideZero = _hideZero;
    // Built at the first real search and then kept for later keystrokes; until then the filter
    // gets a null pointer.
    if (searching && !cache.search) {
        cache.search.emplace(StockReport::_rowSearch(cache.rows));
    }
    model.rows =
        StockReport::_filterRows(cache.rows, filter, cache.search ? &*cache.search : nullptr);
    // The figures come from the filtered rows, so the alert and negative counts cover just what is
    // listed. If a category leaves 3 rows of which 1 is an alert, the tiles read 3 items and 1
    // alert.
    model.figures = StockReport::figures(model.rows);
    model.alertText = StockPageTexts::alertBannerText(_location, model.rows);
    model.reportTitle = model.locationLabel + " Report";
    model.noProducts = in.products.empty();
    model.healthTitle = model.locationLabel + " health";
    const bool alerts = model.figures.alertCount > 0;
    const bool negative = model.figures.negativeCount > 0;
    model.health = {
        {"Items", std::to_string(model.rows.size()), "▤", "#063B35"},
        {"Total Qty", formatStockQty(locationTotal), "▥", "#2F6FED"},
        {"Alerts", std::to_string(model.figures.alertCount), alerts ? "⚑" : "⚐",
         alerts ? "#E87922" : "#0F7B5F"},
        {"Negative", std::to_string(model.figures.negativeCount), negative ? "↘" : "✓",
         negative ? "#D8452F" : "#0F7B5F"},
    };
    model.dateCard.chips = StockPageTexts::reportChips(_location, model.figures);
    // The switch is on when the page opens, so Clear is offered from the start.
    model.dateCard.offerClear = range.hasDates() ||
                                _category != DashboardProducts::kAllCategories || searching ||
                                _hideZero;
    // Must come before the move below, since the comparison takes `_model` as the rows still on
    // show.
    _compareRows(model);
    _model = std::move(model);
    emit changed();
}

// Compares position by position: the first callback asks whether a place still holds the same
// product, the second whether its whole row is equal. The callbacks index both lists with the same
// `i`, hence the size test in the first argument.
void StockPageController::_compareRows(const StockPageModel& next) {
    const std::vector<StockReportRow>& shown = _model.rows;
    const std::vector<StockReportRow>& rows = next.rows;
    // The rows' texts read the location and the slot names besides the row.
    _rowChanges.compare(
        shown.size() == rows.size() && _model.location == next.location &&
            _rowsSlotNames == _inputs.slotNames,
        rows.size(), [&](std::size_t i) { return shown[i].product.id == rows[i].product.id; },
        [&](std::size_t i) { return shown[i] == rows[i]; });
    // Kept apart from the inputs because `setInputs` has already replaced `_inputs` by the time
    // the comparison runs, which would leave no old names to compare with.
    _rowsSlotNames = _inputs.slotNames;
}

// ---- Controls

void StockPageController::_selectLocation(const std::string& location) {
    // The hook may be unset, so it is tested before the call. When it answers true, the method
    // returns before touching any state, and the other guided controls follow the same pattern.
    if (_ports.guide && _ports.guide(StockPageTexts::locationGuide())) {
        return;
    }
    // Any text other than the godown key selects the counter, so `_location` holds one of two
    // values.
    _location = location == StockReport::kGodown ? "godown" : "counter";
    _rebuild();
}

void StockPageController::_selectCategory(const std::string& category) {
    if (_ports.guide && _ports.guide(StockPageTexts::categoryGuide())) {
        return;
    }
    // Stored unchecked; in stock mode `_rebuild` puts it back to "All" if it is not among the
    // options.
    _category = category;
    _rebuild();
}

void StockPageController::_setHideZero(bool on) {
    if (_ports.guide && _ports.guide(StockPageTexts::hideZeroGuide())) {
        return;
    }
    _hideZero = on;
    _rebuild();
}

void StockPageController::_setSearch(const std::string& text) {
    // There is no guide check here, so typing filters in guide mode too.
    _search = text;
    _rebuild();
}

QCoro::Task<void> StockPageController::_pickFromDate() {
    // Nothing is rebuilt here: a new date arrives through the filter's `changed` signal, connected
    // in the constructor.
    return _dateFilter->_pickFromDate();
}

QCoro::Task<void> StockPageController::_pickToDate() {
    return _dateFilter->_pickToDate();
}

void StockPageController::_clearFilter() {
    if (_ports.guide && _ports.guide(_dateFilter->texts().guide)) {
        return;
    }
    {
        // Blocked for this block only, so that clearing dates, category, search and switch
        // together gives one rebuild and listeners never see a half-cleared page.
        const QSignalBlocker quiet(_dateFilter);
        _dateFilter->_clearFilter();
    }
    _category = std::string(DashboardProducts::kAllCategories);
    _search.clear();
    // Clear returns to the opening state, in which zero rows are hidden.
    _hideZero = true;
    _rebuild();
}

void StockPageController::_showStockGuide() {
    if (_ports.showGuide) {
        _ports.showGuide(StockPageTexts::stockGuide());
    }
}

void StockPageController::_openOpeningStock() {
    if (_ports.onOpeningStock) {
        _ports.onOpeningStock();
    }
}

// ---- Print and export

QCoro::Task<void> StockPageController::_printStockReport() {
    if (_ports.guide && _ports.guide(StockPageTexts::printGuide())) {
        co_return;
    }
    if (_model.rows.empty()) {
        _ports.showSnackBar("No stock rows to print.");
        co_return;
    }
    QPointer<StockPageController> self(this);
    // This copy lives in the coroutine's frame, so the callbacks stay alive even if the
    // controller, and `_ports` with it, is destroyed during a wait.
    const StockPagePorts ports = _ports;
    auto asking = ports.requireStaffPermission(kPrintStockReport, "print stock report");
    const bool allowed = co_await asking;
    // After a wait `self` must be tested before any member is read; it turns null when the
    // controller is destroyed.
    if (!allowed || !self) {
        co_return;
    }
    const std::string label = _model.locationLabel;
    // The model is read after the permission answer, so the rows and period printed are those on
    // show at that moment, not at the click.
    auto printing =
        ports.printStockReport(_inputs.printProfile, _model.periodText,
                               StockPageTexts::printRows(_model.rows), label + " Report");
    const bool printed = co_await printing;
    if (self) {
        ports.showSnackBar(label +
                           (printed ? " report sent to printer." : " report print failed."));
    }
}

QCoro::Task<void> StockPageController::_exportStockReport() {
    // Unlike printing, an export without rows ends without a message.
    if (_model.rows.empty()) {
        co_return;
    }
    QPointer<StockPageController> self(this);
    const StockPagePorts ports = _ports;
    auto asking = ports.requireStaffPermission(kPrintStockReport, "export stock report");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return;
    }
    const std::string label = _model.locationLabel;
    auto choosing = ports.chooseExportFormat("Export " + label + " Report");
    const std::optional<StockExportFormat> format = co_await choosing;
    // Covers both a cancelled dialog and a page that closed while it was open.
    if (!format || !self) {
        co_return;
    }
    // What is exported is what was shown when the format was chosen.
    const std::string location = _location;
    // Copies are needed because a rebuild during the save dialog replaces `_model`.
    const std::string periodText = _model.periodText;
    const std::vector<StockReportRow> rows = _model.rows;
    const bool csv = *format == StockExportFormat::csv;
    bool failed = false;
    // Building the file, the save dialog and the write share one handler, so an exception derived
    // from std::exception in any of them ends in the same failure message.
    try {
        const BillingReportExportFile file =
            StockPageTexts::exportFile(*format, location, periodText, rows, clock());
        auto picking = ports.chooseSavePath("Save " + label + " Stock Report", file.fileName,
                                            csv ? "csv" : "pdf");
        const std::optional<std::string> chosen = co_await picking;
        if (!chosen || !self) {
            co_return;
        }
        // The message below names this path, the one written, rather than the raw answer of the
        // dialog.
        const std::string path = StockPageTexts::exportPath(*chosen, *format);
        auto writing = ports.writeFile(path, file.bytes);
        co_await writing;
        if (self) {
            ports.showSnackBar(label + " report saved to " + path);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    // The write goes to a temporary file first, so a failure leaves any
    // file already at the path as it was.
    if (failed && self) {
        ports.showSnackBar("Failed to export stock report.");
    }
}

QCoro::Task<void> StockPageController::_printProductLedger(std::size_t rowIndex) {
    // The index comes from the caller and may refer to a longer list than the one now held; such a
    // call does nothing.
    if (rowIndex >= _model.rows.size()) {
        co_return;
    }
    // A copy, since a rebuild during the permission wait may replace or reorder the rows and the
    // index would then mean another product.
    const StockReportRow row = _model.rows[rowIndex];
    if (_ports.guide && _ports.guide(StockPageTexts::ledgerGuide(row.product.name))) {
        co_return;
    }
    QPointer<StockPageController> self(this);
    const StockPagePorts ports = _ports;
    auto asking = ports.requireStaffPermission(kPrintStockReport, "print product stock ledger");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return;
    }
    // The ledger follows the location and period shown now.
    StockLedgerPrint print = StockLedger::printRows(reportInputs(), period(), _location, row);
    // Filled by position, so the order must match the fields of StockLedgerPrintRequest: "Out"
    // becomes the debit label and "In" the credit label.
    StockLedgerPrintRequest request{_inputs.printProfile,
                                    std::move(print.subtitle),
                                    std::move(print.closingText),
                                    _model.periodText,
                                    std::move(print.rows),
                                    "Product Stock Ledger",
                                    "Out",
                                    "In"};
    auto printing = ports.printLedger(std::move(request));
    const bool printed = co_await printing;
    if (self) {
        ports.showSnackBar(row.product.name +
                           (printed ? " ledger sent to printer." : " ledger print failed."));
    }
}

}  // namespace lumbrisk
