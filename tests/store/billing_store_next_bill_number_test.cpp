// The next bill number as the database and the settings-held store give it:
// whatever a user or a damaged disk left there, it lies above every stored
// bill and at most at the last number, so the sales after it never repeat a
// bill's number and never take a number below 1. A number past the last one
// is none the program writes: it reads as unreadable, the highest bill + 1.
#include "store/persistence/billing_store_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;

constexpr std::int64_t kLast = BillingStoreSnapshot::kLastBillNumber;

// The stored bills every case starts from: the highest is 40, and bill 1
// was saved last (so neither the newest nor the first row is the highest).
BillingStoreSnapshot storedBills() {
    BillingStoreSnapshot s;
    s.bills = {share(bill("b1", 1, at(3))), share(bill("b40", 40, at(2))),
               share(bill("b2", 2, at(1)))};
    s.nextBillNumber = 41;
    return s;
}

// What a checkout does with the store: the bill takes the next number and
// the number moves on by one; past the last number the sale is refused.
// Gives the number sold, or nothing when refused.
std::optional<std::int64_t> sell(BillingStoreService& store, int sale) {
    BillingStoreSnapshot s = loadFull(store);
    if (s.nextBillNumber > kLast) {
        return std::nullopt;
    }
    const std::int64_t number = s.nextBillNumber;
    s.bills.insert(s.bills.begin(),
                   share(bill("sale" + std::to_string(sale), number, at(10, 10, sale))));
    s.nextBillNumber = number + 1;
    runTask(store.save(std::move(s)));
    return number;
}

// Three sales after the store opened with `expectedNext`: each takes the
// next number in turn until the last number, and no bill number repeats or
// falls below 1.
void expectSalesAfter(BillingStoreService& store, std::int64_t expectedNext) {
    for (int sale = 1; sale <= 3; ++sale) {
        const std::int64_t want = expectedNext + sale - 1;
        const std::optional<std::int64_t> sold = sell(store, sale);
        if (want > kLast) {
            EXPECT_FALSE(sold.has_value()) << "sale " << sale;
        } else {
            EXPECT_EQ(sold, want) << "sale " << sale;
        }
    }
    std::set<std::int64_t> seen;
    for (const auto& b : loadFull(store).bills) {
        EXPECT_GE(b->billNumber, 1) << b->id;
        EXPECT_TRUE(seen.insert(b->billNumber).second) << "bill number twice: " << b->billNumber;
    }
}

class NextBillNumberTest : public StoreServiceTest {
protected:
    // Starts each case from no database at all.
    void removeDatabase() {
        closeStore();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(dbPath().string() + suffix);
        }
    }
    // A new database with the stored bills, then `sql` run on it from
    // outside, as a database browser would.
    void storeBillsThen(const std::string& sql) {
        removeDatabase();
        saveFresh(store(), storedBills());
        {
            RawDb raw(dbPath());
            raw.exec(sql);
        }
        closeStore();
    }
};

struct StoredNumber {
    std::string name;
    std::optional<std::string> stored;  // the meta value's text; none: no row
    std::int64_t expected;
};

const std::vector<StoredNumber> kStoredNumbers = {
    {"one, below the stored bills", "1", 41},
    {"zero", "0", 41},
    {"negative", "-5", 41},
    {"a word", "abc", 41},
    {"empty text", "", 41},
    {"exponent form", "1e5", 41},
    {"hexadecimal", "0x10", 41},
    {"a fraction", "3.9", 41},
    {"twenty digits", "12345678901234567890", 41},
    // Past the last number is no number the program writes: unreadable.
    {"one past the last number", "1000000000000", 41},
    {"far past the last number", "999999999999999", 41},
    {"the largest whole number", "9223372036854775807", 41},
    // Within the range, however large, the number is the owner's.
    {"the last number", "999999999999", kLast},
    {"one below the last number", "999999999998", kLast - 1},
    {"above the highest bill", "57", 57},
    {"exactly after the highest bill", "41", 41},
    {"no row at all", std::nullopt, 41},
};

TEST_F(NextBillNumberTest, StoredNextBillNumberIsReadAboveTheStoredBills) {
    for (const StoredNumber& c : kStoredNumbers) {
        SCOPED_TRACE(c.name);
        storeBillsThen(c.stored ? "UPDATE billing_meta SET value = '" + *c.stored +
                                      "' WHERE key = 'nextBillNumber'"
                                : "DELETE FROM billing_meta WHERE key = 'nextBillNumber'");
        // The essential load reads no bill, yet bounds the number the same.
        EXPECT_EQ(runTask(store().load(BillingStoreLoadScope::essential)).nextBillNumber,
                  c.expected);
        EXPECT_EQ(loadFull(store()).nextBillNumber, c.expected);
        expectSalesAfter(store(), c.expected);
    }
}

// The highest bill comes from the column's numbers: a text typed into it
// (which SQL sorts above every number) does not hide them, a real number
// counts as its whole part, and a stored bill at or beyond the last number
// leaves no number for a sale.
TEST_F(NextBillNumberTest, HighestStoredBillIsTakenFromTheColumnsNumbers) {
    const struct {
        const char* name;
        const char* id;      // the bill whose bill_number changes
        const char* column;  // its new bill_number, as SQL
        std::int64_t expected;
    } cases[] = {
        {"a text in another bill's place", "b2", "'zzz'", 41},
        {"a real number", "b40", "77.9", 78},
        {"the last number", "b40", "999999999999", kLast + 1},
        {"beyond the last number", "b40", "123456789012345", kLast + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeBillsThen(std::string("UPDATE billing_bills SET bill_number = ") + c.column +
                       " WHERE id = '" + c.id +
                       "'; UPDATE billing_meta SET value = '1' WHERE key = 'nextBillNumber'");
        EXPECT_EQ(runTask(store().load(BillingStoreLoadScope::essential)).nextBillNumber,
                  c.expected);
    }
}

// A file of an older build has no bill number index: its loads find the
// highest bill all the same, and its first write adds the index.
TEST_F(NextBillNumberTest, BillNumberIndexIsAddedByTheFirstWrite) {
    storeBillsThen(
        "DROP INDEX idx_billing_bills_bill_number;"
        "UPDATE billing_meta SET value = '1' WHERE key = 'nextBillNumber'");
    const std::string indexQuery =
        "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_billing_bills_bill_number'";
    const BillingStoreSnapshot essential = runTask(store().load(BillingStoreLoadScope::essential));
    EXPECT_EQ(essential.nextBillNumber, 41);
    {
        RawDb raw(dbPath());
        EXPECT_EQ(raw.value(indexQuery), "0");  // a load writes nothing
    }
    runTask(store().saveDraftsAndKotLogs({}, essential.persistenceRevision, {}));
    RawDb raw(dbPath());
    EXPECT_EQ(raw.value(indexQuery), "1");
}

// The settings-held store of an older version, as JSON text around a next
// bill number written as `number` (JSON).
std::string heldStore(const std::string& number) {
    Json json = storedBills().toJson();
    json["nextBillNumber"] = *parseJson(number);
    return writeJson(json);
}

TEST_F(NextBillNumberTest, SettingsHeldNextBillNumberIsBoundedBeforeTheMoveWritesIt) {
    const struct {
        const char* name;
        std::string number;  // as JSON
        std::int64_t expected;
    } cases[] = {
        {"one", "1", 41},
        {"zero", "0", 41},
        {"negative", "-5", 41},
        {"a word", "\"abc\"", 41},
        {"empty text", "\"\"", 41},
        {"a fraction as text", "\"3.9\"", 41},
        {"a fraction below the bills", "7.9", 41},
        {"twenty digits as text", "\"12345678901234567890\"", 41},
        {"one past the last number", "1000000000000", 41},
        {"past the signed range", "9223372036854775813", 41},
        {"one below the last number", "999999999998", kLast - 1},
        {"above the highest bill", "57", 57},
        {"null", "null", 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeDatabase();
        ASSERT_TRUE(settings().setString("billingStoreV1", heldStore(c.number)));
        ASSERT_TRUE(settings().remove("billingStoreV1BeforeSqliteMigration"));
        const BillingStoreSnapshot moved = loadFull(store());
        EXPECT_EQ(moved.bills.size(), 3u);
        EXPECT_EQ(moved.nextBillNumber, c.expected);
        {
            RawDb raw(dbPath());
            EXPECT_EQ(raw.value("SELECT value FROM billing_meta WHERE key = 'nextBillNumber'"),
                      std::to_string(c.expected));
        }
        expectSalesAfter(store(), c.expected);
    }
}

// A database that cannot be opened gives the settings-held store itself:
// its number is bounded there too.
TEST_F(NextBillNumberTest, SettingsHeldStoreReadInPlaceOfTheDatabaseIsBounded) {
    testing::writeBytes(folder() / "databases", "not a folder");
    ASSERT_TRUE(settings().setString("billingStoreV1", heldStore("1")));
    const BillingStoreSnapshot loaded = loadFull(store());
    EXPECT_EQ(loaded.persistenceRevision, 0);
    EXPECT_EQ(loaded.nextBillNumber, 41);
}

}  // namespace
}  // namespace lumbrisk
