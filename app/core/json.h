#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_ordered_map.h"

namespace lumbrisk {

// JSON values keep the order in which keys were inserted, so a record's
// written form has its keys in a fixed order. Objects index their keys, so
// reading an object of n keys takes time linear in n.
using Json = nlohmann::basic_json<JsonOrderedMap>;

enum class JsonStyle { Compact, Indented };

// Writes `value` with the kit's number text: floating-point numbers always
// show a fraction or an exponent (50.0, 1e+21), integers never do. Strings
// escape only what JSON requires; non-ASCII text stays as it is. Indented
// style uses two spaces per level and ": " after keys.
// Throws std::domain_error for a non-finite number.
std::string writeJson(const Json& value, JsonStyle style = JsonStyle::Compact);

// Parses JSON text; any error, trailing garbage, a NUL byte anywhere, a
// number too large for a double or nesting deeper than 512 levels gives no
// value. Never throws.
std::optional<Json> parseJson(std::string_view text);

// parseJson for the settings files alone, which a power cut can leave with a
// zero-filled tail behind their last write: NUL bytes that only pad the end
// of the text are read past. A NUL anywhere else still refuses the text.
// Every other reader stays with parseJson.
std::optional<Json> parseJsonPaddedWithNuls(std::string_view text);

// The value of `key` in `object`, or a null value when `object` is not an
// object or lacks the key.
const Json& jsonField(const Json& object, std::string_view key);

}  // namespace lumbrisk
