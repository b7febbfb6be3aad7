/*
 * Checks the rules for entering a product's opening stock: which lines are accepted, which records
 * or drafts block a product, what text is written for approval, and what an approved entry
 * changes. The fixture pins the clock and builds a small snapshot, fresh for each test; the
 * blocking tests add a record to a copy of it. Both validate and applyApproved refuse a product
 * with activity. The last test covers logged stock whose effective date is still ahead.
 */
#include "rules/opening_stock_rules.h"

#include <gtest/gtest.h>

#include "support/fixture_text.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "rules_test_records.h"
#include "store/store_test_support.h"

namespace lumbrisk {
namespace {

using test::product;
using test::saleLine;
using test::withProduct;

std::string fixture(const std::string& name) {
    return fixtureText("rules/" + name);
}

// Records in a snapshot are held as shared pointers to const, so copies of a snapshot can share
// them.
template <typename T>
std::shared_ptr<const T> shared(T value) {
    return std::make_shared<const T>(std::move(value));
}

OpeningStockLine openingLine(std::string id, double godown, double counter, double cost) {
    return {std::move(id), godown, counter, cost};
}

// Untouched products "a" (Atta) and "b" (Basmati), a loose product, and a
// product already sold.
class OpeningStockRulesTest : public ::testing::Test {
protected:
    OpeningStockRulesTest() {
        auto loose = product("l", "Loose Dal");
        loose.stockMode = "loose";
        // Tests reach products by position, a at 0 and b at 1, so this order must stay.
        snapshot.products = {shared(product("a", "Atta")), shared(product("b", "Basmati")),
                             shared(loose), shared(product("s", "Sugar"))};
        BillingBill sold;
        sold.id = "bill1";
        sold.items = {withProduct(saleLine(1, 40), "s", "Sugar")};
        snapshot.bills = {shared(sold)};
    }

    // Uses now as the effective date, so the date rule passes and the line rules are reached.
    std::optional<std::string> validate(const std::vector<OpeningStockLine>& lines) {
        return OpeningStockRules::validate(now, lines, now, snapshot);
    }

    const BillingProduct& productAt(std::size_t i) const { return *snapshot.products[i]; }

    FixedLocalClock clock;  // now: 2026-01-02T03:04:05 in Asia/Kolkata
    // Members are initialized in the order they are declared, so clock has to stay above this line
    // for now to read the fixed time.
    Timestamp now = Timestamp::now();
    BillingStoreSnapshot snapshot;
};

// The rule compares calendar days, not times. 23:59 on the 1st is about three hours before now and
// still refused, while 23:59:59 on the 2nd is later than now and accepted. A future day gets the
// same text as a past one.
TEST_F(OpeningStockRulesTest, EffectiveDateMustBeToday) {
    const std::vector<OpeningStockLine> lines = {openingLine("a", 1, 0, 10)};
    const std::string backdated = OpeningStockRules::kBackdated;
    EXPECT_EQ(backdated,
              "Opening stock must start on today\xE2\x80\x99s date; backdating is not "
              "allowed.");
    EXPECT_EQ(
        OpeningStockRules::validate(Timestamp::local(2026, 1, 1, 23, 59), lines, now, snapshot),
        backdated);
    EXPECT_EQ(OpeningStockRules::validate(Timestamp::local(2026, 1, 3), lines, now, snapshot),
              backdated);
    EXPECT_EQ(
        OpeningStockRules::validate(Timestamp::local(2026, 1, 2, 23, 59, 59), lines, now, snapshot),
        std::nullopt);
}

TEST_F(OpeningStockRulesTest, ValidationMessagesTable) {
    // All 101 lines name the same product, yet the count message is expected, so the count has to
    // be checked before duplicates.
    std::vector<OpeningStockLine> many;
    for (int i = 0; i < 101; ++i) {
        many.push_back(openingLine("a", 1, 0, 1));
    }
    struct Case {
        const char* name;
        std::vector<OpeningStockLine> lines;
        std::optional<std::string> expected;
    };
    const std::string atta =
        "Enter valid non-negative quantities for Atta, with stock in at "
        "least one location.";
    // Each location is checked by itself: -1 and 5 is refused although the sum is positive. A
    // quantity may be 0 to 1000000 with at least one above 0, so 1000000 passes and 1000000.5 does
    // not. A cost of 0 is allowed; a negative or infinite one, or one above 100000000, is not.
    // Lines are judged in order, so Basmati's quantities are reported before the unknown id behind
    // it.
    const std::vector<Case> cases = {
        {"no lines", {}, "Enter between 1 and 100 products."},
        {"101 lines", many, "Enter between 1 and 100 products."},
        {"unknown product", {openingLine("zz", 1, 0, 1)}, "A selected product no longer exists."},
        {"blank id", {openingLine("", 1, 0, 1)}, "A selected product no longer exists."},
        {"twice",
         {openingLine("a", 1, 0, 1), openingLine("a", 2, 0, 1)},
         "Enter each product only once."},
        {"sold before",
         {openingLine("s", 1, 0, 1)},
         "Sugar: This product has activity or an open draft; opening stock is not allowed."},
        {"loose",
         {openingLine("l", 1, 0, 1)},
         "Loose Dal does not hold independent stock. Enter its source ingredients or packs "
         "instead."},
        {"both zero", {openingLine("a", 0, 0, 1)}, atta},
        {"negative", {openingLine("a", -1, 5, 1)}, atta},
        {"above a million", {openingLine("a", 0, 1000000.5, 1)}, atta},
        {"not a number", {openingLine("a", std::nan(""), 1, 1)}, atta},
        {"a million and zero", {openingLine("a", 0, 1000000, 1)}, std::nullopt},
        {"cost 0", {openingLine("a", 1, 0, 0)}, std::nullopt},
        {"cost too high",
         {openingLine("a", 1, 0, 100000000.01)},
         "Enter a valid unit cost for Atta."},
        {"cost negative", {openingLine("a", 1, 0, -1)}, "Enter a valid unit cost for Atta."},
        {"cost infinite", {openingLine("a", 1, 0, INFINITY)}, "Enter a valid unit cost for Atta."},
        {"first failing line wins",
         {openingLine("a", 1, 0, 1), openingLine("b", 0, 0, 1), openingLine("zz", 1, 0, 1)},
         "Enter valid non-negative quantities for Basmati, with stock in at least one location."},
        {"two good lines", {openingLine("a", 1, 0, 1), openingLine("b", 0, 2, 3)}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validate(c.lines), c.expected) << c.name;
    }
}

TEST_F(OpeningStockRulesTest, BlockReasons) {
    auto product = productAt(0);
    EXPECT_EQ(OpeningStockRules::productBlockReason(snapshot, product), std::nullopt);
    // Any stock other than 0 blocks. A test for more than 0 would let -1 and NaN through.
    for (double stock : {0.5, -1.0, std::nan(""), double(INFINITY)}) {
        auto stocked = product;
        stocked.counterStock = stock;
        EXPECT_EQ(OpeningStockRules::productBlockReason(snapshot, stocked),
                  "Stock already exists; opening stock cannot overwrite it.")
            << stock;
    }

    // A log entry by action, or by the details' operation.
    for (const auto& [action, details] : std::vector<std::pair<std::string, std::string>>{
             {"opening_stock", ""}, {"edited", R"({"operation":"opening_stock","x":1})"}}) {
        // In the second case the action is edited, and only the operation inside the JSON details
        // marks the entry.
        BillingProductLog log;
        log.productId = "a";
        log.action = action;
        log.details = details;
        auto logged = snapshot;
        logged.productLogs = {shared(log)};
        EXPECT_EQ(OpeningStockRules::productBlockReason(logged, product),
                  "Opening stock was already entered for this product.");
    }
    BillingProductLog otherProduct;
    otherProduct.productId = "b";
    otherProduct.action = "opening_stock";
    auto logged = snapshot;
    logged.productLogs = {shared(otherProduct)};
    EXPECT_EQ(OpeningStockRules::productBlockReason(logged, product), std::nullopt);
}

TEST_F(OpeningStockRulesTest, ActivityFoundInRecordsAndDrafts) {
    const auto& atta = productAt(0);
    const std::string activity =
        "This product has activity or an open draft; opening stock is not allowed.";

    // An open bill on screen that is not saved yet.
    BillingDraft draft;
    draft.items = {withProduct(saleLine(1, 10), "a", "Atta")};
    // The draft is not part of the snapshot, so it is passed separately; validate takes it too and
    // puts the product name in front of the reason.
    EXPECT_EQ(
        OpeningStockRules::productBlockReason(snapshot, atta, std::vector<BillingDraft>{draft}),
        activity);
    EXPECT_EQ(OpeningStockRules::validate(now, {openingLine("a", 1, 0, 1)}, now, snapshot,
                                          std::vector<BillingDraft>{draft}),
              "Atta: " + activity);

    // An old bill line that kept only the name, in other case and spacing.
    BillingBill old;
    // Without an id the name decides, after trimming and ignoring case.
    old.items = {withProduct(saleLine(1, 10), "", "  ATTA ")};
    auto withOld = snapshot;
    withOld.bills.push_back(shared(old));
    EXPECT_EQ(OpeningStockRules::productBlockReason(withOld, atta), activity);

    // The same name under another product's id does not block.
    BillingBill namesake;
    // Once a line has an id, the id decides, so two products may share a name.
    namesake.items = {withProduct(saleLine(1, 10), "other", "Atta")};
    auto withNamesake = snapshot;
    withNamesake.bills.push_back(shared(namesake));
    EXPECT_EQ(OpeningStockRules::productBlockReason(withNamesake, atta), std::nullopt);

    // A kitchen cancel log names products by name only.
    BillingKotCancelLog cancel;
    cancel.productName = "atta";
    auto withCancel = snapshot;
    withCancel.kotCancelLogs = {shared(cancel)};
    EXPECT_EQ(OpeningStockRules::productBlockReason(withCancel, atta), activity);

    // A transfer line.
    BillingGtcTransfer transfer;
    BillingGtcItem moved;
    moved.productId = "a";
    transfer.items = {moved};
    auto withTransfer = snapshot;
    withTransfer.gtcTransfers = {shared(transfer)};
    EXPECT_EQ(OpeningStockRules::productBlockReason(withTransfer, atta), activity);
}

TEST(OpeningStockReferencesTest, SearchesEveryNestedObject) {
    const auto atta = product("a", "Atta");
    struct Case {
        const char* json;
        bool refers;
    };
    // An id and its name are judged as a pair within one object. If the id is filled in, it alone
    // decides; if it is missing, null or empty, the name is compared. productId goes with
    // productName and sourceProductId with sourceName, so a productId of b does not rule out a
    // match by sourceName. Plain id and name keys and bare strings in an array do not count.
    const std::vector<Case> cases = {
        {R"({"productId":"a"})", true},
        {R"({"items":[{"stockSourceProductId":"a"}]})", true},
        {R"({"items":[{"stockDeductions":[{"sourceProductId":"a","sourceName":"x"}]}]})", true},
        {R"({"x":[[{"sourceProductId":"","sourceName":" atta"}]]})", true},
        {R"({"productId":null,"productName":"ATTA"})", true},
        {R"({"productName":"Atta","productId":"b"})", false},
        {R"({"productId":"b","sourceName":"Atta"})", true},  // no source id: the name counts
        {R"({"name":"Atta","id":"a"})", false},
        {R"({"productId":1,"productName":"Rice"})", false},
        {R"(["a","Atta"])", false},
    };
    for (const auto& c : cases) {
        // The parse result is dereferenced at once, so each text has to be valid JSON.
        EXPECT_EQ(OpeningStockRules::references(*parseJson(c.json), atta), c.refers) << c.json;
    }
}

TEST_F(OpeningStockRulesTest, PayloadIsCanonical) {
    const auto b = openingLine("b", 5, 12.5, 40);
    const auto a = openingLine("a", 0, 3, 0.1);
    const std::string expected = fixture("opening_stock_payload.json");
    // Any time of the day, any line order: the same text.
    EXPECT_EQ(OpeningStockRules::approvalPayload(Timestamp::local(2026, 1, 2, 15, 30), {b, a}),
              expected);
    EXPECT_EQ(OpeningStockRules::approvalPayload(Timestamp::local(2026, 1, 2), {a, b}), expected);
    // The text is compared character by character, so the key order and the decimal point in 0.0
    // and 3.0 are part of the format.
    EXPECT_EQ(writeJson(a.toJson()),
              R"({"productId":"a","godownQuantity":0.0,"counterQuantity":3.0,"unitCost":0.1})");
}

TEST_F(OpeningStockRulesTest, ApplyApproved) {
    // Kept to check below that an untouched product is the very same object in the result, not a
    // copy.
    const auto keptIdentity = snapshot.products[0];
    BillingProductLog older;
    older.id = "old";
    snapshot.productLogs = {shared(older)};

    // The inner try checks the message and throws again, because EXPECT_THROW needs the exception
    // to leave the block to check its type.
    EXPECT_THROW(
        {
            try {
                OpeningStockRules::applyApproved(snapshot, now, {openingLine("b", 5, 12.5, 40)}, "",
                                                 "ch-9");
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Owner approval is missing.");
                throw;
            }
        },
        std::runtime_error);
    // Approval does not replace the rules: a product with activity is refused here as well.
    // ADD_FAILURE is reached only if nothing was thrown.
    try {
        OpeningStockRules::applyApproved(snapshot, now, {openingLine("s", 1, 0, 1)}, "owner-1",
                                         "ch-9");
        ADD_FAILURE() << "applied to a product with activity";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Sugar: This product has activity or an open draft; opening stock is not "
                     "allowed.");
    }

    // The clock moves 1000 microseconds past now, so the log time checked below shows that the
    // current time is used and not the now passed in.
    clock.clock().advance(1000);
    const auto applied = OpeningStockRules::applyApproved(
        snapshot, now, {openingLine("b", 5, 12.5, 40)}, "owner-1", "ch-9");

    // The given snapshot is untouched.
    EXPECT_EQ(snapshot.products[1]->godownStock, 0);
    EXPECT_EQ(snapshot.productLogs.size(), 1u);

    ASSERT_EQ(applied.products.size(), 4u);
    EXPECT_EQ(applied.products[0], keptIdentity);
    const BillingProduct& basmati = *applied.products[1];
    EXPECT_EQ(basmati.godownStock, 5);
    EXPECT_EQ(basmati.counterStock, 12.5);
    EXPECT_EQ(basmati.purchasePrice, 40);

    ASSERT_EQ(applied.productLogs.size(), 2u);
    // The new log goes in front of the older one. Its id joins "ch-9" and the product id, so two
    // products entered under "ch-9" get different ids.
    const BillingProductLog& log = *applied.productLogs[0];
    EXPECT_EQ(log.id, "opening-ch-9-b");
    EXPECT_EQ(log.action, "opening_stock");
    EXPECT_EQ(log.productId, "b");
    EXPECT_EQ(log.productName, "Basmati");
    EXPECT_EQ(log.time, now.addMicros(1000));
    EXPECT_EQ(log.details, fixture("opening_stock_log_details.json"));
    EXPECT_EQ(applied.productLogs[1]->id, "old");

    // Once applied, the product is blocked; with its stock back at 0 the log
    // still blocks it.
    EXPECT_EQ(OpeningStockRules::productBlockReason(applied, basmati),
              "Stock already exists; opening stock cannot overwrite it.");
    // Stock is tested before the logs, so both quantities must be 0 for the log reason to show.
    auto emptied = basmati;
    emptied.counterStock = 0;
    emptied.godownStock = 0;
    EXPECT_EQ(OpeningStockRules::productBlockReason(applied, emptied),
              "Opening stock was already entered for this product.");

    // A unit cost of 0 is stored as the purchase price 0.
    const auto free = OpeningStockRules::applyApproved(snapshot, now, {openingLine("a", 1, 0, 0)},
                                                       "owner-1", "ch-10");
    EXPECT_EQ(free.products[0]->purchasePrice, 0.0);
}

TEST_F(OpeningStockRulesTest, QuantityNotYetEffective) {
    auto entry = [](std::string productId, std::string details) {
        BillingProductLog log;
        log.productId = std::move(productId);
        log.action = "opening_stock";
        log.details = std::move(details);
        return log;
    };
    // For b only the first two entries can count. The others have unreadable details, no valid
    // date, a quantity that is text and not a number, another product or another action. A 9, 7,
    // 100 or 50 let in by mistake would show in the totals.
    const std::vector<BillingProductLog> logs = {
        entry("b", R"({"effectiveDate":"2026-01-05","godownQuantity":5.0,"counterQuantity":2.5})"),
        entry("b", R"({"effectiveDate":"2026-01-03","godownQuantity":1.0,"counterQuantity":1.0})"),
        // Unreadable details are skipped, not fatal.
        entry("b", "not json"),
        entry("b", R"({"effectiveDate":"someday","godownQuantity":9.0,"counterQuantity":9.0})"),
        entry("b", R"({"effectiveDate":"2026-01-05","godownQuantity":"7"})"),
        entry("a", R"({"effectiveDate":"2026-01-05","godownQuantity":100.0})"),
        [&] {
            auto edited = entry("b", R"({"effectiveDate":"2026-01-05","godownQuantity":50.0})");
            edited.action = "edited";
            return edited;
        }(),
    };
    const auto at = [](int day, int hour = 0, int micro = 0) {
        return Timestamp::local(2026, 1, day, hour, 0, 0, 0, micro);
    };
    struct Case {
        const char* location;
        Timestamp time;
        double expected;
    };
    // An entry counts while its effective midnight is not before the given time. On the 2nd both
    // count for the godown: 5 + 1 = 6. One microsecond into the 3rd the second entry drops out and
    // 5 is left; the counter at midnight of the 3rd still has 2.5 + 1 = 3.5.
    const std::vector<Case> cases = {
        {"godown", at(2, 12), 6},
        {"godown", at(3), 6},  // midnight at the start of the day still counts
        {"godown", at(3, 0, 1), 5},
        {"counter", at(3), 3.5},
        {"somewhere", at(5), 5},  // any other location is the godown
        {"counter", at(5), 2.5},
        {"counter", at(5, 0, 1), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpeningStockRules::quantityNotYetEffective(logs, "b", c.location, c.time),
                  c.expected)
            << c.location << " " << c.time.toText();
    }
}

}  // namespace
}  // namespace lumbrisk
