/*
 * Shows the price list as a searchable list of products and passes each user action to an
 * ItemManagerController, which holds the data. The screen gives the controller ports for the
 * product dialog, the import picker and file sharing, so that the controller can ask the user
 * without knowing this widget. Control runs in a circle: a button or the search field calls the
 * controller, the controller emits changed, and _rebuild() redraws the boxes and rows from the
 * controller's state. The actions are coroutines started with detach, so a click returns before
 * its work is finished.
 */
#include "tokens/views/item_manager_screen.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleValidator>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

// Shows the dialog and suspends until it closes, without a nested event loop. The texts are taken
// by value because they must live on in the coroutine while it waits. The price comes back as
// typed: nothing here checks that it is a number or that the name is filled in.
QCoro::Task<std::optional<std::pair<QString, QString>>> showProductDialog(QWidget* context,
                                                                          QString title,
                                                                          QString name,
                                                                          QString priceText) {
    auto* dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("productDialog"));
    // The dialog deletes itself when it closes, so its fields must not be read after the co_await.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    auto* nameLabel = new QLabel(QStringLiteral("Product Name"));
    auto* nameField = new QLineEdit(name);
    nameField->setObjectName(QStringLiteral("productNameInput"));
    auto* priceLabel = new QLabel(QStringLiteral("Price (Rs)"));
    auto* priceField = new QLineEdit(priceText);
    priceField->setObjectName(QStringLiteral("productPriceInput"));
    priceField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("confirmButton"));
    setRole(save, "primary");
    // Enter in a field saves what was typed; it must never close as Cancel.
    cancel->setAutoDefault(false);
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addWidget(heading);
    layout->addWidget(nameLabel);
    layout->addWidget(nameField);
    layout->addWidget(priceLabel);
    layout->addWidget(priceField);
    layout->addLayout(buttons);
    // Lives in the coroutine's own frame, so the reference held by the Save handler stays valid
    // while the coroutine is suspended.
    std::optional<std::pair<QString, QString>> answer;
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, [&answer, dialog, nameField, priceField] {
        // Both texts are copied out before accept() closes the dialog and the fields go with it.
        answer.emplace(nameField->text(), priceField->text());
        dialog->accept();
    });
    // Escape, pressed by habit, asks before it drops what was typed; Cancel
    // closes as it says.
    bindBackKey(dialog, cancel, [nameField, priceField, name, priceText] {
        // Compares with the texts the dialog opened with, so an edit that was typed and then
        // undone does not count as a change.
        return nameField->text() != name || priceField->text() != priceText;
    });
    showInWindow(dialog);
    focusSoon(nameField);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // An empty result also differs from Accepted, so a dialog that ends without a result code
    // counts as cancelled.
    if (result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    co_return answer;
}

ItemManagerScreen::ItemManagerScreen(InventoryService& inventory,
                                     const TokenModeEnvironment& environment, QWidget* parent)
    : TokenPage(QStringLiteral("itemManagerScreen"), QStringLiteral("Manage Products"),
                QStringLiteral("Back"), parent),
      _ui(std::make_shared<WidgetTokenUi>(this)) {
    // The ports hold a guarded pointer. Should one be called after the screen is gone, it passes
    // on null and not a dangling address.
    QPointer<ItemManagerScreen> self(this);
    ItemManagerPorts ports;
    ports.editProduct = [self](QString title, QString name, QString price) {
        return showProductDialog(self, std::move(title), std::move(name), std::move(price));
    };
    // Copied because environment is only a reference, while the lambda is kept by the controller
    // after this constructor returns. The same goes for shareFile below.
    auto pick = environment.pickImportFile;
    // A picker supplied by the environment wins; without one, the standard JSON file picker opens.
    ports.pickImportFile = [self, pick] { return pick ? pick(self) : pickJsonFile(self); };
    auto share = environment.shareFile;
    ports.shareFile = [self, share](std::filesystem::path file, QString text) {
        return share ? share(self, std::move(file), std::move(text))
                     : shareFileBySaving(self, std::move(file), std::move(text));
    };
    // Needs the finished ports, since they are moved in here and the local object is not to be
    // used afterwards.
    _controller = new ItemManagerController(inventory, std::move(ports), _ui, this);
    titleLabel()->setTextFormat(Qt::PlainText);

    auto* deleteAll = addAction(QStringLiteral("deleteAllProducts"),
                                QStringLiteral("Delete All Products"), QStringLiteral("\u2715"));
    auto* add =
        addAction(QStringLiteral("addProduct"), QStringLiteral("Add Product"), QStringLiteral("+"));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    // Where an unreadable price list was kept: it stays named while the
    // screen is open, so the owner can read the file name at leisure.
    QVBoxLayout* keptLayout = nullptr;
    _keptBox = makeTokenCard(QStringLiteral("keptPriceListBox"), &keptLayout);
    setRole(_keptBox, "boardFilledTile");
    _keptBox->setProperty("accent", QStringLiteral("orange"));
    _keptText = new QLabel;
    _keptText->setObjectName(QStringLiteral("keptPriceListText"));
    // The message is shown letter for letter, so characters such as "<" in a file name are not
    // read as markup.
    _keptText->setTextFormat(Qt::PlainText);
    _keptText->setWordWrap(true);
    _keptText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keptLayout->addWidget(_keptText);
    layout->addWidget(_keptBox);
    QVBoxLayout* recoveryLayout = nullptr;
    // The 24 hours are only wording on this card. Whether it shows is decided in _rebuild() by the
    // controller's recoverable().
    auto* recovery = makeTokenCard(QStringLiteral("recoveryBox"), &recoveryLayout);
    setRole(recovery, "boardFilledTile");
    recovery->setProperty("accent", QStringLiteral("orange"));
    auto* recoveryText =
        new QLabel(QStringLiteral("Products deleted. You can recover them for 24 hours."));
    recoveryText->setWordWrap(true);
    recoveryText->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* recover = new QPushButton(glyphIcon(QStringLiteral("\u21BA")), QStringLiteral("Recover"));
    recover->setObjectName(QStringLiteral("recoverProducts"));
    recover->setFlat(true);
    auto* recoveryRow = new QHBoxLayout;
    recoveryRow->addWidget(recoveryText, 1);
    recoveryRow->addWidget(recover);
    recoveryLayout->addLayout(recoveryRow);
    // These three members are set before the event filter is installed, because eventFilter() uses
    // them when the box is resized.
    _recoveryBox = recovery;
    _recoveryRow = recoveryRow;
    _recoverButton = recover;
    recovery->installEventFilter(this);
    layout->addWidget(recovery);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("productSearch"));
    _search->setPlaceholderText(QStringLiteral("Search"));
    _search->addAction(glyphIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    layout->addWidget(_search);
    auto* fileRow = new QHBoxLayout;
    auto* importButton =
        new QPushButton(glyphIcon(QStringLiteral("\u2193")), QStringLiteral("Import"));
    importButton->setObjectName(QStringLiteral("importProducts"));
    auto* exportButton = new QPushButton(QStringLiteral("Export"));
    exportButton->setObjectName(QStringLiteral("exportProducts"));
    setRole(exportButton, "primary");
    setTextColourGlyph(exportButton, QStringLiteral("\u2191"));
    fileRow->addWidget(importButton, 1);
    fileRow->addWidget(exportButton, 1);
    layout->addLayout(fileRow);
    _none = new QLabel(QStringLiteral("No products found"));
    _none->setObjectName(QStringLiteral("noProducts"));
    _none->setAlignment(Qt::AlignCenter);
    layout->addWidget(_none);
    // A search keystroke keeps the rows of the products still shown.
    _rows = new KeyedRows<std::pair<std::string, QString>>(
        [this](const std::pair<std::string, QString>& product) { return _productRow(product); });
    layout->addWidget(_rows);
    layout->addStretch(1);
    body()->addWidget(makeTokenScroll(column, 980, QMargins(16, 16, 16, 16)), 1);

    connect(_controller, &ItemManagerController::changed, this, &ItemManagerScreen::_rebuild);
    // Clearing a field that holds text fires textChanged, so the controller also receives the
    // empty search text through the connection below.
    connect(_controller, &ItemManagerController::searchReset, _search, &QLineEdit::clear);
    connect(_search, &QLineEdit::textChanged, _controller, &ItemManagerController::setSearchText);
    connect(deleteAll, &QToolButton::clicked, this,
            [this] { detach(_controller->_deleteAllInventory()); });
    // Called without a name to add a product. The edit button of a row calls the same method with
    // the name of its product.
    connect(add, &QToolButton::clicked, this, [this] { detach(_controller->_addOrEdit()); });
    connect(recover, &QPushButton::clicked, this,
            [this] { detach(_controller->_recoverInventory()); });
    connect(importButton, &QPushButton::clicked, this,
            [this] { detach(_controller->_importInventory()); });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { detach(_controller->_exportInventory()); });
    // Draws the controller's present state first, so the boxes have their right visibility before
    // loading starts.
    _rebuild();
    // Started after the connections are made, so that a changed signal sent during loading already
    // reaches _rebuild().
    detach(_controller->_loadInventory());
}

bool ItemManagerScreen::eventFilter(QObject* watched, QEvent* event) {
    // Text and button side by side from 330 units of inner width; below,
    // the button goes under the text at the right.
    if (watched == _recoveryBox && event->type() == QEvent::Resize) {
        // An inner width of 330 still gives one row, while 329 puts the button underneath.
        const bool wide = _recoveryBox->contentsRect().width() >= 330;
        _recoveryRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // The alignment has to be reset in the wide case too, or the AlignRight from an earlier
        // narrow layout would stay on the button.
        _recoveryRow->setAlignment(_recoverButton, wide ? Qt::Alignment() : Qt::AlignRight);
    }
    // The resize is only observed here: the base class decides whether the event goes on to the
    // box.
    return TokenPage::eventFilter(watched, event);
}

// Redraws everything that depends on the controller. It runs on each changed signal and keeps no
// data of its own, so calling it again without a change is harmless to the content.
void ItemManagerScreen::_rebuild() {
    _keptText->setText(_controller->keptText());
    _keptBox->setVisible(!_controller->keptText().isEmpty());
    _recoveryBox->setVisible(_controller->recoverable());
    const std::vector<std::string> names = _controller->_allNames();
    // The window's own focus widget too: a question may still be up.
    QWidget* focused = QApplication::focusWidget();
    // Has to be worked out before setItems(), which can remove the focused row and so lose the
    // answer.
    const bool keysInRows =
        (focused && _rows->isAncestorOf(focused)) ||
        (window()->focusWidget() && _rows->isAncestorOf(window()->focusWidget()));
    _none->setVisible(names.empty());
    std::vector<KeyedRows<std::pair<std::string, QString>>::Item> rows;
    rows.reserve(names.size());
    for (const std::string& name : names) {
        // The name serves as the key, and the value carries the name with its formatted price. A
        // product that stays in the list is matched by name, whatever its new position.
        rows.push_back(
            {name, {name, ItemManagerController::priceLabel(_controller->_effectivePrice(name))}});
    }
    _rows->setItems(std::move(rows));
    // The focus moves only if it was in the rows and no row is left. A user typing in another
    // field is not interrupted.
    if (keysInRows && names.empty()) {
        // The last product went with the keys on its row: they go to the
        // search above the list, not round to the back arrow.
        _search->setFocus(Qt::OtherFocusReason);
    }
}

// Builds the widget of one product for KeyedRows, with name and price on the left and the edit and
// delete buttons on the right.
QWidget* ItemManagerScreen::_productRow(const std::pair<std::string, QString>& product) {
    const std::string& name = product.first;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("productRow"));
    auto* rowLayout = new QHBoxLayout(row);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(qtext(name));
    title->setObjectName(QStringLiteral("productName"));
    // A product name is free text, so it is shown as typed even if it looks like HTML.
    title->setTextFormat(Qt::PlainText);
    auto* price = new QLabel(product.second);
    price->setObjectName(QStringLiteral("productPrice"));
    setRole(price, "muted");
    texts->addWidget(title);
    texts->addWidget(price);
    auto* edit = new QToolButton;
    edit->setObjectName(QStringLiteral("editProduct"));
    edit->setToolTip(QStringLiteral("Edit"));
    edit->setIcon(glyphIcon(QStringLiteral("\u270E")));
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("deleteProduct"));
    remove->setToolTip(QStringLiteral("Delete product"));
    remove->setIcon(glyphIcon(QStringLiteral("\u2715")));
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(edit);
    rowLayout->addWidget(remove);
    // The lambdas capture a copy of the name, although name is a reference here, because the
    // buttons outlive this call. Using the name and not a row number keeps them on the right
    // product when the list shifts.
    connect(edit, &QToolButton::clicked, this,
            [this, name] { detach(_controller->_addOrEdit(name)); });
    connect(remove, &QToolButton::clicked, this,
            [this, name] { detach(_controller->_deleteProduct(name)); });
    return row;
}

}  // namespace lumbrisk
