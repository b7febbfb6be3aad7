/*
 * Builds products, bill lines, bills and record lists in memory, with a bill's total worked out
 * from its lines. The credit builder goes through the plain one and then overwrites its status and
 * payments.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/timestamp.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk::test {

// Small record builders for the dashboard kit tests.

inline BillingProduct product(std::string id, std::string name) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    return p;
}

inline BillingBillItem soldLine(std::string name, double quantity, double rate = 10) {
    BillingBillItem line;
    // Built before the name is moved from below: "Tea" gives "p-Tea".
    line.productId = "p-" + name;
    line.productName = std::move(name);
    line.quantity = quantity;
    line.rate = rate;
    return line;
}

inline BillingBill bill(std::string id, std::vector<BillingBillItem> items,
                        Timestamp createdAt = Timestamp::local(2026, 3, 5, 10, 0)) {
    BillingBill b;
    b.id = std::move(id);
    b.createdAt = createdAt;
    for (const auto& item : items) {
        b.subtotal += item.quantity * item.rate;
    }
    // No tax or discount enters: 2 at 10 and 1 at 5 give 25.
    b.total = b.subtotal;
    b.items = std::move(items);
    b.status = "paid";
    return b;
}

// The single line has quantity 1 at a rate of `total`, so the sum comes out as `total`; the
// payments do not lower it.
inline BillingBill creditBill(std::string id, std::string partyId, double total,
                              double cashPaid = 0, double upiPaid = 0) {
    BillingBill b = bill(std::move(id), {soldLine("Item", 1, total)});
    b.status = "unpaid";
    b.partyId = std::move(partyId);
    b.cashPaid = cashPaid;
    b.upiPaid = upiPaid;
    return b;
}

template <typename Record>
RecordList<Record> records(std::vector<Record> values) {
    RecordList<Record> list;
    for (auto& value : values) {
        list.push_back(std::make_shared<const Record>(std::move(value)));
    }
    return list;
}

}  // namespace lumbrisk::test
