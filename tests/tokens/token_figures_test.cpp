/*
 * Checks the figures worked out from a token history (dates to choose from, counts, totals,
 * summaries and their texts) and the rules that turn typed input into a token line. The tests
 * build small histories with the two helpers below and pass them in, along with today's date and
 * the closed dates where needed, so no clock is involved. A voided token adds nothing to amounts
 * or active counts, yet its date still counts as a date of the history. Line prices are totals for
 * the whole quantity throughout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tokens/core/token_figures.h"

namespace lumbrisk {
namespace {

using Rows = std::vector<std::pair<std::string, std::int64_t>>;

// Builds a token on the given day of March 2026 at a full hour. The id comes from that time, so
// two tokens with the same day and hour would share an id.
std::shared_ptr<TokenEntry> token(int day, int hour, std::vector<TokenItem> items,
                                  bool voided = false,
                                  std::string mode = TokenEntry::kModeTokenOff) {
    const Timestamp time = Timestamp::local(2026, 3, day, hour, 0, 0);
    return std::make_shared<TokenEntry>(std::move(items), std::move(mode), time,
                                        TokenEntry::buildTokenId(time),
                                        std::vector<TokenModification>{}, voided);
}

// The price is for the whole line: two beers at 120 are written as item("Beer", 2, 240).
TokenItem item(std::string name, std::int64_t quantity, double price, bool canceled = false) {
    return TokenItem{std::move(name), quantity, price, canceled};
}

TEST(TokenFigures, ScopesAreTheDistinctDatesNewestFirst) {
    const TokenHistory history = {token(5, 9, {item("Tea", 1, 10)}),
                                  token(7, 9, {item("Tea", 1, 10)}, true),
                                  token(5, 18, {item("Tea", 1, 10)})};
    EXPECT_EQ(TokenFigures::availableDateKeys(history),
              (std::vector<std::string>{"2026-03-07", "2026-03-05"}));
    // The newest date counts even when its only token was voided.
    EXPECT_EQ(TokenFigures::defaultScope(history), "2026-03-07");
    // With no dates to pick from, the default is the scope of all cycles.
    EXPECT_EQ(TokenFigures::defaultScope({}), TokenFigures::kAllCycles);
    // Voided tokens remain visible: the scope of all cycles returns all three, including the
    // voided one of the 7th.
    EXPECT_EQ(TokenFigures::visibleEntries(history, "2026-03-05").size(), 2u);
    EXPECT_EQ(TokenFigures::visibleEntries(history, TokenFigures::kAllCycles).size(), 3u);
    // A date that left the history falls back; "All cycles" stays.
    EXPECT_EQ(TokenFigures::keepScope(history, "2026-03-01"), "2026-03-07");
    EXPECT_EQ(TokenFigures::keepScope({}, TokenFigures::kAllCycles), TokenFigures::kAllCycles);
    EXPECT_EQ(TokenFigures::keepScope(history, "2026-03-05"), "2026-03-05");
}

TEST(TokenFigures, VoidedTokensNeverCountAndAllCancelledTokensCountAsZero) {
    // The three cases are a token with one cancelled line, a voided token, and one whose only line
    // is cancelled. The first and third count as tokens, but only the 240 of the first counts as
    // money.
    const TokenHistory entries = {
        token(5, 9, {item("Beer", 2, 240), item("Chips", 1, 30, true)}),
        token(5, 10, {item("Beer", 1, 120)}, true),
        token(5, 11, {item("Soda", 1, 20, true)}),
    };
    EXPECT_EQ(TokenFigures::activeTokenCount(entries), 2);
    EXPECT_DOUBLE_EQ(TokenFigures::totalAmount(entries), 240);
    // A voided token shows its gross total, the others what still counts.
    EXPECT_DOUBLE_EQ(TokenFigures::entryVisibleTotal(*entries[1]), 120);
    EXPECT_DOUBLE_EQ(TokenFigures::entryVisibleTotal(*entries[0]), 240);
    EXPECT_DOUBLE_EQ(TokenFigures::entryVisibleTotal(*entries[2]), 0);
    EXPECT_EQ(TokenFigures::activeTokenCount({}), 0);
    EXPECT_EQ(TokenFigures::money(TokenFigures::totalAmount({})), "Rs 0.00");
}

TEST(TokenFigures, GroupsByDateNewestFirstWithoutReorderingTheHistory) {
    // The tokens are deliberately out of time order. Within a date they come newest first as well:
    // C at 20, D at 12, A at 9.
    const TokenHistory history = {token(5, 9, {item("A", 1, 1)}), token(6, 9, {item("B", 1, 1)}),
                                  token(5, 20, {item("C", 1, 1)}), token(5, 12, {item("D", 1, 1)})};
    const auto groups = TokenFigures::groupByDate(history);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].dateKey, "2026-03-06");
    EXPECT_EQ(groups[1].dateKey, "2026-03-05");
    std::vector<std::string> order;
    for (const auto& entry : groups[1].entries) {
        order.push_back(entry->items()[0].liquor);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"C", "D", "A"}));
    // Grouping sorts its own lists; the caller's history still starts with A.
    EXPECT_EQ(history[0]->items()[0].liquor, "A");
}

TEST(TokenFigures, OpenDatesAreTheHistoryDatesOutsideTheClosedSet) {
    const TokenHistory history = {token(5, 9, {item("A", 1, 1)}),
                                  token(6, 9, {item("B", 1, 1)}, true),
                                  token(7, 9, {item("C", 1, 1)})};
    // The voided token keeps the 6th open, and a closed date that the history does not hold has no
    // effect.
    EXPECT_EQ(TokenFigures::openDateKeys(history, {"2026-03-07", "2026-01-01"}),
              (std::set<std::string>{"2026-03-05", "2026-03-06"}));
}

TEST(TokenFigures, SummaryAddsUnitsByExactNameInFirstAppearanceOrder) {
    auto first = token(5, 9, {item("Beer", 2, 240), item("Chips", 1, 30)});
    // Lines of a modification count with the token's own, so Beer becomes 2 + 1 = 3.
    first->addModification(
        TokenModification{{item("Beer", 1, 120)}, Timestamp::local(2026, 3, 5, 9, 30), "x"});
    const TokenHistory entries = {
        first,
        token(5, 10, {item("beer", 3, 360), item("Chips", 2, 60, true)}),
        token(5, 11, {item("Beer", 5, 600)}, true),
    };
    const TokenFigures::Summary summary = TokenFigures::summarize(entries);
    EXPECT_EQ(summary.tokenCount, 2);
    // The cancelled Chips and the voided token's five Beer are left out. Names are told apart by
    // case here, so beer gets its own row, placed after Chips because it appears later.
    EXPECT_EQ(summary.quantities, (Rows{{"Beer", 3}, {"Chips", 1}, {"beer", 3}}));
    EXPECT_DOUBLE_EQ(summary.total, 240 + 30 + 120 + 360);
    // Shown by lower-cased name; Beer and beer stay side by side.
    EXPECT_EQ(TokenFigures::sortedRows(summary.quantities),
              (Rows{{"Beer", 3}, {"beer", 3}, {"Chips", 1}}));
}

TEST(TokenFigures, ATokenWithOnlyCancelledLinesCountsButPrintsNoRow) {
    const TokenFigures::Summary summary =
        TokenFigures::summarize({token(5, 9, {item("Tea", 1, 10, true)})});
    // Whether a token counts depends on its being voided, not on having lines left.
    EXPECT_EQ(summary.tokenCount, 1);
    EXPECT_TRUE(summary.quantities.empty());
    EXPECT_DOUBLE_EQ(summary.total, 0);
}

TEST(TokenFigures, PageFiguresOfTodayAndAllDates) {
    const TokenHistory history = {
        token(7, 9, {item("Tea", 1, 600.3)}),
        token(7, 10, {item("Tea", 1, 50)}, true),
        token(6, 20, {item("Coffee", 1, 634.3)}, false, TokenEntry::kModeFromBilling),
        token(5, 20, {item("Coffee", 1, 10)}, true, TokenEntry::kModeFromBilling),
    };
    // Today has one token, as the other of the 7th is voided. Billing counts by mode alone, so it
    // includes the voided token of the 5th and gives 2, while active leaves that one out. Of three
    // dates the 5th is closed, leaving two open. The amount is 600.3 + 634.3 = 1234.6, shown as
    // 1235 when rounded to a whole number.
    const auto figures = TokenFigures::pageFigures(history, {"2026-03-05"}, "2026-03-07");
    EXPECT_EQ(figures.today, 1);
    EXPECT_EQ(figures.active, 2);
    EXPECT_EQ(figures.billing, 2);
    EXPECT_EQ(figures.openCycles, 2);
    EXPECT_EQ(TokenFigures::wholeNumber(figures.amount), "1235");
    EXPECT_EQ(TokenFigures::money(figures.amount), "Rs 1234.60");

    const auto none = TokenFigures::pageFigures({}, {}, "2026-03-07");
    EXPECT_EQ(none.today + none.active + none.billing + none.openCycles, 0);
    EXPECT_EQ(TokenFigures::wholeNumber(none.amount), "0");
}

TEST(TokenFigures, Texts) {
    EXPECT_EQ(TokenFigures::formatDateKey("2026-03-05"), "05/03/2026");
    // Day and month are padded to two digits but the year is written as a plain number, so 0987
    // loses its zero. Text that is no date comes back unchanged.
    EXPECT_EQ(TokenFigures::formatDateKey("0987-3-5"), "05/03/987");
    EXPECT_EQ(TokenFigures::formatDateKey("not a date"), "not a date");
    EXPECT_EQ(TokenFigures::labelForScope(TokenFigures::kAllCycles), "All cycles");
    EXPECT_EQ(TokenFigures::formatDateTime(Timestamp::local(2026, 3, 5, 14, 7, 9, 500)),
              "05/03/2026  14:07:09");
    // The double nearest to 2.675 lies slightly below it, so two decimals give 2.67.
    EXPECT_EQ(TokenFigures::money(2.675), "Rs 2.67");
    // A half goes up to 13; printf-style rounding to even would give 12.
    EXPECT_EQ(TokenFigures::wholeNumber(12.5), "13");
    EXPECT_EQ(TokenFigures::wholeNumber(12.49), "12");
}

TEST(TokenLineRules, QuantityStaysWithinOneTo999999) {
    // At either end the step leaves the quantity where it is instead of wrapping or reaching 0.
    EXPECT_EQ(TokenLineRules::increased(999999), 999999);
    EXPECT_EQ(TokenLineRules::increased(1), 2);
    EXPECT_EQ(TokenLineRules::decreased(1), 1);
    EXPECT_EQ(TokenLineRules::decreased(5), 4);
}

TEST(TokenLineRules, PriceTexts) {
    struct Case {
        double amount;
        std::string home;
        std::string modify;
    };
    // The home text is blank for zero or less, while the modify text still shows those amounts.
    // The modify text has two decimals unless the amount is whole. A small positive amount such as
    // 0.4 shows as 0 on the home, not as blank.
    const std::vector<Case> cases = {
        {99.99, "100", "99.99"},  // 33.33 x 3 on the home: whole rupees
        {375, "375", "375"},     {133.333333, "133", "133.33"}, {0, "", "0"}, {-5, "", "-5"},
        {0.4, "0", "0.40"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokenLineRules::homePriceText(c.amount), c.home) << c.amount;
        EXPECT_EQ(TokenLineRules::modifyPriceText(c.amount), c.modify) << c.amount;
    }
}

TEST(TokenLineRules, ALineNeedsANamePositiveTotalAndQuantity) {
    // The typed total wins over unit price x quantity.
    EXPECT_EQ(TokenLineRules::line(" Tea ", "100", 33.33, 3), (TokenItem{"Tea", 3, 100, false}));
    // No typed total: unit price x quantity.
    EXPECT_EQ(TokenLineRules::line("Tea", "", 12.5, 2), (TokenItem{"Tea", 2, 25, false}));
    // A typed total that is no plain price within bounds is no line at all.
    for (const char* price : {"1e400", "1e3", "1,000", "2oo", "1000000000"}) {
        EXPECT_FALSE(TokenLineRules::line("Tea", price, 12.5, 2)) << price;
        EXPECT_FALSE(TokenLineRules::readPrice(price)) << price;
    }
    EXPECT_EQ(TokenLineRules::readPrice(" 999999999 "), 999999999);
    EXPECT_EQ(TokenLineRules::readPrice("12.50"), 12.5);
    EXPECT_FALSE(TokenLineRules::line("  ", "100", 0, 1));
    // A typed zero or negative total is refused even though the unit price of 10 would give a
    // valid one.
    EXPECT_FALSE(TokenLineRules::line("Tea", "0", 10, 1));
    EXPECT_FALSE(TokenLineRules::line("Tea", "abc", 0, 1));
    EXPECT_FALSE(TokenLineRules::line("Tea", "-5", 10, 1));
    EXPECT_FALSE(TokenLineRules::line("Tea", "10", 10, 0));
    // A typed name of only spaces gives way to the picked one, which is trimmed.
    EXPECT_EQ(TokenLineRules::currentName("  ", " Picked "), "Picked");
    EXPECT_EQ(TokenLineRules::currentName("Typed", "Picked"), "Typed");
}

TEST(TokenLineRules, NewProductOffers) {
    TokenPriceList list;
    list.set("Beer", 120);
    // The offered price is for one unit, the line total divided by its quantity: 50 / 4 = 12.5 for
    // Tea and 30 / 2 = 15 for Soda.
    const std::vector<TokenItem> lines = {
        item("Tea", 4, 50),     // offered at 12.5
        item("tea", 1, 10),     // same name ignoring case: once per run
        item("BEER", 1, 120),   // in the list ignoring case
        item(" Chips ", 2, 0),  // no price
        item("  ", 1, 10),      // no name
        item("Soda", 2, 30),
    };
    EXPECT_EQ(TokenLineRules::newProductOffers(lines, list),
              (std::vector<TokenLineRules::Offer>{{"Tea", 12.5}, {"Soda", 15}}));
    // The offer keeps 12.5 exactly; only its whole-number text is rounded.
    EXPECT_EQ(TokenFigures::wholeNumber(12.5), "13");
}

TEST(TokenLineRules, NamesSortByLowerCase) {
    TokenPriceList list;
    for (const char* name : {"beer", "Apple", "Chips", "Beer"}) {
        list.set(name, 1);
    }
    // The names beer and Beer are equal when lower-cased and come out in the order they were
    // added.
    EXPECT_EQ(TokenLineRules::sortedNames(list),
              (std::vector<std::string>{"Apple", "beer", "Beer", "Chips"}));
    // The search ignores case but returns the spelling stored in the list, so the result can be
    // used as its key.
    EXPECT_EQ(TokenLineRules::findExistingProductKey(list, "CHIPS"), "Chips");
    EXPECT_FALSE(TokenLineRules::findExistingProductKey(list, "Soda"));
}

}  // namespace
}  // namespace lumbrisk
