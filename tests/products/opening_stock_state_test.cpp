/*
 * Checks the rules behind the opening stock screen without any UI or store. The steps tested
 * follow the screen's own path: a store snapshot is narrowed to eligible products, typed text
 * fields become numeric lines, the lines become a review text with a total, and the answer to a
 * code request and the typed code are read. Each test builds its own input and calls
 * OpeningStockScreenRules directly, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "products/core/opening_stock_state.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using testing::sampleProduct;

// Takes the values in the order godown, counter, cost. The id also forms the name, so "a" gives
// "Item a", which the review text shows, and the unit is fixed at pcs.
OpeningStockProductFields fields(std::string id, std::string godown, std::string counter,
                                 std::string cost) {
    return {id, "Item " + id, "pcs", std::move(godown), std::move(counter), std::move(cost)};
}

// One product per reason for exclusion: p2 already holds godown stock, p3 is loose and p4 is not
// tracked. p1 and p5 remain, in snapshot order.
TEST(OpeningStockScreenRulesTest, OffersOnlyUntouchedTrackedPackProducts) {
    BillingStoreSnapshot snapshot;
    auto fresh = std::make_shared<BillingProduct>(*sampleProduct("p1", "Rice", "Grocery"));
    fresh->purchasePrice = 45;
    fresh->unit = "kg";
    auto stocked = std::make_shared<BillingProduct>(*sampleProduct("p2", "Oil", "Grocery"));
    stocked->godownStock = 1;
    auto loose = std::make_shared<BillingProduct>(*sampleProduct("p3", "Loose oil", "Grocery"));
    loose->stockMode = "loose";
    auto untracked = std::make_shared<BillingProduct>(*sampleProduct("p4", "Tea", "Drinks"));
    untracked->inventoryBehavior = BillingInventoryBehavior::nonStock;
    auto noPrice = sampleProduct("p5", "Salt", "Grocery");
    snapshot.products = {fresh, stocked, loose, untracked, noPrice};

    const auto offered = OpeningStockScreenRules::eligibleProducts(snapshot);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].productId, "p1");
    EXPECT_EQ(offered[0].title(), "Rice \u2022 kg");
    // A known purchase price is filled in as text with one decimal, 45 as "45.0". Quantities start
    // blank rather than "0", and p5, which has no purchase price, gets a blank cost.
    EXPECT_EQ(offered[0].unitCost, "45.0");
    EXPECT_EQ(offered[0].godownQuantity, "");
    EXPECT_EQ(offered[1].productId, "p5");
    EXPECT_EQ(offered[1].unitCost, "");
}

TEST(OpeningStockScreenRulesTest, ReadsFieldsIntoLines) {
    struct Case {
        const char* name;
        OpeningStockProductFields field;
        // When set, readLines must return no line at all, and the three numbers below are not
        // compared.
        bool skipped;
        double godown, counter, cost;  // NaN where the text does not read
    };
    // Text that does not read stays in the line as NaN instead of dropping it, so a bad entry can
    // still be told from a product left blank. A blank quantity beside a filled one counts as 0,
    // but a blank cost is NaN.
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"both blank skip even with a cost", fields("a", " ", "", "12"), true, 0, 0, 0},
        {"blank godown counts 0", fields("a", "", "3", "4"), false, 0, 3, 4},
        {"trimmed numbers", fields("a", " 2.5 ", "1", " 10 "), false, 2.5, 1, 10},
        {"blank cost is not 0", fields("a", "1", "", " "), false, 1, 0, nan},
        {"letters are not numbers", fields("a", "x", "1", "abc"), false, nan, 1, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = OpeningStockScreenRules::readLines({c.field});
        if (c.skipped) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        const auto same = [](double got, double want) {
            // NaN is not equal to itself, so a plain == would fail even where NaN is the expected
            // result.
            return std::isnan(want) ? std::isnan(got) : got == want;
        };
        EXPECT_TRUE(same(lines[0].godownQuantity, c.godown)) << lines[0].godownQuantity;
        EXPECT_TRUE(same(lines[0].counterQuantity, c.counter)) << lines[0].counterQuantity;
        EXPECT_TRUE(same(lines[0].unitCost, c.cost)) << lines[0].unitCost;
    }
}

TEST(OpeningStockScreenRulesTest, ReviewListsLinesAndTotal) {
    const std::vector<OpeningStockProductFields> products = {fields("a", "5", "", "10"),
                                                             fields("b", "2", "3", "4")};
    // The total multiplies both quantities by the cost: 5 * 10 for a, plus (2 + 3) * 4 for b,
    // gives 70.00. The blank counter of a is printed as 0.0.
    const auto lines = OpeningStockScreenRules::readLines(products);
    EXPECT_EQ(OpeningStockScreenRules::reviewText(products, lines),
              "Item a (pcs): Godown 5.0, Counter 0.0, Cost 10.0\n\n"
              "Item b (pcs): Godown 2.0, Counter 3.0, Cost 4.0\n\n"
              "Total cost: 70.00 (store currency)\n"
              "Effective today. One-time setup for each selected product; no purchases or "
              "supplier dues are created. Other unused products can be initialized later with a "
              "new owner OTP. Corrections cannot be made by repeating this setup.");
}

TEST(OpeningStockScreenRulesTest, ReadsTheCodeRequestAnswer) {
    struct Case {
        const char* answer;
        // Empty means the answer must be refused as a whole. That takes in "ok" as the string
        // "true", an empty or numeric challengeId, and a JSON root that is a list. The email is
        // looser: it may be absent, and the number 5 reads as "5".
        std::optional<std::string> id;
        std::optional<std::string> email;
    };
    const std::vector<Case> cases = {
        {R"({"ok":true,"challengeId":"c1","maskedEmail":"o***@x.in"})", "c1", "o***@x.in"},
        {R"({"ok":true,"challengeId":"c1"})", "c1", std::nullopt},
        {R"({"ok":true,"challengeId":"c1","maskedEmail":5})", "c1", "5"},
        {R"({"ok":"true","challengeId":"c1"})", std::nullopt, std::nullopt},
        {R"({"ok":false,"challengeId":"c1"})", std::nullopt, std::nullopt},
        {R"({"ok":true,"challengeId":""})", std::nullopt, std::nullopt},
        {R"({"ok":true,"challengeId":7})", std::nullopt, std::nullopt},
        {R"([1])", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto challenge = OpeningStockScreenRules::readChallenge(Json::parse(c.answer));
        ASSERT_EQ(challenge.has_value(), c.id.has_value());
        if (challenge) {
            EXPECT_EQ(challenge->challengeId, *c.id);
            EXPECT_EQ(challenge->maskedEmail, c.email);
        }
    }
    EXPECT_EQ(OpeningStockScreenRules::codeSentText(std::nullopt),
              "OTP sent to the owner. Check Spam if missing. Expires in 10 minutes. Quantities are "
              "locked to this request.");
}

TEST(OpeningStockScreenRulesTest, AcceptsOnlySixDigitCodes) {
    EXPECT_EQ(OpeningStockScreenRules::typedCode(" 123456 "), "123456");
    // Spaces are trimmed only at the ends, so "123 456" fails. The last entry holds three
    // full-width digits, which must not pass as ASCII digits.
    for (const char* bad : {"12345", "1234567", "123 456", "12345a", "", "\uff11\uff12\uff13"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(OpeningStockScreenRules::typedCode(bad));
    }
}

}  // namespace
}  // namespace lumbrisk
