#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "products/controller/products_page_controller.h"
#include "products/core/product_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace lumbrisk {

// The product form as a dialog: a thin view over ProductForm. It writes
// what is typed into the form, hands every choice to it and shows or hides
// its blocks from the form's derived conditions after each change; Save
// runs the form's checks and shows a refusal through `showMessage`.
class ProductDialog : public QDialog {
    Q_OBJECT

public:
    ProductDialog(ProductDialogRequest request, std::function<void(const std::string&)> showMessage,
                  std::function<std::string()> newId, QWidget* parent = nullptr);

    // Opens the dialog and answers the saved product, or nothing when it is
    // cancelled, dismissed or its parent goes.
    static QCoro::Task<std::optional<BillingProduct>> ask(
        QWidget* parent, ProductDialogRequest request,
        std::function<void(const std::string&)> showMessage, std::function<std::string()> newId);

    const ProductForm& form() const { return _form; }
    const std::optional<BillingProduct>& result() const { return _result; }
    // Runs Save as the button does.
    void save();
    // A text or a choice differs from what the dialog opened with.
    bool hasChanges() const { return _form.entries() != _opened; }

private:
    QLineEdit* _field(const QString& objectName, std::string ProductForm::*member);
    // Each text field with the form text it edits, for a refused save.
    std::vector<std::pair<std::string ProductForm::*, QLineEdit*>> _fields;
    QWidget* _labelled(const QString& label, QWidget* field, const QString& help = {});
    void _buildRecipeRows();
    void _pickSource();
    static QCoro::Task<void> _takeSource(QPointer<ProductDialog> self,
                                         QCoro::Task<std::optional<std::string>> choosing);
    void _addIngredient();
    static QCoro::Task<void> _takeIngredient(
        QPointer<ProductDialog> self, QCoro::Task<std::optional<BillingRecipeComponent>> choosing);
    void _sync();

    ProductForm _form;
    ProductForm::Entries _opened;
    std::function<void(const std::string&)> _showMessage;
    std::function<std::string()> _newId;
    std::optional<BillingProduct> _result;
    std::vector<BillingRecipeComponent> _shownRecipe;
    std::optional<std::string> _candidatesUnit;
    std::vector<std::shared_ptr<const BillingProduct>> _candidates;

    QComboBox* _itemType = nullptr;
    QCheckBox* _sellable = nullptr;
    QCheckBox* _purchasable = nullptr;
    QWidget* _recipeBlock = nullptr;
    QVBoxLayout* _recipeRows = nullptr;
    QWidget* _kotBlock = nullptr;
    QCheckBox* _kot = nullptr;
    QWidget* _kotTypeRow = nullptr;
    QComboBox* _kotType = nullptr;
    QWidget* _barcodeBlock = nullptr;
    QWidget* _barcodeNotice = nullptr;
    QWidget* _typeSection = nullptr;
    QPushButton* _packChip = nullptr;
    QPushButton* _looseChip = nullptr;
    QLabel* _typeHint = nullptr;
    QComboBox* _unit = nullptr;
    QWidget* _taxRates = nullptr;
    QCheckBox* _taxIncluded = nullptr;
    QComboBox* _taxCategory = nullptr;
    QWidget* _purchaseBlock = nullptr;
    QWidget* _stockBlock = nullptr;
    QLabel* _stockTitle = nullptr;
    QLabel* _stockText = nullptr;
    QWidget* _looseSizeRow = nullptr;
    QLabel* _looseSizeLabel = nullptr;
    QLabel* _looseSizeHelp = nullptr;
    QWidget* _packSizeRow = nullptr;
    QLabel* _packSizeLabel = nullptr;
    QLabel* _packSizeHelp = nullptr;
    QLabel* _countNote = nullptr;
    QWidget* _sourceSelector = nullptr;
    QLabel* _sourceLine = nullptr;
    QPushButton* _sourceButton = nullptr;
    QPushButton* _sourceClear = nullptr;
    QLabel* _noSourceLine = nullptr;
    QLabel* _retailNote = nullptr;
    QCheckBox* _token = nullptr;
};

}  // namespace lumbrisk
