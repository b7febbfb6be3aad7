#pragma once

#include <QAbstractListModel>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "billing/core/entry_status_model.h"
#include "store/records/billing_product.h"

namespace lumbrisk {

class SmoothWheelScroller;

// The one line under the product field: an icon and a text in the status
// colour, or nothing.
class ProductEntryStatus : public QWidget {
    Q_OBJECT
public:
    explicit ProductEntryStatus(QWidget* parent = nullptr);
    void setStatus(const std::optional<EntryStatusLine>& status);
    QString text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The line shows whole: its type steps down a little where the card is
    // narrow (1024 x 600), and only a line still too long wraps.
    void _fitText();

    QLabel* _icon;
    QLabel* _text;
};

// The suggestions of the desktop list, drawn by SuggestionRowDelegate.
class SuggestionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { metaRole = Qt::UserRole + 1, trailingRole, idRole, selectedRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<std::string> ids, std::vector<SuggestionRowText> rows,
                 const std::string& selectedId);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    int indexOfId(const std::string& id) const;

private:
    std::vector<std::string> _ids;
    std::vector<SuggestionRowText> _rows;
    std::string _selectedId;
};

// One row 28 high with a 3-high divider under it (none under the last).
class SuggestionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The matching products under the entry field. Desktop: a bordered list
// sized from its rows that keeps the selected row in view, giving way down
// to three rows when the page is short; compact: a row of chips. A tap hands
// the product back.
class ProductSuggestionStrip : public QFrame {
    Q_OBJECT
public:
    ProductSuggestionStrip(bool desktop, std::function<void(const BillingProduct&)> select,
                           QWidget* parent = nullptr);

    void setSuggestions(std::vector<BillingProduct> products, const std::string& selectedId,
                        bool transfer);
    QListView* list() const { return _list; }
    SuggestionListModel* model() const { return _model; }
    SmoothWheelScroller* scroller() const { return _scroller; }
    QSize sizeHint() const override;

private:
    void _ensureSelectedVisible();
    void _rebuildChips(bool transfer);

    bool _desktop;
    std::function<void(const BillingProduct&)> _select;
    std::vector<BillingProduct> _products;
    std::string _selectedId;
    QListView* _list = nullptr;
    SuggestionListModel* _model = nullptr;
    SmoothWheelScroller* _scroller = nullptr;
    QVariantAnimation* _animation = nullptr;
    QWidget* _chips = nullptr;
    // The height the rows ask for (desktop).
    int _boxHeight = 0;
};

// One tile of the touch product grid: a tinted plus square, the name over
// the category with the price (or the godown stock on the transfer slot).
// The whole tile is one tap target.
class PosProductGridTile : public QFrame {
    Q_OBJECT
public:
    PosProductGridTile(const BillingProduct& product, bool transfer, std::function<void()> tap,
                       QWidget* parent = nullptr);
    // The same tile for another product (a grid showing a new search keeps
    // its tiles rather than making them again).
    void showProduct(const BillingProduct& product);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> _tap;
    bool _transfer = false;
    QLabel* _name = nullptr;
    QLabel* _subtitle = nullptr;
};

}  // namespace lumbrisk
