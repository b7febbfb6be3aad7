/*
 * Reads a JSON text in one pass into a flat vector of nodes, then answers questions about it
 * through light values that name a node by index. A container's node comes right before those of
 * its contents, and `next` gives the index just past them, so siblings are reached without
 * visiting nested values. Strings without escapes stay as offsets into the text; others are
 * decoded into _unescaped. Use root() only after read() has returned true; a later read() clears
 * the nodes that earlier values refer to. A false result also covers some valid JSON, such as
 * objects with escaped keys.
 */
#include "core/json_tape.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/text.h"

namespace lumbrisk {
namespace {

// Limits how far _value calls itself, and with it toJson. The outermost container has depth 0, so
// 64 nested containers are read and a 65th makes the read fail.
constexpr int kMaxDepth = 64;

// FNV-1a, enough to tell a member's few keys apart.
std::uint32_t keyHash(std::string_view key) {
    std::uint32_t hash = 2166136261u;
    for (const char c : key) {
        // The cast keeps bytes of 0x80 and more from being sign-extended, which would change the
        // upper bits of the hash.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    // Mixes the upper half into the lower one, because the caller uses just the lowest ten bits.
    return hash ^ (hash >> 16);
}

void skipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() && isJsonWhiteSpace(text[at])) {
        ++at;
    }
}

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// Well-formed UTF-8 exactly as the JSON parser takes it: no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool wellFormedUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The allowed range of the first continuation byte, and how many
        // continuation bytes follow the lead byte.
        unsigned char low = 0x80;
        // The defaults suit most lead bytes. E0 and F0 raise `low` to shut out overlong forms, ED
        // lowers `high` to shut out surrogates, and F4 lowers it to stop at U+10FFFF.
        unsigned char high = 0xBF;
        int tail = 0;
        if (inRange(c, 0xC2, 0xDF)) {
            tail = 1;
        } else if (c == 0xE0) {
            low = 0xA0;
            tail = 2;
        } else if (inRange(c, 0xE1, 0xEC) || c == 0xEE || c == 0xEF) {
            tail = 2;
        } else if (c == 0xED) {
            high = 0x9F;
            tail = 2;
        } else if (c == 0xF0) {
            low = 0x90;
            tail = 3;
        } else if (inRange(c, 0xF1, 0xF3)) {
            tail = 3;
        } else if (c == 0xF4) {
            high = 0x8F;
            tail = 3;
        } else {
            return false;
        }
        // The character needs tail + 1 bytes. With two bytes left after an E2 lead byte is counted
        // in, 2 <= 2 refuses it, and p[1] is not read past the end.
        if (end - p <= tail || !inRange(p[1], low, high)) {
            return false;
        }
        for (int i = 2; i <= tail; ++i) {
            if (!inRange(p[i], 0x80, 0xBF)) {
                return false;
            }
        }
        p += tail + 1;
    }
    return true;
}

}  // namespace

// False means that this reader does not take the text, not that it is bad JSON. The nodes built up
// to that point stay behind and do not form a whole document.
bool JsonTape::read(std::string_view text) {
    _text = text;
    _nodes.clear();
    _unescaped.clear();
    // Offsets, lengths and node indexes are stored in 32 bits. A node stands for at least one byte
    // of text, so this limit on the text bounds the indexes too.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    std::size_t at = 0;
    skipSpace(text, at);
    if (!_value(at, 0)) {
        return false;
    }
    skipSpace(text, at);
    // Anything but white space after the value fails the read: in "1 2" the position stops at the
    // 2.
    return at == text.size();
}

// Node 0 is the outermost value, because _value adds a container's node before it reads the
// contents.
JsonTapeValue JsonTape::root() const {
    return JsonTapeValue(this, 0);
}

// Nodes are referred to by index: the vector grows while a container is read.
bool JsonTape::_value(std::size_t& at, int depth) {
    // Expects `at` on the first byte of the value, with white space skipped, and on success leaves
    // it just past the last one.
    if (at >= _text.size()) {
        return false;
    }
    const auto index = static_cast<std::uint32_t>(_nodes.size());
    _nodes.emplace_back();
    const char c = _text[at];
    if (c == '{' || c == '[') {
        if (depth >= kMaxDepth) {
            return false;
        }
        const bool object = c == '{';
        const char close = object ? '}' : ']';
        std::uint32_t count = 0;
        // Keys seen so far, by a hash of each: a key whose bit is set
        // already is compared with the earlier keys.
        std::uint64_t seenKeys[16] = {};
        bool repeatedKey = false;
        ++at;
        skipSpace(_text, at);
        if (at < _text.size() && _text[at] == close) {
            ++at;
        } else {
            for (;;) {
                std::uint32_t keyStart = 0;
                std::uint32_t keyLength = 0;
                bool escapedKey = false;
                if (object) {
                    // A node stores its key as an offset into the text, with no mark for a decoded
                    // one, so a key with an escape fails the whole read.
                    if (at >= _text.size() || _text[at] != '"' ||
                        !_string(at, keyStart, keyLength, escapedKey) || escapedKey) {
                        return false;
                    }
                    skipSpace(_text, at);
                    if (at >= _text.size() || _text[at] != ':') {
                        return false;
                    }
                    ++at;
                    skipSpace(_text, at);
                }
                // The child's node will be the next one added, so its index is known before it is
                // read.
                const std::size_t child = _nodes.size();
                if (!_value(at, depth + 1)) {
                    return false;
                }
                // Set after the child has been read, since its node did not exist before. Array
                // elements get 0 for both. _keySeenBefore needs keyStart in place to recognise the
                // member.
                _nodes[child].keyStart = keyStart;
                _nodes[child].keyLength = keyLength;
                if (object && !repeatedKey) {
                    // The low ten bits of the hash pick one of 1024 bits in 16 words. A hash
                    // ending in 675 gives word 675 / 64 = 10 and bit 675 % 64 = 35.
                    const std::uint32_t bit = keyHash(_text.substr(keyStart, keyLength)) & 1023u;
                    std::uint64_t& word = seenKeys[bit / 64];
                    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
                    // A set bit may come from a different key with the same low bits, so the key
                    // texts decide. An object whose keys all hit fresh bits needs no comparison at
                    // all.
                    if ((word & mask) != 0 && _keySeenBefore(index + 1, keyStart, keyLength)) {
                        repeatedKey = true;
                    }
                    word |= mask;
                }
                ++count;
                skipSpace(_text, at);
                if (at >= _text.size()) {
                    return false;
                }
                if (_text[at] == ',') {
                    ++at;
                    // Goes back for another member or element. In [1,] the closing bracket then
                    // reaches _number as a value and is refused; in an object a quote is required.
                    skipSpace(_text, at);
                    continue;
                }
                if (_text[at] != close) {
                    return false;
                }
                ++at;
                break;
            }
        }
        // This reference is taken after the last child, as a growing vector may move its nodes and
        // leave an earlier one dangling.
        Node& node = _nodes[index];
        node.type = object ? Json::value_t::object : Json::value_t::array;
        node.count = count;
        node.repeatedKey = repeatedKey;
    } else if (c == '"') {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        bool unescaped = false;
        if (!_string(at, start, length, unescaped)) {
            return false;
        }
        Node& node = _nodes[index];
        node.type = Json::value_t::string;
        node.unescaped = unescaped;
        node.start = start;
        node.length = length;
    } else if (c == 't' || c == 'f' || c == 'n') {
        const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
        // Near the end of the text substr gives a shorter piece, which differs from the word, so a
        // cut-off literal such as "tru" fails without reading past the end.
        if (_text.substr(at, word.size()) != word) {
            return false;
        }
        at += word.size();
        Node& node = _nodes[index];
        if (c == 'n') {
            node.type = Json::value_t::null;
        } else {
            node.type = Json::value_t::boolean;
            node.boolean = c == 't';
        }
    } else if (!_number(at, _nodes[index])) {
        return false;
    }
    // For [1,[2,3],4] the outer array is node 0, the inner one node 2 with its numbers at 3 and 4,
    // and the last number is node 5. So node 2 gets 5, node 0 gets 6, and a value without contents
    // gets its own index plus one.
    _nodes[index].next = static_cast<std::uint32_t>(_nodes.size());
    return true;
}

// Whether a member before the last one read, from `firstMember` on, has the
// key at `keyStart`.
bool JsonTape::_keySeenBefore(std::uint32_t firstMember, std::uint32_t keyStart,
                              std::uint32_t keyLength) const {
    const std::string_view key = _text.substr(keyStart, keyLength);
    // The container's own `next` is not set yet at this point, so the end of the vector bounds the
    // walk. The members read so far have theirs.
    for (std::uint32_t i = firstMember; i < _nodes.size(); i = _nodes[i].next) {
        const Node& member = _nodes[i];
        // Offsets tell keys apart even when their texts are equal, since two keys cannot start at
        // the same place. Reaching this member means no earlier one matched.
        if (member.keyStart == keyStart) {
            return false;  // the member itself
        }
        if (_text.substr(member.keyStart, member.keyLength) == key) {
            return true;
        }
    }
    return false;
}

// Expects `at` on the opening quote and leaves it past the closing one. `unescaped` says whether
// `start` and `length` refer to _unescaped or to the text.
bool JsonTape::_string(std::size_t& at, std::uint32_t& start, std::uint32_t& length,
                       bool& unescaped) {
    ++at;
    const std::size_t begin = at;
    bool ascii = true;
    for (; at < _text.size(); ++at) {
        const auto c = static_cast<unsigned char>(_text[at]);
        if (c == '"') {
            start = static_cast<std::uint32_t>(begin);
            length = static_cast<std::uint32_t>(at - begin);
            unescaped = false;
            ++at;
            // Plain ASCII is valid UTF-8 already, so the second pass is spent just on strings with
            // a byte of 0x80 or more.
            return ascii || wellFormedUtf8(_text.substr(begin, length));
        }
        if (c == '\\') {
            // Decoded strings lie one after another in _unescaped; this one begins where the
            // previous ended. Offsets are kept rather than pointers because the buffer may move as
            // it grows.
            const std::size_t from = _unescaped.size();
            if (!_unescape(at, begin) ||
                _unescaped.size() >= std::numeric_limits<std::uint32_t>::max()) {
                return false;
            }
            start = static_cast<std::uint32_t>(from);
            length = static_cast<std::uint32_t>(_unescaped.size() - from);
            unescaped = true;
            // Checked after decoding, so it covers both the bytes copied as they stood and those
            // produced by escapes.
            return wellFormedUtf8(std::string_view(_unescaped).substr(from));
        }
        if (c < 0x20) {
            return false;
        }
        ascii = ascii && c < 0x80;
    }
    return false;
}

namespace {

// The value of four hex digits at `at`, or -1.
long hexValue(std::string_view text, std::size_t at) {
    // The first test keeps the unsigned subtraction from wrapping round to a huge number when `at`
    // lies past the end.
    if (at > text.size() || text.size() - at < 4) {
        return -1;
    }
    long value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

// Decodes the string from `begin` (its first character) into _unescaped,
// `at` being its first backslash; the escapes JSON has, a \u pair for a
// character beyond the first plane, and no lone surrogate.
bool JsonTape::_unescape(std::size_t& at, std::size_t begin) {
    // _string has passed over the characters before the first backslash without storing them, so
    // they are copied first.
    _unescaped.append(_text.substr(begin, at - begin));
    while (at < _text.size()) {
        const auto c = static_cast<unsigned char>(_text[at]);
        if (c == '"') {
            ++at;
            return true;
        }
        if (c < 0x20) {
            return false;
        }
        if (c != '\\') {
            _unescaped.push_back(static_cast<char>(c));
            ++at;
            continue;
        }
        if (++at >= _text.size()) {
            return false;
        }
        const char kind = _text[at++];
        static constexpr std::string_view kEscapes = "\"\\/bfnrt";
        static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
        // The two strings run in parallel: 'n' is at index 5 in kEscapes, and index 5 of kMeanings
        // is the line feed.
        if (const std::size_t simple = kEscapes.find(kind); simple != std::string_view::npos) {
            _unescaped.push_back(kMeanings[simple]);
            continue;
        }
        if (kind != 'u') {
            return false;
        }
        const long unit = hexValue(_text, at);
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            return false;
        }
        at += 4;
        auto cp = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // hexValue found four digits, so `at` is at most the text's size here and substr
            // cannot throw. A shorter piece just compares unequal.
            if (_text.substr(at, 2) != "\\u") {
                return false;
            }
            const long low = hexValue(_text, at + 2);
            // A result of -1 for broken digits is below 0xDC00 and is refused by the same test.
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            at += 6;
            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(low) - 0xDC00);
        }
        _unescaped += fromCodePoints(std::u32string_view(&cp, 1));
    }
    return false;
}

// JSON's number grammar; integers become signed (negative) or unsigned
// values as the JSON parser makes them. An integer beyond 64 bits (which the
// parser turns into a float) or a float out of range is left to the parser.
bool JsonTape::_number(std::size_t& at, Node& node) {
    // Walks the grammar first and converts afterwards, because from_chars alone would also take
    // forms that JSON does not have, such as "inf" or "1.".
    const std::size_t begin = at;
    const std::size_t size = _text.size();
    const bool negative = _text[at] == '-';
    if (negative) {
        ++at;
    }
    if (at >= size || !isDecimalDigit(_text[at])) {
        return false;
    }
    // A leading 0 stands alone. In 01 the number ends after the 0, and the caller then refuses the
    // 1.
    if (_text[at] == '0') {
        ++at;
    } else {
        while (at < size && isDecimalDigit(_text[at])) {
            ++at;
        }
    }
    bool integral = true;
    if (at < size && _text[at] == '.') {
        ++at;
        if (at >= size || !isDecimalDigit(_text[at])) {
            return false;
        }
        while (at < size && isDecimalDigit(_text[at])) {
            ++at;
        }
        // A fraction or an exponent makes a float even when the value is whole, so 1.0 and 1e3 are
        // not stored as integers.
        integral = false;
    }
    if (at < size && (_text[at] == 'e' || _text[at] == 'E')) {
        ++at;
        if (at < size && (_text[at] == '+' || _text[at] == '-')) {
            ++at;
        }
        if (at >= size || !isDecimalDigit(_text[at])) {
            return false;
        }
        while (at < size && isDecimalDigit(_text[at])) {
            ++at;
        }
        integral = false;
    }
    const char* first = _text.data() + begin;
    const char* last = _text.data() + at;
    std::from_chars_result result{};
    if (!integral) {
        result = std::from_chars(first, last, node.real);
        node.type = Json::value_t::number_float;
        if (result.ec == std::errc() && !std::isfinite(node.real)) {
            return false;
        }
    } else if (negative) {
        // The span includes the minus sign, so -9223372036854775808, the lowest 64-bit value, is
        // still read as an integer.
        result = std::from_chars(first, last, node.integer);
        node.type = Json::value_t::number_integer;
    } else {
        result = std::from_chars(first, last, node.unsignedInteger);
        node.type = Json::value_t::number_unsigned;
    }
    // An out-of-range result fails the read: 18446744073709551616 is one more than an unsigned
    // 64-bit integer holds.
    return result.ec == std::errc() && result.ptr == last;
}

template <>
bool JsonTapeValue::get<bool>() const {
    // There is no conversion from other types: a number 1 or a string "true" throws as well.
    if (!is_boolean()) {
        throw std::domain_error("The JSON value is not a flag.");
    }
    return _node->boolean;
}

namespace {

template <typename T, typename Node>
T arithmetic(const Node* node, Json::value_t type) {
    // The type tells which of the node's number fields _number filled in. The value is then cast
    // to T, so 2.9 read as an integer gives 2. Flags, strings, null and containers throw.
    switch (type) {
        case Json::value_t::number_integer:
            return static_cast<T>(node->integer);
        case Json::value_t::number_unsigned:
            return static_cast<T>(node->unsignedInteger);
        case Json::value_t::number_float:
            return static_cast<T>(node->real);
        default:
            throw std::domain_error("The JSON value is not a number.");
    }
}

}  // namespace

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
template <>
double JsonTapeValue::get<double>() const {
    return arithmetic<double>(_node, type());
}

template <>
std::int64_t JsonTapeValue::get<std::int64_t>() const {
    return arithmetic<std::int64_t>(_node, type());
}

template <>
std::uint64_t JsonTapeValue::get<std::uint64_t>() const {
    return arithmetic<std::uint64_t>(_node, type());
}

// Makes a copy of its own, which stays valid after the tape is read again or destroyed.
template <>
std::string JsonTapeValue::get<std::string>() const {
    return std::string(stringView());
}

std::string_view JsonTapeValue::stringView() const {
    if (!is_string()) {
        throw std::domain_error("The JSON value is not a string.");
    }
    // This view lies in the tape's own buffer, which the next read() clears, so it must not be
    // kept beyond that.
    if (_node->unescaped) {
        return std::string_view(_tape->_unescaped).substr(_node->start, _node->length);
    }
    return _textOf(_node->start, _node->length);
}

std::size_t JsonTapeValue::size() const {
    switch (type()) {
        case Json::value_t::null:
            return 0;
        case Json::value_t::array:
        case Json::value_t::object:
            // Counts members as written, so {"a":1,"a":2} has size 2 although toJson gives one
            // member. A string has size 1, whatever its length.
            return _node->count;
        default:
            return 1;
    }
}

bool JsonTapeValue::contains(std::string_view key) const {
    if (!is_object()) {
        return false;
    }
    // Steps by `next` from one direct member to the following one. For {"a":{"b":1}} the key b is
    // not found at the outer level.
    for (std::uint32_t i = _index + 1; i < _node->next; i = _tape->_nodes[i].next) {
        const JsonTape::Node& member = _tape->_nodes[i];
        if (_textOf(member.keyStart, member.keyLength) == key) {
            return true;
        }
    }
    return false;
}

// Gives an empty value when this is not an object or the key is missing, so no exception is thrown
// for either.
JsonTapeValue JsonTapeValue::field(std::string_view key) const {
    if (!is_object()) {
        return {};
    }
    const auto matches = [&](const JsonTape::Node& member) {
        // Lengths are compared first, so memcmp does not read beyond the shorter key.
        return member.keyLength == key.size() &&
               std::memcmp(_tape->_text.data() + member.keyStart, key.data(), key.size()) == 0;
    };
    const std::uint32_t first = _index + 1;
    const std::uint32_t end = _node->next;
    if (_node->repeatedKey) {
        JsonTapeValue found;
        // The last of several equal keys wins, so the walk cannot stop at a match: {"a":1,"a":2}
        // gives 2, in line with toJson.
        for (std::uint32_t i = first; i < end; i = _tape->_nodes[i].next) {
            if (matches(_tape->_nodes[i])) {
                found = JsonTapeValue(_tape, i);
            }
        }
        return found;
    }
    // Every key is there once: the first match is the one. From the member
    // after the last found to the end, then from the start.
    const std::uint32_t from =
        _node->nextLookup > first && _node->nextLookup < end ? _node->nextLookup : first;
    // With keys a, b and c at nodes 1, 2 and 3, looking them up in that order takes one comparison
    // each. After c the stored position is 4, which equals `end`, so the next lookup starts from
    // the first member again.
    for (std::uint32_t i = from; i < end; i = _tape->_nodes[i].next) {
        if (matches(_tape->_nodes[i])) {
            // Written although the method is const: the position lives in the tape's node, so
            // values that refer to the same object share it.
            _node->nextLookup = _tape->_nodes[i].next;
            return JsonTapeValue(_tape, i);
        }
    }
    // Covers the members before the starting point. That point is itself a member's index, so
    // stepping by `next` lands on it exactly and no member is compared twice.
    for (std::uint32_t i = first; i < from; i = _tape->_nodes[i].next) {
        if (matches(_tape->_nodes[i])) {
            _node->nextLookup = _tape->_nodes[i].next;
            return JsonTapeValue(_tape, i);
        }
    }
    return {};
}

Json JsonTapeValue::toJson() const {
    switch (type()) {
        case Json::value_t::boolean:
            return Json(_node->boolean);
        case Json::value_t::number_integer:
            return Json(_node->integer);
        case Json::value_t::number_unsigned:
            return Json(_node->unsignedInteger);
        case Json::value_t::number_float:
            return Json(_node->real);
        case Json::value_t::string:
            return Json(get<std::string>());
        case Json::value_t::array: {
            Json out = Json::array();
            // Converts the elements by recursion, which goes no deeper than the nesting that
            // read() let through.
            for (const JsonTapeValue element : *this) {
                out.push_back(element.toJson());
            }
            return out;
        }
        case Json::value_t::object: {
            // A repeated key keeps its first place and takes the last value,
            // as the parser does.
            Json out = Json::object();
            for (const JsonTapeValue member : *this) {
                // Indexing creates the member the first time and finds it again for a repeated
                // key, so the later value replaces the earlier one.
                out[std::string(member.key())] = member.toJson();
            }
            return out;
        }
        default:
            return Json();
    }
}

JsonTapeValue::Iterator JsonTapeValue::begin() const {
    if (is_array() || is_object()) {
        // The contents start right after the container's node. In an empty container `next` is
        // that same index, so begin and end are equal and a loop does not run.
        return Iterator(_tape, _index + 1);
    }
    return end();
}

JsonTapeValue::Iterator JsonTapeValue::end() const {
    // The index just past the contents, where stepping from the last child by `next` arrives. A
    // value without a node uses 0.
    return Iterator(_tape, _node ? _node->next : 0);
}

}  // namespace lumbrisk
