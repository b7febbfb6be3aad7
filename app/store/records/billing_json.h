#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/numeric.h"
#include "core/timestamp.h"
#include "store/records/billing_json_reader.h"

namespace lumbrisk {

// The tolerant value readers that every store record shares, and the small
// helpers for the written form. No reader throws: a missing key is passed as
// null and every wrong kind or unknown word turns into a stated fallback.
class BillingJson {
public:
    // The text form of a value: a string is itself, an integer its digits, a
    // floating-point number its shortest round-trip text ("5.0"), flags
    // "true"/"false". Null has none; arrays and objects have their JSON text.
    static std::optional<std::string> _textForm(const Json& value);

    // A JSON number as a double; anything else through its text form parsed
    // as a decimal number (white space around it ignored); else `fallback`.
    static double _readDouble(const Json& value, double fallback = 0);
    // A JSON number truncated toward zero; a text holding a whole number;
    // else `fallback`.
    static std::int64_t _readInt(const Json& value, std::int64_t fallback = 0);
    // The trimmed text form, or `fallback` when null or blank.
    static std::string _readNonEmptyString(const Json& value, std::string_view fallback);
    // A finite number not below 0, or no value.
    static std::optional<double> _readOptionalNonNegativeDouble(const Json& value);

    // The text form when it is exactly one of `kept`, else `fallback`.
    static std::string _readWord(const Json& value, std::initializer_list<std::string_view> kept,
                                 std::string_view fallback);

    // Exact-word enumeration readers of the stored records.
    static std::string _readTaxCategory(const Json& value);          // gst, vat | none
    static std::string _readDiscountType(const Json& value);         // percent | amount
    static std::string _readProductStockMode(const Json& value);     // loose | pack
    static std::string _readStockLocation(const Json& value);        // purchase, counter | godown
    static std::string _readPurchasePaymentMode(const Json& value);  // upi, credit | cash
    static std::string _readCollectionMode(const Json& value);       // upi | cash
    static std::string _readRefundMode(
        const Json& value);  // none, upi, split, credit_adjustment | cash
    static std::string _readPartyType(const Json& value);  // supplier | borrower

    // Each object element of an array through `reader`, in order; other
    // elements are skipped; a value that is not an array gives nothing.
    template <typename Reader>
    static auto _decodeList(const Json& value, Reader reader)
        -> std::vector<decltype(reader(value))> {
        return BillingJsonReader<Json>::_decodeList(value, reader);
    }

    // The tax fields of a bill, return or purchase line, from `hsnCode` to
    // `cessAmount`: one reader and one writer, so every line stores them
    // alike and in this order. Rates are held in 0..100, the frozen amounts
    // at or above 0.
    template <typename Line>
    static void _readLineTaxFields(Line& line, const Json& map) {
        BillingJsonReader<Json>::_readLineTaxFields(line, map);
    }
    template <typename Line>
    static void _writeLineTaxFields(const Line& line, Json& out) {
        out["hsnCode"] = line.hsnCode;
        out["taxCategory"] = line.taxCategory;
        out["taxRate"] = number(line.taxRate);
        out["cessRate"] = number(line.cessRate);
        out["taxIncluded"] = line.taxIncluded;
        out["taxableValue"] = number(line.taxableValue);
        out["taxAmount"] = number(line.taxAmount);
        out["cessAmount"] = number(line.cessAmount);
    }

    // Reading patterns shared by the records.
    // "text or D": the text form as it is; null gives `fallback`.
    static std::string textOr(const Json& value, std::string_view fallback = "");
    // "trimmed text or D".
    static std::string trimmedTextOr(const Json& value, std::string_view fallback = "");
    // Text form, or no value when null.
    static std::optional<std::string> optionalText(const Json& value);
    // "true only when true" / "false only when false".
    static bool trueOnlyWhenTrue(const Json& value) {
        return BillingJsonReader<Json>::trueOnlyWhenTrue(value);
    }
    static bool falseOnlyWhenFalse(const Json& value) {
        return BillingJsonReader<Json>::falseOnlyWhenFalse(value);
    }
    // "time or now": the parsed time stamp, else the current local time.
    static Timestamp timeOrNow(const Json& value);
    // A time stamp, or no value when missing or not parsable.
    static std::optional<Timestamp> optionalTime(const Json& value);
    // The id's text form, or a new id when missing.
    static std::string idOrNew(const Json& value);
    // A list of texts: the string elements of an array; anything else: empty.
    static std::vector<std::string> stringList(const Json& value);

    // Written forms.
    static Json number(double value) { return Json(value); }
    static Json integer(std::int64_t value) { return Json(value); }
    static Json time(const Timestamp& value) { return Json(value.toText()); }
    static Json optionalTimeJson(const std::optional<Timestamp>& value);
    static Json optionalNumber(const std::optional<double>& value);
    static Json optionalString(const std::optional<std::string>& value);
    static Json stringArray(const std::vector<std::string>& values);
    template <typename Record>
    static Json recordArray(const std::vector<Record>& records) {
        Json out = Json::array();
        for (const auto& record : records) {
            out.push_back(record.toJson());
        }
        return out;
    }
};

}  // namespace lumbrisk
