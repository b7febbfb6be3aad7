#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// Malformed JSON met by JsonStreamReader.
class JsonStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one JSON text front to back through a small buffer, for documents
// too large to hold whole (a backup of a year's store). The caller walks the
// outer structure itself and takes each inner value as decoded text, as its
// raw text (to parse on its own), or skips it; nothing but the buffer and
// what the caller asks for is kept.
//
// It accepts what parseJson accepts: the grammar of RFC 8259, strings of
// valid UTF-8 with paired surrogate escapes, numbers a double can hold (one
// too small reads as 0 there), an optional UTF-8 byte order mark in front,
// and nesting up to kJsonNestingLimit containers counted from the
// outermost. Anything else (a NUL byte included) throws JsonStreamError at
// the first byte that cannot belong to the text.
class JsonStreamReader {
public:
    // Fills `buffer` with up to `size` bytes and gives how many; 0 at the end
    // of the input. Its own failures pass through the reader.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;
    static constexpr int kEnd = -1;

    explicit JsonStreamReader(Source source, std::size_t bufferSize = std::size_t{1} << 20);
    // Reads text in memory, which must outlive the reader.
    explicit JsonStreamReader(std::string_view text);

    // The next byte after white space (0 to 255) without taking it, or kEnd.
    int peek();
    // Takes `c` when it comes next after white space.
    bool take(char c);
    // Takes `c`, which must come next after white space.
    void expect(char c);
    // The string value that comes next, decoded.
    std::string readString();
    // Skips the value that comes next, checking its form; `depth` is the
    // number of containers open around it.
    void skipValue(int depth);
    // Appends the raw text of the value that comes next to `out`, checked
    // as skipValue checks it.
    void copyValue(std::string& out, int depth);
    // Whether only white space is left.
    bool atEnd();
    // How many bytes of the input have been taken.
    std::uint64_t consumed() const { return _before + _pos; }

private:
    void _skipByteOrderMark();
    bool _fill();
    int _peekRaw();
    int _get();
    void _skipSpace();
    [[noreturn]] void _fail(const char* what) const;
    void _value(int depth);
    void _string(std::string* decoded);
    void _number(int first);
    void _literal(int first);
    unsigned _hex4();

    Source _source;
    std::vector<char> _buffer;
    const char* _data = nullptr;
    std::size_t _pos = 0;
    std::size_t _end = 0;
    // Bytes of the input that earlier fills held.
    std::uint64_t _before = 0;
    bool _exhausted = false;
    bool _atStart = true;
    // While copyValue runs: where the value's text goes, and where in the
    // buffer its part not yet appended begins.
    std::string* _copyTo = nullptr;
    std::size_t _mark = 0;
    // Containers open in the value being walked; kept to allocate once.
    std::vector<char> _stack;
    // The text of the number being read; kept to allocate once.
    std::string _numberText;
};

// How deeply containers may nest in a text that parseJson and
// JsonStreamReader take.
inline constexpr int kJsonNestingLimit = 513;

}  // namespace lumbrisk
