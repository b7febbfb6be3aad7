/*
 * Asks for the quantity, total, unit cost and tax of one purchase line and answers with the
 * changed line. The cost texts live twice, in the line edits and in the model made of `_quantity`,
 * `_rate` and `_cost`. An edit copies its text into the model, calls the matching change method,
 * and `_showCostTexts` writes the three texts back. `ask` shows the dialog and waits; `apply`
 * builds the answer and closes it, or shows an error and leaves it open.
 */
#include "billing/purchase/purchase_line_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dashboard/core/purchase_table_entry.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

namespace {

constexpr int kContentWidth = 440;

QLineEdit* numberField(const QString& objectName, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

QLabel* wrappedText(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

PurchaseLineDialog::PurchaseLineDialog(BillingPurchaseItem line, QWidget* parent)
    : QDialog(parent), _line(std::move(line)) {
    setObjectName("purchaseLineDialog");
    // Reads `_line`, because the parameter `line` has already been moved from.
    setWindowTitle(qtext("Bulk total & tax \u2014 " + _line.productName));

    const PurchaseLineDetailsStart start = PurchaseTableEntry::_lineDetailsStart(_line);
    // The model gets its quantity and rate first, then `rateChanged` runs on them. The edits below
    // are filled from the model, so this has to come before they are made.
    _quantity.setText(start.quantity);
    _rate.setText(start.rate);
    _cost.rateChanged();

    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    auto* title = new QLabel(windowTitle());
    title->setObjectName("purchaseLineTitle");
    title->setProperty("role", "title");
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(wrappedText(
        "Supplier quoted one amount for all bottles or units? Enter the quantity and total below. "
        "For example: 200 bottles for 30,000 calculates 150 per bottle. This is the total for "
        "this product, not the entire invoice. Apply, then press Add on the main screen."));

    auto* costs = new QFormLayout;
    _quantityEdit = numberField("purchaseLineQuantity", qtext(_quantity.text()));
    _totalEdit = numberField("purchaseLineTotal", qtext(_cost.total()->text()));
    _rateEdit = numberField("purchaseLineRate", qtext(_rate.text()));
    costs->addRow("Quantity", _quantityEdit);
    costs->addRow("Total cost for this product", _totalEdit);
    costs->addRow("Unit purchase cost", _rateEdit);
    column->addLayout(costs);
    column->addWidget(
        wrappedText("Unit cost is calculated from the total, or you can enter it directly. Check "
                    "\u201cCost includes tax\u201d below if the quoted total already includes "
                    "tax."));

    auto* taxRow = new QFormLayout;
    _category = new QComboBox;
    _category->setObjectName("purchaseLineCategory");
    _category->addItem("No Tax", "none");
    _category->addItem("GST", "gst");
    _category->addItem("VAT / State Tax", "vat");
    // A category that is not in the list gives index -1, an empty choice, and `_categoryChosen`
    // then shows the tax fields.
    _category->setCurrentIndex(_category->findData(qtext(start.category)));
    taxRow->addRow("Purchase tax", _category);
    column->addLayout(taxRow);

    _taxFields = new QWidget;
    auto* taxes = new QFormLayout(_taxFields);
    taxes->setContentsMargins(0, 0, 0, 0);
    _taxEdit = numberField("purchaseLineTax", qtext(start.tax));
    _cessEdit = numberField("purchaseLineCess", qtext(start.cess));
    _included = new QCheckBox("Cost includes tax");
    _included->setObjectName("purchaseLineIncluded");
    _included->setChecked(start.included);
    taxes->addRow("Tax %", _taxEdit);
    taxes->addRow("Cess %", _cessEdit);
    taxes->addRow(_included);
    column->addWidget(_taxFields);

    _error = new QLabel;
    _error->setObjectName("purchaseLineError");
    _error->setProperty("role", "error");
    _error->setWordWrap(true);
    _error->hide();
    column->addWidget(_error);

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("purchaseLineCancel");
    auto* applyButton = new QPushButton("Apply to next item");
    applyButton->setObjectName("purchaseLineApply");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(applyButton);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroll);
    outer->addLayout(buttons);
    // Leaves 24 pixels beside the fixed content, 464 in all. The horizontal scroll bar is off, so
    // in a narrower area the right edge would be cut off with no bar to reach it.
    scroll->setMinimumWidth(kContentWidth + 24);

    connect(_quantityEdit, &QLineEdit::textEdited, this, &PurchaseLineDialog::_quantityEdited);
    connect(_totalEdit, &QLineEdit::textEdited, this, &PurchaseLineDialog::_totalEdited);
    connect(_rateEdit, &QLineEdit::textEdited, this, &PurchaseLineDialog::_rateEdited);
    connect(_category, &QComboBox::currentIndexChanged, this, &PurchaseLineDialog::_categoryChosen);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, &PurchaseLineDialog::apply);
    // The starting category was selected before the signal was connected, so the tax fields are
    // matched to it by hand.
    _categoryChosen();
}

PurchaseLineDialog::~PurchaseLineDialog() {
    // Runs before the members are destroyed, so `_quantity` and `_rate` still exist while `_cost`
    // lets go.
    _cost.dispose();
}

QCoro::Task<std::optional<BillingPurchaseItem>> PurchaseLineDialog::ask(QWidget* parent,
                                                                        BillingPurchaseItem line) {
    QPointer<PurchaseLineDialog> dialog = new PurchaseLineDialog(std::move(line), parent);
    // The answer is read after the dialog has closed, so closing must not delete it; `deleteLater`
    // below does that.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    showInWindow(dialog);
    auto finishing = dialogFinished(dialog.data());
    const std::optional<int> code = co_await finishing;
    std::optional<BillingPurchaseItem> answer;
    // The dialog can be destroyed with its parent during the wait; the answer then stays empty, as
    // it does after Cancel.
    if (dialog) {
        if (code && *code == QDialog::Accepted) {
            answer = dialog->answer();
        }
        dialog->deleteLater();
    }
    co_return answer;
}

// The total is not handed on, since quantity and rate carry it: 200 units for 30000 arrive as 200
// and 150. Each try starts from `_line` and the texts now in the fields, so after a refusal the
// user can correct them and apply again.
void PurchaseLineDialog::apply() {
    const QString category = _category->currentData().toString();
    _answer = PurchaseTableEntry::_applyLineDetails(
        _line, trimmedUtf8(_quantityEdit->text()), trimmedUtf8(_rateEdit->text()), utf8(category),
        trimmedUtf8(_taxEdit->text()), trimmedUtf8(_cessEdit->text()), _included->isChecked());
    if (!_answer) {
        // Stays until the dialog closes; edits do not clear it.
        _error->setText(qtext(PurchaseTableEntry::kLineDetailsErrorText));
        _error->show();
        return;
    }
    accept();
}

// The new text goes into the model before `quantityChanged`, which would otherwise work from the
// old quantity. The same order holds for the total and the rate.
void PurchaseLineDialog::_quantityEdited(const QString& text) {
    _quantity.setText(utf8(text));
    _cost.quantityChanged();
    _showCostTexts();
}

// With a quantity of 200, typing 30000 here makes the model work out a rate of 150, which
// `_showCostTexts` then puts in the unit cost field.
void PurchaseLineDialog::_totalEdited(const QString& text) {
    _cost.total()->setText(utf8(text));
    _cost.totalChanged();
    _showCostTexts();
}

void PurchaseLineDialog::_rateEdited(const QString& text) {
    _rate.setText(utf8(text));
    _cost.rateChanged();
    _showCostTexts();
}

void PurchaseLineDialog::_showCostTexts() {
    // setText raises no textEdited, so nothing loops back.
    const auto show = [](QLineEdit* edit, const std::string& text) {
        const QString value = qtext(text);
        // The field being typed in already matches the model as long as the model keeps the text,
        // and is then skipped; setting it again would throw the caret to the end.
        if (edit->text() != value) {
            edit->setText(value);
        }
    };
    show(_quantityEdit, _quantity.text());
    show(_rateEdit, _rate.text());
    show(_totalEdit, _cost.total()->text());
}

// Hiding does not clear the tax and cess texts: they return with the next taxed category, and
// `apply` passes them on even with "none", next to the category.
void PurchaseLineDialog::_categoryChosen() {
    _taxFields->setVisible(_category->currentData().toString() != "none");
}

}  // namespace lumbrisk
