#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"

namespace lumbrisk {

// One product moved from the godown to the counter.
struct BillingGtcItem {
    std::string productId;
    std::string productName;
    std::string unit = "pcs";
    double quantity = 0;

    Json toJson() const;
    static BillingGtcItem fromJson(const Json& map);
    bool operator==(const BillingGtcItem&) const = default;
};

// Stock moved from the godown to the counter in one go.
struct BillingGtcTransfer {
    std::string id;
    Timestamp date;
    std::vector<BillingGtcItem> items;

    // The sum of the lines' quantities, unrounded.
    double totalQuantity() const;

    Json toJson() const;
    static BillingGtcTransfer fromJson(const Json& map);
    bool operator==(const BillingGtcTransfer&) const = default;
};

// One product's stock moved between locations ("purchase" is the supplier
// side, "counter" and "godown" the two stocks).
struct BillingStockMovement {
    std::string id;
    Timestamp date;
    std::string productId;
    std::string productName;
    std::string unit = "pcs";
    double quantity = 0;
    std::string fromLocation = "godown";
    std::string toLocation = "godown";
    std::string reason;

    Json toJson() const;
    static BillingStockMovement fromJson(const Json& map);
    bool operator==(const BillingStockMovement&) const = default;
};

// One reduction of a kitchen line's quantity in an open bill, split into the
// part already printed on a KOT and the part not printed yet.
struct BillingKotCancelLog {
    std::string id;
    Timestamp time;
    std::int64_t slotNumber = 0;
    std::string productName;
    std::string unit = "pcs";
    std::int64_t quantity = 0;
    std::int64_t generatedQuantity = 0;
    std::int64_t notGeneratedQuantity = 0;
    std::string kotType = "Kitchen";
    std::int64_t previousQuantity = 0;
    std::int64_t newQuantity = 0;

    Json toJson() const;
    // Older logs stored only `quantity`, all of it printed.
    static BillingKotCancelLog fromJson(const Json& map);
    bool operator==(const BillingKotCancelLog&) const = default;
};

// An entry of the product and security change log.
struct BillingProductLog {
    std::string id;
    Timestamp time;
    // "added", "edited", "price_changed", "deleted", "imported",
    // "opening_stock", "preset_changed", "security_changed" or "party_deleted"
    std::string action = "added";
    std::string productId;  // the party for "party_deleted"; empty store-wide
    std::string productName;
    std::string details;

    Json toJson() const;
    static BillingProductLog fromJson(const Json& map);
    bool operator==(const BillingProductLog&) const = default;
};

}  // namespace lumbrisk
