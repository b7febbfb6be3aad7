/*
 * Words the figures of stock report rows for the page, for printing and for export, and holds the
 * help texts shown beside them. The functions keep no state: they take rows that are already
 * calculated and filtered, and shape them without working out stock again. Several of them choose
 * what to show by whether the location is the counter, and treat any other location as the godown
 * side. For export, exportFile joins exportHeaders and exportRows, while exportPath settles the
 * file name's ending.
 */
#include "stock/core/stock_page_texts.h"

#include <set>

#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

std::string StockPageTexts::locationLabel(std::string_view location) {
    return DashboardFormats::_stockLocationLabel(location);
}

// Gives an empty text when no row is in alert. Otherwise it counts all alerts but names at most
// the first three, in row order, each as closing stock over minimum.
std::string StockPageTexts::alertBannerText(std::string_view location,
                                            const std::vector<StockReportRow>& rows) {
    std::vector<const StockReportRow*> alerts;
    for (const StockReportRow& row : rows) {
        if (row.isAlert()) {
            alerts.push_back(&row);
        }
    }
    if (alerts.empty()) {
        return {};
    }
    const std::size_t n = alerts.size();
    std::string text = locationLabel(location) + " alert: " + std::to_string(n) + " item" +
                       (n == 1 ? "" : "s") + " below minimum. ";
    for (std::size_t i = 0; i < n && i < 3; ++i) {
        const StockReportRow& row = *alerts[i];
        if (i > 0) {
            text += ", ";
        }
        text += row.product.name + " (" +
                DashboardProducts::_formatProductStockQty(row.product, row.closing) + "/" +
                DashboardProducts::_formatProductStockQty(row.product, row.minimum) + ")";
    }
    // With five alerts three are named and the text ends in "+2 more"; with exactly three nothing
    // is added. The 3 here must match the loop limit above.
    if (n >= 4) {
        text += " +" + std::to_string(n - 3) + " more";
    }
    return text;
}

std::vector<std::string> StockPageTexts::reportChips(std::string_view location,
                                                     const StockReportFigures& figures) {
    std::vector<std::string> chips{"Received " + formatStockQty(figures.received)};
    // A transfer is incoming for the counter and outgoing elsewhere, so one direction is shown,
    // even when it is zero. The return chip, in contrast, appears only above zero.
    if (location == StockReport::kCounter) {
        chips.push_back("GTC In " + formatStockQty(figures.gtcIn));
    } else {
        chips.push_back("GTC Out " + formatStockQty(figures.gtcOut));
    }
    if (figures.returned > 0) {
        chips.push_back("Return " + formatStockQty(figures.returned));
    }
    chips.push_back("Sale " + formatStockQty(figures.sale));
    return chips;
}

std::vector<StockMetric> StockPageTexts::rowMetrics(std::string_view location,
                                                    const StockReportRow& row) {
    const auto qty = [&row](double value) {
        return DashboardProducts::_formatProductStockQty(row.product, value);
    };
    const bool counter = location == StockReport::kCounter;
    // Opening and received are shown even at zero, so a row has at least these two figures. The
    // others depend on the location or on having a value.
    std::vector<StockMetric> out{{"O", qty(row.opening)}, {"R", qty(row.received)}};
    const double transfer = counter ? row.gtcIn : row.gtcOut;
    // Tested against zero rather than for being positive, so a negative figure still shows; the
    // same goes for returned below.
    if (transfer != 0) {
        out.push_back({counter ? "GTC In" : "GTC Out", qty(transfer)});
    }
    if (row.returned != 0) {
        out.push_back({"Return", qty(row.returned)});
    }
    // Sales are taken from counter stock, so other locations get no sale figure here.
    if (counter) {
        out.push_back({"S", qty(row.sale)});
    }
    if (row.minimum > 0) {
        out.push_back({"Min", qty(row.minimum)});
    }
    return out;
}

std::string StockPageTexts::pendingSlotsText(const StockReportRow& row,
                                             const SlotNames& slotNames) {
    // Written as "not above zero" so that a value that is not a number also gives no text. Without
    // details there would be no slot to name after "from".
    if (!(row.pendingDeduction > 0) || row.pendingDetails.empty()) {
        return {};
    }
    // The set drops repeats and sorts by number: details from slots 3, 1 and 3 name slot 1 and
    // then slot 3, once each.
    std::set<std::int64_t> slots;
    for (const PendingStockDeductionDetail& detail : row.pendingDetails) {
        slots.insert(detail.slotNumber);
    }
    std::string text =
        "Unsaved slots: " +
        DashboardProducts::_formatProductStockQty(row.product, row.pendingDeduction) + " from ";
    bool first = true;
    for (const std::int64_t slot : slots) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += SlotLayout::_slotRecordLabel(slot, slotNames);
    }
    return text;
}

// Shows the quantity as entered on the bill next to what it takes from stock, because the two may
// be in different units.
std::string StockPageTexts::pendingDetailText(const BillingProduct& product,
                                              const PendingStockDeductionDetail& detail) {
    std::string text = detail.itemName + ": " + formatStockQty(detail.quantity);
    // A unit of spaces alone counts as none, which avoids a dangling gap before the arrow. A real
    // unit is added as stored.
    if (!trim(detail.unit).empty()) {
        text += " " + detail.unit;
    }
    return text + " -> stock deduction " +
           DashboardProducts::_formatProductStockQty(product, detail.deduction);
}

// ---- Print and export

std::vector<BillingStockPrintRow> StockPageTexts::printRows(
    const std::vector<StockReportRow>& rows) {
    std::vector<BillingStockPrintRow> out;
    out.reserve(rows.size());
    for (const StockReportRow& row : rows) {
        const auto qty = [&row](double value) {
            return DashboardProducts::_formatProductStockQty(row.product, value);
        };
        // Folds the row's movements into one column in and one out: received 4 with GTC in 6
        // prints 10, and sale 5 with returned 1 prints 6. Closing is taken from the row and not
        // recalculated, so a new kind of movement must be added to one of these sums or the
        // printed line will not add up. exportRows uses the same sums and must change with it.
        out.push_back({row.product.name, DashboardProducts::_stockPrintUnit(row.product),
                       qty(row.opening), qty(row.received + row.gtcIn),
                       qty(row.sale + row.gtcOut + row.returned), qty(row.closing)});
    }
    return out;
}

// The order must match the values built in exportRows, because the two are joined by position.
std::vector<std::string> StockPageTexts::exportHeaders() {
    return {"Product", "Category", "Unit", "Opening", "Received", "Sale/Out", "Closing"};
}

// Unlike printRows, quantities go out as plain numbers without a formatted unit; the unit has its
// own column.
std::vector<ReportRow> StockPageTexts::exportRows(const std::vector<StockReportRow>& rows) {
    std::vector<ReportRow> out;
    out.reserve(rows.size());
    for (const StockReportRow& row : rows) {
        // The stored category, blank included: the file keeps what the
        // product holds, while the table shows "General".
        out.push_back(ReportRow{row.product.name, row.product.category,
                                DashboardProducts::_stockPrintUnit(row.product), row.opening,
                                row.received + row.gtcIn, row.sale + row.gtcOut + row.returned,
                                row.closing});
    }
    return out;
}

// Both formats share the same headers, rows and file stem. The period text, the title and the
// clock are used for the PDF alone, so a CSV carries none of them.
BillingReportExportFile StockPageTexts::exportFile(StockExportFormat format,
                                                   std::string_view location,
                                                   const std::string& periodText,
                                                   const std::vector<StockReportRow>& rows,
                                                   const Clock& clock) {
    const std::string label = locationLabel(location);
    const std::string stem = toLower(label) + "_stock_report";
    if (format == StockExportFormat::csv) {
        return BillingReportExportService::buildTableCsv(exportHeaders(), stem, exportRows(rows));
    }
    return BillingReportExportService::buildTablePdf(
        exportHeaders(), stem, periodText, exportRows(rows), label + " Stock Report", clock);
}

std::string StockPageTexts::exportPath(std::string path, StockExportFormat format) {
    const std::string extension = format == StockExportFormat::csv ? ".csv" : ".pdf";
    // The ending is compared in lower case, so "Stock.PDF" is kept as it is. A different ending is
    // added to, not replaced: "stock.csv" saved as PDF becomes "stock.csv.pdf".
    if (!endsWith(toLower(path), extension)) {
        path += extension;
    }
    return path;
}

// ---- Guide entries

GuideInfo StockPageTexts::stockGuide() {
    return {"Stock Guide",
            "Review counter/godown stock, alerts and printable stock reports. Open Purchase from "
            "Billing for supplier entries and history.",
            {"Counter stock decreases when bill items are added.",
             "Godown stock moves to counter through GTC.",
             "Purchase adds stock and can create supplier payable balance."}};
}

GuideInfo StockPageTexts::locationGuide() {
    return {"Counter / Godown Stock",
            "Switches which stock location is being reviewed.",
            {"Counter stock is what is available for sales.", "Godown stock is storage stock.",
             "Use GTC from Billing Home to transfer godown stock to counter stock."}};
}

GuideInfo StockPageTexts::hideZeroGuide() {
    return {"Hide Zero Stock",
            "Hides products with zero closing stock from the visible report.",
            {"Useful when you want to focus only on available or negative stock.",
             "This is only a view filter; it does not delete products."}};
}

GuideInfo StockPageTexts::categoryGuide() {
    return {"Stock Category Filter",
            "Filters stock report rows by product category.",
            {"Use it when many products are available and you need only one category.",
             "Printed stock report follows this category filter."}};
}

GuideInfo StockPageTexts::printGuide() {
    // printRows applies no filter of its own, so this promise depends on the caller passing the
    // rows already narrowed by date, location, category and search.
    return {"Print Stock Report",
            "Prints the visible stock report with opening, received, sale and closing quantities.",
            {"The print follows selected date range, stock location, category and search filters.",
             "Use it for daily counter/godown stock checking."}};
}

// The movements named here mirror the kinds of StockLedgerEntry; a new kind needs a mention in
// this text too.
GuideInfo StockPageTexts::ledgerGuide(const std::string& productName) {
    return {"Product Stock Ledger",
            "Prints movement flow for " + productName + " in the selected stock location.",
            {"Ledger includes purchases, supplier returns, sales, customer returns, exchange sales "
             "and GTC transfer movement.",
             "Use it to audit why an item stock increased or decreased."}};
}

}  // namespace lumbrisk
