/*
 * Turns the token history and the closed date keys into their stored JSON forms and back, and
 * converts between dates and their text keys. The fallback file's text is checked and parsed once,
 * then its two members go through the same decoders that serve the values from the settings store.
 * The functions share no state, so they can be called in any order.
 */
#include "tokens/core/token_store_codec.h"

#include <exception>

#include "core/log.h"
#include "core/number_text.h"
#include "core/text.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

// Far enough for any real date, near enough that mktime never overflows.
constexpr std::int64_t kDatePartLimit = 1000000;

}  // namespace

std::string TokenStoreCodec::dateKeyFor(const Timestamp& time) {
    return dateKey(time);
}

std::optional<Timestamp> TokenStoreCodec::dateFromKey(std::string_view key) {
    std::int64_t parts[3] = {};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = key.find('-', start);
        const std::string_view part = key.substr(
            start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        // A fourth part ends the scan before it is parsed, which also keeps the write below inside
        // the three slots: 2026-3-5-1 gives none.
        if (count == 3) {
            return std::nullopt;
        }
        const auto number = parseInt(part);
        // The limit is checked while the number is still 64 bits wide, so the casts to int below
        // cannot cut it.
        if (!number || *number > kDatePartLimit || *number < -kDatePartLimit) {
            return std::nullopt;
        }
        parts[count++] = *number;
        if (dash == std::string_view::npos) {
            break;
        }
        start = dash + 1;
    }
    if (count != 3) {
        return std::nullopt;
    }
    return Timestamp::local(static_cast<int>(parts[0]), static_cast<int>(parts[1]),
                            static_cast<int>(parts[2]));
}

bool TokenStoreCodec::isBlank(std::string_view text) {
    return trim(text).empty();
}

std::vector<std::shared_ptr<TokenEntry>> TokenStoreCodec::_decodeHistoryJson(
    std::string_view text) {
    const auto json = parseJson(text);
    if (!json) {
        logLine("Token history in the settings store failed to decode: the text is not valid JSON");
        return {};
    }
    return _decodeHistory(*json);
}

std::vector<std::shared_ptr<TokenEntry>> TokenStoreCodec::_decodeHistory(const Json& value) {
    std::vector<std::shared_ptr<TokenEntry>> out;
    if (!value.is_array()) {
        return out;
    }
    out.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_object()) {
            continue;
        }
        // The try sits inside the loop, so an entry that throws is logged and the ones after it
        // are still read.
        try {
            auto entry = std::make_shared<TokenEntry>(TokenEntry::fromJson(element));
            if (!entry->items().empty()) {
                out.push_back(std::move(entry));
            }
        } catch (const std::exception& error) {
            logLine(std::string("Skipping unreadable token history entry: ") + error.what());
        }
    }
    return out;
}

std::set<std::string> TokenStoreCodec::_decodeClosedDateKeys(const Json& value) {
    const Json* list = &value;
    // Declared outside the if because list may point into it until the loop below has finished.
    std::optional<Json> decoded;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (isBlank(text)) {
            return {};
        }
        decoded = parseJson(text);
        if (!decoded) {
            return {};
        }
        list = &*decoded;
    }
    std::set<std::string> out;
    if (!list->is_array()) {
        return out;
    }
    for (const auto& element : *list) {
        // Elements without a text form are left out, and the set folds repeated keys into one.
        if (auto text = BillingJson::_textForm(element)) {
            out.insert(std::move(*text));
        }
    }
    return out;
}

TokenStoreSnapshot TokenStoreCodec::_decodeFallbackText(std::string_view text) {
    TokenStoreSnapshot snapshot;
    if (isBlank(text)) {
        return snapshot;
    }
    // Checked before parsing, so that a wrong encoding gets its own diagnostic line.
    if (!isValidUtf8(text)) {
        logLine("Token file fallback load failed: the file is not UTF-8 text");
        return snapshot;
    }
    const auto json = parseJson(text);
    if (!json) {
        logLine("Token file fallback load failed: the file is not valid JSON");
        return snapshot;
    }
    if (!json->is_object()) {
        return snapshot;
    }
    snapshot.history = _decodeHistory(jsonField(*json, "history"));
    snapshot.closedDateKeys = _decodeClosedDateKeys(jsonField(*json, "closedDateKeys"));
    return snapshot;
}

std::string TokenStoreCodec::encodeHistory(
    const std::vector<std::shared_ptr<TokenEntry>>& history) {
    // Starts as an array, so an empty history is still stored as array text.
    // TokenStoreService::load does not take that for blank and so does not go back to the fallback
    // file.
    Json out = Json::array();
    for (const auto& entry : history) {
        // A null pointer is skipped, as it has no entry to write.
        if (entry) {
            out.push_back(entry->toJson());
        }
    }
    return writeJson(out);
}

std::vector<std::string> TokenStoreCodec::sortedClosedKeys(const std::set<std::string>& keys) {
    // A std::set of UTF-8 text is already in code-point order.
    return std::vector<std::string>(keys.begin(), keys.end());
}

}  // namespace lumbrisk
