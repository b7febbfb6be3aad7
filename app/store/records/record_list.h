#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumbrisk {

namespace record_list_detail {

// A number that no list storage had before; lists recognise their ancestors
// by it, so it is never reused.
std::uint64_t newStorageId();

inline constexpr std::size_t kChunkSize = 256;
// How many ancestors a list remembers it was made from by adding in front.
inline constexpr std::size_t kLineage = 4;

}  // namespace record_list_detail

// An immutable-by-value list of shared records: the snapshot's lists.
//
// Copies share their records in chunks, so copying a list of 100k records
// copies one pointer, and putting a record in front, replacing one or
// removing one copies only the chunk it touches and the chunk table (about
// n / 256 pointers), never every element. A list that is the only holder of
// its chunks changes them in place, so building a list by push_back costs
// what a vector does.
//
// A list made by putting records in front of another remembers that list
// (up to four generations), so `addedInFrontOf` answers in constant time for
// the common history commit. Lists compare with == element by element.
//
// Reading through the non-const operator[] detaches the chunk it reads from:
// walk a list through a const reference or its iterators.
template <typename R>
class RecordList {
public:
    using value_type = std::shared_ptr<const R>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const value_type&;
    using const_reference = const value_type&;

private:
    struct Chunk {
        std::vector<value_type> items;
    };
    struct Ancestor {
        std::uint64_t id = 0;
        std::size_t addedInFront = 0;
    };
    struct Storage {
        std::uint64_t id = record_list_detail::newStorageId();
        std::vector<std::shared_ptr<Chunk>> chunks;
        // ends[c]: how many records the chunks up to and including c hold.
        std::vector<std::size_t> ends;
        std::array<Ancestor, record_list_detail::kLineage> lineage{};
        std::size_t lineageSize = 0;
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = RecordList::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;

        reference operator*() const { return _storage->chunks[_chunk]->items[_offset]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }

        const_iterator& operator++() {
            ++_index;
            if (++_offset == _storage->chunks[_chunk]->items.size()) {
                ++_chunk;
                _offset = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() {
            _seek(_index - 1);
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            _seek(static_cast<std::size_t>(static_cast<difference_type>(_index) + n));
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a._index) - static_cast<difference_type>(b._index);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a._index == b._index;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a._index <=> b._index;
        }

        std::size_t index() const { return _index; }

    private:
        friend class RecordList;
        const_iterator(const Storage* storage, std::size_t index) : _storage(storage) {
            _seek(index);
        }
        void _seek(std::size_t index) {
            _index = index;
            if (!_storage) {
                return;
            }
            const auto& ends = _storage->ends;
            _chunk = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), index) -
                                              ends.begin());
            _offset = index - (_chunk == 0 ? 0 : ends[_chunk - 1]);
        }

        const Storage* _storage = nullptr;
        std::size_t _chunk = 0;
        std::size_t _offset = 0;
        std::size_t _index = 0;
    };
    using iterator = const_iterator;

    RecordList() = default;
    RecordList(std::initializer_list<value_type> items) : RecordList(items.begin(), items.end()) {}
    template <std::input_iterator It>
    RecordList(It first, It last) {
        for (; first != last; ++first) {
            push_back(*first);
        }
    }

    std::size_t size() const { return _s && !_s->ends.empty() ? _s->ends.back() : 0; }
    bool empty() const { return size() == 0; }

    const_iterator begin() const { return const_iterator(_s.get(), 0); }
    const_iterator end() const { return const_iterator(_s.get(), size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    const value_type& operator[](std::size_t index) const {
        const auto [chunk, offset] = _locate(index);
        return _s->chunks[chunk]->items[offset];
    }
    // Detaches the chunk that holds the record, so the caller may replace it.
    value_type& operator[](std::size_t index) {
        const auto [chunk, offset] = _locate(index);
        Storage& s = _own();
        s.lineageSize = 0;
        return _ownChunk(s, chunk).items[offset];
    }
    const value_type& front() const { return (*this)[0]; }
    const value_type& back() const { return (*this)[size() - 1]; }

    // Kept for the vector-like callers; chunks grow as needed.
    void reserve(std::size_t) {}

    void clear() { _s.reset(); }

    void push_back(value_type record) {
        Storage& s = _own();
        s.lineageSize = 0;
        if (s.chunks.empty() || s.chunks.back()->items.size() >= record_list_detail::kChunkSize) {
            s.chunks.push_back(std::make_shared<Chunk>());
            s.chunks.back()->items.reserve(record_list_detail::kChunkSize);
            s.ends.push_back(s.ends.empty() ? 0 : s.ends.back());
        }
        _ownChunk(s, s.chunks.size() - 1).items.push_back(std::move(record));
        ++s.ends.back();
    }

    void pop_back() { erase(end() - 1); }

    const_iterator insert(const_iterator position, value_type record) {
        const value_type* one = &record;
        return insert(position, one, one + 1);
    }

    template <std::input_iterator It>
    const_iterator insert(const_iterator position, It first, It last) {
        std::vector<value_type> added(first, last);
        const std::size_t at = position.index();
        if (added.empty()) {
            return const_iterator(_s.get(), at);
        }
        if (at == 0 && !empty()) {
            _prepend(std::move(added));
            return begin();
        }
        const bool atEnd = at == size();
        Storage& s = _own();
        s.lineageSize = 0;
        if (s.chunks.empty()) {
            s.chunks.push_back(std::make_shared<Chunk>());
            s.ends.push_back(0);
        }
        std::size_t chunk = 0;
        std::size_t offset = 0;
        if (atEnd) {
            chunk = s.chunks.size() - 1;
            offset = s.chunks[chunk]->items.size();
        } else {
            std::tie(chunk, offset) = _locate(at);
        }
        auto& items = _ownChunk(s, chunk).items;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset),
                     std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        _splitIfLarge(s, chunk);
        _recount(s);
        return const_iterator(_s.get(), at);
    }

    const_iterator erase(const_iterator position) { return erase(position, position + 1); }

    const_iterator erase(const_iterator first, const_iterator last) {
        const std::size_t from = first.index();
        const std::size_t to = last.index();
        if (from >= to) {
            return const_iterator(_s.get(), from);
        }
        Storage& s = _own();
        s.lineageSize = 0;
        std::size_t removed = 0;
        std::size_t chunkStart = 0;
        std::vector<std::shared_ptr<Chunk>> kept;
        kept.reserve(s.chunks.size());
        for (std::size_t c = 0; c < s.chunks.size(); ++c) {
            const std::size_t chunkEnd = s.ends[c];
            const std::size_t cutFrom = std::max(from, chunkStart);
            const std::size_t cutTo = std::min(to, chunkEnd);
            if (cutFrom < cutTo) {
                if (cutFrom == chunkStart && cutTo == chunkEnd) {
                    removed += chunkEnd - chunkStart;
                    chunkStart = chunkEnd;
                    continue;
                }
                auto& items = _ownChunk(s, c).items;
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(cutFrom - chunkStart),
                            items.begin() + static_cast<std::ptrdiff_t>(cutTo - chunkStart));
                removed += cutTo - cutFrom;
            }
            chunkStart = chunkEnd;
            kept.push_back(std::move(s.chunks[c]));
        }
        s.chunks = std::move(kept);
        _recount(s);
        if (s.chunks.empty()) {
            _s.reset();
        }
        return const_iterator(_s.get(), from);
    }

    friend bool operator==(const RecordList& a, const RecordList& b) {
        if (a._s == b._s) {
            return true;
        }
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // ---- Recognising an earlier list cheaply (the store's save).

    // Whether both hold the same chunks: the same list, unchanged.
    bool sharesStorageWith(const RecordList& other) const { return _s == other._s; }

    // When this list is `earlier` with records put in front of it (and
    // nothing else changed since), how many; otherwise, or when that is not
    // known, no value. Constant time.
    std::optional<std::size_t> addedInFrontOf(const RecordList& earlier) const {
        if (_s == earlier._s) {
            return 0;
        }
        if (!earlier._s || earlier.empty()) {
            return size();
        }
        if (!_s) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < _s->lineageSize; ++i) {
            const Ancestor& ancestor = _s->lineage[i];
            if (ancestor.id == earlier._s->id && size() == earlier.size() + ancestor.addedInFront) {
                return ancestor.addedInFront;
            }
        }
        return std::nullopt;
    }

    // When both lists have the same length and the same chunk layout, calls
    // f(index) for each position whose record differs from `earlier`'s and
    // gives true; chunks they still share are skipped whole. Otherwise gives
    // false without calling f.
    template <typename F>
    bool forEachReplaced(const RecordList& earlier, F&& f) const {
        if (_s == earlier._s) {
            return true;
        }
        if (!_s || !earlier._s || _s->ends != earlier._s->ends) {
            return false;
        }
        std::size_t start = 0;
        for (std::size_t c = 0; c < _s->chunks.size(); ++c) {
            const auto& mine = _s->chunks[c];
            const auto& theirs = earlier._s->chunks[c];
            if (mine != theirs) {
                for (std::size_t i = 0; i < mine->items.size(); ++i) {
                    if (mine->items[i] != theirs->items[i]) {
                        f(start + i);
                    }
                }
            }
            start = _s->ends[c];
        }
        return true;
    }

    // Calls removed(record) for each record `earlier` holds and this list
    // does not, and added(record) for each this list holds and `earlier`
    // does not, telling records apart by identity (a record held twice
    // counts twice; null entries are left out), in no set order. Chunks both
    // lists still share are skipped whole, so an edit of a few records in
    // any place (put in front, replaced, removed) costs the chunks it
    // touched and the chunk tables, not the list.
    template <typename Removed, typename Added>
    void forEachDifference(const RecordList& earlier, Removed&& removed, Added&& added) const {
        if (_s == earlier._s) {
            return;
        }
        const auto chunksOf = [](const std::shared_ptr<Storage>& s) {
            std::unordered_set<const Chunk*> chunks;
            if (s) {
                chunks.reserve(s->chunks.size());
                for (const auto& chunk : s->chunks) {
                    chunks.insert(chunk.get());
                }
            }
            return chunks;
        };
        const std::unordered_set<const Chunk*> mine = chunksOf(_s);
        const std::unordered_set<const Chunk*> theirs = chunksOf(earlier._s);
        // Record -> (the record, how many more this list holds than earlier).
        std::unordered_map<const R*, std::pair<value_type, std::ptrdiff_t>> balance;
        const auto tally = [&](const std::shared_ptr<Storage>& s,
                               const std::unordered_set<const Chunk*>& other, std::ptrdiff_t step) {
            if (!s) {
                return;
            }
            for (const auto& chunk : s->chunks) {
                if (other.contains(chunk.get())) {
                    continue;
                }
                for (const value_type& record : chunk->items) {
                    if (record) {
                        auto& entry = balance.try_emplace(record.get(), record, 0).first->second;
                        entry.second += step;
                    }
                }
            }
        };
        tally(_s, theirs, 1);
        tally(earlier._s, mine, -1);
        for (const auto& [key, entry] : balance) {
            for (std::ptrdiff_t n = entry.second; n < 0; ++n) {
                removed(entry.first);
            }
            for (std::ptrdiff_t n = entry.second; n > 0; --n) {
                added(entry.first);
            }
        }
    }

private:
    std::pair<std::size_t, std::size_t> _locate(std::size_t index) const {
        const auto& ends = _s->ends;
        const auto chunk = static_cast<std::size_t>(
            std::upper_bound(ends.begin(), ends.end(), index) - ends.begin());
        return {chunk, index - (chunk == 0 ? 0 : ends[chunk - 1])};
    }

    // The storage, ready to change: a copy of the chunk table when another
    // list shares it. Its id changes either way, since its content will.
    Storage& _own() {
        if (!_s) {
            _s = std::make_shared<Storage>();
        } else if (_s.use_count() != 1) {
            auto copy = std::make_shared<Storage>();
            copy->chunks = _s->chunks;
            copy->ends = _s->ends;
            copy->lineage = _s->lineage;
            copy->lineageSize = _s->lineageSize;
            _s = std::move(copy);
        } else {
            _s->id = record_list_detail::newStorageId();
        }
        return *_s;
    }

    static Chunk& _ownChunk(Storage& s, std::size_t chunk) {
        auto& held = s.chunks[chunk];
        if (held.use_count() != 1) {
            held = std::make_shared<Chunk>(*held);
        }
        return *held;
    }

    static void _recount(Storage& s) {
        s.ends.resize(s.chunks.size());
        std::size_t total = 0;
        for (std::size_t c = 0; c < s.chunks.size(); ++c) {
            total += s.chunks[c]->items.size();
            s.ends[c] = total;
        }
    }

    static void _splitIfLarge(Storage& s, std::size_t chunk) {
        auto& items = s.chunks[chunk]->items;
        if (items.size() <= 2 * record_list_detail::kChunkSize) {
            return;
        }
        std::vector<std::shared_ptr<Chunk>> pieces;
        for (std::size_t from = 0; from < items.size(); from += record_list_detail::kChunkSize) {
            auto piece = std::make_shared<Chunk>();
            const std::size_t to = std::min(items.size(), from + record_list_detail::kChunkSize);
            piece->items.assign(std::make_move_iterator(items.begin() + from),
                                std::make_move_iterator(items.begin() + to));
            pieces.push_back(std::move(piece));
        }
        s.chunks.erase(s.chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
        s.chunks.insert(s.chunks.begin() + static_cast<std::ptrdiff_t>(chunk), pieces.begin(),
                        pieces.end());
    }

    // Puts records in front, sharing every chunk after the first, and
    // remembers the list this one was made from.
    void _prepend(std::vector<value_type> added) {
        const std::uint64_t earlierId = _s->id;
        const bool wasShared = _s.use_count() != 1;
        Storage& s = _own();
        // Ancestors stay ancestors, further from the front.
        std::array<Ancestor, record_list_detail::kLineage> lineage{};
        std::size_t count = 0;
        if (wasShared) {
            lineage[count++] = {earlierId, added.size()};
        }
        for (std::size_t i = 0; i < s.lineageSize && count < lineage.size(); ++i) {
            lineage[count++] = {s.lineage[i].id, s.lineage[i].addedInFront + added.size()};
        }
        s.lineage = lineage;
        s.lineageSize = count;

        auto& first = s.chunks.front()->items;
        if (first.size() + added.size() <= record_list_detail::kChunkSize) {
            auto& items = _ownChunk(s, 0).items;
            items.insert(items.begin(), std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
        } else {
            std::vector<std::shared_ptr<Chunk>> pieces;
            for (std::size_t from = 0; from < added.size();
                 from += record_list_detail::kChunkSize) {
                auto piece = std::make_shared<Chunk>();
                const std::size_t to =
                    std::min(added.size(), from + record_list_detail::kChunkSize);
                piece->items.reserve(record_list_detail::kChunkSize);
                piece->items.assign(std::make_move_iterator(added.begin() + from),
                                    std::make_move_iterator(added.begin() + to));
                pieces.push_back(std::move(piece));
            }
            s.chunks.insert(s.chunks.begin(), pieces.begin(), pieces.end());
        }
        _recount(s);
    }

    std::shared_ptr<Storage> _s;
};

}  // namespace lumbrisk
