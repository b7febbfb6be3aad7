#pragma once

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

}  // namespace lumbrisk
