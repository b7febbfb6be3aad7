#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/timestamp.h"

namespace lumbrisk::year {

// The size and mix of a simulated year. Every choice is drawn from one
// generator seeded with `seed`, so a configuration always plays the same year.
struct YearConfig {
    std::uint64_t seed = 41;
    int days = 365;
    int billsPerDay = 274;  // about 100k bills a year
    // The first business day (local midnight is taken of it).
    int startYear = 2025;
    int startMonth = 4;
    int startDay = 1;
    // Every how many bills one is taken back (a return, or an exchange every
    // `exchangeEvery`-th time); 0 turns returns off.
    int returnEvery = 40;
    int exchangeEvery = 4;
    // Per business day.
    int purchasesPerDay = 3;
    int transfersPerDay = 3;
    int collectionsPerDay = 3;
    // Every how many days a supplier is paid, goods go back to a supplier and
    // the day is closed; 0 turns the action off.
    int supplierPaymentEvery = 2;
    int purchaseReturnEvery = 9;
    int dayCloseEvery = 1;
};

// One commit the store acknowledged: its kind ("bill", "sales_return",
// "exchange", "purchase", "purchase_return", "gtc_transfer", "collection",
// "supplier_payment", "day_close") and the id of the record it stored.
struct YearAck {
    std::string kind;
    std::string id;
};

// What the year wrote, by kind.
struct YearCounts {
    std::int64_t bills = 0;
    std::int64_t cashBills = 0;
    std::int64_t upiBills = 0;
    std::int64_t splitBills = 0;
    std::int64_t creditBills = 0;
    std::int64_t salesReturns = 0;
    std::int64_t exchanges = 0;
    std::int64_t purchases = 0;
    std::int64_t creditPurchases = 0;
    std::int64_t purchaseReturns = 0;
    std::int64_t gtcTransfers = 0;
    std::int64_t collections = 0;
    std::int64_t supplierPayments = 0;
    std::int64_t dayCloses = 0;
    std::int64_t draftWrites = 0;  // every line added to an open bill or table

    std::int64_t commits() const {
        return bills + salesReturns + exchanges + purchases + purchaseReturns + gtcTransfers +
               collections + supplierPayments + dayCloses;
    }
};

// A product's stock as the year found it, before the first commit.
struct OpeningStock {
    double counter = 0;
    double godown = 0;
};

// A year of a shop's business, played through Billing Mode's controllers
// without widgets: the dashboard over the real store on a SQLite file in
// `storeFolder`, the checkout, the record commits and the sales adjustments,
// each dialog answered by the script. Bills (cash, UPI, split, credit),
// returns and exchanges, purchases into the godown and the counter (cash and
// credit), godown-to-counter transfers, borrower collections, supplier
// payments, purchase returns and day closes, day after day with the business
// date moving on.
//
// Needs a QCoreApplication (the controllers' coroutines resume on its event
// loop). Throws std::runtime_error, naming the step and the last message the
// screen was shown, when a commit the script expected was not acknowledged.
class YearSimulation {
public:
    YearSimulation(YearConfig config, std::filesystem::path storeFolder);
    ~YearSimulation();
    YearSimulation(const YearSimulation&) = delete;
    YearSimulation& operator=(const YearSimulation&) = delete;

    // Seeds the store (catalogue with opening stock, suppliers, borrowers) and
    // plays the year. `onAck` runs right after each commit is acknowledged.
    void run(const std::function<void(const YearAck&)>& onAck = {});

    const YearConfig& config() const;
    // The store's database file.
    std::filesystem::path databasePath() const;
    // Product id -> stock as seeded, before the first commit.
    const std::map<std::string, OpeningStock>& openingStock() const;
    const YearCounts& counts() const;
    // Local midnights of the first and the last business day.
    Timestamp firstDay() const;
    Timestamp lastDay() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace lumbrisk::year
