#pragma once

#include <QFrame>
#include <QToolButton>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "billing/core/bill_line_tiles.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace lumbrisk {

// A round icon button of a bill line or the entry stepper, drawn by hand.
class BillIconButton : public QToolButton {
    Q_OBJECT
public:
    BillIconButton(const QString& tooltip, const QString& glyph, QSize size, int iconSize,
                   QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hover = false;
};

// What a bill line's tap, quantity buttons and discount button do, given
// the line's index in the draft.
struct CurrentBillListActions {
    std::function<void(std::size_t)> tap;
    std::function<void(std::size_t)> decrease;
    std::function<void(std::size_t)> increase;
    std::function<void(std::size_t)> discount;  // unset: no discount button (slots 0 and -1)
};

// One bill line: name, detail, quantity build-up, line discount button and
// KOT / token state, the amount and the two quantity buttons. A tap
// elsewhere on the tile loads the line for a correction. It is changed in
// place when its line changes: only the parts whose text differs are
// touched, and the parts a line does not show are made when first needed.
class BillItemTile : public QFrame {
    Q_OBJECT
public:
    BillItemTile(std::shared_ptr<const CurrentBillListActions> actions, bool desktop,
                 QWidget* parent = nullptr);

    const BillLineTileText& text() const { return _text; }
    void setText(const BillLineTileText& text);
    // The line's index in the draft, which the actions are given.
    std::size_t index() const { return _index; }
    void setIndex(std::size_t index) { _index = index; }
    bool highlighted() const { return _highlighted; }
    // Its buttons in the order Tab visits them: discount (once made),
    // minus, plus.
    std::vector<QWidget*> focusables() const;
    // The recently added look, faded in or out over 180 ms; `again` fades
    // it in anew (another line took the tile).
    void setHighlighted(bool highlighted, bool again = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The text column, top to bottom; the optional parts are made on first
    // use, in their place.
    enum Part { name, detail, expression, discount, printStatus, partCount };
    void _run(const std::function<void(std::size_t)>& action) const;
    void _showPart(Part part, bool shown);
    QWidget* _makePart(Part part);

    std::shared_ptr<const CurrentBillListActions> _actions;
    BillLineTileText _text;
    std::size_t _index = 0;
    bool _desktop;
    bool _highlighted = false;
    bool _hover = false;
    double _tint = 0;  // 0..1, animated over 180 ms
    QHBoxLayout* _row;
    QVBoxLayout* _column;
    std::array<QWidget*, partCount> _parts{};
    QLabel* _amount;
    QWidget* _minus;
    QWidget* _plus;
    QWidget* _mark = nullptr;
    QVariantAnimation* _animation = nullptr;
};

// A column of bill line tiles that places them itself, each at its own
// height, one under the other. A tile added at the end moves no other tile,
// and a tile that grows or goes moves only those below it; a box layout
// sets every tile's geometry again on each change, which a long bill feels
// on every scan.
class BillTileColumn : public QWidget {
public:
    explicit BillTileColumn(int spacing, QWidget* parent = nullptr);

    const std::vector<BillItemTile*>& tiles() const { return _tiles; }
    // Shows `tile`, a child of this column, at `index`.
    void insert(std::size_t index, BillItemTile* tile);
    // Lets go of `tile`, which stays a child until it is deleted.
    void remove(BillItemTile* tile);
    // Hides a tile or shows it again in its place; a hidden tile takes no
    // room.
    void setShown(BillItemTile* tile, bool shown);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Measures every tile again and moves those from the first that changed.
    void _measure();
    // Places the tiles from `index` on, and sizes the column to them.
    void _placeFrom(std::size_t index);
    int _heightOf(const BillItemTile* tile) const;
    std::size_t _indexOf(const BillItemTile* tile) const;

    int _spacing;
    std::vector<BillItemTile*> _tiles;
    std::vector<int> _heights;  // 0 for a hidden tile
    std::vector<int> _tops;
    int _total = 0;
    int _minWidth = 0;
};

}  // namespace lumbrisk
