#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "billing/core/bill_line_tiles.h"
#include "billing/views/bill_item_tile.h"
#include "ui/widgets/keyed_rows.h"

namespace lumbrisk {

class SmoothWheelScroller;

// "No items in this table yet. ..." in place of the list.
class EmptyBillState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyBillState(const std::string& slotTerm, QWidget* parent = nullptr);
    void setSlotTerm(const std::string& slotTerm);

private:
    std::string _slotTerm;
    QLabel* _text;
};

// PRODUCT / AMOUNT / QTY over the desktop line tiles.
class DesktopBillTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit DesktopBillTableHeader(QWidget* parent = nullptr);
};

// How the list shows the draft's lines.
struct CurrentBillListView {
    // The recently added line, by its index in the draft: listed first, and
    // highlighted while `highlightRecent` (its 3-second marker runs).
    std::optional<std::size_t> recent;
    bool highlightRecent = false;
    bool transfer = false;  // slot 0: transfer quantities instead of money
    bool discount = false;  // bill slots: each line's discount button
    std::string slotTerm;   // of the empty notice
    // "Last added: ..." over the list.
    std::optional<std::string> banner;
    // The bill's slot: a line's tile means that line of that bill, also to
    // a tap held while the page is drawn anew.
    std::int64_t slot = 0;
};

// The scrolling list of the selected draft's lines (or the empty notice),
// with the "Last added" banner above it while the marker runs. Its wheel
// steps glide. Tiles follow the lines one by one (a keyed column): a line
// whose values are unchanged keeps its tile untouched, a changed line's
// tile is changed in place, a new line adds one tile and a removed line
// removes one; a long bill costs no more to change than a short one. The
// recently added line shows first in the column's pinned copy, its own tile
// standing aside, so a line added at the end of a long bill moves no tile.
class CurrentBillList : public QWidget {
    Q_OBJECT
public:
    CurrentBillList(bool desktop, CurrentBillListActions actions, QWidget* parent = nullptr);

    // The draft's lines in draft order.
    void setLines(const std::vector<BillItemRef>& lines, const CurrentBillListView& view);
    // The tiles in screen order.
    std::vector<BillItemTile*> tiles() const;
    // Puts `heading` on the banner's row, before it, where the list has
    // little height to spare.
    void setHeading(QWidget* heading);
    // After a new line: drops a pending glide, then moves the list to the
    // top (at once when `reducedMotion`, else over 180 ms).
    void scrollToTop(bool reducedMotion);
    QScrollArea* scrollArea() const { return _scroll; }
    SmoothWheelScroller* scroller() const { return _scroller; }
    // Asks the layout for room to show the first `count` lines whole (with
    // the banner while it shows), so that the parts beside it give way
    // first; 0 asks for nothing.
    void setWholeLines(int count);
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A tile's text, and the line of the bill it stands for (KeyHold::kTapMeans).
    struct ShownLine {
        BillLineTileText text;
        QString means;
        bool operator==(const ShownLine&) const = default;
    };
    using Tiles = KeyedRows<ShownLine>;
    void _fitHeaderRow();
    void _fitWholeLines();

    bool _desktop;
    std::shared_ptr<const CurrentBillListActions> _actions;
    QWidget* _headerRow;
    QWidget* _heading = nullptr;
    QLabel* _banner;
    QString _bannerText;
    QScrollArea* _scroll;
    SmoothWheelScroller* _scroller;
    EmptyBillState* _empty;
    Tiles* _tiles;  // one tile per line, in draft order
    // The lines as last shown, with the texts' settings they were shown with.
    std::vector<BillItemRef> _lines;
    bool _transfer = false;
    bool _discount = false;
    std::int64_t _slot = 0;
    // The recently added line as last shown first: its index and key.
    std::optional<std::pair<std::size_t, std::string>> _recent;
    QVariantAnimation* _toTop = nullptr;
    int _wholeLines = 0;
    int _wholeLinesHeight = 0;  // the height they ask for
};

// The desktop panel around the list: header with title, line and quantity
// figures and the total pill, a divider and the column header.
class DesktopCurrentBillPanel : public QFrame {
    Q_OBJECT
public:
    explicit DesktopCurrentBillPanel(QWidget* list, QWidget* parent = nullptr);
    void setHeader(const CurrentBillHeader& header);

private:
    QLabel* _title;
    QLabel* _subtitle;
    QLabel* _pill;
    DesktopBillTableHeader* _columns;
};

// The entry quantity of the desktop entry card: minus, the "QTY" field and
// plus, 104 x 38.
struct QuantityStepperActions {
    std::function<void()> decrease;
    std::function<void()> increase;
    std::function<void(const QString&)> changed;
    std::function<void()> submit;
};

class DesktopQuantityStepper : public QFrame {
    Q_OBJECT
public:
    explicit DesktopQuantityStepper(QuantityStepperActions actions, QWidget* parent = nullptr);
    QLineEdit* field() const { return _field; }

private:
    QLineEdit* _field;
};

}  // namespace lumbrisk
