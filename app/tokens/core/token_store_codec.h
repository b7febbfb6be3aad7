#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"
#include "tokens/core/token_entry.h"

namespace lumbrisk {

// The stored token state as one value. The entries are shared: the screens
// that show one token hold the same object as the history list.
struct TokenStoreSnapshot {
    // Oldest first, in the order the tokens were appended.
    std::vector<std::shared_ptr<TokenEntry>> history;
    // "yyyy-MM-dd" keys of the closed date cycles.
    std::set<std::string> closedDateKeys;

    bool empty() const { return history.empty() && closedDateKeys.empty(); }
};

// The stored forms of the token store, apart from where they are kept.
// Decoding never fails: what cannot be read is skipped or defaulted, with a
// diagnostic line on standard output where an error was involved.
class TokenStoreCodec {
public:
    static constexpr const char* kHistoryKey = "tokenHistory";
    static constexpr const char* kClosedDateKeysKey = "closedDateKeys";
    // The read-only fallback file in the documents folder, and its members.
    static constexpr const char* kFallbackFileName = "mirabo_token_store.json";

    // "yyyy-MM-dd" of the time's own fields.
    static std::string dateKeyFor(const Timestamp& time);
    // Local midnight of the date a key names, or none. The key must split at
    // "-" into exactly three whole numbers, padded or not (2026-3-5);
    // overflow carries (2026-02-30 is 2 March 2026). Numbers beyond a
    // million are refused rather than wrapped into a wrong date.
    static std::optional<Timestamp> dateFromKey(std::string_view key);

    // Whether text has anything but white space.
    static bool isBlank(std::string_view text);

    // The history stored as JSON text; text that is not JSON gives an empty
    // history and a diagnostic line.
    static std::vector<std::shared_ptr<TokenEntry>> _decodeHistoryJson(std::string_view text);
    // An array of entry objects; other elements and entries without lines
    // are skipped; anything but an array gives nothing.
    static std::vector<std::shared_ptr<TokenEntry>> _decodeHistory(const Json& value);
    // A list (of texts or anything: their text forms), or a text holding a
    // JSON array; anything else is the empty set.
    static std::set<std::string> _decodeClosedDateKeys(const Json& value);
    // The fallback file's text: {"history": [...], "closedDateKeys": [...]}.
    // Blank text or anything but an object gives an empty snapshot; text
    // that is not JSON also prints a diagnostic line.
    static TokenStoreSnapshot _decodeFallbackText(std::string_view text);

    // The history as the JSON text stored under kHistoryKey. Throws
    // std::domain_error when a price is not a finite number.
    static std::string encodeHistory(const std::vector<std::shared_ptr<TokenEntry>>& history);
    // The closed keys in ascending text order, as stored.
    static std::vector<std::string> sortedClosedKeys(const std::set<std::string>& keys);
};

}  // namespace lumbrisk
