/*
 * Writes and reads JSON text. The writing functions share the recursive writeValue, which appends
 * to one string and passes the depth down for indentation. Reading first scans the raw text in
 * refusedUnparsed, then lets nlohmann's parser build the value, and turns either refusal into an
 * empty optional. The file also supplies the process-wide key used by the hash index of JSON
 * objects.
 */
#include "core/json.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include "core/json_pieces.h"
#include "core/json_stream.h"
#include "core/number_text.h"
#include "core/text.h"

namespace lumbrisk {
namespace {

void writeString(std::string& out, std::string_view raw) {
    // Valid UTF-8 leaves `sanitized` empty and is written straight from `raw` without a copy;
    // other text is first rebuilt through its code points.
    const std::string sanitized =
        isValidUtf8(raw) ? std::string() : fromCodePoints(toCodePoints(raw));
    const std::string_view text = sanitized.empty() ? raw : std::string_view(sanitized);
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

// Does nothing in compact style, so callers need not test the style themselves.
void newline(std::string& out, bool indented, int depth) {
    if (indented) {
        out.push_back('\n');
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }
}

void writeValue(std::string& out, const Json& value, bool indented, int depth) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "null";
            return;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float: {
            const double d = value.get<double>();
            // JSON has no spelling for infinity or NaN. The throw can come midway through a value,
            // when `out` already holds the text written before it.
            if (!std::isfinite(d)) {
                throw std::domain_error("A JSON number must be finite.");
            }
            out += numberText(d);
            return;
        }
        case Json::value_t::string:
            writeString(out, value.get_ref<const std::string&>());
            return;
        case Json::value_t::array: {
            // Handled apart so that an empty array stays "[]" in indented style instead of being
            // split over two lines.
            if (value.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                newline(out, indented, depth + 1);
                writeValue(out, element, indented, depth + 1);
            }
            // Elements sit at depth + 1, but the closing bracket returns to the depth of the array
            // itself.
            newline(out, indented, depth);
            out.push_back(']');
            return;
        }
        case Json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out.push_back('{');
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                newline(out, indented, depth + 1);
                writeString(out, key);
                out += indented ? ": " : ":";
                writeValue(out, element, indented, depth + 1);
            }
            newline(out, indented, depth);
            out.push_back('}');
            return;
        }
        case Json::value_t::binary:
            throw std::domain_error("Binary values have no JSON text.");
    }
}

// Deeper nesting than any file of ours holds (kJsonNestingLimit) is refused
// before parsing, so no input can exhaust the stack of the parser or of the
// value's destructor.

// Whether the text is refused before parsing: it holds a NUL byte (which the
// parser takes for the end of the text, so "1\0{broken" would read as 1; no
// JSON text holds one raw, not even in a string), or brackets outside
// strings nest deeper than `limit`. A scan of the raw text: other malformed
// input is left to the parser to refuse.
bool refusedUnparsed(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char ch : text) {
        if (ch == '\0') {
            return true;
        }
        if (inString) {
            // An escaped character never ends the string. In "\\" the first backslash sets the
            // flag and the second only clears it, so the quote that follows closes the string.
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // The count rises before the test, so exactly `limit` open brackets pass and one more
            // is refused: with a limit of 2, "[[" passes and "[[[" does not.
            if (++depth > limit) {
                return true;
            }
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

const json_detail::HashKey& json_detail::hashKey() {
    // Made once, even when threads race to the first call, and then fixed: an index filled under
    // one key could not be searched under another.
    static const HashKey key = [] {
        std::random_device source;
        const auto word = [&] { return (static_cast<std::uint64_t>(source()) << 32) ^ source(); };
        return HashKey{word(), word()};
    }();
    return key;
}

std::string writeJson(const Json& value, JsonStyle style) {
    std::string out;
    writeValue(out, value, style == JsonStyle::Indented, 0);
    return out;
}

// `depth` is the level at which the value itself sits in the surrounding text. At depth 1 in
// indented style, the elements get four spaces and the closing bracket two; the opening bracket
// goes wherever `out` ends.
void appendJson(std::string& out, const Json& value, JsonStyle style, int depth) {
    writeValue(out, value, style == JsonStyle::Indented, depth);
}

void appendJsonString(std::string& out, std::string_view text) {
    writeString(out, text);
}

std::optional<Json> parseJson(std::string_view text) {
    if (refusedUnparsed(text, kJsonNestingLimit)) {
        return std::nullopt;
    }
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value,
    // which is tested next.
    Json result = Json::parse(text.begin(), text.end(), nullptr, false);
    if (result.is_discarded()) {
        return std::nullopt;
    }
    return result;
}

std::optional<Json> parseJsonPaddedWithNuls(std::string_view text) {
    const std::size_t last = text.find_last_not_of('\0');
    // For "{}" followed by two NULs, `last` is 1 and two characters are kept. Text that is empty
    // or all NULs becomes empty text, which the parser refuses, so the result is no value.
    return parseJson(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

const Json& jsonField(const Json& object, std::string_view key) {
    // One shared null serves every miss, so a reference can be returned without creating anything.
    // A found value is a reference into `object` and must not be used after that object is gone.
    // Callers cannot tell a missing key from one that holds null.
    static const Json kNull;
    if (!object.is_object()) {
        return kNull;
    }
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

}  // namespace lumbrisk
