/*
 * Converts the billing records for parties, collections, deletion requests, expenses, day closes
 * and staff shifts to JSON objects and back. Each toJson builds a fresh object under fixed keys,
 * and the matching fromJson looks up the same keys and passes the values through reader helpers
 * that supply fallbacks for absent data. The keys are spelled out on both sides, so renaming one
 * means changing both, and rows already stored under the old key then read as fallbacks. The party
 * alone can also be read from a tape value, through a template shared by both entry points.
 */
#include "store/records/billing_party.h"

#include <string_view>
#include <utility>

#include "store/records/billing_json.h"
#include "store/records/stored_record_reader.h"

namespace lumbrisk {
namespace {

// Written once for Json and for tape values.
template <typename V>
BillingParty readParty(const V& map) {
    using J = BillingJsonReader<V>;
    BillingParty p;
    // An absent id is replaced by a new one, so a party read from an empty object still has an id
    // but no name or phone.
    p.id = J::idOrNew(jsonField(map, "id"));
    p.name = J::textOr(jsonField(map, "name"));
    p.phone = J::textOr(jsonField(map, "phone"));
    p.type = J::_readPartyType(jsonField(map, "type"));
    return p;
}

}  // namespace

Json BillingParty::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    out["phone"] = phone;
    out["type"] = type;
    return out;
}

BillingParty BillingParty::fromJson(const Json& map) {
    return readParty(map);
}

// The tag carries no data. It picks the overload by record type, because C++ cannot overload on
// the return type alone.
BillingParty readFromTape(RecordTag<BillingParty>, const JsonTapeValue& map) {
    return readParty(map);
}

Json BillingCollection::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    out["borrowerId"] = borrowerId;
    out["borrowerName"] = borrowerName;
    // Times and amounts go through BillingJson helpers, while text is assigned directly. The
    // payment mode is written as it stands; it is only interpreted when read back.
    out["amount"] = BillingJson::number(amount);
    out["paymentMode"] = paymentMode;
    out["note"] = note;
    return out;
}

BillingCollection BillingCollection::fromJson(const Json& map) {
    BillingCollection c;
    c.id = BillingJson::idOrNew(jsonField(map, "id"));
    // A collection without a date takes the time of reading, so loading the same undated row later
    // gives a different date until the record is saved.
    c.date = BillingJson::timeOrNow(jsonField(map, "date"));
    c.borrowerId = BillingJson::textOr(jsonField(map, "borrowerId"));
    c.borrowerName = BillingJson::textOr(jsonField(map, "borrowerName"));
    c.amount = BillingJson::_readDouble(jsonField(map, "amount"));
    c.paymentMode = BillingJson::_readCollectionMode(jsonField(map, "paymentMode"));
    c.note = BillingJson::textOr(jsonField(map, "note"));
    return c;
}

Json BillingPartyDeletionRequest::toJson() const {
    Json out = Json::object();
    out["partyId"] = partyId;
    out["partyName"] = partyName;
    out["partyType"] = partyType;
    out["requestedBy"] = requestedBy;
    out["reason"] = reason;
    out["requestedAt"] = BillingJson::time(requestedAt);
    return out;
}

BillingPartyDeletionRequest BillingPartyDeletionRequest::fromJson(const Json& map) {
    BillingPartyDeletionRequest r;
    // The party id is read as plain text and not through idOrNew: it refers to an existing party,
    // and a newly made id would point to none.
    r.partyId = BillingJson::textOr(jsonField(map, "partyId"));
    r.partyName = BillingJson::textOr(jsonField(map, "partyName"));
    r.partyType = BillingJson::_readPartyType(jsonField(map, "partyType"));
    // The fallback repeats the member's default in the struct; change both together, or a
    // default-built request and one read from an empty object will disagree.
    r.requestedBy = BillingJson::textOr(jsonField(map, "requestedBy"), "Manager");
    r.reason = BillingJson::textOr(jsonField(map, "reason"));
    r.requestedAt = BillingJson::timeOrNow(jsonField(map, "requestedAt"));
    return r;
}

Json BillingExpense::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["date"] = BillingJson::time(date);
    out["category"] = category;
    out["title"] = title;
    out["amount"] = BillingJson::number(amount);
    out["paymentMode"] = paymentMode;
    out["note"] = note;
    return out;
}

BillingExpense BillingExpense::fromJson(const Json& map) {
    BillingExpense e;
    e.id = BillingJson::idOrNew(jsonField(map, "id"));
    e.date = BillingJson::timeOrNow(jsonField(map, "date"));
    e.category = BillingJson::_readNonEmptyString(jsonField(map, "category"), "Other");
    // Category must be read before this line, because it is the fallback for the title. A row with
    // category "Rent" and no title gets the title "Rent"; with neither, both become "Other". In
    // the reverse order the first row would get "Other", the member default.
    e.title = BillingJson::_readNonEmptyString(jsonField(map, "title"), e.category);
    e.amount = BillingJson::_readDouble(jsonField(map, "amount"));
    e.paymentMode = BillingJson::_readCollectionMode(jsonField(map, "paymentMode"));
    e.note = BillingJson::textOr(jsonField(map, "note"));
    return e;
}

Json BillingDayClose::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["businessDate"] = BillingJson::time(businessDate);
    out["closedAt"] = BillingJson::time(closedAt);
    out["openingCash"] = BillingJson::number(openingCash);
    // The expected cash, counted cash and difference are written as held, with no recalculation or
    // check that they agree. Whoever fills the record must set all three consistently.
    out["expectedClosingCash"] = BillingJson::number(expectedClosingCash);
    out["countedCash"] = BillingJson::number(countedCash);
    out["difference"] = BillingJson::number(difference);
    out["cashSales"] = BillingJson::number(cashSales);
    out["upiSales"] = BillingJson::number(upiSales);
    out["creditSales"] = BillingJson::number(creditSales);
    out["cashCollections"] = BillingJson::number(cashCollections);
    out["upiCollections"] = BillingJson::number(upiCollections);
    out["cashPurchasePayments"] = BillingJson::number(cashPurchasePayments);
    out["upiPurchasePayments"] = BillingJson::number(upiPurchasePayments);
    out["cashSupplierPayments"] = BillingJson::number(cashSupplierPayments);
    out["upiSupplierPayments"] = BillingJson::number(upiSupplierPayments);
    out["cashExpenses"] = BillingJson::number(cashExpenses);
    out["upiExpenses"] = BillingJson::number(upiExpenses);
    out["paidBillCount"] = BillingJson::integer(paidBillCount);
    out["creditBillCount"] = BillingJson::integer(creditBillCount);
    out["purchaseCount"] = BillingJson::integer(purchaseCount);
    out["collectionCount"] = BillingJson::integer(collectionCount);
    out["expenseCount"] = BillingJson::integer(expenseCount);
    out["supplierPaymentCount"] = BillingJson::integer(supplierPaymentCount);
    out["note"] = note;
    return out;
}

BillingDayClose BillingDayClose::fromJson(const Json& map) {
    // These two helpers pair the key lookup with the number reader, one for money and one for
    // whole counts. They hold the map by reference, which is fine because neither outlives this
    // call.
    const auto amount = [&map](std::string_view key) {
        return BillingJson::_readDouble(jsonField(map, key));
    };
    const auto count = [&map](std::string_view key) {
        return BillingJson::_readInt(jsonField(map, key));
    };
    BillingDayClose d;
    d.id = BillingJson::idOrNew(jsonField(map, "id"));
    d.businessDate = BillingJson::timeOrNow(jsonField(map, "businessDate"));
    // Business date has to be set first, since it stands in for a missing closing time. Read
    // earlier, the fallback would be a default Timestamp.
    d.closedAt = BillingJson::optionalTime(jsonField(map, "closedAt")).value_or(d.businessDate);
    d.openingCash = amount("openingCash");
    d.expectedClosingCash = amount("expectedClosingCash");
    d.countedCash = amount("countedCash");
    // The difference is taken from the row and not derived from counted and expected cash, so a
    // stored close keeps the figure it was saved with.
    d.difference = amount("difference");
    d.cashSales = amount("cashSales");
    d.upiSales = amount("upiSales");
    d.creditSales = amount("creditSales");
    d.cashCollections = amount("cashCollections");
    d.upiCollections = amount("upiCollections");
    d.cashPurchasePayments = amount("cashPurchasePayments");
    d.upiPurchasePayments = amount("upiPurchasePayments");
    d.cashSupplierPayments = amount("cashSupplierPayments");
    d.upiSupplierPayments = amount("upiSupplierPayments");
    d.cashExpenses = amount("cashExpenses");
    d.upiExpenses = amount("upiExpenses");
    d.paidBillCount = count("paidBillCount");
    d.creditBillCount = count("creditBillCount");
    d.purchaseCount = count("purchaseCount");
    d.collectionCount = count("collectionCount");
    d.expenseCount = count("expenseCount");
    d.supplierPaymentCount = count("supplierPaymentCount");
    d.note = BillingJson::textOr(jsonField(map, "note"));
    return d;
}

// All three arguments replace the old values unconditionally. Passing an empty closing cash or an
// empty note clears what the shift held; neither means "keep the current one".
BillingStaffShift BillingStaffShift::copyWith(const Timestamp& closedAt,
                                              std::optional<double> closingCash,
                                              std::string note) const {
    // The parameters hide the members of the same name, so the assignments below must name the
    // copy explicitly. This shift itself stays unchanged.
    BillingStaffShift closed = *this;
    closed.closedAt = closedAt;
    closed.closingCash = closingCash;
    closed.note = std::move(note);
    return closed;
}

Json BillingStaffShift::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["staffName"] = staffName;
    out["openedAt"] = BillingJson::time(openedAt);
    out["openingCash"] = BillingJson::number(openingCash);
    // Both closing fields are optional and go through the optional helpers, so that an open shift
    // can be told from a closed one after a reload.
    out["closedAt"] = BillingJson::optionalTimeJson(closedAt);
    out["closingCash"] = BillingJson::optionalNumber(closingCash);
    out["note"] = note;
    return out;
}

BillingStaffShift BillingStaffShift::fromJson(const Json& map) {
    BillingStaffShift s;
    s.id = BillingJson::idOrNew(jsonField(map, "id"));
    s.staffName = BillingJson::_readNonEmptyString(jsonField(map, "staffName"), "Staff");
    s.openedAt = BillingJson::timeOrNow(jsonField(map, "openedAt"));
    s.openingCash = BillingJson::_readDouble(jsonField(map, "openingCash"));
    // No fallback time here: an empty value means the shift is still open, and substituting the
    // current time would close it on load.
    s.closedAt = BillingJson::optionalTime(jsonField(map, "closedAt"));
    const Json& closingCash = jsonField(map, "closingCash");
    // An uncounted drawer must stay empty and not become 0, because 0 is a real count. A null or
    // absent field leaves the optional unset, while a stored 0 sets it to 0.
    if (!closingCash.is_null()) {
        s.closingCash = BillingJson::_readDouble(closingCash);
    }
    s.note = BillingJson::textOr(jsonField(map, "note"));
    return s;
}

}  // namespace lumbrisk
