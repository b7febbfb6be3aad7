#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbrisk {

// Numbers text keys densely in the order they are first added: the first
// key is 0, the next new one 1, and so on, so a caller keeps what it gathers
// per key in a plain vector. Built for the walks over every line of a
// year's bills: a node-based map spends such a walk on cache misses (bucket,
// previous node, node), while here a look-up reads one slot of a flat array
// and, when the hashes agree, the key's copy in one packed text.
class TextKeyNumbers {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // `expected`: how many keys will likely be added (only sizes the table).
    explicit TextKeyNumbers(std::size_t expected = 0);

    // The number of `key`, or npos when it was never added.
    std::size_t find(std::string_view key) const;
    // The number of `key`, added as the next number when new; `second`
    // tells whether it was added now.
    std::pair<std::size_t, bool> insert(std::string_view key);

    std::size_t size() const { return _keys.size(); }
    // Valid until the next insert().
    std::string_view key(std::size_t number) const {
        return std::string_view(_text).substr(_keys[number].first, _keys[number].second);
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t number = kEmpty;
    };
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);

    // The slot holding `key`, or the empty slot where it would go.
    std::size_t _slotOf(std::string_view key, std::uint64_t hash) const;
    void _grow();

    std::vector<Slot> _slots;
    // Every key's offset and length in `_text`, by number.
    std::vector<std::pair<std::size_t, std::size_t>> _keys;
    std::string _text;
};

}  // namespace lumbrisk
