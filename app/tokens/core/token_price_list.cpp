#include "tokens/core/token_price_list.h"

#include <algorithm>

#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"
#include "tokens/core/token_figures.h"

namespace lumbrisk {
namespace {

// Reads the members of a top-level JSON object as a price list in one pass.
// (Building the whole document first would search its ordered members once
// per key: quadratic in the number of products.)
class PriceListReader final : public Json::json_sax_t {
public:
    enum class Outcome { PriceList, NotAnObject, NotJson };

    static std::pair<Outcome, TokenPriceList> read(std::string_view text) {
        PriceListReader reader;
        Json::sax_parse(text.begin(), text.end(), &reader);
        if (reader._notJson) {
            return {Outcome::NotJson, {}};
        }
        if (!reader._isObject) {
            return {Outcome::NotAnObject, {}};
        }
        return {Outcome::PriceList, std::move(reader._list)};
    }

    bool null() override { return value(0); }
    bool boolean(bool) override { return value(0); }
    bool number_integer(number_integer_t n) override { return value(static_cast<double>(n)); }
    bool number_unsigned(number_unsigned_t n) override { return value(static_cast<double>(n)); }
    bool number_float(number_float_t n, const string_t&) override { return value(n); }
    bool string(string_t& text) override { return value(parseDouble(text).value_or(0)); }
    bool binary(binary_t&) override { return value(0); }
    bool key(string_t& name) override {
        if (_depth == 1) {
            _key = trim(name);
        }
        return true;
    }
    bool start_object(std::size_t) override {
        if (_depth == 0) {
            _isObject = true;
        } else {
            // A nested object or array has no number as its text form.
            value(0);
        }
        ++_depth;
        return true;
    }
    bool end_object() override {
        --_depth;
        return true;
    }
    bool start_array(std::size_t) override {
        if (_depth == 0) {
            return false;
        }
        value(0);
        ++_depth;
        return true;
    }
    bool end_array() override {
        --_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        _notJson = true;
        return false;
    }

private:
    // A value at the top level means the document is no object. A price
    // that no typed price could be (not finite, below 0 or beyond
    // TokenLineRules::kMaxPrice) reads as no price, like text that is no
    // number: 1e308 would make an infinite line, -5 a refund.
    bool value(double price) {
        if (_depth == 0) {
            return false;
        }
        if (!(price >= 0 && price <= TokenLineRules::kMaxPrice)) {
            price = 0;
        }
        if (_depth == 1 && !_key.empty()) {
            _list.set(_key, price);
        }
        if (_depth == 1) {
            _key.clear();
        }
        return true;
    }

    TokenPriceList _list;
    std::string _key;
    int _depth = 0;
    bool _isObject = false;
    bool _notJson = false;
};

std::string fileSafeTime(const Timestamp& time) {
    std::string text = time.toText();
    std::replace(text.begin(), text.end(), ':', '-');
    return text;
}

}  // namespace

void TokenPriceList::set(const std::string& name, double price) {
    const auto [it, added] = _index.try_emplace(name, _entries.size());
    if (added) {
        _entries.emplace_back(name, price);
    } else {
        _entries[it->second].second = price;
    }
}

bool TokenPriceList::remove(const std::string& name) {
    const auto it = _index.find(name);
    if (it == _index.end()) {
        return false;
    }
    const std::size_t position = it->second;
    _index.erase(it);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(position));
    for (auto& [key, index] : _index) {
        if (index > position) {
            --index;
        }
    }
    return true;
}

std::optional<double> TokenPriceList::price(const std::string& name) const {
    const auto it = _index.find(name);
    if (it == _index.end()) {
        return std::nullopt;
    }
    return _entries[it->second].second;
}

TokenPriceList TokenPriceListFormat::_decodeMap(std::string_view text) {
    if (trim(text).empty()) {
        return {};
    }
    return PriceListReader::read(text).second;
}

std::optional<TokenPriceList> TokenPriceListFormat::decodeStrict(std::string_view text) {
    if (!isValidUtf8(text)) {
        return std::nullopt;
    }
    if (trim(text).empty()) {
        return TokenPriceList();
    }
    auto [outcome, list] = PriceListReader::read(text);
    if (outcome != PriceListReader::Outcome::PriceList) {
        return std::nullopt;
    }
    return std::move(list);
}

std::string TokenPriceListFormat::encode(const TokenPriceList& list) {
    Json out = Json::object();
    for (const auto& [name, price] : list.entries()) {
        out[name] = price;
    }
    return writeJson(out);
}

bool TokenPriceListFormat::isWithinBackupWindow(std::int64_t nowMillis, std::int64_t backupMillis) {
    if (backupMillis >= nowMillis) {
        return true;
    }
    // Both sides of a stored value may be anything; compare without
    // forming a difference that could overflow.
    return nowMillis - kBackupWindowMillis <= backupMillis;
}

std::string TokenPriceListFormat::exportFileName(const Timestamp& time) {
    return "lumbrisk_inventory_" + fileSafeTime(time) + ".json";
}

bool TokenPriceListFormat::isOwnFileName(std::string_view name) {
    return name == kFileName || name == kBackupFileName ||
           (name.starts_with("lumbrisk_inventory_") && name.ends_with(".json"));
}

}  // namespace lumbrisk
