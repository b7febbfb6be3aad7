#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"

namespace lumbrisk {

// The tolerant value readers of the token records. They differ from the
// billing readers on purpose: token data was written by older versions with
// their own loose rules, and these rules are what that data relies on.
// No reader throws.
class TokenJson {
public:
    // An integer unchanged; any other number cut toward zero; anything else
    // through its text form as a whole decimal number; failing that (a
    // missing value, the text 2.5), 1.
    static std::int64_t _readInt(const Json& value);
    // A number as it is; anything else through its text form as a decimal
    // number; failing that (a missing value, the text abc), 0.
    static double _readDouble(const Json& value);
    // A boolean unchanged; anything else is true exactly when its text form
    // in lower case is "true" or "1" (the text TRUE and the number 1 are
    // true; the text yes and the number 1.0 are not). Missing: false.
    static bool _readBool(const Json& value);
    // The text form as an ISO 8601 time ("Z" or an offset gives a UTC time,
    // which keeps its flag); a missing or unreadable time is now, local.
    static Timestamp _readDateTime(const Json& value);
    // The text form; `fallback` when the value is missing or null.
    static std::string _readText(const Json& value, std::string_view fallback);
};

// One product line of a token. `price` is the line total for the whole
// quantity, not a unit price.
struct TokenItem {
    std::string liquor;
    std::int64_t quantity = 1;
    double price = 0;
    bool canceled = false;

    static TokenItem fromJson(const Json& json);
    // {"liquor", "quantity", "price", "canceled"} in this order.
    Json toJson() const;

    bool operator==(const TokenItem&) const = default;
};

// Lines added to a token after it was issued.
struct TokenModification {
    std::vector<TokenItem> items;
    Timestamp time;
    // The token id rule applied to `time`.
    std::string mtCode;

    static TokenModification fromJson(const Json& json);
    // {"items", "time", "mtCode"} in this order.
    Json toJson() const;

    bool operator==(const TokenModification& other) const {
        return items == other.items && time == other.time && time.isUtc() == other.time.isUtc() &&
               mtCode == other.mtCode;
    }
};

// One issued token. Its lines, time, id and mode are fixed when it is made;
// the void flag, the lines' cancel flags and the modifications change in
// place, because the screens share one entry and see each other's changes
// before they save.
class TokenEntry {
public:
    static constexpr const char* kModeTokenOff = "Token OFF";
    static constexpr const char* kModeTokenOn = "Token ON";
    static constexpr const char* kModeFromBilling = "From Billing";
    static constexpr const char* kModeUnknown = "Unknown";

    TokenEntry(std::vector<TokenItem> items, std::string mode, Timestamp time, std::string tokenId,
               std::vector<TokenModification> modifications = {}, bool voided = false);

    // The 15-digit id of a time, read from its own fields (a local time gives
    // the local reading): yy MM dd HH mm ss and three digits of milliseconds.
    // 5 March 2026 14:07:09.045 gives 260305140709045.
    static std::string buildTokenId(const Timestamp& time);

    // Never fails: unreadable values take the readers' defaults. An object
    // without lines but with any of the old flat keys "liquor", "quantity"
    // or "price" is read as a token of that one line.
    static TokenEntry fromJson(const Json& json);
    // {"items", "time", "tokenId", "voided", "mode", "modifications"}.
    Json toJson() const;

    const std::vector<TokenItem>& items() const { return _items; }
    const Timestamp& time() const { return _time; }
    const std::string& tokenId() const { return _tokenId; }
    const std::string& mode() const { return _mode; }
    bool voided() const { return _voided; }
    const std::vector<TokenModification>& modifications() const { return _modifications; }

    // The token's lines, then each modification's lines in order.
    std::vector<TokenItem> allItems() const;
    std::size_t allItemsCount() const;
    // Sets the cancel flag of line `index` of `allItems`; false when there
    // is no such line.
    bool setCanceled(std::size_t index, bool canceled);
    void addModification(TokenModification modification);
    // Voids the token and cancels every line, modifications included.
    // Does not save.
    void markVoided();

    // Sums of the line prices, not rounded: the lines still counting, and
    // all lines.
    double activeTotal() const;
    double grossTotal() const;

    bool operator==(const TokenEntry& other) const;

private:
    std::vector<TokenItem> _items;
    Timestamp _time;
    std::string _tokenId;
    bool _voided = false;
    std::string _mode;
    std::vector<TokenModification> _modifications;
};

}  // namespace lumbrisk
