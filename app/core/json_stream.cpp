/*
 * Checks a JSON text front to back through a window of bytes, _data from _pos to _end, which _fill
 * replaces once it is used up. The public reading calls skip white space, then take a byte, a
 * decoded string or a whole value. _value walks a whole value and hands strings, numbers and
 * literals to helpers that start after the first byte. Skipping and copying share that walk: while
 * _copyTo is set, _fill saves the bytes about to be overwritten and copyValue adds the rest. Bad
 * input leaves through _fail as an exception.
 */
#include "core/json_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text.h"

namespace lumbrisk {
namespace {

// Takes an int so that kEnd can be passed straight in: it matches no range and gives -1, like any
// byte that is not a hex digit.
int hexValue(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Clears the copy target on every way out of copyValue.
class CopyTarget {
public:
    CopyTarget(std::string*& slot, std::string& out) : _slot(slot) { _slot = &out; }
    // Runs when _value throws as well. A pointer left behind would make a later _fill append to a
    // string that may be gone.
    ~CopyTarget() { _slot = nullptr; }
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

private:
    std::string*& _slot;
};

}  // namespace

// The floor of 16 keeps a buffer size of 0 from asking the source for 0 bytes, whose answer would
// read as the end of the input.
JsonStreamReader::JsonStreamReader(Source source, std::size_t bufferSize)
    : _source(std::move(source)), _buffer(std::max<std::size_t>(bufferSize, 16)) {
    _data = _buffer.data();
}

// The whole text is the window from the start. With _exhausted set, _fill gives up before it
// reaches the empty _source or the empty _buffer.
JsonStreamReader::JsonStreamReader(std::string_view text)
    : _data(text.data()), _end(text.size()), _exhausted(true) {}

// Before the first byte is looked at (not in the constructor, so a broken
// mark fails inside the caller's first call like any other bad byte).
void JsonStreamReader::_skipByteOrderMark() {
    _atStart = false;
    if (_peekRaw() == 0xEF) {
        _get();
        if (_get() != 0xBB || _get() != 0xBF) {
            _fail("a broken byte order mark");
        }
    }
}

// Called with _pos equal to _end, so no unread byte is lost when the buffer is overwritten.
bool JsonStreamReader::_fill() {
    if (_exhausted) {
        return false;
    }
    // Must come before the source writes into the buffer. With _mark at 5 and _end at 16, the 11
    // bytes from 5 on are saved, and the value then goes on at index 0 of the next fill.
    if (_copyTo) {
        _copyTo->append(_data + _mark, _end - _mark);
        _mark = 0;
    }
    // Moves the used window into _before as _pos drops to 0, so consumed() gives the same number
    // before and after a refill.
    _before += _end;
    _pos = 0;
    _end = 0;
    const std::size_t n = _source(_buffer.data(), _buffer.size());
    if (n == 0) {
        _exhausted = true;
        return false;
    }
    // Keeps the window inside the buffer even if the source reports more bytes than it was
    // offered.
    _end = std::min(n, _buffer.size());
    return true;
}

int JsonStreamReader::_peekRaw() {
    if (_pos == _end && !_fill()) {
        return kEnd;
    }
    // Without the cast, a byte 0xFF could turn into -1 where char is signed, and be taken for
    // kEnd.
    return static_cast<unsigned char>(_data[_pos]);
}

// At the end of the input the position stays put, so further calls keep giving kEnd and consumed()
// does not run past the input.
int JsonStreamReader::_get() {
    const int c = _peekRaw();
    if (c != kEnd) {
        ++_pos;
    }
    return c;
}

void JsonStreamReader::_skipSpace() {
    if (_atStart) {
        _skipByteOrderMark();
    }
    while (true) {
        // White space may run across several fills, hence the outer loop. It stops on the first
        // other byte, which is left in the window, or at the end of the input.
        while (_pos < _end) {
            if (!isJsonWhiteSpace(static_cast<unsigned char>(_data[_pos]))) {
                return;
            }
            ++_pos;
        }
        if (!_fill()) {
            return;
        }
    }
}

void JsonStreamReader::_fail(const char* what) const {
    // The position counts bytes already taken: a byte refused after _get is included, one that was
    // just peeked at is not.
    throw JsonStreamError(std::string("Malformed JSON: ") + what + " at byte " +
                          std::to_string(consumed()) + ".");
}

int JsonStreamReader::peek() {
    _skipSpace();
    return _peekRaw();
}

bool JsonStreamReader::take(char c) {
    if (peek() != static_cast<unsigned char>(c)) {
        return false;
    }
    // peek() has made sure that the byte is in the window, so the position can move without
    // another check.
    ++_pos;
    return true;
}

void JsonStreamReader::expect(char c) {
    if (!take(c)) {
        _fail("an unexpected byte");
    }
}

std::string JsonStreamReader::readString() {
    if (!take('"')) {
        _fail("a missing string");
    }
    std::string text;
    _string(&text);
    return text;
}

void JsonStreamReader::skipValue(int depth) {
    _value(depth);
}

void JsonStreamReader::copyValue(std::string& out, int depth) {
    // Leading white space goes before the copy target is set, so neither a refill here nor the
    // final append puts it into `out`.
    _skipSpace();
    const CopyTarget target(_copyTo, out);
    _mark = _pos;
    _value(depth);
    // Adds what is left since the last refill, or the whole value if there was none. When _value
    // throws, this is not reached and `out` keeps the parts that refills had already added.
    out.append(_data + _mark, _pos - _mark);
}

bool JsonStreamReader::atEnd() {
    return peek() == kEnd;
}

// Gives 0 to 0xFFFF. For "00e9" the value goes 0, 0, 14 and then 14 * 16 + 9 = 233.
unsigned JsonStreamReader::_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(_get());
        if (digit < 0) {
            _fail("a broken \\u escape");
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// After the opening quote. Plain runs are taken a buffer at a time; escapes
// and multi-byte characters are checked byte by byte.
void JsonStreamReader::_string(std::string* decoded) {
    while (true) {
        if (_pos == _end && !_fill()) {
            _fail("an unterminated string");
        }
        // A plain run ends at a quote, a backslash, a control character, a byte of 0x80 or more,
        // or the end of the window. It is appended in one go.
        std::size_t run = _pos;
        while (run < _end) {
            const auto c = static_cast<unsigned char>(_data[run]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) {
                break;
            }
            ++run;
        }
        if (decoded) {
            decoded->append(_data + _pos, run - _pos);
        }
        _pos = run;
        // The run reached the end of the window and is stored already; going round again refills,
        // or fails if the input has ended inside the string.
        if (_pos == _end) {
            continue;
        }
        const int c = _get();
        if (c == '"') {
            return;
        }
        if (c < 0x20) {
            _fail("a control character in a string");
        }
        if (c == '\\') {
            const int e = _get();
            char plain = 0;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    plain = static_cast<char>(e);
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u': {
                    unsigned cp = _hex4();
                    // A low surrogate can only be the second half of a pair, and the branch below
                    // takes that half itself, so one met here has no partner.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        _fail("a lone low surrogate");
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (_get() != '\\' || _get() != 'u') {
                            _fail("a lone high surrogate");
                        }
                        const unsigned low = _hex4();
                        if (low < 0xDC00 || low > 0xDFFF) {
                            _fail("a lone high surrogate");
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (decoded) {
                        const char32_t point = cp;
                        decoded->append(fromCodePoints(std::u32string_view(&point, 1)));
                    }
                    // Goes on with the outer loop, past the push_back of `plain`, which is still 0
                    // for this escape.
                    continue;
                }
                default:
                    _fail("an unknown escape");
            }
            if (decoded) {
                decoded->push_back(plain);
            }
            continue;
        }
        // A multi-byte UTF-8 character: the ranges of RFC 3629, so overlong
        // forms, surrogates and code points beyond U+10FFFF are refused.
        int lowest = 0x80;
        int highest = 0xBF;
        int continuations = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            continuations = 1;
        } else if (c == 0xE0) {
            continuations = 2;
            lowest = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            continuations = 2;
        } else if (c == 0xED) {
            continuations = 2;
            highest = 0x9F;
        } else if (c == 0xF0) {
            continuations = 3;
            lowest = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            continuations = 3;
        } else if (c == 0xF4) {
            continuations = 3;
            highest = 0x8F;
        } else {
            // Reached by lead bytes that no valid character has: stray continuation bytes (0x80 to
            // 0xBF), 0xC0, 0xC1 and 0xF5 upwards.
            _fail("invalid UTF-8");
        }
        if (decoded) {
            decoded->push_back(static_cast<char>(c));
        }
        for (int i = 0; i < continuations; ++i) {
            const int next = _get();
            // kEnd is -1 and so below `lowest`, which makes a character cut off by the end of the
            // input fail here too.
            if (next < lowest || next > highest) {
                _fail("invalid UTF-8");
            }
            // The narrowed range holds for the first continuation byte alone. In F4 8F BF BF
            // (U+10FFFF) the later BF bytes pass because `highest` is back at 0xBF.
            lowest = 0x80;
            highest = 0xBF;
            if (decoded) {
                decoded->push_back(static_cast<char>(next));
            }
        }
    }
}

// A number of JSON's grammar. parseJson refuses one too large for a double
// (1e400; one too small reads as 0), so this does too, copied or skipped:
// every number's power of ten is counted on the way, and only one of 1e308
// or more is converted to be sure.
void JsonStreamReader::_number(int first) {
    // The digits are gathered here because a number may be split between two fills, while
    // from_chars needs it in one piece.
    std::string& text = _numberText;
    text.clear();
    const auto takeDigit = [&] {
        text.push_back(static_cast<char>(_data[_pos]));
        ++_pos;
    };
    int c = first;
    text.push_back(static_cast<char>(c));
    if (c == '-') {
        c = _get();
        text.push_back(static_cast<char>(c));
    }
    // The power of ten of the first digit that is not 0, once there is one.
    std::int64_t power = 0;
    // For 123.5 the power ends at 2, from the two digits after the first. For 0.005 it falls to -3
    // and stops there, as the 5 is the first significant digit.
    bool significant = false;
    if (c >= '1' && c <= '9') {
        significant = true;
        while (isDecimalDigit(_peekRaw())) {
            takeDigit();
            ++power;
        }
    } else if (c != '0') {
        _fail("a malformed number");
    }
    // A leading 0 takes no more digits, so in 012 the number ends after the 0 and the 1 is left
    // for whoever reads next.
    if (_peekRaw() == '.') {
        takeDigit();
        if (!isDecimalDigit(_peekRaw())) {
            _fail("a malformed number");
        }
        while (isDecimalDigit(_peekRaw())) {
            if (!significant) {
                --power;
                significant = _data[_pos] != '0';
            }
            takeDigit();
        }
    }
    if (const int e = _peekRaw(); e == 'e' || e == 'E') {
        takeDigit();
        bool negative = false;
        if (const int sign = _peekRaw(); sign == '+' || sign == '-') {
            negative = sign == '-';
            takeDigit();
        }
        if (!isDecimalDigit(_peekRaw())) {
            _fail("a malformed number");
        }
        // The cap also keeps the multiplication in range: one more step gives at most ten times
        // the cap plus 9, which fits in 64 bits.
        std::int64_t exponent = 0;
        while (isDecimalDigit(_peekRaw())) {
            // Held below any power a digit count could cancel out.
            exponent =
                std::min<std::int64_t>(exponent * 10 + (_data[_pos] - '0'), 1'000'000'000'000);
            takeDigit();
        }
        power += negative ? -exponent : exponent;
    }
    // A number such as 0e999 has no significant digit and stays 0, however large its exponent.
    // Small numbers are not converted, because from_chars reports a value too small as out of
    // range as well. In 0.001e311 the power is -3 + 311 = 308, so it is converted and passes as
    // 1e308, while 9e308 fails.
    if (significant && power >= 308) {
        double value = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        if (read.ec != std::errc() || !std::isfinite(value)) {
            _fail("a number too large for a double");
        }
    }
}

// Checks the letters after the first. What follows the word is left to the caller, so in [truex]
// it is the walk that refuses the x.
void JsonStreamReader::_literal(int first) {
    const std::string_view rest = first == 't' ? "rue" : first == 'f' ? "alse" : "ull";
    for (const char expected : rest) {
        if (_get() != expected) {
            _fail("a misspelt literal");
        }
    }
}

// One value, containers walked with an explicit stack so no input can run
// the thread's stack out.
void JsonStreamReader::_value(int depth) {
    // A call that threw may have left containers behind. Clearing keeps the memory for the next
    // value.
    _stack.clear();
    const auto open = [&](char kind) {
        // Counts the container about to open, so with `depth` at 0 the 513th nested container is
        // taken and the 514th refused.
        if (depth + static_cast<int>(_stack.size()) + 1 > kJsonNestingLimit) {
            _fail("nesting too deep");
        }
        _stack.push_back(kind);
    };
    const auto key = [&] {
        _skipSpace();
        if (_get() != '"') {
            _fail("a missing key");
        }
        _string(nullptr);
        _skipSpace();
        if (_get() != ':') {
            _fail("a missing ':'");
        }
    };
    // True where a value must follow, false after a finished value, where a comma or the matching
    // closing bracket has to come.
    bool wantValue = true;
    while (true) {
        if (wantValue) {
            _skipSpace();
            const int c = _get();
            if (c == '{') {
                open('{');
                _skipSpace();
                // An empty container is recognised here alone. After a comma a key or value is
                // demanded, so {"a":1,} and [1,] are refused.
                if (_peekRaw() == '}') {
                    ++_pos;
                    _stack.pop_back();
                } else {
                    key();
                    continue;
                }
            } else if (c == '[') {
                open('[');
                _skipSpace();
                if (_peekRaw() == ']') {
                    ++_pos;
                    _stack.pop_back();
                } else {
                    continue;
                }
            } else if (c == '"') {
                _string(nullptr);
            } else if (c == 't' || c == 'f' || c == 'n') {
                _literal(c);
            } else if (c == '-' || isDecimalDigit(c)) {
                _number(c);
            } else {
                _fail(c == kEnd ? "an unexpected end" : "an unexpected byte");
            }
            wantValue = false;
        }
        // The outermost value is complete. Nothing after it is taken, so copyValue does not pick
        // up trailing white space or commas.
        if (_stack.empty()) {
            return;
        }
        _skipSpace();
        const int c = _get();
        const char kind = _stack.back();
        if (c == ',') {
            if (kind == '{') {
                key();
            }
            wantValue = true;
        } else if ((c == '}' && kind == '{') || (c == ']' && kind == '[')) {
            // The closed container is itself a finished value, so wantValue stays false and the
            // next byte is judged by the container around it.
            _stack.pop_back();
        } else {
            _fail(c == kEnd ? "an unexpected end" : "an unexpected byte");
        }
    }
}

}  // namespace lumbrisk
