/*
 * Shows one bill line as a card and turns taps, keys and quantity buttons into actions on that
 * line. setText pushes new texts into widgets that are kept, and _showPart makes the optional ones
 * when first needed and hides them afterwards. Input goes the other way: each handler ends in
 * _run, which asks _locate for the line's present index and passes it to one of the shared
 * _actions. Hover, focus and the animated _tint are the state that paintEvent draws from.
 */
#include "billing/views/bill_item_tile.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "billing/core/billing_colors.h"
#include "billing/views/billing_widget_kit.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

void setLabelText(QWidget* widget, const std::string& text) {
    auto* label = static_cast<QLabel*>(widget);
    const QString wanted = qtext(text);
    if (label->text() != wanted) {
        label->setText(wanted);
    }
}

// A tone changed on a shown label takes effect once the label is polished
// again.
void retone(QWidget* widget, const char* tone) {
    if (widget->property("tone").toString() == QLatin1String(tone)) {
        return;
    }
    setLabelTone(widget, tone);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

BillIconButton::BillIconButton(const QString& tooltip, const QString& glyph, QSize size,
                               int iconSize, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("billIconButton"));
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setText(glyph);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(iconSize);
    font.setBold(true);
    setFont(font);
}

// Replaces the tool button's own painting, so the glyph has to be drawn here too. Hover, focus or
// a press shows the round background; focus alone adds the ring.
void BillIconButton::paintEvent(QPaintEvent*) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hover || hasFocus() || isDown()) {
        const double r = qMin(width(), height()) / 2.0;
        p.setPen(hasFocus() ? QPen(c.accentStrong, 1.5) : QPen(Qt::NoPen));
        p.setBrush(c.hover);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    }
    p.setPen(c.accentStrong);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

void BillIconButton::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    QToolButton::enterEvent(event);
}

void BillIconButton::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QToolButton::leaveEvent(event);
}

// The base class sends clicked from within its release handler, so the flag is up just for that
// call, where BillItemTile::_step reads it. A click made by key does not pass through here and
// finds it down. The button must outlive the clicked handlers.
void BillIconButton::mouseReleaseEvent(QMouseEvent* event) {
    _mouseClick = true;
    QToolButton::mouseReleaseEvent(event);
    _mouseClick = false;
}

// Builds the parts that a line always has; the others wait for _showPart. actions must not be
// null, since it is dereferenced unchecked, while locate may be empty, in which case _run does
// nothing.
BillItemTile::BillItemTile(std::shared_ptr<const CurrentBillListActions> actions, bool desktop,
                           Locate locate, QWidget* parent)
    : QFrame(parent), _actions(std::move(actions)), _locate(std::move(locate)), _desktop(desktop) {
    setObjectName(QStringLiteral("billItemTile"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A line is reached by Tab and corrected by Enter, as by a tap.
    setFocusPolicy(Qt::StrongFocus);
    _row = new QHBoxLayout(this);
    // The compact list is the one a short window shows: its tiles are a
    // little flatter.
    _row->setContentsMargins(10, desktop ? 6 : 4, 6, desktop ? 6 : 4);
    _row->setSpacing(6);
    _column = new QVBoxLayout;
    _column->setSpacing(1);
    _column->addWidget(_makePart(name));
    // The parts under the name pair up on two lines (detail and build-up,
    // discount and print state), so four lines of any kind fit beside the
    // entry card on a short window.
    _detailLine = new QHBoxLayout;
    _detailLine->setSpacing(10);
    _detailLine->addWidget(_makePart(detail));
    _detailLine->addStretch(1);
    _column->addLayout(_detailLine);
    _stateLine = new QHBoxLayout;
    _stateLine->setSpacing(10);
    _stateLine->addStretch(1);
    _column->addLayout(_stateLine);
    _row->addLayout(_column, 1);
    _amount = billingLabel(QStringLiteral("lineAmount"), QString(), 13, true);
    _amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Its column's width, and more for an amount that needs it (Rs 28500.00
    // on the compact list): an amount is never cut.
    _amount->setMinimumWidth(desktop ? 108 : 70);
    _amount->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    _row->addWidget(_amount);
    auto* minus = new BillIconButton(QStringLiteral("Decrease quantity"),
                                     billingGlyph("removeCircle"), {24, 24}, 18);
    auto* plus = new BillIconButton(QStringLiteral("Increase quantity"), billingGlyph("addCircle"),
                                    {24, 24}, 18);
    _minus = minus;
    _plus = plus;
    connect(minus, &QToolButton::clicked, this, [this, minus] { _step(minus, -1); });
    connect(plus, &QToolButton::clicked, this, [this, plus] { _step(plus, +1); });
    // Two 24-wide buttons inside the 66-wide QTY column.
    _buttons = new QWidget;
    _buttons->setFixedWidth(66);
    auto* bl = new QHBoxLayout(_buttons);
    // The widths add up to the fixed 66: 6 + 24 + 6 + 24 + 6. A change to the buttons, margins or
    // spacing has to keep that sum.
    bl->setContentsMargins(6, 0, 6, 0);
    bl->setSpacing(6);
    bl->addWidget(minus);
    bl->addWidget(plus);
    _row->addWidget(_buttons);
}

// Makes one part without text, notes it in _parts and returns it without a parent; the layout it
// is put in makes the tile its owner. part must be below partCount, the size of _parts.
QWidget* BillItemTile::_makePart(Part part) {
    QWidget* made = nullptr;
    switch (part) {
        case name: {
            QLabel* label = billingLabel(QStringLiteral("lineName"), QString(), 13, false);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            made = label;
            break;
        }
        case detail:
            made = billingLabel(QStringLiteral("lineDetail"), QString(), 11);
            setLabelTone(made, "text");
            break;
        case expression: {
            // A line stepped many times has a long expression: it is cut at
            // its start, so the quantity it comes to stays in sight, and it
            // never widens the line past the list.
            auto* label = new ElidingLabel(Qt::ElideLeft);
            label->setObjectName(QStringLiteral("lineQuantityExpression"));
            QFont font = label->font();
            font.setPixelSize(10);
            label->setFont(font);
            setLabelTone(label, "muted");
            made = label;
            break;
        }
        case discount: {
            auto* button = new QToolButton;
            button->setObjectName(QStringLiteral("lineDiscountButton"));
            button->setCursor(Qt::PointingHandCursor);
            button->setAutoRaise(true);
            connect(button, &QToolButton::clicked, this, [this] { _run(_actions->discount); });
            made = button;
            break;
        }
        case printStatus: {
            QLabel* label = billingLabel(QStringLiteral("linePrintStatus"), QString(), 11, true);
            label->setMinimumWidth(10);
            made = label;
            break;
        }
        case partCount:
            break;
    }
    _parts[part] = made;
    return made;
}

// Makes the part on first use and from then on only shows or hides it, so its slot in _parts stays
// filled.
void BillItemTile::_showPart(Part part, bool shown) {
    QWidget* widget = _parts[part];
    if (!shown) {
        // isHidden reads the widget's own flag. isVisible is also false while the tile is off
        // screen, and testing that would skip a hide that is due.
        if (widget && !widget->isHidden()) {
            widget->hide();
        }
        return;
    }
    if (!widget) {
        widget = _makePart(part);
        if (part == expression) {
            _detailLine->insertWidget(1, widget);
        } else {
            // Discount first, then the print state.
            _stateLine->insertWidget(part == discount || !_parts[discount] ? 0 : 1, widget);
        }
        if (part == discount) {
            // Made after the quantity buttons, it comes before them for Tab:
            // the tile's controls follow one another as it holds them.
            widget->stackUnder(_buttons);
        }
    }
    if (widget->isHidden()) {
        widget->show();
    }
}

// Each optional part is shown before its text is set, because _showPart is what fills its slot in
// _parts.
void BillItemTile::setText(const BillLineTileText& text) {
    setLabelText(_parts[name], text.name);
    setLabelText(_parts[detail], text.detail);
    _showPart(expression, !text.quantityExpression.empty());
    if (!text.quantityExpression.empty()) {
        // This label's text() holds the cut form, so setLabelText would compare with the wrong
        // text and lose the whole one.
        static_cast<ElidingLabel*>(_parts[expression])
            ->setWholeText(qtext(text.quantityExpression));
    }
    const bool discounted = text.discountLabel && _actions->discount;
    _showPart(discount, discounted);
    if (discounted) {
        auto* button = static_cast<QToolButton*>(_parts[discount]);
        const QString label = qtext(*text.discountLabel);
        if (button->text() != label) {
            button->setText(label);
        }
    }
    _showPart(printStatus, !text.printStatus.empty());
    if (!text.printStatus.empty()) {
        setLabelText(_parts[printStatus], text.printStatus);
        retone(_parts[printStatus], text.printPending ? "pending" : "ok");
    }
    setLabelText(_amount, text.amount);
    _text = text;
}

// Starts a fade toward the wanted state. A call that changes nothing returns early, except that
// again on a highlighted tile restarts the fade from 0. Turning the highlight off with again drops
// the tint at once.
void BillItemTile::setHighlighted(bool highlighted, bool again) {
    if (highlighted == _highlighted && !(highlighted && again)) {
        return;
    }
    if (again) {
        _tint = 0;
    }
    _highlighted = highlighted;
    if (highlighted && !_mark) {
        auto* mark = billingLabel(QStringLiteral("recentlyAdded"), billingGlyph("check"), 16, true);
        mark->setAccessibleName(QStringLiteral("Recently added"));
        setLabelTone(mark, "accent");
        _row->insertWidget(0, mark, 0, Qt::AlignTop);
        _mark = mark;
    }
    if (_mark) {
        _mark->setVisible(highlighted);
    }
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setDuration(180);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _tint = v.toDouble();
            update();
        });
    }
    _animation->stop();
    // The fade starts from the tint as it stands, so a reversal does not jump: a tint of 0.6 runs
    // from 0.6 to 0, still over the full 180 ms.
    _animation->setStartValue(_tint);
    _animation->setEndValue(highlighted ? 1.0 : 0.0);
    _animation->start();
}

std::vector<QWidget*> BillItemTile::focusables() {
    if (_parts[discount]) {
        return {this, _parts[discount], _minus, _plus};
    }
    return {this, _minus, _plus};
}

// Does nothing when the action is unset, no locator was given or the locator finds no line for
// this tile.
void BillItemTile::_run(const std::function<void(std::size_t)>& action) const {
    if (!action) {
        return;
    }
    if (const std::optional<std::size_t> index = _locate ? _locate(this) : std::nullopt) {
        action(*index);
    }
}

// Key clicks prefer keyStep, which gets the signed step. Otherwise decrease or increase runs;
// these take no step, so only the sign of delta counts.
void BillItemTile::_step(const BillIconButton* button, std::int64_t delta) const {
    if (!button->clickedByMouse() && _actions->keyStep) {
        _run([this, delta](std::size_t index) { _actions->keyStep(index, delta); });
        return;
    }
    _run(delta < 0 ? _actions->decrease : _actions->increase);
}

void BillItemTile::paintEvent(QPaintEvent*) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The desktop box ends 3 pixels above the bottom edge, leaving room for the shadow, which is
    // the same box moved down by 1.5.
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, _desktop ? -3 : -1);
    if (_desktop) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.rowShadow);
        p.drawRoundedRect(box.translated(0, 1.5), 10, 10);
    }
    const QColor teal = billingColor(c.light ? billing_colors::highlightTealLight
                                             : billing_colors::highlightTealDark);
    QColor fill = _hover && _desktop ? c.hover : c.surface;
    fill = over(teal, static_cast<int>(255 * _tint), fill);
    QColor border = c.slotBorder;
    if (_tint > 0) {
        border = over(c.accentStrong, static_cast<int>(255 * _tint), c.slotBorder);
    }
    p.setBrush(fill);
    if (hasFocus()) {
        p.setPen(QPen(c.accentStrong, 2));
    } else {
        p.setPen(QPen(border, _tint > 0.5 ? 1.6 : 1));
    }
    p.drawRoundedRect(box, 10, 10);
}

void BillItemTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _run(_actions->tap);
    }
    QFrame::mouseReleaseEvent(event);
}

void BillItemTile::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad arrives with KeypadModifier, so that one is masked out. With Shift,
    // Ctrl or the like the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                  event->key() == Qt::Key_Space)) {
        // A held key runs the tap once. Its repeats are still consumed here and do not travel on
        // to the parent.
        if (!event->isAutoRepeat()) {
            _run(_actions->tap);
        }
        return;
    }
    QFrame::keyPressEvent(event);
}

void BillItemTile::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
}

void BillItemTile::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

void BillItemTile::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    QFrame::enterEvent(event);
}

void BillItemTile::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QFrame::leaveEvent(event);
}

}  // namespace lumbrisk
