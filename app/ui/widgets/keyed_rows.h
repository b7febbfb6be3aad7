#pragma once

#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QScrollBar;
class QTimer;
class QWidgetItemV2;

namespace lumbrisk {

// How a KeyedRowColumn sets its rows out.
struct RowFlow {
    // Vertical: each row under the one before, as tall as it asks and as wide
    // as the column. Horizontal: each beside the one before, as wide as it
    // asks and as tall as the column (or as it may be).
    Qt::Orientation axis = Qt::Vertical;
    int spacing = 0;
    // Vertical only: rows that are not whole-line rows fill lines of this
    // many cells, side by side. The cells of a line share its width; with
    // `evenCells` every cell takes its share of a full line, also on a line
    // that is not full.
    int cellsPerLine = 1;
    bool evenCells = false;
    // Vertical only: more room above a whole-line row that follows others.
    int wholeLineGap = 0;
    // Rows of new items below the view may be made after the event (see
    // below); off, every row is made at once.
    bool madeLate = true;
};

// A column of row widgets that follows a list of items, one row per item,
// shared by every list of the program that is drawn widget by widget (a
// bill's lines, the slot boards, the token screens' cards, the purchase
// panels). See KeyedRows for how items find their rows.
//
// What a change costs follows what changed, not how many rows are shown:
// - Rows of items that left are hidden at once and deleted after the
//   current event, since one of their own buttons may be what changed the
//   list.
// - The rows are placed by the column itself, each at its own height (its
//   width across), in one pass when they change: a row that grows, comes or
//   goes moves only the rows after it, each once, and the others are left
//   alone. A row whose contents change its size on their own is measured
//   again when it asks to be.
// - Tab reaches the rows' controls in the order the rows are shown, after
//   the widget before the column and before the one after it, whatever the
//   change (rows added, removed, reordered, all new). Only the rows that
//   were made or moved out of order (and changed rows whose controls
//   changed) are put in place, each after the row before it, so the cost
//   does not grow with the rows already placed. A row's controls keep their
//   own order among themselves: the
//   widgets of the row (itself first) that take the focus, in the order
//   they are its children. A control a row makes later joins in its place
//   when the row is changed through the column.
// - A row that held the focus and goes hands it to the same control of the
//   row that takes its place (the same item), else of the row that moves
//   into its place.
//
// Rows made as they come into view: in a column inside a scroll area, the
// rows of new items below what shows (and a screenful more) are made after
// the current event, a few at a time from the top, or at once when the view
// reaches them; until then they take an estimated height. A list whose
// every item is new (another scope, another bill) shows its first screenful
// at the cost of a screenful. Asking for a row (rowAt, shownRows) makes
// every row still to be made.
//
// Pinned copy: one item may be shown first, in a copy of its row made for
// the purpose, while its own row stands aside (hidden, taking no room; a
// new item's row is made only once it shows). A new item pinned at the end
// of a long list then moves no other row. The
// focus passes between the copy and the item's own row as the copy comes
// and goes.
//
// The column places its rows itself, in a body of its own under the copy
// (the copy coming or going moves the body, not each row); it takes its
// width (height across) from its parent's layout and asks for the length
// its rows need.
class KeyedRowColumn : public QWidget {
public:
    explicit KeyedRowColumn(QWidget* parent = nullptr);
    ~KeyedRowColumn() override;

    // The rows in the order of the items (the pinned copy is not one).
    int count() const { return static_cast<int>(_rows.size()); }
    QWidget* rowAt(int index) const;
    // -1 when `row` is not a row of this column (any more).
    int indexOf(const QWidget* row) const;
    // Whether rows are still to be made.
    bool filling() const;
    // The copy shown first while an item is pinned; null before one is.
    QWidget* pinnedCopy() const { return _copy.widget; }
    std::optional<int> pinnedIndex() const { return _pinned; }
    // The rows in the order they show, the pinned copy first.
    std::vector<QWidget*> shownRows() const;
    // How far along the column its first `count` shown rows reach, the
    // pinned copy first, without the spacing after the last; a row still to
    // be made counts at its estimated length, and none is made for it.
    int reachOf(int count) const;

    const RowFlow& flow() const { return _flow; }
    void setFlow(const RowFlow& flow);
    void setSpacing(int spacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // What became of each row of a showing.
    enum class Fate : char { kept, changed, made };
    // One showing of a list, worked out by KeyedRows.
    struct Showing {
        std::vector<QWidget*> rows;  // in item order; null for a row to make (or still to make)
        std::vector<Fate> fates;
        std::vector<int> earlier;  // the row's index in the last showing; -1 for a made row
        std::vector<char> wholeLine;
        // Earlier rows that go, each with the index of the row that shows
        // the same item now (or -1).
        std::vector<std::pair<int, int>> dropped;
        std::optional<int> pinned;
        Fate copyFate = Fate::kept;  // made or changed: the copy is drawn anew
    };
    // The copy row, made by KeyedRows when an item is first pinned.
    void _setCopy(QWidget* copy);
    void _show(Showing showing);
    // The row of item `index`, made when the column needs it.
    virtual QWidget* _makeRow(std::size_t index) = 0;
    // The row of item `index` if it has been made.
    QWidget* _madeRow(std::size_t index) const;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;  // null while still to be made
        std::unique_ptr<QWidgetItemV2> item;
        bool wholeLine = false;
        // Hidden, taking no room: a row standing aside for the pinned copy,
        // or the copy while nothing is pinned.
        bool aside = false;
        int start = 0;  // along the axis, where the row begins
        int end = 0;    // where the next row begins
        QRect place;    // last set
        QSize size;     // as last measured
        // What it asks for across the flow (its width down a column), as
        // last measured.
        int hintAcross = 0;
        int leastAcross = 0;
        // The row's controls as last put in the tab order; the last one is
        // where a row placed after it goes.
        std::vector<QWidget*> stops;
        QPointer<QWidget> lastStop;
    };

    void _adopt(Row& row);
    // Measures `row` for the column's present width (height across); true
    // when its size changed. `fresh`: just changed, read past what its
    // layout item last heard.
    bool _measure(Row& row, bool fresh = false);
    // Places the rows from `index` on; the rows before it stay where they
    // are. The copy is placed as well.
    void _placeFrom(std::size_t index);
    void _placeRow(Row& row, QRect place);
    // Sets the body (which holds the rows) under the copy, as long as the rows.
    void _fitBody();
    // Measures every row again and moves those from the first that changed.
    void _remeasure();
    // The size the column asks for, from its rows.
    void _fitHint();
    // Puts the controls of the rows marked, and of the copy, in the tab
    // order after the rows before them.
    void _chainRows(const std::vector<char>& needsChain, bool copyNeedsChain);
    // The widgets of `row` that take the focus, in their order.
    static std::vector<QWidget*> _stopsOf(QWidget* row);
    static std::vector<QWidget*> _visibleStopsOf(QWidget* row);
    void _chainAfter(QWidget* anchor, Row& row);
    // After a showing: the focus to the control it belongs on, if it left.
    void _refocus(int target, int stop);
    // Whether rows of new items may wait until they come into view, and how
    // far down the column they must be made now.
    std::optional<int> _madeAtLeastTo() const;
    int _estimate() const;
    // Makes the rows still to be made among `indices` (rising) and puts them
    // in place.
    void _makeRows(const std::vector<std::size_t>& indices);
    void _fillSome();
    void _fillAll();
    void _makeInView();
    void _watchView();
    // Before rows are made: a mark at the end of the window's tab order,
    // which the rows made next follow.
    void _markTail();

    RowFlow _flow;
    Row _copy;
    std::optional<int> _pinned;
    std::vector<Row> _rows;
    // Hidden, but in the tab order where the column sits: the first row's
    // controls go after it.
    QWidget* _tabAnchor;
    // The rows' parent, placed under the copy (at `_bodyAt` along the flow).
    QWidget* _body;
    int _bodyAt = 0;
    bool _copyHadFocus = false;  // a copy made anew in place of one that had it
    std::size_t _pending = 0;    // rows still to be made
    QTimer* _fillTimer;
    QWidget* _tailMark = nullptr;
    QPointer<QScrollBar> _watchedBar;
    QSize _hint;
    QSize _minimumHint;
};

// KeyedRowColumn over items of a shown value `Shown` (compared with ==).
// Each item has a key; a later list matches its items to the shown rows by
// key (rows of equal keys in order). A matched item whose shown value is
// the same keeps its row untouched; one whose value changed has its row
// changed in place when the column was given a way to change rows, and a
// row made anew otherwise; an item without a match gets a new row.
template <typename Shown>
class KeyedRows final : public KeyedRowColumn {
public:
    struct Item {
        std::string key;
        Shown shown;
        bool wholeLine = false;  // a line of its own where rows share lines
    };
    using Make = std::function<QWidget*(const Shown&)>;
    // Brings a row to show `shown`; false when it cannot (a new row is made).
    using Change = std::function<bool(QWidget* row, const Shown& shown)>;

    explicit KeyedRows(Make make, QWidget* parent = nullptr)
        : KeyedRowColumn(parent), _make(std::move(make)) {}
    KeyedRows(Make make, Change change, QWidget* parent = nullptr)
        : KeyedRowColumn(parent), _make(std::move(make)), _change(std::move(change)) {}
    // For a maker that needs the column itself (a row made in the column it
    // shows in is styled once, not again when it moves in).
    void setMake(Make make) { _make = std::move(make); }
    void setChange(Change change) { _change = std::move(change); }

    // Shows `items`, with `pinned` (an index into them) shown first in the
    // copy row; true when any row was made, changed, moved or dropped.
    bool setItems(std::vector<Item> items, std::optional<std::size_t> pinned = std::nullopt) {
        const std::optional<int> pin = pinned && *pinned < items.size()
                                           ? std::optional<int>(static_cast<int>(*pinned))
                                           : std::nullopt;
        // Most changes keep every key in its place: then the rows match by
        // position, without a map of the keys.
        const bool samePlaces = _sameKeys(items);
        if (samePlaces && pin == pinnedIndex() && _sameShown(items)) {
            return false;
        }
        Showing showing;
        std::unordered_map<std::string, std::deque<std::size_t>> earlier;
        if (!samePlaces) {
            for (std::size_t i = 0; i < _items.size(); ++i) {
                earlier[_items[i].key].push_back(i);
            }
        }
        std::vector<char> matched(_items.size(), 0);
        std::vector<int> replacedBy(_items.size(), -1);
        showing.rows.reserve(items.size());
        showing.fates.reserve(items.size());
        showing.earlier.reserve(items.size());
        showing.wholeLine.reserve(items.size());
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
            showing.wholeLine.push_back(item.wholeLine ? 1 : 0);
            if (match) {
                const std::size_t old = *match;
                QWidget* row = _madeRow(old);
                const bool same = _items[old].shown == item.shown;
                // A row still to be made is made with the item as it is then.
                if (same || !row || (_change && _change(row, item.shown))) {
                    matched[old] = 1;
                    showing.rows.push_back(row);
                    showing.fates.push_back(same || !row ? Fate::kept : Fate::changed);
                    showing.earlier.push_back(static_cast<int>(old));
                    continue;
                }
                replacedBy[old] = static_cast<int>(i);
            }
            showing.rows.push_back(nullptr);
            showing.fates.push_back(Fate::made);
            showing.earlier.push_back(-1);
        }
        for (std::size_t i = 0; i < _items.size(); ++i) {
            if (!matched[i]) {
                showing.dropped.emplace_back(static_cast<int>(i), replacedBy[i]);
            }
        }
        showing.pinned = pin;
        if (pin) {
            const Shown& shown = items[static_cast<std::size_t>(*pin)].shown;
            if (!pinnedCopy()) {
                _setCopy(_make(shown));
                showing.copyFate = Fate::made;
            } else if (!_copyShown || !(*_copyShown == shown)) {
                // A copy that cannot be changed is made anew.
                if (!_change || !_change(pinnedCopy(), shown)) {
                    _setCopy(_make(shown));
                    showing.copyFate = Fate::made;
                } else {
                    showing.copyFate = Fate::changed;
                }
            }
            _copyShown = shown;
        }
        _items = std::move(items);
        _show(std::move(showing));
        return true;
    }

    const std::vector<Item>& items() const { return _items; }

protected:
    QWidget* _makeRow(std::size_t index) override { return _make(_items[index].shown); }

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

    // With the same keys in the same places: whether every item shows as before.
    bool _sameShown(const std::vector<Item>& items) const {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!(items[i].shown == _items[i].shown) || items[i].wholeLine != _items[i].wholeLine) {
                return false;
            }
        }
        return true;
    }

    Make _make;
    Change _change;
    std::vector<Item> _items;
    std::optional<Shown> _copyShown;
};

}  // namespace lumbrisk
