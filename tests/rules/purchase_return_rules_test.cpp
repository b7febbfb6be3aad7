/*
 * Checks how much of a purchase has already been returned and whether a further return may be
 * recorded. Return lines either name a purchase line by its key or, in older records, carry no id
 * and are matched by product, price and tax. Named quantities are counted first, then the older
 * ones fill whatever room is left in matching lines, in purchase order. Validation builds on those
 * figures, so the tests go from keys and matching, through the counting, to the refusals.
 */
#include "rules/purchase_return_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumbrisk {
namespace {

constexpr const char* kUnavailable = "Original purchase is unavailable.";
// Covers two refusals: a supplier other than the purchase's, and a return without lines.
constexpr const char* kReview = "Review the supplier and return items.";
// Covers a missing or unknown line id, a rate that differs from the purchase line, and a quantity
// that is zero or not a number.
constexpr const char* kNoMatch = "A return line does not match the original purchase.";
constexpr const char* kTooMuch = "Return quantity exceeds the remaining purchased quantity.";

// The defaults here and in returnLine must stay equal: a return line without an id matches only
// when product, rate and tax fields agree, and many cases rely on that.
BillingPurchaseItem returnPurchaseLine(std::string lineId, double quantity, double rate = 50,
                                       std::string productId = "p") {
    BillingPurchaseItem line;
    line.lineId = std::move(lineId);
    line.productId = std::move(productId);
    line.quantity = quantity;
    line.rate = rate;
    line.taxCategory = "gst";
    line.taxRate = 18;
    return line;
}

BillingPurchaseReturnItem returnLine(std::string purchaseLineId, double quantity, double rate = 50,
                                     std::string productId = "p") {
    BillingPurchaseReturnItem line;
    line.purchaseLineId = std::move(purchaseLineId);
    line.productId = std::move(productId);
    line.quantity = quantity;
    line.rate = rate;
    line.taxCategory = "gst";
    line.taxRate = 18;
    return line;
}

BillingPurchase purchase(std::vector<BillingPurchaseItem> items) {
    BillingPurchase p;
    p.id = "P7";
    p.supplierId = "S";
    p.items = std::move(items);
    return p;
}

BillingPurchaseReturn purchaseReturn(std::vector<BillingPurchaseReturnItem> items,
                                     std::string purchaseId = "P7", std::string supplier = "S") {
    BillingPurchaseReturn r;
    r.originalPurchaseId = std::move(purchaseId);
    r.supplierId = std::move(supplier);
    r.items = std::move(items);
    return r;
}

TEST(PurchaseReturnRulesTest, LineKeysAndLegacyMatching) {
    const BillingPurchase p = purchase({returnPurchaseLine("L1", 1), returnPurchaseLine("", 1)});
    EXPECT_EQ(PurchaseReturnRules::lineKey(p, 0), "L1");
    // A line without an id gets a key from the purchase id and its position, so reordering the
    // lines of such a purchase would change what the key points to.
    EXPECT_EQ(PurchaseReturnRules::lineKey(p, 1), "legacy:P7:1");
    // The reader gives an old line the same key.
    Json stored = p.toJson();
    // Removes the field altogether, as opposed to the empty id used above.
    stored["items"][1].erase("lineId");
    EXPECT_EQ(BillingPurchase::fromJson(stored).items[1].lineId, "legacy:P7:1");

    const BillingPurchaseItem line = returnPurchaseLine("L1", 10);
    // Quantity 3 against 10, as well as the name, unit, code and tax amount set below, must not
    // prevent a match.
    BillingPurchaseReturnItem same = returnLine("", 3);
    same.productName = "Other name";
    same.unit = "box";
    same.hsnCode = "2208";
    same.taxAmount = 99;
    EXPECT_TRUE(PurchaseReturnRules::sameLegacyLine(line, same));
    const auto differs = [&](auto change) {
        BillingPurchaseReturnItem r = returnLine("", 3);
        change(r);
        return !PurchaseReturnRules::sameLegacyLine(line, r);
    };
    EXPECT_TRUE(differs([](auto& r) { r.productId = "q"; }));
    // Rates are compared without any tolerance, unlike quantities in validation.
    EXPECT_TRUE(differs([](auto& r) { r.rate = 50.0000001; }));
    EXPECT_TRUE(differs([](auto& r) { r.taxCategory = "vat"; }));
    EXPECT_TRUE(differs([](auto& r) { r.taxRate = 12; }));
    EXPECT_TRUE(differs([](auto& r) { r.cessRate = 1; }));
    EXPECT_TRUE(differs([](auto& r) { r.taxIncluded = false; }));
}

TEST(PurchaseReturnRulesTest, ReturnedNamedLinesFirstThenLegacyFill) {
    const BillingPurchase p =
        purchase({returnPurchaseLine("L1", 10), returnPurchaseLine("L2", 10)});
    // The legacy return comes first in the list but fills after the named
    // one has taken its place.
    const std::vector<BillingPurchaseReturn> returns{
        purchaseReturn({returnLine("", 7), returnLine("", 7)}),
        purchaseReturn({returnLine("L1", 4)}),
        purchaseReturn({returnLine("L9", 1)}),             // names no line of the purchase
        purchaseReturn({returnLine("", 5, 51)}),           // matches no line
        purchaseReturn({returnLine("L2", 100)}, "other"),  // another purchase
    };
    const auto returned = PurchaseReturnRules::returned(p, returns);
    // The named return puts 4 on L1, leaving room for 6. The first 7 without an id gives 6 to L1
    // and 1 to L2; the second finds L1 full and adds 7 to L2, making 8. L9 stays in the result
    // although the purchase has no such line.
    EXPECT_EQ(returned, (PurchaseReturnedQuantities{{"L1", 10}, {"L9", 1}, {"L2", 8}}));
    EXPECT_EQ(PurchaseReturnRules::returnedFor(p, p.items[0], returns), 10);
    EXPECT_EQ(PurchaseReturnRules::returnedFor(p, p.items[1], returns), 8);
    // An equal copy of a line is not the purchase's own line.
    const BillingPurchaseItem copy = p.items[0];
    // The line is recognised by identity and not by content, so callers must pass a reference into
    // the purchase's own items; a copy silently yields 0.
    EXPECT_EQ(PurchaseReturnRules::returnedFor(p, copy, returns), 0);
}

TEST(PurchaseReturnRulesTest, LegacyRemainderWithoutRoomIsDropped) {
    const BillingPurchase p = purchase({returnPurchaseLine("", 10), returnPurchaseLine("", 10)});
    const auto returned = PurchaseReturnRules::returned(
        p, std::vector<BillingPurchaseReturn>{purchaseReturn({returnLine("", 25)})});
    // 25 returned against room for 20: both lines fill up and the remaining 5 is counted nowhere.
    EXPECT_EQ(returned, (PurchaseReturnedQuantities{{"legacy:P7:0", 10}, {"legacy:P7:1", 10}}));
    const auto twoLines = PurchaseReturnRules::returned(
        p,
        std::vector<BillingPurchaseReturn>{purchaseReturn({returnLine("", 7), returnLine("", 7)})});
    EXPECT_EQ(twoLines, (PurchaseReturnedQuantities{{"legacy:P7:0", 10}, {"legacy:P7:1", 4}}));
}

TEST(PurchaseReturnRulesTest, Validate) {
    // The two rates differ, so a stored return at 50 without an id can only fill L1. L1 is then
    // used up, 4 + 6 = 10, while all 5 of L2 remain.
    const BillingPurchase p =
        purchase({returnPurchaseLine("L1", 10), returnPurchaseLine("L2", 5, 80)});
    const std::vector<BillingPurchase> purchases{p};
    const std::vector<BillingPurchaseReturn> stored{
        purchaseReturn({returnLine("L1", 4)}),
        purchaseReturn({returnLine("", 6)}),  // legacy, fills L1
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A new return must name its line, although stored ones may lack an id. The supplier is
    // checked before the lines: the other supplier case has no line id either, yet gets the
    // supplier message. Lines naming the same purchase line are added up, so 3 + 3 exceeds the 5
    // left on L2 and 2 + 3 fits. On the full L1 an excess of 0.00000005 passes and 0.001 does not.
    const struct {
        const char* name;
        BillingPurchaseReturn newReturn;
        std::optional<std::string> expected;
    } cases[] = {
        {"no purchase", purchaseReturn({returnLine("L2", 1, 80)}, "ghost"), kUnavailable},
        {"other supplier", purchaseReturn({returnLine("", 1)}, "P7", "T"), kReview},
        {"no lines", purchaseReturn({}), kReview},
        {"no line id", purchaseReturn({returnLine("", 1)}), kNoMatch},
        {"unknown line", purchaseReturn({returnLine("L3", 1)}), kNoMatch},
        {"other rate", purchaseReturn({returnLine("L2", 1, 50)}), kNoMatch},
        {"zero quantity", purchaseReturn({returnLine("L2", 0, 80)}), kNoMatch},
        {"nan quantity", purchaseReturn({returnLine("L2", nan, 80)}), kNoMatch},
        {"within tolerance", purchaseReturn({returnLine("L1", 0.00000005)}), std::nullopt},
        {"full line already", purchaseReturn({returnLine("L1", 0.001)}), kTooMuch},
        {"rest of L2", purchaseReturn({returnLine("L2", 5, 80)}), std::nullopt},
        {"two lines together too much",
         purchaseReturn({returnLine("L2", 3, 80), returnLine("L2", 3, 80)}), kTooMuch},
        {"two lines together fit",
         purchaseReturn({returnLine("L2", 2, 80), returnLine("L2", 3, 80)}), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PurchaseReturnRules::validate(c.newReturn, purchases, stored), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace lumbrisk
