// The compact board with the reverse-L arrangement: the board's card and
// strip, the side rail, and the drag that shifts the path.
#include "billing/views/slot_boards.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "billing/core/billing_colors.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/slot_board_parts.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

using namespace billing_colors;
using slot_board_parts::makeSlotTile;

void replaceContent(QWidget* host, QWidget*& content, QWidget* next) {
    QWidget* old = content;
    content = next;
    host->layout()->addWidget(next);
    if (old) {
        // A tile's own tap may have led here: delete the old parts later.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Tab reaches the tiles where the board sits, not after the whole window.
    placeInTabOrder(next);
}

QLabel* badge(const QString& name, const QString& text) {
    auto* label = billingLabel(name, text, 10, true);
    label->setStyleSheet(
        QStringLiteral("background: rgba(255,255,255,36); color: #ffffff; "
                       "border-radius: 8px; padding: 2px 7px;"));
    return label;
}

}  // namespace

// ---- SlotPathDragScope ----

SlotPathDragScope::SlotPathDragScope(Qt::Orientation axis, std::function<void(std::int64_t)> shift,
                                     QWidget* host)
    : QObject(host), _host(host), _axis(axis), _shift(std::move(shift)) {
    host->installEventFilter(this);
}

void SlotPathDragScope::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

void SlotPathDragScope::_end() {
    if (_grabbed) {
        _grabbed = false;
        _host->releaseMouse();
    }
    _last.reset();
    _pressedAt.reset();
    _accumulator = 0;
}

bool SlotPathDragScope::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The host itself only carries a drag that began on the path.
            if (watched != _host && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                _end();
                _last = static_cast<QMouseEvent*>(event)->globalPosition();
                _pressedAt = _last;
            }
            break;
        case QEvent::MouseMove:
            if (_last && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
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
                while (std::abs(_accumulator) >= kStepPixels) {
                    const std::int64_t step = _accumulator > 0 ? 1 : -1;
                    _accumulator -= static_cast<double>(step) * kStepPixels;
                    if (_shift)
                        _shift(step);
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (_last) {
                const bool dragged = _grabbed;
                _end();
                // A drag is no tap.
                if (dragged) {
                    return true;
                }
            }
            break;
        case QEvent::UngrabMouse:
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
            if (i < _shownSlots.size() && _shownSlots[i] != tile->slot()) {
                tile->animateEntrance(Qt::Horizontal, v.slideDirection);
            }
        }
        _shownSlots = std::move(shown);
        // Five equal cells, whether or not each holds a tile.
        for (std::size_t i = positions.size(); i < 5; ++i) {
            row->addStretch(1);
        }
        column->addWidget(band);
    } else {
        _shownSlots.clear();
        auto* strip = new QScrollArea;
        strip->setObjectName(QStringLiteral("slotStrip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setFixedHeight(46 + 6);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { "
                           "background: transparent; }"));
        auto* row = new QWidget;
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(7);
        for (std::int64_t position : positions) {
            SlotTileView* tile = tileFor(position);
            const bool wide = tile->slot() == SlotLayout::kTransferSlot ||
                              tile->state() == SlotTileState::open ||
                              tile->state() == SlotTileState::estimate;
            tile->setFixedWidth(wide ? 72 : 58);
            rl->addWidget(tile);
        }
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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
}

void SlotSideRail::setValues(const SlotBoardValues& values) {
    _values = values;
    _rebuild();
}

void SlotSideRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (height() != _builtHeight) {
        _rebuild();
    }
}

void SlotSideRail::_rebuild() {
    _builtHeight = height();
    const SlotBoardValues& v = _values;
    const SlotRailContent rail =
        SlotBoardModel::railContent(v.slotCount, v.reverseLStart, height());
    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("railBody"));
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
        if (i < _shownSlots.size() && _shownSlots[i] != slot) {
            tile->animateEntrance(Qt::Vertical, v.slideDirection);
        }
    }
    _shownSlots = rail.slotNumbers;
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

}  // namespace lumbrisk
