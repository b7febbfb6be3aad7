/*
 * Holds a token with its lines and later modifications, turns it to and from JSON, and works out
 * totals over its lines. Reading goes through the TokenJson helpers, which put a default in place
 * of a value they cannot use, so one bad field does not lose the whole token. The lines of a token
 * form one sequence, its own first and then those of each modification in order; allItems(),
 * allItemsCount() and setCanceled() have to agree on that order, because a line is cancelled by
 * its position in it.
 */
#include "tokens/core/token_entry.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

std::vector<TokenItem> readItems(const Json& value) {
    return BillingJson::_decodeList(value, TokenItem::fromJson);
}

std::vector<TokenModification> readModifications(const Json& value) {
    return BillingJson::_decodeList(value, TokenModification::fromJson);
}

Json itemsJson(const std::vector<TokenItem>& items) {
    return BillingJson::recordArray(items);
}

// Also compares the UTC flag, so equal times of which one is UTC and the other local count as
// different.
bool sameTime(const Timestamp& a, const Timestamp& b) {
    return a == b && a.isUtc() == b.isUtc();
}

}  // namespace

// Falls back to 1, not 0, so a line whose quantity is unreadable still counts as one piece. A
// fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
std::int64_t TokenJson::_readInt(const Json& value) {
    // is_number_integer() also holds for unsigned numbers, which would wrap.
    if (value.is_number_unsigned()) {
        return saturatingUnsignedToInt64(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return saturatingToInt64(std::trunc(value.get<double>()));
    }
    const auto text = BillingJson::_textForm(value);
    if (!text) {
        return 1;
    }
    return parseInt(*text).value_or(1);
}

// Text that holds a number is read as that number; anything else counts as 0, so an unreadable
// price adds nothing to a total.
double TokenJson::_readDouble(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    const auto text = BillingJson::_textForm(value);
    if (!text) {
        return 0;
    }
    return parseDouble(*text).value_or(0);
}

// Besides a real boolean, only "true" in any letter case and "1" hold. Anything else is false, so
// a line with a damaged flag stays active.
bool TokenJson::_readBool(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    const auto text = BillingJson::_textForm(value);
    if (!text) {
        return false;
    }
    const std::string lower = toLower(*text);
    return lower == "true" || lower == "1";
}

Timestamp TokenJson::_readDateTime(const Json& value) {
    return BillingJson::timeOrNow(value);
}

std::string TokenJson::_readText(const Json& value, std::string_view fallback) {
    return BillingJson::textOr(value, fallback);
}

// A line with no usable fields comes out with quantity 1, price 0 and not cancelled. The keys must
// match those in toJson().
TokenItem TokenItem::fromJson(const Json& json) {
    TokenItem item;
    item.liquor = TokenJson::_readText(jsonField(json, "liquor"), "");
    item.quantity = TokenJson::_readInt(jsonField(json, "quantity"));
    item.price = TokenJson::_readDouble(jsonField(json, "price"));
    item.canceled = TokenJson::_readBool(jsonField(json, "canceled"));
    return item;
}

Json TokenItem::toJson() const {
    Json out = Json::object();
    out["liquor"] = liquor;
    out["quantity"] = quantity;
    out["price"] = price;
    out["canceled"] = canceled;
    return out;
}

TokenModification TokenModification::fromJson(const Json& json) {
    TokenModification modification;
    modification.time = TokenJson::_readDateTime(jsonField(json, "time"));
    modification.items = readItems(jsonField(json, "items"));
    const Json& code = jsonField(json, "mtCode");
    // Built from the modification's own time, so the time has to be read first. A code that is
    // present but empty is kept and not replaced.
    modification.mtCode = code.is_null() ? TokenEntry::buildTokenId(modification.time)
                                         : TokenJson::_readText(code, "");
    return modification;
}

Json TokenModification::toJson() const {
    Json out = Json::object();
    out["items"] = itemsJson(items);
    out["time"] = time.toText();
    out["mtCode"] = mtCode;
    return out;
}

TokenEntry::TokenEntry(std::vector<TokenItem> items, std::string mode, Timestamp time,
                       std::string tokenId, std::vector<TokenModification> modifications,
                       bool voided)
    : _items(std::move(items)),
      _time(time),
      _tokenId(std::move(tokenId)),
      _voided(voided),
      _mode(std::move(mode)),
      _modifications(std::move(modifications)) {}

// Two digits for each part and three for the milliseconds, 15 digits in all: 7 March 2025,
// 14:05:09.042 gives 250307140509042. Two tokens stamped in the same millisecond get the same id.
std::string TokenEntry::buildTokenId(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    // The second step keeps the result within 0 to 99 for a negative year too: -1 gives -1, then
    // 99.
    const int year = ((f.year % 100) + 100) % 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d%03d", year, f.month, f.day, f.hour,
                  f.minute, f.second, f.millisecond);
    return buf;
}

TokenEntry TokenEntry::fromJson(const Json& json) {
    // Read before the rest, because the id of an entry stored without one is built from it.
    const Timestamp time = TokenJson::_readDateTime(jsonField(json, "time"));
    std::vector<TokenItem> items = readItems(jsonField(json, "items"));
    // Older versions stored a one-line token flat in the entry itself.
    if (items.empty() && json.is_object() &&
        (json.contains("liquor") || json.contains("quantity") || json.contains("price"))) {
        // The entry itself is read as its only line. Needs one of the three keys, so an entry with
        // no lines at all stays empty. toJson() writes the list form, so such a token changes
        // shape on its next save.
        items.push_back(TokenItem::fromJson(json));
    }
    const Json& id = jsonField(json, "tokenId");
    std::string tokenId = id.is_null() ? buildTokenId(time) : TokenJson::_readText(id, "");
    const bool voided = TokenJson::_readBool(jsonField(json, "voided"));
    std::string mode = TokenJson::_readText(jsonField(json, "mode"), kModeUnknown);
    return TokenEntry(std::move(items), std::move(mode), time, std::move(tokenId),
                      readModifications(jsonField(json, "modifications")), voided);
}

Json TokenEntry::toJson() const {
    Json out = Json::object();
    out["items"] = itemsJson(_items);
    out["time"] = _time.toText();
    out["tokenId"] = _tokenId;
    out["voided"] = _voided;
    out["mode"] = _mode;
    out["modifications"] = BillingJson::recordArray(_modifications);
    return out;
}

std::vector<TokenItem> TokenEntry::allItems() const {
    std::vector<TokenItem> out;
    // Reserves for the final count, so the inserts below do not reallocate. The result is a copy:
    // changing a line in it leaves the token as it was, which is why cancelling goes through
    // setCanceled().
    out.reserve(allItemsCount());
    out.insert(out.end(), _items.begin(), _items.end());
    for (const auto& modification : _modifications) {
        out.insert(out.end(), modification.items.begin(), modification.items.end());
    }
    return out;
}

std::size_t TokenEntry::allItemsCount() const {
    std::size_t count = _items.size();
    for (const auto& modification : _modifications) {
        count += modification.items.size();
    }
    return count;
}

// `index` counts through the token's own lines and then each modification's. With 2 own lines and
// a modification of 3, index 4 becomes 2, the third line of that modification. Past the last line
// nothing changes and the answer is false.
bool TokenEntry::setCanceled(std::size_t index, bool canceled) {
    if (index < _items.size()) {
        _items[index].canceled = canceled;
        return true;
    }
    // Cannot wrap below zero: the index was at least this size, or the branch above would have
    // returned.
    index -= _items.size();
    for (auto& modification : _modifications) {
        if (index < modification.items.size()) {
            modification.items[index].canceled = canceled;
            return true;
        }
        index -= modification.items.size();
    }
    return false;
}

void TokenEntry::addModification(TokenModification modification) {
    _modifications.push_back(std::move(modification));
}

// Also cancels the lines, so activeTotal() becomes 0 while grossTotal() keeps the full sum. Which
// lines were cancelled before is lost.
void TokenEntry::markVoided() {
    _voided = true;
    for (auto& item : _items) {
        item.canceled = true;
    }
    for (auto& modification : _modifications) {
        for (auto& item : modification.items) {
            item.canceled = true;
        }
    }
}

// Adds each line's price without multiplying by its quantity. Lines of 200, 150 (cancelled) and 50
// give 250 here and 400 in grossTotal().
double TokenEntry::activeTotal() const {
    double total = 0;
    for (const auto& item : allItems()) {
        if (!item.canceled) {
            total += item.price;
        }
    }
    return total;
}

double TokenEntry::grossTotal() const {
    double total = 0;
    for (const auto& item : allItems()) {
        total += item.price;
    }
    return total;
}

// Compares the full content, modifications included; two tokens that share an id but differ in one
// cancelled line are not equal.
bool TokenEntry::operator==(const TokenEntry& other) const {
    return _items == other._items && sameTime(_time, other._time) && _tokenId == other._tokenId &&
           _voided == other._voided && _mode == other._mode &&
           _modifications == other._modifications;
}

}  // namespace lumbrisk
