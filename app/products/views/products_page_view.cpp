/*
 * Builds a page that lists products beside a search field, a category filter and a barcode
 * coverage card. Products, filters and preset live in the controller: the widgets pass the user's
 * choices to it, and its changed signal leads back to _refresh, which redraws from its state. The
 * model reads rows through the controller by position, and the delegate paints them and turns
 * clicks into edit and delete requests. The constructor fills in dialogs the caller left out
 * before the controller takes them over. The layout switches between one and two columns as the
 * space changes.
 */
#include "products/views/products_page_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "async/detach.h"
#include "products/views/business_preset_card.h"
#include "products/views/product_dialog.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/product_category_filter_button.h"
#include "ui/widgets/share_sheet.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// sizeHint gives the rows this height and _chooseColumns counts in it, so a change here also moves
// the point at which the page splits into two columns.
constexpr int kTileHeight = 64;
constexpr int kDeleteSize = 32;

// Rich text is needed for the markup setPill writes, and the label must fill its own background or
// the tint set in the palette would not show.
QLabel* pill(const QString& objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(6);
    label->setAutoFillBackground(true);
    return label;
}

// The value bold in its colour, the label small and muted, on a light tint.
void setPill(QLabel* label, const QString& text, std::size_t value, const QColor& color) {
    const ThemeColors& colors = currentTheme();
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, over(color, 0x22, colors.surface));
    label->setPalette(palette);
    // All four values go into one arg call, which replaces them in a single pass, so a percent
    // sign followed by a digit in the text is not taken for a placeholder. The text is not escaped
    // for HTML; the callers here pass fixed labels.
    label->setText(
        QStringLiteral("<b style='color:%1'>%2</b><br><small style='color:%3'>%4</small>")
            .arg(color.name(), QString::number(value), colors.muted.name(), text));
}

}  // namespace

// Keeps a reference, not a copy, so the controller must exist for as long as rows are asked for.
ProductListModel::ProductListModel(const ProductsPageController& controller, QObject* parent)
    : QAbstractListModel(parent), _controller(controller) {}

// A flat list: a valid parent is a row, and rows have no children.
int ProductListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_controller.visible().size());
}

// Looks up in two steps: the row picks a position from the controller's visible list, and that
// position picks the product. With visible positions 4 and 9, row 1 gives the product at position
// 9. A row out of range, such as the -1 of an invalid index, gives null. The pointer still belongs
// to the catalogue, so it should not be kept across a change of products.
const BillingProduct* ProductListModel::productAt(int row) const {
    const auto& visible = _controller.visible();
    if (row < 0 || static_cast<std::size_t>(row) >= visible.size()) {
        return nullptr;
    }
    return _controller.catalogue().products()[visible[static_cast<std::size_t>(row)]].get();
}

// An invalid index has row -1, so productAt returns null and the answer is an empty value. Roles
// not listed below get the same.
QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    const BillingProduct* product = productAt(index.row());
    if (!product) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return qtext(product->name);
        case subtitleRole:
            return qtext(ProductsCatalogue::tileSubtitle(*product));
        case priceRole:
            return qtext(ProductsCatalogue::priceText(*product));
        default:
            return {};
    }
}

// The rows live in the controller, so there is nothing to swap between the two calls; the reset
// just makes the list ask for them again. It also drops the list's current row, which is why
// _refresh calls _restoreCurrentRow straight after.
void ProductListModel::reload() {
    beginResetModel();
    endResetModel();
}

// Expects the tile after its 2 pixel inset, not the whole row; painting and hit testing both pass
// that. For a row 400 wide and 64 high at the origin the tile runs from 2 to 397 across and 2 to
// 61 down, so the button starts at x = 397 - 32 - 8 = 357 and y = 31 - 16 = 15.
QRect ProductTileDelegate::deleteRect(const QRect& tile) {
    return QRect(tile.right() - kDeleteSize - 8, tile.center().y() - kDeleteSize / 2, kDeleteSize,
                 kDeleteSize);
}

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const ThemeColors& colors = currentTheme();
    // The painter is shared with the other rows, so pen, brush, font and render hints are put back
    // at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset leaves a gap between neighbouring tiles and room for the thicker focus ring.
    // editorEvent repeats these numbers, and the two must stay equal or clicks would miss the
    // drawn button.
    const QRect tile = option.rect.adjusted(2, 2, -2, -2);
    const bool hover = option.state & QStyle::State_MouseOver;
    // The row Enter and Delete act on shows its ring.
    const bool keyed = option.state & QStyle::State_HasFocus;
    painter->setPen(keyed ? QPen(colors.focusRing, 2) : QPen(colors.border));
    painter->setBrush(hover ? over(colors.primary, 0x14, colors.surface) : colors.surface);
    painter->drawRoundedRect(tile, 10, 10);

    const QRect remove = deleteRect(tile);
    const QString price = index.data(ProductListModel::priceRole).toString();
    QFont bold = option.font;
    bold.setBold(true);
    // Measured in the bold font because the price is drawn in it; the 12 extra pixels are padding.
    const int priceWidth = QFontMetrics(bold).horizontalAdvance(price) + 12;
    // Takes what the price and the button leave over. With the tile's left at 2, the button at 357
    // and a price width of 60, the text starts at 16 and is 357 - 60 - 2 - 22 = 273 wide. It ends
    // at 289, 4 pixels before the price area at 293.
    const QRect text(tile.left() + 14, tile.top() + 8,
                     remove.left() - priceWidth - tile.left() - 22, tile.height() - 16);
    painter->setFont(bold);
    painter->setPen(colors.onSurface);
    const QString name =
        QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, name);
    painter->setFont(option.font);
    painter->setPen(colors.muted);
    // The subtitle shares the rectangle with the name, aligned to the bottom instead of the top.
    // It is shortened with the plain font's metrics, as it is drawn in that font.
    const QString subtitle = option.fontMetrics.elidedText(
        index.data(ProductListModel::subtitleRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, subtitle);
    painter->setFont(bold);
    painter->setPen(colors.onSurface);
    painter->drawText(QRect(remove.left() - priceWidth - 4, tile.top(), priceWidth, tile.height()),
                      Qt::AlignRight | Qt::AlignVCenter, price);
    // Six pixels off each side of the 32 pixel button leave 20, the size the icon is asked for.
    glyphIcon(QStringLiteral("🗑"), colors.error, 20)
        .paint(painter, remove.adjusted(6, 6, -6, -6));
    painter->restore();
}

// The height does not depend on the product; the list's uniform item sizes rely on that.
QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kTileHeight};
}

// Acts when the left button is released; other events return false and get the list's usual
// handling. A release anywhere on the row outside the delete square counts as a request to edit.
// The delegate passes on just the row number, and the page finds the product.
bool ProductTileDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    if (deleteRect(option.rect.adjusted(2, 2, -2, -2)).contains(mouse->position().toPoint())) {
        emit deleteRequested(index.row());
    } else {
        emit editRequested(index.row());
    }
    return true;
}

ProductsPageView::ProductsPageView(ProductsPageInputs inputs, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("productsPage"));
    // The form and the confirmation are this page's own dialogs unless the
    // dashboard brings its own.
    ProductsPagePorts ports = _inputs.ports;
    // The dialogs run as coroutines and can outlast the page, so the lambdas hold a guarded
    // pointer that turns null when the page is destroyed.
    QPointer<ProductsPageView> self(this);
    if (!ports.openProductDialog) {
        // The overlay and the id source are captured by value, so the lambda does not reach into
        // _inputs. After its await it uses just its own locals, as do the other default ports: a
        // coroutine lambda's captures stay in the lambda object and are not part of the
        // coroutine's frame.
        ports.openProductDialog =
            [self, overlay = _inputs.showOverlayMessage, newId = _inputs.newId](
                ProductDialogRequest request) -> QCoro::Task<std::optional<BillingProduct>> {
            if (!self) {
                co_return std::nullopt;
            }
            // Without a dashboard overlay, messages appear as a snack bar on the page. The pointer
            // is checked at each message, since the page may have gone while the form was open.
            auto message = overlay ? overlay : [view = self](const std::string& text) {
                if (view) {
                    showSnackBar(view, qtext(text), 2600);
                }
            };
            auto asking = ProductDialog::ask(self, std::move(request), message, newId);
            std::optional<BillingProduct> product = co_await asking;
            co_return product;
        };
    }
    // If the page has gone, the answer is no, so nothing is deleted without a confirmation.
    if (!ports.confirmDelete) {
        ports.confirmDelete = [self](std::string title, std::string message) -> QCoro::Task<bool> {
            if (!self) {
                co_return false;
            }
            auto asking = showConfirmDialog(self, qtext(title), qtext(message),
                                            QStringLiteral("Cancel"), QStringLiteral("Delete"));
            const bool confirmed = co_await asking;
            co_return confirmed;
        };
    }
    if (!ports.confirmImport) {
        ports.confirmImport = [self](std::string title, std::string message) -> QCoro::Task<bool> {
            if (!self) {
                co_return false;
            }
            auto asking = showConfirmDialog(self, qtext(title), qtext(message),
                                            QStringLiteral("Cancel"), QStringLiteral("Import"));
            const bool confirmed = co_await asking;
            co_return confirmed;
        };
    }
    if (!ports.pickImportFile) {
        ports.pickImportFile = [self]() -> QCoro::Task<std::optional<std::filesystem::path>> {
            auto asking = askOpenFileName(self, QStringLiteral("Import Products"),
                                          QStringLiteral("JSON (*.json)"));
            const QString path = co_await asking;
            std::optional<std::filesystem::path> chosen;
            // An empty path means no file was chosen and is passed on as an empty optional, so the
            // caller need not test for an empty path.
            if (!path.isEmpty()) {
                chosen = std::filesystem::path(path.toStdString());
            }
            co_return chosen;
        };
    }
    if (!ports.shareFile) {
        ports.shareFile = [self](std::filesystem::path file,
                                 std::string text) -> QCoro::Task<void> {
            if (self) {
                auto sharing = shareFileBySaving(self, std::move(file), qtext(text));
                co_await sharing;
            }
        };
    }
    // Takes the ports over by move, so they must be complete by now. The page is its parent and
    // deletes it.
    _controller = new ProductsPageController(std::move(ports), this);
    // Has to come before the export and import buttons are made, because they read once, when
    // built, whether these callbacks exist.
    if (!_inputs.exportProducts && _controller->exchangeAvailable()) {
        _inputs.exportProducts = [this] { detach(_controller->_exportProducts()); };
        _inputs.importProducts = [this] { detach(_controller->_importProducts()); };
    }
    // Set before changed is connected further down, so a signal sent from here cannot reach
    // _refresh while its widgets are still null. The profile card also reads the preset when it is
    // created.
    _controller->setPreset(_inputs.preset);
    _controller->setGuideMode(_inputs.guideMode);

    // The controls (profile card, Add, export and import, barcode card)
    // stand above the search and the list where that leaves the list room
    // for five rows, else beside them (see _chooseColumns). A window too
    // short even for the controls beside the list scrolls as a whole
    // instead of squeezing the barcode card's buttons.
    auto* scroll = new ShortSpaceScroll;
    scroll->setObjectName(QStringLiteral("productsPageScroll"));
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // A plain QBoxLayout, because _chooseColumns changes its direction while the page runs; a
    // QVBoxLayout is meant to stay vertical.
    _columns = new QBoxLayout(QBoxLayout::TopToBottom, content);
    _columns->setContentsMargins(16, 16, 16, 16);
    _columns->setSpacing(10);
    // The two columns, each a plain stack of its parts.
    const auto column = [this](const char* name, int stretch) {
        auto* side = new QWidget;
        side->setObjectName(QString::fromLatin1(name));
        auto* stack = new QVBoxLayout(side);
        stack->setContentsMargins(0, 0, 0, 0);
        // Both columns use the outer spacing, which _chooseColumns counts on when it adds up
        // heights.
        stack->setSpacing(_columns->spacing());
        _columns->addWidget(side, stretch);
        return stack;
    };
    QVBoxLayout* layout = column("productsControls", 0);
    QVBoxLayout* listLayout = column("productsListSide", 1);
    // The widget around the controls is kept so that _chooseColumns can measure it and fix its
    // width.
    _controls = layout->parentWidget();

    // 1. The guide banner is the dashboard's, drawn above the page.

    // 2. The business profile card.
    _presetCard = new BusinessPresetCard(_controller->preset(), [this](std::string_view preset) {
        _controller->chooseBusinessPreset(preset);
    });

    // 3-4. Add, export and import.
    auto* add = new QPushButton(QStringLiteral("Add Product"));
    add->setObjectName(QStringLiteral("addProduct"));
    setRole(add, "primary");
    // An empty optional opens the form for a new product; a row passes its own product to the same
    // method.
    connect(add, &QPushButton::clicked, this,
            [this] { detach(_controller->_openProductDialog(std::nullopt)); });
    layout->addWidget(add);
    auto* exportButton = new QPushButton(QStringLiteral("Export Products"));
    exportButton->setObjectName(QStringLiteral("exportProducts"));
    exportButton->setEnabled(static_cast<bool>(_inputs.exportProducts));
    // Calling an empty std::function throws, so the button has to stay disabled while there is no
    // callback. The import button follows the same rule.
    connect(exportButton, &QPushButton::clicked, this, [this] { _inputs.exportProducts(); });
    auto* importButton = new QPushButton(QStringLiteral("Import Products"));
    importButton->setObjectName(QStringLiteral("importProducts"));
    importButton->setEnabled(static_cast<bool>(_inputs.importProducts));
    connect(importButton, &QPushButton::clicked, this, [this] { _inputs.importProducts(); });
    auto* io = new QWidget;
    auto* ioLayout = new QHBoxLayout(io);
    ioLayout->setContentsMargins(0, 0, 0, 0);
    ioLayout->addWidget(exportButton, 1);
    ioLayout->addWidget(importButton, 1);
    layout->addWidget(io);

    // 5. Coverage card, category filter and search.
    _filters = new QWidget;
    auto* filters = new QVBoxLayout(_filters);
    filters->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame;
    _coverageCard = card;
    card->setObjectName(QStringLiteral("card"));
    auto* cardLayout = new QVBoxLayout(card);
    auto* cardTitle = new QLabel(QStringLiteral("Stock barcode status"));
    QFont bold = cardTitle->font();
    bold.setBold(true);
    cardTitle->setFont(bold);
    cardLayout->addWidget(cardTitle);
    _coverageLine = new QLabel;
    _coverageLine->setObjectName(QStringLiteral("coverageLine"));
    setRole(_coverageLine, "muted");
    cardLayout->addWidget(_coverageLine);
    _coverageBar = new QProgressBar;
    _coverageBar->setObjectName(QStringLiteral("coverageBar"));
    // A range of 1000 shows the coverage in steps of a tenth of a percent.
    _coverageBar->setRange(0, 1000);
    _coverageBar->setTextVisible(false);
    _coverageBar->setMaximumHeight(8);
    cardLayout->addWidget(_coverageBar);
    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    _withBarcode = pill(QStringLiteral("withBarcodePill"));
    _missingBarcode = pill(QStringLiteral("missingBarcodePill"));
    actionsLayout->addWidget(_withBarcode);
    actionsLayout->addWidget(_missingBarcode);
    actionsLayout->addStretch(1);
    _missingChip = new QPushButton(QStringLiteral("Missing"));
    _missingChip->setObjectName(QStringLiteral("missingChip"));
    _missingChip->setCheckable(true);
    setRole(_missingChip, "tab");
    // Listens to clicked, not toggled: _refresh sets the checked state from the controller, which
    // would send toggled and feed the filter back to its source. clicked comes from the user and
    // carries the new state.
    connect(_missingChip, &QPushButton::clicked, _controller,
            &ProductsPageController::setMissingBarcodeFilter);
    actionsLayout->addWidget(_missingChip);
    _assign = new QPushButton(QStringLiteral("Assign"));
    _assign->setObjectName(QStringLiteral("assignBarcodes"));
    connect(_assign, &QPushButton::clicked, _controller,
            &ProductsPageController::openQuickBarcodeAssign);
    actionsLayout->addWidget(_assign);
    cardLayout->addWidget(actions);
    // The card joins the controls, while the category button and the search go above the list, so
    // the two groups part when the page is split.
    layout->addWidget(card);
    _category = new ProductCategoryFilterButton;
    connect(_category, &ProductCategoryFilterButton::categoryChosen, this,
            [this](const QString& category) { _controller->chooseCategory(utf8(category)); });
    filters->addWidget(_category);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("productSearch"));
    _search->setPlaceholderText(QStringLiteral("Search products"));
    _search->addAction(glyphIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    QAction* clear =
        _search->addAction(glyphIcon(QStringLiteral("✕")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setToolTip(QStringLiteral("Clear search"));
    // Clearing the field sends textChanged, so the handler below hides the icon and resets the
    // search with no separate path.
    connect(clear, &QAction::triggered, _search, &QLineEdit::clear);
    connect(_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        // Text of blanks alone hides the clear icon, but the controller is still given the text as
        // typed, blanks included.
        clear->setVisible(!text.trimmed().isEmpty());
        _controller->setSearch(utf8(text));
    });
    // No textChanged has been sent for the empty field yet, so the icon is hidden by hand.
    clear->setVisible(false);
    filters->addWidget(_search);
    listLayout->addWidget(_filters);

    // 6. The list, or its empty state.
    _stack = new QStackedWidget;
    _model = new ProductListModel(*_controller, this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("productList"));
    _list->setModel(_model);
    // Lets the list measure one row and use that for the rest, which matters with many products.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tiles span the list's width: it never scrolls sideways.
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list does not take ownership of a delegate, so it is made the parent to have it deleted
    // along with it.
    auto* delegate = new ProductTileDelegate(_list);
    _list->setItemDelegate(delegate);
    // The row is resolved when the signal arrives; a row that no longer exists gives null and is
    // ignored.
    connect(delegate, &ProductTileDelegate::editRequested, this, [this](int row) {
        if (const BillingProduct* product = _model->productAt(row)) {
            detach(_controller->_openProductDialog(*product));
        }
    });
    connect(delegate, &ProductTileDelegate::deleteRequested, this, [this](int row) {
        if (const BillingProduct* product = _model->productAt(row)) {
            detach(_controller->_confirmDeleteProduct(*product));
        }
    });
    // By keys as by taps: Enter (or Space) opens the product, Delete asks to
    // delete it.
    answerRowKeys(
        _list, [delegate](const QModelIndex& row) { emit delegate->editRequested(row.row()); },
        [delegate](const QModelIndex& row) { emit delegate->deleteRequested(row.row()); });
    // Must come after setModel, which gives the list a new selection model. The product's id and
    // row are both remembered: the id finds the product again after a reload, and the row is the
    // fallback when the product is gone.
    connect(_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // A reset clears the current row; that is no choice of the user.
                if (const BillingProduct* product =
                        current.isValid() ? _model->productAt(current.row()) : nullptr) {
                    _currentId = product->id;
                    _currentRow = current.row();
                }
            });
    // The order counts: _refresh picks the pages by number, 0 for this list and 1 for the empty
    // state added below.
    _stack->addWidget(_list);
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("productsEmptyState"));
    auto* emptyLayout = new QVBoxLayout(empty);
    _emptyIcon = new QLabel;
    _emptyIcon->setAlignment(Qt::AlignCenter);
    _emptyTitle = new QLabel;
    _emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    _emptyTitle->setFont(bold);
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyMessage = new QLabel;
    _emptyMessage->setObjectName(QStringLiteral("emptyMessage"));
    _emptyMessage->setWordWrap(true);
    _emptyMessage->setAlignment(Qt::AlignCenter);
    setRole(_emptyMessage, "muted");
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(_emptyIcon);
    emptyLayout->addWidget(_emptyTitle);
    emptyLayout->addWidget(_emptyMessage);
    emptyLayout->addStretch(2);
    _stack->addWidget(empty);
    listLayout->addWidget(_stack, 1);
    // The profile card stands at the top but joins the page last, so its
    // chips come last in the tab order (see below).
    layout->insertWidget(0, _presetCard);
    // Beside the list the controls keep to the top.
    layout->addStretch(1);
    scroll->setWidget(content);

    // The page opens in its search field, and Tab goes on to the list, then
    // the buttons from the top. The profile chips come last: a chip takes
    // its preset at a key press, so a stray Enter on the way in (or on the
    // first control of a page without products) must not land on one.
    markFirstField(_search);
    QWidget* previous = _list;
    for (QWidget* next : std::initializer_list<QWidget*>{add, exportButton, importButton,
                                                         _missingChip, _assign, _category}) {
        // Puts next straight after previous, so the order of the array is the tab order. Qt links
        // just widgets of the same window, so this has to wait until they are all in their
        // layouts.
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    QWidget::setTabOrder(_search, _list);

    // Connected last, when the widgets that _refresh writes to exist.
    connect(_controller, &ProductsPageController::changed, this, &ProductsPageView::_refresh);
    _controller->setProducts(std::move(_inputs.products));
    // A moved-from list may still hold anything, so it is emptied to leave no stale products in
    // _inputs.
    _inputs.products.clear();
    // The first drawing does not depend on the controller having sent changed, for example while a
    // catalogue is still being indexed.
    _refresh();
}

// Does not redraw by itself; the page follows when the controller sends changed.
void ProductsPageView::setProducts(ProductList products) {
    _controller->setProducts(std::move(products));
}

void ProductsPageView::setPreset(std::string preset) {
    _controller->setPreset(std::move(preset));
    // Reads the preset back from the controller, because the argument has been moved from.
    _presetCard->setPreset(_controller->preset());
}

void ProductsPageView::setGuideMode(bool on) {
    _controller->setGuideMode(on);
    // Redraws directly instead of waiting for changed, so the page follows the mode at once.
    _refresh();
}

// Writes the controller's whole state into the widgets and changes nothing in the controller. The
// model is reloaded before the current row is looked up, because both the lookup and the list use
// the new rows.
void ProductsPageView::_refresh() {
    const ProductsCatalogue& catalogue = _controller->catalogue();
    const ProductsFilter& filter = _controller->filter();
    const ThemeColors& colors = currentTheme();
    // A large catalogue is indexed on a worker: its search field shows (and
    // takes the keys the page opens with) while the list waits for it.
    const bool indexing = catalogue.empty() && _controller->catalogueBuilding();
    const bool filtersShown = !catalogue.empty() || indexing;
    // The card and the filters change the height the controls need: the
    // first products of an empty store (an import) may want the list beside
    // them, with no resize to ask for it.
    const bool shownBefore = !_filters->isHidden();
    // Hides the state that shownBefore has just read, so the order matters. isHidden is used there
    // because isVisible is also false whenever the page itself is not on screen.
    _filters->setVisible(filtersShown);
    _coverageCard->setVisible(filtersShown);
    const BarcodeCoverage& coverage = catalogue.coverage();
    _coverageLine->setText(qtext(coverage.line()));
    // Scales the fraction to the bar's range and cuts off the rest: a progress of 0.375 gives 375.
    _coverageBar->setValue(static_cast<int>(coverage.progress() * 1000));
    _assign->setEnabled(_controller->assignAvailable() && coverage.assignEnabled());
    _missingChip->setChecked(filter.missingBarcodes);
    _missingChip->setEnabled(coverage.chipEnabled(filter.missingBarcodes));
    setPill(_withBarcode, QStringLiteral("With barcode"), coverage.ready, colors.billingAccent);
    setPill(_missingBarcode, QStringLiteral("Missing barcode"), coverage.missing(), colors.error);
    _category->setOptions(catalogue.categoryOptions(), filter.category);
    _model->reload();
    _restoreCurrentRow();
    // Also true when there are products but the filters let none through. While indexing, the list
    // page stays up, blank, so that the store is not reported as empty too early.
    if (_controller->visible().empty() && !indexing) {
        const ProductsEmptyState state = _controller->emptyState();
        _emptyTitle->setText(qtext(state.title));
        _emptyMessage->setText(qtext(state.message));
        const QString glyph = state.icon == ProductsEmptyState::Icon::barcode ? QStringLiteral("▥")
                              : state.icon == ProductsEmptyState::Icon::searchOff
                                  ? QStringLiteral("search")
                                  : QStringLiteral("▦");
        _emptyIcon->setPixmap(glyphIcon(glyph, colors.muted, 40).pixmap(40, 40));
        _stack->setCurrentIndex(1);
    } else {
        _stack->setCurrentIndex(0);
    }
    // Runs at the end, when the labels have their new texts, since their heights go into the
    // measurement.
    if (filtersShown != shownBefore) {
        _chooseColumns();
    }
}

// Finds the remembered product by id, since its row may have changed. With no rows at all the id
// is kept, so a later refresh can still find the product once the list fills again.
void ProductsPageView::_restoreCurrentRow() {
    const int rows = _model->rowCount();
    if (_currentId.empty() || rows == 0) {
        return;
    }
    // A saved product stands first; otherwise it is looked for once.
    int row = -1;
    for (int at = 0; at < rows; ++at) {
        const BillingProduct* product = _model->productAt(at);
        if (product && product->id == _currentId) {
            row = at;
            break;
        }
    }
    if (row < 0) {
        // Its product went (deleted, or filtered out): the keys stay on the
        // row in its place while they are in the list, else nowhere.
        if (!_list->hasFocus()) {
            // With the keys elsewhere, the remembered place is dropped, so a product that returns
            // later does not pull the list to it.
            _currentId.clear();
            _currentRow = -1;
            return;
        }
        // Deleting row 2 of 5 leaves 4 rows, and row 2 now holds the product that followed.
        // Deleting the last row, 4, is clamped to 3, the new last one.
        row = std::clamp(_currentRow, 0, rows - 1);
    }
    const QModelIndex index = _model->index(row, 0);
    // Moves the current row without touching the selection. This sends currentChanged, whose
    // handler stores the id and row, so after a deletion the neighbour becomes the remembered
    // product.
    _list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    _list->scrollTo(index);
}

void ProductsPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _chooseColumns();
}

// Puts the controls beside the list when the page is at least 800 wide inside its margins and
// stacking would leave the list under 5 * 64 + 4 = 324 pixels. A page of 1024 x 600 has 992 x 568
// inside; if the parts above the list take 400, 168 remain and the controls go to the side. At a
// height of 800, 368 remain and they stay on top.
void ProductsPageView::_chooseColumns() {
    // Measured as one column, whatever is shown now, so the choice holds
    // once made. Below the controls the list wants five whole rows; on a
    // short screen (1024 x 600) that is only had with the controls at the
    // side, where the list takes the whole height and never scrolls inside
    // a scrolling page.
    constexpr int kRowsWanted = 5;
    constexpr int kControlsWidth = 400;
    constexpr int kSideBySideMinWidth = 2 * kControlsWidth;
    const QMargins margins = _columns->contentsMargins();
    // The page's own size: the scroll area filling it may not have taken
    // the new size yet.
    const int width = this->width() - margins.left() - margins.right();
    const int height = this->height() - margins.top() - margins.bottom();
    // Controls that wrap are measured at the full width they would have as one column, not at the
    // 400 they may be held to now.
    const int controls = _controls->layout()->hasHeightForWidth()
                             ? _controls->layout()->totalHeightForWidth(width)
                             : _controls->sizeHint().height();
    // The two spacings are the one between the columns' widgets and the one between the filters
    // and the list.
    const int above = controls + _filters->sizeHint().height() + 2 * _columns->spacing();
    const bool beside =
        width >= kSideBySideMinWidth && height - above < kRowsWanted * kTileHeight + 4;
    const QBoxLayout::Direction direction =
        beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Most resizes end here, which saves laying the page out again when the choice stands.
    if (_columns->direction() == direction) {
        return;
    }
    _columns->setDirection(direction);
    if (beside) {
        _controls->setFixedWidth(kControlsWidth);
    } else {
        // setFixedWidth set both the minimum and the maximum, so both are lifted again; otherwise
        // the controls would stay 400 wide above the list.
        _controls->setMinimumWidth(0);
        _controls->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// The parent owns the page; without a parent that falls to the caller.
ProductsPageView* createProductsPage(ProductsPageInputs inputs, QWidget* parent) {
    return new ProductsPageView(std::move(inputs), parent);
}

}  // namespace lumbrisk
