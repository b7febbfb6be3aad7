#pragma once

#include <optional>

#include <QDialog>

#include <qcoro/qcorotask.h>

#include "rules/purchase_cost_input.h"
#include "store/records/billing_purchase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace lumbrisk {

// "Bulk total & tax": turns a supplier's quoted total for one product into a
// unit cost and sets the purchase tax of the next line added for it. Answers
// the pending line (no line id, amounts 0) or nothing.
//
// Object names: purchaseLineQuantity, purchaseLineTotal, purchaseLineRate,
// purchaseLineCategory, purchaseLineTax, purchaseLineCess,
// purchaseLineIncluded, purchaseLineError, purchaseLineApply,
// purchaseLineCancel.
class PurchaseLineDialog : public QDialog {
    Q_OBJECT

public:
    PurchaseLineDialog(BillingPurchaseItem line, QWidget* parent = nullptr);
    ~PurchaseLineDialog() override;

    // Opens the dialog over `parent` and answers when it closes; nothing
    // when cancelled or when the dialog goes with its parent.
    static QCoro::Task<std::optional<BillingPurchaseItem>> ask(QWidget* parent,
                                                               BillingPurchaseItem line);

    const std::optional<BillingPurchaseItem>& answer() const { return _answer; }
    // Checks the fields; closes with the line or shows the error text.
    void apply();

private:
    void _quantityEdited(const QString& text);
    void _totalEdited(const QString& text);
    void _rateEdited(const QString& text);
    void _categoryChosen();
    // Shows the texts the cost input wrote.
    void _showCostTexts();

    BillingPurchaseItem _line;
    PurchaseCostInput::Field _quantity;
    PurchaseCostInput::Field _rate;
    PurchaseCostInput _cost{_quantity, _rate};
    std::optional<BillingPurchaseItem> _answer;

    QLineEdit* _quantityEdit = nullptr;
    QLineEdit* _totalEdit = nullptr;
    QLineEdit* _rateEdit = nullptr;
    QComboBox* _category = nullptr;
    QWidget* _taxFields = nullptr;
    QLineEdit* _taxEdit = nullptr;
    QLineEdit* _cessEdit = nullptr;
    QCheckBox* _included = nullptr;
    QLabel* _error = nullptr;
};

}  // namespace lumbrisk
