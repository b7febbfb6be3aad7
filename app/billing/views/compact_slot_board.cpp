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
using slot_board_parts::makeSlotTile;
using slot_board_parts::placeTilesInTabOrder;
using slot_board_parts::refreshSlotTile;

// Sets a label's text and shows it, only where that changes anything.
void showText(QLabel* label, const QString& text, bool visible = true) {
    if (label->text() != text) {
        label->setText(text);
    }
    if (label->isVisibleTo(label->parentWidget()) != visible) {
        label->setVisible(visible);
    }
}

// Keeps `tiles` to one per slot of `shown` in order: tiles past the end go,
// new ones are made at the end (added to the board by `place`); a tile
// that now shows another slot slides in along `slide`, when given.
template <typename Place>
void keepTiles(std::vector<SlotTileView*>& tiles, const std::vector<std::int64_t>& shown,
               const SlotBoardValues& v, const SlotBoardCallbacks& callbacks, bool labelsChanged,
               std::optional<Qt::Orientation> slide, Place place) {
    while (tiles.size() > shown.size()) {
        SlotTileView* gone = tiles.back();
        tiles.pop_back();
        if (QWidget* holder = gone->parentWidget(); holder && holder->layout()) {
            holder->layout()->removeWidget(gone);
        }
        // A tile's own tap may have led here: delete it later.
        gone->hide();
        gone->deleteLater();
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The transfer tile has no long press.
        const bool longPress = shown[i] != SlotLayout::kTransferSlot;
        if (i == tiles.size()) {
            SlotTileView* tile =
                makeSlotTile(SlotTileView::Kind::compact, shown[i], v, callbacks, longPress);
            tiles.push_back(tile);
            place(tile);
            continue;
        }
        const bool moved = tiles[i]->slot() != shown[i];
        refreshSlotTile(tiles[i], shown[i], v, callbacks, longPress, labelsChanged);
        if (moved && slide) {
            tiles[i]->animateEntrance(*slide, v.slideDirection);
        }
    }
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
    if (_strip) {
        // A tile's own tap may have led here: delete the old strip later.
        _strip->hide();
        _strip->setParent(nullptr);
        _strip->deleteLater();
    }
    _tiles.clear();
    if (reverseL) {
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
        _strip = band;
        _stripRow = band;
    } else {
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
        rl->addStretch();
        strip->setWidget(row);
        strip->setWidgetResizable(true);
        new SmoothWheelScroller(strip, Qt::Horizontal, QString());
        _strip = strip;
        _stripRow = row;
    }
    layout()->addWidget(_strip);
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

    const SlotBoardLabels labels{v.names, v.preset};
    const bool labelsChanged = labels != _labels;
    _labels = labels;
    const std::vector<std::int64_t> shown =
        slotsAt(SlotBoardModel::compactStripPositions(v.slotCount, _reverseL, v.reverseLStart));
    auto* row = static_cast<QHBoxLayout*>(_stripRow->layout());
    const std::size_t before = _tiles.size();
    bool placed = false;
    if (_reverseL) {
        keepTiles(_tiles, shown, v, _callbacks, labelsChanged, Qt::Horizontal,
                  [&](SlotTileView* tile) {
                      _drag->watch(tile);
                      row->insertWidget(static_cast<int>(_tiles.size()) - 1, tile, 1);
                      placed = true;
                  });
        // Five equal cells, whether or not each holds a tile.
        while (row->count() > static_cast<int>(_tiles.size()) && row->count() > 5) {
            delete row->takeAt(row->count() - 1);
        }
        while (row->count() < 5) {
            row->addStretch(1);
        }
    } else {
        keepTiles(_tiles, shown, v, _callbacks, labelsChanged, std::nullopt,
                  [&](SlotTileView* tile) {
                      row->insertWidget(static_cast<int>(_tiles.size()) - 1, tile);
                      placed = true;
                  });
        for (SlotTileView* tile : _tiles) {
            const bool wide = tile->slot() == SlotLayout::kTransferSlot ||
                              tile->state() == SlotTileState::open ||
                              tile->state() == SlotTileState::estimate;
            const int width = wide ? 72 : 58;
            if (tile->width() != width || tile->minimumWidth() != width) {
                tile->setFixedWidth(width);
            }
        }
    }
    if (placed || before != _tiles.size() || window() != _placedIn) {
        // Tab reaches the tiles where the board sits, not after the whole window.
        placeTilesInTabOrder(_strip, _tiles);
        _placedIn = window();
    }
}

void CompactSlotBoard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Drawn before it was put in this window (a page made ahead of its
    // frame): the tiles go where the board sits here.
    if (window() != _placedIn && !_tiles.empty()) {
        placeTilesInTabOrder(_strip, _tiles);
        _placedIn = window();
    }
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
    const SlotBoardLabels labels{values.names, values.preset};
    const bool labelsChanged = labels != _labels;
    _labels = labels;
    _refresh(labelsChanged);
}

void SlotSideRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (height() != _builtHeight && _labels) {
        _refresh(false);
    }
}

void SlotSideRail::_refresh(bool labelsChanged) {
    _builtHeight = height();
    const SlotBoardValues& v = _values;
    const SlotRailContent rail =
        SlotBoardModel::railContent(v.slotCount, v.reverseLStart, height());
    auto* column = static_cast<QVBoxLayout*>(_content->layout());
    const std::size_t before = _tiles.size();
    bool placed = false;
    keepTiles(_tiles, rail.slotNumbers, v, _callbacks, labelsChanged, Qt::Vertical,
              [&](SlotTileView* tile) {
                  _drag->watch(tile);
                  column->insertWidget(static_cast<int>(_tiles.size()) - 1, tile);
                  placed = true;
              });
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
    if (placed || before != _tiles.size() || window() != _placedIn) {
        placeTilesInTabOrder(_content, _tiles);
        _placedIn = window();
    }
}

void SlotSideRail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != _placedIn && !_tiles.empty()) {
        placeTilesInTabOrder(_content, _tiles);
        _placedIn = window();
    }
}

}  // namespace lumbrisk
