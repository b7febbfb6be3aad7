#pragma once

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "billing/core/bill_draft.h"
#include "billing/core/slot_board_model.h"
#include "dashboard/core/slot_layout.h"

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

struct SlotBoardCallbacks {
    std::function<void(std::int64_t)> tap;
    std::function<void(std::int64_t)> longPress;  // rename
    std::function<void(std::int64_t)> shift;      // moves the reverse-L start
};

// One slot tile of either board. A tap runs on release; a press held for
// the long-press time runs the long press instead (when the tile has one).
class SlotTileView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { compact, desktop };
    SlotTileView(Kind kind, std::int64_t slot, const SlotTileText& text, SlotTileState state,
                 bool selected, std::function<void()> tap, std::function<void()> longPress,
                 QWidget* parent = nullptr);

    std::int64_t slot() const { return _slot; }
    bool selected() const { return _selected; }
    SlotTileState state() const { return _state; }
    QString label() const;
    QString amount() const;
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
    Kind _kind;
    std::int64_t _slot;
    SlotTileText _text;
    SlotTileState _state;
    bool _selected;
    std::function<void()> _tap;
    std::function<void()> _longPress;
    QTimer _pressTimer;
    QPoint _pressAt;
    bool _pressed = false;
    bool _longPressed = false;
    double _entrance = 1;  // 0..1
    QPointF _entranceFrom;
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
// slots in a scrolling row).
class CompactSlotBoard : public QFrame {
    Q_OBJECT
public:
    explicit CompactSlotBoard(SlotBoardCallbacks callbacks, QWidget* parent = nullptr);
    void setValues(const SlotBoardValues& values);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SlotBoardCallbacks _callbacks;
    bool _reverseL = false;
    QWidget* _content = nullptr;
    SlotPathDragScope* _drag = nullptr;
    std::vector<std::int64_t> _shownSlots;  // the reverse-L cells, for the slide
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
    void _rebuild();
    SlotBoardCallbacks _callbacks;
    SlotBoardValues _values;
    QWidget* _content = nullptr;
    SlotPathDragScope* _drag = nullptr;
    int _builtHeight = -1;
    std::vector<std::int64_t> _shownSlots;  // for the slide
};

// The desktop board: title and date, the metrics with the transfer and
// purchase tiles in a row that scrolls under the wheel, and the section
// grid of the bill slots.
class DesktopSlotBoard : public QFrame {
    Q_OBJECT
public:
    explicit DesktopSlotBoard(SlotBoardCallbacks callbacks, QWidget* parent = nullptr);
    void setValues(const SlotBoardValues& values);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuild();
    void _rebuildGrid();
    SlotBoardCallbacks _callbacks;
    SlotBoardValues _values;
    QWidget* _header = nullptr;
    QScrollArea* _grid = nullptr;
    SmoothWheelScroller* _gridScroller = nullptr;
    MouseDragScroller* _gridDrag = nullptr;
    int _gridColumns = 0;
};

}  // namespace lumbrisk
