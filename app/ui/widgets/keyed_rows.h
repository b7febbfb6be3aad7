#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace lumbrisk {

// A column of row widgets that follows a list of items, one row per item.
// A later list keeps the row (the same widget, with its state: an opened
// panel, a checked button) of every item whose key and shown value did not
// change, so one changed item costs one new row however long the list is,
// and a list that did not change costs no widget at all. See KeyedRows.
//
// Rows of items that left are hidden at once and deleted after the current
// event, since one of their own buttons may be what changed the list. A new
// row joins the tab order where it sits (after the row above it, or where
// the column sits); a row that held the focus hands it to the row that
// takes its place.
class KeyedRowColumn : public QWidget {
public:
    explicit KeyedRowColumn(QWidget* parent = nullptr);

    int count() const { return static_cast<int>(_rows.size()); }
    QWidget* rowAt(int index) const;
    // -1 when `row` is not a row of this column (any more).
    int indexOf(const QWidget* row) const;
    QVBoxLayout* columnLayout() const { return _layout; }

protected:
    // Shows `wanted` in this order. `fresh[i]` marks a row made for this
    // list; `dropped` are the earlier rows that are not wanted any more,
    // with for each the index in `wanted` of the row that replaces it (the
    // same key), or -1.
    void _place(std::vector<QWidget*> wanted, const std::vector<char>& fresh,
                const std::vector<std::pair<QWidget*, int>>& dropped);

private:
    // The widget before the column in the tab order, for a first row.
    QWidget* _tabAnchor();

    QVBoxLayout* _layout;
    std::vector<QWidget*> _rows;
};

// KeyedRowColumn over items of a shown value `Shown` (compared with ==).
// Keys need not be unique: rows of equal keys are matched in order.
template <typename Shown>
class KeyedRows final : public KeyedRowColumn {
public:
    struct Item {
        std::string key;
        Shown shown;
    };
    using Make = std::function<QWidget*(const Shown&)>;

    explicit KeyedRows(Make make, QWidget* parent = nullptr)
        : KeyedRowColumn(parent), _make(std::move(make)) {}
    // For a maker that needs the column itself.
    void setMake(Make make) { _make = std::move(make); }

    // Shows `items`; true when any row was made, moved or dropped.
    bool setItems(std::vector<Item> items) {
        if (_sameAsShown(items)) {
            return false;
        }
        // Most changes keep every key in its place: then the rows match by
        // position, without a map of the keys.
        const bool samePlaces = _sameKeys(items);
        std::unordered_map<std::string, std::deque<std::size_t>> earlier;
        if (!samePlaces) {
            for (std::size_t i = 0; i < _items.size(); ++i) {
                earlier[_items[i].key].push_back(i);
            }
        }
        std::vector<char> kept(_items.size(), 0);
        std::vector<int> replacedBy(_items.size(), -1);
        std::vector<QWidget*> wanted;
        std::vector<char> fresh;
        wanted.reserve(items.size());
        fresh.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            std::optional<std::size_t> match;
            if (samePlaces) {
                match = i;
            } else if (auto found = earlier.find(item.key);
                       found != earlier.end() && !found->second.empty()) {
                match = found->second.front();
                found->second.pop_front();
            }
            if (match) {
                const std::size_t old = *match;
                if (_items[old].shown == item.shown) {
                    kept[old] = 1;
                    wanted.push_back(rowAt(static_cast<int>(old)));
                    fresh.push_back(0);
                    continue;
                }
                replacedBy[old] = static_cast<int>(i);
            }
            wanted.push_back(_make(item.shown));
            fresh.push_back(1);
        }
        std::vector<std::pair<QWidget*, int>> dropped;
        for (std::size_t i = 0; i < _items.size(); ++i) {
            if (!kept[i]) {
                dropped.emplace_back(rowAt(static_cast<int>(i)), replacedBy[i]);
            }
        }
        _items = std::move(items);
        _place(std::move(wanted), fresh, dropped);
        return true;
    }

    const std::vector<Item>& items() const { return _items; }

private:
    bool _sameKeys(const std::vector<Item>& items) const {
        if (items.size() != _items.size()) {
            return false;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].key != _items[i].key) {
                return false;
            }
        }
        return true;
    }

    bool _sameAsShown(const std::vector<Item>& items) const {
        if (items.size() != _items.size()) {
            return false;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].key != _items[i].key || !(items[i].shown == _items[i].shown)) {
                return false;
            }
        }
        return true;
    }

    Make _make;
    std::vector<Item> _items;
};

}  // namespace lumbrisk
