/*
 * Brings a list model level with its source by comparing revision numbers, redrawing single rows
 * after exactly one change, for example from 4 to 5, and resetting otherwise.
 */
#include "ui/base/list_changes.h"

namespace lumbrisk {

ChangeFollowingListModel::ChangeFollowingListModel(const ListChanges& changes, QObject* parent)
    : QAbstractListModel(parent), _changes(changes), _shown(changes.revision()) {}

void ChangeFollowingListModel::follow() {
    const std::uint64_t revision = _changes.revision();
    if (revision == _shown) {
        return;
    }
    // Only the latest change is known: after two, everything is drawn anew.
    if (revision == _shown + 1 && !_changes.isReset()) {
        // Must come before the signals, because a view may read the rows again while handling
        // them.
        forgetRows(_changes.redrawnRows(), false);
        for (const std::size_t row : _changes.redrawnRows()) {
            const QModelIndex at = index(static_cast<int>(row));
            emit dataChanged(at, at);
        }
    } else {
        beginResetModel();
        forgetRows({}, true);
        endResetModel();
    }
    _shown = revision;
}

void ChangeFollowingListModel::forgetRows(const std::vector<std::size_t>&, bool) {}

}  // namespace lumbrisk
