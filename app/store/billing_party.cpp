/*
 * Converts parties and the payments collected from them to and from JSON objects, using the
 * BillingJson readers so that a damaged field falls back without losing the record. The keys in
 * each toJson and fromJson pair have to stay the same, or saved values are lost on loading.
 */
#include "store/billing_party.h"

#include "store/billing_json.h"

namespace lumbrisk {

Json BillingParty::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    out["phone"] = phone;
    out["type"] = type;
    return out;
}

BillingParty BillingParty::fromJson(const Json& map) {
    BillingParty p;
    p.id = BillingJson::idOrNew(jsonField(map, "id"));
    p.name = BillingJson::textOr(jsonField(map, "name"));
    p.phone = BillingJson::textOr(jsonField(map, "phone"));
    // Only "supplier" is kept; any other text, or none, makes the party a borrower.
    p.type = BillingJson::_readPartyType(jsonField(map, "type"));
    return p;
}

Json BillingCollection::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    out["borrowerId"] = borrowerId;
    out["borrowerName"] = borrowerName;
    out["amount"] = BillingJson::number(amount);
    out["paymentMode"] = paymentMode;
    out["note"] = note;
    return out;
}

BillingCollection BillingCollection::fromJson(const Json& map) {
    BillingCollection c;
    c.id = BillingJson::idOrNew(jsonField(map, "id"));
    // A collection without a readable date is dated at the moment it is loaded.
    c.date = BillingJson::timeOrNow(jsonField(map, "date"));
    c.borrowerId = BillingJson::textOr(jsonField(map, "borrowerId"));
    c.borrowerName = BillingJson::textOr(jsonField(map, "borrowerName"));
    c.amount = BillingJson::_readDouble(jsonField(map, "amount"));
    // "upi" stays and anything else becomes "cash", so a mode added elsewhere also needs adding to
    // _readCollectionMode.
    c.paymentMode = BillingJson::_readCollectionMode(jsonField(map, "paymentMode"));
    c.note = BillingJson::textOr(jsonField(map, "note"));
    return c;
}

}  // namespace lumbrisk
