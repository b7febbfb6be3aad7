/*
 * Provides the entry fields for one token line: product name with a suggestion list, quantity and
 * price. It keeps no state beyond what its widgets show: edits, clicks and picks leave as signals,
 * and the owner writes the resulting values back through the setters. The setters leave a widget
 * alone when its content already matches, so that writing back during typing does not disturb the
 * user. Key presses in the product field are filtered to steer the list without moving the focus.
 */
#include "tokens/views/token_line_fields.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/widgets/focus_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

TokenLineFields::TokenLineFields(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tokenLineFields"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* productLabel = new QLabel(QStringLiteral("Product Name"));
    setRole(productLabel, "fieldLabel");
    _product = new QLineEdit;
    _product->setObjectName(QStringLiteral("productNameField"));
    _product->setPlaceholderText(QStringLiteral("Product Name"));
    markFirstField(_product);
    // Arrow keys go to the focused line edit, not to the list, so they have to be caught here.
    _product->installEventFilter(this);
    _suggestions = new QListWidget;
    _suggestions->setObjectName(QStringLiteral("productSuggestions"));
    _suggestions->setMaximumHeight(180);
    _suggestions->hide();

    auto* quantityRow = new QHBoxLayout;
    _decrease = new QToolButton;
    _decrease->setObjectName(QStringLiteral("decreaseQuantity"));
    _decrease->setText(QStringLiteral("\u2212"));
    _decrease->setToolTip(QStringLiteral("Decrease quantity"));
    _quantity = new QLabel;
    _quantity->setObjectName(QStringLiteral("quantityLabel"));
    _quantity->setAlignment(Qt::AlignCenter);
    _increase = new QToolButton;
    _increase->setObjectName(QStringLiteral("increaseQuantity"));
    _increase->setText(QStringLiteral("+"));
    _increase->setToolTip(QStringLiteral("Increase quantity"));
    quantityRow->addWidget(_decrease);
    quantityRow->addWidget(_quantity, 1);
    quantityRow->addWidget(_increase);

    auto* priceLabel = new QLabel(QStringLiteral("Price (Rs)"));
    setRole(priceLabel, "fieldLabel");
    _price = new QLineEdit;
    _price->setObjectName(QStringLiteral("priceField"));
    _price->setPlaceholderText(QStringLiteral("Price (Rs)"));
    // Only a hint for on-screen keyboards; it does not restrict the text, which reaches the owner
    // as typed.
    _price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    layout->addWidget(productLabel);
    layout->addWidget(_product);
    layout->addWidget(_suggestions);
    layout->addLayout(quantityRow);
    layout->addWidget(priceLabel);
    layout->addWidget(_price);
    // Gives the label a text before the owner first sets a quantity; no signal is sent.
    setQuantity(1);

    // textEdited reports typing only, unlike textChanged, so values set by the setters do not come
    // back as edits.
    connect(_product, &QLineEdit::textEdited, this, &TokenLineFields::productEdited);
    connect(_price, &QLineEdit::textEdited, this, &TokenLineFields::priceEdited);
    connect(_decrease, &QToolButton::clicked, this, &TokenLineFields::decreaseClicked);
    connect(_increase, &QToolButton::clicked, this, &TokenLineFields::increaseClicked);
    connect(_suggestions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit suggestionPicked(item->text()); });
    connect(_product, &QLineEdit::returnPressed, this, [this] {
        // Enter takes the highlighted suggestion, the first one by default.
        if (QListWidgetItem* item = _suggestions->currentItem();
            item && _suggestions->isVisible()) {
            emit suggestionPicked(item->text());
        }
    });
}

// Returning true swallows the key once the highlight has moved. At either end the key passes on:
// with three names and row 2 highlighted, Down changes nothing here and goes to the field.
bool TokenLineFields::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down move the highlight of the suggestions while typing.
    if (watched == _product && event->type() == QEvent::KeyPress && _suggestions->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = _suggestions->currentRow();
        if (key == Qt::Key_Down && row + 1 < _suggestions->count()) {
            _suggestions->setCurrentRow(row + 1);
            return true;
        }
        if (key == Qt::Key_Up && row > 0) {
            _suggestions->setCurrentRow(row - 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// QLineEdit::setText moves the cursor to the end, so setting equal text would throw it there while
// the user types in the middle of a name.
void TokenLineFields::setProductText(const QString& text) {
    if (_product->text() != text) {
        _product->setText(text);
    }
}

// Same guard as for the product. A price that really differs, for example after a change of
// quantity, is written with the cursor behind its last character.
void TokenLineFields::setPriceText(const QString& text) {
    if (_price->text() != text) {
        _price->setText(text);
        _price->setCursorPosition(text.size());
    }
}

void TokenLineFields::setQuantity(std::int64_t quantity) {
    _quantity->setText(QStringLiteral("Qty: <b>%1</b>").arg(quantity));
}

// Refills the list only when the names differ, because a refill puts the highlight back on the
// first one. An unchanged list keeps the row chosen with the arrow keys.
void TokenLineFields::setSuggestions(const QStringList& names) {
    QStringList current;
    for (int i = 0; i < _suggestions->count(); ++i) {
        current.append(_suggestions->item(i)->text());
    }
    if (current != names) {
        _suggestions->clear();
        _suggestions->addItems(names);
        if (!names.isEmpty()) {
            _suggestions->setCurrentRow(0);
        }
    }
    // A name just picked needs no list under it.
    const bool picked = names.size() == 1 && names.front() == _product->text();
    _suggestions->setVisible(!names.isEmpty() && !picked);
}

}  // namespace lumbrisk
