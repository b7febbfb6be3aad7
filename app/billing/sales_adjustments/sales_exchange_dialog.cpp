/*
 * Lets the user build an exchange bill by searching a product catalog, picking a product, giving a
 * quantity and adding it as a line. The dialog keeps no picker state of its own: clicks, typing
 * and keys change _selection, and _refresh and _refreshLines then copy the result into the
 * widgets. The product list goes through a model holding plain pointers and a delegate that paints
 * picked and highlighted rows from model roles. The search and quantity fields share one event
 * filter, so the whole flow works from the keyboard. A successful save stores a draft before the
 * dialog is accepted.
 */
#include "billing/sales_adjustments/sales_adjustment_dialogs.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "billing/sales_adjustments/sales_adjustment_dialog_parts.h"
#include "billing/views/dialog_parts.h"
#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using sales_adjustment_parts::iconButton;
using sales_adjustment_parts::noteField;
using sales_adjustment_parts::rupees;

// Shift and the keypad flag are not counted, so Shift+Enter still acts like Enter in the event
// filter, while Ctrl+Enter is left to the field.
bool carriesCommandModifier(const QKeyEvent& event) {
    return (event.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0;
}

// Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both have to be
// tested.
bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// ---- Exchange item picker

// The visible products of the picker, drawn by ExchangeProductDelegate.
class ExchangeProductModel : public QAbstractListModel {
public:
    // Custom roles start above Qt::UserRole so that they cannot collide with the roles Qt itself
    // asks for.
    enum Role { subtitleRole = Qt::UserRole + 1, priceRole, pickedRole, highlightRole };

    // Used when the set of visible rows changes. All three values are replaced between the begin
    // and end calls, so the view never reads new rows with an old highlight.
    void reset(std::vector<const BillingProduct*> rows, std::size_t highlight,
               const BillingProduct* picked) {
        beginResetModel();
        _rows = std::move(rows);
        _highlight = highlight;
        _picked = picked;
        endResetModel();
    }
    // The highlight or the picked product moved; the rows stay.
    void setMarks(std::size_t highlight, const BillingProduct* picked) {
        // Both marks are stored before the signal goes out, because the view reads them back
        // through data() when it repaints.
        _highlight = highlight;
        _picked = picked;
        // With no rows the last index would be row -1, which is not a valid range to announce.
        // Otherwise the whole range is reported, so the row that lost a mark repaints as well as
        // the one that gained it, without remembering the old position.
        if (!_rows.empty()) {
            emit dataChanged(index(0), index(rowCount() - 1), {pickedRole, highlightRole});
        }
    }
    // Returns null for a row outside the list, including the -1 of an invalid index. The sign is
    // tested before the cast, since -1 as std::size_t would become a huge number. data() and
    // _pickRow rely on the null.
    const BillingProduct* at(int row) const {
        return row >= 0 && static_cast<std::size_t>(row) < _rows.size()
                   ? _rows[static_cast<std::size_t>(row)]
                   : nullptr;
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: a valid parent is a product row, and products have no children.
        return parent.isValid() ? 0 : static_cast<int>(_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const BillingProduct* product = at(index.row());
        if (!product) {
            return {};
        }
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return qtext(product->name);
            case subtitleRole:
                return qtext(
                    DashboardProducts::_normalizeProductCategory(product->category) +
                    " | Counter " +
                    DashboardProducts::_formatProductStockQty(*product, product->counterStock));
            case priceRole:
                return rupees(product->salePrice);
            case pickedRole:
                // Compares addresses, not contents, so the picked pointer must refer to the same
                // object as the one in _rows. Two products with equal names are still told apart.
                return product == _picked;
            case highlightRole:
                return static_cast<std::size_t>(index.row()) == _highlight;
            default:
                return {};
        }
    }

private:
    // Pointers are borrowed: the products must outlive the model's use of them, so a change of
    // product storage has to be followed by reset().
    std::vector<const BillingProduct*> _rows;
    // Position within _rows, not within the whole catalog. It may be 0 while the list is empty, in
    // which case no row matches it.
    std::size_t _highlight = 0;
    const BillingProduct* _picked = nullptr;
};

namespace {

// Paints a product as two text lines on the left and the price on the right. It ignores the view's
// own selection state and takes its colours from pickedRole and highlightRole, with picked winning
// when a row is both.
class ExchangeProductDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // _ensureHighlightVisible also computes scroll positions from this height, so sizeHint must
    // keep returning it for every row.
    static constexpr int kRowHeight = 72;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& theme = currentTheme();
        const bool picked = index.data(ExchangeProductModel::pickedRole).toBool();
        const bool highlighted = index.data(ExchangeProductModel::highlightRole).toBool();
        painter->save();
        // The 2 pixel inset leaves a gap between neighbouring fills. A 72 pixel row gives a 68
        // pixel box, and the padding below leaves 56 pixels for text, or 28 for each of the two
        // lines.
        const QRect box = option.rect.adjusted(2, 2, -2, -2);
        if (picked) {
            painter->fillRect(box, theme.primary);
        } else if (highlighted) {
            painter->fillRect(box, theme.primaryTint);
        }
        const QColor text = picked ? theme.onPrimary : theme.onSurface;
        const QColor muted = picked ? theme.onPrimary : theme.muted;
        const QRect inner = box.adjusted(10, 6, -10, -6);
        const QString price = index.data(ExchangeProductModel::priceRole).toString();
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(text);
        // The price is measured in the bold font it is drawn with, plus 8 pixels of gap. A price
        // 60 pixels wide takes 68 off the text area, so a long name is elided before it can run
        // into the price.
        const int priceWidth = QFontMetrics(bold).horizontalAdvance(price) + 8;
        painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, price);
        const QRect texts = inner.adjusted(0, 0, -priceWidth, 0);
        const QRect top(texts.left(), texts.top(), texts.width(), texts.height() / 2);
        const QRect bottom(texts.left(), top.bottom(), texts.width(), texts.height() / 2);
        painter->drawText(
            top, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, top.width()));
        painter->setFont(option.font);
        painter->setPen(muted);
        painter->drawText(
            bottom, Qt::AlignLeft | Qt::AlignVCenter,
            option.fontMetrics.elidedText(index.data(ExchangeProductModel::subtitleRole).toString(),
                                          Qt::ElideRight, bottom.width()));
        painter->restore();
    }
};

}  // namespace

// Wraps the request's products in a catalog and delegates to the other constructor, so both ways
// of opening the dialog share one setup path.
SalesExchangeDialog::SalesExchangeDialog(const SalesExchangeRequest& request,
                                         BillingOverlayCallback overlay, QWidget* parent)
    : SalesExchangeDialog(std::make_shared<const ExchangePickerCatalog>(request.products),
                          std::move(overlay), parent) {}

// Builds the widgets, connects them, and fills them last. Labels that depend on the selection are
// created empty, so _refresh and _refreshLines may run only once every widget they touch exists.
SalesExchangeDialog::SalesExchangeDialog(std::shared_ptr<const ExchangePickerCatalog> catalog,
                                         BillingOverlayCallback overlay, QWidget* parent)
    : QDialog(parent), _selection(std::move(catalog)), _overlay(std::move(overlay)) {
    setObjectName(QStringLiteral("salesExchangeDialog"));
    setWindowTitle(QStringLiteral("Select exchange items"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogLabel(QStringLiteral("dialogTitle"), windowTitle(), "title"));

    auto* searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("exchangeSearch"));
    _search->setPlaceholderText(QStringLiteral("\u2315  Search exchange product"));
    _search->setAccessibleName(QStringLiteral("Search exchange product"));
    _clear = iconButton(QStringLiteral("exchangeClearSearch"), QStringLiteral("\u2715"),
                        QStringLiteral("Clear search"));
    _category = dialogButton(QStringLiteral("exchangeCategory"), QString());
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_clear);
    searchRow->addWidget(_category);
    layout->addLayout(searchRow);

    auto* entry = new QHBoxLayout;
    _pickedText = dialogLabel(QStringLiteral("exchangePicked"), QString());
    _pickedText->setWordWrap(true);
    _quantity = new QLineEdit(QStringLiteral("1"));
    _quantity->setObjectName(QStringLiteral("exchangeQuantity"));
    _quantity->setPlaceholderText(QStringLiteral("Qty"));
    _quantity->setAccessibleName(QStringLiteral("Qty"));
    _quantity->setAlignment(Qt::AlignCenter);
    _quantity->setFixedWidth(90);
    markAmountField(_quantity);
    auto* add = dialogButton(QStringLiteral("exchangeAdd"), QStringLiteral("+ Add"), true);
    entry->addWidget(_pickedText, 1);
    entry->addWidget(_quantity);
    entry->addWidget(add);
    layout->addLayout(entry);

    auto* panels = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    _model = new ExchangeProductModel;
    // QListView::setModel does not take ownership, so the dialog is made the parent to have the
    // model deleted with it.
    _model->setParent(this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("exchangeProducts"));
    _list->setModel(_model);
    // The view does not own its delegate either; passing _list as parent ties their lifetimes
    // together.
    _list->setItemDelegate(new ExchangeProductDelegate(_list));
    // Lets the view measure one row and reuse the size, which holds because the delegate gives a
    // fixed height.
    _list->setUniformItemSizes(true);
    // Makes the scroll bar count pixels instead of rows. _ensureHighlightVisible depends on this
    // when it sets the bar to a pixel offset.
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Clicking a product must not pull focus into the list, since the arrow keys are handled by
    // the filter on the search field. Selection is off because the model's own marks show the
    // state.
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _emptyList = dialogLabel(QStringLiteral("exchangeNoProducts"),
                             QString::fromUtf8(SalesExchangeSelection::kNoProductText), "muted");
    _emptyList->setAlignment(Qt::AlignCenter);
    left->addWidget(_list, 1);
    left->addWidget(_emptyList);
    panels->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    right->addWidget(dialogLabel(QStringLiteral("exchangeBillHeading"),
                                 QStringLiteral("Exchange bill"), "title"));
    _linesBox = new QWidget;
    _linesLayout = new QVBoxLayout(_linesBox);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    auto* linesScroll = new QScrollArea;
    linesScroll->setWidgetResizable(true);
    linesScroll->setFrameShape(QFrame::NoFrame);
    linesScroll->setWidget(_linesBox);
    right->addWidget(linesScroll, 1);
    _note = noteField(QStringLiteral("exchangeNote"), QStringLiteral("Exchange note"));
    right->addWidget(_note);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(
        dialogLabel(QStringLiteral("exchangeTotalLabel"), QStringLiteral("Exchange total")));
    _total = dialogLabel(QStringLiteral("exchangeTotal"), QString(), "title");
    totalRow->addStretch();
    totalRow->addWidget(_total);
    right->addLayout(totalRow);
    panels->addLayout(right, 2);
    layout->addLayout(panels, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    auto* save = dialogButton(QStringLiteral("exchangeSave"),
                              QStringLiteral("\u21C4 Save exchange items"), true);
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    resize(860, 640);
    setMaximumHeight(640);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { _submit(); });
    connect(add, &QPushButton::clicked, this, [this] { _add(); });
    // textEdited fires for typing only, not for setText or clear. That lets _refresh and
    // _escapeSearch write to the field without re-entering this handler.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        _selection.setSearchText(utf8(text));
        _refresh();
    });
    connect(_clear, &QToolButton::clicked, this, [this] {
        _escapeSearch();
        focusSoon(_search);
    });
    connect(_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { _pickRow(index.row()); });
    connect(_category, &QPushButton::clicked, this, [this] {
        // The menu is built anew at each click, so it shows the current category options, and it
        // deletes itself on closing. popup() returns at once, so the actions run after this
        // handler has ended.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const std::string& option : _selection.categoryOptions()) {
            QAction* action = menu->addAction(controlText(qtext(option)));
            // The option is captured by value because the loop reference is gone by the time the
            // user chooses an entry.
            connect(action, &QAction::triggered, this, [this, option] {
                _selection.setCategory(option);
                _refresh();
                focusSoon(_search);
            });
        }
        menu->popup(_category->mapToGlobal(QPoint(0, _category->height())));
    });
    _search->installEventFilter(this);
    _quantity->installEventFilter(this);
    _refresh();
    _refreshLines();
    focusSoon(_search);
}

SalesExchangeDialog::~SalesExchangeDialog() = default;

// Copies the picker state into the widgets. Pass false when only the highlight or pick moved: the
// rows then stay in place and just their marks repaint, whereas a changed search or category needs
// the full model reset.
void SalesExchangeDialog::_refresh(bool listChanged) {
    const BillingProduct* picked = _selection.picked();
    if (listChanged) {
        _model->reset(_selection.visibleProducts(), _selection.highlight(), picked);
    } else {
        _model->setMarks(_selection.highlight(), picked);
    }
    // Read after the model update, so that the list and the empty notice swap according to the new
    // rows.
    const bool empty = _model->rowCount() == 0;
    _list->setVisible(!empty);
    _emptyList->setVisible(empty);
    _clear->setVisible(_selection.hasSearchOrPick());
    _category->setText(QStringLiteral("\u25BE ") + controlText(qtext(_selection.category())));
    _pickedText->setText(
        picked ? qtext(picked->name + " | Stock " +
                       DashboardProducts::_formatProductStockQty(*picked, picked->counterStock))
               : QStringLiteral("Select a stock product from the list below."));
    // Writes the field only when it differs from the selection. An unconditional setText would
    // move the cursor to the end and drop the undo history while the user is typing in the middle
    // of a word.
    if (utf8(_search->text()) != _selection.searchText()) {
        _search->setText(qtext(_selection.searchText()));
    }
}

// Scrolls by the least amount that shows the highlighted row in full, and does nothing when it
// already is. With 72 pixel rows and a 300 pixel view at offset 0, highlight 5 spans 360 to 432,
// so the target is 432 - 300 = 132. Going back up to highlight 1, its top of 72 lies above 132 and
// becomes the target.
void SalesExchangeDialog::_ensureHighlightVisible() {
    if (!_list->isVisible()) {
        return;
    }
    const int row = ExchangeProductDelegate::kRowHeight;
    const int top = static_cast<int>(_selection.highlight()) * row;
    const int view = _list->viewport()->height();
    QScrollBar* bar = _list->verticalScrollBar();
    int target = bar->value();
    if (top < target) {
        target = top;
    } else if (top + row > target + view) {
        target = std::max(0, top + row - view);
    } else {
        return;
    }
    // A running scroll is stopped first, otherwise two animations would write to the same bar.
    // Stopping also deletes the old animation because of DeleteWhenStopped, so it must not be used
    // again after this.
    if (_scrolling) {
        _scrolling->stop();
    }
    // No start value is set, so the movement begins at the bar's present position, even halfway
    // through an interrupted scroll.
    _scrolling = new QPropertyAnimation(bar, "value", this);
    _scrolling->setDuration(120);
    _scrolling->setEasingCurve(QEasingCurve::OutCubic);
    _scrolling->setEndValue(target);
    _scrolling->start(QAbstractAnimation::DeleteWhenStopped);
}

// Throws away all line tiles and builds them again from the selection, then updates the total.
// Rebuilding everything keeps the index held by each tile's buttons equal to the line's current
// position after a removal.
void SalesExchangeDialog::_refreshLines() {
    while (QLayoutItem* item = _linesLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // This can run inside the click handler of a button on the very tile being removed, so
            // the widget is deleted only once control is back in the event loop. Hiding it keeps
            // the old tile from showing beside the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which must be deleted here. The trailing stretch is
        // an item without a widget and needs nothing more.
        delete item;
    }
    const auto& lines = _selection.lines();
    if (lines.empty()) {
        _linesLayout->addWidget(dialogLabel(QStringLiteral("exchangeNoLines"),
                                            QStringLiteral("No exchange items added yet."),
                                            "muted"));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const BillItem& line = *lines[i];
        auto* tile = new QFrame;
        tile->setObjectName(QStringLiteral("exchangeLine%1").arg(i));
        setRole(tile, "card");
        auto* row = new QHBoxLayout(tile);
        auto* texts = new QVBoxLayout;
        auto* name = dialogLabel(QStringLiteral("exchangeLineName"), qtext(line.productName()));
        texts->addWidget(name);
        texts->addWidget(dialogLabel(
            QStringLiteral("exchangeLineFigures"),
            QStringLiteral("Qty %1 x ").arg(line.quantity()) + rupees(line.rate()), "muted"));
        row->addLayout(texts, 1);
        auto* minus = iconButton(QStringLiteral("exchangeLineMinus"), QStringLiteral("\u2212"),
                                 QStringLiteral("Decrease quantity"));
        auto* quantity =
            dialogLabel(QStringLiteral("exchangeLineQuantity"), QString::number(line.quantity()));
        auto* plus = iconButton(QStringLiteral("exchangeLinePlus"), QStringLiteral("+"),
                                QStringLiteral("Increase quantity"));
        auto* remove = iconButton(QStringLiteral("exchangeLineRemove"), QStringLiteral("\u2715"),
                                  QStringLiteral("Remove item"));
        row->addWidget(minus);
        row->addWidget(quantity);
        row->addWidget(plus);
        row->addWidget(remove);
        // Quantity times rate, so 3 pieces at 40 show 120.
        row->addWidget(dialogLabel(QStringLiteral("exchangeLineAmount"),
                                   rupees(static_cast<double>(line.quantity()) * line.rate())));
        // The buttons capture the position, not the line itself, and it stays right only because
        // each change to the lines is followed by a rebuild.
        connect(minus, &QToolButton::clicked, this,
                [this, i] { _afterOutcome(_selection.changeQuantity(i, -1)); });
        connect(plus, &QToolButton::clicked, this,
                [this, i] { _afterOutcome(_selection.changeQuantity(i, 1)); });
        connect(remove, &QToolButton::clicked, this, [this, i] {
            _selection.remove(i);
            _refreshLines();
        });
        _linesLayout->addWidget(tile);
    }
    // Takes up the spare height so that a few tiles stay at the top instead of spreading out.
    _linesLayout->addStretch();
    _total->setText(rupees(_selection.subtotal()));
}

// The message and the changed flag are tested separately, so an outcome carrying both shows its
// text and still rebuilds the lines. An outcome with neither leaves the screen alone.
void SalesExchangeDialog::_afterOutcome(const SalesExchangeSelection::Outcome& outcome) {
    if (outcome.message) {
        showBillingOverlay(_overlay, this, qtext(*outcome.message));
    }
    if (outcome.changed) {
        _refreshLines();
    }
}

void SalesExchangeDialog::_pickRow(int row) {
    if (const BillingProduct* product = _model->at(row)) {
        _selection.pick(*product);
        // Each pick starts again at 1, so a quantity typed for the previous product is not carried
        // over.
        _quantity->setText(QStringLiteral("1"));
        _refresh(false);
        focusSoon(_quantity);
    }
}

// Has three endings. A message is shown and the fields stay as typed for correction; a pick alone
// moves on to the quantity field; otherwise a line was added and the dialog returns to searching.
// Enter in the search field can therefore pick first, and a second Enter in the quantity field
// adds.
void SalesExchangeDialog::_add() {
    const SalesExchangeSelection::Outcome outcome = _selection.add(utf8(_quantity->text()));
    if (outcome.message) {
        showBillingOverlay(_overlay, this, qtext(*outcome.message));
        return;
    }
    if (outcome.pickedOnly) {
        _quantity->setText(QStringLiteral("1"));
        _refresh(false);
        focusSoon(_quantity);
        return;
    }
    _quantity->setText(QStringLiteral("1"));
    _search->clear();
    // A full refresh is needed because the search text and pick may have changed with the add. If
    // the selection still held a search text, this call would put it back into the cleared field.
    _refresh();
    _refreshLines();
    focusSoon(_search);
}

void SalesExchangeDialog::_escapeSearch() {
    // The selection is cleared before the refresh, since _refresh copies its search text back into
    // the field.
    _selection.clearSearch();
    _search->clear();
    _quantity->setText(QStringLiteral("1"));
    _refresh();
}

void SalesExchangeDialog::_submit() {
    // Refuses an empty bill and keeps the dialog open, so an accepted dialog has at least one line
    // in its draft.
    if (_selection.lines().empty()) {
        showBillingOverlay(_overlay, this, QString::fromUtf8(SalesExchangeSelection::kNoLinesText));
        return;
    }
    ExchangeSelectionDraft draft;
    draft.items = _selection.storedLines();
    draft.subtotal = _selection.subtotal();
    draft.total = draft.subtotal;
    draft.note = trimmedUtf8(_note->toPlainText());
    // Stored before accept(), because code reacting to the accepted signal may read the draft
    // straight away.
    _draft = std::move(draft);
    accept();
}

// Handles Enter, Escape and the search field's arrow keys. Returning true keeps the key from the
// line edit and from QDialog, where Escape would close the dialog and Enter could press a default
// button. Other keys return false and reach the field as normal typing.
bool SalesExchangeDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched != _search && watched != _quantity) || event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (carriesCommandModifier(key)) {
        return false;
    }
    const int code = key.key();
    const bool handled = isEnter(code) || code == Qt::Key_Escape ||
                         (watched == _search && (code == Qt::Key_Up || code == Qt::Key_Down));
    if (!handled) {
        return false;
    }
    // A held key acts once.
    if (key.isAutoRepeat()) {
        // Repeats are swallowed, not passed on, so holding Enter cannot pick and then add in one
        // press, and holding Escape cannot clear the search and then close the dialog.
        return true;
    }
    if (watched == _quantity) {
        if (isEnter(code)) {
            _add();
        } else {
            // Escape steps back one stage at a time: from quantity to search, then it clears the
            // search or pick, and only after that does it close the dialog.
            focusSoon(_search);
        }
        return true;
    }
    if (code == Qt::Key_Up || code == Qt::Key_Down) {
        _selection.moveHighlight(code == Qt::Key_Down ? 1 : -1);
        _refresh(false);
        _ensureHighlightVisible();
    } else if (isEnter(code)) {
        // With nothing picked and no rows to pick from, Enter is consumed without calling _add, so
        // no message appears.
        if (_selection.picked() || _model->rowCount() > 0) {
            _add();
        }
    } else if (_selection.hasSearchOrPick()) {
        _escapeSearch();
    } else {
        reject();
    }
    return true;
}

}  // namespace lumbrisk
