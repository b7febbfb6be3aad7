#pragma once

#include <cstdint>
#include <string>

#include "core/ids.h"
#include "core/timestamp.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// The records the store, backup and dashboard benchmarks fill their 100k
// stores with: a product with the fields a shop fills, and a paid bill of
// three lines.
inline BillingProduct benchProduct(int i) {
    BillingProduct p;
    p.id = newId();
    p.name = "Product " + std::to_string(i);
    p.category = "Category " + std::to_string(i % 40);
    p.barcode = "890" + std::to_string(1000000000 + i);
    p.barcodeAliases = {"A" + std::to_string(i)};
    p.salePrice = 10 + i % 500;
    p.purchasePrice = 8 + i % 400;
    p.counterStock = i % 90;
    p.godownStock = i % 200;
    p.taxCategory = "gst";
    p.taxRate = 5;
    p.hsnCode = "2106";
    return p;
}

inline BillingBill benchBill(std::int64_t number, const Timestamp& createdAt) {
    BillingBill b;
    b.id = newId();
    b.billNumber = number;
    b.slotNumber = 1;
    b.createdAt = createdAt;
    for (int line = 0; line < 3; ++line) {
        BillingBillItem item;
        item.productId = "p" + std::to_string(line);
        item.productName = "Item " + std::to_string(line);
        item.quantity = 1 + line;
        item.rate = 25.5 + line;
        item.taxCategory = "gst";
        item.taxRate = 5;
        item.taxableValue = 24.29;
        item.taxAmount = 1.21;
        b.items.push_back(item);
    }
    b.subtotal = 160.5;
    b.total = 160.5;
    b.status = "paid";
    b.cashPaid = 160.5;
    b.paidAt = createdAt;
    return b;
}

// The first bill's time; bills follow every ten minutes.
inline Timestamp benchBillStart() {
    return Timestamp::local(2024, 1, 1, 9);
}

// Adds `count` products and `count` bills (newest first, as the store keeps
// them) to `snapshot`, and the next bill number after them.
inline void addBenchRecords(BillingStoreSnapshot& snapshot, int count) {
    for (int i = 0; i < count; ++i) {
        snapshot.products.push_back(std::make_shared<const BillingProduct>(benchProduct(i)));
    }
    const Timestamp start = benchBillStart();
    for (int i = count; i >= 1; --i) {
        snapshot.bills.push_back(
            std::make_shared<const BillingBill>(benchBill(i, start.addSeconds(i * 600))));
    }
    snapshot.nextBillNumber = count + 1;
}

}  // namespace lumbrisk
