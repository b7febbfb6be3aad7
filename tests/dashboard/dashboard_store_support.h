#pragma once

// Store helpers of the dashboard's screen tests that need no test framework,
// so the kill -9 child of the opening uses them too.
#include <memory>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

#include "async/async_lock.h"
#include "async/completion.h"
#include "store/persistence/billing_store_service.h"
#include "store/records/billing_product.h"

namespace lumbrisk::testing {

// A slow disk: the store takes no load or write from the start of this
// until `released` completes.
inline QCoro::Task<void> holdStore(BillingStoreService& store, Completion released) {
    const AsyncLock::Guard guard = co_await store._storeLock().lock();
    auto waiting = released.wait();
    co_await waiting;
}

// A stock product of the counter with a barcode.
inline std::shared_ptr<const BillingProduct> stockProduct(std::string id, std::string name,
                                                          double price, std::string barcode,
                                                          double counterStock = 50) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.salePrice = price;
    p.barcode = std::move(barcode);
    p.counterStock = counterStock;
    return std::make_shared<const BillingProduct>(std::move(p));
}

}  // namespace lumbrisk::testing
