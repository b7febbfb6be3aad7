// Which rows a save writes: only what changed since the last load or save,
// checked against a model of the rules over random commits, over one kept
// database connection.
#include "store/persistence/billing_store_service.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/json.h"

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;

// Triggers in the file log every row a save inserts, updates or deletes.
void logRowWrites(RawDb& raw) {
    const std::pair<const char*, const char*> tables[] = {
        {"billing_products", "id"},
        {"billing_parties", "id"},
        {"billing_party_deletion_requests", "party_id"},
        {"billing_bills", "id"},
        {"billing_sales_returns", "id"},
        {"billing_drafts", "slot_number"},
        {"billing_purchases", "id"},
        {"billing_purchase_returns", "id"},
        {"billing_collections", "id"},
        {"billing_expenses", "id"},
        {"billing_supplier_payments", "id"},
        {"billing_day_closes", "id"},
        {"billing_staff_shifts", "id"},
        {"billing_gtc_transfers", "id"},
        {"billing_stock_movements", "id"},
        {"billing_kot_cancel_logs", "id"},
        {"billing_product_logs", "id"},
    };
    // The log goes into the meta table: the store refuses a file that holds
    // a table of anyone else's.
    for (const auto& [table, key] : tables) {
        for (const std::string kind : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string row = kind == "DELETE" ? "OLD." : "NEW.";
            raw.exec("CREATE TRIGGER log_" + std::string(table) + "_" + kind + " AFTER " + kind +
                     " ON " + table +
                     " BEGIN INSERT OR IGNORE INTO billing_meta (key, value) VALUES ('row_write:" +
                     table + ":' || " + row + key + " || ':" + kind + "', ''); END");
        }
    }
}

// The logged writes as (table, key, kind), by table and key.
std::vector<std::vector<std::string>> rowWrites(RawDb& raw) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& entry :
         raw.column("SELECT key FROM billing_meta WHERE key LIKE 'row_write:%' ORDER BY key")) {
        std::vector<std::string> parts;
        std::size_t start = entry.find(':') + 1;
        for (std::size_t end; (end = entry.find(':', start)) != std::string::npos;
             start = end + 1) {
            parts.push_back(entry.substr(start, end - start));
        }
        parts.push_back(entry.substr(start));
        out.push_back(std::move(parts));
    }
    return out;
}

// The gate tables read before the history: in load order, and without
// disturbing what the next save compares against.
TEST_F(StoreServiceTest, DayClosesAndShiftsReadAloneLeaveTheSaveCache) {
    BillingStoreSnapshot s = everyKind();
    BillingDayClose later;
    later.id = "dc2";
    later.businessDate = Timestamp::local(2026, 3, 4);
    later.closedAt = at(4, 23);
    s.dayCloses.push_back(share(later));
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        logRowWrites(raw);
    }
    const auto loaded = loadFull(store());
    const auto tables = runTask(store().loadDayClosesAndStaffShifts());
    EXPECT_EQ(ids(tables.dayCloses), ids(loaded.dayCloses));
    EXPECT_EQ(ids(tables.dayCloses), (std::vector<std::string>{"dc2", "dc1"}));
    EXPECT_EQ(ids(tables.staffShifts), (std::vector<std::string>{"sh1"}));

    runTask(store().save(loaded));
    RawDb raw(dbPath());
    EXPECT_TRUE(rowWrites(raw).empty());
}

TEST_F(StoreServiceTest, SaveAfterALoadWritesOnlyTheChangedRows) {
    BillingStoreSnapshot s = everyKind();
    for (int i = 0; i < 300; ++i) {
        s.bills.push_back(share(bill("old" + std::to_string(i), 100 + i, at(1).addSeconds(-i))));
    }
    saveFresh(store(), s);
    closeStore();
    {
        RawDb raw(dbPath());
        logRowWrites(raw);
    }
    const auto loaded = loadFull(store());

    // The same snapshot again writes no record row, only the revision.
    const auto same = runTask(store().save(loaded));
    EXPECT_EQ(same.persistenceRevision, loaded.persistenceRevision + 1);
    {
        RawDb raw(dbPath());
        EXPECT_TRUE(rowWrites(raw).empty());
    }

    // A sale: a new bill in front, one product's stock, the slot's draft gone.
    BillingStoreSnapshot sale = same;
    sale.bills.insert(sale.bills.begin(), share(bill("b9", 9, at(6))));
    BillingProduct sold = *sale.products[1];
    sold.counterStock -= 1;
    sale.products[1] = share(sold);
    sale.drafts.erase(sale.drafts.begin());
    sale.nextBillNumber += 1;
    const auto saved = runTask(store().save(sale));
    EXPECT_EQ(saved.persistenceRevision, same.persistenceRevision + 1);
    {
        RawDb raw(dbPath());
        EXPECT_EQ(rowWrites(raw), (std::vector<std::vector<std::string>>{
                                      {"billing_bills", "b9", "INSERT"},
                                      {"billing_drafts", "0", "UPDATE"},  // moved to position 0
                                      {"billing_drafts", "1", "DELETE"},
                                      {"billing_products", "p2", "UPDATE"}}));
        raw.exec("DELETE FROM billing_meta WHERE key LIKE 'row_write:%'");
    }

    // A new object equal to the stored record changes nothing either.
    BillingStoreSnapshot copies = saved;
    copies.products[0] = share(*copies.products[0]);
    copies.bills[5] = share(*copies.bills[5]);
    runTask(store().save(copies));
    RawDb raw(dbPath());
    EXPECT_TRUE(rowWrites(raw).empty());
    closeStore();
    EXPECT_EQ(writeJson(loadFull(store()).toJson()), writeJson(copies.toJson()));
}

TEST_F(StoreServiceTest, SavesInARowKeepOneConnection) {
    auto snapshot = loadFull(store());
    // A temporary table lives exactly as long as the connection that made it.
    {
        auto opening = store()._openDatabase();
        auto database = runTask(std::move(opening));
        runTask(database->execute("CREATE TEMP TABLE connection_marker (x)"));
    }
    for (int i = 0; i < 2; ++i) {
        snapshot.products.push_back(share(product("p" + std::to_string(i), "Tea")));
        snapshot = runTask(store().save(snapshot));
    }
    auto opening = store()._openDatabase();
    auto database = runTask(std::move(opening));
    EXPECT_NO_THROW(runTask(database->execute("SELECT COUNT(*) FROM temp.connection_marker")));
    EXPECT_EQ(ids(loadFull(store()).products), (std::vector<std::string>{"p0", "p1"}));
}

// Random commits against a plain model of the rules: a row is written when
// its record is new to the store (not the object last read or written under
// that key) or, for products, when it moved; rows of removed records go.
// Whatever shortcut a save takes, the table must end up as the model says.
class SaveModelTest : public StoreTest {
protected:
    struct Row {
        std::string payload;
        std::int64_t sortOrder = 0;
        const void* object = nullptr;  // what the store knows the row holds
    };
    using Model = std::map<std::string, Row>;

    template <typename R>
    static void apply(Model& model, const RecordList<R>& list, const char* prefix, bool positions) {
        Model next;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string key = BillingStoreService::_rowId(list[i]->id, prefix, i);
            Row row = next.count(key) ? next[key] : model.count(key) ? model[key] : Row{};
            const auto position = static_cast<std::int64_t>(i);
            const bool known = row.object == list[i].get();
            if (!known || (positions && row.sortOrder != position)) {
                row = Row{writeJson(list[i]->toJson()), position, list[i].get()};
            }
            next[key] = row;
        }
        model = std::move(next);
    }
    static void forget(Model& model) {
        for (auto& [key, row] : model) {
            row.object = nullptr;
        }
    }
    // After a load the store knows each row by its stored key, in load order.
    template <typename R>
    void remember(Model& model, const RecordList<R>& list, const std::string& keysInLoadOrder) {
        RawDb raw(dbPath());
        const auto keys = raw.column(keysInLoadOrder);
        ASSERT_EQ(keys.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            model.at(keys[i]).object = list[i].get();
        }
    }
    void expectTable(const char* table, const Model& model, int step) {
        RawDb raw(dbPath());
        std::vector<std::vector<std::string>> expected;
        for (const auto& [key, row] : model) {
            expected.push_back({key, std::to_string(row.sortOrder), row.payload});
        }
        EXPECT_EQ(
            raw.rows(std::string("SELECT id, sort_order, payload FROM ") + table + " ORDER BY id"),
            expected)
            << table << " after step " << step;
    }
};

TEST_F(SaveModelTest, EveryWayOfChangingListsWritesWhatTheRulesSay) {
    std::mt19937 random(20260105);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int serial = 0;
    const auto newId = [&] {
        return pick(15) == 0 ? std::string(pick(2) ? " " : "") : "id" + std::to_string(++serial);
    };

    auto snapshot = loadFull(store());
    Model products;
    Model bills;
    for (int step = 0; step < 160; ++step) {
        BillingStoreSnapshot next = snapshot;
        switch (pick(9)) {
            case 0:  // new bills in front
                for (int k = pick(3) + 1; k > 0; --k) {
                    next.bills.insert(next.bills.begin(), share(bill(newId(), ++serial, at(2))));
                }
                break;
            case 1:  // a bill replaced (payment swap) in place
                if (!next.bills.empty()) {
                    auto& b = next.bills[pick(static_cast<int>(next.bills.size()))];
                    BillingBill changed = *b;
                    changed.status = changed.status == "paid" ? "unpaid" : "paid";
                    b = share(changed);
                }
                break;
            case 2:  // a bill removed
                if (!next.bills.empty()) {
                    next.bills.erase(next.bills.begin() +
                                     pick(static_cast<int>(next.bills.size())));
                }
                break;
            case 3:  // product edited in place (stock after a sale)
                if (!next.products.empty()) {
                    auto& p = next.products[pick(static_cast<int>(next.products.size()))];
                    BillingProduct changed = *p;
                    changed.counterStock -= 1;
                    p = share(changed);
                }
                break;
            case 4:  // product added at the end, sometimes reusing an id
                next.products.push_back(share(
                    product(pick(6) == 0 && !next.products.empty() ? next.products[0]->id : newId(),
                            "New")));
                break;
            case 5:  // products reordered or one removed
                if (next.products.size() > 1) {
                    if (pick(2)) {
                        std::swap(next.products[0], next.products[next.products.size() - 1]);
                    } else {
                        next.products.erase(next.products.begin() +
                                            pick(static_cast<int>(next.products.size())));
                    }
                }
                break;
            case 6: {  // a stale save fails and the store forgets what it knew
                BillingStoreSnapshot stale = next;
                stale.persistenceRevision -= 1;
                EXPECT_THROW(runTask(store().save(stale)), BillingStoreConflictException);
                forget(products);
                forget(bills);
                break;
            }
            case 7:  // reloaded: new objects, known to the store again
                next = loadFull(store());
                forget(products);
                forget(bills);
                remember(products, next.products,
                         "SELECT id FROM billing_products ORDER BY sort_order ASC");
                remember(bills, next.bills,
                         "SELECT id FROM billing_bills ORDER BY created_at DESC, bill_number DESC");
                break;
            default:  // the same lists again
                break;
        }
        snapshot = runTask(store().save(next));
        apply(products, snapshot.products, "product", true);
        apply(bills, snapshot.bills, "bill", false);
        expectTable("billing_products", products, step);
        expectTable("billing_bills", bills, step);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

// QCoro moves from an lvalue given to `co_return`: handing back the stored
// handle emptied it after every second call, so the next load or save opened
// the file again and the guard against another storage path stopped holding.
TEST_F(StoreTest, SavesInARowKeepOneOpenDatabaseAndItsStoragePath) {
    BillingStoreSnapshot snapshot = runTask(store().load(BillingStoreLoadScope::full));
    const std::shared_ptr<SqlDatabase> first = runTask(store()._openDatabase());
    for (int i = 0; i < 3; ++i) {
        snapshot = runTask(store().save(snapshot));
        const std::shared_ptr<SqlDatabase> again = runTask(store()._openDatabase());
        EXPECT_EQ(again.get(), first.get()) << "after save " << i + 1;
        EXPECT_TRUE(again->isOpen());
        EXPECT_THROW(store().selectDatabasePath(folder() / "elsewhere.db"), std::logic_error);
    }
    EXPECT_EQ(snapshot.persistenceRevision, 4);
}

}  // namespace
}  // namespace lumbrisk
