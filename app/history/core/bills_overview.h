#pragma once

#include <string>
#include <vector>

#include "rules/billing_day_close_service.h"

namespace lumbrisk {

// The strip of the Bills overview: the active business day's net customer
// collection, the money customers paid in cash and UPI that day after
// refunds. The page's range and search never change it.
struct BillsCollectionStrip {
    double cashCollection = 0;  // cash sales + cash collections, two decimals
    double upiCollection = 0;   // UPI sales + UPI collections, two decimals
    double netCollection = 0;   // their sum
    std::string dateText;       // "05 Mar 2026"

    static BillsCollectionStrip of(const BillingDayCloseSummary& summary);

    // "05 Mar 2026 • Full active day • After refunds"
    std::string subtitle() const;
};

// One row of the breakdown dialog; a divider has no title.
struct BillsBreakdownRow {
    std::string title;
    std::string value;
    std::string note;
    bool divider = false;

    bool operator==(const BillsBreakdownRow&) const = default;
};

struct BillsCollectionBreakdown {
    static std::vector<BillsBreakdownRow> rows(const BillingDayCloseSummary& summary);
    static std::string note();
};

// How many cards stand in a row: the width over 155 times the text scale
// (held within 1..2), rounded down, held within 1..6.
int billsOverviewCardsPerRow(double width, double textScale);
// Whether the strip's three parts stand in one row.
bool billsStripInOneRow(double width, double textScale);

}  // namespace lumbrisk
