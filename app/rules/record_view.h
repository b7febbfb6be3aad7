#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace lumbrisk {

// A read-only list of records that the calculators walk, made from whatever
// list the caller holds: values, shared pointers (the snapshot's lists) or
// plain pointers; null pointers are left out. It borrows: the records must
// outlive the view.
template <typename T>
class RecordView {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        iterator() = default;
        explicit iterator(typename std::vector<const T*>::const_iterator at) : _at(at) {}
        reference operator*() const { return **_at; }
        pointer operator->() const { return *_at; }
        iterator& operator++() {
            ++_at;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++_at;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a._at == b._at; }

    private:
        typename std::vector<const T*>::const_iterator _at;
    };

    RecordView() = default;

    template <typename List>
    requires(!std::is_same_v<std::decay_t<List>, RecordView>)
        RecordView(const List& list) {  // NOLINT: implicit on purpose
        _items.reserve(std::size(list));
        for (const auto& element : list) {
            _add(element);
        }
    }

    iterator begin() const { return iterator(_items.begin()); }
    iterator end() const { return iterator(_items.end()); }
    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    const T& operator[](std::size_t index) const { return *_items[index]; }
    const std::vector<const T*>& pointers() const { return _items; }

private:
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
};

}  // namespace lumbrisk
