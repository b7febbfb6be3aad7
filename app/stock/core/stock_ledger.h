#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_print_rows.h"
#include "stock/core/stock_report.h"

namespace lumbrisk {

// One movement of a product's stock ledger, built when printed, never stored.
struct StockLedgerEntry {
    // The kinds, in the order entries of the same instant are listed.
    enum Kind : std::int64_t {
        purchase = 0,
        purchaseReturn = 1,
        sale = 2,
        salesReturn = 3,
        exchangeSale = 4,
        transfer = 5,
    };

    Timestamp date;
    std::int64_t kind = 0;
    std::string title;
    std::string detail;
    double debit = 0;   // quantity out
    double credit = 0;  // quantity in

    bool operator==(const StockLedgerEntry&) const = default;
};

// What a ledger print hands the print service.
struct StockLedgerPrint {
    std::string subtitle;     // "Rice (Counter Stock)"
    std::string closingText;  // the final balance
    std::vector<BillingLedgerPrintRow> rows;
};

// The movements of one product at one location in a period, oldest first,
// with the stock left after each, starting from the report row's opening.
// Unsaved open bills and the transfer draft give no entries.
class StockLedger {
public:
    static std::vector<StockLedgerEntry> _productStockLedgerEntries(const StockReportInputs& inputs,
                                                                    const StockPeriod& period,
                                                                    std::string_view location,
                                                                    const BillingProduct& product);

    // The print rows with their running balance; with no movement one
    // "Opening balance" row dated `period.from`.
    static StockLedgerPrint printRows(const StockReportInputs& inputs, const StockPeriod& period,
                                      std::string_view location, const StockReportRow& row);

    // Date, then kind; entries equal in both keep their order.
    static void sortEntries(std::vector<StockLedgerEntry>& entries);
};

}  // namespace lumbrisk
