/*
 * Saves and loads one change of payment as JSON, with the status, cash and UPI amounts before and
 * after it side by side.
 */
#include "store/billing_payment_swap_log.h"

#include "store/billing_json.h"

namespace lumbrisk {

Json BillingPaymentSwapLog::toJson() const {
    Json out = Json::object();
    // The argument is this record's own time member; the BillingJson qualifier is needed because
    // that member hides the helper of the same name.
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
    using J = BillingJson;
    BillingPaymentSwapLog log;
    log.time = J::timeOrNow(jsonField(map, "time"));
    // A missing status reads as "saved", but any text present is kept as it is, since it isn't
    // checked against a list of known words.
    log.oldStatus = J::textOr(jsonField(map, "oldStatus"), "saved");
    log.oldCashPaid = J::_readDouble(jsonField(map, "oldCashPaid"));
    log.oldUpiPaid = J::_readDouble(jsonField(map, "oldUpiPaid"));
    log.newStatus = J::textOr(jsonField(map, "newStatus"), "saved");
    log.newCashPaid = J::_readDouble(jsonField(map, "newCashPaid"));
    log.newUpiPaid = J::_readDouble(jsonField(map, "newUpiPaid"));
    return log;
}

}  // namespace lumbrisk
