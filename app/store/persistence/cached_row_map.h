#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/persistence/billing_store_service.h"

namespace lumbrisk {

// Row key -> what the store knows of that row, for one table: the part of
// std::unordered_map's interface the store uses, in about half its memory
// (a large table has 100k rows, every one cached). Entries lie in one array
// and their keys in one text pool, found through an open-addressed index of
// positions. Erasing moves the last entry into the gap, so an iterator stays
// at its position: `it = map.erase(it)` walks on to the entry not yet seen.
// Iterators and keys stay valid until the map next changes.
class CachedRowMap {
    struct Slot {
        CachedRowPayload payload;
        std::uint32_t keyStart = 0;
        std::uint32_t keyLength = 0;
    };

public:
    // What an iterator shows: the key and the entry's payload.
    struct Entry {
        std::string_view first;
        CachedRowPayload& second;
    };

    class iterator {
    public:
        Entry operator*() const { return _map->_entry(_index); }
        // -> on a value that lives as long as the expression.
        struct Arrow {
            Entry entry;
            Entry* operator->() { return &entry; }
        };
        Arrow operator->() const { return Arrow{**this}; }
        iterator& operator++() {
            ++_index;
            return *this;
        }
        bool operator==(const iterator& other) const { return _index == other._index; }
        // The entry's place in the map, valid until an erase.
        std::size_t position() const { return _index; }

    private:
        friend class CachedRowMap;
        iterator(CachedRowMap* map, std::size_t index) : _map(map), _index(index) {}
        CachedRowMap* _map;
        std::size_t _index;
    };

    iterator begin() { return {this, 0}; }
    iterator at(std::size_t position) { return {this, position}; }
    iterator end() { return {this, _slots.size()}; }
    std::size_t size() const { return _slots.size(); }
    bool empty() const { return _slots.empty(); }

    // Room for `count` entries, and for a quarter more in the entry array:
    // a save after a load then adds its rows without moving every entry
    // (pages not yet used cost no memory).
    void reserve(std::size_t count) {
        _slots.reserve(count + count / 4);
        if (_index.size() < _indexSizeFor(count)) {
            _rebuildIndex(_indexSizeFor(count));
        }
    }
    void clear() {
        _slots.clear();
        _keys.clear();
        _index.clear();
        _garbage = 0;
    }

    iterator find(std::string_view key) {
        if (_index.empty()) {
            return end();
        }
        const std::size_t mask = _index.size() - 1;
        for (std::size_t at = _hash(key) & mask;; at = (at + 1) & mask) {
            const std::uint32_t entry = _index[at];
            if (entry == 0) {
                return end();
            }
            if (_keyOf(_slots[entry - 1]) == key) {
                return {this, entry - 1};
            }
        }
    }

    // Adds the entry unless the key is there: the entry and whether it was
    // added.
    std::pair<iterator, bool> emplace(std::string_view key, CachedRowPayload payload) {
        if (const iterator found = find(key); found != end()) {
            return {found, false};
        }
        if (_indexSizeFor(_slots.size() + 1) > _index.size()) {
            _rebuildIndex(_indexSizeFor(_slots.size() + 1));
        }
        if (_keys.size() + key.size() > UINT32_MAX) {
            _compactKeys();
        }
        Slot slot;
        slot.payload = std::move(payload);
        slot.keyStart = static_cast<std::uint32_t>(_keys.size());
        slot.keyLength = static_cast<std::uint32_t>(key.size());
        _keys.append(key);
        _slots.push_back(std::move(slot));
        _place(_slots.size() - 1);
        return {{this, _slots.size() - 1}, true};
    }

    // Sets the entry: the entry and whether it was added.
    std::pair<iterator, bool> insert_or_assign(std::string_view key, CachedRowPayload payload) {
        const auto placed = emplace(key, CachedRowPayload{});
        (*placed.first).second = std::move(payload);
        return placed;
    }

    iterator erase(iterator at) {
        const std::size_t position = at._index;
        _unplace(position);
        _garbage += _slots[position].keyLength;
        const std::size_t last = _slots.size() - 1;
        if (position != last) {
            // The last entry moves into the gap; its index slot follows it.
            _slotOfEntry(last) = static_cast<std::uint32_t>(position + 1);
            _slots[position] = std::move(_slots[last]);
        }
        _slots.pop_back();
        if (_garbage > 4096 && _garbage * 2 > _keys.size()) {
            _compactKeys();
        }
        return {this, position};
    }

private:
    Entry _entry(std::size_t index) {
        Slot& slot = _slots[index];
        return Entry{_keyOf(slot), slot.payload};
    }
    std::string_view _keyOf(const Slot& slot) const {
        return std::string_view(_keys).substr(slot.keyStart, slot.keyLength);
    }
    // Hashes are worked out again when needed rather than kept: a cached
    // key is short, and 8 bytes an entry add up over 100k rows.
    static std::size_t _hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
    std::size_t _home(std::size_t position) const {
        return _hash(_keyOf(_slots[position])) & (_index.size() - 1);
    }

    // At most half full.
    static std::size_t _indexSizeFor(std::size_t count) {
        std::size_t size = 16;
        while (size < count * 2) {
            size *= 2;
        }
        return size;
    }
    void _rebuildIndex(std::size_t size) {
        _index.assign(size, 0);
        for (std::size_t i = 0; i < _slots.size(); ++i) {
            _place(i);
        }
    }
    void _place(std::size_t position) {
        const std::size_t mask = _index.size() - 1;
        std::size_t at = _home(position);
        while (_index[at] != 0) {
            at = (at + 1) & mask;
        }
        _index[at] = static_cast<std::uint32_t>(position + 1);
    }
    std::uint32_t& _slotOfEntry(std::size_t position) {
        const std::size_t mask = _index.size() - 1;
        std::size_t at = _home(position);
        while (_index[at] != position + 1) {
            at = (at + 1) & mask;
        }
        return _index[at];
    }
    // Empties the entry's index slot and moves later entries of its probe
    // run back, so every lookup still finds its entry without tombstones.
    void _unplace(std::size_t position) {
        const std::size_t mask = _index.size() - 1;
        std::size_t hole = static_cast<std::size_t>(&_slotOfEntry(position) - _index.data());
        _index[hole] = 0;
        for (std::size_t at = (hole + 1) & mask; _index[at] != 0; at = (at + 1) & mask) {
            const std::size_t home = _home(_index[at] - 1);
            // The entry may fill the hole when its home is not within (hole, at].
            const bool homeAfterHole = ((at - home) & mask) < ((at - hole) & mask);
            if (!homeAfterHole) {
                _index[hole] = _index[at];
                _index[at] = 0;
                hole = at;
            }
        }
    }
    void _compactKeys() {
        std::string keys;
        keys.reserve(_keys.size() - _garbage);
        for (Slot& slot : _slots) {
            const std::string_view key = _keyOf(slot);
            slot.keyStart = static_cast<std::uint32_t>(keys.size());
            keys.append(key);
        }
        _keys = std::move(keys);
        _garbage = 0;
    }

    std::vector<Slot> _slots;
    std::string _keys;
    std::size_t _garbage = 0;
    // Position + 1 of an entry per index slot; 0 is an empty slot.
    std::vector<std::uint32_t> _index;
};

}  // namespace lumbrisk
