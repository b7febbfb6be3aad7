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
#include <algorithm>
#include <cmath>
#include <optional>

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
// Sets a label's text and shows it, only where that changes anything.
void showText(QLabel* label, const QString& text, bool visible = true) {
    if (label->text() != text) {
        label->setText(text);
    }
    if (label->isVisibleTo(label->parentWidget()) != visible) {
        label->setVisible(visible);
    }
}

// A column of compact tiles, one per place (a cell of the reverse-L row, a
// place down the rail) or per slot (the scrolling strip). A place that
// comes to show another slot slides its tile in along `slide`. The transfer
// tile has no long press. `made` hears of each new tile, `drawn` of each
// tile drawn.
KeyedRows<SlotTileShown>* compactTiles(const SlotBoardCallbacks& callbacks,
                                       const SlotBoardValues* const& drawing, Qt::Orientation slide,
                                       std::function<void(SlotTileView*)> made,
                                       std::function<void(SlotTileView*)> drawn, QWidget* parent) {
    auto* tiles = new KeyedRows<SlotTileShown>(nullptr, parent);
    tiles->setMake([tiles, &callbacks, &drawing, made, drawn](const SlotTileShown& shown) {
        SlotTileView* tile = slot_board_parts::makeSlotTile(
            SlotTileView::Kind::compact, shown.slot, *drawing, callbacks,
            shown.slot != SlotLayout::kTransferSlot, tiles);
        made(tile);
        drawn(tile);
        return tile;
    });
    tiles->setChange(
        [&callbacks, &drawing, slide, drawn](QWidget* row, const SlotTileShown& shown) {
            auto* tile = static_cast<SlotTileView*>(row);
            const bool moved = tile->slot() != shown.slot;
            slot_board_parts::drawSlotTile(tile, shown.slot, *drawing, callbacks,
                                           shown.slot != SlotLayout::kTransferSlot);
            if (moved) {
                tile->animateEntrance(slide, drawing->slideDirection);
            }
            drawn(tile);
            return true;
        });
    return tiles;
}

std::vector<std::int64_t> slotsAt(const std::vector<std::int64_t>& positions) {
    std::vector<std::int64_t> shown;
    shown.reserve(positions.size());
    for (const std::int64_t position : positions) {
        shown.push_back(SlotBoardModel::slotNumberForSequenceIndex(position));
    }
    return shown;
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
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    _date = billingLabel(QStringLiteral("boardDate"), QString(), 13, true);
    setLabelColor(_date, Qt::white);
    header->addWidget(_date, 1);
    _closed = badge(QStringLiteral("closedBadge"), QStringLiteral("closed"));
    header->addWidget(_closed);
    _total = billingLabel(QStringLiteral("openTotal"), QString(), 13, true);
    setLabelColor(_total, Qt::white);
    header->addWidget(_total);
    _active = badge(QStringLiteral("activeBadge"), QString());
    header->addWidget(_active);
    _estimate = badge(QStringLiteral("estimateBadge"), QString());
    header->addWidget(_estimate);
    column->addLayout(header);
    _hint = billingLabel(QStringLiteral("boardHint"), QString(), 11);
    setLabelColor(_hint, QColor(255, 255, 255, 190));
    column->addWidget(_hint);
    // Made here, the tiles sit where the board sits in the tab order.
    _tiles = compactTiles(
        _callbacks, _drawing, Qt::Horizontal,
        [this](SlotTileView* tile) {
            // The row's tiles carry the drag that shifts the path.
            if (_reverseL) {
                _drag->watch(tile);
            }
        },
        [this](SlotTileView* tile) {
            // In the scrolling strip a tile with something to say is wider,
            // and every tile as wide as its name and amount ask: the strip
            // scrolls.
            if (_reverseL) {
                return;
            }
            const bool wide = tile->slot() == SlotLayout::kTransferSlot ||
                              tile->state() == SlotTileState::open ||
                              tile->state() == SlotTileState::estimate;
            const int width = std::max(wide ? 72 : 58, tile->widthForWholeTexts());
            if (tile->minimumWidth() != width || tile->maximumWidth() != width) {
                tile->setFixedWidth(width);
            }
        },
        this);
    _tiles->hide();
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

void CompactSlotBoard::_makeStrip(bool reverseL) {
    // The tiles' column stays (and keeps its place in the tab order); the
    // band or strip around it is made anew, in the board before the column
    // moves into it, so the column never leaves the window.
    _tiles->setParent(this);
    if (_strip) {
        // A tile's own tap may have led here: delete the old strip later.
        _strip->hide();
        _strip->setParent(nullptr);
        _strip->deleteLater();
    }
    // Another arrangement shows other places: every tile is made anew.
    _tiles->setItems({});
    if (reverseL) {
        auto* band = new QFrame(this);
        band->setObjectName(QStringLiteral("reverseLRow"));
        band->setFixedHeight(52);
        band->setStyleSheet(
            QStringLiteral("QFrame#reverseLRow { background: rgba(0,0,0,56); "
                           "border-radius: 12px; }"));
        layout()->addWidget(band);
        auto* row = new QHBoxLayout(band);
        row->setContentsMargins(3, 3, 3, 3);
        // Five equal cells, whether or not each holds a tile.
        _tiles->setFlow({Qt::Vertical, 3, 5, true, 0, false});
        row->addWidget(_tiles);
        _drag->watch(band);
        _strip = band;
    } else {
        auto* strip = new QScrollArea(this);
        strip->setObjectName(QStringLiteral("slotStrip"));
        strip->setFrameShape(QFrame::NoFrame);
        strip->setFixedHeight(46 + 6);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { "
                           "background: transparent; }"));
        layout()->addWidget(strip);
        _tiles->setFlow({Qt::Horizontal, 7, 1, false, 0, false});
        strip->setWidget(_tiles);
        strip->setWidgetResizable(true);
        new SmoothWheelScroller(strip, Qt::Horizontal, QString());
        _strip = strip;
    }
    _tiles->show();
}

void CompactSlotBoard::setValues(const SlotBoardValues& v) {
    const bool reverseL = SlotBoardModel::usesReverseL(v.reverseL, v.slotCount);
    if (!_strip || reverseL != _reverseL) {
        _reverseL = reverseL;
        _makeStrip(reverseL);
        update();
    }
    showText(_date, qtext(v.dateText));
    _closed->setVisible(v.dateClosed);
    showText(_total, qtext(SlotBoardModel::openTotalText(v.counts.openTotal)));
    showText(_active, qtext(SlotBoardModel::activeBadge(v.counts.active)));
    const auto estimate = SlotBoardModel::estimateBadge(v.counts.estimate);
    showText(_estimate, estimate ? qtext(*estimate) : QString(), estimate.has_value());
    showText(_hint, qtext(SlotBoardModel::compactHint(v.preset, _reverseL)));

    slot_board_parts::followLabels(_labels, _labelsRevision, v);
    const std::vector<std::int64_t> shown =
        slotsAt(SlotBoardModel::compactStripPositions(v.slotCount, _reverseL, v.reverseLStart));
    std::vector<KeyedRows<SlotTileShown>::Item> tiles;
    tiles.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The row's cells keep their tiles as the path shifts; the strip's
        // slots keep theirs.
        tiles.push_back({_reverseL ? "c" + std::to_string(i) : "s" + std::to_string(shown[i]),
                         slot_board_parts::shownOf(shown[i], v, _labelsRevision, _linesShown)});
    }
    _drawing = &v;
    _tiles->setItems(std::move(tiles));
    _drawing = nullptr;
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
    _content = new QFrame;
    _content->setObjectName(QStringLiteral("railBody"));
    _content->setStyleSheet(QStringLiteral("QFrame#railBody { background: qlineargradient(x1:0, "
                                           "y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); "
                                           "border-radius: 14px; }")
                                .arg(billingColor(boardTo).name(), billingColor(boardFrom).name()));
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(5, 6, 5, 6);
    column->setSpacing(7);
    _drag->watch(_content);
    _tiles = compactTiles(
        _callbacks, _drawing, Qt::Vertical, [this](SlotTileView* tile) { _drag->watch(tile); },
        [](SlotTileView*) {}, _content);
    _tiles->setFlow({Qt::Vertical, 7, 1, false, 0, false});
    column->addWidget(_tiles);
    _hint = billingLabel(QStringLiteral("slotRailHint"), QString(), 9, true);
    _hint->setFixedHeight(26);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setStyleSheet(
        QStringLiteral("background: rgba(255,255,255,31); color: "
                       "rgba(255,255,255,178); border-radius: 9px;"));
    column->addWidget(_hint);
    column->addStretch();
    layout->addWidget(_content);
}

void SlotSideRail::setValues(const SlotBoardValues& values) {
    _values = values;
    slot_board_parts::followLabels(_labels, _labelsRevision, _values);
    _refresh();
}

void SlotSideRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (height() != _builtHeight && _labels) {
        _refresh();
    }
}

void SlotSideRail::_refresh() {
    _builtHeight = height();
    const SlotBoardValues& v = _values;
    const SlotRailContent rail =
        SlotBoardModel::railContent(v.slotCount, v.reverseLStart, height());
    std::vector<KeyedRows<SlotTileShown>::Item> tiles;
    tiles.reserve(rail.slotNumbers.size());
    for (std::size_t i = 0; i < rail.slotNumbers.size(); ++i) {
        // Each place keeps its tile as the path shifts.
        tiles.push_back(
            {"r" + std::to_string(i),
             slot_board_parts::shownOf(rail.slotNumbers[i], v, _labelsRevision, _linesShown)});
    }
    _drawing = &v;
    _tiles->setItems(std::move(tiles));
    _drawing = nullptr;
    if (rail.hint == SlotRailContent::Hint::none) {
        _hint->hide();
    } else {
        const bool more = rail.hint == SlotRailContent::Hint::more;
        const bool end = rail.hint == SlotRailContent::Hint::end;
        showText(_hint, billingGlyph(end ? "check" : "arrowDown") + QLatin1Char(' ') +
                            QString::fromLatin1(more  ? "More"
                                                : end ? "End"
                                                      : "Pull"));
    }
}

}  // namespace lumbrisk
