#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace lumbrisk {

// A read-only list of records that the calculators walk, made from whatever
// list the caller holds: values, shared pointers (the snapshot's lists) or
// plain pointers; null pointers are left out. It borrows from a list that
// lives elsewhere (the records must outlive the view) and keeps a temporary
// list alive itself, so `{.bills = makeBills()}` stays valid for as long as
// the view (and its copies) live.
template <typename T>
class RecordView {
public:
    // A random-access iterator over the records (not their pointers).
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        iterator() = default;
        explicit iterator(typename std::vector<const T*>::const_iterator at) : _at(at) {}
        reference operator*() const { return **_at; }
        pointer operator->() const { return *_at; }
        reference operator[](difference_type n) const { return *_at[n]; }
        iterator& operator++() {
            ++_at;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++_at;
            return before;
        }
        iterator& operator--() {
            --_at;
            return *this;
        }
        iterator operator--(int) {
            iterator before = *this;
            --_at;
            return before;
        }
        iterator& operator+=(difference_type n) {
            _at += n;
            return *this;
        }
        iterator& operator-=(difference_type n) {
            _at -= n;
            return *this;
        }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return a._at - b._at;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a._at == b._at; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a._at <=> b._at; }

    private:
        typename std::vector<const T*>::const_iterator _at;
    };

    RecordView() = default;

    template <typename List>
    requires(!std::is_same_v<std::decay_t<List>, RecordView>)
        RecordView(const List& list) {  // NOLINT: implicit on purpose
        _fill(list);
    }
    // A temporary list would be gone before the view is read: keep it.
    template <typename List>
    requires(!std::is_same_v<std::decay_t<List>, RecordView> && !std::is_lvalue_reference_v<List>)
        RecordView(List&& list) {  // NOLINT: implicit on purpose
        auto kept = std::make_shared<const std::decay_t<List>>(std::move(list));
        _fill(*kept);
        _owned = std::move(kept);
    }

    iterator begin() const { return iterator(_items.begin()); }
    iterator end() const { return iterator(_items.end()); }
    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    const T& operator[](std::size_t index) const { return *_items[index]; }
    const std::vector<const T*>& pointers() const { return _items; }

private:
    template <typename List>
    void _fill(const List& list) {
        _items.reserve(std::size(list));
        for (const auto& element : list) {
            _add(element);
        }
    }
    void _add(const T& record) { _items.push_back(&record); }
    void _add(const T* record) {
        if (record) {
            _items.push_back(record);
        }
    }
    template <typename Pointer>
    void _add(const std::shared_ptr<Pointer>& record) {
        if (record) {
            _items.push_back(record.get());
        }
    }

    std::vector<const T*> _items;
    // The list this view was made from when that was a temporary.
    std::shared_ptr<const void> _owned;
};

}  // namespace lumbrisk
