/*
 * Turns a stored row's text into a Json value and, separately, into a fingerprint. For the value,
 * the library's parser sends its events through a filter that counts open objects and arrays and
 * hands them on to the library's DOM builder; a refused event stops the parse, and a failure comes
 * back as an empty optional. The fingerprint works on the raw bytes, so the same JSON with one
 * more space is hashed as a different text.
 */
#include "store/stored_payload.h"

#include <cstring>
#include <string>

namespace lumbrisk {
namespace {

constexpr int kMaxDepth = 512;

// Builds the value as the library's own DOM reader does, refusing deep
// nesting before it grows.
class DepthLimitedDom {
public:
    explicit DepthLimitedDom(Json& result) : _dom(result, false) {}

    bool null() { return _dom.null(); }
    bool boolean(bool value) { return _dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return _dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return _dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const std::string& text) {
        return _dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return _dom.string(value); }
    bool binary(Json::binary_t& value) { return _dom.binary(value); }
    // The outermost container is depth 1, so 512 nested ones pass and the 513th stops the parse
    // before the builder sees it.
    bool start_object(std::size_t size) { return ++_depth <= kMaxDepth && _dom.start_object(size); }
    bool key(Json::string_t& key) { return _dom.key(key); }
    bool end_object() {
        --_depth;
        return _dom.end_object();
    }
    bool start_array(std::size_t size) { return ++_depth <= kMaxDepth && _dom.start_array(size); }
    bool end_array() {
        --_depth;
        return _dom.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        return _dom.parse_error(position, token, error);
    }

private:
    nlohmann::detail::json_sax_dom_parser<Json> _dom;
    int _depth = 0;
};

std::uint64_t load64(const char* p) {
    std::uint64_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Each step can be undone (both multipliers are odd), so two different inputs never give the same
// result.
std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

}  // namespace

std::optional<Json> parseStoredPayload(std::string_view text) {
    Json result;
    DepthLimitedDom dom(result);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &dom);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok || result.is_discarded()) {
        return std::nullopt;
    }
    return result;
}

PayloadHash hashPayload(std::string_view text) {
    // Two lanes with different multipliers over 8-byte words, each finished
    // with a full avalanche.
    std::uint64_t a = 0x9e3779b97f4a7c15ULL ^ text.size();
    // The length goes into both seeds because the tail is padded with zero bytes: a short text and
    // the same text with a zero byte added would otherwise look alike.
    std::uint64_t b = 0xc2b2ae3d27d4eb4fULL + text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t word = load64(text.data() + i);
        a = (a ^ word) * 0x100000001b3ULL;
        // Multiplying carries only upwards; the rotation brings the high bits back down for the
        // next word.
        a = (a << 31) | (a >> 33);
        b = (b + word) * 0x9fb21c651e98df25ULL;
        b ^= b >> 29;
    }
    std::uint64_t tail = 0;
    // A 20-byte text leaves i at 16 and copies 4 bytes here; a length that is a multiple of 8
    // copies none.
    std::memcpy(&tail, text.data() + i, text.size() - i);
    a = mix(a ^ tail);
    b = mix(b + tail * 0x87c37b91114253d5ULL);
    return PayloadHash{a, b, text.size()};
}

}  // namespace lumbrisk
