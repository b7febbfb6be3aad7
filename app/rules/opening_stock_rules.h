#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"
#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_stock_records.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// One product's opening stock.
struct OpeningStockLine {
    std::string productId;
    double godownQuantity = 0;
    double counterQuantity = 0;
    double unitCost = 0;  // per stock unit; becomes the purchase price

    // {"productId", "godownQuantity", "counterQuantity", "unitCost"}
    Json toJson() const;
    bool operator==(const OpeningStockLine&) const = default;
};

// Opening stock puts stock and its cost into the store without a purchase,
// so it is allowed only for untouched products, only for today, and only
// after the owner approved the exact lines.
class OpeningStockRules {
public:
    static constexpr const char* kBackdated =
        "Opening stock must start on today\u2019s date; backdating is not allowed.";
    static constexpr const char* kLineCount = "Enter between 1 and 100 products.";
    static constexpr const char* kProductMissing = "A selected product no longer exists.";
    static constexpr const char* kDuplicateProduct = "Enter each product only once.";
    static constexpr const char* kStockExists =
        "Stock already exists; opening stock cannot overwrite it.";
    static constexpr const char* kAlreadyEntered =
        "Opening stock was already entered for this product.";
    static constexpr const char* kHasActivity =
        "This product has activity or an open draft; opening stock is not allowed.";
    static constexpr const char* kApprovalMissing = "Owner approval is missing.";

    static constexpr int kMaxLines = 100;
    static constexpr double kMaxQuantity = 1000000;
    static constexpr double kMaxUnitCost = 100000000;

    // The first reason the lines may not be entered now, or none.
    // `liveDrafts` are open bills on screen that the snapshot does not hold yet.
    static std::optional<std::string> validate(const Timestamp& effectiveDate,
                                               const std::vector<OpeningStockLine>& lines,
                                               const Timestamp& now,
                                               const BillingStoreSnapshot& snapshot,
                                               const RecordView<BillingDraft>& liveDrafts = {});

    // Why one product cannot take opening stock, or none.
    static std::optional<std::string> productBlockReason(
        const BillingStoreSnapshot& snapshot, const BillingProduct& product,
        const RecordView<BillingDraft>& liveDrafts = {});

    // The canonical compact JSON text of what the owner approves: the same
    // lines and date always give the same text, whatever the line order.
    static std::string approvalPayload(const Timestamp& effectiveDate,
                                       const std::vector<OpeningStockLine>& lines);

    // A new snapshot with the approved stock and cost set and one audit log
    // entry per line in front of the existing logs. Throws std::runtime_error
    // with the message when the approval is missing or the lines are not
    // valid; the given snapshot is never changed.
    static BillingStoreSnapshot applyApproved(const BillingStoreSnapshot& snapshot,
                                              const Timestamp& effectiveDate,
                                              const std::vector<OpeningStockLine>& lines,
                                              const std::string& ownerUid,
                                              const std::string& approvalId);

    // Opening stock of the product at `location` ("counter", else the
    // godown) whose effective date starts at or after `time`. Entries whose
    // details cannot be read are skipped.
    static double quantityNotYetEffective(const RecordView<BillingProductLog>& productLogs,
                                          std::string_view productId, std::string_view location,
                                          const Timestamp& time);

    // Whether a record's JSON form refers to the product, by id or (for rows
    // that kept only a name) by name.
    static bool references(const Json& value, const BillingProduct& product);
};

}  // namespace lumbrisk
