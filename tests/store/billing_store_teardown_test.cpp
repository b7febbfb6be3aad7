// The store service goes while a load still reads (the program closed just as
// Billing Mode opens): the load ends with it. Nothing of the load runs on or
// resumes once the service is gone, its connections are closed, and the
// store it was reading loads whole afterwards.
#include "store/persistence/billing_store_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Enough rows that a load of them is still reading when the service goes.
constexpr int kCopies = 20000;

// Whether a file descriptor of this process is open on `database` or one of
// its journal files.
bool openInThisProcess(const std::filesystem::path& database) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target.string().starts_with(database.string())) {
            return true;
        }
    }
    return false;
}

BillingStoreSnapshot oneOfEach() {
    BillingStoreSnapshot s;
    s.products = {share(product("p0", "Tea"))};
    s.bills = {share(bill("b0", 1, at(2)))};
    s.nextBillNumber = 2;
    return s;
}

// Adds kCopies copies of the stored product "p0" and bill "b0", made in
// SQL: a large shop in a moment.
void copyRows(const std::filesystem::path& path) {
    RawDb raw(path);
    const std::string copies =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " +
        std::to_string(kCopies) + ") ";
    raw.exec("BEGIN");
    raw.exec("INSERT INTO billing_products (id, sort_order, name, category, payload) " + copies +
             "SELECT 'p' || i, i, 'Item ' || i, category, json_set(payload, '$.id', 'p' || i, "
             "'$.name', 'Item ' || i) FROM n, billing_products WHERE id = 'p0'");
    raw.exec(
        "INSERT INTO billing_bills (id, sort_order, bill_number, created_at, status, "
        "party_id, payload) " +
        copies +
        "SELECT 'b' || i, i, i + 1, created_at, status, party_id, json_set(payload, '$.id', "
        "'b' || i, '$.billNumber', i + 1) FROM n, billing_bills WHERE id = 'b0'");
    raw.exec("UPDATE billing_meta SET value = '" + std::to_string(kCopies + 2) +
             "' WHERE key = 'nextBillNumber'");
    raw.exec("COMMIT");
}

QCoro::Task<void> loadNoting(BillingStoreService& store, BillingStoreLoadScope scope,
                             std::shared_ptr<bool> resumed) {
    auto loading = store.load(scope);
    co_await loading;
    *resumed = true;
}

TEST_F(StoreServiceTest, ClosingWhileALoadReadsEndsTheLoadFirst) {
    saveFresh(store(), oneOfEach());
    closeStore();
    copyRows(dbPath());
    for (const auto scope : {BillingStoreLoadScope::essential, BillingStoreLoadScope::full}) {
        SCOPED_TRACE(toString(scope));
        auto service = std::make_unique<BillingStoreService>(settings());
        service->selectDatabasePath(dbPath());
        // Opened by a first load, the next essential load reads at once.
        runTask(service->load(BillingStoreLoadScope::essential));
        auto resumed = std::make_shared<bool>(false);
        auto loading = loadNoting(*service, scope, resumed);
        if (scope == BillingStoreLoadScope::full) {
            // A full load reads once its read connection is open and the lock let go.
            ASSERT_TRUE(spinUntil([&] { return !service->_storeLock().isLocked(); }, 60s));
        }
        service.reset();
        // The answers the workers posted before they ended.
        spinEventLoop();
        EXPECT_FALSE(*resumed);
        EXPECT_FALSE(openInThisProcess(dbPath()));
    }
    const BillingStoreSnapshot loaded = loadFull(store());
    EXPECT_EQ(loaded.products.size(), static_cast<std::size_t>(kCopies + 1));
    EXPECT_EQ(loaded.bills.size(), static_cast<std::size_t>(kCopies + 1));
}

}  // namespace
}  // namespace lumbrisk
