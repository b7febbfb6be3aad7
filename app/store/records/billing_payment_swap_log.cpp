/*
 * Converts one payment change, holding the status and the cash and UPI amounts before and after,
 * to a JSON object and back. Json and tape input run through one template, so both use the same
 * keys and fallbacks.
 */
#include "store/records/billing_payment_swap_log.h"

#include "store/records/billing_json.h"
#include "store/records/stored_record_reader.h"

namespace lumbrisk {
namespace {

// Written once for Json and for tape values.
template <typename V>
BillingPaymentSwapLog readPaymentSwapLog(const V& map) {
    using J = BillingJsonReader<V>;
    BillingPaymentSwapLog log;
    log.time = J::timeOrNow(jsonField(map, "time"));
    // An absent status reads as "saved" on both the old and the new side, matching the struct's
    // defaults.
    log.oldStatus = J::textOr(jsonField(map, "oldStatus"), "saved");
    log.oldCashPaid = J::_readDouble(jsonField(map, "oldCashPaid"));
    log.oldUpiPaid = J::_readDouble(jsonField(map, "oldUpiPaid"));
    log.newStatus = J::textOr(jsonField(map, "newStatus"), "saved");
    log.newCashPaid = J::_readDouble(jsonField(map, "newCashPaid"));
    log.newUpiPaid = J::_readDouble(jsonField(map, "newUpiPaid"));
    return log;
}

}  // namespace

// Both sides are written as held, without checking that anything changed between them.
Json BillingPaymentSwapLog::toJson() const {
    Json out = Json::object();
    out["time"] = BillingJson::time(time);
    out["oldStatus"] = oldStatus;
    out["oldCashPaid"] = BillingJson::number(oldCashPaid);
    out["oldUpiPaid"] = BillingJson::number(oldUpiPaid);
    out["newStatus"] = newStatus;
    out["newCashPaid"] = BillingJson::number(newCashPaid);
    out["newUpiPaid"] = BillingJson::number(newUpiPaid);
    return out;
}

BillingPaymentSwapLog BillingPaymentSwapLog::fromJson(const Json& map) {
    return readPaymentSwapLog(map);
}

BillingPaymentSwapLog readFromTape(RecordTag<BillingPaymentSwapLog>, const JsonTapeValue& map) {
    return readPaymentSwapLog(map);
}

}  // namespace lumbrisk
