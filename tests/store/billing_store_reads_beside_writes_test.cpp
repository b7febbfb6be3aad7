// A load of the whole store reads on its own connection: writes go on while
// it reads, and what it read becomes the save cache only when nothing was
// written between its read and its end.
#include "store/persistence/billing_store_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "core/json.h"

#include "billing_store_service_test_records.h"
#include "held_reads.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;
using std::chrono::seconds;

BillingStoreSnapshot storeWithDraft(int lines) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    s.bills = {share(bill("b1", 1, at(2)))};
    s.drafts = {share(draft(1, lines))};
    s.nextBillNumber = 2;
    return s;
}

// The draft of slot 1 as stored now, read past the service.
std::string storedDraftOfSlotOne(const std::filesystem::path& path) {
    RawDb raw(path);
    return raw.value("SELECT payload FROM billing_drafts WHERE slot_number = 1");
}

TEST_F(StoreServiceTest, WritesGoOnWhileAFullLoadIsStillReading) {
    // Each kind of write, made while a full load waits on the read connection.
    const struct {
        const char* name;
        std::function<QCoro::Task<std::int64_t>(BillingStoreService&, BillingStoreSnapshot)> write;
    } writes[] = {
        {"a line of an open bill",
         [](BillingStoreService& store, BillingStoreSnapshot base) -> QCoro::Task<std::int64_t> {
             const RecordList<BillingDraft> drafts{share(draft(1, 2))};
             auto writing = store.saveDraftsAndKotLogs(drafts, base.persistenceRevision, {});
             co_return co_await writing;
         }},
        {"a whole snapshot (a sale)",
         [](BillingStoreService& store, BillingStoreSnapshot base) -> QCoro::Task<std::int64_t> {
             base.drafts = {share(draft(1, 2))};
             base.bills.insert(base.bills.begin(), share(bill("b2", 2, at(3))));
             auto saving = store.save(std::move(base));
             const BillingStoreSnapshot saved = co_await saving;
             co_return saved.persistenceRevision;
         }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        closeStore();
        const BillingStoreSnapshot base = saveFresh(store(), storeWithDraft(1));

        HeldReads held(store());
        std::optional<BillingStoreSnapshot> loaded;
        auto loadBody = [&]() -> QCoro::Task<void> {
            auto loading = store().load(BillingStoreLoadScope::full);
            loaded = co_await loading;
        };
        auto loading = loadBody();
        std::optional<std::int64_t> written;
        auto writeBody = [&]() -> QCoro::Task<void> {
            auto writing = write.write(store(), base);
            written = co_await writing;
        };
        auto writing = writeBody();
        ASSERT_TRUE(spinUntil([&] { return written.has_value(); }, seconds(30)))
            << "the write waited for the load";
        EXPECT_FALSE(loaded) << "the load ended while its read was held";
        // Written through: on disk before the read has ended.
        EXPECT_EQ(storedDraftOfSlotOne(dbPath()), writeJson(draft(1, 2).toJson()));

        held.release();
        ASSERT_TRUE(spinUntil([&] { return loaded.has_value(); }, seconds(30)));
        run(std::move(loading));
        run(std::move(writing));
        // Its read began after the write: it holds it.
        EXPECT_EQ(loaded->persistenceRevision, *written);
        ASSERT_EQ(loaded->drafts.size(), 1u);
        EXPECT_EQ(loaded->drafts[0]->items.size(), 2u);
    }
}

// A write that lands after the load has read and before it ends leaves the
// save cache as the write left it: a save of the loaded (older) records
// writes them, rather than taking them for the rows already stored.
TEST_F(StoreServiceTest, AFullLoadOvertakenByAWriteLeavesTheSaveCacheToTheWrite) {
    const BillingStoreSnapshot base = saveFresh(store(), storeWithDraft(1));
    std::shared_ptr<SqlDatabase> writer;
    std::shared_ptr<SqlDatabase> reader;
    {
        auto openBody = [&]() -> QCoro::Task<void> {
            const AsyncLock::Guard guard = co_await store()._storeLock().lock();
            auto opening = store()._openReadDatabase();
            reader = co_await opening;
            auto writerOpening = store()._openDatabase();
            writer = co_await writerOpening;
        };
        run(openBody());
    }
    // The writer's worker is busy until released: the write below waits
    // there, holding the store lock, while the load reads.
    std::promise<void> writerFree;
    bool freed = false;
    const auto freeWriter = [&] {
        if (!std::exchange(freed, true)) {
            writerFree.set_value();
        }
    };
    auto busy =
        writer->run([free = writerFree.get_future().share()](SqlExecutor&) { free.wait(); });
    const std::shared_ptr<void> freeOnFailure(nullptr, [&](void*) {
        freeWriter();
        run(std::move(busy));
    });

    std::optional<BillingStoreSnapshot> loaded;
    auto loadBody = [&]() -> QCoro::Task<void> {
        auto loading = store().load(BillingStoreLoadScope::full);
        loaded = co_await loading;
    };
    auto loading = loadBody();
    ASSERT_FALSE(store()._storeLock().isLocked()) << "the load holds the lock only to begin";
    std::optional<std::int64_t> written;
    auto writeBody = [&]() -> QCoro::Task<void> {
        const RecordList<BillingDraft> drafts{share(draft(1, 3))};
        auto writing = store().saveDraftsAndKotLogs(drafts, base.persistenceRevision, {});
        written = co_await writing;
    };
    auto writing = writeBody();
    // The reader's next task runs after the load's read.
    bool readDone = false;
    auto probeBody = [&]() -> QCoro::Task<void> {
        auto probing = reader->run([](SqlExecutor&) {});
        co_await probing;
        readDone = true;
    };
    auto probe = probeBody();
    ASSERT_TRUE(spinUntil([&] { return readDone; }, seconds(30)));
    EXPECT_FALSE(written);

    freeWriter();
    ASSERT_TRUE(spinUntil([&] { return loaded && written; }, seconds(30)));
    run(std::move(loading));
    run(std::move(writing));
    run(std::move(probe));
    // The load read the state before the write.
    EXPECT_EQ(loaded->persistenceRevision, base.persistenceRevision);
    ASSERT_EQ(loaded->drafts.size(), 1u);
    EXPECT_EQ(loaded->drafts[0]->items.size(), 1u);

    // The loaded records, saved on top of the write, are what the store holds.
    BillingStoreSnapshot back = *loaded;
    back.persistenceRevision = *written;
    run(store().save(back));
    EXPECT_EQ(storedDraftOfSlotOne(dbPath()), writeJson(loaded->drafts[0]->toJson()));
}

// Three lines in slot 1 at the stored revision, with `logs`.
QCoro::Task<void> writeThreeLines(BillingStoreService& store,
                                  RecordList<BillingKotCancelLog> logs) {
    auto loading = store.load(BillingStoreLoadScope::essential);
    const BillingStoreSnapshot now = co_await loading;
    const RecordList<BillingDraft> drafts{share(draft(1, 3))};
    auto writing = store.saveDraftsAndKotLogs(drafts, now.persistenceRevision, logs);
    co_await writing;
}

// A sale of bill 2 out of those three lines.
QCoro::Task<void> sellBillTwo(BillingStoreService& store) {
    auto loading = store.load(BillingStoreLoadScope::full);
    BillingStoreSnapshot now = co_await loading;
    now.drafts = {share(draft(1, 3))};
    now.bills.insert(now.bills.begin(), share(bill("b2", 2, at(3))));
    auto saving = store.save(std::move(now));
    co_await saving;
}

// A full load after another one reads again only what the writes between
// changed: after a line of an open bill the drafts, after anything else the
// whole store, also when another process wrote it.
TEST_F(StoreServiceTest, AFullLoadAfterWritesHoldsWhatEachWriteChanged) {
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(BillingStoreService&, const std::filesystem::path&)> write;
        std::size_t bills;
        std::size_t kotLogs;
    } writes[] = {
        {"a line of an open bill",
         [](BillingStoreService& store, const std::filesystem::path&) {
             return writeThreeLines(store, {});
         },
         1, 0},
        {"a line taken off a kitchen order",
         [](BillingStoreService& store, const std::filesystem::path&) {
             return writeThreeLines(store, {share(kotLog("k1"))});
         },
         1, 1},
        {"a sale",
         [](BillingStoreService& store, const std::filesystem::path&) {
             return sellBillTwo(store);
         },
         2, 0},
        {"a sale by another process",
         [](BillingStoreService&, const std::filesystem::path& folder) -> QCoro::Task<void> {
             SettingsStore settings(folder / "other" / "settings.json");
             BillingStoreService other(settings);
             other.selectDatabasePath(folder / "databases" / "lumbrisk_billing.db");
             auto selling = sellBillTwo(other);
             co_await selling;
             auto closing = other.close();
             co_await closing;
         },
         2, 0},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        closeStore();
        saveFresh(store(), storeWithDraft(1));
        (void)run(store().load(BillingStoreLoadScope::full));
        // A line first, as a scan makes while the history loads.
        const BillingStoreSnapshot before = run(store().load(BillingStoreLoadScope::essential));
        const RecordList<BillingDraft> twoLines{share(draft(1, 2))};
        run(store().saveDraftsAndKotLogs(twoLines, before.persistenceRevision, {}));

        run(write.write(store(), folder()));
        const BillingStoreSnapshot loaded = run(store().load(BillingStoreLoadScope::full));
        // The same file read by a store object of its own.
        std::vector<std::string> problems;
        const std::optional<BillingStoreSnapshot> fresh =
            loadKilledStore(dbPath(), folder() / "fresh" / "settings.json", problems);
        ASSERT_TRUE(fresh) << describeProblems(problems);
        EXPECT_EQ(loaded.persistenceRevision, fresh->persistenceRevision);
        EXPECT_TRUE(loaded.hasFullHistory);
        EXPECT_EQ(loaded.bills.size(), write.bills);
        EXPECT_EQ(loaded.kotCancelLogs.size(), write.kotLogs);
        EXPECT_EQ(loaded.products.size(), 1u);
        ASSERT_EQ(loaded.drafts.size(), 1u);
        EXPECT_EQ(loaded.drafts[0]->items.size(), 3u);
        EXPECT_EQ(loaded.nextBillNumber, fresh->nextBillNumber);
    }
}

}  // namespace
}  // namespace lumbrisk
