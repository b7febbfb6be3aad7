/*
 * Reads loosely typed JSON values into the fields of billing records, giving a default where the
 * kind or the wording doesn't fit. Text readers first ask for a view of a string value, which
 * saves a copy, and otherwise go through _textForm, then trim, parse or compare the result. Number
 * readers take JSON numbers directly and try the text form for other kinds except flags. Nothing
 * is remembered between calls, but timeOrNow and idOrNew can give a different result for the same
 * missing value.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ids.h"
#include "core/json.h"
#include "core/json_tape.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "core/timestamp.h"

namespace lumbrisk {

// The tolerant value readers of BillingJson (see there for each one's rule),
// written once for any value type with Json's read-only interface: Json
// itself, and JsonTapeValue, which a load reads stored rows into without
// building a Json first. The records' readers are templates over the same
// type, so both ways read exactly alike.
template <typename V>
struct BillingJsonReader {
    // A string value's text without a copy; nothing for any other value.
    static std::optional<std::string_view> _stringView(const V& value) {
        if (!value.is_string()) {
            return std::nullopt;
        }
        // The branch is chosen at compile time because get_ref belongs to Json and stringView to
        // the tape value. For Json the view points into the value's own string and must not
        // outlive it.
        if constexpr (std::is_same_v<V, Json>) {
            return std::string_view(value.template get_ref<const std::string&>());
        } else {
            return value.stringView();
        }
    }

    static std::optional<std::string> _textForm(const V& value) {
        switch (value.type()) {
            case Json::value_t::null:
            case Json::value_t::discarded:
                return std::nullopt;
            case Json::value_t::string:
                return value.template get<std::string>();
            case Json::value_t::boolean:
                return std::string(value.template get<bool>() ? "true" : "false");
            case Json::value_t::number_integer:
                return std::to_string(value.template get<std::int64_t>());
            // Kept apart from the signed case because the upper half of the unsigned range doesn't
            // fit there: 18446744073709551615 would print as -1.
            case Json::value_t::number_unsigned:
                return std::to_string(value.template get<std::uint64_t>());
            case Json::value_t::number_float:
                return numberText(value.template get<double>());
            default:
                // An array or object that can't be written counts as having no text, so the
                // caller's fallback applies and the exception goes no further.
                try {
                    return writeJson(value);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
        }
    }

    static double _readDouble(const V& value, double fallback = 0) {
        if (value.is_number()) {
            return value.template get<double>();
        }
        // A flag is never taken as 1 or 0. Leaving here also saves building its text just to have
        // the parse fail.
        if (value.is_boolean()) {
            return fallback;
        }
        const auto text = _textForm(value);
        if (!text) {
            return fallback;
        }
        return parseDouble(*text).value_or(fallback);
    }

    static std::int64_t _readInt(const V& value, std::int64_t fallback = 0) {
        // is_number_integer() holds for unsigned numbers too (every JSON
        // integer above 0 is read as one): asked first, 2^63 and above would
        // wrap to a negative number.
        if (value.is_number_unsigned()) {
            return saturatingUnsignedToInt64(value.template get<std::uint64_t>());
        }
        if (value.is_number_integer()) {
            return value.template get<std::int64_t>();
        }
        // Truncation gives 2 for 2.9 and -2 for -2.9. A double can lie far outside the 64-bit
        // range, where a plain cast would be undefined, hence the saturating conversion.
        if (value.is_number_float()) {
            return saturatingToInt64(std::trunc(value.template get<double>()));
        }
        if (value.is_boolean()) {
            return fallback;
        }
        const auto text = _textForm(value);
        if (!text) {
            return fallback;
        }
        // Text is held to a stricter rule than numbers: the number 7.5 gives 7, but the text "7.5"
        // is no whole number and gives the fallback.
        return parseInt(*text).value_or(fallback);
    }

    // The number 0 has the text "0", which isn't blank, so it is kept. The fallback is returned as
    // passed, without trimming.
    static std::string _readNonEmptyString(const V& value, std::string_view fallback) {
        if (const auto view = _stringView(value)) {
            std::string trimmed = trim(*view);
            return trimmed.empty() ? std::string(fallback) : trimmed;
        }
        const auto text = _textForm(value);
        if (!text) {
            return std::string(fallback);
        }
        std::string trimmed = trim(*text);
        return trimmed.empty() ? std::string(fallback) : trimmed;
    }

    static std::optional<double> _readOptionalNonNegativeDouble(const V& value) {
        if (value.is_null()) {
            return std::nullopt;
        }
        // NaN marks "no number found", since a fallback of 0 would look like a real zero. Thus
        // "abc" gives no value, 0 gives 0 and -0.5 gives no value. The finite test has to be there
        // because NaN < 0 is false.
        const double number = _readDouble(value, std::nan(""));
        if (!std::isfinite(number) || number < 0) {
            return std::nullopt;
        }
        return number;
    }

    static std::string _readWord(const V& value, std::initializer_list<std::string_view> kept,
                                 std::string_view fallback) {
        // Declared outside the condition because `text` may point into it and is still read in the
        // loop below.
        std::optional<std::string> owned;
        std::optional<std::string_view> text = _stringView(value);
        // Builds the text form only for values that aren't strings. The comparison neither trims
        // nor folds case, unlike the enumeration readers for inventory: "GST" isn't "gst", so as a
        // tax category it reads as "none".
        if (!text && (owned = _textForm(value))) {
            text = *owned;
        }
        if (text) {
            for (const auto word : kept) {
                if (*text == word) {
                    return std::string(word);
                }
            }
        }
        return std::string(fallback);
    }

    static std::string _readTaxCategory(const V& value) {
        return _readWord(value, {"gst", "vat"}, "none");
    }
    static std::string _readDiscountType(const V& value) {
        return _readWord(value, {"percent"}, "amount");
    }
    static std::string _readProductStockMode(const V& value) {
        return _readWord(value, {"loose"}, "pack");
    }
    static std::string _readStockLocation(const V& value) {
        return _readWord(value, {"purchase", "counter"}, "godown");
    }
    static std::string _readPurchasePaymentMode(const V& value) {
        return _readWord(value, {"upi", "credit"}, "cash");
    }
    static std::string _readCollectionMode(const V& value) {
        return _readWord(value, {"upi"}, "cash");
    }
    // "none" has to be listed because the fallback is "cash": without it, a stored "none" would
    // read back as a cash refund.
    static std::string _readRefundMode(const V& value) {
        return _readWord(value, {"none", "upi", "split", "credit_adjustment"}, "cash");
    }
    static std::string _readPartyType(const V& value) {
        return _readWord(value, {"supplier"}, "borrower");
    }

    template <typename Reader>
    static auto _decodeList(const V& value, Reader reader) -> std::vector<decltype(reader(value))> {
        std::vector<decltype(reader(value))> out;
        if (!value.is_array()) {
            return out;
        }
        // Reserves for all elements, so skipped ones merely leave spare room. Positions can shift:
        // for an object, the number 5 and another object, the second object ends up at index 1,
        // not 2.
        out.reserve(value.size());
        for (const auto& element : value) {
            if (element.is_object()) {
                out.push_back(reader(element));
            }
        }
        return out;
    }

    // Overwrites all eight fields, whatever the line held before. The amounts are taken as stored
    // and not worked out again from the rates. A taxRate of 118 becomes 100, and a missing one
    // becomes 0.
    template <typename Line>
    static void _readLineTaxFields(Line& line, const V& map) {
        line.hsnCode = trimmedTextOr(jsonField(map, "hsnCode"));
        line.taxCategory = _readTaxCategory(jsonField(map, "taxCategory"));
        line.taxRate = safeClamp(_readDouble(jsonField(map, "taxRate")), 0, 100);
        line.cessRate = safeClamp(_readDouble(jsonField(map, "cessRate")), 0, 100);
        // A missing flag reads as true here: only a stored JSON false makes the price exclusive of
        // tax.
        line.taxIncluded = falseOnlyWhenFalse(jsonField(map, "taxIncluded"));
        line.taxableValue = atLeastZero(_readDouble(jsonField(map, "taxableValue")));
        line.taxAmount = atLeastZero(_readDouble(jsonField(map, "taxAmount")));
        line.cessAmount = atLeastZero(_readDouble(jsonField(map, "cessAmount")));
    }

    static std::string textOr(const V& value, std::string_view fallback = "") {
        if (const auto view = _stringView(value)) {
            return std::string(*view);
        }
        // Not const, so that the text can be moved into the result. An empty string is returned as
        // it is, as the fallback stands in only for a value without text.
        auto text = _textForm(value);
        return text ? std::move(*text) : std::string(fallback);
    }
    // A blank string gives an empty text and not the fallback, which is where this differs from
    // _readNonEmptyString.
    static std::string trimmedTextOr(const V& value, std::string_view fallback = "") {
        if (const auto view = _stringView(value)) {
            return trim(*view);
        }
        const auto text = _textForm(value);
        return text ? trim(*text) : std::string(fallback);
    }
    static std::optional<std::string> optionalText(const V& value) { return _textForm(value); }
    // Neither the number 1 nor the text "true" counts, so this suits flags that are off unless
    // stored as on.
    static bool trueOnlyWhenTrue(const V& value) {
        return value.is_boolean() && value.template get<bool>();
    }
    // The mirror case, for flags that are on by default: null, 0 and even the text "false" give
    // true.
    static bool falseOnlyWhenFalse(const V& value) {
        return !(value.is_boolean() && !value.template get<bool>());
    }
    // Reads the clock anew on each failed parse, so fields that must share one time need a single
    // call whose result is reused.
    static Timestamp timeOrNow(const V& value) {
        if (auto parsed = optionalTime(value)) {
            return *parsed;
        }
        return Timestamp::now();
    }
    static std::optional<Timestamp> optionalTime(const V& value) {
        if (const auto view = _stringView(value)) {
            return Timestamp::parse(*view);
        }
        const auto text = _textForm(value);
        if (!text) {
            return std::nullopt;
        }
        return Timestamp::parse(*text);
    }
    // An empty string counts as an id and is kept. The result has to be stored, because a second
    // call on the same missing value asks newId again.
    static std::string idOrNew(const V& value) {
        if (const auto view = _stringView(value)) {
            return std::string(*view);
        }
        auto text = _textForm(value);
        return text ? std::move(*text) : newId();
    }
    static std::vector<std::string> stringList(const V& value) {
        std::vector<std::string> out;
        if (!value.is_array()) {
            return out;
        }
        // Other kinds are dropped and not turned into text: ["a", 5, "b"] gives "a" and "b". A
        // lone string isn't treated as a list of one.
        for (const auto& element : value) {
            if (element.is_string()) {
                out.push_back(element.template get<std::string>());
            }
        }
        return out;
    }
};

}  // namespace lumbrisk
