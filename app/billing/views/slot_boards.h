#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "billing/core/bill_draft.h"
#include "billing/core/slot_board_model.h"
#include "dashboard/core/slot_layout.h"
#include "ui/widgets/keyed_rows.h"

namespace lumbrisk {

class MouseDragScroller;
class SmoothWheelScroller;

// What the page hands the slot boards on every build.
struct SlotBoardValues {
    std::int64_t slotCount = 0;
    std::int64_t selectedSlot = 1;
    SlotNames names;
    std::vector<SlotSectionConfig> sections;
    std::string preset;
    bool reverseL = false;  // the vertical slots setting; off for the desktop board
    std::string dateText;   // the business date, written 05 Mar 2025
    bool dateClosed = false;
    BillDrafts drafts;
    SlotBoardCounts counts;
    std::int64_t reverseLStart = 0;
    int slideDirection = 1;
};

// What every tile's label is made from; when it changes, every label is
// made again.
struct SlotBoardLabels {
    SlotNames names;
    std::string preset;
    bool operator==(const SlotBoardLabels&) const = default;
};

struct SlotBoardCallbacks {
    std::function<void(std::int64_t)> tap;
    std::function<void(std::int64_t)> longPress;  // rename
    std::function<void(std::int64_t)> shift;      // moves the reverse-L start
};

// A draft's lines as a tile was drawn from them. Lines are never changed in
// place, so the same lines are the same line objects; a board shares one
// copy while a slot's lines stay the same (see SlotLinesShown).
using SlotLines = std::shared_ptr<const std::vector<BillItemRef>>;
// Per board: each slot's lines as last shown.
using SlotLinesShown = std::unordered_map<std::int64_t, SlotLines>;

// What a slot tile shows, as the boards' keyed columns compare it from one
// change to the next: the slot, its selection, the labels as they stood
// (by revision) and what of its draft a tile draws. A tile whose slot,
// draft look, selection and labels stayed is left alone, so a change of
// one bill redraws one tile.
struct SlotTileShown {
    std::int64_t slot = 0;
    bool selected = false;
    int labels = 0;
    SlotLines lines;  // none without lines
    bool estimate = false;
    std::string discountType;
    double discountValue = 0;
    bool operator==(const SlotTileShown& other) const {
        const bool sameLines =
            lines == other.lines || (lines && other.lines && sameLineValues(*lines, *other.lines));
        return slot == other.slot && selected == other.selected && labels == other.labels &&
               sameLines && estimate == other.estimate && discountType == other.discountType &&
               discountValue == other.discountValue;
    }
};

// A group's heading in the desktop grid.
struct SlotHeadingShown {
    std::string title;
    std::size_t count = 0;
    bool operator==(const SlotHeadingShown&) const = default;
};

// One slot tile of either board. A tap runs on release; a press held for
// the long-press time runs the long press instead (when the tile has one).
// The boards keep their tiles in keyed columns (see SlotTileShown).
class SlotTileView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { compact, desktop };
    explicit SlotTileView(Kind kind, QWidget* parent = nullptr);

    // Shows `slot` with its texts and state. Moving to another slot drops a
    // press under way.
    void setSlot(std::int64_t slot, const SlotTileText& text, SlotTileState state, bool selected);
    // Run with the slot shown; no long press when `longPress` is empty.
    void setActions(std::function<void(std::int64_t)> tap,
                    std::function<void(std::int64_t)> longPress);

    Kind kind() const { return _kind; }
    std::int64_t slot() const { return _slot; }
    bool selected() const { return _selected; }
    SlotTileState state() const { return _state; }
    QString label() const;
    QString amount() const;
    // The label and the amount as the tile draws them at its size: whole,
    // or cut with an ellipsis where they do not fit.
    QString shownLabel() const;
    QString shownAmount() const;
    // The narrowest width at which both are drawn whole (the label at the
    // smallest size it shrinks to).
    int widthForWholeTexts() const;
    // The tile came into a place that showed another slot: it fades in
    // while sliding 0.26 of its size along `axis`, from the right (below)
    // for a direction of 1, else from the left (above), over 190 ms.
    void animateEntrance(Qt::Orientation axis, int direction);
    bool entering() const { return _entrance < 1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static constexpr int kSmallestLabel = 11;  // pixels

    void _dropPress();
    QRectF _box() const;
    static QRectF _inner(const QRectF& box);
    QFont _labelFont(double width) const;
    QFont _amountFont() const;

    Kind _kind;
    std::int64_t _slot = 0;
    SlotTileText _text;
    SlotTileState _state = SlotTileState::empty;
    bool _selected = false;
    std::function<void(std::int64_t)> _tap;
    std::function<void(std::int64_t)> _longPress;
    QTimer _pressTimer;
    QPoint _pressAt;
    bool _pressed = false;
    bool _longPressed = false;
    double _entrance = 1;  // 0..1
    QPointF _entranceFrom;
    QPointer<QObject> _entranceAnimation;
};

// Turns a drag along one axis into reverse-L shifts: every 42 pixels
// collected ask for +1 (forwards) or -1; the rest is dropped when the drag
// ends or is cancelled. Watches the widgets it is installed on (the tiles,
// which still get their taps). Once a press moves, `host` takes the mouse,
// so the drag goes on while each step rebuilds the tiles under it.
class SlotPathDragScope : public QObject {
    Q_OBJECT
public:
    static constexpr double kStepPixels = 42;
    SlotPathDragScope(Qt::Orientation axis, std::function<void(std::int64_t)> shift, QWidget* host);
    void watch(QWidget* widget);
    double accumulated() const { return _accumulator; }
    bool dragging() const { return _grabbed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _end();

    QWidget* _host;
    Qt::Orientation _axis;
    std::function<void(std::int64_t)> _shift;
    double _accumulator = 0;
    std::optional<QPointF> _last;
    std::optional<QPointF> _pressedAt;
    bool _grabbed = false;
};

// The compact board: the dark teal card with the date, the open total and
// the counts, a hint and the slot strip (the reverse-L row of five, or all
// slots in a scrolling row). Its parts are made once and brought up to date
// on each change; the strip's tiles are one keyed column, which moves
// between the row and the scrolling strip as the arrangement changes.
class CompactSlotBoard : public QFrame {
    Q_OBJECT
public:
    explicit CompactSlotBoard(SlotBoardCallbacks callbacks, QWidget* parent = nullptr);
    void setValues(const SlotBoardValues& values);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _makeStrip(bool reverseL);

    SlotBoardCallbacks _callbacks;
    bool _reverseL = false;
    QLabel* _date = nullptr;
    QLabel* _closed = nullptr;
    QLabel* _total = nullptr;
    QLabel* _active = nullptr;
    QLabel* _estimate = nullptr;
    QLabel* _hint = nullptr;
    QWidget* _strip = nullptr;  // the reverse-L band or the scrolling strip
    // The tiles: by slot in the scrolling strip, by cell in the row.
    KeyedRows<SlotTileShown>* _tiles = nullptr;
    SlotPathDragScope* _drag = nullptr;
    std::optional<SlotBoardLabels> _labels;  // as last drawn
    int _labelsRevision = 0;
    SlotLinesShown _linesShown;
    const SlotBoardValues* _drawing = nullptr;  // while the values are drawn
};

// The vertical rail of the reverse-L arrangement, continuing the slots from
// the reverse-L start + 5 downwards.
class SlotSideRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 68;
    explicit SlotSideRail(SlotBoardCallbacks callbacks, QWidget* parent = nullptr);
    void setValues(const SlotBoardValues& values);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _refresh();
    SlotBoardCallbacks _callbacks;
    SlotBoardValues _values;
    QWidget* _content = nullptr;
    QLabel* _hint = nullptr;
    SlotPathDragScope* _drag = nullptr;
    KeyedRows<SlotTileShown>* _tiles = nullptr;  // by place, top down
    int _builtHeight = -1;
    std::optional<SlotBoardLabels> _labels;  // as last drawn
    int _labelsRevision = 0;
    SlotLinesShown _linesShown;
    const SlotBoardValues* _drawing = nullptr;  // while the values are drawn
};

// The desktop board: title and date, the metrics with the transfer and
// purchase tiles in a row that scrolls under the wheel, and the section
// grid of the bill slots: one keyed column of group headings and lines of
// tiles, in which each bill slot keeps its tile while it exists.
class DesktopSlotBoard : public QFrame {
    Q_OBJECT
public:
    explicit DesktopSlotBoard(SlotBoardCallbacks callbacks, QWidget* parent = nullptr);
    void setValues(const SlotBoardValues& values);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using GridShown = std::variant<SlotHeadingShown, SlotTileShown>;
    void _setMetrics(const std::vector<SlotBoardMetric>& metrics);
    // Tiles per line and the grid's height, from the groups and the width.
    void _fitGrid();
    // The strip beside the titles where the header holds both whole, else
    // under them.
    void _fitHeader();

    SlotBoardCallbacks _callbacks;
    QWidget* _header = nullptr;
    QWidget* _headerRow = nullptr;
    QWidget* _titles = nullptr;
    QLabel* _title = nullptr;
    QLabel* _subtitle = nullptr;
    QScrollArea* _strip = nullptr;
    QWidget* _stripItems = nullptr;
    MouseDragScroller* _stripDrag = nullptr;
    std::vector<QWidget*> _metricBoxes;
    std::optional<std::vector<SlotBoardMetric>> _metrics;  // as last drawn
    SlotTileView* _transferTile = nullptr;
    SlotTileView* _purchaseTile = nullptr;
    SlotTileShown _transferShown;  // as last drawn
    SlotTileShown _purchaseShown;
    QScrollArea* _grid = nullptr;
    QWidget* _gridContent = nullptr;
    SmoothWheelScroller* _gridScroller = nullptr;
    MouseDragScroller* _gridDrag = nullptr;
    KeyedRows<GridShown>* _cells = nullptr;
    std::vector<SlotGroup> _groups;
    int _gridColumns = 0;
    std::optional<SlotBoardLabels> _labels;  // as last drawn
    int _labelsRevision = 0;
    SlotLinesShown _linesShown;
    const SlotBoardValues* _drawing = nullptr;  // while the values are drawn
};

}  // namespace lumbrisk
