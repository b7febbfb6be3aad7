#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>

#include <qcoro/qcorotask.h>

#include "products/controller/products_page_controller.h"
#include "products/controller/quick_barcode_assign_controller.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace lumbrisk {

class FormField;
class ProductCategoryFilterButton;

// The visible missing products with the highlighted row.
class QuickBarcodeListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { subtitleRole = Qt::UserRole + 1, highlightedRole };

    explicit QuickBarcodeListModel(const QuickBarcodeAssignController& controller,
                                   QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reload();

private:
    const QuickBarcodeAssignController& _controller;
};

// A row: the name in bold, its category, unit and counter stock below, and
// the "Scan" key cap on the highlighted row.
class QuickBarcodeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The row pitch, the gap below a row included.
    static constexpr int kRowPitch = 62;
    static constexpr int kRowGap = 6;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "Quick Barcode Assign": gives barcodes to the stock products that lack one
// at scanner speed. The barcode field keeps the focus; a scanner types the
// code and presses Enter, which saves it on the highlighted product and moves
// on. Up and Down move the highlight from either field; Escape empties the
// barcode field, then the search, then closes.
class QuickBarcodeAssignDialog : public QDialog {
    Q_OBJECT

public:
    QuickBarcodeAssignDialog(QuickBarcodeAssignRequest request, QuickBarcodeAssignPorts ports,
                             QWidget* parent = nullptr);

    QuickBarcodeAssignController& controller() { return *_controller; }
    int assignedCount() const { return _controller->state().assignedCount(); }

    // Opens the dialog modally; answers the number of barcodes assigned.
    // `opened` is handed the dialog, so messages can be shown over it.
    static QCoro::Task<int> ask(QWidget* parent, QuickBarcodeAssignRequest request,
                                QuickBarcodeAssignPorts ports,
                                std::function<void(QWidget*)> opened = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _redraw();
    void _ensureHighlightedVisible();
    void _assign();

    QuickBarcodeAssignController* _controller;
    QuickBarcodeListModel* _model;
    QLabel* _title;
    QLabel* _subtitle;
    QLabel* _badge;
    ProductCategoryFilterButton* _category;
    FormField* _search;
    FormField* _barcode;
    QStackedWidget* _listStack;
    QListView* _list;
    QLabel* _empty;
    QPushButton* _assignButton;
};

}  // namespace lumbrisk
