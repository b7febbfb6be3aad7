#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "store/records/billing_store_snapshot.h"
#include "year/year_simulation.h"

namespace lumbrisk::year {

// One broken invariant: which check, and enough of the records to find it.
struct YearViolation {
    std::string check;  // "stock", "supplier ledger", "borrowers", "bill payments",
                        // "reports", "bill numbers"
    std::string detail;
};

// What the checks know besides the store: the stock before the first commit
// and the business days the year covered (local midnights).
struct YearFacts {
    std::map<std::string, OpeningStock> opening;
    Timestamp firstDay;
    Timestamp lastDay;
};

// The whole store read from its database file by a store service of its own
// (a fresh connection, not the one that wrote it). Needs a QCoreApplication.
BillingStoreSnapshot readStoredYear(const std::filesystem::path& databasePath);

// Statements a year of business must leave true, each worked out from the
// stored records themselves and held against what the system keeps or
// shows. Every check answers its violations (none when it holds).
class YearInvariants {
public:
    // Per product, at the counter and in the godown: opening + received
    // (purchases into that location) + transferred in − sold + returned
    // (sales returns) − exchanged out − transferred out − returned to the
    // supplier = the stored stock. Sales take what their lines froze at the
    // sale (packs drawn by loose items, recipe ingredients).
    static std::vector<YearViolation> stock(const BillingStoreSnapshot& store,
                                            const std::map<std::string, OpeningStock>& opening);
    // Per supplier: purchase dues − payments − credit-adjustment returns is
    // never below zero and is what the system says is payable (the
    // settlement rule and the dashboard's index); no invoice is settled
    // beyond its due and no payment allocates more than it paid.
    static std::vector<YearViolation> supplierLedger(const BillingStoreSnapshot& store);
    // Per borrower: the dues of their credit bills (less what came back on
    // them) − collections is never below zero and is the outstanding the
    // dashboard offers to collect.
    static std::vector<YearViolation> borrowers(const BillingStoreSnapshot& store);
    // A paid bill received its total and tip; a credit bill less than its
    // total, and it names a stored borrower.
    static std::vector<YearViolation> billPayments(const BillingStoreSnapshot& store);
    // The Reports page's figures over a day, a month and the year equal the
    // sums of the stored bills, returns and collections in those windows.
    static std::vector<YearViolation> reports(const BillingStoreSnapshot& store,
                                              const Timestamp& firstDay, const Timestamp& lastDay);
    // Bill numbers are unique and run without a gap up to the next number.
    static std::vector<YearViolation> billNumbers(const BillingStoreSnapshot& store);

    static std::vector<YearViolation> all(const BillingStoreSnapshot& store,
                                          const YearFacts& facts);
};

// The violations one per line, at most `limit` of them, and how many more.
std::string describeViolations(const std::vector<YearViolation>& violations,
                               std::size_t limit = 25);

}  // namespace lumbrisk::year
