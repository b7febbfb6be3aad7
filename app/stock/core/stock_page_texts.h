#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "dashboard/core/dashboard_sections.h"
#include "dashboard/core/slot_layout.h"
#include "printing/core/billing_print_rows.h"
#include "reports/core/billing_report_export_service.h"
#include "stock/core/stock_report.h"

namespace lumbrisk {

// One small figure of a report row: "O 12".
struct StockMetric {
    std::string label;
    std::string value;
    bool operator==(const StockMetric&) const = default;
};

enum class StockExportFormat { csv, pdf };

// The Stock page's texts, print rows and export lines, worked out from the
// report rows so that the page only draws them.
class StockPageTexts {
public:
    // "Counter Stock" or "Godown Stock".
    static std::string locationLabel(std::string_view location);

    // The below-minimum banner: "Counter Stock alert: 5 items below minimum.
    // A (1/2), B (0/3), C (2/5) +2 more"; empty without alert rows.
    static std::string alertBannerText(std::string_view location,
                                       const std::vector<StockReportRow>& rows);

    // The chips of the date card: "Received 5", "GTC In 2" (or "GTC Out"),
    // "Return 1" only when above 0, "Sale 3".
    static std::vector<std::string> reportChips(std::string_view location,
                                                const StockReportFigures& figures);

    // A row's figures in their order: O, R, GTC In/Out and Return when not
    // 0, S at the counter, Min when a minimum is set.
    static std::vector<StockMetric> rowMetrics(std::string_view location,
                                               const StockReportRow& row);

    // "Unsaved slots: 2 from Bill 1 (ID 1), Bill 3 (ID 3)": each slot once,
    // in ascending order; empty when the row has no unsaved deduction.
    static std::string pendingSlotsText(const StockReportRow& row, const SlotNames& slotNames);
    // One detail of the unsaved deduction dialog: "Tea: 2 cup -> stock
    // deduction 0.50".
    static std::string pendingDetailText(const BillingProduct& product,
                                         const PendingStockDeductionDetail& detail);

    // ---- Print and export

    static std::vector<BillingStockPrintRow> printRows(const std::vector<StockReportRow>& rows);
    static std::vector<std::string> exportHeaders();
    // Name, stored category, unit, then the four figures as doubles.
    static std::vector<ReportRow> exportRows(const std::vector<StockReportRow>& rows);
    // counter_stock_stock_report.csv / .pdf with its bytes. Throws what the
    // PDF writer throws.
    static BillingReportExportFile exportFile(StockExportFormat format, std::string_view location,
                                              const std::string& periodText,
                                              const std::vector<StockReportRow>& rows,
                                              const Clock& clock);
    // The path with the format's extension appended unless it ends with it
    // in any letter case.
    static std::string exportPath(std::string path, StockExportFormat format);

    // ---- Guide entries

    static GuideInfo stockGuide();
    static GuideInfo locationGuide();
    static GuideInfo hideZeroGuide();
    static GuideInfo categoryGuide();
    static GuideInfo printGuide();
    static GuideInfo ledgerGuide(const std::string& productName);
};

}  // namespace lumbrisk
