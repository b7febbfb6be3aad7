#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/timestamp.h"
#include "tokens/core/token_entry.h"
#include "tokens/core/token_price_list.h"

namespace lumbrisk {

using TokenHistory = std::vector<std::shared_ptr<TokenEntry>>;

// What the token screens show of a history: date scopes, counts, amounts,
// grouping and texts. Pure; every screen reads the shared history afresh.
// A voided token never counts and never adds to an amount; a token whose
// lines are all cancelled still counts as one token (of amount 0).
class TokenFigures {
public:
    // The scope that stands for every date, shown as "All cycles".
    static constexpr const char* kAllCycles = "__all_cycles__";

    // The distinct date keys of all entries, voided ones included, newest
    // (greatest text) first.
    static std::vector<std::string> availableDateKeys(const TokenHistory& history);
    // The newest date key, or kAllCycles for an empty history.
    static std::string defaultScope(const TokenHistory& history);
    // `scope` unless it is a date no longer in the history: then the default.
    static std::string keepScope(const TokenHistory& history, const std::string& scope);
    // Every entry for kAllCycles, else those of that date, in list order.
    static TokenHistory visibleEntries(const TokenHistory& history, const std::string& scope);
    // Date keys of entries that are not in `closed`.
    static std::set<std::string> openDateKeys(const TokenHistory& history,
                                              const std::set<std::string>& closed);
    // Every date key of the history, voided tokens included.
    static std::set<std::string> allDateKeys(const TokenHistory& history);

    static std::int64_t activeTokenCount(const TokenHistory& entries);
    // Sum of activeTotal over the entries that are not voided.
    static double totalAmount(const TokenHistory& entries);
    // The gross total of a voided entry (shown struck through), else its
    // active total.
    static double entryVisibleTotal(const TokenEntry& entry);

    struct DateGroup {
        std::string dateKey;
        // Newest time first; equal times keep list order.
        TokenHistory entries;
    };
    // The entries grouped by date key, newest date first. The history
    // itself is not reordered.
    static std::vector<DateGroup> groupByDate(const TokenHistory& entries);

    // The summary of a scope: tokens, units per product name (exact names,
    // in order of first appearance) and the sum of the counted line prices.
    struct Summary {
        std::int64_t tokenCount = 0;
        std::vector<std::pair<std::string, std::int64_t>> quantities;
        double total = 0;
    };
    static Summary summarize(const TokenHistory& entries);
    // The quantities ordered by lower-cased name (stable, so Beer and beer
    // stay in first-appearance order beside each other).
    static std::vector<std::pair<std::string, std::int64_t>> sortedRows(
        std::vector<std::pair<std::string, std::int64_t>> quantities);

    // The dashboard Tokens page's figures.
    struct PageFigures {
        std::int64_t today = 0;
        std::int64_t active = 0;
        std::int64_t billing = 0;
        std::int64_t openCycles = 0;
        double amount = 0;
    };
    static PageFigures pageFigures(const TokenHistory& history, const std::set<std::string>& closed,
                                   const std::string& todayKey);

    // "05/03/2026" of a date key; the key itself when it does not parse.
    static std::string formatDateKey(const std::string& key);
    // "All cycles" or the date label.
    static std::string labelForScope(const std::string& scope);
    // "05/03/2026  14:07:09" in local time.
    static std::string formatDateTime(const Timestamp& time);
    // "Rs 12.50".
    static std::string money(double amount);
    // Rounded to the nearest whole number, halves upward, no decimals: "13".
    static std::string wholeNumber(double amount);
};

// The rules of the line being entered on the token home and the modify
// screen: quantity bounds, the price text kept in step with the unit price,
// and when a line is complete.
class TokenLineRules {
public:
    static constexpr std::int64_t kMaxQuantity = 999999;
    // The largest price a line takes, as the store's other money fields.
    static constexpr double kMaxPrice = 999999999;

    static std::int64_t increased(std::int64_t quantity);
    static std::int64_t decreased(std::int64_t quantity);
    // The token home's price text: the whole-number amount, empty unless the
    // amount is above 0.
    static std::string homePriceText(double amount);
    // The modify screen's: no decimals for a whole amount, else two.
    static std::string modifyPriceText(double amount);
    // The price text as a plain decimal within +-kMaxPrice ("1e3", "1,000"
    // and 40 digits are none).
    static std::optional<double> readPrice(std::string_view text);
    // The line of `name` (trimmed): the price text's total, else (for an
    // empty price) unit price x quantity; none unless the name is not blank,
    // a typed price reads, the total is above 0 and the quantity at least 1.
    static std::optional<TokenItem> line(std::string_view name, std::string_view priceText,
                                         double unitPrice, std::int64_t quantity);
    // The trimmed typed name, or the trimmed picked name when that is blank.
    static std::string currentName(std::string_view typed, std::string_view picked);

    // The price list's names by their lower-cased form.
    static std::vector<std::string> sortedNames(const TokenPriceList& list);
    // A price list name equal to `name` ignoring case.
    static std::optional<std::string> findExistingProductKey(const TokenPriceList& list,
                                                             std::string_view name);

    // A product offered for the price list after a token: the trimmed name
    // and the unit price (line price / quantity).
    struct Offer {
        std::string name;
        double unitPrice = 0;
        bool operator==(const Offer&) const = default;
    };
    // One offer per new name, in line order: a name is offered once per run
    // (ignoring case), never when blank, of quantity below 1, already in the
    // list ignoring case, or of a unit price not above 0.
    static std::vector<Offer> newProductOffers(const std::vector<TokenItem>& lines,
                                               const TokenPriceList& list);
};

}  // namespace lumbrisk
