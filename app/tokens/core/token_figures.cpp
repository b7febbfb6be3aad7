/*
 * Derives scopes, counts, amounts, groups and display texts from a list of shared tokens, and
 * settles when an entered line becomes a token item. No state is kept between calls and no token
 * is altered, but the lists handed back point to the same entries as the history. Entry pointers
 * are followed unchecked, so a history must not contain null. Date work rests on text keys whose
 * sort order is taken as date order: a scope is such a key or the all-cycles value, and
 * visibleEntries narrows the history to it before totals are drawn. For lines, readPrice feeds
 * line, and findExistingProductKey filters newProductOffers.
 */
#include "tokens/core/token_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "core/number_text.h"
#include "core/text.h"
#include "tokens/core/token_store_codec.h"

namespace lumbrisk {
namespace {

// Grouping, filtering and today's count all compare this key, so an entry falls under the same
// date in each of them.
std::string keyOf(const TokenEntry& entry) {
    return TokenStoreCodec::dateKeyFor(entry.time());
}

std::string twoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string dateLabel(const DateTimeFields& fields) {
    return twoDigits(fields.day) + "/" + twoDigits(fields.month) + "/" +
           std::to_string(fields.year);
}

}  // namespace

std::vector<std::string> TokenFigures::availableDateKeys(const TokenHistory& history) {
    // The set has already removed duplicates and sorted upward, so walking it backward gives the
    // newest key first.
    const std::set<std::string> keys = allDateKeys(history);
    return std::vector<std::string>(keys.rbegin(), keys.rend());
}

std::set<std::string> TokenFigures::allDateKeys(const TokenHistory& history) {
    std::set<std::string> keys;
    for (const auto& entry : history) {
        keys.insert(keyOf(*entry));
    }
    return keys;
}

std::string TokenFigures::defaultScope(const TokenHistory& history) {
    const std::set<std::string> keys = allDateKeys(history);
    // The empty test must come first, since an empty set has no last element to read.
    return keys.empty() ? std::string(kAllCycles) : *keys.rbegin();
}

std::string TokenFigures::keepScope(const TokenHistory& history, const std::string& scope) {
    if (scope == kAllCycles) {
        return scope;
    }
    // One entry of the date is enough to keep the scope, even a voided one.
    for (const auto& entry : history) {
        if (keyOf(*entry) == scope) {
            return scope;
        }
    }
    return defaultScope(history);
}

TokenHistory TokenFigures::visibleEntries(const TokenHistory& history, const std::string& scope) {
    if (scope == kAllCycles) {
        return history;
    }
    TokenHistory visible;
    for (const auto& entry : history) {
        if (keyOf(*entry) == scope) {
            visible.push_back(entry);
        }
    }
    return visible;
}

std::set<std::string> TokenFigures::openDateKeys(const TokenHistory& history,
                                                 const std::set<std::string>& closed) {
    std::set<std::string> open;
    // Going through the history's keys means a closed date without entries has no effect on the
    // result.
    for (const auto& key : allDateKeys(history)) {
        if (!closed.count(key)) {
            open.insert(key);
        }
    }
    return open;
}

std::int64_t TokenFigures::activeTokenCount(const TokenHistory& entries) {
    return std::count_if(entries.begin(), entries.end(),
                         [](const auto& entry) { return !entry->voided(); });
}

double TokenFigures::totalAmount(const TokenHistory& entries) {
    double total = 0;
    for (const auto& entry : entries) {
        if (!entry->voided()) {
            total += entry->activeTotal();
        }
    }
    return total;
}

double TokenFigures::entryVisibleTotal(const TokenEntry& entry) {
    // markVoided cancels every line, which would leave a voided token's active total with nothing
    // to show.
    return entry.voided() ? entry.grossTotal() : entry.activeTotal();
}

std::vector<TokenFigures::DateGroup> TokenFigures::groupByDate(const TokenHistory& entries) {
    std::vector<DateGroup> groups;
    for (const auto& key : availableDateKeys(entries)) {
        // visibleEntries builds a separate list for the group, so sorting it leaves the caller's
        // order alone. It scans all entries once per date.
        DateGroup group{key, visibleEntries(entries, key)};
        std::stable_sort(group.entries.begin(), group.entries.end(),
                         [](const auto& a, const auto& b) { return a->time() > b->time(); });
        groups.push_back(std::move(group));
    }
    return groups;
}

TokenFigures::Summary TokenFigures::summarize(const TokenHistory& entries) {
    Summary summary;
    for (const auto& entry : entries) {
        if (entry->voided()) {
            continue;
        }
        ++summary.tokenCount;
        for (const TokenItem& item : entry->allItems()) {
            if (item.canceled) {
                continue;
            }
            // The linear search keeps rows in first-appearance order: Beer 2, Rum 1, Beer 3 ends
            // as Beer 5, Rum 1.
            auto row = std::find_if(summary.quantities.begin(), summary.quantities.end(),
                                    [&](const auto& pair) { return pair.first == item.liquor; });
            if (row == summary.quantities.end()) {
                summary.quantities.emplace_back(item.liquor, item.quantity);
            } else {
                row->second += item.quantity;
            }
            // The price already covers the whole quantity, so 3 units with a line price of 450 add
            // 450, not 1350.
            summary.total += item.price;
        }
    }
    return summary;
}

std::vector<std::pair<std::string, std::int64_t>> TokenFigures::sortedRows(
    std::vector<std::pair<std::string, std::int64_t>> quantities) {
    std::vector<std::pair<std::string, std::pair<std::string, std::int64_t>>> keyed;
    keyed.reserve(quantities.size());
    for (auto& row : quantities) {
        // The row is moved only inside emplace_back, after toLower has read its name.
        keyed.emplace_back(toLower(row.first), std::move(row));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::int64_t>> rows;
    rows.reserve(keyed.size());
    for (auto& item : keyed) {
        rows.push_back(std::move(item.second));
    }
    return rows;
}

TokenFigures::PageFigures TokenFigures::pageFigures(const TokenHistory& history,
                                                    const std::set<std::string>& closed,
                                                    const std::string& todayKey) {
    PageFigures figures;
    for (const auto& entry : history) {
        // Counted ahead of the void test, so voided tokens from billing are included here, unlike
        // in the active, amount and today figures.
        if (entry->mode() == TokenEntry::kModeFromBilling) {
            ++figures.billing;
        }
        if (entry->voided()) {
            continue;
        }
        ++figures.active;
        figures.amount += entry->activeTotal();
        if (keyOf(*entry) == todayKey) {
            ++figures.today;
        }
    }
    // Voided tokens keep their date in this count: a date holding nothing else is still an open
    // cycle unless it is in the closed set.
    figures.openCycles = static_cast<std::int64_t>(openDateKeys(history, closed).size());
    return figures;
}

std::string TokenFigures::formatDateKey(const std::string& key) {
    const auto date = TokenStoreCodec::dateFromKey(key);
    return date ? dateLabel(date->fields()) : key;
}

std::string TokenFigures::labelForScope(const std::string& scope) {
    return scope == kAllCycles ? std::string("All cycles") : formatDateKey(scope);
}

std::string TokenFigures::formatDateTime(const Timestamp& time) {
    const DateTimeFields fields = time.toLocal().fields();
    return dateLabel(fields) + "  " + twoDigits(fields.hour) + ":" + twoDigits(fields.minute) +
           ":" + twoDigits(fields.second);
}

std::string TokenFigures::money(double amount) {
    return "Rs " + fixed(amount, 2);
}

// The floor leaves fixed a whole number to print, so its own treatment of halves plays no part:
// 12.5 becomes 13.
std::string TokenFigures::wholeNumber(double amount) {
    // Halves upward, also for negative amounts (-2.5 gives -2).
    return fixed(std::floor(amount + 0.5), 0);
}

std::int64_t TokenLineRules::increased(std::int64_t quantity) {
    // Testing before adding rules out overflow and also brings a quantity above the limit down to
    // it.
    return quantity >= kMaxQuantity ? kMaxQuantity : quantity + 1;
}

std::int64_t TokenLineRules::decreased(std::int64_t quantity) {
    // Zero and negative quantities come back as 1 too.
    return quantity <= 1 ? 1 : quantity - 1;
}

std::string TokenLineRules::homePriceText(double amount) {
    return std::isfinite(amount) && amount > 0 ? TokenFigures::wholeNumber(amount) : std::string();
}

std::string TokenLineRules::modifyPriceText(double amount) {
    if (!std::isfinite(amount)) {
        return std::string();
    }
    // 12 gives 12 and 12.5 gives 12.50.
    return amount == std::floor(amount) ? fixed(amount, 0) : fixed(amount, 2);
}

std::optional<double> TokenLineRules::readPrice(std::string_view text) {
    const auto value = parsePlainDecimal(text);
    // The limit applies to the size alone, so a negative price reads here; line refuses it through
    // its total.
    if (!value || std::fabs(*value) > kMaxPrice) {
        return std::nullopt;
    }
    return value;
}

std::optional<TokenItem> TokenLineRules::line(std::string_view name, std::string_view priceText,
                                              double unitPrice, std::int64_t quantity) {
    const std::string trimmed = trim(name);
    // No value can mean a blank text or an unreadable one; the test below separates them, and
    // spaces alone count as blank.
    const std::optional<double> typed = readPrice(priceText);
    if (!typed && !trim(priceText).empty()) {
        // A price that does not read is no line, never unit price x quantity.
        return std::nullopt;
    }
    // With a unit price of 120 and quantity 3, a blank text gives 360, while a typed 300 is the
    // total for all three.
    const double total = typed.value_or(unitPrice * static_cast<double>(quantity));
    // Written as a negated comparison so that a total that is not a number is refused as well.
    if (trimmed.empty() || !(total > 0) || quantity < 1) {
        return std::nullopt;
    }
    return TokenItem{trimmed, quantity, total, false};
}

std::string TokenLineRules::currentName(std::string_view typed, std::string_view picked) {
    std::string name = trim(typed);
    return name.empty() ? trim(picked) : name;
}

std::vector<std::string> TokenLineRules::sortedNames(const TokenPriceList& list) {
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& [name, price] : list.entries()) {
        keyed.emplace_back(toLower(name), name);
    }
    // Names that differ only in case keep the order of the price list.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& pair : keyed) {
        names.push_back(std::move(pair.second));
    }
    return names;
}

std::optional<std::string> TokenLineRules::findExistingProductKey(const TokenPriceList& list,
                                                                  std::string_view name) {
    // The name is not trimmed here, so callers pass it trimmed. The result is the list's own
    // spelling of the first match.
    const std::string wanted = toLower(name);
    for (const auto& [existing, price] : list.entries()) {
        if (toLower(existing) == wanted) {
            return existing;
        }
    }
    return std::nullopt;
}

std::vector<TokenLineRules::Offer> TokenLineRules::newProductOffers(
    const std::vector<TokenItem>& lines, const TokenPriceList& list) {
    std::vector<Offer> offers;
    std::unordered_set<std::string> handled;
    for (const TokenItem& line : lines) {
        const std::string name = trim(line.liquor);
        // The name is recorded before quantity and price are judged, so its first line alone
        // decides; a later line spelled in another case is passed over.
        if (name.empty() || !handled.insert(toLower(name)).second || line.quantity <= 0) {
            continue;
        }
        // The quantity is above 0 by now, so the division is defined: 450 for 3 units gives 150.
        const double unitPrice = line.price / static_cast<double>(line.quantity);
        if (findExistingProductKey(list, name) || !(unitPrice > 0)) {
            continue;
        }
        offers.push_back(Offer{name, unitPrice});
    }
    return offers;
}

}  // namespace lumbrisk
