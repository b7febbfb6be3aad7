#pragma once

#include <string>

namespace lumbrisk {

// Rows of the list documents, already formatted by the screen that prints
// them; the print service prints their texts as they stand. Build them with
// every field given, in field order.

// One product of a transfer slip.
struct BillingGtcStockPrintRow {
    std::string productName;    // printed in upper case
    std::string unit;           // carried, printed nowhere
    std::string godownOpening;  // "-" when the caller has no figure
    std::string outgoing;
    std::string godownClosing;  // "-" when the caller has no figure

    bool operator==(const BillingGtcStockPrintRow&) const = default;
};

// One product of the stock report, in the product's stock unit.
struct BillingStockPrintRow {
    std::string productName;
    std::string unit;  // carried, printed nowhere
    std::string opening;
    std::string received;
    std::string sale;
    std::string closing;

    bool operator==(const BillingStockPrintRow&) const = default;
};

// One ledger entry.
struct BillingLedgerPrintRow {
    std::string dateText;  // date, a space, time
    std::string title;
    std::string detail;  // may be empty
    double debit = 0;
    double credit = 0;
    std::string balanceText;  // the running balance after the entry

    bool operator==(const BillingLedgerPrintRow&) const = default;
};

// One party of a printed party list.
struct BillingPartyPrintRow {
    std::string name;
    std::string phone;  // may be blank
    std::string balanceText;

    bool operator==(const BillingPartyPrintRow&) const = default;
};

}  // namespace lumbrisk
