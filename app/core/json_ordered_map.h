#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumbrisk {
namespace json_detail {

// The process's random key for hashing object keys (made once, on first use).
struct HashKey {
    std::uint64_t k0;
    std::uint64_t k1;
};
const HashKey& hashKey();

// SipHash-1-3 under the process's random key: text from a file cannot be
// made to collide on purpose, as it could with a fixed public hash, so no
// input turns the key index back into a scan.
inline std::uint64_t keyHash(std::string_view text) {
    const HashKey& key = hashKey();
    std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
    const auto rotl = [](std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); };
    const auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13) ^ v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = rotl(v1, 17) ^ v2;
        v2 = rotl(v2, 32);
    };
    const std::size_t whole = text.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t block = 0;
        std::memcpy(&block, text.data() + i, 8);
        v3 ^= block;
        round();
        v0 ^= block;
    }
    std::uint64_t last = static_cast<std::uint64_t>(text.size()) << 56;
    for (std::size_t i = whole; i < text.size(); ++i) {
        last |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i]))
                << (8 * (i - whole));
    }
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace json_detail

// The object type of our JSON values: keys keep their insertion order, as in
// nlohmann's ordered_map, but an object of more than a few keys also carries
// a hash index of positions, so inserting or finding a key costs O(1) instead
// of a scan of every earlier key (a large object parsed in quadratic time).
// Small objects, the common record case, keep the plain scan and no index.
//
// The index holds positions, not pointers, so it stays valid when the
// element vector reallocates and is copied or moved with it as it stands.
// It is kept up to date by every mutation; lookups never change it, so a
// const object may be read from several threads at once.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class JsonOrderedMap : private std::vector<std::pair<const Key, T>, Allocator> {
    using Container = std::vector<std::pair<const Key, T>, Allocator>;

    template <class K>
    static constexpr bool kKeyLike = std::is_convertible_v<const K&, std::string_view> &&
                                     !std::is_same_v<std::remove_cvref_t<K>, Key>;

public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = typename Container::value_type;
    using size_type = typename Container::size_type;
    using difference_type = typename Container::difference_type;
    using allocator_type = Allocator;
    using reference = typename Container::reference;
    using const_reference = typename Container::const_reference;
    using pointer = typename Container::pointer;
    using const_pointer = typename Container::const_pointer;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using reverse_iterator = typename Container::reverse_iterator;
    using const_reverse_iterator = typename Container::const_reverse_iterator;
    using key_compare = std::equal_to<>;

    // Objects up to this size are searched by a scan and carry no index.
    static constexpr size_type kScanLimit = 32;

    JsonOrderedMap() noexcept(noexcept(Container())) = default;
    explicit JsonOrderedMap(const Allocator& alloc) noexcept : Container(alloc) {}
    template <class It>
    JsonOrderedMap(It first, It last, const Allocator& alloc = Allocator()) : Container(alloc) {
        insert(first, last);
    }
    JsonOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
        : Container(alloc) {
        insert(init.begin(), init.end());
    }

    using Container::back;
    using Container::begin;
    using Container::cbegin;
    using Container::cend;
    using Container::crbegin;
    using Container::crend;
    using Container::empty;
    using Container::end;
    using Container::front;
    using Container::get_allocator;
    using Container::max_size;
    using Container::rbegin;
    using Container::rend;
    using Container::reserve;
    using Container::size;

    void clear() noexcept {
        Container::clear();
        slots_.clear();
    }

    std::pair<iterator, bool> emplace(const key_type& key, T&& value) {
        return emplaceKey(key, std::move(value));
    }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    std::pair<iterator, bool> emplace(K&& key, T&& value) {
        return emplaceKey(std::forward<K>(key), std::move(value));
    }

    T& operator[](const key_type& key) { return emplaceKey(key, T{}).first->second; }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    T& operator[](K&& key) {
        return emplaceKey(std::forward<K>(key), T{}).first->second;
    }
    const T& operator[](const key_type& key) const { return at(key); }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    const T& operator[](K&& key) const {
        return at(key);
    }

    T& at(const key_type& key) { return checked(find(key))->second; }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    T& at(K&& key) {
        return checked(find(key))->second;
    }
    const T& at(const key_type& key) const { return checked(find(key))->second; }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    const T& at(K&& key) const {
        return checked(find(key))->second;
    }

    iterator find(const key_type& key) { return begin() + position(key); }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    iterator find(K&& key) {
        return begin() + position(key);
    }
    const_iterator find(const key_type& key) const { return begin() + position(key); }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    const_iterator find(K&& key) const {
        return begin() + position(key);
    }

    size_type count(const key_type& key) const { return position(key) < size() ? 1 : 0; }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    size_type count(K&& key) const {
        return position(key) < size() ? 1 : 0;
    }

    size_type erase(const key_type& key) { return eraseKey(key); }
    template <class K, std::enable_if_t<kKeyLike<K>, int> = 0>
    size_type erase(K&& key) {
        return eraseKey(key);
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        if (first == last) {
            return first;
        }
        const auto removed = std::distance(first, last);
        const auto offset = std::distance(begin(), first);
        // Keys are const, so the tail is rebuilt in place rather than moved.
        for (auto it = first; std::next(it, removed) != end(); ++it) {
            it->~value_type();
            new (&*it) value_type{std::move(*std::next(it, removed))};
        }
        Container::resize(size() - static_cast<size_type>(removed));
        rebuildIndex();
        return begin() + offset;
    }

    std::pair<iterator, bool> insert(value_type&& value) {
        return emplaceKey(value.first, std::move(value.second));
    }
    std::pair<iterator, bool> insert(const value_type& value) {
        return emplaceKey(value.first, T(value.second));
    }
    template <
        class It,
        std::enable_if_t<std::is_convertible_v<typename std::iterator_traits<It>::iterator_category,
                                               std::input_iterator_tag>,
                         int> = 0>
    void insert(It first, It last) {
        for (auto it = first; it != last; ++it) {
            insert(*it);
        }
    }

    void swap(JsonOrderedMap& other) noexcept {
        Container::swap(other);
        slots_.swap(other.slots_);
    }

    // Equal when the same keys hold equal values in the same order, as for
    // nlohmann's ordered_map.
    friend bool operator==(const JsonOrderedMap& a, const JsonOrderedMap& b) {
        return static_cast<const Container&>(a) == static_cast<const Container&>(b);
    }
    friend bool operator<(const JsonOrderedMap& a, const JsonOrderedMap& b) {
        return static_cast<const Container&>(a) < static_cast<const Container&>(b);
    }

private:
    static std::size_t hashOf(std::string_view key) {
        return static_cast<std::size_t>(json_detail::keyHash(key));
    }

    template <class It>
    It checked(It it) const {
        if (it == It(end())) {
            throw std::out_of_range("key not found");
        }
        return it;
    }

    // The position of `key`, or size() when it is absent.
    size_type position(std::string_view key) const {
        if (slots_.empty()) {
            const auto it = std::find_if(begin(), end(), [&](const value_type& entry) {
                return std::string_view(entry.first) == key;
            });
            return static_cast<size_type>(it - begin());
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = slots_[slot];
            if (entry == 0) {
                return size();
            }
            if (std::string_view(entryAt(entry - 1).first) == key) {
                return entry - 1;
            }
        }
    }

    const value_type& entryAt(size_type index) const { return Container::operator[](index); }

    template <class K>
    std::pair<iterator, bool> emplaceKey(K&& key, T&& value) {
        const size_type found = position(std::string_view(key));
        if (found < size()) {
            return {begin() + static_cast<difference_type>(found), false};
        }
        Container::emplace_back(std::forward<K>(key), std::move(value));
        if (!slots_.empty() && size() * 2 <= slots_.size()) {
            place(size() - 1);
        } else if (size() > kScanLimit) {
            rebuildIndex();
        }
        return {std::prev(end()), true};
    }

    size_type eraseKey(std::string_view key) {
        const size_type found = position(key);
        if (found == size()) {
            return 0;
        }
        erase(begin() + static_cast<difference_type>(found));
        return 1;
    }

    void place(size_type index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hashOf(std::string_view(entryAt(index).first)) & mask;
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        slots_[slot] = static_cast<std::uint32_t>(index + 1);
    }

    // Sizes the table at least four times the entries, so it stays at most
    // half full until the object has doubled.
    void rebuildIndex() {
        slots_.clear();
        if (size() <= kScanLimit) {
            slots_.shrink_to_fit();
            return;
        }
        std::size_t capacity = 64;
        while (capacity < size() * 4) {
            capacity *= 2;
        }
        slots_.assign(capacity, 0);
        for (size_type i = 0; i < size(); ++i) {
            place(i);
        }
    }

    // Position + 1 of an entry per slot; 0 is an empty slot. Empty while the
    // object is small enough to scan.
    std::vector<std::uint32_t> slots_;
};

}  // namespace lumbrisk
