/*
 * Builds and paints three views of the same slots: a compact board, a narrow side rail and a wide
 * desktop board, made of the same painted tiles. A SlotBoardValues goes into setValues, the model
 * turns it into texts, states and slot order, and a fresh tree of child widgets replaces the old
 * one; existing tiles are not updated in place. The rail and the desktop board keep a copy of the
 * values, because a resize rebuilds them too. Taps, holds and drags leave through the
 * SlotBoardCallbacks, and since such a call may lead back into setValues, replaced widgets are
 * deleted later, not at once.
 */
#include "billing/slot_boards.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "billing/billing_colors.h"
#include "billing/billing_widget_kit.h"
#include "billing/drag_scroller.h"
#include "billing/slot_navigator_rules.h"
#include "billing/smooth_wheel_scroller.h"
#include "dashboard/business_presets.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace lumbrisk {

namespace {

using namespace billing_colors;

// The colours of one tile in one state. `from` and `to` run from the top left to the bottom right
// of its box; `border` holds only until selection or keyboard focus puts another pen in its place.
struct TileLook {
    QColor from;
    QColor to;
    QColor text;
    QColor border;
};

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
    // The look of an empty tile. Alpha 51 of 255 is 20 % and 23 about 9 %, so what is painted
    // behind the tile shows through it.
    return {QColor(255, 255, 255, 51), QColor(255, 255, 255, 23), white, QColor(255, 255, 255, 60)};
}

// Only the empty look reads the desk colours and follows `light`; the other states take named
// billing colours. The empty case leaves the switch and ends at the last return.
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

// Puts `next` into the host's layout in place of `content`. `content` is the caller's own field,
// taken by reference, so it names the new widget before the old one goes. The host must already
// have a layout; a null `content`, as on a first build, means there is nothing to remove.
void replaceContent(QWidget* host, QWidget*& content, QWidget* next) {
    QWidget* old = content;
    content = next;
    host->layout()->addWidget(next);
    if (old) {
        // A tile's own tap may have led here: delete the old parts later.
        old->hide();
        // Losing its parent takes the old widget out of the layout now, so old and new content
        // never share the space while the delete is pending.
        old->setParent(nullptr);
        old->deleteLater();
    }
}

QLabel* badge(const QString& name, const QString& text) {
    auto* label = billingLabel(name, text, 10, true);
    label->setStyleSheet(
        QStringLiteral("background: rgba(255,255,255,36); color: #ffffff; "
                       "border-radius: 8px; padding: 2px 7px;"));
    return label;
}

const BillDraft* draftFor(const SlotBoardValues& v, std::int64_t slot) {
    return v.drafts.find(slot);
}

// The tile of `slot` with its label, draft and state from the values; the
// long press is bound only `withLongPress`.
SlotTileView* makeSlotTile(SlotTileView::Kind kind, std::int64_t slot, const SlotBoardValues& v,
                           const SlotBoardCallbacks& callbacks, bool withLongPress) {
    // The tile is handed the text and state worked out from the draft, not the draft itself, so it
    // does not follow later changes: new values need new tiles.
    const BillDraft* draft = draftFor(v, slot);
    const std::string label = SlotLayout::_slotLabelFor(slot, v.names, v.preset);
    const SlotTileText text = kind == SlotTileView::Kind::compact
                                  ? SlotBoardModel::compactTileText(slot, label, draft)
                                  : SlotBoardModel::desktopTileText(slot, label, draft);
    // Left empty when there is no callback; the tile tests both before calling them.
    std::function<void()> tap, longPress;
    if (callbacks.tap) {
        // Callback and slot are copied into the lambda, so the tile does not depend on the life of
        // the `callbacks` reference.
        tap = [f = callbacks.tap, slot] { f(slot); };
    }
    if (withLongPress && callbacks.longPress) {
        longPress = [f = callbacks.longPress, slot] { f(slot); };
    }
    // Made without a parent: the layout the caller adds it to gives it one.
    return new SlotTileView(kind, slot, text, SlotBoardModel::tileState(slot, draft),
                            slot == v.selectedSlot, tap, longPress);
}

// A group's heading in the desktop grid: a dark bar 24 high with the title
// on one line (cut with an ellipsis) and the group's slot count at its
// right. Its text reads both, for screen readers.
class SlotGroupHeading : public QLabel {
public:
    // The base label's text, title and count together, is what a screen reader gets; paintEvent
    // draws the two parts itself and never paints that text.
    SlotGroupHeading(const QString& title, int count)
        : QLabel(title + QStringLiteral("  ") + QString::number(count)),
          _title(title),
          _count(QString::number(count)) {
        setObjectName(QStringLiteral("slotGroupHeader"));
        setLabelColor(this, Qt::white);  // drawn below; kept in the palette for readers
        setFixedHeight(24);
        setMinimumWidth(40);
        // Ignored across, so a long title cannot widen the grid. It takes the width it is given
        // and is cut instead.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(billingColor(boardFrom));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        const QFontMetrics metrics(font);
        // The count is measured first and the title gets the rest, less a gap of 10. In a heading
        // 200 wide, `inner` is 180; a count 12 wide leaves 158 for the title.
        const QRect inner = rect().adjusted(10, 0, -10, 0);
        const int countWidth = metrics.horizontalAdvance(_count);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, _count);
        p.setPen(Qt::white);
        p.drawText(inner.adjusted(0, 0, -countWidth - 10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(_title, Qt::ElideRight, inner.width() - countWidth - 10));
    }

private:
    QString _title;
    QString _count;
};

}  // namespace

// ---- SlotTileView ----

SlotTileView::SlotTileView(Kind kind, std::int64_t slot, const SlotTileText& text,
                           SlotTileState state, bool selected, std::function<void()> tap,
                           std::function<void()> longPress, QWidget* parent)
    : QWidget(parent),
      _kind(kind),
      _slot(slot),
      _text(text),
      _state(state),
      _selected(selected),
      _tap(std::move(tap)),
      _longPress(std::move(longPress)) {
    setObjectName(kind == Kind::compact ? QStringLiteral("slotTile")
                                        : QStringLiteral("desktopSlotTile"));
    setAccessibleName(qtext(text.label));
    // Focus comes by the Tab key and not by a click, so the dashed focus frame does not appear on
    // a tile that was merely clicked.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    // A child, so a test can find the hold and step it.
    _pressTimer.setParent(this);
    // Being a member as well as a child does no harm: members are destroyed before the base class
    // deletes its children, and the timer leaves the child list as it goes.
    _pressTimer.setObjectName(QStringLiteral("slotTileHoldTimer"));
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(QApplication::styleHints()->mousePressAndHoldInterval());
    // Fires while the button is still down. `_longPressed` is set before the callback, so a
    // release that arrives during the call, or after it, is not taken for a tap.
    connect(&_pressTimer, &QTimer::timeout, this, [this] {
        if (_pressed && _longPress) {
            _longPressed = true;
            _longPress();
        }
    });
}

QString SlotTileView::label() const {
    return qtext(_text.label);
}

QString SlotTileView::amount() const {
    return qtext(_text.amount);
}

// Lets the tile slide and fade in over 190 ms. Direction 1 brings it from the right or from below,
// other values from the left or from above. The distance is 26 % of the tile's size at the time of
// the call: for a width of 100 it starts 26 px off, and at `_entrance` 0.5 it is still 13 px off.
void SlotTileView::animateEntrance(Qt::Orientation axis, int direction) {
    const double sign = direction == 1 ? 1.0 : -1.0;
    _entranceFrom = axis == Qt::Horizontal ? QPointF(0.26 * width() * sign, 0)
                                           : QPointF(0, 0.26 * height() * sign);
    // Set here and not left to the first animation value, so a paint before that does not show the
    // tile at full strength in its final place.
    _entrance = 0;
    // A child of the tile, so it goes with the tile if a rebuild replaces it midway; otherwise it
    // deletes itself at the end.
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(190);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _entrance = value.toDouble();
        update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Paints from back to front: glow, body with its frame, label, amount. The entrance sets opacity
// and shift on the painter first, so they apply to all of these together.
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
    // The selected tile grows a little (1.03 compact, 1.015 desktop).
    const double grow = _selected ? (compact ? 0.03 : 0.015) : 0;
    // The inset of 3 leaves room for growth, glow and pen inside the widget. A compact tile of 72
    // by 46 has a box of 66 by 40; selected, it grows by 1.98 in width, 0.99 on either side.
    QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    box = box.adjusted(-box.width() * grow / 2, -box.height() * grow / 2, box.width() * grow / 2,
                       box.height() * grow / 2);
    const double radius = compact ? 12 : 10;
    const bool glow = compact ? (_selected || _state == SlotTileState::open)
                              : (_selected || _state == SlotTileState::open);
    // Drawn before the body and moved 2 px down, or 3 for a selected compact tile, so that it
    // shows past the body's lower edge. The compact colours get their alpha here; the desktop
    // shadow colour is used as it comes.
    if (glow) {
        QColor shadow =
            compact ? billingColor(_selected ? selectedGlow : compactOpenTo) : c.rowShadow;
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
    // The later pen wins: the state's border gives way to selection, and selection to keyboard
    // focus, so a selected tile that has focus shows only the dashed frame.
    if (_selected) {
        pen = compact ? QPen(Qt::white, 1.4) : QPen(c.accentStrong, 2);
    } else if (!compact) {
        pen.setWidthF(1.2);
    }
    if (hasFocus())
        pen = QPen(c.accentStrong, 2, Qt::DashLine);
    p.setPen(pen);
    p.drawRoundedRect(box, radius, radius);

    QFont font = this->font();
    const bool twoLines = !_text.amount.empty();
    if (compact) {
        font.setPixelSize(_text.largeLabel ? 14 : 11);
        font.setWeight(QFont::Black);
    } else {
        font.setPixelSize(15);
        font.setWeight(_selected ? QFont::Black : QFont::DemiBold);
    }
    const QRectF inner = box.adjusted(4, 2, -4, -2);
    // A long label shrinks to fit before it is cut.
    while (font.pixelSize() > 11 &&
           QFontMetrics(font).horizontalAdvance(qtext(_text.label)) > inner.width()) {
        // Stops at 11 px, the size at which a small compact label already starts; elidedText below
        // cuts what is still too wide.
        font.setPixelSize(font.pixelSize() - 1);
    }
    p.setFont(font);
    p.setPen(look.text);
    // With an amount, the label gets the upper 56 % and sits at its bottom, and the amount hangs
    // from the same line. An unselected tile 46 high has 36 px inside, so 20.16 go to the label
    // and 15.84 to the amount. Without an amount the label is centred in the whole box.
    const QRectF top =
        twoLines ? QRectF(inner.left(), inner.top(), inner.width(), inner.height() * 0.56) : inner;
    const QString label = QFontMetrics(font).elidedText(qtext(_text.label), Qt::ElideRight,
                                                        static_cast<int>(inner.width()));
    p.drawText(top, Qt::AlignHCenter | (twoLines ? Qt::AlignBottom : Qt::AlignVCenter), label);
    if (twoLines) {
        QFont small = this->font();
        small.setPixelSize(10);
        small.setBold(true);
        p.setFont(small);
        p.drawText(QRectF(inner.left(), top.bottom(), inner.width(), inner.height() - top.height()),
                   Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(small).elidedText(qtext(_text.amount), Qt::ElideRight,
                                                  static_cast<int>(inner.width())));
    }
}

// Only the left button arms a tap and the hold timer. Accepting the press keeps it from the parent
// widgets and makes this tile the receiver of the moves and the release that follow.
void SlotTileView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        _longPressed = false;
        _pressAt = event->position().toPoint();
        _pressTimer.start();
    }
    event->accept();
}

// Once the pointer has gone too far, `_pressed` stays false until the next press, even if the
// pointer comes back. The length is the sum of both axes: with a drag distance of 10, a move of 6
// across and 5 down ends the tap. The event is ignored so that the parents get the move as well.
void SlotTileView::mouseMoveEvent(QMouseEvent* event) {
    // A drag is no tap and no long press.
    if (_pressed && (event->position().toPoint() - _pressAt).manhattanLength() >
                        QApplication::startDragDistance()) {
        _pressed = false;
        _pressTimer.stop();
    }
    event->ignore();
}

void SlotTileView::mouseReleaseEvent(QMouseEvent* event) {
    // Worked out before the flags are cleared. A tap needs a press that was not dragged away, no
    // long press since, and a release inside the tile.
    const bool tap = _pressed && !_longPressed && rect().contains(event->position().toPoint());
    _pressed = false;
    _pressTimer.stop();
    if (tap && _tap) {
        // Comes last because the callback may replace this very tile; no member is touched after
        // it.
        _tap();
    }
}

// Runs the tap when the key goes down, with no hold by keyboard. Other keys, and these keys on a
// tile without a tap, go on to the base class.
void SlotTileView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier && _tap) {
        _tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- SlotPathDragScope ----

SlotPathDragScope::SlotPathDragScope(Qt::Orientation axis, std::function<void(std::int64_t)> shift,
                                     QWidget* host)
    : QObject(host), _host(host), _axis(axis), _shift(std::move(shift)) {
    // The host is filtered too, since it receives the moves and the release once it has grabbed
    // the mouse. It is also the parent, so the scope lives as long as the host, through the
    // rebuilds of its content.
    host->installEventFilter(this);
}

// Makes `widget` a place where a drag can begin. A rebuild creates new widgets, so they have to be
// watched anew each time.
void SlotPathDragScope::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

// Brings the scope back to rest and gives up the mouse if it was held. `_grabbed` is cleared
// before the release, so an UngrabMouse event arriving because of it finds no grab and does not
// come back in here.
void SlotPathDragScope::_end() {
    if (_grabbed) {
        _grabbed = false;
        _host->releaseMouse();
    }
    _last.reset();
    _pressedAt.reset();
    _accumulator = 0;
}

// Turns a drag over the watched widgets into whole slot steps. A press notes the start, moves add
// up distance, and the host takes the mouse once the drag distance is passed. Events go on to
// their receivers, except the release that ends such a drag.
bool SlotPathDragScope::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The host itself only carries a drag that began on the path.
            if (watched != _host && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // A new press drops whatever an unfinished drag left behind: the grab, the start
                // point and the distance not yet used.
                _end();
                _last = static_cast<QMouseEvent*>(event)->globalPosition();
                _pressedAt = _last;
            }
            break;
        case QEvent::MouseMove:
            if (_last && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
                // Global positions stay comparable when the receiver changes from a tile to the
                // host. They also make repeats harmless: a move that a tile ignores reaches its
                // watched parent as well, and the second sight of it adds a distance of zero.
                const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
                const QPointF moved = at - *_last;
                _last = at;
                if (!_grabbed && _pressedAt &&
                    (at - *_pressedAt).manhattanLength() > QApplication::startDragDistance()) {
                    // The tiles under the pointer are rebuilt by each step.
                    _grabbed = true;
                    _host->grabMouse();
                }
                // Dragging left (or up) moves forwards through the slots.
                _accumulator -= _axis == Qt::Horizontal ? moved.x() : moved.y();
                // One long move can give several steps, and the rest is kept for the next move. If
                // a step took 40 px, a move of 100 to the left would call `_shift(1)` twice and
                // leave 20.
                while (std::abs(_accumulator) >= kStepPixels) {
                    const std::int64_t step = _accumulator > 0 ? 1 : -1;
                    // Taken off before the call. Should the drag be ended from within `_shift`,
                    // `_end` sets the rest to zero and the loop stops.
                    _accumulator -= static_cast<double>(step) * kStepPixels;
                    if (_shift)
                        _shift(step);
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (_last) {
                // Read before `_end`, which clears the flag. A press that never became a drag lets
                // its release through, and the tile can take it as a tap.
                const bool dragged = _grabbed;
                _end();
                // A drag is no tap.
                if (dragged) {
                    return true;
                }
            }
            break;
        case QEvent::UngrabMouse:
            // The host has lost the mouse without a release. The flag is cleared first so that
            // `_end` does not release a grab that is already gone.
            if (watched == _host && _grabbed) {
                _grabbed = false;
                _end();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- CompactSlotBoard ----

CompactSlotBoard::CompactSlotBoard(SlotBoardCallbacks callbacks, QWidget* parent)
    : QFrame(parent), _callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("compactSlotBoard"));
    // Created once and kept, while the widgets it watches are replaced by each setValues. It gets
    // the shift callback here, so `_callbacks` has to be filled before this line.
    _drag = new SlotPathDragScope(Qt::Horizontal, _callbacks.shift, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
}

void CompactSlotBoard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, billingColor(boardFrom));
    gradient.setColorAt(1, billingColor(boardTo));
    // Radius 18; the bottom-right corner 8 where the rail joins the board.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double big = 18;
    const double br = _reverseL ? 8 : 18;
    // Runs clockwise from just after the top-left corner. Each quadTo uses the corner point itself
    // as its control point; only the bottom-right one takes `br`, which follows the `_reverseL`
    // that setValues stored.
    QPainterPath path;
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + big);
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    path.lineTo(r.left() + big, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - big);
    path.lineTo(r.left(), r.top() + big);
    path.quadTo(r.left(), r.top(), r.left() + big, r.top());
    p.fillPath(path, gradient);
}

// Builds the whole content aside and swaps it in at the end. The values are not kept; what remains
// for later is `_reverseL`, for painting, and `_shownSlots`, for the next slide. The wish for the
// reverse L is not enough, as the model also looks at the slot count.
void CompactSlotBoard::setValues(const SlotBoardValues& v) {
    _reverseL = SlotBoardModel::usesReverseL(v.reverseL, v.slotCount);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* date = billingLabel(QStringLiteral("boardDate"), qtext(v.dateText), 13, true);
    setLabelColor(date, Qt::white);
    header->addWidget(date, 1);
    if (v.dateClosed) {
        header->addWidget(badge(QStringLiteral("closedBadge"), QStringLiteral("closed")));
    }
    auto* total = billingLabel(QStringLiteral("openTotal"),
                               qtext(SlotBoardModel::openTotalText(v.counts.openTotal)), 13, true);
    setLabelColor(total, Qt::white);
    header->addWidget(total);
    header->addWidget(
        badge(QStringLiteral("activeBadge"), qtext(SlotBoardModel::activeBadge(v.counts.active))));
    // Without a value from the model there is no badge at all, not an empty one.
    if (const auto estimate = SlotBoardModel::estimateBadge(v.counts.estimate)) {
        header->addWidget(badge(QStringLiteral("estimateBadge"), qtext(*estimate)));
    }
    column->addLayout(header);
    auto* hint = billingLabel(QStringLiteral("boardHint"),
                              qtext(SlotBoardModel::compactHint(v.preset, _reverseL)), 11);
    setLabelColor(hint, QColor(255, 255, 255, 190));
    column->addWidget(hint);

    auto tileFor = [&](std::int64_t position) {
        const std::int64_t slot = SlotBoardModel::slotNumberForSequenceIndex(position);
        // The transfer tile has no long press.
        return makeSlotTile(SlotTileView::Kind::compact, slot, v, _callbacks,
                            slot != SlotLayout::kTransferSlot);
    };
    // These are positions in the sequence, not slot numbers; `tileFor` converts them, and
    // comparisons below use the slot number of the finished tile.
    const std::vector<std::int64_t> positions =
        SlotBoardModel::compactStripPositions(v.slotCount, _reverseL, v.reverseLStart);
    if (_reverseL) {
        auto* band = new QFrame;
        band->setObjectName(QStringLiteral("reverseLRow"));
        band->setFixedHeight(52);
        band->setStyleSheet(
            QStringLiteral("QFrame#reverseLRow { background: rgba(0,0,0,56); "
                           "border-radius: 12px; }"));
        auto* row = new QHBoxLayout(band);
        row->setContentsMargins(3, 3, 3, 3);
        row->setSpacing(3);
        _drag->watch(band);
        std::vector<std::int64_t> shown;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            SlotTileView* tile = tileFor(positions[i]);
            _drag->watch(tile);
            row->addWidget(tile, 1);
            shown.push_back(tile->slot());
            // Compared cell by cell with the last build. Going from slots 4, 5, 6 to 5, 6, 7
            // changes all three cells, so all three slide; the same slots again, as after a
            // changed amount, stay still. Cells that had no tile before, as on the first build, do
            // not slide either.
            if (i < _shownSlots.size() && _shownSlots[i] != tile->slot()) {
                tile->animateEntrance(Qt::Horizontal, v.slideDirection);
            }
        }
        // Stored only after the loop, which still needs the previous slots to compare with.
        _shownSlots = std::move(shown);
        // Five equal cells, whether or not each holds a tile.
        for (std::size_t i = positions.size(); i < 5; ++i) {
            row->addStretch(1);
        }
        column->addWidget(band);
    } else {
        // Forgotten here, so a later return to the five-cell row starts without a slide from slots
        // that are long out of date.
        _shownSlots.clear();
        auto* strip = new QScrollArea;
        strip->setObjectName(QStringLiteral("slotStrip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setFixedHeight(46 + 6);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The board paints its own gradient, and the scroll area and the row inside it must let
        // that through.
        strip->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { "
                           "background: transparent; }"));
        auto* row = new QWidget;
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(7);
        for (std::int64_t position : positions) {
            SlotTileView* tile = tileFor(position);
            // Tiles that tend to need more room get 72 px: the transfer slot in whatever state,
            // and slots that are open or hold an estimate. The others get 58.
            const bool wide = tile->slot() == SlotLayout::kTransferSlot ||
                              tile->state() == SlotTileState::open ||
                              tile->state() == SlotTileState::estimate;
            tile->setFixedWidth(wide ? 72 : 58);
            rl->addWidget(tile);
        }
        // Takes up the spare width when the tiles do not fill the strip, so they stay together at
        // the left.
        rl->addStretch();
        strip->setWidget(row);
        strip->setWidgetResizable(true);
        new SmoothWheelScroller(strip, Qt::Horizontal, QString());
        column->addWidget(strip);
    }
    replaceContent(this, _content, content);
}

// ---- SlotSideRail ----

SlotSideRail::SlotSideRail(SlotBoardCallbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("slotSideRail"));
    setFixedWidth(kWidth);
    _drag = new SlotPathDragScope(Qt::Vertical, _callbacks.shift, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The rail's height decides how many tiles it shows, not the other way.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Together with the free layout constraint this breaks a circle: the height sets the number of
    // tiles, and if the tiles in turn set a minimum height, the rail could not shrink again.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
}

// The copy is what resizeEvent builds from when the height changes without new values.
void SlotSideRail::setValues(const SlotBoardValues& values) {
    _values = values;
    _rebuild();
}

// The width is fixed, so only the height matters; an event that leaves it as built costs no
// rebuild.
void SlotSideRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (height() != _builtHeight) {
        _rebuild();
    }
}

void SlotSideRail::_rebuild() {
    // Noted before the build, as the height this content is made for; resizeEvent compares with
    // it.
    _builtHeight = height();
    const SlotBoardValues& v = _values;
    const SlotRailContent rail =
        SlotBoardModel::railContent(v.slotCount, v.reverseLStart, height());
    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("railBody"));
    // Starts with `boardTo`, the colour in which the compact board's gradient ends at its
    // bottom-right corner, and runs back to `boardFrom`, so the two join without a break in
    // colour.
    content->setStyleSheet(QStringLiteral("QFrame#railBody { background: qlineargradient(x1:0, "
                                          "y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); "
                                          "border-radius: 14px; }")
                               .arg(billingColor(boardTo).name(), billingColor(boardFrom).name()));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(5, 6, 5, 6);
    column->setSpacing(7);
    _drag->watch(content);
    for (std::size_t i = 0; i < rail.slotNumbers.size(); ++i) {
        const std::int64_t slot = rail.slotNumbers[i];
        SlotTileView* tile = makeSlotTile(SlotTileView::Kind::compact, slot, v, _callbacks, true);
        _drag->watch(tile);
        column->addWidget(tile);
        // The same cell-by-cell rule as in the compact row, but the tiles come in from below or
        // above.
        if (i < _shownSlots.size() && _shownSlots[i] != slot) {
            tile->animateEntrance(Qt::Vertical, v.slideDirection);
        }
    }
    _shownSlots = rail.slotNumbers;
    // `none` leaves the label out. `end` shows the check with "End"; `more` and the remaining hint
    // share the arrow and differ only in the word.
    if (rail.hint != SlotRailContent::Hint::none) {
        const bool more = rail.hint == SlotRailContent::Hint::more;
        const bool end = rail.hint == SlotRailContent::Hint::end;
        auto* hint = billingLabel(QStringLiteral("slotRailHint"),
                                  billingGlyph(end ? "check" : "arrowDown") + QLatin1Char(' ') +
                                      QString::fromLatin1(more  ? "More"
                                                          : end ? "End"
                                                                : "Pull"),
                                  9, true);
        hint->setFixedHeight(26);
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(
            QStringLiteral("background: rgba(255,255,255,31); color: "
                           "rgba(255,255,255,178); border-radius: 9px;"));
        column->addWidget(hint);
    }
    column->addStretch();
    replaceContent(this, _content, content);
}

// ---- DesktopSlotBoard ----

DesktopSlotBoard::DesktopSlotBoard(SlotBoardCallbacks callbacks, QWidget* parent)
    : QFrame(parent), _callbacks(std::move(callbacks)) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("desktopSlotBoard"));
    setStyleSheet(QStringLiteral("QFrame#desktopSlotBoard { background: %1; border: 1px solid %2; "
                                 "border-radius: 14px; }")
                      .arg(c.surface.name(), c.slotBorder.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    // Not in the layout yet: the first `_rebuild` adds it under the header. The scroll area and
    // its two scrollers stay for good, and only the widget inside is exchanged.
    _grid = new QScrollArea;
    _grid->setObjectName(QStringLiteral("desktopSlotScroller"));
    _grid->setFrameShape(QFrame::NoFrame);
    _grid->setWidgetResizable(true);
    _grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _grid->viewport()->setAutoFillBackground(false);
    _grid->setStyleSheet(QStringLiteral("QScrollArea#desktopSlotScroller { border: 1px solid %1; "
                                        "border-radius: 10px; }")
                             .arg(c.slotBorder.name()));
    _gridScroller = new SmoothWheelScroller(_grid, Qt::Vertical, QStringLiteral("desktop slots"));
    _gridDrag = new MouseDragScroller(_grid, Qt::Vertical);
    // The grid's own width sets the tiles per row. The board's resize comes
    // before the grid's when the board is first shown, so the grid is
    // watched itself.
    _grid->viewport()->installEventFilter(this);
}

void DesktopSlotBoard::setValues(const SlotBoardValues& values) {
    _values = values;
    _rebuild();
}

// Rebuilds the grid only when the new width gives another number of tiles per row, so dragging the
// window edge does not make new tiles for each pixel. The header does not depend on that number
// and is left alone. The event always goes on.
bool DesktopSlotBoard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _grid->viewport() && event->type() == QEvent::Resize &&
        SlotBoardModel::tilesPerRow(_grid->viewport()->width()) != _gridColumns) {
        _rebuildGrid();
    }
    return QFrame::eventFilter(watched, event);
}

// Replaces the header completely and then the grid, both from the stored values, so setValues has
// to store them first.
void DesktopSlotBoard::_rebuild() {
    const BillingDeskColorsStandIn c = billingDeskColors();
    const SlotBoardValues& v = _values;
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(billingLabel(QStringLiteral("boardTitle"),
                                   qtext(SlotBoardModel::desktopTitle(v.preset)), 16, true));
    auto* subtitle = billingLabel(
        QStringLiteral("boardSubtitle"),
        qtext(SlotBoardModel::desktopSubtitle(v.preset, v.dateText, v.dateClosed)), 11);
    setLabelColor(subtitle, c.muted);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch();

    auto* strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("desktopBoardStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(52);
    auto* items = new QWidget;
    auto* il = new QHBoxLayout(items);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(8);
    il->addStretch();  // the row keeps to the right
    for (const SlotBoardMetric& metric : SlotBoardModel::desktopMetrics(
             v.preset, v.dateClosed, v.counts.active, v.counts.estimate)) {
        const QColor color = billingColor(metric.color);
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("desktopSlotMetric"));
        box->setMinimumWidth(82);
        // One metric colour gives a fill at 16 % and a border at 42 %. The style sheet needs the
        // HexArgb form, because the plain colour name would drop the alpha.
        QColor fill = color, border = color;
        fill.setAlphaF(0.16);
        border.setAlphaF(0.42);
        box->setStyleSheet(QStringLiteral("QFrame#desktopSlotMetric { background: %1; border: "
                                          "1px solid %2; border-radius: 10px; }")
                               .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(8, 3, 8, 3);
        bl->setSpacing(0);
        auto* label = billingLabel(QStringLiteral("metricLabel"), qtext(metric.label), 10);
        auto* value = billingLabel(QStringLiteral("metricValue"), qtext(metric.value), 13, true);
        // The state colour tints the box; its texts take a shade of it that
        // reads on the tint in either theme.
        const QColor ink = readableInk(color, over(fill, fill.alpha(), c.surface));
        for (QLabel* l : {label, value}) {
            setLabelColor(l, ink);
            l->setAlignment(Qt::AlignRight);
            bl->addWidget(l);
        }
        il->addWidget(box);
    }
    for (std::int64_t slot : {SlotLayout::kTransferSlot, SlotLayout::kPurchaseSlot}) {
        // No long press on the transfer and purchase tiles.
        SlotTileView* tile = makeSlotTile(SlotTileView::Kind::desktop, slot, v, _callbacks, false);
        tile->setFixedWidth(slot == SlotLayout::kTransferSlot ? 104 : 124);
        il->addWidget(tile);
    }
    strip->setWidget(items);
    strip->viewport()->setAutoFillBackground(false);
    // setWidget switches on the background fill of the widget it is given, so it has to be turned
    // off after that call, not before.
    items->setAutoFillBackground(false);
    // Asked for when the boxes and tiles are in place, as the size hint depends on them. A row 400
    // wide keeps a minimum of 400; one 700 wide may be squeezed to 520 and then scrolls.
    strip->setMinimumWidth(qMin(items->sizeHint().width(), 520));
    // The strip's scroll bars are hidden, so the wheel and dragging with the mouse are the ways to
    // reach what does not fit.
    new SmoothWheelScroller(strip, Qt::Horizontal, QString());
    (new MouseDragScroller(strip, Qt::Horizontal))->watchTree(items);
    row->addWidget(strip, 1);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(c.slotBorder.name()));
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("desktopSlotBoardHeader"));
    // A tall board (a maximised window) keeps its spare height below the
    // grid, never in the header.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    tl->addWidget(header);
    tl->addWidget(divider);
    // The cast is unchecked and relies on the constructor having installed a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The old header may hold the tile whose tap led here, so it is taken out and hidden now but
    // deleted later.
    if (_header) {
        layout->removeWidget(_header);
        _header->hide();
        _header->setParent(nullptr);
        _header->deleteLater();
    }
    _header = top;
    layout->insertWidget(0, top);
    // True only on the first build. Afterwards the grid and the stretch below it keep their places
    // and the new header goes in above them at index 0.
    if (layout->indexOf(_grid) < 0) {
        layout->addWidget(_grid);
        layout->addStretch();
    }
    _rebuildGrid();
}

void DesktopSlotBoard::_rebuildGrid() {
    const SlotBoardValues& v = _values;
    const int viewportWidth = _grid->viewport()->width();
    // A width of 0 says nothing yet about the room there is, so the model gets no width instead of
    // a zero. The result is kept for eventFilter to compare with.
    _gridColumns = SlotBoardModel::tilesPerRow(
        viewportWidth > 0 ? std::optional<double>(viewportWidth) : std::nullopt);
    const std::vector<SlotGroup> groups =
        SlotBoardModel::desktopGroups(v.slotCount, v.sections, v.preset);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("slotGridContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(6);
    for (const SlotGroup& group : groups) {
        column->addWidget(
            new SlotGroupHeading(qtext(group.title), static_cast<int>(group.slotNumbers.size())));
        // The tiles of a row share its width, so a short last row has wider tiles.
        for (const auto& rowSlots : SlotNavigatorRules::groupRows(group, _gridColumns)) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            for (const std::int64_t slot : rowSlots) {
                // Equal stretch gives the tiles of one row equal widths.
                row->addWidget(makeSlotTile(SlotTileView::Kind::desktop, slot, v, _callbacks, true),
                               1);
            }
            column->addLayout(row);
        }
        column->addSpacing(2);
    }
    column->addStretch();
    // New content would start at the top. The position is put back after the exchange, so a
    // refresh does not lose the reader's place; if the new content is shorter, the scroll bar
    // limits the value to its range.
    const int offset = _grid->verticalScrollBar()->value();
    // Taken out by hand because setWidget would delete the previous widget at once, while the tap
    // of one of its tiles may still be running.
    QWidget* old = _grid->takeWidget();
    _grid->setWidget(content);
    content->setAutoFillBackground(false);
    _grid->verticalScrollBar()->setValue(offset);
    // The height follows from the groups and the tiles per row, so it is set again whenever either
    // may have changed.
    _grid->setFixedHeight(SlotBoardModel::sectionGridHeight(groups, _gridColumns));
    // Past the tallest panel the scroll bar stays in view; below it, none.
    _grid->setVerticalScrollBarPolicy(
        SlotNavigatorRules::gridScrollBarAlwaysShown(groups, _gridColumns)
            ? Qt::ScrollBarAlwaysOn
            : Qt::ScrollBarAlwaysOff);
    // Done last, when the headings and tiles are in the tree, and on each rebuild, since the
    // watched widgets went away with the old content.
    _gridDrag->watchTree(content);
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

}  // namespace lumbrisk
