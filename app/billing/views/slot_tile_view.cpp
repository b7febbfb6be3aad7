// One slot tile of either board, with its looks, and the tile a board
// makes for a slot.
#include "billing/views/slot_boards.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVariantAnimation>

#include <algorithm>

#include "billing/core/billing_colors.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/slot_board_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/key_hold.h"

namespace lumbrisk {

namespace {

using namespace billing_colors;

// The colours of one tile state. The fill runs from `from` at the top left to `to` at the bottom
// right; `border` gives way to other pens when the tile is selected or focused.
struct TileLook {
    QColor from;
    QColor to;
    QColor text;
    QColor border;
};

// The empty state leaves the switch and gets the return below it, so a value outside the enum also
// ends up with a look.
TileLook compactLook(SlotTileState state) {
    const QColor white(Qt::white);
    switch (state) {
        case SlotTileState::special:
            return {billingColor(compactSpecialFrom), billingColor(compactSpecialTo), white,
                    QColor(255, 255, 255, 60)};
        case SlotTileState::estimate:
            return {billingColor(estimateFrom), billingColor(estimateTo), billingColor(onWarm),
                    billingColor(estimateTo)};
        case SlotTileState::open:
            return {billingColor(compactOpenFrom), billingColor(compactOpenTo),
                    billingColor(onWarm), billingColor(compactOpenBorder)};
        case SlotTileState::empty:
            break;
    }
    // White at about 20% fading to 9%, so whatever lies behind an empty tile shows through.
    return {QColor(255, 255, 255, 51), QColor(255, 255, 255, 23), white, QColor(255, 255, 255, 60)};
}

// Only the empty state reads the current desk colours here, choosing its gradient by the light
// flag.
TileLook desktopLook(SlotTileState state) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    const QColor white(Qt::white);
    switch (state) {
        case SlotTileState::special:
            return {billingColor(desktopSpecialFrom), billingColor(desktopSpecialTo), white,
                    billingColor(desktopSpecialBorder)};
        case SlotTileState::estimate:
            return {billingColor(estimateFrom), billingColor(estimateTo), billingColor(onWarm),
                    billingColor(desktopEstimateBorder)};
        case SlotTileState::open:
            return {billingColor(desktopOpenFrom), billingColor(desktopOpenTo), white,
                    billingColor(desktopOpenBorder)};
        case SlotTileState::empty:
            break;
    }
    return {billingColor(c.light ? emptyLightFrom : emptyDarkFrom),
            billingColor(c.light ? emptyLightTo : emptyDarkTo), c.text, c.slotBorder};
}

// The shared path for new and reused tiles. The text depends on the kind of tile, while state and
// selection are worked out alike for both boards.
void drawSlot(SlotTileView* tile, std::int64_t slot, const SlotBoardValues& v) {
    const BillDraft* draft = v.drafts.find(slot);
    const std::string label = SlotLayout::_slotLabelFor(slot, v.names, v.preset);
    const SlotTileText text = tile->kind() == SlotTileView::Kind::compact
                                  ? SlotBoardModel::compactTileText(slot, label, draft)
                                  : SlotBoardModel::desktopTileText(slot, label, draft);
    tile->setSlot(slot, text, SlotBoardModel::tileState(slot, draft), slot == v.selectedSlot);
}

void bindActions(SlotTileView* tile, const SlotBoardCallbacks& callbacks, bool withLongPress) {
    // A null long press leaves the tile's function empty, which the hold timer checks before
    // calling it.
    tile->setActions(callbacks.tap, withLongPress ? callbacks.longPress : nullptr);
}

}  // namespace

// Gathers the values a tile's picture depends on, so that two results can be compared instead of
// drawing again.
SlotTileShown slot_board_parts::shownOf(std::int64_t slot, const SlotBoardValues& v, int labels,
                                        SlotLinesShown& lines) {
    SlotTileShown shown;
    shown.slot = slot;
    shown.selected = slot == v.selectedSlot;
    shown.labels = labels;
    // What of a draft a tile draws: its lines (never changed in place),
    // estimate flag and bill discount.
    const BillDraft* draft = v.drafts.find(slot);
    if (draft && !draft->items().empty()) {
        // Compared, not copied, while they stay the same.
        SlotLines& last = lines[slot];
        // A slot seen for the first time has just got a null entry, hence the first test. When the
        // lines differ a new vector is made, and holders of the old pointer keep the old lines
        // unchanged.
        if (!last || !sameLineValues(*last, draft->items())) {
            last = std::make_shared<const std::vector<BillItemRef>>(draft->items());
        }
        shown.lines = last;
    }
    // Outside the check for lines, so a draft without any still passes on its estimate flag and
    // discount.
    if (draft) {
        shown.estimate = draft->estimatePrinted();
        shown.discountType = draft->discountType();
        shown.discountValue = draft->discountValue();
    }
    return shown;
}

// Binds the actions itself, because drawSlotTile() does so only when a tile changes its slot.
SlotTileView* slot_board_parts::makeSlotTile(SlotTileView::Kind kind, std::int64_t slot,
                                             const SlotBoardValues& v,
                                             const SlotBoardCallbacks& callbacks,
                                             bool withLongPress, QWidget* parent) {
    auto* tile = new SlotTileView(kind, parent);
    bindActions(tile, callbacks, withLongPress);
    drawSlot(tile, slot, v);
    return tile;
}

void slot_board_parts::drawSlotTile(SlotTileView* tile, std::int64_t slot, const SlotBoardValues& v,
                                    const SlotBoardCallbacks& callbacks, bool withLongPress) {
    // Must come before drawSlot(), which gives the tile its new slot and would make this test
    // false. A tile that keeps its slot keeps the callbacks it already has.
    if (tile->slot() != slot) {
        bindActions(tile, callbacks, withLongPress);
    }
    drawSlot(tile, slot, v);
}

// Raises the revision exactly when names or preset change, so comparing one number can stand for
// comparing all labels. On the first call `shown` is unset and differs from any labels, so a
// revision of 0 becomes 1.
bool slot_board_parts::followLabels(std::optional<SlotBoardLabels>& shown, int& revision,
                                    const SlotBoardValues& v) {
    SlotBoardLabels labels{v.names, v.preset};
    if (labels == shown) {
        return false;
    }
    shown = std::move(labels);
    ++revision;
    return true;
}

// ---- SlotTileView

SlotTileView::SlotTileView(Kind kind, QWidget* parent) : QWidget(parent), _kind(kind) {
    setObjectName(kind == Kind::compact ? QStringLiteral("slotTile")
                                        : QStringLiteral("desktopSlotTile"));
    // Takes focus by Tab only, so a click on a tile does not pull it away from another widget.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    // A child, so a test can find the hold and step it.
    _pressTimer.setParent(this);
    // The timer is a member, not made with new. It is destroyed before the QWidget base deletes
    // its children and leaves the parent's list by itself, so it is not deleted twice.
    _pressTimer.setObjectName(QStringLiteral("slotTileHoldTimer"));
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(QApplication::styleHints()->mousePressAndHoldInterval());
    connect(&_pressTimer, &QTimer::timeout, this, [this] {
        if (_pressed && _longPress) {
            // Set before the callback, so the release that follows is no tap as well. Without a
            // long press action it stays false, and a long hold still ends as a tap.
            _longPressed = true;
            _longPress(_slot);
        }
    });
}

void SlotTileView::setSlot(std::int64_t slot, const SlotTileText& text, SlotTileState state,
                           bool selected) {
    // A press belongs to the slot it began on. If a tile pressed as slot 3 is redrawn as slot 7,
    // the release must not tap 7.
    if (slot != _slot) {
        _dropPress();
    }
    _slot = slot;
    // A tap held behind keys chooses this slot, on whichever tile shows it
    // at the tap's turn.
    setProperty(KeyHold::kTapMeans, QStringLiteral("slot:%1").arg(slot));
    // Comes after the slot and the property are stored, since two slots can look the same and
    // would otherwise keep the old number.
    if (text == _text && state == _state && selected == _selected) {
        return;
    }
    // Compared while _text still holds the old label, so it has to stay above the assignment.
    if (text.label != _text.label) {
        setAccessibleName(qtext(text.label));
    }
    _text = text;
    _state = state;
    _selected = selected;
    update();
}

void SlotTileView::setActions(std::function<void(std::int64_t)> tap,
                              std::function<void(std::int64_t)> longPress) {
    _tap = std::move(tap);
    _longPress = std::move(longPress);
}

// Forgets the press entirely: neither the timer nor the coming release will act on it.
void SlotTileView::_dropPress() {
    _pressed = false;
    _longPressed = false;
    _pressTimer.stop();
}

QString SlotTileView::label() const {
    return qtext(_text.label);
}

QString SlotTileView::amount() const {
    return qtext(_text.amount);
}

// Slides the tile in from 26% of its size away: direction 1 starts right or below, any other value
// left or above. A tile 100 wide starts 26 pixels off. The size is read now, so the tile must
// already be laid out.
void SlotTileView::animateEntrance(Qt::Orientation axis, int direction) {
    const double sign = direction == 1 ? 1.0 : -1.0;
    _entranceFrom = axis == Qt::Horizontal ? QPointF(0.26 * width() * sign, 0)
                                           : QPointF(0, 0.26 * height() * sign);
    // Hides the tile at once, before the animation has sent its first value.
    _entrance = 0;
    // A tile moved again before it settled starts its entrance over.
    delete _entranceAnimation;
    auto* animation = new QVariantAnimation(this);
    _entranceAnimation = animation;
    animation->setDuration(190);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The value drives both opacity and offset in paintEvent(): at 0.5 the tile is half opaque and
    // has half the way left.
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _entrance = value.toDouble();
        update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Paints from back to front: glow, box with its border, then the texts. The entrance changes the
// painter first, so everything moves and fades together.
void SlotTileView::paintEvent(QPaintEvent*) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    const bool compact = _kind == Kind::compact;
    const TileLook look = compact ? compactLook(_state) : desktopLook(_state);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_entrance < 1) {
        p.setOpacity(_entrance);
        p.translate(_entranceFrom * (1 - _entrance));
    }
    const QRectF box = _box();
    const double radius = compact ? 12 : 10;
    const bool glow = compact ? (_selected || _state == SlotTileState::open)
                              : (_selected || _state == SlotTileState::open);
    if (glow) {
        QColor shadow =
            compact ? billingColor(_selected ? selectedGlow : compactOpenTo) : c.rowShadow;
        // Only the compact glow gets an alpha here; the desktop one keeps that of rowShadow.
        if (compact)
            shadow.setAlphaF(_selected ? 0.28 : 0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(box.translated(0, compact && _selected ? 3 : 2), radius, radius);
    }
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, look.from);
    gradient.setColorAt(1, look.to);
    p.setBrush(gradient);
    QPen pen(look.border, 1);
    // The later choice wins: selection replaces the border of the look, and the dashed focus pen
    // replaces both, so focus stays visible on a selected tile.
    if (_selected) {
        pen = compact ? QPen(Qt::white, 1.4) : QPen(c.accentStrong, 2);
    } else if (!compact) {
        pen.setWidthF(1.2);
    }
    if (hasFocus())
        pen = QPen(c.accentStrong, 2, Qt::DashLine);
    p.setPen(pen);
    p.drawRoundedRect(box, radius, radius);

    // Without an amount the label is centred in the whole box. With one it gets the upper 56%: in
    // an unselected tile 46 high the inner height is 36, so about 20 for the label and 16 for the
    // amount.
    const bool twoLines = !_text.amount.empty();
    const QRectF inner = _inner(box);
    const QFont font = _labelFont(inner.width());
    p.setFont(font);
    p.setPen(look.text);
    const QRectF top =
        twoLines ? QRectF(inner.left(), inner.top(), inner.width(), inner.height() * 0.56) : inner;
    // Cutting is still needed after the shrinking, which stops at kSmallestLabel.
    p.drawText(top, Qt::AlignHCenter | (twoLines ? Qt::AlignBottom : Qt::AlignVCenter),
               QFontMetrics(font).elidedText(qtext(_text.label), Qt::ElideRight,
                                             static_cast<int>(inner.width())));
    if (twoLines) {
        const QFont small = _amountFont();
        p.setFont(small);
        p.drawText(QRectF(inner.left(), top.bottom(), inner.width(), inner.height() - top.height()),
                   Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(small).elidedText(qtext(_text.amount), Qt::ElideRight,
                                                  static_cast<int>(inner.width())));
    }
}

QRectF SlotTileView::_box() const {
    // The selected tile grows a little (1.03 compact, 1.015 desktop).
    const double grow = _selected ? (_kind == Kind::compact ? 0.03 : 0.015) : 0;
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Half the growth goes to each side. A compact box 100 wide becomes 103, 1.5 more per side,
    // which fits into the 3 pixel margin taken off above.
    return box.adjusted(-box.width() * grow / 2, -box.height() * grow / 2, box.width() * grow / 2,
                        box.height() * grow / 2);
}

QRectF SlotTileView::_inner(const QRectF& box) {
    return box.adjusted(4, 2, -4, -2);
}

// Starts from a size set by the kind of tile. The weight is fixed before measuring, as bolder text
// is wider.
QFont SlotTileView::_labelFont(double width) const {
    QFont font = this->font();
    if (_kind == Kind::compact) {
        font.setPixelSize(_text.largeLabel ? 14 : 11);
        font.setWeight(QFont::Black);
    } else {
        font.setPixelSize(15);
        font.setWeight(_selected ? QFont::Black : QFont::DemiBold);
    }
    // A long label shrinks to fit before it is cut.
    while (font.pixelSize() > kSmallestLabel &&
           QFontMetrics(font).horizontalAdvance(qtext(_text.label)) > width) {
        // One pixel per step down to kSmallestLabel, so the loop always ends, even for a width of
        // 0.
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

QFont SlotTileView::_amountFont() const {
    QFont small = font();
    small.setPixelSize(10);
    small.setBold(true);
    return small;
}

// Uses the same box, font and cut as paintEvent(), so it returns the text really drawn; a change
// to one must be made in the other.
QString SlotTileView::shownLabel() const {
    const double width = _inner(_box()).width();
    return QFontMetrics(_labelFont(width))
        .elidedText(qtext(_text.label), Qt::ElideRight, static_cast<int>(width));
}

QString SlotTileView::shownAmount() const {
    return QFontMetrics(_amountFont())
        .elidedText(qtext(_text.amount), Qt::ElideRight, static_cast<int>(_inner(_box()).width()));
}

int SlotTileView::widthForWholeTexts() const {
    // The label at the smallest size it shrinks to, and the amount.
    QFont label = _labelFont(0);
    // Set outright because an empty label measures 0, does not shrink and would keep its starting
    // size.
    label.setPixelSize(kSmallestLabel);
    // The wider text decides. If it measures 50 the result is 66, which leaves 52 inside an
    // unselected tile after 7 pixels of margin and inset on each side.
    const int text = std::max(QFontMetrics(label).horizontalAdvance(qtext(_text.label)),
                              QFontMetrics(_amountFont()).horizontalAdvance(qtext(_text.amount)));
    // The box's margins and the label's inset, and a pixel of slack each side.
    return text + 2 * (3 + 4) + 2;
}

// Other buttons are accepted too but start nothing.
void SlotTileView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        _longPressed = false;
        _pressAt = event->position().toPoint();
        _pressTimer.start();
    }
    event->accept();
}

void SlotTileView::mouseMoveEvent(QMouseEvent* event) {
    // A drag is no tap and no long press.
    if (_pressed && (event->position().toPoint() - _pressAt).manhattanLength() >
                        QApplication::startDragDistance()) {
        // Moving back does not revive the press. The event is ignored afterwards so that the
        // parent widget gets the move as well.
        _pressed = false;
        _pressTimer.stop();
    }
    event->ignore();
}

void SlotTileView::mouseReleaseEvent(QMouseEvent* event) {
    // Worked out before the press is cleared. Letting go outside the tile is no tap.
    const bool tap = _pressed && !_longPressed && rect().contains(event->position().toPoint());
    // Cleared before the callback runs, so a redraw caused by the tap finds no press left.
    _pressed = false;
    _pressTimer.stop();
    if (tap && _tap) {
        _tap(_slot);
    }
}

void SlotTileView::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so that one is masked out; with Ctrl, Shift
    // or another modifier the key goes to the base class. Keys tap at once and have no long press.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && _tap) {
        _tap(_slot);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace lumbrisk
