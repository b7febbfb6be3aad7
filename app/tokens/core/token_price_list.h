#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/timestamp.h"

namespace lumbrisk {

// Token mode's own price list: product names with a unit price in rupees, in
// the order the names were first added. Names are distinct exactly as
// written (Tea and tea are two products); a price of 0 means "no price".
class TokenPriceList {
public:
    using Entry = std::pair<std::string, double>;

    // Sets the price of `name`; a new name goes to the end, a known one keeps
    // its place.
    void set(const std::string& name, double price);
    // False when the name is not in the list.
    bool remove(const std::string& name);
    std::optional<double> price(const std::string& name) const;
    bool contains(const std::string& name) const { return _index.count(name) != 0; }

    const std::vector<Entry>& entries() const { return _entries; }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

    bool operator==(const TokenPriceList& other) const { return _entries == other._entries; }

private:
    std::vector<Entry> _entries;
    std::unordered_map<std::string, std::size_t> _index;
};

// The stored forms of the price list and the rules of its files.
class TokenPriceListFormat {
public:
    static constexpr const char* kFileName = "inventory.json";
    static constexpr const char* kBackupFileName = "inventory_backup.json";
    static constexpr const char* kSettingsFallbackKey = "liquorPrices";
    static constexpr const char* kBackupTimeKey = "inventoryBackupTime";
    // How long the copy made before "delete all" can be restored.
    static constexpr std::int64_t kBackupWindowMillis = 86'400'000;
    // No price list comes near this (a thousand products take tens of KB):
    // a larger file picked for import is refused before it is read.
    static constexpr std::uintmax_t kImportSizeLimit = 4u * 1024 * 1024;
    static constexpr const char* kImportTooLargeText =
        "Price list file is too large to import (over 4 MB).";
    static constexpr const char* kImportNotAFileText =
        "Price list file must be a regular file, not a folder or a device.";
    // Shown when an unreadable price list file was kept aside (the billing
    // store names its kept database the same way).
    static std::string unreadableKeptText(std::string_view keptFileName) {
        return "The unreadable price list was kept as " + std::string(keptFileName) + ".";
    }

    // Reads a price list from text, never failing: blank text, text that is
    // not JSON and anything but a JSON object give an empty list. Names are
    // trimmed and blank names skipped; a price that is not a number is read
    // from its text form, else 0 (null, booleans, abc); a price below 0 or
    // beyond 999,999,999 reads as 0 too. A repeated name takes the later
    // price and keeps the first place.
    static TokenPriceList _decodeMap(std::string_view text);
    // Like `_decodeMap`, but tells apart a file that holds no products
    // (blank text or an empty object) from one that cannot be read as a
    // price list at all: text that is not UTF-8, not JSON or not an object
    // gives none.
    static std::optional<TokenPriceList> decodeStrict(std::string_view text);

    // {"Tea":12.5,"Coffee":20.0}: every price with a fraction or exponent.
    // Throws std::domain_error for a price that is not a finite number.
    static std::string encode(const TokenPriceList& list);

    // Whether a backup made at `backupMillis` can still be restored at
    // `nowMillis`: at most 24 hours old; a time in the future counts as in.
    static bool isWithinBackupWindow(std::int64_t nowMillis, std::int64_t backupMillis);

    // "lumbrisk_inventory_2026-03-05T14-07-09.045.json": the time's text with
    // every ":" made "-", so the name is valid on every file system.
    static std::string exportFileName(const Timestamp& time);
    // Whether `name` is one of the files this format writes: the list, its
    // backup or an export.
    static bool isOwnFileName(std::string_view name);
};

}  // namespace lumbrisk
