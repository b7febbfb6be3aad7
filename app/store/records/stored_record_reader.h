#pragma once

#include "core/json_tape.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_inventory_models.h"
#include "store/records/billing_party.h"
#include "store/records/billing_product.h"

namespace lumbrisk {

// Readers of the records a load reads most of, straight from a stored row's
// tape: the same rules as each record's fromJson, which is written once for
// both.
template <typename R>
struct RecordTag {};

BillingProduct readFromTape(RecordTag<BillingProduct>, const JsonTapeValue& map);
BillingBill readFromTape(RecordTag<BillingBill>, const JsonTapeValue& map);
BillingDraft readFromTape(RecordTag<BillingDraft>, const JsonTapeValue& map);
BillingParty readFromTape(RecordTag<BillingParty>, const JsonTapeValue& map);
BillingPaymentSwapLog readFromTape(RecordTag<BillingPaymentSwapLog>, const JsonTapeValue& map);

// Whether R has a reader above.
template <typename R>
concept TapeReadableRecord = requires(const JsonTapeValue& map) {
    readFromTape(RecordTag<R>{}, map);
};

// The product's stored words, from a tape.
BillingItemRole billingItemRoleFromStorage(const JsonTapeValue& value);
BillingInventoryBehavior billingInventoryBehaviorFromStorage(const JsonTapeValue& value);

}  // namespace lumbrisk
