/*
 * Builds the product form dialog and two small dialogs it opens, one for a recipe ingredient and
 * one for a source pack. A ProductForm holds the values and the rules; the widgets write each
 * entry into it, and _sync reads it back to decide what is shown and checked. The small dialogs
 * are awaited by detached coroutines that add their answer to the form if the dialog still exists.
 * save has the form check itself and accepts the dialog only with a finished product, which ask
 * hands to its caller.
 */
#include "products/views/product_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/product_category_filter_button.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

constexpr const char* kCameraMessage =
    "Camera barcode scanning is Android-only in this build. On PC, use a USB/Bluetooth HID "
    "barcode scanner or type the barcode.";

QLabel* sectionLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("productFormLabel"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* helpLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    setRole(label, "muted");
    return label;
}

// Despite its name this framed note serves the barcode and count stock notices as well as the
// retail one.
QLabel* retailNote(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(8);
    return label;
}

// Equal stretch gives the widgets equal shares of the width. They become children of the returned
// host.
QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget, 1);
    }
    return host;
}

// "Add recipe ingredient": the stock ingredient, its quantity and unit.
class RecipeComponentDialog : public QDialog {
public:
    // The RecipeComponentForm holds the choice, quantity and unit while the widgets only feed it.
    // The answer stays empty until Add has passed the form's check.
    RecipeComponentDialog(RecipeComponentForm form,
                          std::function<void(const std::string&)> showMessage, QWidget* parent)
        : QDialog(parent), _form(std::move(form)), _showMessage(std::move(showMessage)) {
        setObjectName(QStringLiteral("recipeComponentDialog"));
        setWindowTitle(QStringLiteral("Add recipe ingredient"));
        auto* layout = new QVBoxLayout(this);
        auto* source = new QComboBox;
        source->setObjectName(QStringLiteral("recipeSource"));
        // One line per name, cut with an ellipsis.
        source->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        source->setMinimumContentsLength(24);
        // A blank first entry with an empty id, so that no ingredient is chosen until the user
        // picks one.
        source->addItem(QString(), QString());
        for (const auto& product : _form._sources()) {
            // The id travels as item data, which keeps two products of the same name apart.
            source->addItem(qtext(product->name), qtext(product->id));
        }
        layout->addWidget(new QLabel(QStringLiteral("Stock ingredient")));
        layout->addWidget(source);
        auto* quantity = new QLineEdit;
        quantity->setObjectName(QStringLiteral("recipeQuantity"));
        quantity->setPlaceholderText(QStringLiteral("Quantity per sale unit"));
        _unit = new QComboBox;
        _unit->setObjectName(QStringLiteral("recipeUnit"));
        layout->addWidget(row({quantity, _unit}));
        _fillUnits();
        // The form takes the new source first, because the unit choices and the unit that
        // _fillUnits reads come from it.
        connect(source, &QComboBox::currentIndexChanged, this, [this, source](int index) {
            _form.choose(utf8(source->itemData(index).toString()));
            _fillUnits();
        });
        connect(quantity, &QLineEdit::textEdited, this,
                [this](const QString& text) { _form.quantityText = utf8(text); });
        // textActivated fires only for a choice by the user. Refilling the box in _fillUnits
        // therefore does not overwrite the form's unit with whatever entry happens to come first.
        connect(_unit, &QComboBox::textActivated, this,
                [this](const QString& text) { _form.unit = utf8(text); });
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            // A form that cannot be saved gives an empty result: the message is shown and the
            // dialog stays open with its entries. accept is reached only with a component in
            // _result.
            _result = _form._save();
            if (!_result) {
                _showMessage("Select an ingredient and valid quantity.");
                return;
            }
            accept();
        });
        layout->addWidget(buttons);
    }
    const std::optional<BillingRecipeComponent>& answer() const { return _result; }

private:
    void _fillUnits() {
        _unit->clear();
        for (const std::string& unit : _form.unitChoices()) {
            _unit->addItem(qtext(unit));
        }
        // The box is not editable, so this selects an entry only when the form's unit is among the
        // choices just added.
        _unit->setCurrentText(qtext(_form.unit));
    }
    RecipeComponentForm _form;
    std::function<void(const std::string&)> _showMessage;
    QComboBox* _unit = nullptr;
    std::optional<BillingRecipeComponent> _result;
};

// "Choose Source Pack": the candidates, searched and filtered by category.
// The first row is highlighted; Up and Down move the highlight and Enter
// picks it, as in the Billing page's source picker.
class SourcePickerDialog : public QDialog {
public:
    // The search field keeps the keyboard focus throughout; the filter installed on it lets the
    // arrow keys and Enter work the list below. selectedId only decides which row carries the
    // check mark, not which one is highlighted.
    SourcePickerDialog(std::vector<std::shared_ptr<const BillingProduct>> candidates,
                       std::string selectedId, QWidget* parent)
        : QDialog(parent), _candidates(std::move(candidates)), _selectedId(std::move(selectedId)) {
        setObjectName(QStringLiteral("sourcePickerDialog"));
        setWindowTitle(QStringLiteral("Choose Source Pack"));
        auto* layout = new QVBoxLayout(this);
        auto* search = new QLineEdit;
        search->setObjectName(QStringLiteral("sourceSearch"));
        search->setPlaceholderText(QStringLiteral("Search pack product"));
        search->installEventFilter(this);
        markFirstField(search);
        layout->addWidget(search);
        _filter = new ProductCategoryFilterButton;
        layout->addWidget(_filter);
        // A catalogue made from the candidates alone, so the categories offered come from them and
        // not from the whole product list. It is needed just for this call.
        const ProductsCatalogue catalogue(ProductList(_candidates.begin(), _candidates.end()));
        _filter->setOptions(catalogue.categoryOptions(), std::string("All"));
        _list = new QListWidget;
        _list->setObjectName(QStringLiteral("sourceList"));
        _list->setMaximumHeight(360);
        layout->addWidget(_list);
        _empty = helpLabel(QStringLiteral("No matching pack product found."));
        layout->addWidget(_empty);
        connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
            _search = utf8(text);
            _refresh();
        });
        connect(_filter, &ProductCategoryFilterButton::categoryChosen, this,
                [this](const QString& category) {
                    _category = category;
                    // The button is given the choice and then asked what it has selected, so that
                    // the list is filtered by the category the button really shows.
                    _filter->setOptions(_filter->options(), category);
                    _category = _filter->selected();
                    _refresh();
                });
        connect(_list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { _choose(item); });
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        // Enter picks a row; it never cancels the picker.
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        _refresh();
    }
    const std::string& answer() const { return _chosen; }

protected:
    // Up, Down and Enter are kept from the search field, also when the list is empty, so that
    // Enter there does not set off anything else in the dialog. Other keys, and keys with Ctrl,
    // Alt or Meta held, take their usual way and keep typing and shortcuts working.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QDialog::eventFilter(watched, event);
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) {
            return QDialog::eventFilter(watched, event);
        }
        const int count = _list->count();
        switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up:
                if (count > 0) {
                    const int step = key->key() == Qt::Key_Down ? 1 : -1;
                    // Wraps at both ends. Of 3 rows, Down from row 2 gives 3 % 3 = 0. Up from row
                    // 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2; adding count is needed because %
                    // keeps the minus sign. The test above keeps count from being zero.
                    _list->setCurrentRow(((_list->currentRow() + step) % count + count) % count);
                }
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (QListWidgetItem* item = _list->currentItem()) {
                    _choose(item);
                }
                return true;
            default:
                return QDialog::eventFilter(watched, event);
        }
    }

private:
    // Shared by the mouse and by Enter. The id has to be stored before accept, since the answer is
    // read once the dialog has finished.
    void _choose(QListWidgetItem* item) {
        _chosen = utf8(item->data(Qt::UserRole).toString());
        accept();
    }

    // Rebuilds the rows from the candidates, the search and the category. Clearing drops the
    // highlight, so the first row is highlighted again and Enter always has a row to pick when
    // there is one.
    void _refresh() {
        _list->clear();
        for (const auto& product : sourcePickerRows(_candidates, _search, utf8(_category))) {
            auto* item = new QListWidgetItem(
                glyphIcon(product->id == _selectedId ? QStringLiteral("✓") : QStringLiteral("▢")),
                qtext(product->name) + QStringLiteral("\n") + qtext(sourcePickerRowLine(*product)));
            item->setData(Qt::UserRole, qtext(product->id));
            _list->addItem(item);
        }
        if (_list->count() > 0) {
            _list->setCurrentRow(0);
        }
        _empty->setVisible(_list->count() == 0);
    }
    std::vector<std::shared_ptr<const BillingProduct>> _candidates;
    std::string _selectedId;
    std::string _search;
    QString _category = QStringLiteral("All");
    ProductCategoryFilterButton* _filter = nullptr;
    QListWidget* _list = nullptr;
    QLabel* _empty = nullptr;
    // Stays empty unless a row was picked.
    std::string _chosen;
};

}  // namespace

// Builds the widgets of every block once; _sync later shows or hides them. Starting values are put
// in before the signals are connected, because a handler would run _sync while some of its widgets
// do not exist yet. Handlers for boxes and lists use clicked, activated or textActivated, which
// fire for the user and not for a value set from code.
ProductDialog::ProductDialog(ProductDialogRequest request,
                             std::function<void(const std::string&)> showMessage,
                             std::function<std::string()> newId, QWidget* parent)
    : QDialog(parent),
      _form(std::move(request.product), std::move(request.products), request.preset),
      _showMessage(std::move(showMessage)),
      _newId(std::move(newId)) {
    setObjectName(QStringLiteral("productDialog"));
    setWindowTitle(qtext(_form.title()));
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(qtext(_form.title()));
    title->setObjectName(QStringLiteral("dialogTitle"));
    outer->addWidget(title);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // 2-3. Name and category with its menu of existing categories.
    QLineEdit* name = _field(QStringLiteral("productName"), &ProductForm::_nameCtrl);
    markFirstField(name);
    layout->addWidget(_labelled(QStringLiteral("Product name"), name));
    QLineEdit* category = _field(QStringLiteral("productCategory"), &ProductForm::_categoryCtrl);
    auto* categoryMenu = new QToolButton;
    categoryMenu->setObjectName(QStringLiteral("productCategoryMenu"));
    categoryMenu->setToolTip(QStringLiteral("Select existing category"));
    categoryMenu->setText(QStringLiteral("▾"));
    categoryMenu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(categoryMenu);
    for (const std::string& choice : _form.categoryChoices()) {
        menu->addAction(controlText(qtext(choice)), this, [this, category, choice] {
            category->setText(qtext(choice));
            category->setCursorPosition(static_cast<int>(category->text().size()));
            // setText has already stored the text through the field's own handler. Storing the
            // choice again keeps it exactly as the list had it, whatever the way through the
            // widget made of it.
            _form._categoryCtrl = choice;
        });
    }
    categoryMenu->setMenu(menu);
    auto* categoryRow = new QWidget;
    auto* categoryLayout = new QHBoxLayout(categoryRow);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    categoryLayout->addWidget(category, 1);
    categoryLayout->addWidget(categoryMenu);
    layout->addWidget(_labelled(QStringLiteral("Category"), categoryRow,
                                QStringLiteral("Example: Food, Cold Drink, Beer")));

    // 4-6. Item type and the two switches.
    _itemType = new QComboBox;
    _itemType->setObjectName(QStringLiteral("productItemType"));
    // The order must match the values of BillingItemRole, since the index is cast to the role and
    // back. An entry inserted here without the enum would shift the roles of those after it.
    _itemType->addItems({QStringLiteral("Product"), QStringLiteral("Raw Material"),
                         QStringLiteral("Prepared Item"), QStringLiteral("Service")});
    _itemType->setCurrentIndex(static_cast<int>(_form.itemRole()));
    connect(_itemType, &QComboBox::activated, this, [this](int index) {
        _form._applyItemRole(static_cast<BillingItemRole>(index));
        _sync();
    });
    layout->addWidget(_labelled(QStringLiteral("Item type"), _itemType));
    _sellable = new QCheckBox(QStringLiteral("Show in billing"));
    _sellable->setObjectName(QStringLiteral("productSellable"));
    // The form decides, and _sync then sets the box from its answer. If the form does not take the
    // change, the box springs back.
    connect(_sellable, &QCheckBox::clicked, this, [this](bool on) {
        _form.setSellable(on);
        _sync();
    });
    layout->addWidget(_sellable);
    layout->addWidget(
        helpLabel(QStringLiteral("Turn off for ingredients that are purchased but not sold "
                                 "directly.")));
    _purchasable = new QCheckBox(QStringLiteral("Allow in purchases"));
    _purchasable->setObjectName(QStringLiteral("productPurchasable"));
    connect(_purchasable, &QCheckBox::clicked, this, [this](bool on) {
        _form.setPurchasable(on);
        _sync();
    });
    layout->addWidget(_purchasable);

    // 7. Recipe block.
    _recipeBlock = new QWidget;
    _recipeBlock->setObjectName(QStringLiteral("recipeBlock"));
    auto* recipe = new QVBoxLayout(_recipeBlock);
    recipe->setContentsMargins(0, 0, 0, 0);
    recipe->addWidget(sectionLabel(QStringLiteral("Recipe ingredients")));
    // The ingredient rows have a container of their own, which _buildRecipeRows empties and
    // refills; the heading and the add button stay outside it.
    auto* rows = new QWidget;
    _recipeRows = new QVBoxLayout(rows);
    _recipeRows->setContentsMargins(0, 0, 0, 0);
    recipe->addWidget(rows);
    auto* addIngredient = new QPushButton(QStringLiteral("Add ingredient"));
    addIngredient->setObjectName(QStringLiteral("addIngredient"));
    connect(addIngredient, &QPushButton::clicked, this, &ProductDialog::_addIngredient);
    recipe->addWidget(addIngredient, 0, Qt::AlignLeft);
    layout->addWidget(_recipeBlock);

    // 8. KOT.
    _kotBlock = new QWidget;
    _kotBlock->setObjectName(QStringLiteral("kotBlock"));
    auto* kot = new QVBoxLayout(_kotBlock);
    kot->setContentsMargins(0, 0, 0, 0);
    _kot = new QCheckBox(QStringLiteral("Print in KOT"));
    _kot->setObjectName(QStringLiteral("productKot"));
    connect(_kot, &QCheckBox::clicked, this, [this](bool on) {
        _form.setKotEnabled(on);
        _sync();
    });
    kot->addWidget(_kot);
    kot->addWidget(helpLabel(QStringLiteral("Enable for kitchen/bar preparation items")));
    _kotType = new QComboBox;
    _kotType->setObjectName(QStringLiteral("productKotType"));
    for (const std::string& type : ProductForm::kotTypeChoices()) {
        _kotType->addItem(qtext(type));
    }
    _kotType->setCurrentText(qtext(_form.kotType()));
    connect(_kotType, &QComboBox::textActivated, this, [this](const QString& type) {
        _form.setKotType(utf8(type));
        _sync();
    });
    // The label and the box are kept as one widget so that _sync can hide them together.
    _kotTypeRow = _labelled(QStringLiteral("KOT type"), _kotType);
    kot->addWidget(_kotTypeRow);
    layout->addWidget(_kotBlock);

    // 9. Barcodes, or the notice that a non-stock item drops them.
    _barcodeBlock = new QWidget;
    _barcodeBlock->setObjectName(QStringLiteral("barcodeBlock"));
    auto* barcodes = new QVBoxLayout(_barcodeBlock);
    barcodes->setContentsMargins(0, 0, 0, 0);
    QLineEdit* barcode = _field(QStringLiteral("productBarcode"), &ProductForm::_barcodeCtrl);
    auto* camera = new QToolButton;
    camera->setObjectName(QStringLiteral("barcodeCamera"));
    camera->setText(QStringLiteral("📷"));
    auto* barcodeRow = new QWidget;
    auto* barcodeLayout = new QHBoxLayout(barcodeRow);
    barcodeLayout->setContentsMargins(0, 0, 0, 0);
    barcodeLayout->addWidget(barcode, 1);
    barcodeLayout->addWidget(camera);
    barcodes->addWidget(_labelled(QStringLiteral("Primary stock item barcode"), barcodeRow));
    // The aliases need several lines, so this editor is wired by hand instead of through _field.
    // It is therefore not in _fields, and save finds no widget for a refusal that concerns it.
    auto* aliases = new QPlainTextEdit(qtext(_form._barcodeAliasesCtrl));
    aliases->setObjectName(QStringLiteral("productBarcodeAliases"));
    // Tab moves on through the form: a barcode never holds a tab.
    aliases->setTabChangesFocus(true);
    const int line = aliases->fontMetrics().lineSpacing();
    // Between two and four lines high, plus 12 pixels: a line spacing of 16 gives 44 to 76.
    aliases->setMinimumHeight(line * 2 + 12);
    aliases->setMaximumHeight(line * 4 + 12);
    connect(aliases, &QPlainTextEdit::textChanged, this, [this, aliases] {
        _form._barcodeAliasesCtrl = utf8(aliases->toPlainText());
        _sync();
    });
    barcodes->addWidget(_labelled(QStringLiteral("Additional barcodes (one per line)"), aliases,
                                  QStringLiteral("Same product and size only. Remove a line to "
                                                 "delete an alias.")));
    auto* aliasCamera = new QPushButton(QStringLiteral("Add additional barcode by camera"));
    aliasCamera->setObjectName(QStringLiteral("aliasCamera"));
    aliasCamera->setFlat(true);
    barcodes->addWidget(aliasCamera, 0, Qt::AlignLeft);
    // Both buttons lead to the same message. The casts give the list one element type, as the
    // pointers are of two different classes.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(camera), static_cast<QAbstractButton*>(aliasCamera)}) {
        connect(button, &QAbstractButton::clicked, this, [this] { _showMessage(kCameraMessage); });
    }
    layout->addWidget(_barcodeBlock);
    _barcodeNotice = retailNote(
        QStringLiteral("Barcode not needed\nSaving this kitchen or loose item will remove its "
                       "barcode. Barcodes are used only for stock items."),
        QStringLiteral("barcodeNotNeeded"));
    layout->addWidget(_barcodeNotice);

    // 10. Product type, its hint and the unit.
    _typeSection = new QWidget;
    _typeSection->setObjectName(QStringLiteral("productTypeSection"));
    auto* type = new QVBoxLayout(_typeSection);
    type->setContentsMargins(0, 0, 0, 0);
    type->addWidget(sectionLabel(QStringLiteral("Product type")));
    _packChip = new QPushButton(QStringLiteral("Count / Pack Item"));
    _packChip->setObjectName(QStringLiteral("packChip"));
    _looseChip = new QPushButton(QStringLiteral("Loose Deduction Item"));
    _looseChip->setObjectName(QStringLiteral("looseChip"));
    for (QPushButton* chip : {_packChip, _looseChip}) {
        chip->setCheckable(true);
        setRole(chip, "tab");
        // The two chips are not in an exclusive button group. A click toggles just the clicked
        // one, and _sync then sets both from the stock mode, so clicking the checked chip does not
        // leave the pair without a mark.
        connect(chip, &QPushButton::clicked, this, [this, chip] {
            _form.chooseLoose(chip == _looseChip);
            _sync();
        });
    }
    type->addWidget(row({_packChip, _looseChip}));
    _typeHint = helpLabel({});
    _typeHint->setObjectName(QStringLiteral("productTypeHint"));
    type->addWidget(_typeHint);
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("productUnit"));
    for (const std::string& unit : ProductForm::unitChoices()) {
        _unit->addItem(qtext(unit));
    }
    // A stored unit outside the list (from an import) is shown as it is and
    // kept until another is chosen.
    if (_unit->findText(qtext(_form.unit())) < 0) {
        _unit->addItem(qtext(_form.unit()));
    }
    // Has to follow the lines above: a box that is not editable can select only an entry it
    // already has.
    _unit->setCurrentText(qtext(_form.unit()));
    connect(_unit, &QComboBox::textActivated, this, [this](const QString& unit) {
        _form.setUnit(utf8(unit));
        _sync();
    });
    type->addWidget(_labelled(QStringLiteral("Unit"), _unit,
                              QStringLiteral("pcs/packet = count stock, ml/kg/gram = measured "
                                             "stock.")));
    layout->addWidget(_typeSection);

    // 11-12. Price and tax.
    layout->addWidget(
        _labelled(QStringLiteral("Selling price"),
                  _field(QStringLiteral("productSalePrice"), &ProductForm::_salePriceCtrl)));
    layout->addWidget(sectionLabel(QStringLiteral("Tax setup")));
    QLineEdit* hsn = _field(QStringLiteral("productHsn"), &ProductForm::_hsnCtrl);
    connect(hsn, &QLineEdit::textEdited, this, [hsn](const QString& text) {
        if (text != text.toUpper()) {
            // setText moves the cursor to the end, so the position is saved and put back, and
            // typing in the middle of a code carries on there. setText does not raise textEdited,
            // so the handler does not call itself.
            const int at = hsn->cursorPosition();
            hsn->setText(text.toUpper());
            hsn->setCursorPosition(at);
        }
    });
    layout->addWidget(_labelled(QStringLiteral("HSN / SAC code"), hsn));
    _taxCategory = new QComboBox;
    _taxCategory->setObjectName(QStringLiteral("productTaxCategory"));
    _taxCategory->addItem(QStringLiteral("No Tax"), QStringLiteral("none"));
    _taxCategory->addItem(QStringLiteral("GST"), QStringLiteral("gst"));
    _taxCategory->addItem(QStringLiteral("VAT / State Tax"), QStringLiteral("vat"));
    // The form keeps a short code, held here as item data, while the entry shows a readable name:
    // "gst" is found at index 1. A code not listed gives -1, which leaves the box with nothing
    // selected.
    _taxCategory->setCurrentIndex(_taxCategory->findData(qtext(_form.taxCategory())));
    connect(_taxCategory, &QComboBox::activated, this, [this](int index) {
        _form.setTaxCategory(utf8(_taxCategory->itemData(index).toString()));
        _sync();
    });
    layout->addWidget(_labelled(QStringLiteral("Tax category"), _taxCategory));
    // Both rates sit in one widget because _sync shows them or hides them together.
    _taxRates =
        row({_labelled(QStringLiteral("Tax %"),
                       _field(QStringLiteral("productTaxRate"), &ProductForm::_taxRateCtrl)),
             _labelled(QStringLiteral("Cess %"),
                       _field(QStringLiteral("productCessRate"), &ProductForm::_cessRateCtrl))});
    layout->addWidget(_taxRates);
    _taxIncluded = new QCheckBox(QStringLiteral("Selling price includes tax"));
    _taxIncluded->setObjectName(QStringLiteral("productTaxIncluded"));
    // In _sync this value sets nothing but the box itself, which the click has already changed, so
    // no _sync follows.
    connect(_taxIncluded, &QCheckBox::clicked, this, [this](bool on) { _form.setTaxIncluded(on); });
    layout->addWidget(_taxIncluded);

    // 13. Purchase price and low stock alerts.
    _purchaseBlock = new QWidget;
    _purchaseBlock->setObjectName(QStringLiteral("purchaseBlock"));
    auto* purchase = new QVBoxLayout(_purchaseBlock);
    purchase->setContentsMargins(0, 0, 0, 0);
    purchase->addWidget(_labelled(
        QStringLiteral("Purchase price (optional)"),
        _field(QStringLiteral("productPurchasePrice"), &ProductForm::_purchasePriceCtrl)));
    purchase->addWidget(sectionLabel(QStringLiteral("Low stock alert")));
    purchase->addWidget(row(
        {_labelled(QStringLiteral("Counter min"),
                   _field(QStringLiteral("productCounterMin"), &ProductForm::_counterMinimumCtrl),
                   QStringLiteral("Blank = off")),
         _labelled(QStringLiteral("Godown min"),
                   _field(QStringLiteral("productGodownMin"), &ProductForm::_godownMinimumCtrl),
                   QStringLiteral("Blank = off"))}));
    purchase->addWidget(helpLabel(QStringLiteral(
        "Minimum stock only controls alerts. Leave blank if you do not want stock warnings for "
        "this product.")));
    layout->addWidget(_purchaseBlock);

    // 14. Stock block with the default source, or the retail note.
    _stockBlock = new QFrame;
    _stockBlock->setObjectName(QStringLiteral("stockBlock"));
    auto* stock = new QVBoxLayout(_stockBlock);
    stock->setContentsMargins(0, 0, 0, 0);
    _stockTitle = sectionLabel({});
    _stockText = helpLabel({});
    stock->addWidget(_stockTitle);
    stock->addWidget(_stockText);
    _looseSizeLabel = new QLabel;
    _looseSizeHelp = helpLabel({});
    _looseSizeRow = new QWidget;
    auto* looseSize = new QVBoxLayout(_looseSizeRow);
    looseSize->setContentsMargins(0, 0, 0, 0);
    looseSize->addWidget(_looseSizeLabel);
    looseSize->addWidget(
        _field(QStringLiteral("productLooseSize"), &ProductForm::_deductionQuantityCtrl));
    looseSize->addWidget(_looseSizeHelp);
    stock->addWidget(_looseSizeRow);
    _packSizeLabel = new QLabel;
    _packSizeHelp = helpLabel({});
    _packSizeRow = new QWidget;
    auto* packSize = new QVBoxLayout(_packSizeRow);
    packSize->setContentsMargins(0, 0, 0, 0);
    packSize->addWidget(_packSizeLabel);
    packSize->addWidget(_field(QStringLiteral("productPackSize"), &ProductForm::_packSizeCtrl));
    packSize->addWidget(_packSizeHelp);
    stock->addWidget(_packSizeRow);
    _countNote = retailNote(QStringLiteral("For count stock, add purchases in pieces/packets and "
                                           "billing will deduct the same quantity directly."),
                            QStringLiteral("countStockNote"));
    stock->addWidget(_countNote);
    _sourceSelector = new QWidget;
    _sourceSelector->setObjectName(QStringLiteral("defaultSourceSelector"));
    auto* source = new QVBoxLayout(_sourceSelector);
    source->setContentsMargins(0, 0, 0, 0);
    source->addWidget(sectionLabel(QStringLiteral("Default source pack")));
    _sourceLine = new QLabel;
    _sourceLine->setObjectName(QStringLiteral("defaultSourceLine"));
    _sourceLine->setWordWrap(true);
    source->addWidget(_sourceLine);
    _sourceButton = new QPushButton;
    _sourceButton->setObjectName(QStringLiteral("chooseSource"));
    connect(_sourceButton, &QPushButton::clicked, this, &ProductDialog::_pickSource);
    _sourceClear = new QPushButton(QStringLiteral("✕"));
    _sourceClear->setObjectName(QStringLiteral("clearSource"));
    _sourceClear->setToolTip(QStringLiteral("Ask while billing"));
    connect(_sourceClear, &QPushButton::clicked, this, [this] {
        // An empty id means that there is no default source; the tooltip tells what happens then.
        _form.setStockSource({});
        _sync();
    });
    auto* sourceButtons = new QWidget;
    auto* sourceButtonsLayout = new QHBoxLayout(sourceButtons);
    sourceButtonsLayout->setContentsMargins(0, 0, 0, 0);
    sourceButtonsLayout->addWidget(_sourceButton);
    sourceButtonsLayout->addWidget(_sourceClear);
    sourceButtonsLayout->addStretch(1);
    source->addWidget(sourceButtons);
    _noSourceLine =
        new QLabel(QStringLiteral("Create a measured pack product first, then select it here."));
    _noSourceLine->setObjectName(QStringLiteral("noSourcePacks"));
    _noSourceLine->setWordWrap(true);
    {
        // Changes one colour in a copy of the label's palette and leaves the rest as inherited.
        // The theme is read once, while the dialog is built.
        QPalette palette = _noSourceLine->palette();
        palette.setColor(QPalette::WindowText, currentTheme().error);
        _noSourceLine->setPalette(palette);
    }
    source->addWidget(_noSourceLine);
    stock->addWidget(_sourceSelector);
    layout->addWidget(_stockBlock);
    _retailNote = retailNote(QStringLiteral("Clothing and similar store preset uses simple piece "
                                            "stock. Unit is fixed to pcs and loose/pack settings "
                                            "are hidden."),
                             QStringLiteral("retailStockNote"));
    layout->addWidget(_retailNote);

    // 15. Token.
    _token = new QCheckBox(QStringLiteral("Print in Token"));
    _token->setObjectName(QStringLiteral("productToken"));
    connect(_token, &QCheckBox::clicked, this, [this](bool on) { _form.setTokenEnabled(on); });
    layout->addWidget(_token);
    layout->addWidget(
        helpLabel(QStringLiteral("Include this item when Token is selected from billing.")));
    layout->addStretch(1);

    // 16. Actions.
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("productCancel"));
    QPushButton* saveButton =
        buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("productSave"));
    setRole(saveButton, "primary");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button is connected to save, and the box's accepted signal is left alone. Bound straight
    // to accept, it would close the dialog even when the form refuses the entries.
    connect(saveButton, &QPushButton::clicked, this, &ProductDialog::save);
    outer->addWidget(buttons);
    resize(560, 760);
    // The first run that may touch every widget, as all of them exist from here on. It hides the
    // blocks that do not apply to the opened product.
    _sync();
    // Escape, pressed by habit, asks before it drops what was entered;
    // Cancel closes as it says.
    _opened = _form.entries();
    bindBackKey(this, cancel, [this] { return hasChanges(); });
}

// Ties one text member of the form to a new line edit. The starting text goes in before the
// connection, so it does not run _sync on a half-built dialog. textChanged is used so that text
// set from code, such as a category picked from the menu, reaches the form too. The pair is
// remembered in _fields, where save looks up the widget for a refused member.
QLineEdit* ProductDialog::_field(const QString& objectName, std::string ProductForm::*member) {
    auto* edit = new QLineEdit(qtext(_form.*member));
    edit->setObjectName(objectName);
    _fields.emplace_back(member, edit);
    connect(edit, &QLineEdit::textChanged, this, [this, member](const QString& text) {
        _form.*member = utf8(text);
        _sync();
    });
    return edit;
}

// Stacks the label, the field and, when given, a help line. The returned host owns them, so hiding
// it hides them all.
QWidget* ProductDialog::_labelled(const QString& label, QWidget* field, const QString& help) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(label));
    layout->addWidget(field);
    if (!help.isEmpty()) {
        layout->addWidget(helpLabel(help));
    }
    return host;
}

// Replaces the rows as a whole, because each remove button carries the index its ingredient had
// when the row was built.
void ProductDialog::_buildRecipeRows() {
    // Later, not now: a row's remove button may be the sender.
    while (QLayoutItem* item = _recipeRows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now; otherwise it could
            // still show beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item over to the caller. Deleting it does not delete the widget
        // it held.
        delete item;
    }
    const auto& components = _form.recipeComponents();
    for (std::size_t i = 0; i < components.size(); ++i) {
        auto* rowHost = new QWidget;
        rowHost->setObjectName(QStringLiteral("recipeRow"));
        auto* rowLayout = new QHBoxLayout(rowHost);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* text =
            new QLabel(qtext(_form.recipeComponentTitle(components[i])) + QStringLiteral("\n") +
                       qtext(ProductForm::recipeComponentSubtitle(components[i])));
        rowLayout->addWidget(text, 1);
        auto* remove = new QToolButton;
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Remove ingredient"));
        // The index stays right because a removal changes the list and _sync then rebuilds the
        // rows. Removing row 0 of three leaves two rows, built anew with indexes 0 and 1.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            _form.removeRecipeComponent(i);
            _sync();
        });
        rowLayout->addWidget(remove);
        _recipeRows->addWidget(rowHost);
    }
}

// Opens the ingredient dialog and returns at once. The ingredient form is given the ids already in
// the recipe and the id of the product being edited. The waiting is done by _takeIngredient,
// detached so that it goes on after this slot has ended.
void ProductDialog::_addIngredient() {
    std::vector<std::string> ids;
    for (const auto& component : _form.recipeComponents()) {
        ids.push_back(component.sourceProductId);
    }
    auto* dialog = new RecipeComponentDialog(
        RecipeComponentForm(_form.products(), _form.editedProductId(), ids), _showMessage, this);
    QPointer<ProductDialog> self(this);
    auto choosing = runModalDialog<RecipeComponentDialog, BillingRecipeComponent>(dialog);
    auto taking = _takeIngredient(self, std::move(choosing));
    detach(std::move(taking));
}

QCoro::Task<void> ProductDialog::_takeIngredient(
    QPointer<ProductDialog> self, QCoro::Task<std::optional<BillingRecipeComponent>> choosing) {
    // Empty when the ingredient dialog was cancelled; the recipe then stays as it was.
    const std::optional<BillingRecipeComponent> chosen = co_await choosing;
    // The form may have closed while the ingredient dialog was open.
    if (self && chosen) {
        self->_form.addRecipeComponent(*chosen);
        self->_sync();
    }
}

// Asks the form for the candidates at the moment of the click. With none there is nothing to pick,
// and _sync disables the button for that case as well.
void ProductDialog::_pickSource() {
    const auto candidates = _form.sourceCandidates();
    if (candidates.empty()) {
        return;
    }
    const auto selected = _form.selectedSource();
    // The current source, if there is one, is passed by id so that the picker can mark it; an
    // empty id marks none.
    auto* picker =
        new SourcePickerDialog(candidates, selected ? selected->id : std::string(), this);
    QPointer<ProductDialog> self(this);
    auto choosing = runModalDialog<SourcePickerDialog, std::string>(picker);
    auto taking = _takeSource(self, std::move(choosing));
    detach(std::move(taking));
}

// Keeps the present source when the picker was cancelled or gave an empty id. Removing the source
// is left to the clear button, so an empty answer is not taken as a wish to do that.
QCoro::Task<void> ProductDialog::_takeSource(QPointer<ProductDialog> self,
                                             QCoro::Task<std::optional<std::string>> choosing) {
    const std::optional<std::string> chosen = co_await choosing;
    // The form may have closed while the picker was open.
    if (self && chosen && !chosen->empty()) {
        self->_form.setStockSource(*chosen);
        self->_sync();
    }
}

// Carries the form's state to the widgets, in that direction only, and runs after nearly every
// entry. Setting a check mark or a text here raises none of the signals the handlers listen to, so
// it does not call itself. It writes to no text field, which leaves the cursor and half-typed
// entries alone.
void ProductDialog::_sync() {
    _sellable->setChecked(_form.isSellable());
    _purchasable->setChecked(_form.isPurchasable());
    _recipeBlock->setVisible(_form.recipeBlockShown());
    // Rows are rebuilt only when the ingredients differ from those last shown. Without this test
    // each keystroke in any field would throw the rows away and make them again.
    if (_form.recipeComponents() != _shownRecipe) {
        _shownRecipe = _form.recipeComponents();
        _buildRecipeRows();
    }
    _kotBlock->setVisible(_form.kotSwitchShown());
    _kot->setChecked(_form.kotEnabled());
    _kotTypeRow->setVisible(_form.kotEnabled());
    _barcodeBlock->setVisible(_form._formAcceptsBarcode());
    _barcodeNotice->setVisible(_form.barcodeNotNeededShown());
    _typeSection->setVisible(_form.productTypeSectionShown());
    // Both chips follow the one stock mode, so at most one of them is checked.
    _packChip->setChecked(_form.stockMode() == "pack");
    _looseChip->setChecked(_form.stockMode() == "loose");
    _typeHint->setText(qtext(ProductFormTexts::typeHint(_form.isLoose(), _form.unit())));
    _taxRates->setVisible(_form.taxFieldsShown());
    _taxIncluded->setVisible(_form.taxFieldsShown());
    _taxIncluded->setChecked(_form.taxIncluded());
    _purchaseBlock->setVisible(_form.purchaseBlockShown());
    _stockBlock->setVisible(_form.stockBlockShown());
    // The kind selects at most one of the loose, measured and count parts below. Both size labels
    // are filled for the same kind, which does no harm as only the row that belongs to it is
    // visible.
    const ProductStockBlockKind kind = _form.stockBlockKind();
    _stockTitle->setText(qtext(ProductFormTexts::stockBlockTitle(kind)));
    _stockText->setText(qtext(ProductFormTexts::stockBlockText(kind)));
    _looseSizeRow->setVisible(kind == ProductStockBlockKind::loose);
    _sourceSelector->setVisible(kind == ProductStockBlockKind::loose);
    _packSizeRow->setVisible(kind == ProductStockBlockKind::measured);
    _countNote->setVisible(kind == ProductStockBlockKind::count);
    _looseSizeLabel->setText(qtext(ProductFormTexts::sizeLabel(kind, _form.unit())));
    _looseSizeHelp->setText(qtext(ProductFormTexts::sizeHelp(kind, _form.unit())));
    _packSizeLabel->setText(qtext(ProductFormTexts::sizeLabel(kind, _form.unit())));
    _packSizeHelp->setText(qtext(ProductFormTexts::sizeHelp(kind, _form.unit())));
    if (kind == ProductStockBlockKind::loose) {
        // The candidates follow only the unit: not worked out again per keystroke.
        if (!_candidatesUnit || *_candidatesUnit != _form.unit()) {
            _candidatesUnit = _form.unit();
            _candidates = _form.sourceCandidates();
        }
        const bool hasCandidates = !_candidates.empty();
        std::shared_ptr<const BillingProduct> selected;
        // The source counts as selected only if it is among the candidates for the current unit.
        // Otherwise the line and the button read as with no source, and the clear button is
        // hidden. The test for an empty id keeps "no source" from matching a candidate.
        for (const auto& candidate : _candidates) {
            if (!_form.stockSourceProductId().empty() &&
                candidate->id == _form.stockSourceProductId()) {
                selected = candidate;
            }
        }
        _sourceLine->setText(qtext(ProductFormTexts::sourceLine(selected.get())));
        _sourceButton->setText(
            qtext(ProductFormTexts::sourceButton(hasCandidates, selected != nullptr)));
        _sourceButton->setEnabled(hasCandidates);
        _sourceClear->setVisible(selected != nullptr);
        _noSourceLine->setVisible(!hasCandidates);
    }
    _retailNote->setVisible(_form.retailNoteShown());
    _token->setChecked(_form.tokenEnabled());
}

// The form checks its entries and builds the product. On a refusal it names the member concerned,
// and the dialog stays open with everything that was typed.
void ProductDialog::save() {
    ProductFormSaveResult result = _form._save(_newId);
    if (!result.ok()) {
        QWidget* field = nullptr;
        // Pointers to members are compared to find the line edit that _field made for the refused
        // value. With no match, field stays null.
        for (const auto& [member, edit] : _fields) {
            if (member == result.field) {
                field = edit;
            }
        }
        // The refusal belongs at its field. When it could not be shown there, the general message
        // takes over, so that the user learns the reason either way.
        if (!showFieldRefusal(field, qtext(result.message))) {
            _showMessage(result.message);
        }
        return;
    }
    // Stored before accept, because ask reads the result as soon as the dialog has finished.
    _result = std::move(result.product);
    accept();
}

// Shows the dialog and waits without blocking. The answer is the saved product, or empty when the
// dialog was cancelled or destroyed. The arguments are taken by value and moved into the dialog,
// so the caller's objects need not outlive the call.
QCoro::Task<std::optional<BillingProduct>> ProductDialog::ask(
    QWidget* parent, ProductDialogRequest request,
    std::function<void(const std::string&)> showMessage, std::function<std::string()> newId) {
    QPointer<ProductDialog> dialog =
        new ProductDialog(std::move(request), std::move(showMessage), std::move(newId), parent);
    // The dialog must outlast its closing, since its result is read afterwards; it is deleted by
    // hand below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    showInWindow(dialog);
    const std::optional<int> code = co_await dialogFinished(dialog.data());
    std::optional<BillingProduct> result;
    // The parent may have been destroyed during the wait and have taken the dialog with it. The
    // QPointer is then null, and there is nothing to read or to delete.
    if (dialog) {
        if (code && *code == QDialog::Accepted) {
            result = dialog->result();
        }
        // Deferred, because this code may be running from within the dialog's own finishing
        // signal.
        dialog->deleteLater();
    }
    co_return result;
}

}  // namespace lumbrisk
