#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/core/bills_history.h"
#include "history/core/history_tiles.h"
#include "ui/base/list_changes.h"

namespace lumbrisk {

// The merged history as a list model: one row per entry, the tile texts
// made when a row is first drawn. The entries belong to the page; the model
// reads them in place, so 100k rows cost no copy.
class BillsHistoryModel : public ChangeFollowingListModel {
    Q_OBJECT
public:
    // The slot label and the due after returns of a bill, from the page.
    using SlotLabel = std::function<std::string(std::int64_t slot)>;
    using DueOf = std::function<double(const BillingBill&)>;

    // Shows `entries` (which must outlive the model), as `changes` say
    // they changed.
    BillsHistoryModel(const std::vector<BillingHistoryEntry>& entries, const ListChanges& changes,
                      SlotLabel slotLabel, DueOf dueOf, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const BillingHistoryEntry* entryAt(int row) const;
    const HistoryTileTexts& tileAt(int row) const;
    HistoryDetails detailsAt(int row) const;

protected:
    void forgetRows(const std::vector<std::size_t>& rows, bool all) override;

private:
    SlotLabel _slotLabel;
    DueOf _dueOf;
    const std::vector<BillingHistoryEntry>* _entries = nullptr;
    mutable std::unordered_map<int, HistoryTileTexts> _tiles;
};

// The five bill actions in their order on the tile.
enum class BillTileAction { reprint, exportPdf, returnItems, exchangeItems, swapPayment };

// Draws a history tile: its background by kind, the icon in the accent,
// title with the kind pill, subtitle (two lines at most), further line and
// amount; a bill tile also draws its five action buttons. A click on a
// button runs the action; a click elsewhere opens the details. The list
// moves the keyboard along the buttons of its current bill (Left, Right);
// the button that has it is drawn with the focus ring.
class HistoryTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTileHeight = 96;

    explicit HistoryTileDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where each action button of a bill tile in `rect` lies.
    static QRect actionRect(const QRect& rect, int action);
    static QString actionTip(int action);

    // The action button of `row` that has the keyboard; -1 for none.
    void setKeyAction(int row, int action);
    int keyActionRow() const { return _keyRow; }
    int keyAction() const { return _keyAction; }

signals:
    void actionClicked(int row, lumbrisk::BillTileAction action);
    void tileClicked(int row);

private:
    int _keyRow = -1;
    int _keyAction = -1;
};

}  // namespace lumbrisk
