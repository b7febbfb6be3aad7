#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/timestamp.h"

namespace lumbrisk {

// A supplier or a borrower (credit customer).
struct BillingParty {
    std::string id;
    std::string name;
    std::string phone;
    std::string type = "borrower";  // "supplier" or "borrower"

    Json toJson() const;
    static BillingParty fromJson(const Json& map);
    bool operator==(const BillingParty&) const = default;
};

// Money received from a borrower against credit bills.
struct BillingCollection {
    std::string id;
    Timestamp date;
    std::string borrowerId;
    std::string borrowerName;
    double amount = 0;
    std::string paymentMode = "cash";  // "cash" or "upi"
    std::string note;

    Json toJson() const;
    static BillingCollection fromJson(const Json& map);
    bool operator==(const BillingCollection&) const = default;
};

// A request to delete a party, waiting for the owner's approval. It has no id
// of its own: at most one request is kept per party.
struct BillingPartyDeletionRequest {
    std::string partyId;
    std::string partyName;
    std::string partyType = "borrower";  // "supplier" or "borrower"
    std::string requestedBy = "Manager";
    std::string reason;
    Timestamp requestedAt;

    Json toJson() const;
    static BillingPartyDeletionRequest fromJson(const Json& map);
    bool operator==(const BillingPartyDeletionRequest&) const = default;
};

// Money spent by the business.
struct BillingExpense {
    std::string id;
    Timestamp date;
    std::string category = "Other";
    std::string title = "Other";  // the category when none was given
    double amount = 0;
    std::string paymentMode = "cash";  // "cash" or "upi"
    std::string note;

    Json toJson() const;
    static BillingExpense fromJson(const Json& map);
    bool operator==(const BillingExpense&) const = default;
};

// The closing record of one business day.
struct BillingDayClose {
    std::string id;
    Timestamp businessDate;  // the day closed, at midnight
    Timestamp closedAt;
    double openingCash = 0;
    double expectedClosingCash = 0;
    double countedCash = 0;
    double difference = 0;
    double cashSales = 0;
    double upiSales = 0;
    double creditSales = 0;
    double cashCollections = 0;
    double upiCollections = 0;
    double cashPurchasePayments = 0;
    double upiPurchasePayments = 0;
    double cashSupplierPayments = 0;
    double upiSupplierPayments = 0;
    double cashExpenses = 0;
    double upiExpenses = 0;
    std::int64_t paidBillCount = 0;
    std::int64_t creditBillCount = 0;
    std::int64_t purchaseCount = 0;
    std::int64_t collectionCount = 0;
    std::int64_t expenseCount = 0;
    std::int64_t supplierPaymentCount = 0;
    std::string note;

    Json toJson() const;
    // A row without `closedAt` reads as closed at its business date.
    static BillingDayClose fromJson(const Json& map);
    bool operator==(const BillingDayClose&) const = default;
};

// One staff member's shift at the counter; open while `closedAt` is empty.
struct BillingStaffShift {
    std::string id;
    std::string staffName = "Staff";
    Timestamp openedAt;
    double openingCash = 0;
    std::optional<Timestamp> closedAt;
    std::optional<double> closingCash;  // empty while not counted
    std::string note;

    // The closed shift: same id, staff, opening time and cash; the close
    // time, counted cash and note replaced by the given values.
    BillingStaffShift copyWith(const Timestamp& closedAt, std::optional<double> closingCash,
                               std::string note) const;

    Json toJson() const;
    static BillingStaffShift fromJson(const Json& map);
    bool operator==(const BillingStaffShift&) const = default;
};

}  // namespace lumbrisk
