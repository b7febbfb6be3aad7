/*
 * Gives the readers of BillingJson their bodies by handing each call to the shared template, so a
 * reading rule is changed there and not here. The functions at the end work the other way and turn
 * optional values and text lists into Json for writing. An empty optional is written as null,
 * which the optional readers take as no value again.
 */
#include "store/records/billing_json.h"

namespace lumbrisk {

// The readers are written once, in BillingJsonReader, for Json and for tape
// values alike.
using Reader = BillingJsonReader<Json>;

// The words in `kept` belong to the caller's expression and are needed only during the call, as
// the result is a string of its own.
std::string BillingJson::_readWord(const Json& value, std::initializer_list<std::string_view> kept,
                                   std::string_view fallback) {
    return Reader::_readWord(value, kept, fallback);
}

std::optional<std::string> BillingJson::_textForm(const Json& value) {
    return Reader::_textForm(value);
}

double BillingJson::_readDouble(const Json& value, double fallback) {
    return Reader::_readDouble(value, fallback);
}

std::int64_t BillingJson::_readInt(const Json& value, std::int64_t fallback) {
    return Reader::_readInt(value, fallback);
}

std::string BillingJson::_readNonEmptyString(const Json& value, std::string_view fallback) {
    return Reader::_readNonEmptyString(value, fallback);
}

std::optional<double> BillingJson::_readOptionalNonNegativeDouble(const Json& value) {
    return Reader::_readOptionalNonNegativeDouble(value);
}

std::string BillingJson::_readTaxCategory(const Json& value) {
    return Reader::_readTaxCategory(value);
}

std::string BillingJson::_readDiscountType(const Json& value) {
    return Reader::_readDiscountType(value);
}

std::string BillingJson::_readProductStockMode(const Json& value) {
    return Reader::_readProductStockMode(value);
}

std::string BillingJson::_readStockLocation(const Json& value) {
    return Reader::_readStockLocation(value);
}

std::string BillingJson::_readPurchasePaymentMode(const Json& value) {
    return Reader::_readPurchasePaymentMode(value);
}

std::string BillingJson::_readCollectionMode(const Json& value) {
    return Reader::_readCollectionMode(value);
}

std::string BillingJson::_readRefundMode(const Json& value) {
    return Reader::_readRefundMode(value);
}

std::string BillingJson::_readPartyType(const Json& value) {
    return Reader::_readPartyType(value);
}

std::string BillingJson::textOr(const Json& value, std::string_view fallback) {
    return Reader::textOr(value, fallback);
}

std::string BillingJson::trimmedTextOr(const Json& value, std::string_view fallback) {
    return Reader::trimmedTextOr(value, fallback);
}

std::optional<std::string> BillingJson::optionalText(const Json& value) {
    return Reader::optionalText(value);
}

Timestamp BillingJson::timeOrNow(const Json& value) {
    return Reader::timeOrNow(value);
}

std::optional<Timestamp> BillingJson::optionalTime(const Json& value) {
    return Reader::optionalTime(value);
}

std::string BillingJson::idOrNew(const Json& value) {
    return Reader::idOrNew(value);
}

std::vector<std::string> BillingJson::stringList(const Json& value) {
    return Reader::stringList(value);
}

// Here `time` is the class's own writer, found before the C library function of that name. Both
// branches have to be Json for the conditional to have one type.
Json BillingJson::optionalTimeJson(const std::optional<Timestamp>& value) {
    return value ? time(*value) : Json();
}

// Tests presence and not the number, so a held 0 is written as 0 and stays distinct from null.
Json BillingJson::optionalNumber(const std::optional<double>& value) {
    return value ? Json(*value) : Json();
}

// A present but empty text is written as "" and comes back through optionalText as an empty text,
// not as no value.
Json BillingJson::optionalString(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json();
}

// Starting from Json::array() makes an empty list come out as []; a default-constructed Json would
// be null. Order and duplicates are kept, and stringList reads the same list back.
Json BillingJson::stringArray(const std::vector<std::string>& values) {
    Json out = Json::array();
    for (const auto& v : values) {
        out.push_back(v);
    }
    return out;
}

}  // namespace lumbrisk
