#pragma once

#include <cstddef>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumbrisk {

// A map that iterates in the order its keys were first inserted. Setting a
// key that is already there keeps its place; erasing and setting it again
// puts it last. Meant for the small maps whose order is shown or stored
// (open bills by slot, staff permissions, slot names, balances by party).
// Lookups go through a hash index; erasing is linear.
template <typename Key, typename Value>
class InsertionOrderedMap {
public:
    using value_type = std::pair<Key, Value>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    InsertionOrderedMap() = default;
    InsertionOrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& entry : entries) {
            set(entry.first, entry.second);
        }
    }

    // Inserts or replaces; a replaced key keeps its place.
    Value& set(const Key& key, Value value) {
        if (auto it = _find(key); it != _entries.end()) {
            it->second = std::move(value);
            return it->second;
        }
        _index.emplace(key, _entries.size());
        _entries.emplace_back(key, std::move(value));
        return _entries.back().second;
    }

    const Value* find(const Key& key) const {
        const auto it = _find(key);
        return it == _entries.end() ? nullptr : &it->second;
    }
    Value* find(const Key& key) {
        const auto it = _find(key);
        return it == _entries.end() ? nullptr : &it->second;
    }
    bool contains(const Key& key) const { return find(key) != nullptr; }

    // The value of `key`, or `fallback` when it is absent.
    Value valueOr(const Key& key, Value fallback) const {
        const Value* value = find(key);
        return value ? *value : std::move(fallback);
    }

    bool erase(const Key& key) {
        const auto it = _find(key);
        if (it == _entries.end()) {
            return false;
        }
        _index.erase(key);
        const auto position = static_cast<std::size_t>(it - _entries.begin());
        _entries.erase(it);
        for (std::size_t i = position; i < _entries.size(); ++i) {
            _index[_entries[i].first] = i;
        }
        return true;
    }
    void clear() {
        _entries.clear();
        _index.clear();
    }

    std::vector<Key> keys() const {
        std::vector<Key> out;
        out.reserve(_entries.size());
        for (const auto& entry : _entries) {
            out.push_back(entry.first);
        }
        return out;
    }

    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }

    // Equal when the same keys hold equal values in the same order.
    friend bool operator==(const InsertionOrderedMap& a, const InsertionOrderedMap& b) {
        return a._entries == b._entries;
    }

private:
    const_iterator _find(const Key& key) const {
        const auto at = _index.find(key);
        return at == _index.end() ? _entries.end() : _entries.begin() + at->second;
    }
    iterator _find(const Key& key) {
        const auto at = _index.find(key);
        return at == _index.end() ? _entries.end() : _entries.begin() + at->second;
    }

    std::vector<value_type> _entries;
    std::unordered_map<Key, std::size_t> _index;  // key -> position in _entries
};

}  // namespace lumbrisk
