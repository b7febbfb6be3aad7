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

constexpr const char* kPrintStockReport = "printStockReport";

}  // namespace

StockPageController::StockPageController(StockPageInputs inputs, StockPagePorts ports,
                                         bool purchasesOnly, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _ports(std::move(ports)),
      _purchasesOnly(purchasesOnly) {
    HistoryDateFilterPorts datePorts = _ports.dateFilter;
    datePorts.guide = _ports.guide;
    _dateFilter = new HistoryDateFilter(HistoryDateFilterTexts::stock(), std::move(datePorts),
                                        _inputs.activeDate, this);
    connect(_dateFilter, &HistoryDateFilter::changed, this, [this] { _rebuild(); });
    _rebuild();
}

void StockPageController::setInputs(StockPageInputs inputs) {
    _inputs = std::move(inputs);
    // Rebuilds through `changed` when the business date moved.
    const QSignalBlocker quiet(_dateFilter);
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

    const PendingDeductionDetails details =
        StockReport::_pendingCounterDeductionDetailsByProduct(in);
    const StockQuantityByProduct pendingSums =
        StockReport::_pendingCounterDeductionsFromDetails(details);
    const StockQuantityByProduct pendingGtc = StockReport::_pendingGtcQuantityByProduct(in);
    model.totals = StockReport::locationTotals(in, pendingSums, pendingGtc);
    const double locationTotal =
        _location == StockReport::kCounter ? model.totals.counter : model.totals.godown;

    model.dateCard.title = model.periodText;
    model.dateCard.fromLabel = range.fromLabel();
    model.dateCard.toLabel = range.toLabel();
    const bool searching = !trim(_search).empty();

    if (_purchasesOnly) {
        model.searchLabel = "Search purchase by supplier or item";
        const auto listed = PurchaseHistory::listed(in.purchases, _location, period(), _search);
        model.purchases =
            PurchaseHistory::report(listed, _location, _inputs.snapshot.supplierPayments,
                                    _inputs.snapshot.purchaseReturns, Timestamp::now());
        model.healthTitle = model.locationLabel + " purchase control";
        const bool owing = model.purchases.due > 0;
        model.health = {
            {"Purchases", std::to_string(listed.size()), "▤", "#E87922"},
            {"Total", "Rs " + PurchaseHistory::wholeRupees(model.purchases.total), "₹", "#063B35"},
            {"Due", "Rs " + PurchaseHistory::wholeRupees(model.purchases.due), owing ? "⚠" : "✓",
             owing ? "#D8452F" : "#0F7B5F"},
        };
        model.dateCard.chips = PurchaseHistory::chips(model.purchases);
        model.dateCard.offerClear = range.hasDates() || searching;
        _model = std::move(model);
        emit changed();
        return;
    }

    model.searchLabel = "Search stock item or category";
    std::vector<BillingProduct> stockProducts;
    for (const BillingProduct& product : in.products) {
        if (DashboardStockUnits::_isStockManagedProduct(product)) {
            stockProducts.push_back(product);
        }
    }
    model.categoryOptions = DashboardProducts::_productCategoryOptions(stockProducts);
    // A category that left the products falls back to "All".
    if (std::find(model.categoryOptions.begin(), model.categoryOptions.end(), _category) ==
        model.categoryOptions.end()) {
        _category = std::string(DashboardProducts::kAllCategories);
    }
    model.category = _category;

    StockReportFilter filter;
    filter.location = _location;
    filter.category = _category;
    filter.search = _search;
    filter.hideZero = _hideZero;
    model.rows =
        StockReport::_stockReportRows(in, period(), filter, details, pendingSums, pendingGtc);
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
    _model = std::move(model);
    emit changed();
}

// ---- Controls

void StockPageController::_selectLocation(const std::string& location) {
    if (_ports.guide && _ports.guide(StockPageTexts::locationGuide())) {
        return;
    }
    _location = location == StockReport::kGodown ? "godown" : "counter";
    _rebuild();
}

void StockPageController::_selectCategory(const std::string& category) {
    if (_ports.guide && _ports.guide(StockPageTexts::categoryGuide())) {
        return;
    }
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
    _search = text;
    _rebuild();
}

QCoro::Task<void> StockPageController::_pickFromDate() {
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
        const QSignalBlocker quiet(_dateFilter);
        _dateFilter->_clearFilter();
    }
    _category = std::string(DashboardProducts::kAllCategories);
    _search.clear();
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
    const StockPagePorts ports = _ports;
    auto asking = ports.requireStaffPermission(kPrintStockReport, "print stock report");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return;
    }
    const std::string label = _model.locationLabel;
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
    if (!format || !self) {
        co_return;
    }
    // What is exported is what was shown when the format was chosen.
    const std::string location = _location;
    const std::string periodText = _model.periodText;
    const std::vector<StockReportRow> rows = _model.rows;
    const bool csv = *format == StockExportFormat::csv;
    bool failed = false;
    try {
        const BillingReportExportFile file =
            StockPageTexts::exportFile(*format, location, periodText, rows, clock());
        auto picking = ports.chooseSavePath("Save " + label + " Stock Report", file.fileName,
                                            csv ? "csv" : "pdf");
        const std::optional<std::string> chosen = co_await picking;
        if (!chosen || !self) {
            co_return;
        }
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
    if (rowIndex >= _model.rows.size()) {
        co_return;
    }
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
