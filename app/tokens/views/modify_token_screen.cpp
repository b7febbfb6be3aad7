/*
 * Shows an issued token and collects further products for it in _pending, handing them over in one
 * batch on save. The entry line is kept in _quantity, _unitPrice and _pickedName beside the text
 * fields: a picked product or a typed total sets the unit price, and a change of quantity works
 * the total out again from it. _addPendingItem() turns that state into a line and resets it. Code
 * that changes the quantity, the product or _pending calls _sync() afterwards, which redraws the
 * suggestions, the rows and the totals.
 */
#include "tokens/views/modify_token_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "async/detach.h"
#include "rules/fuzzy_search.h"
#include "tokens/core/token_figures.h"
#include "tokens/views/token_line_fields.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// The price belongs to the whole line and is not multiplied by the quantity: two bottles at 150
// are held as 300 and shown as "x2" followed by the money text for 300.
QString itemText(const TokenItem& item) {
    return qtext(item.liquor) + QStringLiteral(" x") + QString::number(item.quantity) +
           QStringLiteral("   ") + qtext(TokenFigures::money(item.price));
}

// A cancelled line stays in the list, marked by a prefix and struck through, so the token can
// still be read in full.
QLabel* overviewLine(const TokenItem& item) {
    auto* label =
        new QLabel((item.canceled ? QStringLiteral("CANCELED - ") : QString()) + itemText(item));
    setStruck(label, item.canceled);
    return label;
}

}  // namespace

ModifyTokenScreen::ModifyTokenScreen(std::shared_ptr<TokenEntry> tokenToModify,
                                     TokenPriceList unitPrices,
                                     std::shared_ptr<std::optional<std::vector<TokenItem>>> result,
                                     QWidget* parent)
    : TokenPage(QStringLiteral("modifyTokenScreen"), QStringLiteral("Modify Token"),
                QStringLiteral("Back"), parent),
      _token(std::move(tokenToModify)),
      _prices(std::move(unitPrices)),
      _result(std::move(result)) {
    // Reads the member, since the parameter was moved into it above.
    for (const auto& [name, price] : _prices.entries()) {
        _productNames.push_back(name);
    }
    // Gives the search a list in a fixed order, whatever order entries() delivers.
    std::sort(_productNames.begin(), _productNames.end());

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);

    QVBoxLayout* overviewLayout = nullptr;
    auto* overview = makeTokenCard(QStringLiteral("tokenOverview"), &overviewLayout);
    // The label holds markup for the bold part, so the token id is escaped. Otherwise a "<" in it
    // would be read as the start of a tag.
    auto* original = new QLabel(QStringLiteral("Original Token: <b>") +
                                qtext(_token->tokenId()).toHtmlEscaped() + QStringLiteral("</b>"));
    original->setObjectName(QStringLiteral("originalToken"));
    auto* current = new QLabel(QStringLiteral("Current total: ") +
                               qtext(TokenFigures::money(_token->activeTotal())));
    current->setObjectName(QStringLiteral("currentTotal"));
    overviewLayout->addWidget(original);
    overviewLayout->addWidget(current);
    for (const TokenItem& item : _token->items()) {
        overviewLayout->addWidget(overviewLine(item));
    }
    // Earlier additions follow the original items, each batch under its own MT code.
    for (const TokenModification& modification : _token->modifications()) {
        auto* header = new QLabel(QStringLiteral("Added after save  \u2022  MT Code: ") +
                                  qtext(modification.mtCode));
        header->setStyleSheet(QStringLiteral("font-weight: 600;"));
        overviewLayout->addWidget(header);
        for (const TokenItem& item : modification.items) {
            overviewLayout->addWidget(overviewLine(item));
        }
    }
    layout->addWidget(overview);

    auto* note = new QLabel(QStringLiteral(
        "New items added here will be saved under \"Added after save\" with a new MT code."));
    note->setObjectName(QStringLiteral("modifyNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(note);

    _fields = new TokenLineFields;
    layout->addWidget(_fields);
    auto* add = new QPushButton(QStringLiteral("Add to Modification"));
    add->setObjectName(QStringLiteral("addToModification"));
    setTextColourGlyph(add, QStringLiteral("+"));
    layout->addWidget(add);

    QVBoxLayout* pendingLayout = nullptr;
    auto* pendingCard = makeTokenCard(QStringLiteral("pendingItems"), &pendingLayout);
    _pendingBox = pendingCard;
    auto* pendingTitle = new QLabel(QStringLiteral("Items to add"));
    pendingTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    pendingLayout->addWidget(pendingTitle);
    // The rows report a position in _pending, which _confirmRemovePendingItem() checks before
    // using it.
    _pendingRows =
        makePendingLineRows(QStringLiteral("pendingRow"), QStringLiteral("removePendingItem"), this,
                            [this](int index) { detach(_confirmRemovePendingItem(index)); });
    pendingLayout->addWidget(_pendingRows);
    _itemsTotal = new QLabel;
    _itemsTotal->setObjectName(QStringLiteral("itemsTotal"));
    _itemsTotal->setStyleSheet(QStringLiteral("font-weight: bold;"));
    _updatedTotal = new QLabel;
    _updatedTotal->setObjectName(QStringLiteral("updatedTotal"));
    _updatedTotal->setStyleSheet(QStringLiteral("font-weight: bold;"));
    pendingLayout->addWidget(_itemsTotal);
    pendingLayout->addWidget(_updatedTotal);
    layout->addWidget(pendingCard);
    layout->addStretch(1);

    body()->addWidget(makeTokenScroll(column, 820, QMargins(16, 16, 16, 16)), 1);
    _save = new QPushButton(QStringLiteral("Save Modification"));
    _save->setObjectName(QStringLiteral("saveModification"));
    setRole(_save, "primary");
    setTextColourGlyph(_save, QStringLiteral("\u2714"));
    // The save button sits below the scroll area, not inside it, so it stays in view however long
    // the list grows.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 16);
    bottom->addWidget(_save);
    body()->addLayout(bottom);

    // Typing a name only refreshes the suggestions. The unit price changes when a suggestion is
    // picked or a total is typed.
    connect(_fields, &TokenLineFields::productEdited, this, [this](const QString&) { _sync(); });
    connect(_fields, &TokenLineFields::suggestionPicked, this,
            &ModifyTokenScreen::_onProductSelected);
    connect(_fields, &TokenLineFields::priceEdited, this,
            &ModifyTokenScreen::_syncUnitPriceFromTotal);
    connect(_fields, &TokenLineFields::increaseClicked, this, [this] {
        // The quantity is changed first, as the total is worked out from the new value. With a
        // unit price of 150 and a new quantity of 3, the field shows the text for 450.
        _quantity = TokenLineRules::increased(_quantity);
        _setTotalPrice(_unitPrice * static_cast<double>(_quantity));
        _sync();
    });
    connect(_fields, &TokenLineFields::decreaseClicked, this, [this] {
        _quantity = TokenLineRules::decreased(_quantity);
        _setTotalPrice(_unitPrice * static_cast<double>(_quantity));
        _sync();
    });
    connect(add, &QPushButton::clicked, this, &ModifyTokenScreen::_addPendingItem);
    connect(_save, &QPushButton::clicked, this, &ModifyTokenScreen::_saveModification);
    // The products entered here come back only through "Save Modification".
    setUnsavedWork([this] {
        // A name of spaces alone does not count as unsaved work, nor does a price typed without a
        // product name.
        return !_pending.empty() || !_fields->productField()->text().trimmed().isEmpty();
    });
    _sync();
}

void ModifyTokenScreen::_setTotalPrice(double amount) {
    // The screen's own write: textEdited does not fire, the unit price stays.
    _fields->setPriceText(qtext(TokenLineRules::modifyPriceText(amount)));
}

// Takes the typed price as the total of the line and divides it back: 500 at a quantity of 2 gives
// a unit price of 250, so a later step to 3 shows 750. Text that cannot be read leaves the last
// unit price in place, and the quantity check rules out a division by zero.
void ModifyTokenScreen::_syncUnitPriceFromTotal(const QString& text) {
    const auto total = TokenLineRules::readPrice(utf8(text));
    if (total && _quantity > 0) {
        _unitPrice = *total / static_cast<double>(_quantity);
    }
}

void ModifyTokenScreen::_onProductSelected(const QString& name) {
    _fields->setProductText(name);
    // Remembered before _sync(), which offers no suggestions while the field still equals the
    // picked name.
    _pickedName = name;
    // A name missing from the price list gets the price 0, and the user can then type a total.
    _unitPrice = _prices.price(utf8(name)).value_or(0);
    _setTotalPrice(_unitPrice * static_cast<double>(_quantity));
    _sync();
}

void ModifyTokenScreen::_addPendingItem() {
    const auto line = TokenLineRules::line(
        TokenLineRules::currentName(utf8(_fields->productField()->text()), utf8(_pickedName)),
        utf8(_fields->priceField()->text()), _unitPrice, _quantity);
    // Without a valid line nothing is changed, so the user can correct what is in the fields.
    if (!line) {
        return;
    }
    _pending.push_back(*line);
    // The whole entry state is reset together with the fields. A leftover unit price or picked
    // name would otherwise carry over into the next line.
    _quantity = 1;
    _unitPrice = 0;
    _pickedName.clear();
    _fields->setProductText(QString());
    _fields->setPriceText(QString());
    _sync();
}

QCoro::Task<void> ModifyTokenScreen::_confirmRemovePendingItem(int index) {
    const QPointer<ModifyTokenScreen> self(this);
    // The index is checked before the question and again after it, because _pending can change
    // while the coroutine waits.
    if (index < 0 || index >= static_cast<int>(_pending.size())) {
        co_return;
    }
    // A copy, since a reference into _pending could dangle once the vector changes.
    const TokenItem item = _pending[static_cast<std::size_t>(index)];
    const QString text = QStringLiteral("Remove \"") + qtext(item.liquor) + QStringLiteral(" x") +
                         QString::number(item.quantity) +
                         QStringLiteral("\" from this modification?");
    const bool yes = co_await showConfirmDialog(this, QStringLiteral("Remove Item"), text,
                                                QStringLiteral("Cancel"), QStringLiteral("Remove"));
    // The test of self must stand before the one on _pending: if the screen was destroyed during
    // the question, its members no longer exist.
    if (!yes || !self || index >= static_cast<int>(_pending.size())) {
        co_return;
    }
    _pending.erase(_pending.begin() + index);
    _sync();
}

void ModifyTokenScreen::_saveModification() {
    // The button is disabled when nothing is pending, but this method is public and can be called
    // directly.
    if (_pending.empty()) {
        return;
    }
    *_result = _pending;
    // Comes after the result is written, so the opener finds the batch when the screen closes.
    leave();
}

// Redraws from the members and leaves the price field alone, so it cannot overwrite a total the
// user is typing.
void ModifyTokenScreen::_sync() {
    const QString typed = _fields->productField()->text();
    QStringList suggestions;
    // Nothing is suggested for an empty field or for a name that was just picked.
    if (!typed.isEmpty() && typed != _pickedName) {
        FuzzySearchOptions<std::string> options;
        options.limit = 12;
        // The product names are themselves the text to search, so the lambda returns each one
        // unchanged. At most 12 matches are asked for.
        for (const auto& name : fuzzySearch(
                 _productNames, utf8(typed), [](const std::string& n) { return n; }, options)) {
            suggestions.append(qtext(name));
        }
    }
    _fields->setSuggestions(suggestions);
    _fields->setQuantity(_quantity);

    showPendingLines(*_pendingRows, _pending);
    // Pending lines of 200 and 350 give an items total of 550. On a token with an active total of
    // 1000, the updated total reads 1550.
    double sum = 0;
    for (const TokenItem& item : _pending) {
        sum += item.price;
    }
    _itemsTotal->setText(QStringLiteral("Items total: ") + qtext(TokenFigures::money(sum)));
    _updatedTotal->setText(QStringLiteral("Updated token total: ") +
                           qtext(TokenFigures::money(_token->activeTotal() + sum)));
    // The card and the save button follow the same condition, so saving becomes possible with the
    // first pending line and stops when the last one is removed.
    _pendingBox->setVisible(!_pending.empty());
    _save->setEnabled(!_pending.empty());
}

}  // namespace lumbrisk
