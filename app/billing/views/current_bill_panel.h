#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "billing/core/bill_line_tiles.h"

namespace lumbrisk {

class SmoothWheelScroller;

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

// One bill line: name, detail, quantity build-up, line discount button and
// KOT / token state, the amount and the two quantity buttons. A tap
// elsewhere on the tile loads the line for a correction.
struct BillItemTileActions {
    std::function<void()> tap;
    std::function<void()> decrease;
    std::function<void()> increase;
    std::function<void()> discount;  // unset: no discount button (slots 0 and -1)
};

class BillItemTile : public QFrame {
    Q_OBJECT
public:
    BillItemTile(const BillLineTileText& text, bool highlighted, bool desktop,
                 BillItemTileActions actions, QWidget* parent = nullptr);
    bool highlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    BillItemTileActions _actions;
    bool _highlighted;
    bool _desktop;
    bool _hover = false;
    double _tint = 0;  // 0..1, animated over 180 ms
    QVariantAnimation* _animation = nullptr;
};

// "No items in this table yet. ..." in place of the list.
class EmptyBillState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyBillState(const std::string& slotTerm, QWidget* parent = nullptr);
};

// PRODUCT / AMOUNT / QTY over the desktop line tiles.
class DesktopBillTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit DesktopBillTableHeader(QWidget* parent = nullptr);
};

// One line as the page hands it to the list: its index in the draft (the
// actions carry it), its texts and whether it is the recently added line.
struct CurrentBillLine {
    std::size_t index = 0;
    BillLineTileText text;
    bool highlighted = false;
};

struct CurrentBillListActions {
    std::function<void(std::size_t)> tap;
    std::function<void(std::size_t)> decrease;
    std::function<void(std::size_t)> increase;
    std::function<void(std::size_t)> discount;  // unset on slots 0 and -1
};

// The scrolling list of the selected draft's lines (or the empty notice),
// with the "Last added" banner above it while the marker runs. Its wheel
// steps glide.
class CurrentBillList : public QWidget {
    Q_OBJECT
public:
    CurrentBillList(bool desktop, CurrentBillListActions actions, QWidget* parent = nullptr);

    // Lines in screen order; an empty list shows the empty notice for
    // `slotTerm`. `banner` is shown above the list when set.
    void setLines(const std::vector<CurrentBillLine>& lines, const std::string& slotTerm,
                  const std::optional<std::string>& banner);
    // After a new line: drops a pending glide, then moves the list to the
    // top (at once when `reducedMotion`, else over 180 ms).
    void scrollToTop(bool reducedMotion);
    QScrollArea* scrollArea() const { return _scroll; }
    SmoothWheelScroller* scroller() const { return _scroller; }

private:
    bool _desktop;
    CurrentBillListActions _actions;
    QLabel* _banner;
    QScrollArea* _scroll;
    SmoothWheelScroller* _scroller;
    QVariantAnimation* _toTop = nullptr;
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
