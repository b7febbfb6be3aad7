#pragma once

#include <string>

#include "core/json.h"
#include "core/timestamp.h"

namespace lumbrisk {

// One change of a saved bill's payment status or cash and UPI split, kept on
// the bill (newest first).
struct BillingPaymentSwapLog {
    Timestamp time;
    std::string oldStatus = "saved";
    double oldCashPaid = 0;
    double oldUpiPaid = 0;
    std::string newStatus = "saved";
    double newCashPaid = 0;
    double newUpiPaid = 0;

    Json toJson() const;
    static BillingPaymentSwapLog fromJson(const Json& map);
    bool operator==(const BillingPaymentSwapLog&) const = default;
};

}  // namespace lumbrisk
