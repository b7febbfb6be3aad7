/*
 * Hash table with open addressing whose slots hold a key's hash and number, while the key bytes
 * lie end to end in `_text`. find() and insert() both locate a key through _slotOf(), which relies
 * on a power-of-two slot count and on empty slots to stop at. Keys are never removed, so probe
 * runs have no gaps.
 */
#include "core/text_key_numbers.h"

#include <functional>
#include <stdexcept>

namespace lumbrisk {
namespace {

// A power of two with room for `keys` at most half full.
std::size_t capacityFor(std::size_t keys) {
    std::size_t capacity = 16;
    // For 100 keys this doubles from 16 up to 256, as 128 is less than 200.
    while (capacity < keys * 2) {
        capacity *= 2;
    }
    return capacity;
}

}  // namespace

TextKeyNumbers::TextKeyNumbers(std::size_t expected) : _slots(capacityFor(expected)) {
    _keys.reserve(expected);
}

std::size_t TextKeyNumbers::_slotOf(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = _slots.size() - 1;
    // Linear probing: the table is never more than half full, so a run of
    // taken slots stays short.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = _slots[at];
        if (slot.number == kEmpty || (slot.hash == hash && this->key(slot.number) == key)) {
            return at;
        }
    }
}

std::size_t TextKeyNumbers::find(std::string_view key) const {
    const Slot& slot = _slots[_slotOf(key, std::hash<std::string_view>{}(key))];
    return slot.number == kEmpty ? npos : slot.number;
}

std::pair<std::size_t, bool> TextKeyNumbers::insert(std::string_view key) {
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    std::size_t at = _slotOf(key, hash);
    if (_slots[at].number != kEmpty) {
        return {_slots[at].number, false};
    }
    // Keeps numbers below kEmpty, which marks a free slot.
    if (_keys.size() >= kEmpty - 1) {
        throw std::length_error("too many keys");
    }
    // With 16 slots the ninth key triggers growth; the new mask makes the old `at` useless.
    if ((_keys.size() + 1) * 2 > _slots.size()) {
        _grow();
        at = _slotOf(key, hash);
    }
    const auto number = static_cast<std::uint32_t>(_keys.size());
    _keys.emplace_back(_text.size(), key.size());
    _text.append(key);
    _slots[at] = {hash, number};
    return {number, true};
}

void TextKeyNumbers::_grow() {
    std::vector<Slot> old(_slots.size() * 2);
    old.swap(_slots);
    const std::size_t mask = _slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.number == kEmpty) {
            continue;
        }
        // Stored keys are distinct, so the saved hash suffices and no text is compared.
        std::size_t at = slot.hash & mask;
        while (_slots[at].number != kEmpty) {
            at = (at + 1) & mask;
        }
        _slots[at] = slot;
    }
}

}  // namespace lumbrisk
