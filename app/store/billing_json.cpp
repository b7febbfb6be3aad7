/*
 * Reads loosely typed JSON values into the plain values the billing records hold, and writes
 * optional values and string lists back. Most readers first turn the value into text with
 * _textForm, then match, trim or parse that text, and use a fallback when there is none or it does
 * not fit. One odd field therefore costs its own value and not the whole record. The readers keep
 * no state, but those that fall back on the current time or a new id give a different result on
 * each call.
 */
#include "store/billing_json.h"

#include <cmath>

#include "core/ids.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"

namespace lumbrisk {
// The match is exact, with no trimming or change of case: _readTaxCategory turns "gst" into "gst"
// but "GST" into "none". Whatever the input, the result is a kept word or the fallback.
std::string BillingJson::_readWord(const Json& value, std::initializer_list<std::string_view> kept,
                                   std::string_view fallback) {
    if (const auto text = _textForm(value)) {
        for (const auto word : kept) {
            if (*text == word) {
                return std::string(word);
            }
        }
    }
    return std::string(fallback);
}

// Only null and discarded values have no text here, apart from a failed encoding. An empty string
// is a value and comes back as an empty text, so callers that want it replaced must test for it.
std::optional<std::string> BillingJson::_textForm(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return std::nullopt;
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return std::string(value.get<bool>() ? "true" : "false");
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        // Kept apart from the signed case so that numbers above the int64 range keep their digits.
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return numberText(value.get<double>());
        default:
            // Arrays and objects become their JSON text. Encoding can throw, for instance on
            // invalid UTF-8, and that counts as no text.
            try {
                return writeJson(value);
            } catch (const std::exception&) {
                return std::nullopt;
            }
    }
}

// Numbers are taken directly and text such as "12.5" is parsed. A boolean gives the fallback and
// is not read as 1 or 0.
double BillingJson::_readDouble(const Json& value, double fallback) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_boolean()) {
        return fallback;
    }
    const auto text = _textForm(value);
    if (!text) {
        return fallback;
    }
    return parseDouble(*text).value_or(fallback);
}

std::int64_t BillingJson::_readInt(const Json& value, std::int64_t fallback) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        return saturatingToInt64(static_cast<double>(value.get<std::uint64_t>()));
    }
    // The fraction is cut toward zero, 2.9 giving 2 and -2.9 giving -2. The result goes through
    // saturatingToInt64 because a plain cast of an out-of-range double is undefined.
    if (value.is_number_float()) {
        return saturatingToInt64(std::trunc(value.get<double>()));
    }
    if (value.is_boolean()) {
        return fallback;
    }
    const auto text = _textForm(value);
    if (!text) {
        return fallback;
    }
    return parseInt(*text).value_or(fallback);
}

// Text of nothing but spaces gives the fallback, and "  Tea " gives "Tea". The fallback itself is
// returned untrimmed.
std::string BillingJson::_readNonEmptyString(const Json& value, std::string_view fallback) {
    const auto text = _textForm(value);
    if (!text) {
        return std::string(fallback);
    }
    std::string trimmed = trim(*text);
    return trimmed.empty() ? std::string(fallback) : trimmed;
}

std::optional<double> BillingJson::_readOptionalNonNegativeDouble(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    // NaN stands for unreadable here: a boolean or bad text comes back as NaN and fails the
    // isfinite test, as infinity does. 0 is kept, -0.5 is dropped.
    const double number = _readDouble(value, std::nan(""));
    if (!std::isfinite(number) || number < 0) {
        return std::nullopt;
    }
    return number;
}

std::string BillingJson::_readTaxCategory(const Json& value) {
    return _readWord(value, {"gst", "vat"}, "none");
}

std::string BillingJson::_readDiscountType(const Json& value) {
    return _readWord(value, {"percent"}, "amount");
}

std::string BillingJson::_readProductStockMode(const Json& value) {
    return _readWord(value, {"loose"}, "pack");
}

std::string BillingJson::_readStockLocation(const Json& value) {
    return _readWord(value, {"purchase", "counter"}, "godown");
}

std::string BillingJson::_readPurchasePaymentMode(const Json& value) {
    return _readWord(value, {"upi", "credit"}, "cash");
}

std::string BillingJson::_readCollectionMode(const Json& value) {
    return _readWord(value, {"upi"}, "cash");
}

// "none" is a kept word of its own, so it survives, while a missing or unknown mode becomes
// "cash".
std::string BillingJson::_readRefundMode(const Json& value) {
    return _readWord(value, {"none", "upi", "split", "credit_adjustment"}, "cash");
}

std::string BillingJson::_readPartyType(const Json& value) {
    return _readWord(value, {"supplier"}, "borrower");
}

// Only a value without text gets the fallback; an empty string stays empty.
std::string BillingJson::textOr(const Json& value, std::string_view fallback) {
    const auto text = _textForm(value);
    return text ? *text : std::string(fallback);
}

// A string of spaces becomes empty and does not get the fallback, unlike in _readNonEmptyString.
std::string BillingJson::trimmedTextOr(const Json& value, std::string_view fallback) {
    const auto text = _textForm(value);
    return text ? trim(*text) : std::string(fallback);
}

std::optional<std::string> BillingJson::optionalText(const Json& value) {
    return _textForm(value);
}

// A missing or unreadable time becomes the moment of reading, so loading the same record twice can
// give two different times.
Timestamp BillingJson::timeOrNow(const Json& value) {
    if (auto parsed = optionalTime(value)) {
        return *parsed;
    }
    return Timestamp::now();
}

std::optional<Timestamp> BillingJson::optionalTime(const Json& value) {
    const auto text = _textForm(value);
    if (!text) {
        return std::nullopt;
    }
    return Timestamp::parse(*text);
}

// A number 7 becomes the id "7". A new id is made only when there is no text, so a record without
// one gets another id each time it is read.
std::string BillingJson::idOrNew(const Json& value) {
    const auto text = _textForm(value);
    return text ? *text : newId();
}

// Elements that aren't strings are dropped, so ["a", 5, "b"] gives two entries and later ones move
// up. Anything but an array gives an empty list.
std::vector<std::string> BillingJson::stringList(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) {
        return out;
    }
    for (const auto& element : value) {
        if (element.is_string()) {
            out.push_back(element.get<std::string>());
        }
    }
    return out;
}

// No time is written as null, which optionalTime reads back as no time.
Json BillingJson::optionalTimeJson(const std::optional<Timestamp>& value) {
    return value ? time(*value) : Json();
}

Json BillingJson::optionalNumber(const std::optional<double>& value) {
    return value ? Json(*value) : Json();
}

Json BillingJson::optionalString(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json();
}

Json BillingJson::stringArray(const std::vector<std::string>& values) {
    // Starting from an array makes an empty list come out as [] and not as null.
    Json out = Json::array();
    for (const auto& v : values) {
        out.push_back(v);
    }
    return out;
}

}  // namespace lumbrisk
