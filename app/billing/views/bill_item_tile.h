#pragma once

#include <QFrame>
#include <QToolButton>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // While `clicked` is sent: whether a mouse (or a touch) pressed it, not
    // a key.
    bool clickedByMouse() const { return _mouseClick; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _hover = false;
    bool _mouseClick = false;
};

// What a bill line's tap, quantity buttons and discount button do, given
// the line's index in the draft.
struct CurrentBillListActions {
    std::function<void(std::size_t)> tap;
    std::function<void(std::size_t)> decrease;
    std::function<void(std::size_t)> increase;
    std::function<void(std::size_t)> discount;  // unset: no discount button (slots 0 and -1)
    // A quantity button pressed by key (Enter or Space), with the step: the
    // button keeps the focus for the next key. Unset: as decrease and
    // increase.
    std::function<void(std::size_t, std::int64_t)> keyStep = nullptr;
};

// One bill line: name, detail, quantity build-up, line discount button and
// KOT / token state, the amount and the two quantity buttons. A tap
// elsewhere on the tile, or Enter or Space while it has the focus, loads
// the line for a correction. It is changed in place when its line changes:
// only the parts whose text differs are touched, and the parts a line does
// not show are made when first needed.
class BillItemTile : public QFrame {
    Q_OBJECT
public:
    // The line's index in the draft (which the actions are given), asked
    // when an action runs: the lines above it may have changed since.
    using Locate = std::function<std::optional<std::size_t>(const BillItemTile*)>;
    BillItemTile(std::shared_ptr<const CurrentBillListActions> actions, bool desktop, Locate locate,
                 QWidget* parent = nullptr);

    const BillLineTileText& text() const { return _text; }
    void setText(const BillLineTileText& text);
    bool highlighted() const { return _highlighted; }
    // What Tab visits, in order: the tile, its discount button (once
    // made), minus, plus.
    std::vector<QWidget*> focusables();
    // The recently added look, faded in or out over 180 ms; `again` fades
    // it in anew (another line took the tile).
    void setHighlighted(bool highlighted, bool again = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The text column, top to bottom; the optional parts are made on first
    // use, in their place.
    enum Part { name, detail, expression, discount, printStatus, partCount };
    void _run(const std::function<void(std::size_t)>& action) const;
    void _step(const BillIconButton* button, std::int64_t delta) const;
    void _showPart(Part part, bool shown);
    QWidget* _makePart(Part part);

    std::shared_ptr<const CurrentBillListActions> _actions;
    Locate _locate;
    BillLineTileText _text;
    bool _desktop;
    bool _highlighted = false;
    bool _hover = false;
    double _tint = 0;  // 0..1, animated over 180 ms
    QHBoxLayout* _row;
    QVBoxLayout* _column;
    // The lines of detail and build-up, and of discount and print state.
    QHBoxLayout* _detailLine = nullptr;
    QHBoxLayout* _stateLine = nullptr;
    std::array<QWidget*, partCount> _parts{};
    QLabel* _amount;
    QWidget* _buttons;
    QWidget* _minus;
    QWidget* _plus;
    QWidget* _mark = nullptr;
    QVariantAnimation* _animation = nullptr;
};

}  // namespace lumbrisk
