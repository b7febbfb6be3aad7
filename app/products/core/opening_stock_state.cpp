/*
 * Carries opening stock entry from a store snapshot to the owner's code: products become rows to
 * fill in, rows become lines, and lines become the review text and the request data. The cloud's
 * answer and the typed code are read here too. The functions keep nothing between calls, so the
 * caller passes the same rows and lines along. Unreadable numbers travel on as NaN, so lines need
 * validation before reviewText.
 */
#include "products/core/opening_stock_state.h"

#include <cmath>
#include <limits>

#include "core/number_text.h"
#include "core/text.h"

namespace lumbrisk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double readStockNumber(const std::string& trimmed) {
    return parseDouble(trimmed).value_or(kNaN);
}

}  // namespace

std::string OpeningStockProductFields::title() const {
    return name + " \u2022 " + unit;
}

std::vector<OpeningStockProductFields> OpeningStockScreenRules::eligibleProducts(
    const BillingStoreSnapshot& snapshot) {
    std::vector<OpeningStockProductFields> out;
    for (const auto& product : snapshot.products) {
        // The null test comes first because the later tests dereference the product.
        if (!product || product->inventoryBehavior != BillingInventoryBehavior::tracked ||
            product->stockMode == "loose" ||
            OpeningStockRules::productBlockReason(snapshot, *product)) {
            continue;
        }
        OpeningStockProductFields fields;
        fields.productId = product->id;
        fields.name = product->name;
        fields.unit = product->unit;
        // Without a purchase price the cost stays empty, which readLines turns into NaN unless a
        // cost is typed. Both quantities start empty, so an untouched row yields no line.
        if (product->purchasePrice) {
            fields.unitCost = numberText(*product->purchasePrice);
        }
        out.push_back(std::move(fields));
    }
    return out;
}

std::vector<OpeningStockLine> OpeningStockScreenRules::readLines(
    const std::vector<OpeningStockProductFields>& fields) {
    std::vector<OpeningStockLine> lines;
    for (const auto& field : fields) {
        const std::string godown = trim(field.godownQuantity);
        const std::string counter = trim(field.counterQuantity);
        if (godown.empty() && counter.empty()) {
            continue;
        }
        const std::string cost = trim(field.unitCost);
        // Godown "5", counter " " and cost "45.0" give 5, 0 and 45; a counter of "x" gives NaN,
        // not 0, so a typing error is not taken for no stock.
        lines.push_back({field.productId, godown.empty() ? 0.0 : readStockNumber(godown),
                         counter.empty() ? 0.0 : readStockNumber(counter),
                         cost.empty() ? kNaN : readStockNumber(cost)});
    }
    return lines;
}

std::string OpeningStockScreenRules::reviewText(
    const std::vector<OpeningStockProductFields>& fields,
    const std::vector<OpeningStockLine>& lines) {
    std::string text;
    double total = 0;
    for (const auto& line : lines) {
        const OpeningStockProductFields* product = nullptr;
        for (const auto& field : fields) {
            if (field.productId == line.productId) {
                product = &field;
                break;
            }
        }
        if (!text.empty()) {
            text += "\n\n";
        }
        // A line whose product is not among the fields shows its id, with nothing between the
        // brackets.
        text += (product ? product->name : line.productId) + " (" +
                (product ? product->unit : std::string()) + "): Godown " +
                numberText(line.godownQuantity) + ", Counter " + numberText(line.counterQuantity) +
                ", Cost " + numberText(line.unitCost);
        // 5 in the godown and 3 at the counter at a cost of 45 add 360. A single NaN would make
        // the whole total NaN.
        total += (line.godownQuantity + line.counterQuantity) * line.unitCost;
    }
    text += "\n\nTotal cost: " + fixed(total, 2) +
            " (store currency)\nEffective today. One-time setup for each selected product; no "
            "purchases or supplier dues are created. Other unused products can be initialized "
            "later with a new owner OTP. Corrections cannot be made by repeating this setup.";
    return text;
}

Json OpeningStockScreenRules::requestData(const Timestamp& requestTime,
                                          const std::vector<OpeningStockLine>& lines) {
    Json data = Json::object();
    // The payload is built as text and parsed again, so that "payload" holds a JSON value rather
    // than a quoted string.
    data["payload"] = Json::parse(OpeningStockRules::approvalPayload(requestTime, lines));
    return data;
}

std::optional<OpeningStockChallenge> OpeningStockScreenRules::readChallenge(const Json& answer) {
    if (!answer.is_object()) {
        return std::nullopt;
    }
    const auto ok = answer.find("ok");
    const auto id = answer.find("challengeId");
    // Each field is checked for presence and type before it is read, so {"ok": "true"} gives no
    // challenge: its "ok" is text, not a boolean.
    if (ok == answer.end() || !ok->is_boolean() || !ok->get<bool>() || id == answer.end() ||
        !id->is_string() || id->get<std::string>().empty()) {
        return std::nullopt;
    }
    OpeningStockChallenge challenge{id->get<std::string>(), std::nullopt};
    const auto email = answer.find("maskedEmail");
    // A missing or null address stays unset, and codeSentText then names "the owner". Any other
    // value that is not text is written as JSON, so 12 becomes "12".
    if (email != answer.end() && !email->is_null()) {
        challenge.maskedEmail = email->is_string() ? email->get<std::string>() : writeJson(*email);
    }
    return challenge;
}

std::string OpeningStockScreenRules::codeSentText(const std::optional<std::string>& maskedEmail) {
    return "OTP sent to " + maskedEmail.value_or("the owner") +
           ". Check Spam if missing. Expires in 10 minutes. Quantities are locked to this "
           "request.";
}

std::optional<std::string> OpeningStockScreenRules::typedCode(const std::string& text) {
    std::string code = trim(text);
    // The size counts bytes, not characters. Three two-byte digits of another script would pass
    // here, and the range test below refuses them. The code stays text, so " 012345 " gives
    // "012345" with its leading zero.
    if (code.size() != 6) {
        return std::nullopt;
    }
    for (const char c : code) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return code;
}

}  // namespace lumbrisk
