#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumbrisk {

// How a list of rows changed, for the model that shows it: each change that
// changed anything counts once; when the same items stay in the same order,
// the rows drawn anew are listed, else the list is reset. A controller
// compares its rows before it replaces them, so a model redraws only what
// changed and never resets a list that did not (which would lose the
// current row and the scroll position).
class ListChanges {
public:
    // Compares the shown rows with the next ones, `count` of each when
    // `sameShape` (as many rows, and nothing that every row shows changed):
    // `sameItem(i)` tells whether row i stays the same item (else the list
    // is reset), `drawnAlike(i)` whether it draws as before.
    template <typename SameItem, typename DrawnAlike>
    void compare(bool sameShape, std::size_t count, SameItem&& sameItem, DrawnAlike&& drawnAlike) {
        bool reset = !sameShape;
        std::vector<std::size_t> redrawn;
        for (std::size_t i = 0; !reset && i < count; ++i) {
            if (!sameItem(i)) {
                reset = true;
            } else if (!drawnAlike(i)) {
                redrawn.push_back(i);
            }
        }
        if (reset) {
            resetAll();
        } else if (!redrawn.empty()) {
            ++_revision;
            _reset = false;
            _rows = std::move(redrawn);
        }
    }
    // Every row drawn anew.
    void resetAll() {
        ++_revision;
        _reset = true;
        _rows.clear();
    }

    std::uint64_t revision() const { return _revision; }
    bool isReset() const { return _reset; }
    const std::vector<std::size_t>& redrawnRows() const { return _rows; }

private:
    std::uint64_t _revision = 0;
    bool _reset = true;
    std::vector<std::size_t> _rows;
};

// A list model over a controller's rows that catches up with the
// controller's ListChanges: nothing when they did not change, the rows drawn
// anew when only those did, else a reset.
class ChangeFollowingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    ChangeFollowingListModel(const ListChanges& changes, QObject* parent = nullptr);

    void follow();

protected:
    // Before the rows are signalled: what the model keeps of those rows
    // goes (all of it on a reset, `rows` empty).
    virtual void forgetRows(const std::vector<std::size_t>& rows, bool all);

private:
    const ListChanges& _changes;
    std::uint64_t _shown;
};

}  // namespace lumbrisk
