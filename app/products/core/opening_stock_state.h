#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"
#include "rules/opening_stock_rules.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// The typed fields of one product on the opening stock screen.
struct OpeningStockProductFields {
    std::string productId;
    std::string name;
    std::string unit;
    std::string godownQuantity;
    std::string counterQuantity;
    std::string unitCost;  // the purchase price as "45.0", or empty

    // name · " • " · unit
    std::string title() const;
};

// What the cloud answered to a code request.
struct OpeningStockChallenge {
    std::string challengeId;
    std::optional<std::string> maskedEmail;
};

// The screen's rules without Qt: which products take opening stock, how the
// fields read as lines, and the texts built from them.
struct OpeningStockScreenRules {
    static constexpr const char* kNoEligible =
        "No eligible products. Add a new stock-tracked product with zero stock and no activity "
        "first.";
    static constexpr const char* kNoChallenge = "No valid approval challenge received.";
    static constexpr const char* kEnterCode = "Enter the six-digit owner OTP.";

    // Tracked, not loose, and nothing in the snapshot (drafts included)
    // blocks it; in the snapshot's product order, fields filled for entry.
    static std::vector<OpeningStockProductFields> eligibleProducts(
        const BillingStoreSnapshot& snapshot);

    // Products with both quantities blank are left out, whatever their cost.
    // A blank quantity is 0; unreadable text and a blank cost are NaN, which
    // the validation refuses.
    static std::vector<OpeningStockLine> readLines(
        const std::vector<OpeningStockProductFields>& fields);

    // The review dialog's text for validated lines.
    static std::string reviewText(const std::vector<OpeningStockProductFields>& fields,
                                  const std::vector<OpeningStockLine>& lines);

    // The {"payload": ...} data of the code request.
    static Json requestData(const Timestamp& requestTime,
                            const std::vector<OpeningStockLine>& lines);

    // The challenge of a code request's answer, or none when it is not a
    // success with a challenge id.
    static std::optional<OpeningStockChallenge> readChallenge(const Json& answer);

    // "OTP sent to …" for the masked address, or "the owner" without one.
    static std::string codeSentText(const std::optional<std::string>& maskedEmail);

    // The trimmed code when it is exactly six ASCII digits.
    static std::optional<std::string> typedCode(const std::string& text);
};

}  // namespace lumbrisk
