#pragma once

#include <functional>
#include <string>

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include "products/controller/products_page_controller.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace lumbrisk {

class BusinessPresetCard;
class ProductCategoryFilterButton;

// The visible products as list rows: the controller's positions, read
// through on demand, so 100k rows cost no widgets and no copies.
class ProductListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { subtitleRole = Qt::UserRole + 1, priceRole };

    explicit ProductListModel(const ProductsPageController& controller, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The product of a row.
    const BillingProduct* productAt(int row) const;
    void reload();

private:
    const ProductsPageController& _controller;
};

// A product tile: the name, the subtitle, the price and a red delete button.
class ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    static QRect deleteRect(const QRect& tile);

signals:
    void editRequested(int row);
    void deleteRequested(int row);
};

// What the dashboard hands the Products page.
struct ProductsPageInputs {
    ProductList products;
    std::string preset = "general";
    bool guideMode = false;
    // Commits, guide, permission gate, preset change and quick assignment.
    // The product form and the delete confirmation are filled in by the
    // page when left empty.
    ProductsPagePorts ports;
    // The dashboard's overlay message (the form's refusals).
    std::function<void(const std::string&)> showOverlayMessage;
    // A new record id for an added product.
    std::function<std::string()> newId;
    // Catalogue export and import; absent leaves the buttons disabled.
    std::function<void()> exportProducts;
    std::function<void()> importProducts;
};

// The Products page: the Business Profile card, add, export and import, the
// barcode coverage card, the category filter and search, and the product
// list over the controller.
class ProductsPageView : public QWidget {
    Q_OBJECT

public:
    explicit ProductsPageView(ProductsPageInputs inputs, QWidget* parent = nullptr);

    ProductsPageController& controller() { return *_controller; }
    // A new catalogue after a commit; the filters stay.
    void setProducts(ProductList products);
    void setPreset(std::string preset);
    void setGuideMode(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _refresh();
    void _chooseColumns();
    // Puts the row the keys were on back after the list was drawn anew.
    void _restoreCurrentRow();

    ProductsPageInputs _inputs;
    QBoxLayout* _columns = nullptr;
    QWidget* _controls = nullptr;
    QFrame* _coverageCard = nullptr;
    ProductsPageController* _controller = nullptr;
    ProductListModel* _model = nullptr;
    BusinessPresetCard* _presetCard = nullptr;
    QWidget* _filters = nullptr;
    QLabel* _coverageLine = nullptr;
    QProgressBar* _coverageBar = nullptr;
    QPushButton* _assign = nullptr;
    QPushButton* _missingChip = nullptr;
    QLabel* _withBarcode = nullptr;
    QLabel* _missingBarcode = nullptr;
    ProductCategoryFilterButton* _category = nullptr;
    QLineEdit* _search = nullptr;
    QStackedWidget* _stack = nullptr;
    QListView* _list = nullptr;
    QLabel* _emptyIcon = nullptr;
    QLabel* _emptyTitle = nullptr;
    QLabel* _emptyMessage = nullptr;
    // The product of the row the keys were on, and where it stood: a new
    // catalogue resets the list, and an edited product comes back first.
    std::string _currentId;
    int _currentRow = -1;
};

// The dashboard's section factory calls this for the Products section.
ProductsPageView* createProductsPage(ProductsPageInputs inputs, QWidget* parent = nullptr);

}  // namespace lumbrisk
