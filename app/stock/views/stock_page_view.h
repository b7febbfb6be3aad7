#pragma once

#include <QAbstractListModel>
#include <QFrame>
#include <QStyledItemDelegate>
#include <QWidget>

#include "stock/controller/stock_page_controller.h"
#include "ui/widgets/keyed_rows.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace lumbrisk {

class DateRangeFilterCard;
class ProductCategoryFilterButton;

// The report rows as list rows, read through from the controller's model,
// so a long report costs no widgets.
class StockReportListModel : public ChangeFollowingListModel {
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1,
        metricsRole,
        closingRole,
        pendingRole,
        lowRole,
        negativeRole,
    };
    StockReportListModel(const StockPageController& controller, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const StockPageController& _controller;
};

// One report row: the name, the low-stock pill, category and unit, the
// figures, the unsaved slots line, the closing and the ledger button.
class StockReportRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    static QRect ledgerRect(const QRect& row);
    static QRect pendingRect(const QRect& row);

signals:
    void ledgerRequested(int row);
    void pendingRequested(int row);
};

// A purchase panel of the purchase history, by what it draws.
struct PurchaseTileLook {
    PurchaseHistoryTile tile;
    bool operator==(const PurchaseTileLook& other) const { return tile.drawsAs(other.tile); }
};
using PurchaseTileRows = KeyedRows<PurchaseTileLook>;

// A location choice: icon, title, subtitle and its total; tinted, with a
// thicker border and a check mark, while chosen.
class StockLocationCard : public QFrame {
    Q_OBJECT
public:
    StockLocationCard(QString title, QString subtitle, QString icon, QColor colour,
                      QWidget* parent = nullptr);
    void show(const QString& total, bool chosen);

signals:
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor _colour;
    QLabel* _icon = nullptr;
    QLabel* _total = nullptr;
    QLabel* _check = nullptr;
};

// The Stock page, or with `purchasesOnly` the purchase history page: a thin
// view over StockPageController. Ports left empty for the snack bar, the
// export format dialog, the save dialog and the file write are filled with
// this page's own (the write goes to a temporary file renamed over the
// target).
class StockPageView : public QWidget {
    Q_OBJECT
public:
    StockPageView(StockPageInputs inputs, StockPagePorts ports, bool purchasesOnly,
                  QWidget* parent = nullptr);

    StockPageController& controller() { return *_controller; }
    // The purchase history's panels (purchase history page only).
    PurchaseTileRows* purchaseTiles() const { return _purchaseTiles; }
    void setInputs(StockPageInputs inputs);

private:
    void _redraw();
    void _buildPurchaseList();
    void _redrawPurchases();
    void _showPendingDetails(int row);

    StockPageController* _controller = nullptr;
    QWidget* _guideBanner = nullptr;
    StockLocationCard* _counterCard = nullptr;
    StockLocationCard* _godownCard = nullptr;
    QLabel* _healthTitle = nullptr;
    QWidget* _healthTiles = nullptr;
    std::vector<StockHealthMetric> _shownHealth;
    DateRangeFilterCard* _dateCard = nullptr;
    QLineEdit* _search = nullptr;
    QLabel* _alert = nullptr;
    QWidget* _filters = nullptr;
    ProductCategoryFilterButton* _category = nullptr;
    std::vector<std::string> _shownCategories;
    std::string _shownCategory;
    QCheckBox* _hideZero = nullptr;
    QWidget* _heading = nullptr;
    QLabel* _reportTitle = nullptr;
    QPushButton* _print = nullptr;
    QPushButton* _export = nullptr;
    QStackedWidget* _body = nullptr;
    QListView* _list = nullptr;
    StockReportListModel* _rows = nullptr;
    QLabel* _emptyIcon = nullptr;
    QLabel* _emptyTitle = nullptr;
    QLabel* _emptyMessage = nullptr;
    QWidget* _purchaseColumn = nullptr;
    QVBoxLayout* _purchaseLayout = nullptr;
    QLabel* _purchaseTitle = nullptr;
    QLabel* _purchaseHeader = nullptr;
    QLabel* _purchaseWarning = nullptr;
    QWidget* _purchaseEmpty = nullptr;
    PurchaseTileRows* _purchaseTiles = nullptr;
};

}  // namespace lumbrisk
