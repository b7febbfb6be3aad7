/*
 * Prepares the customer money figures of a day's summary for display and works out how the
 * overview is laid out. The breakdown rows take their totals from BillsCollectionStrip::of, so the
 * strip and the breakdown agree for the same summary. The two layout functions depend on nothing
 * but width and text scale.
 */
#include "history/core/bills_overview.h"

#include <algorithm>
#include <cmath>

#include "core/money.h"
#include "dashboard/core/dashboard_formats.h"
#include "history/core/bills_history.h"

namespace lumbrisk {

BillsCollectionStrip BillsCollectionStrip::of(const BillingDayCloseSummary& summary) {
    BillsCollectionStrip strip;
    strip.cashCollection = r2(summary.cashSales + summary.cashCollections);
    strip.upiCollection = r2(summary.upiSales + summary.upiCollections);
    // Adds the two figures stored above, so the total follows from the same values the breakdown
    // lists.
    strip.netCollection = strip.cashCollection + strip.upiCollection;
    strip.dateText = DashboardFormats::_formatDateOnly(summary.businessDate);
    return strip;
}

std::string BillsCollectionStrip::subtitle() const {
    return dateText + " • Full active day • After refunds";
}

std::vector<BillsBreakdownRow> BillsCollectionBreakdown::rows(
    const BillingDayCloseSummary& summary) {
    const BillsCollectionStrip strip = BillsCollectionStrip::of(summary);
    return {
        {"Cash sales & exchanges (net)", historyMoney(summary.cashSales),
         "Customer cash refunds already deducted"},
        {"+ Cash customer collections", historyMoney(summary.cashCollections), ""},
        {"Net cash collection", historyMoney(strip.cashCollection), ""},
        {"", "", "", true},
        {"UPI sales & exchanges (net)", historyMoney(summary.upiSales),
         "Customer UPI refunds already deducted"},
        {"+ UPI customer collections", historyMoney(summary.upiCollections), ""},
        {"Net UPI collection", historyMoney(strip.upiCollection), ""},
        {"", "", "", true},
        {"Total customer collection", historyMoney(strip.netCollection), ""},
    };
}

std::string BillsCollectionBreakdown::note() {
    return "Cash + UPI received from customers, after refunds.\n"
           "Excludes unpaid credit, opening cash, purchases, supplier payments/refunds and "
           "expenses.\n"
           "This is not profit or drawer cash. List filters do not change this active-day total.";
}

// Allows 155 units of width a card, widened by the text scale, and gives 1 to 6 cards. A width of
// 800 gives 5 at scale 1 and 3 at scale 1.5. Clamping before the cast keeps a huge width within
// int.
int billsOverviewCardsPerRow(double width, double textScale) {
    if (!std::isfinite(width) || width <= 0) {
        return 1;
    }
    const double scale = std::isfinite(textScale) ? std::clamp(textScale, 1.0, 2.0) : 1.0;
    const double perRow = std::floor(width / (155.0 * scale));
    return static_cast<int>(std::clamp(perRow, 1.0, 6.0));
}

// Both limits are inclusive, and a NaN in either argument gives false.
bool billsStripInOneRow(double width, double textScale) {
    return width >= 700 && textScale <= 1.3;
}

}  // namespace lumbrisk
