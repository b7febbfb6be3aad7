#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace lumbrisk {

class JsonTapeValue;

// One JSON text laid out flat, for readers that take fields out of many
// small objects (a load reads 100k stored rows): no value is allocated,
// strings without escapes are views into the text, and one tape is reused
// from text to text.
//
// It reads only the plain form the program writes itself: keys without
// escapes, integers that fit 64 bits, finite numbers written in range, and
// nesting up to 64 levels. For any other text, malformed text included,
// read() says no and the caller parses with parseStoredPayload or parseJson,
// which decides as ever. Whatever read() takes, parseJson takes too, with
// the same values of the same types.
class JsonTape {
public:
    // Reads `text`, which must outlive the tape's use of it.
    bool read(std::string_view text);
    // The value read; only after read() said yes.
    JsonTapeValue root() const;

private:
    friend class JsonTapeValue;

    struct Node {
        Json::value_t type = Json::value_t::null;
        // A string with escapes lies decoded in _unescaped.
        bool unescaped = false;
        // An object with a key written twice: its lookups take the last.
        bool repeatedKey = false;
        // An object: the member after the one last found, where the next
        // lookup starts, since readers ask for the fields in written order.
        mutable std::uint32_t nextLookup = 0;
        // Containers: how many elements or members.
        std::uint32_t count = 0;
        // The index after this value and everything inside it.
        std::uint32_t next = 0;
        // The member's key, when the value belongs to an object.
        std::uint32_t keyStart = 0;
        std::uint32_t keyLength = 0;
        // A string's text, in _text or _unescaped.
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        union {
            std::int64_t integer = 0;
            bool boolean;
            std::uint64_t unsignedInteger;
            double real;
        };
    };

    bool _value(std::size_t& at, int depth);
    bool _keySeenBefore(std::uint32_t firstMember, std::uint32_t keyStart,
                        std::uint32_t keyLength) const;
    bool _string(std::size_t& at, std::uint32_t& start, std::uint32_t& length, bool& unescaped);
    bool _unescape(std::size_t& at, std::size_t begin);
    bool _number(std::size_t& at, Node& node);

    std::string_view _text;
    std::vector<Node> _nodes;
    std::string _unescaped;
};

// A value on a tape, with the read-only part of Json's interface that the
// record readers use, and the same answers. A default value is null (a
// missing member). Valid while the tape holds the same text.
class JsonTapeValue {
public:
    JsonTapeValue() = default;

    Json::value_t type() const { return _node ? _node->type : Json::value_t::null; }
    bool is_null() const { return type() == Json::value_t::null; }
    bool is_boolean() const { return type() == Json::value_t::boolean; }
    bool is_string() const { return type() == Json::value_t::string; }
    bool is_array() const { return type() == Json::value_t::array; }
    bool is_object() const { return type() == Json::value_t::object; }
    bool is_number_float() const { return type() == Json::value_t::number_float; }
    bool is_number_unsigned() const { return type() == Json::value_t::number_unsigned; }
    // As for Json: signed and unsigned integers both.
    bool is_number_integer() const {
        return type() == Json::value_t::number_integer || is_number_unsigned();
    }
    bool is_number() const { return is_number_integer() || is_number_float(); }

    // As Json's get<T>() for the types the readers take: a flag as a flag,
    // a number as any number type (as static_cast converts), a string
    // copied. Throws std::domain_error where Json throws its type error.
    template <typename T>
    T get() const;

    // A string's text without a copy, valid as long as the value. Throws
    // std::domain_error for any other value, as get<std::string>().
    std::string_view stringView() const;

    // Elements of an array or members of an object; 0 for null, 1 for any
    // other value, as Json counts.
    std::size_t size() const;
    // Whether the object has a member `key` (false for any other value).
    bool contains(std::string_view key) const;
    // The value of the member `key` (the last one, as a parse into Json
    // keeps), or null. Looks from the member after the one found last, so
    // fields asked for in written order cost one step each.
    JsonTapeValue field(std::string_view key) const;
    // The value as a Json, for the rare reader that needs a whole container.
    Json toJson() const;
    // The member's key, when the value belongs to an object.
    std::string_view key() const { return _node ? _textOf(_node->keyStart, _node->keyLength) : ""; }

    // Walks the elements of an array or the member values of an object.
    class Iterator {
    public:
        JsonTapeValue operator*() const { return JsonTapeValue(_tape, _index); }
        Iterator& operator++() {
            _index = _tape->_nodes[_index].next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return _index == other._index; }

    private:
        friend class JsonTapeValue;
        Iterator(const JsonTape* tape, std::uint32_t index) : _tape(tape), _index(index) {}
        const JsonTape* _tape;
        std::uint32_t _index;
    };
    Iterator begin() const;
    Iterator end() const;

private:
    friend class JsonTape;
    JsonTapeValue(const JsonTape* tape, std::uint32_t index)
        : _tape(tape), _index(index), _node(&tape->_nodes[index]) {}
    std::string_view _textOf(std::uint32_t start, std::uint32_t length) const {
        return _tape->_text.substr(start, length);
    }

    const JsonTape* _tape = nullptr;
    std::uint32_t _index = 0;
    const JsonTape::Node* _node = nullptr;
};

template <>
bool JsonTapeValue::get<bool>() const;
template <>
double JsonTapeValue::get<double>() const;
template <>
std::int64_t JsonTapeValue::get<std::int64_t>() const;
template <>
std::uint64_t JsonTapeValue::get<std::uint64_t>() const;
template <>
std::string JsonTapeValue::get<std::string>() const;

// The value of `key` in `object`, or null: jsonField for tape values.
inline JsonTapeValue jsonField(const JsonTapeValue& object, std::string_view key) {
    return object.field(key);
}

// The value's JSON text, as writeJson writes it.
inline std::string writeJson(const JsonTapeValue& value, JsonStyle style = JsonStyle::Compact) {
    return writeJson(value.toJson(), style);
}

}  // namespace lumbrisk
