#pragma once

// A slow disk under the store's background reads only: from the start of
// this until release(), the store's read connection holds a read
// transaction open (as a long read of the history does) and takes no other
// read. Writes are left alone. Needs no test framework, so the kill -9
// children use it too.
#include <future>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "async/async_lock.h"
#include "store/persistence/billing_store_service.h"
#include "store/persistence/sql_database.h"

#include "support/task_runner.h"

namespace lumbrisk::testing {

class HeldReads {
public:
    explicit HeldReads(BillingStoreService& store)
        : _holding(_hold(store, _released.get_future().share())) {}
    ~HeldReads() {
        release();
        run(std::move(_holding));
    }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

    void release() {
        if (!_done) {
            _done = true;
            _released.set_value();
        }
    }

private:
    static QCoro::Task<void> _hold(BillingStoreService& store, std::shared_future<void> released) {
        std::shared_ptr<SqlDatabase> reader;
        {
            const AsyncLock::Guard guard = co_await store._storeLock().lock();
            auto opening = store._openReadDatabase();
            reader = co_await opening;
        }
        auto holding = reader->run([released](SqlExecutor& executor) {
            executor.readTransaction([&](SqlExecutor& read) {
                read.rawQuery("SELECT COUNT(*) FROM billing_bills");
                released.wait();
            });
        });
        co_await holding;
    }

    std::promise<void> _released;
    bool _done = false;
    QCoro::Task<void> _holding;
};

}  // namespace lumbrisk::testing
