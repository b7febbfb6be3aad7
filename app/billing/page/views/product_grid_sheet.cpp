/*
 * Lets the user tap one product out of a grid of tiles, narrowed by category chips and search
 * text. Typing, clearing and chip clicks end in _refresh, which asks the index for the visible
 * products and has _layTiles reuse, drop or add tiles to match. _visible, _tiles and _tileProducts
 * run in parallel by position once the tiles are laid. A tap stores the product and accepts, and
 * the coroutine at the end reads it before deleting the sheet.
 */
#include "billing/page/views/product_grid_sheet.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/views/billing_widget_kit.h"
#include "billing/views/entry_status_views.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "core/text.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

namespace {

// Also enters the tile width in _placeTiles, so the layout's spacing and the sums there must use
// this one value.
constexpr int kTileGap = 8;

// The inline empty state: an inventory icon over a bold title and a hint.
QWidget* makeGridEmptyState() {
    const BillingDeskColorsStandIn c = billingDeskColors();
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("productGridEmpty"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    auto* icon = billingLabel(QStringLiteral("productGridEmptyIcon"), billingGlyph("box"), 26);
    setLabelColor(icon, c.muted);
    icon->setAlignment(Qt::AlignCenter);
    auto* title = billingLabel(QStringLiteral("productGridEmptyTitle"),
                               QStringLiteral("No products found"), 0, true);
    title->setAlignment(Qt::AlignCenter);
    auto* hint = billingLabel(QStringLiteral("productGridEmptyHint"),
                              QStringLiteral("Try another category or search text."));
    setLabelColor(hint, c.muted);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(hint);
    return box;
}

}  // namespace

ProductGridSheet::ProductGridSheet(std::shared_ptr<const PosProductGridIndex> index,
                                   std::vector<BillingProductRef> popular, bool transfer,
                                   QWidget* parent)
    : ModalSheet(Placement::bottomSheet, parent),
      _index(std::move(index)),
      _popular(std::move(popular)),
      _transfer(transfer) {
    setObjectName(QStringLiteral("productGridSheet"));
    setWindowTitle(QStringLiteral("POS Product Grid"));
    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(
        billingLabel(QStringLiteral("dialogTitle"), QStringLiteral("POS Product Grid"), 16, true));
    header->addStretch();
    _close = new QToolButton;
    _close->setObjectName(QStringLiteral("productGridClose"));
    _close->setText(billingGlyph("delete"));
    _close->setToolTip(QStringLiteral("Close"));
    _close->setAutoRaise(true);
    connect(_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(_close);
    column->addLayout(header);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("productGridSearch"));
    // A code scanned here shows its tile.
    _search->setProperty(kTakesScans, true);
    _search->setPlaceholderText(QStringLiteral("Search product or barcode"));
    _search->addAction(glyphIcon(billingGlyph("search")), QLineEdit::LeadingPosition);
    _clear = _search->addAction(glyphIcon(billingGlyph("delete")), QLineEdit::TrailingPosition);
    _clear->setToolTip(QStringLiteral("Clear search"));
    _clear->setVisible(false);
    connect(_clear, &QAction::triggered, this, [this] {
        _search->clear();
        // clear() may have just started the timer through textChanged; _refresh stops it again, so
        // the tiles are laid once.
        _refresh();
    });
    // Starting a running timer only pushes its single shot back, so a burst of characters handled
    // in one go costs one refresh and not one each.
    _refreshSoon = new QTimer(this);
    _refreshSoon->setSingleShot(true);
    _refreshSoon->setInterval(0);
    connect(_refreshSoon, &QTimer::timeout, this, [this] { _refresh(); });
    connect(_search, &QLineEdit::textChanged, this, [this] {
        // The field shows each key at once; the tiles follow once the keys
        // that came with it are in.
        _clear->setVisible(!trim(utf8(_search->text())).empty());
        _refreshSoon->start();
    });
    column->addWidget(_search);

    auto* chipArea = new QScrollArea;
    chipArea->setObjectName(QStringLiteral("productGridChips"));
    chipArea->setFrameShape(QFrame::NoFrame);
    chipArea->setFixedHeight(40);
    chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setWidgetResizable(true);
    _chips = new QWidget;
    auto* chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 2, 0, 2);
    chipRow->setSpacing(8);
    chipArea->setWidget(_chips);
    new SmoothWheelScroller(chipArea, Qt::Horizontal, QStringLiteral("grid categories"));
    column->addWidget(chipArea);

    _gridArea = new QScrollArea;
    _gridArea->setObjectName(QStringLiteral("productGridArea"));
    _gridArea->setFrameShape(QFrame::NoFrame);
    _gridArea->setWidgetResizable(true);
    _gridArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new SmoothWheelScroller(_gridArea, Qt::Vertical, QStringLiteral("product grid"));
    column->addWidget(_gridArea, 1);
    _gridContent = new QWidget;
    _gridContent->setObjectName(QStringLiteral("productGridContent"));
    auto* contentColumn = new QVBoxLayout(_gridContent);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto* tiles = new QWidget;
    _grid = new QGridLayout(tiles);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(kTileGap);
    contentColumn->addWidget(tiles);
    _empty = makeGridEmptyState();
    _empty->hide();
    contentColumn->addWidget(_empty);
    contentColumn->addStretch(1);
    _gridArea->setWidget(_gridContent);
    // Chips come first, because _refresh then ticks the one for the category in force.
    _buildChips();
    _refresh();
    _search->setFocus(Qt::OtherFocusReason);
}

std::vector<PosProductGridTile*> ProductGridSheet::tiles() const {
    return _tiles;
}

// The name is not checked here; _refresh passes it through the index's effectiveCategory and keeps
// what that returns.
void ProductGridSheet::selectCategory(const std::string& category) {
    _category = category;
    _refresh();
}

// Runs at once and cancels a refresh still waiting, which would only repeat this one. The category
// is settled before the products are asked for, since both the query and the ticked chip depend on
// it.
void ProductGridSheet::_refresh() {
    _refreshSoon->stop();
    _category = _index->effectiveCategory(_category);
    const std::string search = utf8(_search->text());
    _clear->setVisible(!trim(search).empty());
    _visible = _index->visibleProducts(_category, search, _popular);
    // The chips stay; only the selected one changes.
    for (auto* chip : _chips->findChildren<QPushButton*>(QStringLiteral("productGridChip"))) {
        // Clicking the chosen chip unticks it, as chips are checkable; this ticks it again.
        // setChecked doesn't emit clicked, so no new selection starts.
        chip->setChecked(chip->property("category").toString() == qtext(_category));
    }
    _layTiles();
}

void ProductGridSheet::_buildChips() {
    auto* row = static_cast<QHBoxLayout*>(_chips->layout());
    const BillingDeskColorsStandIn c = billingDeskColors();
    for (const std::string& option : _index->categoryOptions()) {
        auto* chip = new QPushButton(controlText(qtext(PosProductGridTexts::chipLabel(option))));
        chip->setObjectName(QStringLiteral("productGridChip"));
        // Keeps the category's own name, since the visible label goes through chipLabel and
        // controlText and may differ; _refresh compares against this.
        chip->setProperty("category", qtext(option));
        chip->setCheckable(true);
        chip->setChecked(option == _category);
        // Otherwise Enter in the search field could press a chip, as QDialog lets an auto default
        // button answer it.
        chip->setAutoDefault(false);
        // A mouse click leaves the focus in the search field; the Tab key can still reach the
        // chip.
        chip->setFocusPolicy(Qt::TabFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral("QPushButton#productGridChip { border: 1px solid %1; "
                           "border-radius: 15px; padding: 4px 14px; } "
                           "QPushButton#productGridChip:checked { background: %2; "
                           "color: %3; border-color: %2; }")
                .arg(c.slotBorder.name(), c.accentStrong.name(), c.onAccentStrong.name()));
        connect(chip, &QPushButton::clicked, this, [this, option] {
            // Later: the chips are set again while this one's signal runs.
            QTimer::singleShot(0, this, [this, option] { selectCategory(option); });
        });
        row->addWidget(chip);
    }
    row->addStretch();
}

// Matches the tiles to _visible while creating as few as it can. Going from 12 products to 5 drops
// the last 7 and updates those of the first 5 whose product changed; going from 5 to 8 creates 3.
void ProductGridSheet::_layTiles() {
    // Fewer tiles: the last ones go.
    while (_tiles.size() > _visible.size()) {
        PosProductGridTile* tile = _tiles.back();
        _tiles.pop_back();
        _tileProducts.pop_back();
        _grid->removeWidget(tile);
        // Deletion waits for the event loop, so the tile is hidden now to keep it from showing
        // outside the layout meanwhile.
        tile->hide();
        tile->deleteLater();
    }
    for (std::size_t i = 0; i < _tiles.size(); ++i) {
        if (_tileProducts[i] != _visible[i]) {
            _tiles[i]->showProduct(*_visible[i]);
            _tileProducts[i] = _visible[i];
        }
    }
    const std::size_t kept = _tiles.size();
    QPointer<ProductGridSheet> self(this);
    while (_tiles.size() < _visible.size()) {
        const std::size_t i = _tiles.size();
        // The tile in place i adds what that place shows when it is tapped.
        auto* tile = new PosProductGridTile(*_visible[i], _transfer, [self, i] {
            // The check on i matters for a tile already dropped but not yet deleted, whose place
            // may lie past the end of the new list.
            if (self && i < self->_visible.size()) {
                self->_chosen = self->_visible[i];
                self->accept();
            }
        });
        _tiles.push_back(tile);
        _tileProducts.push_back(_visible[i]);
    }
    _empty->setVisible(_visible.empty());
    // After a width change the columns and heights are stale for the kept tiles too, so all are
    // placed anew. Otherwise the kept ones sit right and only those from `kept` on need a cell.
    if (_placedWidth != _gridArea->viewport()->width()) {
        _placeTiles();
        return;
    }
    for (std::size_t i = kept; i < _tiles.size(); ++i) {
        _placeTile(i);
    }
}

// Relies on _columns and _tileHeight from the last _placeTiles. With three columns tile 7 goes to
// row 2, column 1, both counted from zero.
void ProductGridSheet::_placeTile(std::size_t i) {
    _tiles[i]->setFixedHeight(_tileHeight);
    _grid->addWidget(_tiles[i], static_cast<int>(i) / _columns, static_cast<int>(i) % _columns);
}

void ProductGridSheet::_placeTiles() {
    const int width = _gridArea->viewport()->width();
    _placedWidth = width;
    _columns = PosProductGridTexts::columns(width);
    // With three columns in 616 pixels the two gaps take 16 and each tile gets 200. The aspect is
    // width over height, so a larger one makes flatter tiles.
    const int tileWidth = std::max(80, (width - kTileGap * (_columns - 1)) / _columns);
    _tileHeight = static_cast<int>(tileWidth / PosProductGridTexts::tileAspect(_columns));
    for (int i = 0; i < 3; ++i) {
        // Columns no longer used go back to 0; after a change from three to two the third would
        // otherwise still claim width.
        _grid->setColumnStretch(i, i < _columns ? 1 : 0);
    }
    for (PosProductGridTile* tile : _tiles) {
        _grid->removeWidget(tile);
    }
    for (std::size_t i = 0; i < _tiles.size(); ++i) {
        _placeTile(i);
    }
}

void ProductGridSheet::resizeEvent(QResizeEvent* event) {
    ModalSheet::resizeEvent(event);
    // Tiles follow the width: the columns and their height.
    QPointer<ProductGridSheet> self(this);
    // Reads the width a turn later, so the layouts can pass the new size on to the viewport first.
    // Of several resizes in a row, the first call to run lays the tiles and the others find the
    // width already handled; a change in height alone moves nothing.
    QTimer::singleShot(0, this, [self] {
        if (self && self->_placedWidth != self->_gridArea->viewport()->width()) {
            self->_placeTiles();
        }
    });
}

QCoro::Task<std::optional<BillingProductRef>> openPosProductGrid(
    QWidget* parent, std::shared_ptr<const PosProductGridIndex> index,
    std::vector<BillingProductRef> popular, bool transfer) {
    // Deleted here rather than on close, so the chosen product can be read.
    QPointer<ProductGridSheet> sheet =
        new ProductGridSheet(std::move(index), std::move(popular), transfer, parent);
    showInWindow(sheet);
    auto finishing = dialogFinished(sheet);
    const std::optional<int> result = co_await finishing;
    if (!sheet) {
        co_return std::nullopt;
    }
    // Copied out while the sheet still exists. The result is checked after deleteLater, so a
    // cancelled sheet is deleted as well.
    BillingProductRef chosen = sheet->chosen();
    sheet->deleteLater();
    if (!result || *result != QDialog::Accepted || !chosen) {
        co_return std::nullopt;
    }
    co_return chosen;
}

}  // namespace lumbrisk
