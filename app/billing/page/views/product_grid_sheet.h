#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/page/core/product_pickers.h"
#include "billing/page/views/modal_sheet.h"

class QAction;
class QGridLayout;
class QLineEdit;
class QScrollArea;
class QTimer;
class QToolButton;

namespace lumbrisk {

class PosProductGridTile;

// "POS Product Grid": a bottom sheet of category chips, a search field and
// product tiles for touch billing. A tile closes the sheet with its
// product; the close button, Escape and a click above the sheet close it
// with nothing.
class ProductGridSheet : public ModalSheet {
    Q_OBJECT
public:
    ProductGridSheet(std::shared_ptr<const PosProductGridIndex> index,
                     std::vector<BillingProductRef> popular, bool transfer, QWidget* parent);

    BillingProductRef chosen() const { return _chosen; }
    QLineEdit* searchField() const { return _search; }
    QAction* clearAction() const { return _clear; }
    QToolButton* closeButton() const { return _close; }
    const std::string& category() const { return _category; }
    const std::vector<BillingProductRef>& visible() const { return _visible; }
    // The tiles now shown, in order.
    std::vector<PosProductGridTile*> tiles() const;
    int columns() const { return _columns; }
    void selectCategory(const std::string& category);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _refresh();
    void _buildChips();
    // The tiles of `_visible`: the tiles shown keep their places and show
    // their new products; only the missing ones are made.
    void _layTiles();
    // Places every tile for the width the grid has now.
    void _placeTiles();
    void _placeTile(std::size_t index);

    std::shared_ptr<const PosProductGridIndex> _index;
    std::vector<BillingProductRef> _popular;
    bool _transfer;
    std::string _category = "All";
    std::vector<BillingProductRef> _visible;
    BillingProductRef _chosen;
    QLineEdit* _search = nullptr;
    QAction* _clear = nullptr;
    QToolButton* _close = nullptr;
    QWidget* _chips = nullptr;
    QScrollArea* _gridArea = nullptr;
    QWidget* _gridContent = nullptr;
    QGridLayout* _grid = nullptr;
    QWidget* _empty = nullptr;
    // The tiles shown, in order, and the product each shows.
    std::vector<PosProductGridTile*> _tiles;
    std::vector<BillingProductRef> _tileProducts;
    int _columns = 0;
    int _placedWidth = -1;
    int _tileHeight = 0;
    // Keys typed together (a scan, a fast typist) are searched once, for
    // the text they leave.
    QTimer* _refreshSoon = nullptr;
};

// Opens the grid over `parent`'s window and waits for the tapped product;
// nothing when it was closed or the window went first.
QCoro::Task<std::optional<BillingProductRef>> openPosProductGrid(
    QWidget* parent, std::shared_ptr<const PosProductGridIndex> index,
    std::vector<BillingProductRef> popular, bool transfer);

}  // namespace lumbrisk
