#pragma once

#include <QAbstractItemModel>
#include <vector>

namespace lumbrisk::testing {

// What a list model signalled while this lived: how many resets, and the
// rows it said changed, one row a signal, in order.
struct ModelSignals {
    explicit ModelSignals(const QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::modelReset, &_context, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &_context,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 changedRows.push_back(row);
                             }
                         });
    }

    int resets = 0;
    std::vector<int> changedRows;

private:
    QObject _context;
};

}  // namespace lumbrisk::testing
