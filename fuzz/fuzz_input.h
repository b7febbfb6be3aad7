#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumbrisk {

// Reads a fuzzer's bytes as values; past the end every byte reads as zero,
// so any input builds a whole case.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    std::uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    bool flag() { return byte() & 1; }
    // Text up to the next zero byte.
    std::string text() {
        std::string out;
        while (_at < _size && _data[_at] != 0) {
            out += static_cast<char>(_data[_at++]);
        }
        ++_at;
        return out;
    }
    bool done() const { return _at >= _size; }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

}  // namespace lumbrisk
