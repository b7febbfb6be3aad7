/*
 * Converts stock transfers, stock movements, cancel logs and product logs to and from JSON. Most
 * fields map one to one between a key and a member, with readers that supply a fallback. Two
 * records need more: a cancel log rebuilds its printed split or its quantity from whichever of
 * them was stored, and a product log accepts only actions from a fixed list.
 */
#include "store/records/billing_stock_records.h"

#include <limits>
#include <string_view>

#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

// The reader accepts these names only, while `toJson` writes whatever action the log holds. A new
// action must be added here too, or it will come back as "added" after saving and loading.
constexpr std::string_view kProductLogActions[] = {
    "added",         "edited",         "price_changed",    "deleted",       "imported",
    "opening_stock", "preset_changed", "security_changed", "party_deleted",
};

std::string readProductLogAction(const Json& value) {
    if (const auto text = BillingJson::_textForm(value)) {
        for (const auto action : kProductLogActions) {
            // The match is exact and case-sensitive, so "Deleted" is not taken for "deleted".
            if (*text == action) {
                return std::string(action);
            }
        }
    }
    return "added";
}

// Tells a missing key from one stored as 0, which the number read by `_readInt` alone would not
// show. A key that holds null counts as present.
bool hasStockKey(const Json& map, std::string_view key) {
    return map.is_object() && map.find(key) != map.end();
}

}  // namespace

// ---- BillingGtcItem ----

Json BillingGtcItem::toJson() const {
    Json out = Json::object();
    out["productId"] = productId;
    out["productName"] = productName;
    out["unit"] = unit;
    out["quantity"] = BillingJson::number(quantity);
    return out;
}

BillingGtcItem BillingGtcItem::fromJson(const Json& map) {
    BillingGtcItem item;
    item.productId = BillingJson::textOr(jsonField(map, "productId"));
    item.productName = BillingJson::textOr(jsonField(map, "productName"));
    item.unit = BillingJson::textOr(jsonField(map, "unit"), "pcs");
    item.quantity = BillingJson::_readDouble(jsonField(map, "quantity"));
    return item;
}

// ---- BillingGtcTransfer ----

double BillingGtcTransfer::totalQuantity() const {
    // Adds the plain numbers without looking at units: 2 pcs and 1.5 kg give 3.5. A transfer
    // without items gives 0.
    double sum = 0;
    for (const auto& item : items) {
        sum += item.quantity;
    }
    return sum;
}

Json BillingGtcTransfer::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    // The total quantity is not written, as it can be summed from the items again.
    out["items"] = BillingJson::recordArray(items);
    return out;
}

BillingGtcTransfer BillingGtcTransfer::fromJson(const Json& map) {
    BillingGtcTransfer t;
    t.id = BillingJson::idOrNew(jsonField(map, "id"));
    t.date = BillingJson::timeOrNow(jsonField(map, "date"));
    t.items = BillingJson::_decodeList(jsonField(map, "items"), BillingGtcItem::fromJson);
    return t;
}

// ---- BillingStockMovement ----

Json BillingStockMovement::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    out["productId"] = productId;
    out["productName"] = productName;
    out["unit"] = unit;
    out["quantity"] = BillingJson::number(quantity);
    out["fromLocation"] = fromLocation;
    out["toLocation"] = toLocation;
    out["reason"] = reason;
    return out;
}

BillingStockMovement BillingStockMovement::fromJson(const Json& map) {
    BillingStockMovement m;
    m.id = BillingJson::idOrNew(jsonField(map, "id"));
    m.date = BillingJson::timeOrNow(jsonField(map, "date"));
    m.productId = BillingJson::textOr(jsonField(map, "productId"));
    m.productName = BillingJson::textOr(jsonField(map, "productName"));
    m.unit = BillingJson::textOr(jsonField(map, "unit"), "pcs");
    m.quantity = BillingJson::_readDouble(jsonField(map, "quantity"));
    // Both ends use the reader that purchases and returns use for `stockLocation`, so a location
    // name is treated alike across these records.
    m.fromLocation = BillingJson::_readStockLocation(jsonField(map, "fromLocation"));
    m.toLocation = BillingJson::_readStockLocation(jsonField(map, "toLocation"));
    m.reason = BillingJson::textOr(jsonField(map, "reason"));
    return m;
}

// ---- BillingKotCancelLog ----

Json BillingKotCancelLog::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["time"] = BillingJson::time(time);
    // Counts in this log are whole numbers, written and read as integers, unlike the fractional
    // quantities of transfers and movements.
    out["slotNumber"] = BillingJson::integer(slotNumber);
    out["productName"] = productName;
    out["unit"] = unit;
    out["quantity"] = BillingJson::integer(quantity);
    out["generatedQuantity"] = BillingJson::integer(generatedQuantity);
    out["notGeneratedQuantity"] = BillingJson::integer(notGeneratedQuantity);
    out["kotType"] = kotType;
    out["previousQuantity"] = BillingJson::integer(previousQuantity);
    out["newQuantity"] = BillingJson::integer(newQuantity);
    return out;
}

BillingKotCancelLog BillingKotCancelLog::fromJson(const Json& map) {
    BillingKotCancelLog log;
    log.id = BillingJson::idOrNew(jsonField(map, "id"));
    log.time = BillingJson::timeOrNow(jsonField(map, "time"));
    log.slotNumber = BillingJson::_readInt(jsonField(map, "slotNumber"));
    log.productName = BillingJson::textOr(jsonField(map, "productName"));
    log.unit = BillingJson::textOr(jsonField(map, "unit"), "pcs");
    // Read before the split, because a log without the split copies this value.
    log.quantity = BillingJson::_readInt(jsonField(map, "quantity"));
    // Either split key marks a log that records the split; older logs count
    // the whole quantity as printed.
    if (hasStockKey(map, "generatedQuantity") || hasStockKey(map, "notGeneratedQuantity")) {
        // If only one of the two keys is stored, the other still goes through `_readInt` and is
        // not worked out from the quantity.
        log.generatedQuantity = BillingJson::_readInt(jsonField(map, "generatedQuantity"));
        log.notGeneratedQuantity = BillingJson::_readInt(jsonField(map, "notGeneratedQuantity"));
    } else {
        // A log with quantity 3 and neither key reads as 3 generated and 0 not generated.
        log.generatedQuantity = log.quantity;
        log.notGeneratedQuantity = 0;
    }
    // Runs after the split is known, since it rebuilds a quantity that is absent or not positive
    // from its parts: 0 with a split of 2 and 1 becomes 3. Without split keys the sum is the
    // quantity itself, so nothing changes.
    if (log.quantity <= 0) {
        // Saturating sum, so that extreme stored counts cannot overflow.
        std::int64_t sum = 0;
        // The builtin reports overflow instead of running into undefined behaviour. Two numbers
        // can overflow only when they share a sign, so the sign of the first one tells which limit
        // to use.
        if (__builtin_add_overflow(log.generatedQuantity, log.notGeneratedQuantity, &sum)) {
            sum = log.generatedQuantity < 0 ? std::numeric_limits<std::int64_t>::min()
                                            : std::numeric_limits<std::int64_t>::max();
        }
        log.quantity = sum;
    }
    log.kotType = BillingJson::_readNonEmptyString(jsonField(map, "kotType"), "Kitchen");
    // Both counts are taken as stored; the quantity above is not checked against their difference.
    log.previousQuantity = BillingJson::_readInt(jsonField(map, "previousQuantity"));
    log.newQuantity = BillingJson::_readInt(jsonField(map, "newQuantity"));
    return log;
}

// ---- BillingProductLog ----

Json BillingProductLog::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["time"] = BillingJson::time(time);
    out["action"] = action;
    out["productId"] = productId;
    out["productName"] = productName;
    out["details"] = details;
    return out;
}

BillingProductLog BillingProductLog::fromJson(const Json& map) {
    BillingProductLog log;
    log.id = BillingJson::idOrNew(jsonField(map, "id"));
    log.time = BillingJson::timeOrNow(jsonField(map, "time"));
    // An unknown action changes only this field; the product and details are still read, so the
    // entry is kept.
    log.action = readProductLogAction(jsonField(map, "action"));
    log.productId = BillingJson::textOr(jsonField(map, "productId"));
    log.productName = BillingJson::textOr(jsonField(map, "productName"));
    log.details = BillingJson::textOr(jsonField(map, "details"));
    return log;
}

}  // namespace lumbrisk
